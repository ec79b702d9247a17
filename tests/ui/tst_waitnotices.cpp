/*
 * Checks the two wait notices. dlgPatience returns one TdlgPatience for the whole run; it stays
 * hidden until showOver centres it on an owner and puts it on screen synchronously, and hiding it
 * keeps the instance. TdlgProcessing shows itself from its constructor and leaves no modal widget
 * behind once destroyed. The theme is set once in initTestCase because the patience notice is
 * shared across the run.
 */
#include "support/TestTheme.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/WaitNotices.h"

#include <QLabel>
#include <QWindow>
#include <QtTest>

using testing::testTheme;

/// The two wait notices: one for the whole run, one while an order is
/// written; both on the screen before the caller goes on.
class TestWaitNotices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::setCurrentTheme(testTheme()); }

    void patienceIsOneNoticeForTheRun()
    {
        ui::TdlgPatience *notice = ui::dlgPatience();
        QVERIFY(notice);
        // A second call gives the same pointer, so callers share one notice.
        QCOMPARE(ui::dlgPatience(), notice);
        QCOMPARE(notice->lblPreparing->text(), QStringLiteral("One moment..  preparing....."));
        QCOMPARE(notice->lblSeconds->text(), QStringLiteral("(60 seconds)"));
        QCOMPARE(notice->size(), QSize(500, 219));
        QVERIFY(notice->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(notice->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(notice->lblPreparing->font().family(), QStringLiteral("Arial"));
        QVERIFY(!notice->isVisible());

        QWidget owner;
        owner.setGeometry(50, 40, 700, 500);
        owner.show();
        // Shows the notice over the owner's window; the checks below are made at once, without
        // processing events in between.
        notice->showOver(&owner);
        // Shown and on the screen at once, without waiting for the event loop.
        QVERIFY(notice->isVisible());
        QVERIFY(notice->windowHandle() && notice->windowHandle()->isExposed());
        // The Manhattan distance between the centres may be at most 2 pixels, which allows for
        // rounding when the sizes differ by an odd amount.
        QVERIFY((notice->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 2);
        notice->hide();
        // Hiding does not discard the shared notice; later calls still get the same one.
        QCOMPARE(ui::dlgPatience(), notice);
    }

    void processingShowsItselfOnCreation()
    {
        QWidget owner;
        owner.resize(800, 600);
        owner.show();
        {
            // Built on the stack, so its destructor runs at the end of this block.
            ui::TdlgProcessing processing(&owner, ui::currentTheme());
            QVERIFY(processing.isVisible());
            QVERIFY(processing.windowHandle() && processing.windowHandle()->isExposed());
            QCOMPARE(processing.InfoLabel->text(),
                     QStringLiteral("Please be patient while your order is being processed...."));
            QCOMPARE(processing.size(), QSize(660, 136));
            QCOMPARE(processing.InfoLabel->font().family(), QStringLiteral("Arial"));
            // Its panel keeps the colours it was designed with.
            QVERIFY(processing.Panel->startColor().isValid());
            QVERIFY(processing.Panel->startColor() != QColor("#101010"));
            QVERIFY(processing.Panel->startColor() != QColor("#800000"));
        }
        // No modal widget remains after the notice is destroyed, so the application is not left in
        // a modal state.
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestWaitNotices)
#include "tst_waitnotices.moc"
