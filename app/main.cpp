#include "app/FontImageApp.h"
#include "export/AtomicFile.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char* kHelp = R"(Usage: kanapix [--help | --version]

Opens the kanapix window: type up to three lines of Japanese, press
"↓生成↓", and save the picture as PNG or BMP. kanapix-render(1) makes the
same pictures from the command line.

  -h, --help     print this help and exit
  -V, --version  print the version and exit

Qt's own options (-platform, -style, -display, ...) are passed on to Qt.
)";

constexpr const char* kWithoutDisplay = "kanapix-render makes the same pictures without one";

// Qt's own options, which a desktop or a user may give; the first group takes a value.
constexpr std::array<std::string_view, 14> kQtOptionsWithValue { "-platform", "-platformpluginpath", "-platformtheme", "-plugin",
    "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-session", "-style", "-stylesheet", "-display", "-geometry", "-name",
    "-title" };
constexpr std::array<std::string_view, 5> kQtFlags { "-reverse", "-widgetcount", "-nograb", "-dograb", "-sync" };

bool Contains(const auto& names, std::string_view name)
{
    for (std::string_view known : names)
        if (known == name)
            return true;
    return false;
}

int UsageError(const std::string& what)
{
    std::fprintf(stderr, "kanapix: %s\nTry 'kanapix --help'.\n", what.c_str());
    return 2;
}

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// What Qt says while it starts, held back: if it cannot start, one line of
// ours says why instead of its advice to reinstall; if it can, it is said as usual.
QtMessageHandler g_qtHandler = nullptr;
std::string g_platform; // as asked for, if it was
std::vector<std::pair<QtMsgType, QString>> g_heldBack;

void HoldBack(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg) {
        g_heldBack.emplace_back(type, message);
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    std::fprintf(stderr, "kanapix: cannot open the window%s%s%s%s; %s\n", g_platform.empty() ? "" : " with Qt's platform ",
        g_platform.c_str(), display.isEmpty() ? "" : " on display ", display.constData(), kWithoutDisplay);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts, so that they work without a display.
    std::string& platform = g_platform;
    platform = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (argument == "--version" || argument == "-V") {
            std::puts("kanapix " KANAPIX_VERSION);
            return 0;
        }
        // Qt takes its options with one dash or two, and a value after '=' or as the next argument.
        std::string_view name = argument.starts_with("--") ? argument.substr(1) : argument;
        const size_t equals = name.find('=');
        name = name.substr(0, equals);
        if (Contains(kQtOptionsWithValue, name)) {
            if (equals == std::string_view::npos && ++i >= argc)
                return UsageError(std::string(argument) + " needs a value");
            if (name == "-platform")
                platform = equals == std::string_view::npos ? argv[i] : argument.substr(argument.find('=') + 1);
            continue;
        }
        if (Contains(kQtFlags, name) && equals == std::string_view::npos)
            continue;
        if (argument.starts_with('-'))
            return UsageError("unknown option '" + std::string(argument) + "'");
        return UsageError("unexpected argument '" + std::string(argument)
            + "': type the text into the window, or give it to kanapix-render");
    }
    if (platform.empty() && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "kanapix: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); %s\n",
            kWithoutDisplay);
        return 1;
    }

    // A reader that goes away makes a failed save, not the end of the window and its text.
    std::signal(SIGPIPE, SIG_IGN);
    // A save cut short by Ctrl-C or a logout leaves no hidden temporary file, nor a drag its folder.
    kanapix::RemoveTemporariesOnSignals();
    g_qtHandler = qInstallMessageHandler(HoldBack);
    std::optional<kanapix::CFontImageApp> app;
    {
        // The threads Qt starts on its way up never take those signals, which
        // must land on the thread that saves.
        const kanapix::CCleanupSignalsHeld held;
        app.emplace(argc, argv);
    }
    qInstallMessageHandler(g_qtHandler);
    for (const auto& [type, message] : g_heldBack) {
        const QMessageLogContext context;
        qt_message_output(type, context, message);
    }
    g_heldBack.clear();
    return app->InitInstance();
}
