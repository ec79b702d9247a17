/*
 * Checks the region chooser. ui::regionChoices strips leading pseudo entries from the selector's
 * list and reports how many it removed. ui::ShowRegionDialog offers the remaining entries, either
 * through a scripted platform prompt or a real modal TdlgRegion, then sets the combo box and runs
 * the change callback. The Selector helper owns the combo box and records each change callback
 * together with the text visible at that moment. init installs the test theme before every slot,
 * and cleanup clears any scripted answerer.
 */
#include "platform/Prompt.h"
#include "support/ModalGuard.h"
#include "support/TestTheme.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/RegionDialog.h"
#include "ui/common/ThemeRule.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

using testing::testTheme;

/// A selector as the main window fills it, whose change (as the main
/// window wires it to its own signal too) is counted.
struct Selector {
    // Filled with the main window's entries; a chosen row must become its current index.
    QComboBox box;
    // Number of times the change callback ran; the tests expect one for a pick and none for a
    // cancel.
    int changes = 0;
    // Text of the box at each change, which shows whether the box was updated before the callback
    // ran.
    QStringList seenTexts;
    // A std::function so it can be handed to ShowRegionDialog, which calls it in the same way the
    // main window would.
    std::function<void()> change = [this] {
        ++changes;
        seenTexts << box.currentText();
    };

    explicit Selector(const QStringList &entries)
    {
        box.addItems(entries);
        // Runs before the connect, so filling and presetting the box adds no counted change.
        box.setCurrentIndex(0);
        // The box's own signal also runs change. A dialog that both set the index and called the
        // callback itself would therefore count two, where the tests expect one.
        QObject::connect(&box, &QComboBox::currentIndexChanged, &box, [this] { change(); });
    }
};

} // namespace

/// The region chooser: which entries it offers and what OK, a double-click
/// and Cancel do to the main window's selector.
class TestRegionDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { ui::setCurrentTheme(testTheme()); }
    void cleanup() { platform::setAnswerer({}); }

    // An All entry is dropped only in first place; a Multiple entry is dropped only right after
    // it, or first. Any later pseudo entry stays, and removed is how many were dropped.
    void leadingPseudoEntriesGo_data()
    {
        QTest::addColumn<QStringList>("selector");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<int>("removed");
        // Both leading pseudo entries go, which leaves the two real regions and a count of 2.
        QTest::newRow("regions") << QStringList{"All Regions", "Multiple Regions", "A", "B"} << QStringList{"A", "B"} << 2;
        QTest::newRow("customers") << QStringList{"All Customers", "Multiple Customers", "X"} << QStringList{"X"} << 2;
        QTest::newRow("only all regions") << QStringList{"All Regions", "A"} << QStringList{"A"} << 1;
        QTest::newRow("multiple regions first") << QStringList{"Multiple Regions", "A"} << QStringList{"A"} << 1;
        // The first entry goes and A stops the scan, so the Multiple entry further down is offered
        // and the count is 1.
        QTest::newRow("pseudo entry further down stays")
            << QStringList{"All Regions", "A", "Multiple Regions", "B"} << QStringList{"A", "Multiple Regions", "B"} << 1;
        // The order of the checks matters here: the first entry is not an All entry, so only the
        // Multiple entry goes. The All entry behind it then stays, giving 1.
        QTest::newRow("checked in their order") << QStringList{"Multiple Customers", "All Customers", "A"}
                                                << QStringList{"All Customers", "A"} << 1;
        QTest::newRow("no real region") << QStringList{"All Regions", "Multiple Regions"} << QStringList{} << 2;
        // A list without pseudo entries is offered unchanged and in its own order, with nothing
        // removed.
        QTest::newRow("plain list") << QStringList{"B", "A"} << QStringList{"B", "A"} << 0;
    }
    void leadingPseudoEntriesGo()
    {
        QFETCH(QStringList, selector);
        QFETCH(QStringList, offered);
        QFETCH(int, removed);
        // Starting at -1 shows that regionChoices writes the count even when it is 0.
        int gone = -1;
        QCOMPARE(ui::regionChoices(selector, &gone), offered);
        QCOMPARE(gone, removed);
    }

    // answer is a row of the offered list, and -1 cancels. selected is the box's text afterwards,
    // and changes counts the callback runs.
    void scriptedChoice_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("changes");
        const QStringList regions{"All Regions", "Multiple Regions", "A", "B"};
        QTest::newRow("OK on B") << regions << QStringList{"A", "B"} << 1 << "B" << 1;
        QTest::newRow("OK on A") << regions << QStringList{"A", "B"} << 0 << "A" << 1;
        QTest::newRow("Cancel") << regions << QStringList{"A", "B"} << -1 << "All Regions" << 0;
        // With nothing offered, even an answer of 0 leaves the selection and the count untouched.
        QTest::newRow("empty list") << QStringList{"All Regions", "Multiple Regions"} << QStringList{} << 0
                                    << "All Regions" << 0;
        // Two identical texts, so only the chosen row index, not a search by text, picks the right
        // one.
        QTest::newRow("same text twice picks the chosen row")
            << QStringList{"All Regions", "Gent", "Gent"} << QStringList{"Gent", "Gent"} << 1 << "Gent" << 1;
    }
    void scriptedChoice()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, offered);
        QFETCH(int, answer);
        QFETCH(QString, selected);
        QFETCH(int, changes);
        Selector selector(entries);
        QList<platform::Prompt> seen;
        platform::setAnswerer([&](const platform::Prompt &p) {
            seen << p;
            return answer;
        });
        // The scripted answerer returns at once, so the call completes before the checks below.
        ui::ShowRegionDialog(&selector.box, selector.change, nullptr);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, QStringLiteral("region"));
        QCOMPARE(seen[0].choices, offered);
        QCOMPARE(selector.box.currentText(), selected);
        QCOMPARE(selector.changes, changes);
        if (changes) {
            // The change saw the new text, and the row chosen, not its twin.
            QCOMPARE(selector.seenTexts, QStringList{selected});
            // Offered entries are the tail of the list after the removed ones. For example, {All
            // Regions, Gent, Gent} with answer 1 gives 3 - 2 + 1 = 2, the second Gent.
            QCOMPARE(selector.box.currentIndex(), entries.size() - offered.size() + answer);
        }
    }

    // Drives a real modal dialog: OK and a double-click on B select B with one change. Cancel, or
    // OK with nothing picked, keep All Regions and add no change.
    void realDialogOkDoubleClickAndCancel_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("changes");
        QTest::newRow("OK on B") << "ok" << "B" << 1;
        QTest::newRow("double-click on B") << "double" << "B" << 1;
        QTest::newRow("Cancel after picking B") << "cancel" << "All Regions" << 0;
        QTest::newRow("OK with nothing picked") << "okNothing" << "All Regions" << 0;
    }
    void realDialogOkDoubleClickAndCancel()
    {
        QFETCH(QString, action);
        QFETCH(QString, selected);
        QFETCH(int, changes);
        QWidget owner;
        owner.resize(800, 600);
        owner.show();
        Selector selector({"All Regions", "Multiple Regions", "A", "B"});
        testing::ModalGuard guard;
        bool acted = false;
        // A zero-delay timer fires once the dialog's modal loop is running, so the lambda can find
        // the dialog as the active modal widget and act on it.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<ui::TdlgRegion *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Two items, because the two leading pseudo entries were removed from the four.
            QCOMPARE(dialog->Regions->count(), 2);
            QListWidgetItem *b = dialog->Regions->item(1);
            QCOMPARE(b->text(), QStringLiteral("B"));
            acted = true;
            if (action == "double") {
                const QRect r = dialog->Regions->visualItemRect(b);
                // A click selects B, and the double-click then accepts it; the return skips the
                // button press below.
                QTest::mouseClick(dialog->Regions->viewport(), Qt::LeftButton, {}, r.center());
                QTest::mouseDClick(dialog->Regions->viewport(), Qt::LeftButton, {}, r.center());
                return;
            }
            // okNothing leaves no current item, so OK accepts with nothing picked.
            if (action != "okNothing")
                dialog->Regions->setCurrentItem(b);
            // cxButton2 is the cancelling button and cxButton1 the accepting one, as the expected
            // outcomes show.
            QTest::mouseClick(action == "cancel" ? dialog->cxButton2 : dialog->cxButton1, Qt::LeftButton);
        });
        ui::ShowRegionDialog(&selector.box, selector.change, &owner);
        // Proves that the timer ran inside the modal loop, so the checks in the lambda were made.
        QVERIFY(acted);
        QCOMPARE(selector.box.currentText(), selected);
        QCOMPARE(selector.changes, changes);
    }

    // The dialog is built directly with the test theme. Its panel gradient, label colours and
    // fonts, button colour, list font, themed delegate, row height, fixed texts and size are then
    // checked.
    void takesTheTheme()
    {
        ui::TdlgRegion dialog(nullptr, {"A", "B", "C"}, testTheme());
        QCOMPARE(dialog.Panel->startColor(), QColor("#101010"));
        QCOMPARE(dialog.Panel->stopColor(), QColor("#202020"));
        for (QLabel *label : {dialog.cxLabel1, dialog.cxLabel2}) {
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor("#374340"));
            QCOMPARE(label->font().family(), QStringLiteral("Arial"));
        }
        QCOMPARE(dialog.cxButton1->palette().color(QPalette::Button), QColor("#404337"));
        QCOMPARE(dialog.Regions->font().family(), QStringLiteral("Arial"));
        QVERIFY(qobject_cast<ui::ThemedItemDelegate *>(dialog.Regions->itemDelegate()));
        // The themed delegate sets the row height, so the first row's size hint equals the
        // dialog's ItemHeight constant.
        QCOMPARE(dialog.Regions->sizeHintForRow(0), ui::TdlgRegion::ItemHeight);
        QCOMPARE(dialog.cxLabel1->text(), QStringLiteral("First please choose a region :"));
        QCOMPARE(dialog.cxLabel2->text(), QStringLiteral("Double-Click a region for fast selection."));
        QCOMPARE(dialog.size(), QSize(496, 505));
    }
};

QTEST_MAIN(TestRegionDialog)
#include "tst_regiondialog.moc"
