#include "app/FontImageDlg.h"
#include "app/PreviewFrame.h"
#include "app/WindowSave.h"
#include "dialog/Messages.h"
#include "export/SavePicture.h"
#include "support/AppTestSupport.h"
#include "support/WindowTestCase.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace kanapix;
using namespace kanapix::test;

namespace {

const QString kText = QStringLiteral("ぽえーん。ABC漢字");
constexpr qsizetype kNeverReads = -1;
constexpr qsizetype kReadsAll = -2;

// The other end of a named pipe, open before the save so that the window
// finds a reader; reads on a thread of its own, as much as it was told to,
// and then closes its end. One that never reads still closes its end after
// a minute, so that a window stuck writing fails the test instead of hanging it.
class CPipeReader {
public:
    CPipeReader(const QString& path, qsizetype readAtMost)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
        , m_opened(m_fd >= 0)
    {
        if (m_opened)
            m_thread = std::thread([this, readAtMost] { readAtMost == kNeverReads ? CloseInAMinute() : Read(readAtMost); });
    }
    ~CPipeReader()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_doneChanged.notify_all();
        Got();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool IsOpen() const { return m_opened; }
    const QByteArray& Got()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_got;
    }

private:
    void CloseInAMinute()
    {
        std::unique_lock lock(m_mutex);
        if (!m_doneChanged.wait_for(lock, std::chrono::minutes(1), [this] { return m_done; })) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    void Read(qsizetype readAtMost)
    {
        // Until the window opens its end, a read would find the pipe at its end.
        pollfd first { m_fd, POLLIN, 0 };
        ::poll(&first, 1, 60000);
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        char buffer[4096];
        while (readAtMost == kReadsAll || m_got.size() < readAtMost) {
            const size_t wanted = readAtMost == kReadsAll ? sizeof buffer : std::min(sizeof buffer, size_t(readAtMost - m_got.size()));
            const ssize_t n = ::read(m_fd, buffer, wanted);
            if (n <= 0)
                break;
            m_got.append(buffer, n);
        }
        ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
    const bool m_opened;
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    bool m_done { false };
    std::thread m_thread;
    QByteArray m_got;
};

// Counts a timer's ticks and the preview's paints, which go on only while
// the window's thread is free; each tick asks the preview to paint again.
class CLiveness : public QObject {
public:
    explicit CLiveness(QWidget* preview)
    {
        preview->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this, preview] {
            ++ticks;
            preview->update();
        });
        m_timer.start(20);
    }

    int ticks { 0 };
    int paints { 0 };

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }

private:
    QTimer m_timer;
};

// What happened between the user's last answer in the save dialog and the
// save's end: its message, if any, how long it took, and how often the
// window's thread ticked and painted meanwhile.
struct SaveSeen {
    QList<MessageSeen> messages;
    qint64 milliseconds { -1 };
    int ticks { -1 };
    int paints { -1 };
};

// The 4x BMP of the text, too big for a pipe's buffer.
void MakeBigPicture(CFontImageDlg& dialog)
{
    Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->setPlainText(kText);
    dialog.OnGenerate();
    dialog.findChild<QAction*>(QStringLiteral("IDM_SCALE_4"))->trigger();
    Control<QRadioButton>(dialog, "IDC_FORMAT_BMP")->setChecked(true);
}

QByteArray BigPictureBytes(const CFontImageDlg& dialog)
{
    const Saved<std::vector<uint8_t>> bytes = EncodePicture(dialog.OutputPicture(), ImageFormat::Bmp);
    return bytes ? QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())) : QByteArray();
}

// Saves to path, which exists, through the save dialog, agreeing to replace
// it; expects a message when failed is true.
SaveSeen SaveTo(CFontImageDlg& dialog, const QString& path, bool failed)
{
    CLiveness liveness(Control<QWidget>(dialog, "IDC_PREVIEW"));
    SaveSeen seen;
    QElapsedTimer clock;
    int ticksAtStart = 0, paintsAtStart = 0;
    const auto stop = [&] {
        if (seen.milliseconds < 0) {
            seen.milliseconds = clock.elapsed();
            seen.ticks = liveness.ticks - ticksAtStart;
            seen.paints = liveness.paints - paintsAtStart;
        }
    };
    CModalDriver driver;
    driver.Expect(AnswerSaveDialogWith(path));
    driver.Expect([&, press = PressMessageButton(QMessageBox::Yes)](QWidget* question) {
        ticksAtStart = liveness.ticks;
        paintsAtStart = liveness.paints;
        clock.start();
        press(question);
    });
    if (failed) {
        driver.Expect([&, answer = AnswerMessage(&seen.messages)](QWidget* message) {
            stop();
            answer(message);
        });
    }
    dialog.OnSave();
    stop();
    if (driver.Pending() != 0 || !driver.Unexpected().isEmpty()) {
        MessageSeen wrong;
        wrong.text = QStringLiteral("<modal dialogs: %1 pending, unexpected %2>").arg(driver.Pending()).arg(driver.Unexpected().join(u' '));
        seen.messages << wrong;
    }
    return seen;
}

} // namespace

// Leaves HOME as it found it (CWindowTestCase).
class StreamSaveTest : public test::CWindowTestCase {
    Q_OBJECT
private slots:
    void initTestCase();
    void aPipeIsWrittenWithoutHangingTheWindow_data();
    void aPipeIsWrittenWithoutHangingTheWindow();
    void aCharacterDeviceIsWrittenInPlace_data();
    void aCharacterDeviceIsWrittenInPlace();
};

void StreamSaveTest::initTestCase()
{
    if (!TestFontsInstalled())
        QSKIP("the IPA fonts and DejaVu Sans are not installed");
    // As the window's main does: a reader that goes away makes a failed save.
    std::signal(SIGPIPE, SIG_IGN);
    StartWindowTests();
}

void StreamSaveTest::aPipeIsWrittenWithoutHangingTheWindow_data()
{
    QTest::addColumn<qsizetype>("reads"); // bytes the reader reads before it closes its end
    QTest::addColumn<bool>("failed");
    QTest::newRow("a reader that reads it all") << kReadsAll << false;
    QTest::newRow("a reader that reads 1000 bytes and leaves") << qsizetype(1000) << true;
    QTest::newRow("a reader that never reads") << kNeverReads << true;
}

void StreamSaveTest::aPipeIsWrittenWithoutHangingTheWindow()
{
    QFETCH(qsizetype, reads);
    QFETCH(bool, failed);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("big.bmp"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    MakeBigPicture(dialog);
    const QByteArray whole = BigPictureBytes(dialog);
    QVERIFY2(whole.size() > 65536, "the picture fits in the pipe's buffer");

    CPipeReader reader(path, reads);
    QVERIFY(reader.IsOpen());
    const SaveSeen seen = SaveTo(dialog, path, failed);

    QCOMPARE(seen.messages.size(), failed ? 1 : 0);
    if (failed) {
        QCOMPARE(seen.messages[0].text, QString::fromUtf8(kMessageSaveFailed));
        QCOMPARE(seen.messages[0].parent, &dialog);
    }
    // The window lives on with what it had.
    QVERIFY(dialog.isVisible());
    QCOMPARE(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->toPlainText(), kText);
    QVERIFY(!dialog.Canvas().IsNull());
    if (reads == kReadsAll)
        QCOMPARE(reader.Got(), whole);
    if (reads == 1000) {
        QCOMPARE(reader.Got(), whole.left(1000));
        QVERIFY2(seen.milliseconds < kStreamSaveLimit.count(), "the reader's leaving ends the save, not the time limit");
    }
    if (reads == kNeverReads) {
        // The window's thread went on for all the time it waited, which has a bound.
        QVERIFY2(seen.milliseconds >= kStreamSaveLimit.count(), qPrintable(QString::number(seen.milliseconds)));
        QVERIFY2(seen.milliseconds < kStreamSaveLimit.count() + 10000, qPrintable(QString::number(seen.milliseconds)));
        QVERIFY2(seen.ticks >= 20, qPrintable(QString::number(seen.ticks)));
        QVERIFY2(seen.paints >= 20, qPrintable(QString::number(seen.paints)));
    }
    struct stat status {};
    QVERIFY(::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode));
}

void StreamSaveTest::aCharacterDeviceIsWrittenInPlace_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("failed");
    QTest::newRow("/dev/null takes it all") << "/dev/null" << false;
    QTest::newRow("/dev/full is full") << "/dev/full" << true;
}

void StreamSaveTest::aCharacterDeviceIsWrittenInPlace()
{
    QFETCH(QString, device);
    QFETCH(bool, failed);
    if (::access(QFile::encodeName(device).constData(), W_OK) != 0)
        QSKIP("the device cannot be written here");

    // Reached through a link: the save dialog would add ".bmp" to the device's own name.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("device.bmp"));
    QVERIFY(QFile::link(device, link));

    CFontImageDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    MakeBigPicture(dialog);
    const SaveSeen seen = SaveTo(dialog, link, failed);
    QCOMPARE(seen.messages.size(), failed ? 1 : 0);
    if (failed)
        QCOMPARE(seen.messages[0].text, QString::fromUtf8(kMessageSaveFailed));
    QCOMPARE(Control<QPlainTextEdit>(dialog, "IDC_SOURCE_TEXT")->toPlainText(), kText);
    struct stat status {};
    QVERIFY(::stat(QFile::encodeName(device).constData(), &status) == 0 && S_ISCHR(status.st_mode));
    QCOMPARE(QFileInfo(link).symLinkTarget(), device);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), QStringList { "device.bmp" });
}

QTEST_MAIN(StreamSaveTest)
#include "StreamSaveTest.moc"
