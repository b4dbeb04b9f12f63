#include "render/fonts/FaceNames.h"

#include "render/text/TextEncoding.h"

#include <algorithm>
#include <locale>
#include <stdexcept>

namespace kanapix {

namespace {

// The name as wide characters, Latin letters (ASCII and full-width) in lower case.
std::wstring FoldedName(const std::string& utf8)
{
    std::wstring out;
    for (size_t at = 0; at < utf8.size();) {
        const Utf8Sequence decoded = DecodeUtf8(std::string_view(utf8).substr(at));
        // Bytes that do not decode have length 0: they become U+FFFD and the loop steps one byte,
        // so it still reaches the end.
        char32_t c = decoded.length ? decoded.codePoint : 0xFFFD;
        const size_t length = std::max<size_t>(decoded.length, 1);
        // In both ranges lower case lies 0x20 above upper case: U+0041 becomes U+0061, and U+FF21
        // becomes U+FF41.
        if ((c >= U'A' && c <= U'Z') || (c >= U'Ａ' && c <= U'Ｚ'))
            c += 0x20;
        out += static_cast<wchar_t>(c);
        at += length;
    }
    return out;
}

} // namespace

FaceKind KindOf(std::string_view name)
{
    const std::string lower = AsciiLowercase(name);
    const auto has = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
    // "sans-serif" also contains "serif", so "sans" has to rule it out.
    const bool mincho = has("明朝") || has("mincho") || (has("serif") && !has("sans"));

    // "ＭＳ ゴシック" and "ＭＳ 明朝" have fixed-width kana and Latin; their "Ｐ" forms do not.
    std::string_view rest = lower;
    // Lowercasing touched ASCII only, so both full-width spellings of the prefix are listed.
    for (std::string_view prefix : { "ms", "ＭＳ", "ｍｓ" }) {
        if (rest.starts_with(prefix)) {
            rest.remove_prefix(prefix.size());
            break;
        }
    }
    const bool msPrefix = rest.size() < lower.size();
    while (rest.starts_with(" ") || rest.starts_with("　"))
        rest.remove_prefix(rest.starts_with(" ") ? 1 : std::string_view("　").size());
    // The whole remainder must match: "MS Gothic" leaves "gothic" and is fixed, while "MS PGothic"
    // leaves "pgothic" and is not.
    const bool msFixed = msPrefix && (rest == "ゴシック" || rest == "明朝" || rest == "gothic" || rest == "mincho");
    const bool monospaced = msFixed || has("mono") || has("等幅");

    if (mincho)
        return { "serif", monospaced, monospaced ? std::span<const char* const>(kMonospacedMinchoStandIns) : std::span<const char* const>(kProportionalMinchoStandIns) };
    if (monospaced)
        return { "monospace", true, kMonospacedGothicStandIns };
    return { "sans-serif", false, kProportionalGothicStandIns };
}

std::string FamilyKey(std::string_view family)
{
    std::string key = AsciiLowercase(family);
    std::erase(key, ' ');
    return key;
}

void SortFaceNames(std::vector<std::string>& names)
{
    std::locale locale = std::locale::classic();
    try {
        locale = std::locale("");
    } catch (const std::runtime_error&) {
        // A locale the system does not have: code point order.
    }
    const auto& collate = std::use_facet<std::collate<wchar_t>>(locale);

    struct Keyed {
        std::wstring key;
        std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    // A braced list is evaluated left to right, so the key is built before the name is moved away.
    for (std::string& name : names)
        keyed.push_back({ FoldedName(name), std::move(name) });
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const int order = collate.compare(a.key.data(), a.key.data() + a.key.size(), b.key.data(), b.key.data() + b.key.size());
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        names[i] = std::move(keyed[i].name);
}

} // namespace kanapix
