#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class QWidget;

namespace kanapix::test {

// Answers the modal dialogs that the code under test opens. Each modal
// dialog that appears gets the next expected handler, which must close it;
// handlers record what they see and leave the checking to the test. A modal
// dialog that nobody expected is closed and named in Unexpected(), so a test
// never hangs on one.
class CModalDriver : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QWidget* modal)>;

    CModalDriver();

    void Expect(Handler handler);
    // Handlers still waiting for their dialog.
    int Pending() const { return static_cast<int>(m_handlers.size()); }
    const QStringList& Unexpected() const { return m_unexpected; }

private:
    void Poll();

    QTimer m_timer;
    std::deque<Handler> m_handlers;
    QStringList m_unexpected;
};

} // namespace kanapix::test
