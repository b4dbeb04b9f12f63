#pragma once

#include <QObject>
#include <QStringList>

namespace kanapix::test {

// The frame of the window's test cases: skipped without the test fonts, run
// with the session-only settings, and failed when anything below HOME
// changed by the end, since the window stores nothing of the user's (no
// settings, no dialog history, no last folder). A test case derives from
// it instead of QObject.
class CWindowTestCase : public QObject {
    Q_OBJECT
protected:
    // For a test case whose own initTestCase prepares HOME first: the rest
    // of the frame, at its end.
    void StartWindowTests();

private slots:
    void initTestCase();
    void cleanupTestCase();

private:
    QStringList m_homeBefore;
};

} // namespace kanapix::test
