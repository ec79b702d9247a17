/*
 * Checks the base screen frame TfrmQelFrame: where its Back button sits, how Back reaches the
 * window, whether closing is allowed, that the key handlers do nothing, that drawNow paints at
 * once, and that grid edit errors reach the user. TabHost stands in for the window and counts the
 * user events posted to it. RefusingFrame and DrawingFrame override or expose frame members, and
 * PaintCounter counts a label's paint events through an event filter. Each slot builds its own
 * widgets. failedGridEditReachesTheUser also needs a test database, and it routes prompts through
 * platform::setAnswerer until it clears the answerer at its end.
 */
#include "ui/common/QelFrame.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

/// Stands in for the main window: counts the close-tab requests it gets.
class TabHost : public QWidget
{
public:
    // Counts events of the close-tab type only; otherPosted counts every other event in the user
    // range, so a test can show that the frame posted nothing else.
    int closeRequests = 0;
    int otherPosted = 0;

protected:
    bool event(QEvent *e) override
    {
        // The close-tab type is tested before the user-range check, so a close request is counted
        // once and never also as another posted event.
        if (e->type() == ui::CloseTabEvent::WM_CLOSETAB)
            ++closeRequests;
        else if (e->type() >= QEvent::User)
            ++otherPosted;
        // Passing the event on keeps the host's normal handling, such as show, paint and resize.
        return QWidget::event(e);
    }
};

/// A frame that keeps its tab open, as the special-tables screen may.
class RefusingFrame : public ui::TfrmQelFrame
{
public:
    using TfrmQelFrame::TfrmQelFrame;
    // Forces AllowChange to false whatever the caller passed in; the test calls it through a base
    // reference, so the override must be reached by virtual dispatch.
    void TabSheetClosing(QObject *, bool &AllowChange) override { AllowChange = false; }
};

/// A frame that draws itself at once, as a screen does while the server works.
class DrawingFrame : public ui::TfrmQelFrame
{
public:
    using TfrmQelFrame::TfrmQelFrame;
    using TfrmQelFrame::drawNow;
};

/// Counts a widget's paint events.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    // Counts without consuming anything: the bool converts to 0 or 1, and returning false lets the
    // label still paint.
    bool eventFilter(QObject *, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

/// The base frame: Back posts one close-tab request, closing is allowed
/// unless a frame refuses, and the key operations do nothing.
class TestQelFrame : public QObject
{
    Q_OBJECT

private slots:
    // The button is found by object name and must be the same pointer as the public member. After
    // a 600x400 resize, its right and bottom edges must each lie less than 20 pixels inside the
    // frame, which proves it is anchored bottom-right rather than placed at a fixed spot.
    void backButtonSitsBottomRight()
    {
        ui::TfrmQelFrame frame;
        QPushButton *back = frame.findChild<QPushButton *>(QStringLiteral("btnSluiten"));
        QVERIFY(back);
        QCOMPARE(back, frame.btnSluiten);
        QCOMPARE(back->text(), QStringLiteral("Back (F5)"));
        QCOMPARE(back->size(), QSize(75, 25));
        frame.resize(600, 400);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // For a 600-wide frame, this accepts a right edge from 581 to 599.
        QVERIFY(back->geometry().right() < 600 && back->geometry().right() > 600 - 20);
        QVERIFY(back->geometry().bottom() < 400 && back->geometry().bottom() > 400 - 20);
        QCOMPARE(frame.font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(frame.font().pixelSize(), 12);
    }

    // drawNow must lay out and paint the label exactly once, synchronously, without running queued
    // work; that queued work is a lambda posted before the call. Only a later processEvents may
    // run the lambda, and that must not add a second paint.
    void drawNowDrawsOnceAndRunsNothingElse()
    {
        TabHost host;
        host.resize(600, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Flushes the host's own start-up work, so the queue afterwards holds only what this test
        // posts.
        QCoreApplication::processEvents();

        auto *frame = new DrawingFrame(&host);
        auto *layout = new QVBoxLayout(frame);
        auto *label = new QLabel(QStringLiteral("Rows follow"), frame);
        layout->addWidget(label);
        PaintCounter counter;
        // The filter goes on before the frame is shown, so every paint of the label is counted,
        // including any triggered by show().
        label->installEventFilter(&counter);
        frame->setGeometry(host.rect());
        frame->show();
        bool otherWorkRan = false;
        // Queued on the host, the lambda runs only when the event loop handles posted events; it
        // reveals whether drawNow pumped the loop.
        QMetaObject::invokeMethod(&host, [&] { otherWorkRan = true; }, Qt::QueuedConnection);

        frame->drawNow();
        QCOMPARE(counter.paints, 1);
        // With a 600-wide frame, a label wider than 500 pixels shows that the layout ran before
        // the single paint.
        QVERIFY(label->width() > 500);  // laid out before it was drawn
        QVERIFY(!otherWorkRan);
        QCoreApplication::processEvents();
        QVERIFY(otherWorkRan);
        QCOMPARE(counter.paints, 1);  // what showing it queued did not draw it again
    }

    // The frame sits under an intermediate page, so its close request must reach the window above
    // the page and not merely its direct parent.
    void backPostsExactlyOneCloseRequest()
    {
        TabHost host;
        auto *page = new QWidget(&host);  // the tab page between window and frame
        auto *frame = new ui::TfrmQelFrame(page);
        host.resize(800, 600);
        page->resize(800, 600);
        frame->resize(800, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::mouseClick(frame->btnSluiten, Qt::LeftButton);
        QCOMPARE(host.closeRequests, 0);  // posted, not sent
        QCoreApplication::sendPostedEvents();
        QCOMPARE(host.closeRequests, 1);
        // A second flush delivers nothing new, so one click yields exactly one request.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(host.closeRequests, 1);
    }

    // The base method must set AllowChange to true even when it arrives false; the refusing
    // override must turn a true into false.
    void closingIsAllowedUnlessTheFrameRefuses()
    {
        ui::TfrmQelFrame plain;
        // Starting from false proves that the base method actively grants closing rather than
        // leaving the value untouched.
        bool allow = false;
        plain.TabSheetClosing(&plain, allow);
        QVERIFY(allow);

        RefusingFrame refusing;
        ui::TfrmQelFrame &asBase = refusing;
        allow = true;
        asBase.TabSheetClosing(&refusing, allow);
        QVERIFY(!allow);
    }

    // Sends F3, calls each listed action with the frame as sender and then calls Initialize;
    // afterwards, nothing may have been posted to the host, and the frame must still be visible.
    void keyOperationsDoNothing()
    {
        TabHost host;
        auto *frame = new ui::TfrmQelFrame(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        frame->setFocus();
        QTest::keyClick(frame, Qt::Key_F3);
        // Pointers to member functions let one loop call each handler on the frame with the frame
        // itself as the sender argument.
        for (auto op : {&ui::TfrmQelFrame::ActionFk1, &ui::TfrmQelFrame::ActionFk2, &ui::TfrmQelFrame::ActionFk3,
                        &ui::TfrmQelFrame::ActionFk4, &ui::TfrmQelFrame::ActionFk6, &ui::TfrmQelFrame::ActionFk7,
                        &ui::TfrmQelFrame::ActionFk8, &ui::TfrmQelFrame::ActionFk9, &ui::TfrmQelFrame::ActionFk10,
                        &ui::TfrmQelFrame::ActionFk11, &ui::TfrmQelFrame::ActionFk12, &ui::TfrmQelFrame::ActionSk1,
                        &ui::TfrmQelFrame::ActionSk2, &ui::TfrmQelFrame::ActionSk3, &ui::TfrmQelFrame::ActionSk8})
            (frame->*op)(frame);
        frame->Initialize();
        // Delivers anything the calls posted, so the counts below reflect it.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(host.closeRequests, 0);
        QCOMPARE(host.otherPosted, 0);
        QVERIFY(frame->isVisible());
    }

    // Needs a live test database. Beta's name is edited through the model, and its row is then
    // deleted behind the model's back. Moving to row 0 posts the edit, which fails; the guard
    // installed by guardModel shows the row-gone text, and the model drops the row. guarded must
    // also catch a DataError from a handler, return false and show its message.
    void failedGridEditReachesTheUser()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        for (const char *n : {"Alpha", "Beta"})
            tdb.insert(QStringLiteral("jos_country"), {{"country_name", n}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        data::Dataset countries(&conn, QStringLiteral("dbCountry"));
        countries.setSql(QStringLiteral("SELECT country_id, country_name FROM jos_country ORDER BY country_name"));
        countries.setUpdateTable(QStringLiteral("jos_country"));
        countries.open();
        data::DatasetModel model(&countries);
        QStringList shown;
        // The answerer records each prompt's text and answers 0, so no real dialog blocks the
        // test.
        platform::setAnswerer([&](const platform::Prompt &p) {
            shown << p.text;
            return 0;
        });
        {
            ui::TfrmQelFrame frame;
            frame.guardModel(&model);
            // ORDER BY country_name puts Alpha at row 0, so index(1, 1) is Beta's name column.
            QVERIFY(model.setData(model.index(1, 1), QStringLiteral("Beta 2")));
            // The comparison with an empty QString treats an empty result from exec as success.
            QCOMPARE(tdb.exec(QStringLiteral("DELETE FROM jos_country WHERE country_name = 'Beta'")), QString());
            // Moving to another row posts the edit; its row is gone.
            model.setCurrentRow(0);
            QCOMPARE(shown, QStringList{data::Dataset::rowGoneText()});
            QCOMPARE(model.rowCount(), 1);
            // A handler of the screen: the error is told, not thrown into Qt.
            QVERIFY(!frame.guarded([] { throw data::DataError(QStringLiteral("x"), QStringLiteral("It failed.")); }));
            QCOMPARE(shown.last(), QStringLiteral("It failed."));
        }
        // The shared data source outlives the screen: no dangling guard.
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("Alpha 2")));
        // The answerer captures the local list by reference, so it is cleared before that list
        // goes out of scope.
        platform::setAnswerer({});
    }
};

QTEST_MAIN(TestQelFrame)
#include "tst_qelframe.moc"
