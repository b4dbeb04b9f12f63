/*
 * Compares the CP932 tables with iconv exhaustively in both directions: each code point is
 * encoded, and each sequence of one or two bytes is decoded. A small wrapper turns a run of iconv
 * into an optional result, so both sides can be compared directly, and they must also agree on
 * what has no conversion. Each test ends with a lower bound on the characters found, so that two
 * sides which convert nothing cannot pass.
 */
#include "render/text/Cp932Table.h"
#include "render/text/TextEncoding.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <optional>
#include <string>

namespace kanapix {
namespace {

// The build machine's iconv, which the tables were generated from: every
// build must convert as it does, one character at a time.
class SystemConverter {
public:
    SystemConverter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~SystemConverter() { iconv_close(m_cd); }
    // iconv_open reports failure as -1 in its handle type, not as null. Ask this before the first
    // Convert.
    bool Opened() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> Convert(const std::string& input)
    {
        // Puts the converter back into its initial state, so that a failed input leaves nothing
        // behind for the next.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[32];
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        // The second call, without input, brings out anything the converter still holds back. An
        // incomplete input, such as a lead byte alone, is an error too and gives no result.
        if (iconv(m_cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)
            || iconv(m_cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
            return std::nullopt;
        return std::string(buffer, static_cast<size_t>(out - buffer));
    }

private:
    iconv_t m_cd;
};

std::string Utf32(char32_t cp)
{
    std::string s(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        s[i] = static_cast<char>(cp >> (8 * i) & 0xFF);
    return s;
}

TEST(Cp932Table, EncodesEveryCodePointAsIconvDoes)
{
    SystemConverter iconv("CP932", "UTF-32LE");
    ASSERT_TRUE(iconv.Opened());
    int encoded = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not characters and have no valid UTF-32 form.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const std::optional<std::string> expected = iconv.Convert(Utf32(cp));
        const std::optional<std::string> got = Cp932Bytes(cp);
        ASSERT_EQ(got, expected) << "U+" << std::hex << static_cast<uint32_t>(cp);
        // What callers see: the text conversion, except where it refuses or
        // remaps on purpose (¥, ‾ and the JIS forms of some signs).
        if (got && FullWidthStandIn(cp) == 0 && cp != 0x301C && cp != 0x2016 && cp != 0x2212 && cp != 0xA2 && cp != 0xA3 && cp != 0xAC && cp != 0x2014) {
            ASSERT_EQ(Utf8ToCp932(CodePointToUtf8(cp)).value_or("<no Shift-JIS form>"), *got) << "U+" << std::hex << static_cast<uint32_t>(cp);
        }
        encoded += got && !got->empty();
    }
    // ASCII, the half-width katakana and JIS X 0208 with the Windows extensions.
    EXPECT_GT(encoded, 7000);
}

TEST(Cp932Table, DecodesEveryOneAndTwoByteSequenceAsIconvDoes)
{
    SystemConverter iconv("UTF-32LE", "CP932");
    ASSERT_TRUE(iconv.Opened());
    // iconv's answer when it is exactly one character.
    const auto expected = [&](const std::string& bytes) -> std::optional<char32_t> {
        const std::optional<std::string> utf32 = iconv.Convert(bytes);
        // Two single-byte characters, such as "AB", convert as well but give 8 bytes; as a pair
        // they are not one character.
        if (!utf32 || utf32->size() != 4)
            return std::nullopt;
        char32_t cp = 0;
        // From the last byte to the first, which undoes the little-endian order.
        for (int i = 3; i >= 0; --i)
            cp = cp << 8 | static_cast<unsigned char>((*utf32)[static_cast<size_t>(i)]);
        return cp;
    };
    int characters = 0;
    for (unsigned b = 0; b < 0x100; ++b) {
        const std::string bytes(1, static_cast<char>(b));
        ASSERT_EQ(Cp932Decode(bytes), expected(bytes)) << std::hex << b;
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            const std::string pair { static_cast<char>(b), static_cast<char>(trail) };
            const std::optional<char32_t> want = expected(pair);
            ASSERT_EQ(Cp932Decode(pair), want) << std::hex << b << ' ' << trail;
            // This function always returns a character, with the middle dot for bytes that have
            // none.
            ASSERT_EQ(Cp932CharToCodePoint(pair), want.value_or(U'・')) << std::hex << b << ' ' << trail;
            characters += want.has_value();
        }
    }
    EXPECT_GT(characters, 7000);
}

} // namespace
} // namespace kanapix
