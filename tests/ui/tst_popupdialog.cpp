/*
 * Tests the pop-up question dialog. prepare puts a question into the label and each non-empty
 * answer onto the button at the same position. The tests also check the dialog's theme and fixed
 * size, and that ampersands in the text survive as visible characters. The last test seeds a
 * parameters row, runs ShowPopUpDialog on it and checks that no window or modal dialog is left
 * behind.
 */
#include "data/MainData.h"
#include "support/DrawnText.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"
#include "support/TestTheme.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/PopUpDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using testing::testTheme;

/// The shop's pop-up question: prepared from the parameters row, never shown.
class TestPopUpDialog : public QObject
{
    Q_OBJECT

private slots:
    // Set once for the whole class, since no test here changes the current theme.
    void initTestCase() { ui::setCurrentTheme(testTheme()); }

    void preparedWithTheQuestionAndNonEmptyAnswers()
    {
        ui::TdlgPopUp dialog(nullptr, testTheme());
        dialog.cxButton2->setText(QStringLiteral("design"));
        // The second answer is empty, so prepare leaves the second button with the text set just
        // above.
        dialog.prepare(QStringLiteral("Gift wrap?"), {QStringLiteral("Yes"), QString(), QStringLiteral("No")});
        QCOMPARE(dialog.lblDisplay->text(), QStringLiteral("Gift wrap?"));
        QCOMPARE(dialog.cxButton1->text(), QStringLiteral("Yes"));
        QCOMPARE(dialog.cxButton2->text(), QStringLiteral("design"));  // empty answer: left alone
        QCOMPARE(dialog.cxButton3->text(), QStringLiteral("No"));
        QCOMPARE(dialog.Panel->startColor(), QColor("#800000"));
        QCOMPARE(dialog.Panel->stopColor(), QColor("#FF0000"));
        QCOMPARE(dialog.lblDisplay->font().family(), QStringLiteral("Arial"));
        QCOMPARE(dialog.cxButton4->palette().color(QPalette::Button), QColor("#404337"));
        // The dialog keeps a fixed size.
        QCOMPARE(dialog.size(), QSize(479, 363));
    }

    void answersKeepTheirAmpersands()
    {
        ui::TdlgPopUp dialog(nullptr, testTheme());
        dialog.prepare(QStringLiteral("Pick & pack?"), {QStringLiteral("Pick & pack"), QStringLiteral("R&D only")});
        // withoutMnemonics strips shortcut markers, so this passes only if the typed ampersand
        // still shows as a literal "&".
        QCOMPARE(testing::withoutMnemonics(dialog.cxButton1->text()), QStringLiteral("Pick & pack"));
        QCOMPARE(testing::withoutMnemonics(dialog.cxButton2->text()), QStringLiteral("R&D only"));
        QCOMPARE(testing::drawnText(dialog.lblDisplay), QStringLiteral("Pick & pack?"));
        // swallowedAmpersands lists every text in the dialog whose ampersand would vanish; on
        // failure they are printed one per line.
        QVERIFY2(testing::swallowedAmpersands(&dialog).isEmpty(), qPrintable(testing::swallowedAmpersands(&dialog).join('\n')));
    }

    void fromTheParametersRowAndNeverShown()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        const qint64 region = tdb.insert("jos_country", {{"country_name", "Belgium"}});
        // The parameters row is keyed by the region's id and carries the question and two answers.
        tdb.insert("jos_qel_parameters", {{"ID", region}, {"klantNaam", "Shop"}, {"popupvraag", "Gift wrap?"},
                                          {"optie1", "Yes"}, {"optie2", "No"}});
        data::TMainData mainData;
        QVERIFY(testing::connectTo(*mainData.MyConnection, tdb));
        mainData.dbParameters->open();
        // Counting top-level widgets before and after shows whether ShowPopUpDialog left its
        // dialog alive.
        const int before = QApplication::topLevelWidgets().size();
        // Called with no answerer and no parent, yet it must return, leaving no modal widget
        // active.
        ui::ShowPopUpDialog(nullptr);
        QCOMPARE(QApplication::topLevelWidgets().size(), before);  // freed again
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestPopUpDialog)
#include "tst_popupdialog.moc"
