// The face cache: what fontconfig answered, kept between runs.

#include "RenderCliFixture.h"

namespace kanapix {
namespace {

class RenderCliCacheTest : public RenderCliTest {
protected:
    // Something at the cache's path must never make a run wait.
    RenderCliCacheTest() { m_timeout = std::chrono::seconds(30); }

    std::string CacheFile() const { return m_io / "cache-home/kanapix/faces"; }
    fs::path CacheFolder() const { return m_io / "cache-home/kanapix"; }
    fs::path Elsewhere() const { return m_io / "elsewhere"; }

    // The picture's bytes; fails the test when the run does not end well.
    // A warning about a face that is not installed is expected for "MS Mincho".
    std::vector<uint8_t> Render(const std::vector<std::string>& arguments)
    {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, 0);
        const auto font = std::find(arguments.begin(), arguments.end(), "--font");
        const bool bold = std::find(arguments.begin(), arguments.end(), "--bold") != arguments.end();
        EXPECT_EQ(outcome.err, font != arguments.end() && *(font + 1) == "MS Mincho"
                ? "kanapix-render: warning: no installed font is called 'MS Mincho'; used '"
                    + CFallbackFont("MS Mincho", bold).ResolvedFamily() + "' instead\n"
                : "");
        return ReadBytes(m_folder / "a.png");
    }

    std::vector<uint8_t> RenderWithoutCache(const std::vector<std::string>& arguments)
    {
        const auto saved = m_environment;
        m_environment["XDG_CACHE_HOME"] = std::nullopt;
        m_environment["HOME"] = std::nullopt;
        std::vector<uint8_t> bytes = Render(arguments);
        m_environment = saved;
        EXPECT_FALSE(fs::exists(m_io / "cache-home"));
        return bytes;
    }

    // The cache file's contents and modification time, which a rewrite moves on.
    std::pair<std::string, fs::file_time_type> CacheState() const
    {
        std::error_code error;
        const fs::file_time_type time = fs::last_write_time(CacheFile(), error);
        return { error ? std::string() : ReadText(CacheFile()), time };
    }

    // Fills a file with other bytes of the same length and gives it back its
    // modification time: a change the cache cannot see, but fontconfig would.
    static void SpoilUnseen(const fs::path& file)
    {
        const auto time = fs::last_write_time(file);
        const auto size = fs::file_size(file);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '<');
        fs::last_write_time(file, time);
    }

    static void Touch(const fs::path& path) { fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(7)); }

    static void MakeFolder(const fs::path& folder, mode_t mode)
    {
        fs::create_directories(folder);
        fs::permissions(folder, static_cast<fs::perms>(mode));
    }

    // Every entry under the cache home and elsewhere, links not followed: its
    // type, mode, owner, inode, device and time, and a file's bytes or a
    // link's target. A write, a replacement or a new file changes it.
    std::map<std::string, std::string> Entries() const
    {
        std::map<std::string, std::string> entries;
        const auto add = [&](const fs::path& path) {
            struct stat info {};
            if (lstat(path.c_str(), &info) != 0)
                return;
            std::string& entry = entries[path.string()];
            entry = std::to_string(info.st_mode) + " uid " + std::to_string(info.st_uid) + " inode " + std::to_string(info.st_ino)
                + " device " + std::to_string(major(info.st_rdev)) + "," + std::to_string(minor(info.st_rdev)) + " time "
                + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
            if (S_ISREG(info.st_mode))
                entry += " bytes " + ReadText(path);
            else if (S_ISLNK(info.st_mode))
                entry += " to " + fs::read_symlink(path).string();
        };
        for (const fs::path& root : { m_io.Path() / "cache-home", Elsewhere() }) {
            add(root);
            std::error_code error;
            for (auto at = fs::recursive_directory_iterator(root, error); !error && at != fs::recursive_directory_iterator();
                at.increment(error))
                add(at->path());
        }
        return entries;
    }

    // What stands at the cache's path, or on the way to it; given a cache that
    // names IPA明朝's file where IPAゴシック's belongs, to put where it could be read.
    struct Untrusted {
        const char* what;
        std::function<void(const std::string& planted)> make;
    };

    const std::vector<std::string> m_plantedArguments { "-o", "a.png", "--font", "IPAゴシック", "∑ 漢字" };

    // A good cache with IPA明朝's file in the place of IPAゴシック's: well
    // formed, so believed wherever it is read, and then the picture shows it.
    std::string PlantedCache()
    {
        Render(m_plantedArguments);
        std::string planted = ReadText(CacheFile());
        const size_t at = planted.find(test::kIpaGothicFile);
        EXPECT_NE(at, std::string::npos) << planted;
        if (at != std::string::npos)
            planted.replace(at, test::kIpaGothicFile.size(), test::kIpaMinchoFile);
        return planted;
    }

    // Each case leaves what it made neither read nor replaced: the picture is
    // the one made without a cache, and nothing under the cache home or
    // elsewhere has changed.
    void ExpectIgnored(std::span<const Untrusted> cases)
    {
        const std::vector<uint8_t> expected = RenderWithoutCache(m_plantedArguments);
        const std::string planted = PlantedCache();
        std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << planted;
        ASSERT_NE(Render(m_plantedArguments), expected) << "the planted cache does not show where it is trusted";
        for (const Untrusted& c : cases) {
            SCOPED_TRACE(c.what);
            fs::remove_all(m_io / "cache-home");
            fs::remove_all(Elsewhere());
            MakeFolder(m_io / "cache-home", 0700);
            MakeFolder(Elsewhere(), 0700);
            c.make(planted);
            const auto before = Entries();
            fs::remove(m_folder / "a.png");
            EXPECT_EQ(Render(m_plantedArguments), expected);
            EXPECT_EQ(Entries(), before);
        }
    }
};

// The second run never starts fontconfig: even a configuration that no longer
// parses (its size and time unchanged) goes unnoticed, and the picture is the
// same, byte for byte, as without a cache.
TEST_F(RenderCliCacheTest, TheSecondRunResolvesFromTheCacheToTheSamePicture)
{
    // ∑ is not in IPAゴシック: another face is looked up for it.
    const std::vector<std::vector<std::string>> cases = {
        { "-o", "a.png", "ぽえーん。がいこくご ABC\n漢字とかなのまじったぶん\nkanapix 1.2 です。" },
        { "-o", "a.png", "--font", "IPAゴシック", "∑ 漢字" },
        { "-o", "a.png", "--font", "MS Mincho", "--bold", "漢字 ABC" },
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.back());
        fs::remove_all(m_io / "cache-home");
        const std::vector<uint8_t> expected = RenderWithoutCache(arguments);
        EXPECT_EQ(Render(arguments), expected);
        const auto written = CacheState();
        ASSERT_TRUE(written.first.starts_with("kanapix-faces 2\n")) << written.first;
        EXPECT_EQ(Render(arguments), expected);
        EXPECT_EQ(CacheState(), written);

        const std::string conf = ReadText(m_config / "fonts.conf");
        SpoilUnseen(m_config / "fonts.conf");
        EXPECT_EQ(Render(arguments), expected);
        EXPECT_EQ(CacheState(), written);
        std::ofstream(m_config / "fonts.conf", std::ios::binary | std::ios::trunc) << conf;
    }
}

// --font is answered from a warm cache as the default face is, whatever the
// name: another of a family's names, one in other capitals, a face that
// cannot draw Japanese, one that is not installed. Such a run opens nothing
// of fontconfig's configuration, and its picture and warnings are those of
// a run without a cache.
TEST_F(RenderCliCacheTest, AWarmCacheAnswersForAnyFontWithoutFontconfig)
{
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, m_config.Path().c_str(), IN_OPEN), 0);
    const auto configurationOpens = [&] {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
            for (const char* at = buffer; at < buffer + n; at += sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(at)->len)
                ++opens;
        return opens;
    };
    struct Case {
        const char* face;
        bool bold;
        std::string warning;
    };
    const Case cases[] = {
        { "IPAGothic", false, "" },
        { "ipagothic", true, "" },
        { "IPAゴシック", false, "" },
        { "DejaVu Sans", false, "kanapix-render: warning: 'DejaVu Sans' cannot draw Japanese, so the font list does not offer it; used '" },
        { "No Such Face", true, "kanapix-render: warning: no installed font is called 'No Such Face'; used '" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        std::vector<std::string> arguments { "-o", "a.png", "--font", c.face, "漢字 ABC" };
        if (c.bold)
            arguments.push_back("--bold");
        const auto run = [&] {
            fs::remove(m_folder / "a.png");
            Outcome outcome = Run(arguments);
            EXPECT_EQ(outcome.status, 0);
            return std::pair(outcome.err, ReadBytes(m_folder / "a.png"));
        };
        fs::remove_all(m_io / "cache-home");
        m_environment["XDG_CACHE_HOME"] = std::nullopt;
        const auto expected = run();
        m_environment["XDG_CACHE_HOME"] = m_io / "cache-home";
        EXPECT_TRUE(expected.first.starts_with(c.warning)) << expected.first;
        EXPECT_EQ(expected.first.empty(), c.warning.empty()) << expected.first;
        EXPECT_EQ(run(), expected);
        ASSERT_GT(configurationOpens(), 0) << "fontconfig's configuration is not where the test watches";

        EXPECT_EQ(run(), expected);
        EXPECT_EQ(configurationOpens(), 0);
        // Nor would it notice a configuration that no longer parses.
        const std::string conf = ReadText(m_config / "fonts.conf");
        SpoilUnseen(m_config / "fonts.conf");
        configurationOpens(); // the test's own
        EXPECT_EQ(run(), expected);
        EXPECT_EQ(configurationOpens(), 0);
        std::ofstream(m_config / "fonts.conf", std::ios::binary | std::ios::trunc) << conf;
        configurationOpens();
    }
    close(watch);
}

// A run that looks up several faces (the default face, the face it stands
// for, one for ∑) puts the cache file in place once; a run with nothing new
// does not write it at all.
TEST_F(RenderCliCacheTest, ARunWritesTheCacheOnceAtMost)
{
    const fs::path folder = fs::path(CacheFile()).parent_path();
    // As the user's own mkdir makes it, whatever the umask: others may read it, not write.
    MakeFolder(folder, 0755);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    const auto cacheFileWrites = [&] {
        int writes = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
            for (const char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                writes += (event->mask & IN_MOVED_TO) && event->len > 0 && std::string_view(event->name) == "faces";
                at += sizeof(inotify_event) + event->len;
            }
        }
        return writes;
    };

    const std::vector<std::string> arguments { "-o", "a.png", "∑ 漢字 ABC" };
    const std::vector<uint8_t> first = Render(arguments);
    EXPECT_EQ(cacheFileWrites(), 1);
    const std::string cache = ReadText(CacheFile());
    EXPECT_NE(cache.find("\nface\t"), std::string::npos) << cache;
    EXPECT_NE(cache.find("\nchar\t"), std::string::npos);
    EXPECT_NE(cache.find("\ndefault\t"), std::string::npos);
    EXPECT_EQ(Render(arguments), first);
    EXPECT_EQ(cacheFileWrites(), 0);

    // A batch is one run: new faces on several lines, one write.
    const std::string batch = "b1.png\t漢字\nb2.png\t∑ 字\nb3.png\tABC かな\n";
    const Outcome outcome = Run({ "--font", "IPA明朝", "--bold", "--batch", "-" }, batch);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(cacheFileWrites(), 1);
    EXPECT_EQ(Run({ "--font", "IPA明朝", "--bold", "--batch", "-" }, batch).status, 0);
    EXPECT_EQ(cacheFileWrites(), 0);
    close(watch);
}

TEST_F(RenderCliCacheTest, AChangeToWhatFontconfigReadsSendsTheRunToFontconfig)
{
    const std::vector<std::string> arguments { "-o", "a.png", "漢字 ABC" };
    const std::vector<uint8_t> expected = RenderWithoutCache(arguments);
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "configuration file touched", [&] { Touch(m_config / "fonts.conf"); } },
        { "configuration folder touched", [&] { Touch(m_config.Path()); } },
        { "font folder touched", [&] { Touch(m_fontFolder.Path()); } },
        { "file added to the font folder", [&] { std::ofstream(m_fontFolder / "new.ttf") << "x"; } },
        { "another language", [&] {
             const char* now = std::getenv("LC_ALL");
             m_environment["LC_ALL"] = now && std::string_view(now).starts_with("ja") ? "C.UTF-8" : "ja_JP.UTF-8";
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Render(arguments), expected);
        EXPECT_EQ(Render(arguments), expected);
        const auto before = CacheState();
        ASSERT_FALSE(before.first.empty());
        c.change();
        EXPECT_EQ(Render(arguments), expected);
        EXPECT_NE(CacheState().second, before.second) << "the cache was not rewritten";
        EXPECT_NE(CacheState().first, before.first);
    }
}

TEST_F(RenderCliCacheTest, ADamagedCacheIsIgnoredAndReplaced)
{
    const std::vector<std::string> arguments { "-o", "a.png", "--font", "IPAゴシック", "∑ 漢字" };
    const std::vector<uint8_t> expected = RenderWithoutCache(arguments);
    Render(arguments);
    const std::string good = ReadText(CacheFile());
    ASSERT_TRUE(good.ends_with("\nend\n"));
    std::string otherFile = good;
    otherFile.replace(otherFile.find(test::kIpaGothicFile), test::kIpaGothicFile.size(), test::kIpaMinchoFile);
    std::string missingFile = good;
    missingFile.replace(missingFile.find(test::kIpaGothicFile), test::kIpaGothicFile.size(), "/nonexistent/ipag.ttf");
    const std::string cases[] = {
        "",
        "garbage\n",
        std::string("\0\xFF\x01kanapix-faces 2\n", 20),
        good.substr(0, good.size() - 4), // cut short
        good.substr(0, good.size() / 2),
        "kanapix-faces 2" + good.substr(good.find('\n')), // another version
        good.substr(0, good.find("\nface\t") + 1) + "face\tx\t2\t/f\t0\tx\t0\n" + good.substr(good.find("\nface\t") + 1),
        good.substr(0, good.find("\nface\t") + 1) + "face\tx\t0\t/f\t-1\tx\t0\n" + good.substr(good.find("\nface\t") + 1),
        good.substr(0, good.find("\nface\t") + 1) + "face\tx%G0\t0\t/f\t0\tx\t0\n" + good.substr(good.find("\nface\t") + 1),
        good.substr(good.find("\nface\t") + 1), // no version line
        std::string("kanapix-faces 2\nend\n"), // no fingerprint
        missingFile, // a font file that is gone: asked again
    };
    for (const std::string& damaged : cases) {
        SCOPED_TRACE(::testing::PrintToString(damaged.substr(0, 40)));
        std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << damaged;
        EXPECT_EQ(Render(arguments), expected);
        EXPECT_EQ(ReadText(CacheFile()), good);
    }
    // Well formed but naming another font: only a fingerprint can tell, so it is believed.
    std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << otherFile;
    EXPECT_NE(Render(arguments), expected);
}

TEST_F(RenderCliCacheTest, ACacheThatCannotBeWrittenStillGivesThePicture)
{
    const std::vector<std::string> arguments { "-o", "a.png", "漢字 ABC" };
    const std::vector<uint8_t> expected = RenderWithoutCache(arguments);
    std::ofstream(m_io / "a-file") << "x";
    struct Case {
        const char* what;
        std::optional<std::string> cacheHome;
        std::optional<std::string> home;
    };
    const Case cases[] = {
        { "cache home is a file", m_io / "a-file", std::nullopt },
        { "below a file", m_io / "a-file/below", std::nullopt },
        { "home is a file", std::nullopt, m_io / "a-file" },
        { "relative cache home and no home", "relative", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_environment["XDG_CACHE_HOME"] = c.cacheHome;
        m_environment["HOME"] = c.home;
        EXPECT_EQ(Render(arguments), expected);
        EXPECT_EQ(ReadText(m_io / "a-file"), "x");
        EXPECT_FALSE(fs::exists(m_folder / "relative"));
    }
}

// A run as root with a user's HOME must not replace the file a link in the
// cache folder leads to, and a FIFO must not make a run wait.
TEST_F(RenderCliCacheTest, ACacheSomeoneElseCouldHavePutThereIsNeitherReadNorReplaced)
{
    const auto planted = [&](const fs::path& file) {
        return [this, file](const std::string& cache) {
            MakeFolder(CacheFolder(), 0700);
            std::ofstream(file, std::ios::binary) << cache;
            if (file != CacheFile())
                fs::create_symlink(file, CacheFile());
        };
    };
    const Untrusted cases[] = {
        { "a link to a file elsewhere", planted(Elsewhere() / "faces") },
        { "a link to no file yet", [&](const std::string&) {
             MakeFolder(CacheFolder(), 0700);
             fs::create_symlink(Elsewhere() / "faces", CacheFile());
         } },
        { "the folder a link to a folder elsewhere", [&](const std::string& cache) {
             std::ofstream(Elsewhere() / "faces", std::ios::binary) << cache;
             fs::create_directory_symlink(Elsewhere(), CacheFolder());
         } },
        { "a FIFO", [&](const std::string&) {
             MakeFolder(CacheFolder(), 0700);
             ASSERT_EQ(mkfifo(CacheFile().c_str(), 0600), 0);
         } },
        { "a folder that all may write", [&](const std::string& cache) {
             planted(CacheFile())(cache);
             fs::permissions(CacheFolder(), static_cast<fs::perms>(0777));
         } },
        { "a folder that its group may write", [&](const std::string& cache) {
             planted(CacheFile())(cache);
             fs::permissions(CacheFolder(), static_cast<fs::perms>(0730));
         } },
    };
    ExpectIgnored(cases);
}

TEST_F(RenderCliCacheTest, ACacheOfAnotherUserOrADeviceIsNeitherReadNorReplaced)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give files away and make a device";
    const uid_t other = 65534;
    const auto planted = [&](const std::string& cache) {
        MakeFolder(CacheFolder(), 0700);
        std::ofstream(CacheFile(), std::ios::binary) << cache;
    };
    const Untrusted cases[] = {
        { "a link to a device", [&](const std::string&) {
             MakeFolder(CacheFolder(), 0700);
             // /dev/null's numbers: reading it gives an empty cache, writing through the link would replace it.
             ASSERT_EQ(mknod((Elsewhere() / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
             fs::create_symlink(Elsewhere() / "null", CacheFile());
         } },
        { "the folder another user's", [&](const std::string& cache) {
             planted(cache);
             ASSERT_EQ(chown(CacheFolder().c_str(), other, other), 0);
         } },
        { "the file another user's", [&](const std::string& cache) {
             planted(cache);
             ASSERT_EQ(chown(CacheFile().c_str(), other, other), 0);
         } },
    };
    ExpectIgnored(cases);
}

// The same from the other side: a user whose cache folder root made (as an
// older kanapix-render under sudo would) does not read root's cache, while
// a folder of that user's own is read.
TEST_F(RenderCliCacheTest, AnotherUserDoesNotReadRootsCache)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run as another user";
    const uid_t other = 65534;
    const std::vector<uint8_t> expected = RenderWithoutCache(m_plantedArguments);
    const std::string planted = PlantedCache();
    std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << planted;
    // What the other user needs: the configuration, the way to the cache and a folder to write the picture in.
    for (const fs::path& folder : { m_config.Path(), m_fontFolder.Path(), m_io.Path(), m_io.Path() / "cache-home", CacheFolder() })
        fs::permissions(folder, static_cast<fs::perms>(0755));
    for (const fs::path& file : { fs::path(m_config / "fonts.conf"), fs::path(CacheFile()) })
        fs::permissions(file, static_cast<fs::perms>(0644));
    // fontconfig's own cache, which it rewrites when it cannot read it.
    MakeFolder(m_io / "cache", 0777);
    fs::permissions(m_folder.Path(), static_cast<fs::perms>(0777));
    const std::string id = std::to_string(other);
    m_runUnder = { "/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups" };
    if (!fs::exists(m_runUnder[0]))
        GTEST_SKIP() << "needs " << m_runUnder[0];

    const auto before = Entries();
    fs::remove(m_folder / "a.png");
    EXPECT_EQ(Render(m_plantedArguments), expected);
    EXPECT_EQ(Entries(), before);

    // The other user's own folder: the same cache is read.
    ASSERT_EQ(chown(CacheFolder().c_str(), other, other), 0);
    ASSERT_EQ(chown(CacheFile().c_str(), other, other), 0);
    fs::remove(m_folder / "a.png");
    EXPECT_NE(Render(m_plantedArguments), expected);
}

// A run as root with a user's HOME (sudo -E) leaves no folder of root's
// there, which would keep the user's own runs from their cache.
TEST_F(RenderCliCacheTest, ARunAsRootMakesNoFolderInAnotherUsersCache)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give a folder away";
    const fs::path cacheHome = m_io / "cache-home";
    MakeFolder(cacheHome, 0755);
    ASSERT_EQ(chown(cacheHome.c_str(), 65534, 65534), 0);
    const Outcome outcome = Run({ "-o", "a.png", "漢字" });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(fs::is_empty(cacheHome));
}

} // namespace
} // namespace kanapix
