/*
 * Saves generated pictures to disk and checks what arrives there: the image read back, the exact
 * bytes, the file mode and the names left in the folder. A text is turned into a canvas by the
 * fixture, cut to a picture, passed to Save or SavePicture, and the file is then compared with the
 * source. Failures are produced by subclasses of CFileSystem that override single calls and pass
 * the others on to the disk. Each test has its own temporary folder, so listing it shows any file
 * that a save left behind.
 */
#include "export/AtomicFile.h"
#include "export/FileSystem.h"
#include "support/Encoded.h"
#include "support/Saving.h"
#include "support/ImageFiles.h"
#include "export/PngWriter.h"
#include "export/SavePicture.h"
#include "support/TempFolder.h"
#include "render/picture/Generator.h"
#include "support/TestFonts.h"
#include "support/TestText.h"
#include "support/Colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kanapix {
namespace {

using test::Outcome;
using test::OutcomeOf;
using test::Save;
using test::SystemErrorOf;

namespace fs = std::filesystem;
using test::ReadBytes;
using test::SamePixels;
using test::Sjis;
using test::TempFolder;

constexpr Color kNavy = MakeColor(0, 0, 128);
constexpr Color kPeach = MakeColor(255, 200, 160);
// Starts neither like a PNG nor like a bitmap, so a file that still equals it was not written by a
// save.
const std::vector<uint8_t> kOldContents = { 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e' };

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary and closes at the end of the statement, so the bytes can be read
    // back by the next one. Opening it this way also empties a file that is already there.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    // A fatal ASSERT cannot be used in a function that returns a value, so the test goes on after
    // a failed stat.
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // Drops the file type and keeps the permission, set-id and sticky bits: a regular file's
    // 0100640 becomes 0640.
    return status.st_mode & 07777;
}

class SavePictureTest : public test::TestFontsSuite {
protected:
    GenerationResult Generate(std::string_view utf8)
    {
        GenerationResult result = GeneratePicture({ Sjis(utf8), kNavy, kPeach, "IPAゴシック", false });
        // The callers expect a text that generates without complaint. A message is recorded as a
        // failure, and the result is still returned.
        EXPECT_TRUE(result.messages.empty()) << utf8;
        return result;
    }

    // The test framework builds a new fixture object for each test, so the folder starts without
    // the files of the test before. The comparisons with Names() rely on that.
    TempFolder m_folder;
};

TEST_F(SavePictureTest, TheFileHoldsExactlyThePictureInEitherFormat)
{
    struct Case {
        const char* text;
        int width; // 0: whatever the fallback font makes it
        int height;
    };
    // A line of text is 24 pixels high and an empty line counts like any other, so the last text,
    // with its blank middle line, is 3 * 24 = 72 high.
    const Case cases[] = {
        { "がい", 38, 24 },
        { "か\nい\nく", 18, 72 },
        { "ぽえーん。がいこくご ABC", 0, 24 },
        { "漢字\n\nｶﾀｶﾅ 123", 0, 72 },
    };
    for (const Case& c : cases) {
        const GenerationResult picture = Generate(c.text);
        ASSERT_FALSE(picture.canvas.IsNull());
        if (c.width) {
            EXPECT_EQ(picture.nPictureWidth, c.width) << c.text;
        }
        EXPECT_EQ(picture.nPictureHeight, c.height) << c.text;
        // The reported size, not the canvas size, decides what belongs in the file, so the
        // expected image is cut to it first.
        const CDibCanvas expected = test::Cut(picture.canvas, picture.nPictureWidth, picture.nPictureHeight);
        for (const char* name : { "picture.png", "picture.bmp" }) {
            // The same two names serve all the texts. The first text creates the files and the
            // later ones replace them, so both ways of saving are covered here.
            const Saved<> saved = Save(picture.Picture(), m_folder / name);
            EXPECT_EQ(OutcomeOf(saved), Outcome::Saved) << c.text << ' ' << name;
            const CDibCanvas read = test::ReadImage(ReadBytes(m_folder / name));
            EXPECT_TRUE(SamePixels(read, expected)) << c.text << ' ' << name;
        }
    }
}

TEST_F(SavePictureTest, AGlyphPictureKeepsItsBlankFirstAndLastColumn)
{
    const GenerationResult picture = Generate("がい");
    ASSERT_EQ(OutcomeOf(Save(CPicture(picture.canvas, 38, 24), m_folder / "gai.png")), Outcome::Saved);
    const test::PngFile file = test::ReadPng(ReadBytes(m_folder / "gai.png"));
    ASSERT_EQ(file.canvas.GetWidth(), 38);
    ASSERT_EQ(file.canvas.GetHeight(), 24);
    EXPECT_EQ(file.bitDepth, 1); // two colours
    // Columns 0 and 37 are the outermost of the 38. Both must be background from top to bottom, so
    // a save that trimmed the picture to its ink would fail here or on the width above.
    for (int y = 0; y < 24; ++y) {
        EXPECT_EQ(file.canvas.GetPixel(0, y), kPeach) << y;
        EXPECT_EQ(file.canvas.GetPixel(37, y), kPeach) << y;
    }
}

TEST_F(SavePictureTest, TheExtensionChoosesTheFormatOrRefuses)
{
    const GenerationResult picture = Generate("がい");
    struct Case {
        const char* name;
        Outcome outcome;
        const char* magic; // the file's first bytes, when written
    };
    // Upper and mixed case name the same format as lower case. Another extension, none at all, or
    // one in full-width letters names no format; those rows have no magic, because no file may
    // appear.
    const Case cases[] = {
        { "a.png", Outcome::Saved, "\x89PNG" },
        { "b.PNG", Outcome::Saved, "\x89PNG" },
        { "c.bmp", Outcome::Saved, "BM" },
        { "d.Bmp", Outcome::Saved, "BM" },
        { "e.jpg", Outcome::NoFormat, nullptr },
        { "f", Outcome::NoFormat, nullptr },
        { "g.ｐｎｇ", Outcome::NoFormat, nullptr },
    };
    for (const Case& c : cases) {
        const std::string path = m_folder / c.name;
        const Saved<> saved = Save(CPicture(picture.canvas, 38, 24), path);
        EXPECT_EQ(OutcomeOf(saved), c.outcome) << c.name;
        if (c.magic) {
            const std::vector<uint8_t> bytes = ReadBytes(path);
            // Compares as many bytes as the magic has, four for PNG and two for a bitmap. Neither
            // magic contains a zero byte, so strlen gives its full length.
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(std::strlen(c.magic))), c.magic) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(path)) << c.name;
        }
    }
    // A refused name leaves a file of that name as it was.
    WriteFile(m_folder / "old.jpg", kOldContents);
    EXPECT_EQ(OutcomeOf(Save(CPicture(picture.canvas, 38, 24), m_folder / "old.jpg")), Outcome::NoFormat);
    EXPECT_EQ(ReadBytes(m_folder / "old.jpg"), kOldContents);
}

TEST_F(SavePictureTest, ATransparentPictureIsSavedAsPngOnly)
{
    const GenerationResult picture = Generate("がい ABC");
    const CRgbaPicture transparent = PrepareOutput(picture.Picture(), { .scale = 2, .margin = 3, .transparent = true, .textColor = kNavy, .backColor = kPeach });
    ASSERT_EQ(OutcomeOf(SavePicture(transparent, m_folder / "stamp.png")), Outcome::Saved);
    const test::PngFile file = test::ReadPng(ReadBytes(m_folder / "stamp.png"));
    // The picture is scaled first and the margin is then added unscaled on both sides: 24 rows
    // become 24 * 2 + 3 + 3 = 54. Had the margin been scaled too, there would be 60.
    ASSERT_EQ(file.canvas.GetWidth(), picture.nPictureWidth * 2 + 6);
    ASSERT_EQ(file.canvas.GetHeight(), 48 + 6);
    EXPECT_EQ(file.alpha.front(), 0); // the margin
    EXPECT_TRUE(std::count(file.alpha.begin(), file.alpha.end(), 255) > 0); // the glyphs

    // A bitmap would lose the transparency: refused, the old file left as it was.
    WriteFile(m_folder / "old.bmp", kOldContents);
    // One name has a file and the other has none, so the listing below shows both that the old
    // file stayed and that no new one was made.
    for (const char* name : { "old.bmp", "new.BMP" }) {
        const Saved<> saved = SavePicture(transparent, m_folder / name);
        EXPECT_EQ(OutcomeOf(saved), Outcome::NotOpaque) << name;
    }
    EXPECT_EQ(ReadBytes(m_folder / "old.bmp"), kOldContents);
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "old.bmp", "stamp.png" }));
    // Grown and framed but opaque, it is a bitmap like any other.
    EXPECT_EQ(OutcomeOf(SavePicture(PrepareOutput(picture.Picture(), { .scale = 2, .margin = 3 }), m_folder / "old.bmp")), Outcome::Saved);
    EXPECT_EQ(test::ReadBmp(ReadBytes(m_folder / "old.bmp")).GetWidth(), picture.nPictureWidth * 2 + 6);
}

TEST_F(SavePictureTest, AFailedSaveIsReportedAndWritesNothing)
{
    const GenerationResult picture = Generate("がい");
    fs::create_directory(m_folder / "taken.png");
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        { m_folder / "no such folder/picture.png", ENOENT },
        { m_folder / "taken.png", EISDIR }, // a folder where the file would go
    };
    for (const Case& c : cases) {
        const Saved<> saved = Save(CPicture(picture.canvas, 38, 24), c.path);
        EXPECT_EQ(OutcomeOf(saved), Outcome::Failed) << c.path;
        EXPECT_EQ(SystemErrorOf(saved), c.error) << c.path;
    }
    EXPECT_TRUE(fs::is_directory(m_folder / "taken.png"));
    // The folder must stay empty as well: a save that took it for the place to write into would
    // leave a file inside.
    EXPECT_TRUE(fs::is_empty(m_folder / "taken.png"));
    EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "taken.png" }); // no temporary file left

    // No picture to cut gives no picture to save, which the callers see
    // before they save: saving it anyway is their fault, never an empty file.
    const CDibCanvas empty;
    // Two ways to have nothing to save: a canvas that was never created, and a width of 401
    // columns, more than the canvas can supply.
    for (const CPicture& nothing : { CPicture(empty, 38, 24), CPicture(picture.canvas, 401, 24) }) {
        EXPECT_FALSE(PrepareOutput(nothing, {}).IsValid());
#ifndef NDEBUG
        // The statement runs in a child process, so this one survives the failed assertion, whose
        // message must contain the given text. With NDEBUG defined assertions are compiled out and
        // there is no death to expect.
        EXPECT_DEATH(static_cast<void>(SavePicture(PrepareOutput(nothing, {}), m_folder / "empty.png")), "IsValid");
#endif
    }
    EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "taken.png" });
}

// Makes one call of the file system fail; the others go through to the disk.
class FailingFileSystem : public CFileSystem {
public:
    enum class Step { Create, Write, Sync, Close, Rename };
    // The byte count matters for Step::Write only. An error of 0 has a meaning there only too: the
    // write then returns 0 instead of failing.
    FailingFileSystem(Step step, int error, size_t bytesBeforeFailing = 0)
        : m_step(step)
        , m_error(error)
        , m_bytesLeft(bytesBeforeFailing)
    {
    }

    int CreateNew(const std::string& path, mode_t mode) override
    {
        // Fails before the disk is reached, so no file exists after a refused creation.
        return Fail(Step::Create) ? -1 : CFileSystem::CreateNew(path, mode);
    }
    ssize_t Write(int fd, const void* data, size_t size) override
    {
        if (m_step != Step::Write)
            return CFileSystem::Write(fd, data, size);
        if (m_bytesLeft == 0) {
            if (m_error == 0)
                return 0; // a write that makes no progress
            errno = m_error;
            return -1;
        }
        // A short write, as a nearly full disk gives.
        const size_t part = std::min(size, m_bytesLeft);
        // The allowance runs over all calls together. With 40 bytes left, a request for 100 writes
        // 40 and returns 40, and the next call finds nothing left and fails.
        m_bytesLeft -= part;
        return CFileSystem::Write(fd, data, part);
    }
    int Sync(int fd) override { return Fail(Step::Sync) ? -1 : CFileSystem::Sync(fd); }
    int Close(int fd) override
    {
        // The descriptor goes away even when closing reports an error.
        const int closed = CFileSystem::Close(fd);
        // Fail comes after the real close, so the errno it sets is the one the caller sees.
        return Fail(Step::Close) ? -1 : closed;
    }
    int Rename(const std::string& from, const std::string& to) override
    {
        return Fail(Step::Rename) ? -1 : CFileSystem::Rename(from, to);
    }

private:
    // Sets errno as the real call would, and does so each time the chosen step is reached, not
    // just the first. Write does without it, because it has to use up its bytes before it fails.
    bool Fail(Step step)
    {
        if (step != m_step)
            return false;
        errno = m_error;
        return true;
    }

    Step m_step;
    int m_error;
    size_t m_bytesLeft;
};

TEST_F(SavePictureTest, AnExistingFileSurvivesASaveThatFailsAtAnyStep)
{
    using Step = FailingFileSystem::Step;
    const GenerationResult picture = Generate("がい");
    struct Case {
        const char* what;
        Step step;
        int error;
        size_t bytesBeforeFailing;
        // The error Save must report. It equals the injected one except for the write without
        // progress: that call returns 0 and sets no errno, and ENOSPC is expected in its place.
        int reported;
    };
    const Case cases[] = {
        { "no room for a new file", Step::Create, ENOSPC, 0, ENOSPC },
        { "the disk is full from the start", Step::Write, ENOSPC, 0, ENOSPC },
        { "the disk fills after one byte", Step::Write, ENOSPC, 1, ENOSPC },
        { "a write error after 40 bytes", Step::Write, EIO, 40, EIO },
        { "a write that makes no progress", Step::Write, 0, 10, ENOSPC },
        { "flushing to the disk fails", Step::Sync, EIO, 0, EIO },
        { "closing reports a late error", Step::Close, EDQUOT, 0, EDQUOT },
        { "the rename fails", Step::Rename, EXDEV, 0, EXDEV },
    };
    for (const char* name : { "picture.png", "picture.bmp" }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            const std::string path = m_folder / name;
            WriteFile(path, kOldContents);
            // Made anew for each case, because the allowance of bytes is used up by a save.
            FailingFileSystem failing(c.step, c.error, c.bytesBeforeFailing);
            const Saved<> saved = Save(CPicture(picture.canvas, 38, 24), path, failing);
            EXPECT_EQ(OutcomeOf(saved), Outcome::Failed);
            EXPECT_EQ(SystemErrorOf(saved), c.reported);
            // In the cases where 1, 10 or 40 bytes do reach the disk, this shows that they did not
            // go into the old file.
            EXPECT_EQ(ReadBytes(path), kOldContents);
            // The old file must be alone in the folder: whatever the save had created before it
            // failed has to be removed again.
            EXPECT_EQ(m_folder.Names(), std::vector<std::string> { name });
            fs::remove(path);
        }
    }
}

TEST_F(SavePictureTest, OnlyAReplacedFileIsFlushedToTheDisk)
{
    // Counts the flushes, and refuses them when asked to.
    class Flushes : public CFileSystem {
    public:
        explicit Flushes(bool refuse)
            : m_refuse(refuse)
        {
        }
        int Sync(int fd) override
        {
            // Counted before the refusal, so a refused flush counts as well and the expected
            // number does not depend on m_refuse.
            ++count;
            if (m_refuse) {
                errno = EIO;
                return -1;
            }
            return CFileSystem::Sync(fd);
        }
        int count { 0 };

    private:
        bool m_refuse;
    };
    const GenerationResult picture = Generate("がい");
    const std::vector<uint8_t> png = test::PngBytes(CPicture(picture.canvas, 38, 24));
    for (const bool existing : { false, true }) {
        for (const bool refuse : { false, true }) {
            SCOPED_TRACE(std::string(existing ? "replacing" : "new") + (refuse ? ", flush refused" : ""));
            const std::string path = m_folder / "picture.png";
            if (existing)
                WriteFile(path, kOldContents);
            Flushes flushes(refuse);
            const Saved<> saved = Save(CPicture(picture.canvas, 38, 24), path, flushes);
            // For a new file Sync is not called at all, so the refusal has no effect and the save
            // succeeds. Of the four rounds only the one that replaces a file and refuses the flush
            // fails.
            EXPECT_EQ(flushes.count, existing ? 1 : 0);
            // A new file has no old contents to protect; an old one stays until the new one is safe.
            const bool fails = existing && refuse;
            EXPECT_EQ(OutcomeOf(saved), fails ? Outcome::Failed : Outcome::Saved);
            EXPECT_EQ(ReadBytes(path), fails ? kOldContents : png);
            EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "picture.png" });
            // Without this the second round for a new file would find the file of the first and
            // become a replacement.
            fs::remove(path);
        }
    }
}

TEST_F(SavePictureTest, ShortWritesStillMakeTheWholeFile)
{
    // A file system that takes at most 7 bytes a call.
    class Trickling : public CFileSystem {
        // A caller must go on from the count returned, not from the size it asked for: 100 bytes
        // take 15 calls, fourteen of 7 and one of 2. The override is private, but it is called
        // through CFileSystem and so is still reached.
        ssize_t Write(int fd, const void* data, size_t size) override { return CFileSystem::Write(fd, data, std::min<size_t>(size, 7)); }
    } trickling;
    const GenerationResult picture = Generate("ぽえーん。");
    const std::string path = m_folder / "picture.png";
    ASSERT_EQ(OutcomeOf(Save(picture.Picture(), path, trickling)), Outcome::Saved);
    // Comparing the bytes, not just the pixels, shows any that were lost or repeated where two
    // writes meet.
    EXPECT_EQ(ReadBytes(path), test::PngBytes(CPicture(picture.canvas, picture.nPictureWidth, picture.nPictureHeight)));
}

TEST_F(SavePictureTest, ReplacingAFileKeepsItsModeAndANewFileFollowsTheUmask)
{
    const GenerationResult picture = Generate("がい");
    const std::string existing = m_folder / "existing.png";
    WriteFile(existing, kOldContents);
    // Under the common umask of 022 a new file would get 0644, so 0640 afterwards shows that the
    // mode came from the old file. Unlike the mode given at creation, chmod's is not reduced by
    // the umask.
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
    ASSERT_EQ(OutcomeOf(Save(CPicture(picture.canvas, 38, 24), existing)), Outcome::Saved);
    EXPECT_EQ(ModeOf(existing), 0640u);
    EXPECT_NE(ReadBytes(existing), kOldContents);

    for (mode_t mask : { 022, 077, 002 }) {
        // The umask belongs to the whole process. It is put back directly after the save and
        // before the assertions, since a failing ASSERT leaves the test and would pass the mask on
        // to the tests that follow.
        const mode_t before = ::umask(mask);
        // The number is written in decimal, so 022 gives new18.bmp. What matters is that the three
        // names differ and each save makes a new file.
        const std::string path = m_folder / ("new" + std::to_string(mask) + ".bmp");
        const Saved<> saved = Save(CPicture(picture.canvas, 38, 24), path);
        ::umask(before);
        ASSERT_EQ(OutcomeOf(saved), Outcome::Saved);
        // A new file asks for 0666 and the umask takes bits away: 022 leaves 0644, 077 leaves 0600
        // and 002 leaves 0664.
        EXPECT_EQ(ModeOf(path), 0666u & ~mask) << std::oct << mask;
    }
}

TEST_F(SavePictureTest, ASymbolicLinkStaysAndItsFileIsReplaced)
{
    const GenerationResult picture = Generate("がい");
    fs::create_directory(m_folder / "real");
    const std::string file = m_folder / "real/picture.png";
    const std::string link = m_folder / "link.png";
    WriteFile(file, kOldContents);
    // A relative target counts from the folder that holds the link, not from the working
    // directory. The file lies in another folder than the link, so a save that worked beside the
    // link would show.
    fs::create_symlink("real/picture.png", link);
    ASSERT_EQ(OutcomeOf(Save(CPicture(picture.canvas, 38, 24), link)), Outcome::Saved);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(file), test::PngBytes(CPicture(picture.canvas, 38, 24)));
    // No temporary file may stay next to the link either.
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "link.png", "real" }));
}

TEST_F(SavePictureTest, ADanglingSymbolicLinkGetsItsFileCreated)
{
    const GenerationResult picture = Generate("がい");
    const std::vector<uint8_t> png = test::PngBytes(CPicture(picture.canvas, 38, 24));
    fs::create_directory(m_folder / "real");
    struct Case {
        const char* link;
        std::string leadsTo; // as the link holds it
        std::string file; // what must be written
    };
    const Case cases[] = {
        { "relative.png", "real/new.png", m_folder / "real/new.png" },
        { "absolute.png", m_folder / "real/abs.png", m_folder / "real/abs.png" },
        // A link to a link that leads nowhere yet.
        { "chain.png", "relative2.png", m_folder / "real/chained.png" },
    };
    // Must exist before the chain is saved: chain.png leads to relative2.png, which leads to
    // real/chained.png. Otherwise the file would be created under the name relative2.png.
    fs::create_symlink("real/chained.png", m_folder / "relative2.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string link = m_folder / c.link;
        fs::create_symlink(c.leadsTo, link);
        ASSERT_EQ(OutcomeOf(Save(CPicture(picture.canvas, 38, 24), link)), Outcome::Saved);
        EXPECT_TRUE(fs::is_symlink(link));
        // The link must keep its text as well: a relative target may not come back as an absolute
        // one.
        EXPECT_EQ(fs::read_symlink(link), c.leadsTo);
        EXPECT_EQ(ReadBytes(c.file), png);
    }
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "absolute.png", "chain.png", "real", "relative.png", "relative2.png" }));

    // Links that lead round in a circle, or into a folder that is not there.
    fs::create_symlink("loop-b.png", m_folder / "loop-a.png");
    fs::create_symlink("loop-a.png", m_folder / "loop-b.png");
    fs::create_symlink("nowhere/x.png", m_folder / "nowhere.png");
    // Each of the two links leads to the other, so following them has to end in an error and not
    // go on for ever.
    EXPECT_EQ(SystemErrorOf(Save(CPicture(picture.canvas, 38, 24), m_folder / "loop-a.png")), ELOOP);
    // The link can be followed to a name, but its folder does not exist, and saving does not
    // create it.
    EXPECT_EQ(SystemErrorOf(Save(CPicture(picture.canvas, 38, 24), m_folder / "nowhere.png")), ENOENT);
    EXPECT_TRUE(fs::is_symlink(m_folder / "loop-a.png"));
    EXPECT_TRUE(fs::is_symlink(m_folder / "nowhere.png"));
}

// The rename that replaces a file needs only the folder's permission; the
// file's own must be asked. Root passes access(2) for any file, so the
// permission is asked through the seam, and a file without any write bit is
// refused for root too.
TEST_F(SavePictureTest, AFileTheUserMayNotWriteIsKept)
{
    class NoWriting : public CFileSystem {
        int Access(const std::string&, int mode) override
        {
            errno = EACCES;
            // Refuses only a question about writing alone; any other mode is granted. errno is set
            // in both cases, which does no harm, as it has a meaning only after a failure.
            return mode == W_OK ? -1 : 0;
        }
    } noWriting;
    const GenerationResult picture = Generate("がい");
    struct Case {
        const char* what;
        mode_t mode;
        // Not owned: either the shared system one or the local noWriting, which outlives the
        // table.
        CFileSystem* fileSystem;
        bool throughLink;
    };
    // The first three have no write bit and go through the real file system. The mode of the last
    // has one, so there the refusal can come only from noWriting.
    const Case cases[] = {
        { "read-only for everybody", 0444, &CFileSystem::System(), false },
        { "no permission at all", 0000, &CFileSystem::System(), false },
        { "read-only, named by a link", 0444, &CFileSystem::System(), true },
        { "writable by others only", 0644, &noWriting, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_folder / "kept.png";
        WriteFile(path, kOldContents);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (c.throughLink)
            fs::create_symlink("kept.png", m_folder / "link.png");
        const Saved<> saved = Save(CPicture(picture.canvas, 38, 24), c.throughLink ? m_folder / "link.png" : path, *c.fileSystem);
        EXPECT_EQ(OutcomeOf(saved), Outcome::Failed);
        EXPECT_EQ(SystemErrorOf(saved), EACCES);
        // Asked before the chmod below, which is needed so that the contents can be read: a file
        // with mode 0000 opens for nobody but root.
        EXPECT_EQ(ModeOf(path), c.mode);
        ::chmod(path.c_str(), 0644);
        EXPECT_EQ(ReadBytes(path), kOldContents);
        fs::remove(path);
        // Does nothing in the cases without a link, since removing a missing path is no error. A
        // link is itself removed, not followed, so it does not matter that its file is already
        // gone.
        fs::remove(m_folder / "link.png");
        EXPECT_TRUE(m_folder.Names().empty());
    }
    // A file its owner may write is replaced as before.
    const std::string path = m_folder / "mine.png";
    WriteFile(path, kOldContents);
    // Write permission without read permission is enough to be replaced, and the new file takes
    // over this mode too.
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    EXPECT_EQ(OutcomeOf(Save(CPicture(picture.canvas, 38, 24), path)), Outcome::Saved);
    EXPECT_EQ(ModeOf(path), 0200u);
}

} // namespace
} // namespace kanapix
