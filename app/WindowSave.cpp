#include "app/WindowSave.h"

#include "export/SavePicture.h"

#include <QCursor>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace kanapix {

namespace {

// A reader that went away shows as an error, which not every event
// dispatcher hands to a notifier for writing: the write is tried again at
// least this often.
constexpr std::chrono::milliseconds kRetryEvery { 50 };

bool IsStream(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
}

// The system's calls, except that a stream is written without blocking:
// while it takes nothing, the window's events go on, up to the deadline.
class CWindowFileSystem : public CFileSystem {
public:
    explicit CWindowFileSystem(std::chrono::milliseconds limit)
        : m_deadline(limit)
    {
    }
    ~CWindowFileSystem() override
    {
        if (m_waited)
            QGuiApplication::restoreOverrideCursor();
    }

    ssize_t Write(int fd, const void* data, size_t size) override
    {
        if (!IsStream(fd))
            return CFileSystem::Write(fd, data, size);
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ((flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0))
            return -1;
        for (;;) {
            const ssize_t written = CFileSystem::Write(fd, data, size);
            if (written >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return written;
            if (m_deadline.hasExpired()) {
                errno = ETIMEDOUT;
                return -1;
            }
            WaitForRoom(fd);
        }
    }

private:
    void WaitForRoom(int fd)
    {
        if (!m_waited) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_waited = true;
        }
        QEventLoop loop;
        QSocketNotifier room(static_cast<qintptr>(fd), QSocketNotifier::Write);
        QObject::connect(&room, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer::singleShot(kRetryEvery, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    QDeadlineTimer m_deadline;
    bool m_waited { false };
};

} // namespace

Saved<> SaveFromWindow(const CRgbaPicture& picture, const std::string& path, std::chrono::milliseconds limit)
{
    CWindowFileSystem fileSystem(limit);
    return SavePicture(picture, path, { .fifo = FifoReader::Required, .fileSystem = &fileSystem });
}

} // namespace kanapix
