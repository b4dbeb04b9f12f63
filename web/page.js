// The page: the window's controls over the core compiled to WebAssembly
// (kanapix.js). Every caption, limit and message comes from the core.
'use strict';

(async function () {
  const $ = (id) => document.getElementById(id);
  const core = await createKanapix();

  // Strings in and out of the core, UTF-8 both ways. Every answer is made
  // for its call and freed here once read: text, or a PageBytes (five
  // words: data, size, width, height, message).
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
  function text(name, ...args) {
    const pointer = call(name, ...args);
    try {
      return core.UTF8ToString(pointer);
    } finally {
      core._free(pointer);
    }
  }
  const json = (name, ...args) => JSON.parse(text(name, ...args));
  function bytes(name, ...args) {
    const pointer = call(name, ...args);
    try {
      const [data, size, width, height, message] = core.HEAPU32.subarray(pointer >> 2, (pointer >> 2) + 5);
      return message ? { message: core.UTF8ToString(message) } : { bytes: core.HEAPU8.slice(data, data + size), width, height };
    } finally {
      core._kp_free(pointer);
    }
  }

  // Every caption by the name of what it captions.
  const texts = json('kp_texts');
  document.title = texts.title;
  $('title').textContent = texts.title;
  document.querySelectorAll('[data-caption]').forEach((element) => { element.textContent = texts.captions[element.dataset.caption]; });
  // The "..." buttons are named by what they choose.
  document.querySelectorAll('[data-name]').forEach((element) => element.setAttribute('aria-label', texts.captions[element.dataset.name]));
  const scaleList = $('IDM_SCALE');
  texts.scales.forEach(({ scale, caption }) => scaleList.add(new Option(caption, scale)));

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
  // names the window's list shows.
  const fonts = json('kp_fonts');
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
  const scale = () => Number(scaleList.value);
  const transparent = () => $('IDM_TRANSPARENT').checked;
  function showPreview() {
    const image = bytes('kp_output', scale(), 0, transparent() ? 1 : 0);
    preview.classList.toggle('transparent', !image.message && transparent());
    preview.title = texts.scales[scaleList.selectedIndex].tooltip;
    if (image.message) {
      preview.width = preview.height = 0;
      preview.style.width = preview.style.height = '0';
      return;
    }
    preview.width = image.width;
    preview.height = image.height;
    preview.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(image.bytes.buffer), image.width, image.height), 0, 0);
    const devicePixels = Math.max(1, Math.round(window.devicePixelRatio || 1));
    preview.style.width = (image.width * devicePixels / (window.devicePixelRatio || 1)) + 'px';
    preview.style.height = (image.height * devicePixels / (window.devicePixelRatio || 1)) + 'px';
  }
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', showPreview);
  scaleList.addEventListener('change', showPreview);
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

  // The picture as a file, written by the core's writers, or the window's
  // message for why not.
  function file(format, margin = 0) {
    const made = bytes('kp_file', format === 'bmp' ? 1 : 0, scale(), margin, transparent() ? 1 : 0);
    return made.message ? made : { bytes: made.bytes, type: 'image/' + format };
  }
  function fileName(format) {
    return text('kp_file_name', picture ? picture.text : '').replace(/\.png$/, '.' + format);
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
