/*
 * Brackets a window test case between two FolderSnapshot lists of HOME, and fails it when they
 * differ.
 */
#include "support/WindowTestCase.h"

#include "app/SessionOnlySettings.h"
#include "support/AppTestSupport.h"

#include <QTest>

namespace kanapix::test {

void CWindowTestCase::StartWindowTests()
{
    // Taken before Apply(), so that anything written by that call shows as a change too.
    m_homeBefore = FolderSnapshot(qEnvironmentVariable("HOME"));
    CSessionOnlySettings::Apply();
}

void CWindowTestCase::initTestCase()
{
    if (!TestFontsInstalled())
        QSKIP("the IPA fonts and DejaVu Sans are not installed");
    StartWindowTests();
}

void CWindowTestCase::cleanupTestCase()
{
    QCOMPARE(FolderSnapshot(qEnvironmentVariable("HOME")), m_homeBefore);
}

} // namespace kanapix::test
