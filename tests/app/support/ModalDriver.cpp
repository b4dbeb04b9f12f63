#include "support/ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace kanapix::test {

namespace {

constexpr auto kSeen = "kanapixTestSeen";

} // namespace

CModalDriver::CModalDriver()
{
    connect(&m_timer, &QTimer::timeout, this, &CModalDriver::Poll);
    m_timer.start(5);
}

void CModalDriver::Expect(Handler handler)
{
    m_handlers.push_back(std::move(handler));
}

void CModalDriver::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal->property(kSeen).toBool())
        return;
    modal->setProperty(kSeen, true);
    QPointer<QWidget> guard(modal);
    if (m_handlers.empty()) {
        m_unexpected << QString::fromLatin1(modal->metaObject()->className());
        QTimer::singleShot(0, modal, [guard] {
            if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                dialog->reject();
            else if (guard)
                guard->close();
        });
        return;
    }
    // Run outside this timer's slot: a handler may open a nested modal
    // dialog, which the next poll must be free to answer.
    Handler handler = std::move(m_handlers.front());
    m_handlers.pop_front();
    QTimer::singleShot(0, modal, [guard, handler] {
        if (guard)
            handler(guard);
    });
}

} // namespace kanapix::test
