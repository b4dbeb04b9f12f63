// The message catalogue beside the program: read only when gettext can read
// it whole without harm, else the messages stay English.

#include "RenderCliFixture.h"
#include "cli/Translation.h"

namespace kanapix {
namespace {

const std::string kBuiltCatalogue = KANAPIX_BINARY_DIR "/share/locale/ja/LC_MESSAGES/kanapix-render.mo";

// A catalogue's bytes, and its words in the order msgfmt wrote them here.
struct Catalogue {
    std::string bytes;

    uint32_t Word(size_t at) const
    {
        uint32_t word = 0;
        std::memcpy(&word, bytes.data() + at, 4);
        return word;
    }
    void SetWord(size_t at, uint32_t word) { std::memcpy(bytes.data() + at, &word, 4); }
    uint32_t Count() const { return Word(8); }
    size_t Original(uint32_t i) const { return Word(12) + i * 8; } // its length, then its offset
    size_t Translation(uint32_t i) const { return Word(16) + i * 8; }
    size_t HashEntry(uint32_t i) const { return Word(24) + i * 4; }
    uint32_t HashSize() const { return Word(20); }

    // Every word of the header and the tables in the other byte order.
    Catalogue OtherByteOrder() const
    {
        Catalogue other = *this;
        const auto swap = [&](size_t at) { other.SetWord(at, __builtin_bswap32(Word(at))); };
        for (size_t at = 0; at < 28; at += 4)
            swap(at);
        for (uint32_t i = 0; i < Count(); ++i)
            for (size_t at : { Original(i), Original(i) + 4, Translation(i), Translation(i) + 4 })
                swap(at);
        for (uint32_t i = 0; i < HashSize(); ++i)
            swap(HashEntry(i));
        return other;
    }
};

Catalogue Built()
{
    Catalogue built { ReadText(kBuiltCatalogue) };
    EXPECT_GT(built.bytes.size(), 28u);
    EXPECT_EQ(built.Word(0), 0x950412DEu) << "the tests change the words in this machine's order";
    EXPECT_GT(built.HashSize(), 2u);
    return built;
}

struct Change {
    const char* what;
    std::function<void(Catalogue&)> apply;
};

// What gettext reads without harm: msgfmt's catalogue as it is, in the
// other byte order, and without its hash table (searched then in order).
const Change kSound[] = {
    { "as msgfmt wrote it", [](Catalogue&) { } },
    { "in the other byte order", [](Catalogue& c) { c = c.OtherByteOrder(); } },
    { "without a hash table", [](Catalogue& c) { c.SetWord(20, 0); } },
};

// What would make gettext read past the file, crash or search without end.
const Change kDamaged[] = {
    { "translations' offsets out of range", [](Catalogue& c) {
         for (uint32_t i = 0; i < c.Count(); ++i)
             c.SetWord(c.Translation(i) + 4, 0x7FFFFF00);
     } },
    { "an original longer than the file", [](Catalogue& c) { c.SetWord(c.Original(1), static_cast<uint32_t>(c.bytes.size())); } },
    { "a translation without its NUL", [](Catalogue& c) { c.SetWord(c.Translation(1), c.Word(c.Translation(1)) + 1); } },
    { "the originals' table past the end", [](Catalogue& c) { c.SetWord(12, static_cast<uint32_t>(c.bytes.size() - 4)); } },
    { "the translations' table at 4 GiB less 8", [](Catalogue& c) { c.SetWord(16, 0xFFFFFFF8); } },
    { "more strings than the tables hold", [](Catalogue& c) { c.SetWord(8, 0x20000000); } },
    { "the hash table past the end", [](Catalogue& c) { c.SetWord(24, static_cast<uint32_t>(c.bytes.size() - 8)); } },
    { "a hash entry naming no string", [](Catalogue& c) {
         for (uint32_t i = 0; i < c.HashSize(); ++i)
             if (c.Word(c.HashEntry(i)) != 0)
                 c.SetWord(c.HashEntry(i), c.Count() + 1);
     } },
    { "a hash table without an empty entry", [](Catalogue& c) {
         for (uint32_t i = 0; i < c.HashSize(); ++i)
             if (c.Word(c.HashEntry(i)) == 0)
                 c.SetWord(c.HashEntry(i), 1);
     } },
    // Its steps need not reach the empty entries.
    { "a hash table whose size is no prime", [](Catalogue& c) { c.SetWord(20, c.HashSize() - 1); } },
    { "cut short", [](Catalogue& c) { c.bytes.resize(c.bytes.size() / 2); } },
    { "shorter than its header", [](Catalogue& c) { c.bytes.resize(20); } },
    { "empty", [](Catalogue& c) { c.bytes.clear(); } },
    { "no catalogue", [](Catalogue& c) { c.bytes[0] ^= 1; } },
    { "a later revision", [](Catalogue& c) { c.SetWord(4, 2 << 16); } },
    // Minor revision 1 reads the originals' table as the header's last words.
    { "revision 0.1 without the strings that differ by system", [](Catalogue& c) { c.SetWord(4, 1); } },
};

TEST(MessageCatalogueTest, OnlyACatalogueGettextCanReadWithoutHarmIsSound)
{
    for (const Change& change : kSound) {
        SCOPED_TRACE(change.what);
        Catalogue c = Built();
        change.apply(c);
        EXPECT_TRUE(IsSoundMessageCatalogue(c.bytes));
    }
    for (const Change& change : kDamaged) {
        SCOPED_TRACE(change.what);
        Catalogue c = Built();
        change.apply(c);
        EXPECT_FALSE(IsSoundMessageCatalogue(c.bytes));
    }
}

// A copy of the program with its catalogues beside it, as a user unpacks it.
class CatalogueCliTest : public RenderCliTest {
protected:
    CatalogueCliTest() { m_timeout = std::chrono::seconds(30); }

    void SetUp() override
    {
        RenderCliTest::SetUp();
        Install(KANAPIX_RENDER_PATH);
        for (const char* name : { "LC_ALL", "LANG", "LC_MESSAGES", "LANGUAGE" })
            m_environment[name] = std::nullopt;
        m_environment["LC_ALL"] = "ja_JP.UTF-8";
    }

    // program as the copy's bin/kanapix-render, with the build's catalogue beside it.
    void Install(const std::string& program)
    {
        fs::remove_all(m_prefix.Path() / "bin");
        fs::remove_all(m_prefix.Path() / "share");
        fs::create_directories(m_prefix.Path() / "bin");
        m_program = m_prefix / "bin/kanapix-render";
        std::error_code error;
        fs::create_hard_link(program, m_program, error);
        if (error)
            fs::copy_file(program, m_program);
        fs::create_directories(fs::path(Mo()).parent_path());
        fs::copy_file(kBuiltCatalogue, Mo());
    }

    std::string Mo(const std::string& language = "ja") const { return m_prefix / ("share/locale/" + language + "/LC_MESSAGES/kanapix-render.mo"); }

    static void Write(const std::string& path, const std::string& bytes)
    {
        fs::create_directories(fs::path(path).parent_path());
        fs::remove(path);
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A usage error and a failure, each with its status, whatever the language.
    void ExpectMessages(bool japanese)
    {
        const Outcome usage = Run({ "--scale", "9", "-o", "a.png", "あ" });
        EXPECT_EQ(usage.status, 2);
        EXPECT_EQ(usage.err, japanese
                ? "kanapix-render: --scale には 1 から 8 までの整数を指定してください ('9' は使えません)\n"
                  "詳しくは 'kanapix-render --help' を実行してください。\n"
                : "kanapix-render: --scale wants a whole number from 1 to 8, not '9'\nTry 'kanapix-render --help'.\n");
        const Outcome failure = Run({ "-o", "missing/a.png", "あ" });
        EXPECT_EQ(failure.status, 1);
        EXPECT_EQ(failure.err, japanese
                ? "kanapix-render: " + Sentence(kMessageSaveFailed) + "missing/a.png: そのようなファイルやディレクトリはありません\n"
                : "kanapix-render: cannot save the picture to missing/a.png: No such file or directory\n");
        EXPECT_EQ(usage.out + failure.out, "");
    }

    TempFolder m_prefix;
};

TEST_F(CatalogueCliTest, ASoundCatalogueSpeaksJapanese)
{
    for (const Change& change : kSound) {
        SCOPED_TRACE(change.what);
        Catalogue c = Built();
        change.apply(c);
        Write(Mo(), c.bytes);
        ExpectMessages(true);
    }
    // A link to one elsewhere, as a distribution may lay it out.
    Write(m_prefix / "elsewhere.mo", Built().bytes);
    fs::remove(Mo());
    fs::create_symlink(m_prefix / "elsewhere.mo", Mo());
    ExpectMessages(true);
}

// Whatever is at the catalogue's place, the run neither crashes nor waits,
// and says what it says in English with its usual status.
TEST_F(CatalogueCliTest, ADamagedCatalogueLeavesTheMessagesEnglish)
{
    for (const Change& change : kDamaged) {
        SCOPED_TRACE(change.what);
        Catalogue c = Built();
        change.apply(c);
        Write(Mo(), c.bytes);
        ExpectMessages(false);
    }
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        { "a FIFO", [&] { ASSERT_EQ(mkfifo(Mo().c_str(), 0644), 0); } },
        { "a link to a FIFO", [&] {
             ASSERT_EQ(mkfifo((m_prefix / "fifo").c_str(), 0644), 0);
             fs::create_symlink(m_prefix / "fifo", Mo());
         } },
        { "a link to a damaged catalogue", [&] {
             Write(m_prefix / "elsewhere.mo", Built().bytes.substr(0, 100));
             fs::create_symlink(m_prefix / "elsewhere.mo", Mo());
         } },
        // Sound but for its size: no catalogue of ours is nearly as large.
        { "a huge file", [&] {
             Write(Mo(), Built().bytes);
             fs::resize_file(Mo(), 64 << 20);
         } },
        { "a folder", [&] { fs::create_directory(Mo()); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fs::path(Mo()).parent_path());
        fs::remove(m_prefix / "fifo");
        fs::remove(m_prefix / "elsewhere.mo");
        fs::create_directories(fs::path(Mo()).parent_path());
        c.make();
        ExpectMessages(false);
    }
}

// gettext may go on to other catalogues of ours in the folder (a language
// LANGUAGE names, the locale's name with its territory, ".", "..", a name's
// alias), so a damaged one anywhere there keeps every message English, even
// in a language nobody asks for; and a language whose name could lead out of
// the folder is not followed.
TEST_F(CatalogueCliTest, ADamagedCatalogueGettextCouldReachElsewhereLeavesTheMessagesEnglish)
{
    Catalogue damaged = Built();
    kDamaged[0].apply(damaged);
    struct Case {
        const char* what;
        std::string damagedAt;
        std::optional<std::string> language;
    };
    const Case cases[] = {
        { "a language nobody asks for", Mo("fr"), std::nullopt },
        // One the C library has no catalogue for either, whose strerror would answer in it.
        { "the first language LANGUAGE names", Mo("ar"), "ar:ja" },
        { "the locale's name with its territory", Mo("ja_JP"), std::nullopt },
        { "the folder's own LC_MESSAGES", m_prefix / "share/locale/LC_MESSAGES/kanapix-render.mo", ".:ja" },
        { "the folder above", m_prefix / "share/LC_MESSAGES/kanapix-render.mo", "..:ja" },
        { "a name with a slash", m_prefix / "elsewhere/LC_MESSAGES/kanapix-render.mo", "../../elsewhere:ja" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_environment["LANGUAGE"] = c.language;
        Write(c.damagedAt, damaged.bytes);
        ExpectMessages(false);
        fs::remove(c.damagedAt);
        // Without it, Japanese again; a name with a slash stays unfollowed.
        ExpectMessages(!c.language || c.language->find('/') == std::string::npos);
    }
}

// A copy without share/locale beside it finds the catalogues where they were
// installed (here, a build of the program installed into this build's
// folder); one with its own share/locale keeps to that.
TEST_F(CatalogueCliTest, WithoutCataloguesBesideItTheInstalledOnesAreUsed)
{
    Install(KANAPIX_RENDER_INSTALLED_IN_BUILD_PATH);
    fs::remove_all(m_prefix.Path() / "share");
    ExpectMessages(true);
    // Without a catalogue of ours only the C library's words are Japanese, as for any language we lack.
    fs::create_directories(m_prefix.Path() / "share/locale");
    const Outcome outcome = Run({ "-o", "missing/a.png", "あ" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "kanapix-render: cannot save the picture to missing/a.png: そのようなファイルやディレクトリはありません\n");
}

} // namespace
} // namespace kanapix
