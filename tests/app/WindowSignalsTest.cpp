#include "app/FontImageDlg.h"
#include "app/PictureTransfer.h"
#include "export/AtomicFile.h"
#include "render/canvas/Color.h"
#include "support/AppTestSupport.h"
#include "support/WindowTestCase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace kanapix;
using namespace kanapix::test;

namespace {

// The argument that makes this program the window of a process of its own.
constexpr std::string_view kDraggingWindow = "--dragging-window";

// As the window's main sets the process up: then two drags of different
// texts, the folder of their files on standard output, and the window's
// event loop until a signal ends it.
int RunDraggingWindow(int argc, char** argv)
{
    RemoveTemporariesOnSignals();
    std::optional<QApplication> app;
    {
        const CCleanupSignalsHeld held;
        app.emplace(argc, argv);
    }
    CFontImageDlg dialog;
    dialog.show();
    QString folder;
    for (const QString& text : { QStringLiteral("いちまいめ"), QStringLiteral("にまいめ") }) {
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_SOURCE_TEXT"))->setPlainText(text);
        dialog.OnGenerate();
        const std::unique_ptr<QMimeData> data = dialog.MakeDragData();
        if (!data || data->urls().isEmpty())
            return 3;
        folder = QFileInfo(data->urls().constFirst().toLocalFile()).absolutePath();
    }
    std::printf("%s\n", QFile::encodeName(folder).constData());
    std::fflush(stdout);
    return app->exec();
}

// A child process of this program or another, with the cleanup signals and
// SIGPIPE as a new process has them, whatever the test runner ignores;
// standard output goes to a file.
class CChild {
public:
    CChild(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment, const QString& output)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> environment(extraEnvironment);
        for (char** variable = environ; *variable; ++variable)
            environment.emplace_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        sigemptyset(&none);
        for (const int signal : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, QFile::encodeName(output).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~CChild()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }

    bool Started() const { return m_pid > 0; }
    void Signal(int signal) const { ::kill(m_pid, signal); }
    // The wait status, once the process has ended.
    int Wait()
    {
        int status = 0;
        if (!m_status && ::waitpid(m_pid, &status, 0) == m_pid)
            m_status = status;
        return m_status.value_or(-1);
    }
    // Whether it handles, or ignores, the signal, by what the system says of it.
    bool Does(const char* handlesOrIgnores, int signal) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(handlesOrIgnores))
                return (line.mid(qstrlen(handlesOrIgnores)).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
        }
        return false;
    }

private:
    pid_t m_pid { -1 };
    std::optional<int> m_status;
};

// Waits up to half a minute, a few milliseconds at a time.
bool WaitFor(const std::function<bool()>& done)
{
    const auto started = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(30))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

QString SignalName(int signal)
{
    return QString::fromLatin1(strsignal(signal));
}

} // namespace

// Leaves HOME as it found it (CWindowTestCase).
class WindowSignalsTest : public test::CWindowTestCase {
    Q_OBJECT
private slots:
    void theWindowOutlivesABrokenPipe();
    void aSignalRemovesTheDragFolder_data();
    void aSignalRemovesTheDragFolder();
    void aDragFileASignalWouldLeaveIsNotMade();
};

// A reader that goes away sends the writer SIGPIPE, which must not end the window.
void WindowSignalsTest::theWindowOutlivesABrokenPipe()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    CChild window({ KANAPIX_WINDOW_PATH }, {}, folder.filePath(QStringLiteral("out")));
    QVERIFY(window.Started());
    // Its handlers are set once the SIGPIPE is ignored.
    QVERIFY(WaitFor([&] { return window.Does("SigCgt:", SIGTERM); }));
    QVERIFY(window.Does("SigIgn:", SIGPIPE));
    window.Signal(SIGPIPE);
    // Had SIGPIPE ended it, the lower signal's number would be the one it died of.
    window.Signal(SIGTERM);
    const int status = window.Wait();
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
    QCOMPARE(SignalName(WTERMSIG(status)), SignalName(SIGTERM));
}

void WindowSignalsTest::aSignalRemovesTheDragFolder_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void WindowSignalsTest::aSignalRemovesTheDragFolder()
{
    QFETCH(int, signal);
    QTemporaryDir temporary, io;
    QVERIFY(temporary.isValid() && io.isValid());
    const QString output = io.filePath(QStringLiteral("out"));
    CChild window({ QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(), std::string(kDraggingWindow) },
        { "TMPDIR=" + QFile::encodeName(temporary.path()).toStdString() }, output);
    QVERIFY(window.Started());
    QString folder;
    QVERIFY(WaitFor([&] {
        QFile out(output);
        const QByteArray said = out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
        folder = QFile::decodeName(said.trimmed());
        return said.endsWith('\n');
    }));
    QCOMPARE(QFileInfo(folder).absolutePath(), QDir(temporary.path()).absolutePath());
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList { "いちまいめ.png", "にまいめ.png" }));

    window.Signal(signal);
    const int status = window.Wait();
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
    QCOMPARE(SignalName(WTERMSIG(status)), SignalName(signal));
    QVERIFY2(!QFileInfo::exists(folder), qPrintable(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ')));
}

// The signal handler knows the drag files by name, and has room for some
// hundreds of long ones: past that a drag is refused rather than leaving a
// file for a signal to keep.
void WindowSignalsTest::aDragFileASignalWouldLeaveIsNotMade()
{
    const CRgbaPicture picture(2, 2, MakeArgb(255, kBlack));
    CDragFiles files;
    const auto text = [](int i) { return QStringLiteral("%1 ").arg(i).append(QString(60, QChar(u'か'))).toStdString(); };
    QString folder;
    int written = 0;
    std::optional<SaveError> refusal;
    while (written < 1000 && !refusal) {
        if (const Saved<QString> saved = files.Write(picture, text(written))) {
            folder = QFileInfo(*saved).absolutePath();
            ++written;
        } else {
            refusal = saved.error();
        }
    }
    QVERIFY2(written >= 100 && written < 1000, qPrintable(QString::number(written)));
    QCOMPARE(refusal->kind, SaveError::Kind::System);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), written);
    // The same name again is known already.
    QVERIFY(files.Write(picture, text(0)));
}

int main(int argc, char** argv)
{
    if (argc == 2 && argv[1] == kDraggingWindow)
        return RunDraggingWindow(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    WindowSignalsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowSignalsTest.moc"
