/*
 * Turns results from generation and text insertion into the Japanese sentences shown to the user.
 * The functions share no state, and each result ends with the closing line exactly once: fixed
 * sentences already contain it, while composed ones append it last.
 */
#include "dialog/Messages.h"

#include "render/text/TextEncoding.h"

#include <algorithm>
#include <vector>

namespace kanapix {

const char* GenerationSentence(GenerationMessage message)
{
    switch (message) {
    case GenerationMessage::LineTooWide:
        return kMessageLineTooWide;
    case GenerationMessage::NoSourceText:
        break;
    }
    // Outside the switch, so a value matching no case still yields a sentence rather than a null
    // pointer.
    return kMessageNoSourceText;
}

std::string NoFontDrawsMessage(char32_t character)
{
    return "「" + CodePointToUtf8(character) + "」(" + CodePointNumber(character)
        + ") を描けるフォントがありません。日本語のフォント (fonts-ipafont-gothic など) をインストールしてください。" + kMessageEnding;
}

std::string DescribeLeftOut(const SourceTextInsertion& insertion)
{
    if (!insertion.LeftSomethingOut())
        return {};
    std::string note;
    if (!insertion.noShiftJisForm.empty()) {
        const char32_t first = insertion.noShiftJisForm.front();
        note += "「" + CodePointToUtf8(first) + "」（" + CodePointNumber(first) + "）";
        // The count includes the character already named: three entries give 「など 3 文字」.
        if (insertion.noShiftJisForm.size() > 1)
            note += "など " + std::to_string(insertion.noShiftJisForm.size()) + " 文字";
        note += "は Shift-JIS にない文字なので入れませんでした。";
        // ¥ and ‾ look typeable; say what to type instead.
        std::vector<char32_t> named;
        for (const char32_t c : insertion.noShiftJisForm) {
            const char32_t standIn = FullWidthStandIn(c);
            if (standIn == 0 || std::find(named.begin(), named.end(), c) != named.end())
                continue;
            named.push_back(c);
            note += "「" + CodePointToUtf8(c) + "」は全角の「" + CodePointToUtf8(standIn) + "」で入れてください。";
        }
    }
    if (insertion.nulCount != 0) {
        if (!note.empty())
            note += '\n';
        note += "NUL 文字（U+0000）は入れませんでした。";
    }
    if (insertion.cut != SourceTextInsertion::Cut::None) {
        if (!note.empty())
            note += '\n';
        note += "生成元の文は ";
        // Halved because a full-width character takes two bytes in Shift-JIS.
        if (insertion.cut == SourceTextInsertion::Cut::TooLong)
            note += std::to_string(kMaxSourceTextBytes) + " バイト（全角 " + std::to_string(kMaxSourceTextBytes / 2) + " 文字）";
        else
            note += std::to_string(kMaxSourceTextLines) + " 行";
        // An empty fitting means nothing went in, so "the rest" would be wrong.
        note += insertion.fitting.empty() ? "までなので、入れませんでした。" : "までなので、残りは入れませんでした。";
    }
    return note + kMessageEnding;
}

} // namespace kanapix
