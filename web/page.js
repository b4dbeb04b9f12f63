// The page: the window's controls over the core compiled to WebAssembly
// (kanapix.js). Every caption, limit and message comes from the core.
'use strict';

(async function () {
  const $ = (id) => document.getElementById(id);
  const core = await createKanapix();

  // Strings in and out of the core, UTF-8 both ways.
  function call(name, ...args) {
    const pointers = [];
    const values = args.map((arg) => {
      if (typeof arg !== 'string')
        return arg;
      const size = core.lengthBytesUTF8(arg) + 1;
      const pointer = core._malloc(size);
      core.stringToUTF8(arg, pointer, size);
      pointers.push(pointer);
      return pointer;
    });
    try {
      return core['_' + name](...values);
    } finally {
      pointers.forEach((pointer) => core._free(pointer));
    }
  }
  const json = (name, ...args) => JSON.parse(core.UTF8ToString(call(name, ...args)));
  const bytes = (pointer) => pointer ? core.HEAPU8.slice(pointer, pointer + core._kp_bytes_size()) : null;

  const texts = json('kp_texts');
  document.title = texts.title;
  $('title').textContent = texts.title;
  texts.controls.forEach((control, index) => {
    document.querySelectorAll(`[data-caption="${index}"]`).forEach((element) => { element.textContent = control.caption; });
    const element = control.caption && $(control.id);
    if (element && element.tagName === 'BUTTON')
      element.textContent = control.caption;
  });
  // The "..." buttons are named by what they choose.
  $('IDC_TEXT_COLOR').setAttribute('aria-label', texts.controls[9].caption);
  $('IDC_BACK_COLOR').setAttribute('aria-label', texts.controls[10].caption);

  // A message as the window shows it: a dialog with the text, one at a
  // time, captioned with the program's name as the window's are.
  let messageDone = Promise.resolve();
  function showMessage(text) {
    messageDone = messageDone.then(() => new Promise((resolve) => {
      const dialog = $('message');
      $('message-title').textContent = 'kanapix';
      $('message-text').textContent = text;
      dialog.addEventListener('close', () => resolve(), { once: true });
      dialog.showModal();
    }));
    return messageDone;
  }

  // The font list: the Japanese families this browser can draw with, as the
  // names the window's list shows. A family is there when text in it
  // measures differently from text in each generic fallback.
  const candidates = [
    ['ＭＳ Ｐゴシック', 'MS PGothic'], ['ＭＳ ゴシック', 'MS Gothic'], ['ＭＳ Ｐ明朝', 'MS PMincho'], ['ＭＳ 明朝', 'MS Mincho'],
    ['MS UI Gothic'], ['メイリオ', 'Meiryo'], ['游ゴシック', 'Yu Gothic', 'YuGothic'], ['游明朝', 'Yu Mincho', 'YuMincho'],
    ['BIZ UDPゴシック', 'BIZ UDPGothic'], ['BIZ UDゴシック', 'BIZ UDGothic'], ['BIZ UDP明朝', 'BIZ UDPMincho'],
    ['ヒラギノ角ゴシック', 'Hiragino Sans'], ['ヒラギノ角ゴ ProN', 'Hiragino Kaku Gothic ProN'], ['ヒラギノ明朝 ProN', 'Hiragino Mincho ProN'],
    ['Osaka'], ['IPA Pゴシック', 'IPAPGothic'], ['IPAゴシック', 'IPAGothic'], ['IPA P明朝', 'IPAPMincho'], ['IPA明朝', 'IPAMincho'],
    ['IPAexゴシック', 'IPAexGothic'], ['IPAex明朝', 'IPAexMincho'], ['Noto Sans CJK JP'], ['Noto Serif CJK JP'],
    ['Noto Sans JP'], ['Noto Serif JP'], ['源ノ角ゴシック JP', 'Source Han Sans JP'], ['TakaoPゴシック', 'TakaoPGothic'],
    ['VL Pゴシック', 'VL PGothic'],
  ];
  // Windows ascent, descent and units per em (from the font files) of the
  // families whose typographic ascent and descent, all the browser tells,
  // differ from them: the cell spans the Windows ones, as on the desktop.
  const windowsMetrics = {
    IPAPGothic: [1802, 401, 2048], IPAGothic: [1802, 401, 2048],
    IPAPMincho: [1802, 455, 2048], IPAMincho: [1802, 455, 2048],
  };
  // By the name the canvas asks for the family by.
  core.kanapixWindowsMetrics = {};
  function findFamilies() {
    const context = document.createElement('canvas').getContext('2d');
    const sample = 'あア漢字Ｗgj';
    const width = (font) => { context.font = font; return context.measureText(sample).width; };
    const fallbacks = ['monospace', 'serif'].map((generic) => [generic, width('40px ' + generic)]);
    const lines = [];
    for (const names of candidates) {
      const css = names.find((name) => fallbacks.some(([generic, w]) => width(`40px "${name}", ${generic}`) !== w));
      if (!css)
        continue;
      lines.push([...names, css].join('\t'));
      const metrics = names.map((name) => windowsMetrics[name]).find(Boolean);
      if (metrics)
        core.kanapixWindowsMetrics[css] = metrics;
    }
    lines.push('sans-serif\tsans-serif');
    return lines.join('\n');
  }
  const fonts = json('kp_fonts', findFamilies());
  const fontList = $('IDC_FALLBACK_FONT');
  fonts.faces.forEach((face) => fontList.add(new Option(face, face)));
  fontList.selectedIndex = fonts.selected;

  // The colours: the browser's colour picker behind each "..." button.
  const defaults = { IDC_TEXT_SWATCH: '#000000', IDC_BACK_SWATCH: '#ffffff' };
  $('IDC_TEXT_COLOR').addEventListener('click', () => $('IDC_TEXT_SWATCH').click());
  $('IDC_BACK_COLOR').addEventListener('click', () => $('IDC_BACK_SWATCH').click());
  $('IDC_RESET_DEFAULTS').addEventListener('click', () => {
    for (const [id, value] of Object.entries(defaults))
      $(id).value = value;
  });
  const rgb = (id) => parseInt($(id).value.slice(1), 16);

  // The edit box keeps the window's rules: a key that would pass a limit is
  // refused; a paste, a drop or an input method's commit goes in as far as
  // it fits, and a note says what was left out.
  const box = $('IDC_SOURCE_TEXT');
  const note = $('left-out');
  const plain = (text) => text.replace(/\r\n?|\u2028|\u2029/g, '\n');
  function showLeftOut(text) {
    note.textContent = text;
    note.hidden = !text;
    box.title = text;
  }
  function insertFitting(inserted, start, end) {
    const before = box.value.slice(0, start);
    const after = box.value.slice(end);
    const fit = json('kp_fit', before + after, plain(inserted));
    box.value = before + fit.fitting + after;
    const caret = before.length + fit.fitting.length;
    box.setSelectionRange(caret, caret);
    showLeftOut(fit.leftOut);
  }
  let composing = null; // the box as it was when a composition started
  let lastGood = '';
  box.addEventListener('beforeinput', (event) => {
    if (event.isComposing)
      return;
    showLeftOut(''); // the note lasts until the box changes again, as a tooltip does
    const typed = event.inputType === 'insertText' ? event.data
      : (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') ? '\n' : null;
    if (typed !== null) {
      const candidate = box.value.slice(0, box.selectionStart) + plain(typed) + box.value.slice(box.selectionEnd);
      if (!call('kp_keeps', candidate)) {
        event.preventDefault();
        refuse();
      }
      return;
    }
    if (event.inputType === 'insertFromPaste' || event.inputType === 'insertFromDrop' || event.inputType === 'insertReplacementText') {
      const text = event.dataTransfer ? event.dataTransfer.getData('text/plain') : event.data;
      if (text != null) {
        event.preventDefault();
        insertFitting(text, box.selectionStart, box.selectionEnd);
        lastGood = box.value;
      }
    }
  });
  box.addEventListener('paste', (event) => {
    event.preventDefault();
    insertFitting(event.clipboardData.getData('text/plain'), box.selectionStart, box.selectionEnd);
    lastGood = box.value;
  });
  box.addEventListener('compositionstart', () => {
    composing = { value: box.value, start: box.selectionStart, end: box.selectionEnd };
  });
  box.addEventListener('compositionend', (event) => {
    const before = composing;
    composing = null;
    if (before && !call('kp_keeps', box.value)) {
      box.value = before.value;
      insertFitting(event.data || '', before.start, before.end);
    }
    lastGood = box.value;
  });
  box.addEventListener('input', (event) => {
    if (event.isComposing || composing)
      return;
    if (call('kp_keeps', box.value))
      lastGood = box.value;
    else
      box.value = lastGood; // anything the handlers above did not see
  });
  function refuse() {
    box.classList.remove('refused');
    void box.offsetWidth; // restarts the flash
    box.classList.add('refused');
  }

  // "↓生成↓" and the preview, crisp at every device pixel ratio: each
  // output pixel covers a whole number of device pixels, never smoothed.
  const preview = $('IDC_PREVIEW');
  let picture = null; // { width, height, text }
  const scale = () => Number($('IDM_SCALE').value);
  const transparent = () => $('IDM_TRANSPARENT').checked;
  function output(margin = 0) {
    const pointer = core._kp_output(scale(), margin, transparent() ? 1 : 0);
    if (!pointer)
      return null;
    const width = core._kp_output_width(), height = core._kp_output_height();
    return { width, height, rgba: core.HEAPU8.slice(pointer, pointer + width * height * 4) };
  }
  function showPreview() {
    const image = picture && output();
    preview.classList.toggle('transparent', !!image && transparent());
    preview.title = '拡大: ' + scale() + '×';
    if (!image) {
      preview.width = preview.height = 0;
      preview.style.width = preview.style.height = '0';
      return;
    }
    preview.width = image.width;
    preview.height = image.height;
    preview.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(image.rgba.buffer), image.width, image.height), 0, 0);
    const devicePixels = Math.max(1, Math.round(window.devicePixelRatio || 1));
    preview.style.width = (image.width * devicePixels / (window.devicePixelRatio || 1)) + 'px';
    preview.style.height = (image.height * devicePixels / (window.devicePixelRatio || 1)) + 'px';
  }
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', showPreview);
  $('IDM_SCALE').addEventListener('change', showPreview);
  $('IDM_TRANSPARENT').addEventListener('change', showPreview);

  async function generate() {
    const text = box.value;
    const face = fontList.selectedIndex >= 0 ? fontList.value : '';
    const result = json('kp_generate', text, rgb('IDC_TEXT_SWATCH'), rgb('IDC_BACK_SWATCH'), face, $('IDC_BOLD').checked ? 1 : 0);
    picture = result.width > 0 ? { width: result.width, height: result.height, text } : null;
    showPreview();
    for (const message of result.messages)
      await showMessage(message);
    return result;
  }
  $('IDC_GENERATE').addEventListener('click', generate);

  // The picture as a file, written by the core's writers.
  function file(format, margin = 0) {
    if (!picture)
      return { message: texts.messages.noPicture };
    if (!output(margin))
      return { message: texts.messages.saveFailed };
    if (format === 'bmp') {
      const bmp = bytes(core._kp_bmp());
      return bmp ? { bytes: bmp, type: 'image/bmp' } : { message: texts.messages.bmpNotTransparent };
    }
    const png = bytes(core._kp_png());
    return png ? { bytes: png, type: 'image/png' } : { message: texts.messages.saveFailed };
  }
  function fileName(format) {
    return core.UTF8ToString(call('kp_file_name', picture ? picture.text : '')).replace(/\.png$/, '.' + format);
  }
  $('IDC_SAVE').addEventListener('click', () => {
    const format = $('IDC_FORMAT_PNG').checked ? 'png' : 'bmp';
    const made = file(format);
    if (made.message)
      return showMessage(made.message);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([made.bytes], { type: made.type }));
    link.download = fileName(format);
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });
  $('IDM_COPY_PICTURE').addEventListener('click', async () => {
    const made = file('png');
    if (made.message)
      return showMessage(made.message);
    await navigator.clipboard.write([new ClipboardItem({ 'image/png': new Blob([made.bytes], { type: 'image/png' }) })]);
  });

  // For the page's tests and benchmarks: the same calls the controls make.
  window.kanapixPage = { generate, file, fileName, texts, fonts, showPreview, readyAt: performance.now() };
  $('IDD_MAIN_DIALOG').removeAttribute('aria-busy');
  document.documentElement.dataset.ready = '1';
})();
