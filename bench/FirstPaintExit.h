#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

// Ends the process as soon as the dialog's first paint is over: the dialog
// paints itself first and its controls within the same pass, and a zero timer
// fires once that pass, the flush to the screen included, is done. Gives up
// with status 1 when no paint comes within 10 s.
class FirstPaintExit : public QObject {
public:
    FirstPaintExit(const char* program, std::function<bool(QObject*)> isDialog)
        : m_isDialog(std::move(isDialog))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(10000, [program] {
            std::fprintf(stderr, "%s: the dialog was not painted within 10 s\n", program);
            _exit(1);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && m_isDialog(watched)) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                _exit(0);
            });
        }
        return false;
    }

private:
    std::function<bool(QObject*)> m_isDialog;
    bool m_seen { false };
};
