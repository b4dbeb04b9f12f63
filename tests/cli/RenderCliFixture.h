#pragma once

// What the command line's tests share: kanapix-render run as a child in a
// folder of its own, seeing only the test fonts, and a terminal to read.

#include "cli/Batch.h"
#include "cli/PictureMaker.h"
#include "dialog/Messages.h"
#include "export/BmpWriter.h"
#include "export/PngWriter.h"
#include "render/fonts/FallbackFont.h"
#include "render/fonts/FontEngine.h"
#include "render/fonts/FontList.h"
#include "render/picture/Generator.h"
#include "render/picture/OutputPicture.h"
#include "support/Colors.h"
#include "support/Encoded.h"
#include "support/ImageFiles.h"
#include "support/TempFolder.h"
#include "support/TestFonts.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <span>

extern char** environ;

namespace kanapix {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::SamePixels;
using test::Sjis;
using test::TempFolder;

struct Outcome {
    int status { -1 }; // the exit status; 128 + the signal when killed
    std::string out;
    std::string err;
};

inline std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return { bytes.begin(), bytes.end() };
}

// The window's messages, by their first line: the sentence, without "ぽえーん。".
inline std::string Sentence(std::string_view message)
{
    return std::string(message.substr(0, message.find('\n')));
}

// Runs kanapix-render in folder with the given arguments and standard input,
// seeing only the test fonts.
class RenderCliTest : public test::TestFontsSuite {
protected:
    void SetUp() override
    {
        test::TestFontsSuite::SetUp();
        // The configuration has a folder of its own, since the folders that hold
        // fontconfig's configuration are part of what the face cache watches.
        std::ofstream(m_config / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                               << "  <include>" KANAPIX_TEST_DATA_DIR "/fonts/fonts.conf</include>\n"
                                               << "  <dir>" << m_fontFolder.Path().string() << "</dir>\n"
                                               << "  <cachedir>" << (m_io / "cache") << "</cachedir>\n"
                                               << "</fontconfig>\n";
        m_environment["XDG_CACHE_HOME"] = m_io / "cache-home";
        // The program runs in the test's locale, as fontconfig sees it, but
        // says its messages in English, in whose words the tests compare
        // them; a test of the messages' language sets LC_ALL itself.
        if (const char* locale = std::getenv("LC_ALL")) {
            m_environment["LC_ALL"] = std::nullopt;
            m_environment["LANG"] = locale;
        }
        m_environment["LC_MESSAGES"] = "C.UTF-8";
        m_environment["LANGUAGE"] = std::nullopt;
    }

    // Standard output goes to a file, or to terminal when given; standard
    // error likewise to errorTerminal, and then err stays empty.
    Outcome Run(std::vector<std::string> arguments, const std::string& input = "", const char* terminal = nullptr,
        const char* errorTerminal = nullptr)
    {
        std::ofstream(m_io / "in", std::ios::binary) << input;
        arguments.insert(arguments.begin(), m_program);
        arguments.insert(arguments.begin(), m_runUnder.begin(), m_runUnder.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment { "FONTCONFIG_FILE=" + (m_config / "fonts.conf") };
        for (const auto& [name, value] : m_environment)
            if (value)
                environment.push_back(name + "=" + *value);
        for (char** variable = environ; *variable; ++variable) {
            const std::string_view entry(*variable);
            if (!entry.starts_with("FONTCONFIG_") && !m_environment.contains(std::string(entry.substr(0, entry.find('=')))))
                environment.emplace_back(*variable);
        }
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int inputPipe[2] = { -1, -1 };
        if (m_inputThroughPipe) {
            // Filled before the program starts, so the input must fit into the pipe.
            EXPECT_EQ(pipe2(inputPipe, O_CLOEXEC), 0);
            if (input.size() > static_cast<size_t>(fcntl(inputPipe[1], F_GETPIPE_SZ))) {
                ADD_FAILURE() << "the input does not fit into a pipe";
                close(inputPipe[0]);
                close(inputPipe[1]);
                posix_spawn_file_actions_destroy(&actions);
                return {};
            }
            EXPECT_EQ(write(inputPipe[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
            close(inputPipe[1]);
            posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, (m_io / "in").c_str(), O_RDONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 1, terminal ? terminal : (m_io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::ofstream(m_io / "err", std::ios::trunc).close();
        posix_spawn_file_actions_addopen(&actions, 2, errorTerminal ? errorTerminal : (m_io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, m_folder.Path().c_str());
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (inputPipe[0] >= 0)
            close(inputPipe[0]);
        EXPECT_EQ(spawned, 0) << "cannot run " << argv[0];
        Outcome outcome;
        if (spawned != 0)
            return outcome;
        if (m_timeout) {
            // A run that would hang is killed, so that it fails its test instead of holding up the suite.
            // The system call, since Debian 12's <sys/pidfd.h> lacks extern "C".
            const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
            EXPECT_GE(exited, 0) << "pidfd_open: " << std::strerror(errno);
            if (exited >= 0) {
                const auto deadline = std::chrono::steady_clock::now() + *m_timeout;
                pollfd ready { exited, POLLIN, 0 };
                int polled = 0;
                do {
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                    polled = poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
                } while (polled < 0 && errno == EINTR);
                if (polled == 0) {
                    ADD_FAILURE() << "still running after " << m_timeout->count() << " s: killed";
                    kill(pid, SIGKILL);
                }
                close(exited);
            }
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return outcome;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.out = ReadText(m_io / "out");
        outcome.err = ReadText(m_io / "err");
        return outcome;
    }

    // What the window would make of the same text and options.
    static GenerationResult InProcess(std::string_view utf8, const std::string& face, Color text = kBlack, Color back = kWhite,
        bool bold = false)
    {
        return GeneratePicture({ Sjis(utf8), text, back, face, bold });
    }

    static CDibCanvas Picture(const GenerationResult& result)
    {
        return test::Cut(result.canvas, result.nPictureWidth, result.nPictureHeight);
    }

    std::string m_program { KANAPIX_RENDER_PATH }; // or a copy of it
    TempFolder m_folder; // where the program runs and writes
    TempFolder m_io;
    TempFolder m_config;
    TempFolder m_fontFolder; // an empty font folder in the configuration
    // Variables set for the program, or taken away (nothing), besides FONTCONFIG_FILE.
    std::map<std::string, std::optional<std::string>> m_environment;
    std::optional<std::chrono::seconds> m_timeout; // how long a run may take; unlimited when not set
    std::vector<std::string> m_runUnder; // a program that runs kanapix-render, such as setpriv, and its options
    // Standard input a pipe, which cannot be read twice, instead of a file.
    bool m_inputThroughPipe { false };
};

// A terminal whose other end the test reads.
struct PseudoTerminal {
    PseudoTerminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(grantpt(master), 0);
        EXPECT_EQ(unlockpt(master), 0);
        name = ptsname(master);
    }
    ~PseudoTerminal() { close(master); }

    // What was written to it so far.
    std::string Written() const
    {
        std::string text;
        const int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

    int master { -1 };
    std::string name;
};

} // namespace kanapix
