#include "cli/Batch.h"
#include "cli/PictureMaker.h"
#include "export/BmpWriter.h"
#include "export/PngWriter.h"
#include "render/Messages.h"
#include "render/OutputPicture.h"
#include "support/Encoded.h"
#include "support/ImageFiles.h"
#include "support/TempFolder.h"
#include "render/FallbackFont.h"
#include "render/FontEngine.h"
#include "render/FontList.h"
#include "render/Generator.h"
#include "render/Messages.h"
#include "support/TestFonts.h"
#include "support/TestText.h"
#include "support/Colors.h"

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
namespace {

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

std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return { bytes.begin(), bytes.end() };
}

// The window's messages, by their first line: the sentence, without "ぽえーん。".
std::string Sentence(std::string_view message)
{
    return std::string(FirstLine(message));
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
        arguments.insert(arguments.begin(), KANAPIX_RENDER_PATH);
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

TEST_F(RenderCliTest, WritesThePictureTheWindowWouldMake)
{
    struct Case {
        std::string file;
        std::vector<std::string> arguments;
        std::string input;
        std::string text; // what the window's edit box would hold
        Color textColor { kBlack };
        Color backColor { kWhite };
        bool bold { false };
    };
    const Case cases[] = {
        { "a.png", { "-o", "a.png", "ぽえーん。がいこくご ABC" }, "", "ぽえーん。がいこくご ABC" },
        { "b.bmp", { "--text-color", "#1E90ff", "--back-color=#FFF8DC", "-o", "b.bmp", "漢字", "と", "かな" }, "", "漢字 と かな",
            MakeColor(0x1E, 0x90, 0xFF), MakeColor(0xFF, 0xF8, 0xDC) },
        { "c.PNG", { "-o", "c.PNG", "--bold", "--font", "IPA明朝", "A\nB\nC" }, "", "A\nB\nC", kBlack, kWhite, true },
        // Standard input: LF or CR LF, and one line break at the very end dropped.
        { "D.png", { "-oD.png", "-" }, "か\r\nい\n", "か\nい" },
        { "e.png", { "-o", "e.png", "-", "--back-color", "#000000", "--text-color", "#ffffff" }, "ABC\n\n", "ABC\n",
            kWhite, kBlack },
        { "f.png", { "-o", "f.png", "--", "-が-" }, "", "-が-" },
        // The long name, and colours as RRGGBB and #RGB.
        { "g.png", { "--output=g.png", "--text-color", "1e90FF", "--back-color", "#fD0", "ABC" }, "", "ABC",
            MakeColor(0x1E, 0x90, 0xFF), MakeColor(0xFF, 0xDD, 0x00) },
        { "h.png", { "--output", "h.png", "--text-color=#123", "--back-color", "FFF8DC", "漢字" }, "", "漢字",
            MakeColor(0x11, 0x22, 0x33), MakeColor(0xFF, 0xF8, 0xDC) },
        // A decomposed が (か and U+3099) is が; so is ペ from ヘ and U+309A.
        { "i.png", { "-o", "i.png", "か\u3099ヘ\u309A" }, "", "がペ" },
        { "j.png", { "-o", "j.png", "-" }, "ほ\u309A\n", "ぽ" },
        // A byte-order mark at the start of standard input is dropped.
        { "k.png", { "-o", "k.png", "-" }, "\xEF\xBB\xBFか\r\n", "か" },
        // Given twice, the last value counts.
        { "l.png", { "-o", "x.png", "--text-color", "#FF0000", "-o", "l.png", "--text-color", "#00FF00", "A" }, "", "A",
            MakeColor(0, 0xFF, 0) },
    };
    const std::vector<std::string> faces = ListFallbackFaces();
    const std::string preselected = faces.at(static_cast<size_t>(DefaultFallbackFaceIndex(faces)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome outcome = Run(c.arguments, c.input);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out, "");
        const auto font = std::find(c.arguments.begin(), c.arguments.end(), "--font");
        const GenerationResult expected
            = InProcess(c.text, font == c.arguments.end() ? preselected : *(font + 1), c.textColor, c.backColor, c.bold);
        EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / c.file)), Picture(expected)));
        EXPECT_EQ(m_folder.Names().back(), c.file); // no other file
        fs::remove(m_folder / c.file);
    }
}

TEST_F(RenderCliTest, TheDefaultFaceIsTheOneTheWindowPreselects)
{
    const std::vector<std::string> faces = ListFallbackFaces();
    ASSERT_GE(faces.size(), 2u);
    const std::string preselected = faces.at(static_cast<size_t>(DefaultFallbackFaceIndex(faces)));
    const std::string other = faces.back() == preselected ? faces.front() : faces.back();
    // The two faces draw these letters differently, so the comparison can tell them apart.
    ASSERT_FALSE(SamePixels(Picture(InProcess("Kanapix 漢", preselected)), Picture(InProcess("Kanapix 漢", other))));
    ASSERT_EQ(Run({ "-o", "x.png", "Kanapix 漢" }).status, 0);
    EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / "x.png")), Picture(InProcess("Kanapix 漢", preselected))));

    const Outcome listed = Run({ "--list-fonts" });
    EXPECT_EQ(listed.status, 0);
    std::string expected;
    for (const std::string& face : faces)
        expected += face + '\n';
    EXPECT_EQ(listed.out, expected);
}

TEST_F(RenderCliTest, WritesPngToStandardOutput)
{
    const Outcome outcome = Run({ "-o", "-", "がい" });
    EXPECT_EQ(outcome.status, 0);
    const test::PngFile file = test::ReadPng({ outcome.out.begin(), outcome.out.end() });
    EXPECT_TRUE(SamePixels(file.canvas, Picture(InProcess("がい", ""))));
    EXPECT_TRUE(m_folder.Names().empty());
}

// Without the new options, and with them at their defaults, the bytes are
// those of the picture written as it is.
TEST_F(RenderCliTest, TheDefaultsWriteThePictureAsItIs)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string text;
        bool bmp;
    };
    const Case cases[] = {
        { { "-o", "a.png", "ぽえーん。漢字 ABC" }, "ぽえーん。漢字 ABC", false },
        { { "-o", "a.png", "--scale", "1", "--margin", "0", "ぽえーん。漢字 ABC" }, "ぽえーん。漢字 ABC", false },
        { { "-o", "a.bmp", "--scale=1", "--margin=0", "がい\nABC" }, "がい\nABC", true },
        { { "-o", "a.bmp", "がい\nABC" }, "がい\nABC", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        ASSERT_EQ(Run(c.arguments).status, 0);
        const GenerationResult expected = InProcess(c.text, DefaultFace());
        EXPECT_EQ(ReadBytes(m_folder / (c.bmp ? "a.bmp" : "a.png")), c.bmp ? test::BmpBytes(expected.Picture()) : test::PngBytes(expected.Picture()));
        fs::remove(m_folder / (c.bmp ? "a.bmp" : "a.png"));
    }
    const Outcome piped = Run({ "-o", "-", "--scale", "1", "がい" });
    EXPECT_EQ(std::vector<uint8_t>(piped.out.begin(), piped.out.end()), test::PngBytes(InProcess("がい", "").Picture()));
}

// Scale, margin and transparency reach the file, on standard output too.
TEST_F(RenderCliTest, ScaleMarginAndTransparencyReachTheFile)
{
    const Color blue = MakeColor(0x1E, 0x90, 0xFF), cream = MakeColor(0xFF, 0xF8, 0xDC);
    struct Case {
        std::vector<std::string> arguments;
        std::string file; // empty: standard output
        std::string text;
        OutputOptions options;
    };
    const Case cases[] = {
        { { "-o", "a.png", "--scale", "3", "がい" }, "a.png", "がい", { .scale = 3 } },
        { { "-o", "a.bmp", "--scale=8", "がい ABC" }, "a.bmp", "がい ABC", { .scale = 8 } },
        { { "-o", "a.png", "--margin", "5", "漢字" }, "a.png", "漢字", { .margin = 5 } },
        { { "--margin=64", "-o", "a.bmp", "--back-color", "#FFF8DC", "漢字" }, "a.bmp", "漢字",
            { .margin = 64, .backColor = cream } },
        { { "-o", "a.png", "--transparent", "ぽえーん。漢字 ABC" }, "a.png", "ぽえーん。漢字 ABC", { .transparent = true } },
        { { "-o", "a.png", "--transparent", "--scale", "2", "--margin", "3", "--text-color", "#1E90FF", "--back-color", "#FFF8DC",
              "がい\n漢字 ABC" },
            "a.png", "がい\n漢字 ABC", { .scale = 2, .margin = 3, .transparent = true, .textColor = blue, .backColor = cream } },
        { { "-o", "-", "--transparent", "--scale", "4", "--margin", "1", "かな ABC" }, "", "かな ABC",
            { .scale = 4, .margin = 1, .transparent = true } },
        // Given twice, the last value counts.
        { { "-o", "a.png", "--scale", "5", "--margin", "9", "--scale", "2", "--margin", "0", "か" }, "a.png", "か", { .scale = 2 } },
        // Colours by name, and with an alpha: translucent where it is below FF.
        { { "-o", "a.png", "--text-color", "Navy", "--back-color", "#FFF8DC80", "--margin", "2", "がい 漢字" }, "a.png", "がい 漢字",
            { .margin = 2, .textColor = MakeColor(0, 0, 128), .backColor = cream, .backAlpha = 0x80 } },
        { { "-o", "a.png", "--back-color", "transparent", "かな ABC" }, "a.png", "かな ABC", { .backAlpha = 0 } },
        { { "-o", "-", "--text-color", "#C0000080", "--back-color", "white", "かな 漢字" }, "", "かな 漢字",
            { .textColor = MakeColor(0xC0, 0, 0), .textAlpha = 0x80 } },
        { { "-o", "a.bmp", "--text-color", "#1E90FFFF", "--back-color", "cornsilk", "がい" }, "a.bmp", "がい",
            { .textColor = blue, .backColor = cream } }, // FF is opaque, so a bitmap takes it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = Run(c.arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        const GenerationResult generated = InProcess(c.text, DefaultFace(), c.options.textColor, c.options.backColor);
        const CRgbaPicture expected = PrepareOutput(generated.Picture(), c.options);
        const std::vector<uint8_t> bytes = c.file.empty() ? std::vector<uint8_t>(outcome.out.begin(), outcome.out.end())
                                                          : ReadBytes(m_folder / c.file);
        CDibCanvas canvas;
        std::vector<uint8_t> alpha;
        if (c.file.ends_with(".bmp")) {
            canvas = test::ReadBmp(bytes);
        } else {
            const test::PngFile png = test::ReadPng(bytes);
            canvas = png.canvas;
            alpha = png.alpha;
        }
        // The size says what was asked, whatever PrepareOutput does.
        const int margin = 2 * c.options.margin;
        ASSERT_EQ(canvas.GetWidth(), generated.nPictureWidth * c.options.scale + margin);
        ASSERT_EQ(canvas.GetHeight(), generated.nPictureHeight * c.options.scale + margin);
        int transparent = 0;
        for (int y = 0; y < canvas.GetHeight(); ++y)
            for (int x = 0; x < canvas.GetWidth(); ++x) {
                const Argb pixel = expected.Pixel(x, y);
                const uint8_t a = alpha.empty() ? 255 : alpha[static_cast<size_t>(y * canvas.GetWidth() + x)];
                ASSERT_EQ(a, AlphaOf(pixel)) << x << "," << y;
                transparent += a == 0;
                if (a != 0) {
                    ASSERT_EQ(canvas.GetPixel(x, y), ColorOf(pixel)) << x << "," << y;
                }
            }
        EXPECT_EQ(transparent != 0, c.options.transparent || c.options.backAlpha == 0);
        if (!c.file.empty())
            fs::remove(m_folder / c.file);
    }
}

TEST_F(RenderCliTest, RefusesToWritePngToATerminal)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    const Outcome outcome = Run({ "-o", "-", "がい" }, "", terminal.c_str());
    close(master);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.err.starts_with("kanapix-render: standard output is a terminal")) << outcome.err;
}

TEST_F(RenderCliTest, WrongUsageExitsWithTwoAndWritesNothing)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string complaint;
    };
    const Case cases[] = {
        { {}, "no text" },
        { { "-o", "a.png" }, "no text" },
        { { "がい" }, "no output file" },
        { { "-o", "a.png", "がい", "-" }, "not both" },
        { { "-o", "a.png", "-", "-" }, "'-' given twice" },
        { { "-o" }, "-o/--output needs a value" },
        { { "がい", "--output" }, "-o/--output needs a value" },
        { { "-o", "a.png", "がい", "--font" }, "--font needs a value" },
        { { "-o", "a.png", "--frobnicate", "がい" }, "unknown option '--frobnicate'" },
        { { "-o", "a.png", "-x", "がい" }, "unknown option '-x'" },
        { { "-o", "a.png", "--bold=yes", "がい" }, "--bold takes no value" },
        { { "-o", "a.png", "--text-color", "reddish", "がい" },
            "--text-color wants a colour as #RRGGBB, RRGGBB, #RGB, #RRGGBBAA or a CSS name, not 'reddish'" },
        { { "-o", "a.png", "--back-color", "#1234567", "がい" }, "#RRGGBBAA" },
        { { "-o", "a.png", "--back-color", "#123456789", "がい" }, "#RRGGBBAA" },
        { { "-o", "a.png", "--back-color", "12345678", "がい" }, "#RRGGBBAA" }, // the alpha form needs its '#'
        { { "-o", "a.bmp", "--back-color", "#FFFFFF80", "がい" }, "a.bmp: BMP cannot be transparent; write a .png file, or give opaque colours" },
        { { "-o", "a.bmp", "--back-color", "transparent", "がい" }, "BMP cannot be transparent" },
        { { "--text-color", "#ABCDEF80", "--back-color", "#abcdef", "-o", "a.png", "がい" },
            "a translucent colour needs a text colour other than the background's; both are #ABCDEF" },
        { { "-o", "a.png", "--back-color", "#12345", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--back-color", "#1234567", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--back-color=#GG0000", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--text-color", "fff", "がい" }, "#RRGGBB" }, // #RGB needs its '#'
        { { "-o", "a.png", "--text-color", "#12", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--text-color", "#1234", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--text-color", "12345G", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--text-color=", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--version=1", "がい" }, "-V/--version takes no value" },
        { { "-o", "a.png", "--list-fonts=all" }, "--list-fonts takes no value" },
        { { "-o", "a.png", "--scale", "0", "がい" }, "--scale wants a whole number from 1 to 8, not '0'" },
        { { "-o", "a.png", "--scale", "9", "がい" }, "--scale wants a whole number from 1 to 8, not '9'" },
        { { "-o", "a.png", "--scale", "2.5", "がい" }, "not '2.5'" },
        { { "-o", "a.png", "--scale", "two", "がい" }, "not 'two'" },
        { { "-o", "a.png", "--scale=-1", "がい" }, "not '-1'" },
        { { "-o", "a.png", "--scale", "+3", "がい" }, "not '+3'" },
        { { "-o", "a.png", "--scale", " 3", "がい" }, "not ' 3'" },
        { { "-o", "a.png", "--scale", "3x", "がい" }, "not '3x'" },
        { { "-o", "a.png", "--scale", "", "がい" }, "not ''" },
        { { "-o", "a.png", "--scale", "-1", "がい" }, "not '-1'" },
        { { "-o", "a.png", "--scale", "4294967298", "がい" }, "not '4294967298'" },
        { { "-o", "a.png", "がい", "--scale" }, "--scale needs a value" },
        { { "-o", "a.png", "--margin", "65", "がい" }, "--margin wants a whole number of pixels from 0 to 64, not '65'" },
        { { "-o", "a.png", "--margin", "1.0", "がい" }, "not '1.0'" },
        { { "-o", "a.png", "--margin", "", "がい" }, "not ''" },
        { { "-o", "a.png", "--margin", "-2", "がい" }, "not '-2'" },
        { { "-o", "a.png", "--margin=0x10", "がい" }, "not '0x10'" },
        { { "-o", "a.png", "がい", "--margin" }, "--margin needs a value" },
        { { "-o", "a.bmp", "--transparent", "がい" }, "kanapix-render: a.bmp: BMP cannot be transparent; write a .png file, or leave out --transparent\n" },
        { { "-o", "a.jpg", "がい" }, "kanapix-render: a.jpg: the name must end in .png or .bmp, or --format must say which\n" },
        { { "-o", "a", "がい" }, "kanapix-render: a: the name must end in .png or .bmp, or --format must say which\n" },
        { { "-o", "a.ｐｎｇ", "がい" }, "kanapix-render: a.ｐｎｇ: the name must end in .png or .bmp, or --format must say which\n" },
        { { "-o", "a.png.txt", "がい" }, "kanapix-render: a.png.txt: the name must end in .png or .bmp, or --format must say which\n" },
        { { "--transparent", "-o", "A.BMP", "がい" }, "A.BMP: BMP cannot be transparent" },
        { { "-o", "a.png", "--transparent=yes", "がい" }, "--transparent takes no value" },
        // The text's share of a pixel is read from its colour: none would be left.
        { { "--transparent", "--text-color", "#123", "--back-color", "112233", "-o", "a.png", "がい" },
            "--transparent needs a text colour other than the background's; both are #112233" },
        { { "--transparent", "--text-color", "#fff", "--batch", "-" }, "both are #FFFFFF" },
        { { "--format", "gif", "-o", "a.png", "がい" }, "--format wants png or bmp, not 'gif'" },
        { { "-o", "a.png", "がい", "--format" }, "--format needs a value" },
        { { "--format", "bmp", "--transparent", "-o", "-", "がい" }, "-: BMP cannot be transparent" },
        { { "--format", "bmp", "--back-color", "#FFFFFF00", "-o", "a.png", "がい" }, "a.png: BMP cannot be transparent" },
        { { "--batch", "list.txt", "がい" }, "--batch takes the texts from its lines" },
        { { "--batch", "list.txt", "-" }, "--batch takes the texts from its lines" },
        { { "--batch", "list.txt", "-o", "a.png" }, "--batch takes the output files from its lines" },
        { { "--batch" }, "--batch needs a value" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.arguments);
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.err.starts_with("kanapix-render: ")) << outcome.err;
        EXPECT_NE(outcome.err.find(c.complaint), std::string::npos) << outcome.err;
        // One line, then where to look.
        EXPECT_TRUE(outcome.err.ends_with("\nTry 'kanapix-render --help'.\n")) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 2) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(m_folder.Names().empty());
    }
}

// A value with a line break or a terminal's control sequence in it is
// shown escaped, so that every message stays one line and inert.
TEST_F(RenderCliTest, EchoedValuesStayOnOneLine)
{
    fs::create_directory(m_folder / "folder.png");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string complaint;
    };
    const Case cases[] = {
        { { "--text-color", "#ff\nf", "-o", "a.png", "がい" }, 2, "not '#ff\\nf'" },
        { { "--back-color", "\x1b[31m", "-o", "a.png", "がい" }, 2, "not '\\x1B[31m'" },
        { { "-o", "a\nb.jpg", "がい" }, 2, " a\\nb.jpg: the name must end in .png or .bmp" },
        { { "-o", "a.png", "--\tbold\r", "がい" }, 2, "unknown option '--\\tbold\\r'" },
        { { "-o", "no\nsuch/\xff\xc2\x85.png", "がい" }, 1, " no\\nsuch/\\xFF\\u0085.png: No such file or directory" },
        { { "--font", "No\nSuch Face", "-o", "a.png", "漢字" }, 0, "no installed font is called 'No\\nSuch Face'" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.err.find(c.complaint), std::string::npos) << outcome.err;
        const size_t lines = std::count(outcome.err.begin(), outcome.err.end(), '\n');
        EXPECT_EQ(lines, c.status == 2 ? 2u : 1u) << outcome.err; // a usage error adds the Try line
        EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos);
        EXPECT_EQ(outcome.err.find('\r'), std::string::npos);
    }
}

// What is no file and no stream is named as such, and stays as it was.
TEST_F(RenderCliTest, AnOutputThatIsNoFileIsRefused)
{
    fs::create_directory(m_folder / "folder.png");
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    fs::create_symlink(ptsname(terminal), m_folder / "tty.png");
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        { "folder.png", "Is a directory" },
        { "tty.png", "a terminal; redirect it, or write to a file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Run({ "-o", c.name, "がい" });
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "kanapix-render: cannot save the picture to " + std::string(c.name) + ": " + c.why + "\n");
    }
    char noise[16];
    EXPECT_EQ(read(terminal, noise, sizeof noise), -1);
    close(terminal);
    EXPECT_TRUE(fs::is_symlink(m_folder / "tty.png"));
    EXPECT_TRUE(fs::is_empty(m_folder / "folder.png"));
}

// A FIFO, here behind a link, gets the picture as standard output would.
TEST_F(RenderCliTest, AFifoGetsThePictureAndStays)
{
    ASSERT_EQ(mkfifo((m_io / "pipe").c_str(), 0600), 0);
    fs::create_symlink(m_io / "pipe", m_folder / "p.png");
    const int reader = open((m_io / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const Outcome outcome = Run({ "-o", "p.png", "がい" });
    std::vector<uint8_t> got;
    uint8_t buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
        got.insert(got.end(), buffer, buffer + n);
    close(reader);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(SamePixels(test::ReadImage(got), Picture(InProcess("がい", "IPAゴシック"))));
    struct stat status {};
    EXPECT_EQ(lstat((m_io / "pipe").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "p.png" });
}

// --format chooses the format whatever the name says, standard output included.
TEST_F(RenderCliTest, TheFormatAskedForWinsOverTheName)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string file; // empty: standard output
        bool bmp;
    };
    const Case cases[] = {
        { { "--format", "bmp", "-o", "-", "がい" }, "", true },
        { { "--format", "png", "-o", "-", "がい" }, "", false },
        { { "--format=BMP", "-o", "picture", "がい" }, "picture", true },
        { { "--format", "png", "-o", "named.bmp", "がい" }, "named.bmp", false },
        { { "--format", "bmp", "--format", "png", "-o", "twice.tmp", "がい" }, "twice.tmp", false }, // the last counts
    };
    const GenerationResult expected = InProcess("がい", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        const std::vector<uint8_t> bytes = c.file.empty() ? std::vector<uint8_t>(outcome.out.begin(), outcome.out.end())
                                                          : ReadBytes(m_folder / c.file);
        EXPECT_EQ(bytes, c.bmp ? test::BmpBytes(expected.Picture()) : test::PngBytes(expected.Picture()));
    }
    // A batch's files too.
    const Outcome batch = Run({ "--format", "bmp", "--batch", "-" }, "one\tがい\ntwo.png\tがい\n");
    EXPECT_EQ(batch.status, 0);
    EXPECT_EQ(ReadBytes(m_folder / "one"), test::BmpBytes(expected.Picture()));
    EXPECT_EQ(ReadBytes(m_folder / "two.png"), test::BmpBytes(expected.Picture()));
}

TEST_F(RenderCliTest, RefusedTextIsNamedAndGivesNoPicture)
{
    std::string kana65;
    for (int i = 0; i < 65; ++i)
        kana65 += "あ";
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string complaint;
    };
    const Case cases[] = {
        { { "-o", "a.png", "ぽえ😀ん" }, "", "the text holds U+1F600 (😀), which Shift-JIS cannot write" },
        { { "-o", "a.png", "-" }, "a\xC3\xA9", "U+00E9 (é)" },
        { { "-o", "a.png", kana65 }, "", "the text takes 130 bytes in Shift-JIS; at most 128 fit" },
        { { "-o", "a.png", "-" }, "a\nb\nc\nd\n", "the text has 4 lines; a picture holds at most 3" },
        { { "-o", "a.png", "-" }, "ab\xFF", "the text is not UTF-8 (at byte 2)" },
        { { "-o", "a.png", "-" }, std::string("ab\0c", 4), "the text holds a NUL (U+0000, at byte 2)" },
        { { "-o", "a.png", "¥100" }, "", "the text holds U+00A5 (¥), which Shift-JIS would turn into \\; type the full-width U+FFE5 (￥) instead" },
        { { "-o", "a.png", "-" }, "a‾", "the text holds U+203E (‾), which Shift-JIS would turn into ~; type the full-width U+FFE3 (￣) instead" },
        // Only a mark at the very start is dropped.
        { { "-o", "a.png", "-" }, "a\xEF\xBB\xBF", "U+FEFF" },
        { { "-o", "a.png", "-" }, "\xEF\xBB\xBF\xEF\xBB\xBF", "U+FEFF" },
        // Composed, ヷ is not in Shift-JIS: named as the reader sees it.
        { { "-o", "a.png", "ワ\u3099" }, "", "U+30F7 (ヷ)" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.arguments, c.input);
        SCOPED_TRACE(c.complaint);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.err.starts_with("kanapix-render: ")) << outcome.err;
        EXPECT_NE(outcome.err.find(c.complaint), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_TRUE(m_folder.Names().empty());
    }
}

TEST_F(RenderCliTest, GenerationMessagesArePrintedByTheirSentence)
{
    std::string tooWide;
    for (int i = 0; i < 20; ++i)
        tooWide += "あ";
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string err;
    };
    const Case cases[] = {
        { { "-o", "a.png", "" }, "", "kanapix-render: the text is empty\n" },
        { { "-o", "a.png", "-" }, "\n\n", "kanapix-render: the text is empty\n" },
        { { "-o", "a.bmp", tooWide }, "", "kanapix-render: a line is too wide for the picture; make the lines shorter\n" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.arguments, c.input);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_TRUE(m_folder.Names().empty());
    }
}

TEST_F(RenderCliTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept)
{
    fs::create_directory(m_folder.Path() / "taken.png");
    std::ofstream(m_folder / "old.png") << "old";
    // Replacing by rename would defeat the read-only bit, even for root.
    std::ofstream(m_folder / "read-only.png") << "kept";
    fs::permissions(m_folder / "read-only.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink("read-only.png", m_folder / "link.png");
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        { "missing/a.png", "No such file or directory" },
        { "taken.png", "Is a directory" },
        { "read-only.png", "Permission denied" },
        { "link.png", "Permission denied" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run({ "-o", c.name, "がい" });
        EXPECT_EQ(outcome.status, 1) << c.name;
        EXPECT_EQ(outcome.err, "kanapix-render: cannot save the picture to " + std::string(c.name) + ": " + c.reason + "\n");
    }
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "link.png", "old.png", "read-only.png", "taken.png" }));
    EXPECT_EQ(ReadText(m_folder / "old.png"), "old");
    EXPECT_EQ(ReadText(m_folder / "read-only.png"), "kept");
    ASSERT_EQ(Run({ "-o", "old.png", "がい" }).status, 0);
    EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / "old.png")), Picture(InProcess("がい", ""))));
}

TEST_F(RenderCliTest, ADanglingLinkGetsItsFileAndStays)
{
    fs::create_symlink("pictures/new.png", m_folder / "link.png");
    fs::create_directory(m_folder / "pictures");
    const Outcome outcome = Run({ "-o", "link.png", "がい" });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.png"));
    EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / "pictures/new.png")), Picture(InProcess("がい", ""))));
}

TEST_F(RenderCliTest, HelpAndVersion)
{
    // --help wins over everything else, mistakes after it too.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>> {
             { "--help" }, { "-h" }, { "-o", "a.png", "がい", "-h" }, { "--help", "--frobnicate", "-o" }, { "--version", "--help" } }) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Outcome help = Run(arguments);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("Usage: kanapix-render [options] -o FILE TEXT...\n"));
        for (const char* option : { "-o, --output FILE", "--text-color", "--back-color", "--font FACE", "--bold", "--list-fonts",
                 "-h, --help", "-V, --version", "#RRGGBB, RRGGBB, #RGB or #RRGGBBAA", "CSS colour", "--scale N", "--margin PX", "--transparent", "--batch FILE",
                 "kanapix-render [options] --batch FILE" })
            EXPECT_NE(help.out.find(option), std::string::npos) << option;
        EXPECT_EQ(help.err, "");
        EXPECT_TRUE(m_folder.Names().empty());
    }

    for (const char* option : { "--version", "-V" }) {
        const Outcome version = Run({ option });
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "kanapix-render 1.2.0.1\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST_F(RenderCliTest, AFullStandardOutputIsAnError)
{
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>> {
             { "--list-fonts" }, { "-o", "-", "がい" }, { "--help" }, { "--version" } }) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Outcome outcome = Run(arguments, "", "/dev/full");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.err.starts_with("kanapix-render: ")) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with("standard output: No space left on device\n")) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
}

// A name no installed font has, or a face the font list does not offer
// (one without Japanese), still gives a picture, in the face of its kind the
// window would use, and the warning names that face.
TEST_F(RenderCliTest, AnUnknownOrUnofferedFontIsReplacedWithAWarning)
{
    struct Case {
        std::string face;
        std::string text;
        std::string warning; // up to "; used"; empty: none
    };
    const Case cases[] = {
        { "No Such Face", "漢字 ABC", "no installed font is called 'No Such Face'" },
        { "MS Mincho", "漢字", "no installed font is called 'MS Mincho'" }, // replaced by an installed mincho
        { "No Such Face", "ぽえーん。", "" }, // kana only: no face was used
        { "IPAGothic", "漢字", "" },
        { "ipa gothic", "漢字", "" }, // fontconfig's way of comparing names
        { "IPAゴシック", "漢字", "" },
        { "DejaVu Sans", "ABC 漢字", "'DejaVu Sans' cannot draw Japanese, so the font list does not offer it" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face + " " + c.text);
        const Outcome outcome = Run({ "-o", "a.png", "--font", c.face, c.text });
        EXPECT_EQ(outcome.status, 0);
        const std::string used = CFallbackFont(c.face, false).ResolvedFamily();
        ASSERT_FALSE(used.empty());
        EXPECT_EQ(outcome.err, c.warning.empty() ? "" : "kanapix-render: warning: " + c.warning + "; used '" + used + "' instead\n");
        EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / "a.png")), Picture(InProcess(c.text, c.face))));
    }
    EXPECT_EQ(CFallbackFont("MS Mincho", false).ResolvedFamily(), CFallbackFont("IPAMincho", false).ResolvedFamily());
}

// Where no installed font draws Japanese (DejaVu alone, as on a bare
// system), a character no face has is refused instead of drawn as a box,
// and --list-fonts says there is nothing to list; kana still make pictures.
TEST_F(RenderCliTest, WithoutAJapaneseFontWhatCannotBeDrawnIsRefused)
{
    std::ofstream(m_config / "fonts.conf", std::ios::trunc) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                                             << "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                                                             << "  <cachedir>" << (m_io / "cache") << "</cachedir>\n"
                                                             << "</fontconfig>\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const std::string install = "; install a Japanese font, such as fonts-ipafont-gothic\n";
    const Case cases[] = {
        { { "-o", "a.png", "ぽえーん。漢字ABC" }, 1, "kanapix-render: no installed font can draw U+6F22 (漢)" + install },
        { { "-o", "a.png", "--font", "IPAゴシック", "ABC\nかな１" }, 1, "kanapix-render: no installed font can draw U+FF11 (１)" + install },
        { { "--list-fonts" }, 1, "kanapix-render: no installed font draws Japanese; install one, such as fonts-ipafont-gothic\n" },
        { { "-o", "a.png", "ぽえーん。がいこくご" }, 0, "" },
        { { "-o", "a.png", "ABC ∑" }, 0, "" }, // DejaVu has them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        fs::remove(m_folder / "a.png");
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        if (std::find(c.arguments.begin(), c.arguments.end(), "--font") != c.arguments.end()) {
            EXPECT_TRUE(outcome.err.ends_with(c.err)) << outcome.err; // after the warning about the face
        } else {
            EXPECT_EQ(outcome.err, c.err);
        }
        EXPECT_EQ(fs::exists(m_folder / "a.png"), c.status == 0);
        EXPECT_EQ(outcome.out, "");
    }
    // In Japanese, the window's own sentence.
    m_environment["LC_MESSAGES"] = "ja_JP.UTF-8";
    EXPECT_EQ(Run({ "-o", "a.png", "漢字" }).err, "kanapix-render: " + Sentence(NoFontDrawsMessage(U'漢')) + "\n");
    EXPECT_EQ(Run({ "--list-fonts" }).err,
        "kanapix-render: 日本語を描けるフォントがインストールされていません。fonts-ipafont-gothic などをインストールしてください\n");
}

// kanapix-render speaks the language of LC_MESSAGES (or what stands for it),
// one language a line: English, or Japanese with the window's own sentences.
TEST_F(RenderCliTest, MessagesAreInTheLanguageOfTheLocale)
{
    struct Locale {
        const char* what;
        std::map<std::string, std::optional<std::string>> environment;
        bool japanese;
    };
    const Locale locales[] = {
        { "LC_ALL=C.UTF-8", { { "LC_ALL", "C.UTF-8" } }, false },
        { "LC_ALL=ja_JP.UTF-8", { { "LC_ALL", "ja_JP.UTF-8" } }, true },
        { "LANG=ja_JP.UTF-8", { { "LANG", "ja_JP.UTF-8" } }, true },
        { "LANG=ja_JP.UTF-8 LC_MESSAGES=C.UTF-8", { { "LANG", "ja_JP.UTF-8" }, { "LC_MESSAGES", "C.UTF-8" } }, false },
        // The C locale is English whatever LANGUAGE asks, as in every GNU program.
        { "LANG=C LANGUAGE=ja", { { "LANG", "C" }, { "LANGUAGE", "ja" } }, false },
    };
    const std::string tryHelp = "詳しくは 'kanapix-render --help' を実行してください。\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string japanese; // the whole of standard error, or for --help a line of standard output
    };
    const Case cases[] = {
        { { "--scale", "9", "-o", "a.png", "x" }, "", 2,
            "kanapix-render: --scale には 1 から 8 までの整数を指定してください ('9' は使えません)\n" + tryHelp },
        { { "-o", "a.txt", "x" }, "", 2,
            "kanapix-render: " + Sentence(kMessageUnsupportedFormat)
                + "a.txt: 名前の最後を .png か .bmp にするか、--format で形式を指定してください\n" + tryHelp },
        { { "--transparent", "-o", "a.bmp", "x" }, "", 2,
            "kanapix-render: " + Sentence(kMessageBmpNotTransparent)
                + "a.bmp: .png のファイルに書くか、--transparent を外してください\n" + tryHelp },
        { { "-o", "missing/a.png", "x" }, "", 1,
            "kanapix-render: " + Sentence(kMessageSaveFailed) + "missing/a.png: そのようなファイルやディレクトリはありません\n" },
        { { "-o", "a.png", "" }, "", 1, "kanapix-render: " + Sentence(kMessageNoSourceText) + "\n" },
        { { "-o", "a.png", std::string(60, 'W') }, "", 1, "kanapix-render: " + Sentence(kMessageLineTooWide) + "\n" },
        { { "--batch", "-" }, "a.png\tx\\q\nb.png\n", 1,
            "kanapix-render: -:1: TEXT の '\\q' はエスケープではありません (使えるのは \\n、\\t、\\\\ です)\n"
            "kanapix-render: -:2: OUTPUT と TEXT の間にタブがありません\n" },
        { { "--help" }, "", 0, "  --bold                それらの文字を太字で描きます\n" },
    };
    for (const Locale& locale : locales) {
        SCOPED_TRACE(locale.what);
        for (const char* name : { "LC_ALL", "LANG", "LC_MESSAGES", "LANGUAGE" })
            m_environment[name] = std::nullopt;
        for (const auto& [name, value] : locale.environment)
            m_environment[name] = value;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.arguments));
            const Outcome outcome = Run(c.arguments, c.input);
            EXPECT_EQ(outcome.status, c.status);
            const std::string& said = c.status == 0 ? outcome.out : outcome.err;
            ASSERT_FALSE(said.empty());
            if (!locale.japanese) {
                // Every argument is ASCII, so a byte past it is Japanese in an English line.
                EXPECT_TRUE(std::all_of(said.begin(), said.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
                    << said;
            } else if (c.status == 0) {
                EXPECT_NE(said.find(c.japanese), std::string::npos) << said;
                EXPECT_TRUE(said.starts_with("使い方: kanapix-render [オプション] -o FILE TEXT...\n")) << said;
            } else {
                EXPECT_EQ(said, c.japanese);
            }
            EXPECT_FALSE(fs::exists(m_folder / "a.png"));
        }
    }
}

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

TEST_F(RenderCliTest, ABatchWritesTheGoodLinesAndNamesTheBadOnes)
{
    std::string tooWide;
    for (int i = 0; i < 20; ++i)
        tooWide += "あ";
    const std::string batch = "good.png\tがい\n" // 1
                              "no tab here\n" // 2
                              "\tno output\n" // 3
                              "c.png\tA\\qB\n" // 4
                              "d.png\tぽえ😀ん\n" // 5
                              "e.png\t" + tooWide + "\n" // 6
                              "missing/f.png\tか\n" // 7
                              "g.jpg\tか\n" // 8
                              "h.bmp\t漢字\\nABC\n" // 9
                              "\n" // 10: skipped
                              "i.png\tかな \\\\ ABC\r\n" // 11
                              "j.png\t\n" // 12
                              "k.png\ta\\nb\\nc\\nd"; // 13, without a final line break
    std::ofstream(m_io / "batch.txt", std::ios::binary) << batch;
    const Outcome outcome = Run({ "--scale", "2", "--margin", "1", "--batch", m_io / "batch.txt" });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    // Each as FILE:LINE, as compilers and grep name a place.
    const std::string at = "kanapix-render: " + (m_io / "batch.txt") + ":";
    EXPECT_EQ(outcome.err,
        at + "2: no tab between OUTPUT and TEXT\n"
            + at + "3: no OUTPUT before the tab\n"
            + at + "4: unknown escape '\\q' in TEXT (\\n, \\t and \\\\ are known)\n"
            + at + "5: the text holds U+1F600 (😀), which Shift-JIS cannot write\n"
            + at + "6: a line is too wide for the picture; make the lines shorter\n"
            + at + "7: cannot save the picture to missing/f.png: No such file or directory\n"
            + at + "8: g.jpg: the name must end in .png or .bmp, or --format must say which\n"
            + at + "12: the text is empty\n"
            + at + "13: the text has 4 lines; a picture holds at most 3\n");
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "good.png", "h.bmp", "i.png" }));
    const std::pair<std::string, std::string> written[] = { { "good.png", "がい" }, { "h.bmp", "漢字\nABC" }, { "i.png", "かな \\ ABC" } };
    for (const auto& [file, text] : written) {
        SCOPED_TRACE(file);
        const GenerationResult expected = InProcess(text, DefaultFace());
        EXPECT_EQ(ReadBytes(m_folder / file), file.ends_with(".bmp")
                ? test::BmpBytes(PrepareOutput(expected.Picture(), { .scale = 2, .margin = 1 }))
                : test::PngBytes(PrepareOutput(expected.Picture(), { .scale = 2, .margin = 1 })));
    }
}

TEST_F(RenderCliTest, ALongBatchWritesAndReportsAsOneLineAfterAnother)
{
    // Many more lines than pictures are encoded at once; one file named again
    // and again (under other spellings too) and failures spread through it.
    const std::string kana[] = { "か", "き", "く", "け", "こ" };
    fs::create_directory(m_folder / "sub");
    std::string batch;
    std::string expectedErr;
    std::string lastText;
    for (int line = 1; line <= 300; ++line) {
        const std::string text = kana[line % 5] + std::to_string(line);
        if (line % 7 == 0) {
            batch += "missing/x.png\t" + text + "\n";
            expectedErr += "kanapix-render: -:" + std::to_string(line)
                + ": cannot save the picture to missing/x.png: No such file or directory\n";
            continue;
        }
        const char* const spellings[] = { "same.png", "./same.png", "sub/../same.png" };
        batch += std::string(spellings[line % 3]) + "\t" + text + "\n";
        lastText = text;
    }
    const Outcome outcome = Run({ "--batch", "-" }, batch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, expectedErr);
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "same.png", "sub" }));
    const GenerationResult expected = InProcess(lastText, DefaultFace());
    EXPECT_EQ(ReadBytes(m_folder / "same.png"), test::PngBytes(PrepareOutput(expected.Picture(), {})));
}

TEST_F(RenderCliTest, ABatchFromStandardInputWithEveryLineGoodExitsWithZero)
{
    const Color blue = MakeColor(0x1E, 0x90, 0xFF);
    fs::create_directory(m_folder / "sub");
    const Outcome outcome = Run({ "--batch", "-", "--transparent", "--text-color", "#1E90FF", "--bold" },
        "\xEF\xBB\xBF" "a.png\tか\r\nsub/b.png\t漢字\\tABC\n\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "a.png", "sub" }));
    const std::pair<std::string, std::string> written[] = { { "a.png", "か" }, { "sub/b.png", "漢字\tABC" } };
    for (const auto& [file, text] : written) {
        SCOPED_TRACE(file);
        const GenerationResult expected = InProcess(text, DefaultFace(), blue, kWhite, true);
        EXPECT_EQ(ReadBytes(m_folder / file),
            test::PngBytes(PrepareOutput(expected.Picture(), { .transparent = true, .textColor = blue, .backColor = kWhite })));
    }
}

TEST_F(RenderCliTest, ABatchLineIsRefusedWhereTheSinglePictureWouldBeAUsageError)
{
    const Outcome outcome = Run({ "--transparent", "--batch", "-" }, "a.bmp\tか\nb.png\tか\n-\tか\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
        "kanapix-render: -:1: a.bmp: BMP cannot be transparent; write a .png file, or leave out --transparent\n"
        "kanapix-render: -:3: -: the name must end in .png or .bmp, or --format must say which\n");
    EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "b.png" });
}

TEST_F(RenderCliTest, ABatchThatCannotBeReadGivesNoPicture)
{
    fs::create_directory(m_io / "folder");
    struct Case {
        std::string name;
        std::string err;
    };
    const Case cases[] = {
        { m_io / "missing.txt", "kanapix-render: cannot read the batch " + (m_io / "missing.txt") + ": No such file or directory\n" },
        { m_io / "folder", "kanapix-render: cannot read the batch " + (m_io / "folder") + ": Is a directory\n" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run({ "--batch", c.name });
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.err);
    }
    // An empty batch asks for nothing, and all of it was done.
    EXPECT_EQ(Run({ "--batch", "-" }).status, 0);
    EXPECT_TRUE(m_folder.Names().empty());
}

// The warning about a face no installed font has comes once, not on every line.
TEST_F(RenderCliTest, ABatchWarnsOfAnUnknownFaceOnce)
{
    const Outcome outcome = Run({ "--font", "No Such Face", "--batch", "-" }, "a.png\tかな\nb.png\t漢字\nc.png\tABC\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "kanapix-render: -:2: warning: no installed font is called 'No Such Face'; used '"
            + CFallbackFont("No Such Face", false).ResolvedFamily() + "' instead\n");
    EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / "c.png")), Picture(InProcess("ABC", "No Such Face"))));
}

TEST_F(RenderCliTest, ALongBatchShowsItsProgressOnATerminalOnly)
{
    for (const int lines : { 100, 101, 150 }) {
        SCOPED_TRACE(lines);
        std::string batch;
        for (int i = 1; i <= lines; ++i)
            batch += "p" + std::to_string(i) + ".png\tか\n";
        PseudoTerminal terminal;
        EXPECT_EQ(Run({ "--batch", "-" }, batch, nullptr, terminal.name.c_str()).status, 0);
        const std::string shown = terminal.Written();
        if (lines <= 100) {
            EXPECT_EQ(shown, "");
        } else {
            EXPECT_TRUE(shown.starts_with("\rkanapix-render: line 1 of " + std::to_string(lines))) << shown;
            EXPECT_NE(shown.find("\rkanapix-render: line " + std::to_string(lines) + " of " + std::to_string(lines)), std::string::npos);
            EXPECT_TRUE(shown.ends_with("\r\033[K")) << shown; // nothing left behind
        }
        EXPECT_EQ(m_folder.Names().size(), static_cast<size_t>(lines));
        // Not a terminal: no progress.
        const Outcome quiet = Run({ "--batch", "-" }, batch);
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(quiet.err, "");
        for (const std::string& name : m_folder.Names())
            fs::remove(m_folder / name);
    }
}

TEST_F(RenderCliTest, ABatchFromAPipeShowsItsProgressWithoutATotal)
{
    // A named file is counted before its first picture, like a file on standard input.
    struct Case {
        bool pipe;
        int lines;
        std::string shown;
    };
    std::string ofTotal;
    for (int line = 1; line <= 141; line += 10)
        ofTotal += "\rkanapix-render: line " + std::to_string(line) + " of 150";
    const Case cases[] = {
        { true, 100, "" },
        { true, 150,
            "\rkanapix-render: line 101\rkanapix-render: line 111\rkanapix-render: line 121"
            "\rkanapix-render: line 131\rkanapix-render: line 141\r\033[K" },
        { false, 100, "" },
        { false, 150, ofTotal + "\rkanapix-render: line 150 of 150\r\033[K" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pipe ? "pipe, " : "file, ") << c.lines);
        std::string batch;
        for (int i = 1; i <= c.lines; ++i)
            batch += "p" + std::to_string(i) + ".png\tか\n";
        std::ofstream(m_io / "batch.txt", std::ios::binary) << batch;
        m_inputThroughPipe = c.pipe;
        PseudoTerminal terminal;
        const std::vector<std::string> arguments = { "--batch", c.pipe ? std::string("-") : m_io / "batch.txt" };
        EXPECT_EQ(Run(arguments, batch, nullptr, terminal.name.c_str()).status, 0);
        EXPECT_EQ(terminal.Written(), c.shown);
        EXPECT_EQ(m_folder.Names().size(), static_cast<size_t>(c.lines));
        for (const std::string& name : m_folder.Names())
            fs::remove(m_folder / name);
    }
}

TEST_F(RenderCliTest, ABatchEndsALineAtALoneCrAndRefusesAByteOrderMarkPastItsStart)
{
    const std::string batch = "\xEF\xBB\xBF" "a.png\tか\r" // 1: the mark at the start is dropped
                              "b.png\tき\\nく\r" // 2
                              "c.png\tA\rB\r" // 3, and 4 without a tab
                              "\r" // 5: skipped
                              "d.png\tこ\r\n" // 6: CR LF is one break
                              "\xEF\xBB\xBF" "e.png\tさ\r" // 7: a second file's mark
                              "f.png\t" + std::string(70000, 'x') + "\r" // 8
                              "g.png\tし"; // 9
    for (const bool pipe : { false, true }) {
        SCOPED_TRACE(pipe ? "pipe" : "file");
        std::ofstream(m_io / "batch.txt", std::ios::binary) << batch;
        // The pipe takes a batch less the long line, whose picture is none anyway.
        std::string piped = batch;
        piped.erase(piped.find("f.png"), 7 + 70000);
        m_inputThroughPipe = pipe;
        const Outcome outcome = pipe ? Run({ "--batch", "-" }, piped) : Run({ "--batch", m_io / "batch.txt" });
        EXPECT_EQ(outcome.status, 1);
        const std::string at = "kanapix-render: " + (pipe ? std::string("-") : m_io / "batch.txt") + ":";
        EXPECT_EQ(outcome.err,
            at + "4: no tab between OUTPUT and TEXT\n" + at
                + "7: a byte-order mark (U+FEFF) in the line; only the batch's first bytes may hold one\n"
                + (pipe ? "" : at + "8: the line is far too long: more than 65536 bytes\n"));
        EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "a.png", "b.png", "c.png", "d.png", "g.png" }));
        const std::pair<std::string, std::string> written[] = { { "a.png", "か" }, { "b.png", "き\nく" }, { "c.png", "A" },
            { "d.png", "こ" }, { "g.png", "し" } };
        for (const auto& [file, text] : written) {
            SCOPED_TRACE(file);
            EXPECT_EQ(ReadBytes(m_folder / file), test::PngBytes(PrepareOutput(InProcess(text, DefaultFace()).Picture(), {})));
            fs::remove(m_folder / file);
        }
    }
}

// The face cache: what fontconfig answered, kept between runs.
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
