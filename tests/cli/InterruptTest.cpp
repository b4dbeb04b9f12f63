#include "support/ImageFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kanapix {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

constexpr int kFiles = 30;
const std::string kOldContents = "an old picture";

// A batch that goes on replacing the same files, each flushed to the disk
// before its rename, so that a signal mostly finds a temporary file open.
class InterruptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream batch(m_io / "batch.txt", std::ios::binary);
        for (int line = 0; line < 20000; ++line)
            batch << "f" << line % kFiles << ".png\tぽえーん。がいこくご\\nかなの" << line << "ばんめ\n";
        for (int i = 0; i < kFiles; ++i)
            std::ofstream(m_folder / ("f" + std::to_string(i) + ".png")) << kOldContents;
    }

    // Starts the batch in the test's folder and ends it with the signal once
    // it has replaced a file or two; returns the wait status.
    int InterruptedBatch(int signal)
    {
        const char* argv[] = { KANAPIX_RENDER_PATH, "--batch", "-", nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, (m_io / "batch.txt").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (m_io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, m_folder.Path().c_str());
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        if (spawned != 0)
            return -1;
        const auto started = std::chrono::steady_clock::now();
        while (Replaced() < 2 && std::chrono::steady_clock::now() - started < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::kill(pid, signal);
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return status;
    }

    int Replaced() const
    {
        int replaced = 0;
        for (int i = 0; i < kFiles; ++i)
            replaced += fs::file_size(m_folder / ("f" + std::to_string(i) + ".png")) != kOldContents.size();
        return replaced;
    }

    TempFolder m_folder;
    TempFolder m_io;
};

TEST_F(InterruptTest, ASignalLeavesNoTemporaryFileAndEveryFileWhole)
{
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(std::string(strsignal(signal)) + ", attempt " + std::to_string(attempt));
            const int status = InterruptedBatch(signal);
            // Ended by the signal itself, so that a shell sees 128 + its number.
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
            EXPECT_EQ(WTERMSIG(status), signal);
            const std::vector<std::string> names = m_folder.Names();
            EXPECT_EQ(names.size(), static_cast<size_t>(kFiles)) << ::testing::PrintToString(names);
            for (const std::string& name : names) {
                const std::vector<uint8_t> bytes = test::ReadBytes(m_folder / name);
                if (std::string(bytes.begin(), bytes.end()) != kOldContents) {
                    EXPECT_GT(test::ReadImage(bytes).GetWidth(), 0) << name; // a complete picture
                }
            }
        }
    }
}

} // namespace
} // namespace kanapix
