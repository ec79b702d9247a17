/*
 * Tests the themed message box and yes/no question. The pure width functions are checked against
 * worked numbers. Real dialogs are then built with the test theme to prove that the label and
 * buttons fit, that keys answer the focused button, and that the tab order, captions and centring
 * are right. A scripted answerer installed through platform::setAnswerer stands in for the dialog
 * in some tests and records the prompt it was given; init and cleanup clear it, so the other tests
 * get real dialogs.
 */
#include "platform/Prompt.h"
#include "support/ModalGuard.h"
#include "support/TestTheme.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/MessageDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

using testing::testTheme;

/// The label shows its whole text: it lies inside the dialog and the text
/// needs no more room than the label has.
void verifyNotClipped(QDialog &dialog, QLabel *label)
{
    // The label must lie wholly inside the dialog before its text is measured.
    QVERIFY(dialog.rect().contains(label->geometry()));
    // A 100000-pixel-tall rect lets the wrapped text take as many lines as it needs, so the
    // measured height is what the text really needs at the label's width and alignment.
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(QRect(0, 0, label->width(), 100000),
                                           int(label->alignment()) | Qt::TextWordWrap, label->text());
    QVERIFY2(needed.width() <= label->width(), qPrintable(QStringLiteral("%1 > %2").arg(needed.width()).arg(label->width())));
    QVERIFY2(needed.height() <= label->height(), qPrintable(QStringLiteral("%1 > %2").arg(needed.height()).arg(label->height())));
}

} // namespace

/// The themed message and yes/no question: their sizes, keys, captions and
/// theme.
class TestMessageDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Every test sees the colours and font of testTheme, so the values checked in the theme
        // test come from here.
        ui::setCurrentTheme(testTheme());
        // An empty answerer means no scripted answers, so AskYesNo and ShowMessageDialog show real
        // dialogs unless a test installs one.
        platform::setAnswerer({});
    }
    // Clearing again after each test also drops any answerer lambda that captured a local by
    // reference, such as the seen lists below.
    void cleanup() { platform::setAnswerer({}); }

    void messageWidth_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("textPixels");
        QTest::addColumn<int>("buttonPixels");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("width");
        // Columns: text length, DPI, text pixels, button pixels, screen cap and expected width. An
        // empty text at 96 DPI gives 8 × 0 + 12 = 12, the base the other rows build on.
        QTest::newRow("empty text, 96 DPI") << 0 << 96 << 0 << 0 << 0 << 12;
        // 8 × 40 + 12 = 332, scaled by 144/96 to 498.
        QTest::newRow("40 characters, 144 DPI") << 40 << 144 << 0 << 0 << 0 << 498;
        // 12 × 108/96 = 13.5, which must become 14.
        QTest::newRow("half a pixel rounds up") << 0 << 108 << 0 << 0 << 0 << 14;  // 13.5
        // The measured 500 pixels beat the formula's 92, and the width becomes 500 + 16 = 516.
        QTest::newRow("wide text is never clipped") << 10 << 96 << 500 << 0 << 0 << 516;
        // A 75-pixel button likewise gives 75 + 16 = 91.
        QTest::newRow("never narrower than the button") << 0 << 96 << 0 << 75 << 0 << 91;
        // 332 from the formula exceeds both 300 + 16 and 75 + 16, so the formula wins.
        QTest::newRow("formula when the text fits") << 40 << 96 << 300 << 75 << 0 << 332;
        // 8 × 200 + 12 = 1612 is cut to the cap of 800; a cap of 0 in the other rows leaves their
        // widths as computed.
        QTest::newRow("the screen caps it") << 200 << 96 << 0 << 0 << 800 << 800;
    }
    void messageWidth()
    {
        QFETCH(int, length);
        QFETCH(int, dpi);
        QFETCH(int, textPixels);
        QFETCH(int, buttonPixels);
        QFETCH(int, maxWidth);
        QFETCH(int, width);
        QCOMPARE(ui::messageDialogWidth(length, dpi, textPixels, buttonPixels, maxWidth), width);
    }

    void yesNoWidths_data()
    {
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("textPixels");
        QTest::addColumn<int>("yesLength");
        QTest::addColumn<int>("noLength");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("label");
        QTest::addColumn<int>("yes");
        QTest::addColumn<int>("no");
        // "&Yes" and "&No": 11 per character + 15.
        QTest::newRow("formulas at 96 DPI") << 40 << 200 << 4 << 3 << 96 << 360 << 344 << 59 << 48;
        // At 144 DPI every width is scaled by 1.5: 59 becomes 88.5, rounded to 89, and 360 becomes
        // 540.
        QTest::newRow("formulas at 144 DPI") << 40 << 200 << 4 << 3 << 144 << 540 << 524 << 89 << 72;
        // Here the buttons set the width: 59 + 48 + 32 = 139.
        QTest::newRow("short text keeps room for the buttons") << 5 << 40 << 4 << 3 << 96 << 139 << 55 << 59 << 48;
        // A measured text of 600 pixels becomes the label width, and the dialog is 16 wider.
        QTest::newRow("wide text widens the dialog") << 20 << 600 << 4 << 3 << 96 << 616 << 600 << 59 << 48;
        // Captions of 17 and 7 characters give 202 and 92, and 202 + 92 + 32 = 326; the label gets
        // the dialog width less 16.
        QTest::newRow("long captions") << 30 << 200 << 17 << 7 << 96 << 326 << 310 << 202 << 92;
    }
    void yesNoWidths()
    {
        QFETCH(int, textLength);
        QFETCH(int, textPixels);
        QFETCH(int, yesLength);
        QFETCH(int, noLength);
        QFETCH(int, dpi);
        ui::YesNoMeasure m;
        m.textLength = textLength;
        m.textPixels = textPixels;
        m.yesLength = yesLength;
        m.noLength = noLength;
        const ui::YesNoSizing s = ui::yesNoSizing(m, dpi);
        QTEST(s.dialogWidth, "dialog");
        QTEST(s.labelWidth, "label");
        QTEST(s.yesWidth, "yes");
        QTEST(s.noWidth, "no");
        // Whichever row decides, the label stays within the dialog's two margins.
        QVERIFY(s.labelWidth <= s.dialogWidth - 2 * ui::DialogMargin);
    }

    void messageDialogSizesAndNeverClips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("width");  // 0: only "at least the formula"
        // One capital in place of the first x must still give exactly 498, since the width follows
        // the character count.
        QTest::newRow("40 characters at 144 DPI") << QString(40, QLatin1Char('x')).replace(0, 1, "W") << 144 << 498;
        // A capital W is wider than the 8 pixels per character the formula assumes, so only the
        // no-clipping checks apply.
        QTest::newRow("capitals wider than 8 pixels")
            << QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW") << 96 << 0;
        QTest::newRow("long text wraps on the screen")
            << QStringLiteral("The order could not be written because the stock of one of the products changed. ")
                   .repeated(3)
            << 96 << 0;
        // Text split only by carriage returns must still give lines that the label shows in full.
        QTest::newRow("lines joined by carriage returns")
            << QStringLiteral("First line\rSecond line\rThird line\rFourth line\rFifth line") << 96 << 0;
    }
    void messageDialogSizesAndNeverClips()
    {
        QFETCH(QString, text);
        QFETCH(int, dpi);
        QFETCH(int, width);
        ui::TdlgMessage dialog(nullptr, text, testTheme(dpi));
        if (width)
            QCOMPARE(dialog.width(), width);
        // The formula scaled to the DPI and capped at 800 is a lower bound for every text.
        QVERIFY(dialog.width() >= std::min(ui::scaledToDpi(8 * int(text.size()) + 12, dpi), 800));
        QVERIFY(dialog.height() >= ui::TdlgMessage::DesignHeight);
        verifyNotClipped(dialog, dialog.lblDisplay);
        QVERIFY(dialog.rect().contains(dialog.RzButton1->geometry()));
    }

    void yesNoDialogNeverClips()
    {
        // The six W's make the text wider than its character count suggests.
        const QString text = QStringLiteral("Do you really want to remove all WWWWWW lines from the cart?");
        ui::TdlgYesNo dialog(nullptr, text, 0, QStringLiteral("Continue Shopping"), QStringLiteral("Proceed"),
                             testTheme(144));
        verifyNotClipped(dialog, dialog.lblDisplay);
        QVERIFY(dialog.rect().contains(dialog.cxButton1->geometry()));
        QVERIFY(dialog.rect().contains(dialog.cxButton2->geometry()));
        QVERIFY(!dialog.cxButton1->geometry().intersects(dialog.cxButton2->geometry()));
        // Continue Shopping has 17 characters: 11 × 17 + 15 = 202, scaled by 1.5 to 303.
        QCOMPARE(dialog.cxButton1->width(), ui::scaledToDpi(11 * 17 + 15, 144));
    }

    void emptyMessageAnswersEnterAndEscape_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void emptyMessageAnswersEnterAndEscape()
    {
        QFETCH(int, key);
        QWidget owner;
        owner.resize(900, 700);
        owner.show();
        testing::ModalGuard guard;
        bool pressed = false;
        // The zero-delay timer fires once ShowMessageDialog has entered the dialog's modal loop,
        // so the lambda finds the dialog as the active modal widget.
        QTimer::singleShot(0, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            QVERIFY(modal->focusWidget());
            QVERIFY(modal->rect().contains(modal->focusWidget()->geometry()));
            // With no text, the dialog's only button must hold the focus and lie inside the
            // dialog, so both Enter and Escape reach it.
            QCOMPARE(modal->focusWidget()->objectName(), QStringLiteral("RzButton1"));
            QTest::keyClick(modal->focusWidget(), Qt::Key(key));
            pressed = true;
        });
        ui::ShowMessageDialog(&owner, QString());
        // ShowMessageDialog returning with pressed set shows that the key closed the dialog.
        QVERIFY(pressed);
    }

    void enterAnswersTheFocusedButton_data()
    {
        QTest::addColumn<int>("defaultNo");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("answer");
        // DefaultNo 1 puts the focus on cxButton2, so Enter answers no.
        QTest::newRow("DefaultNo 1, Enter") << 1 << int(Qt::Key_Return) << false;
        QTest::newRow("DefaultNo 0, Enter") << 0 << int(Qt::Key_Return) << true;
        // Any value other than 1 focuses cxButton1, and the keypad Enter answers like Return.
        QTest::newRow("DefaultNo 2 acts as 0") << 2 << int(Qt::Key_Enter) << true;
        // Escape answers no even though the first button has the focus.
        QTest::newRow("Escape") << 0 << int(Qt::Key_Escape) << false;
    }
    void enterAnswersTheFocusedButton()
    {
        QFETCH(int, defaultNo);
        QFETCH(int, key);
        QFETCH(bool, answer);
        QWidget owner;
        owner.resize(900, 700);
        owner.show();
        testing::ModalGuard guard;
        QTimer::singleShot(0, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal && modal->focusWidget());
            QCOMPARE(modal->focusWidget()->objectName(),
                     defaultNo == 1 ? QStringLiteral("cxButton2") : QStringLiteral("cxButton1"));
            QTest::keyClick(modal->focusWidget(), Qt::Key(key));
        });
        QCOMPARE(ui::AskYesNo(&owner, QStringLiteral("Delete this line?"), defaultNo), answer);
    }

    void secondButtonFirstInTabOrder()
    {
        ui::TdlgYesNo dialog(nullptr, QStringLiteral("Sure?"), 1, QString(), QString(), testTheme());
        // cxButton2 comes before cxButton1 in the focus chain.
        QCOMPARE(dialog.cxButton2->nextInFocusChain(), dialog.cxButton1);
        // Walks from the dialog to the first widget that accepts Tab focus, skipping labels and
        // panels; that widget must be cxButton2.
        QWidget *firstTab = dialog.nextInFocusChain();
        while (!(firstTab->focusPolicy() & Qt::TabFocus))
            firstTab = firstTab->nextInFocusChain();
        QCOMPARE(firstTab, dialog.cxButton2);
    }

    void captionsAndScriptedAnswers_data()
    {
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("no");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<int>("scripted");
        QTest::addColumn<bool>("answer");
        const QStringList plain{QStringLiteral("&Yes"), QStringLiteral("&No")};
        const QStringList shop{QStringLiteral("Continue Shopping"), QStringLiteral("Proceed")};
        QTest::newRow("default captions, first") << QString() << QString() << plain << 0 << true;
        QTest::newRow("default captions, second") << QString() << QString() << plain << 1 << false;
        QTest::newRow("own captions, first") << shop[0] << shop[1] << shop << 0 << true;
        QTest::newRow("own captions, second") << shop[0] << shop[1] << shop << 1 << false;
        // A scripted -1, neither choice, counts as no.
        QTest::newRow("closed otherwise") << shop[0] << shop[1] << shop << -1 << false;
        // An empty caption is replaced by its default on its own side only.
        QTest::newRow("only the second replaced") << QString() << QStringLiteral("Later")
                                                  << QStringList{QStringLiteral("&Yes"), QStringLiteral("Later")} << 0
                                                  << true;
    }
    void captionsAndScriptedAnswers()
    {
        QFETCH(QString, yes);
        QFETCH(QString, no);
        QFETCH(QStringList, choices);
        QFETCH(int, scripted);
        QFETCH(bool, answer);
        QList<platform::Prompt> seen;
        platform::setAnswerer([&](const platform::Prompt &p) {
            seen << p;
            return scripted;
        });
        // DefaultNo 1 reaches the prompt as defaultChoice 1, and the answer is true only for
        // choice 0.
        QCOMPARE(ui::AskYesNo(nullptr, QStringLiteral("Minimum order not reached"), 1, yes, no), answer);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, QStringLiteral("question"));
        QCOMPARE(seen[0].text, QStringLiteral("Minimum order not reached"));
        QCOMPARE(seen[0].choices, choices);
        QCOMPARE(seen[0].defaultChoice, 1);

        // The real dialog must show the same captions that the scripted prompt lists.
        ui::TdlgYesNo dialog(nullptr, QStringLiteral("x"), 0, yes, no, testTheme());
        QCOMPARE(dialog.cxButton1->text(), choices[0]);
        QCOMPARE(dialog.cxButton2->text(), choices[1]);
    }

    void messageIsScripted()
    {
        QList<platform::Prompt> seen;
        platform::setAnswerer([&](const platform::Prompt &p) {
            seen << p;
            return 0;
        });
        // A message prompt offers the single choice OK, which the answerer's 0 picks.
        ui::ShowMessageDialog(nullptr, QStringLiteral("Saved."));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, QStringLiteral("message"));
        QCOMPARE(seen[0].choices, QStringList{QStringLiteral("OK")});
    }

    void bothTakeTheThemeWithTheWarningGradient()
    {
        const ui::ThemeValues theme = testTheme();
        ui::TdlgMessage message(nullptr, QStringLiteral("Hello"), theme);
        ui::TdlgYesNo question(nullptr, QStringLiteral("Hello?"), 0, QString(), QString(), theme);
        struct Seen {
            ui::GradientPanel *panel;
            QLabel *label;
            QPushButton *button;
        };
        for (const Seen &s : {Seen{message.Panel, message.lblDisplay, message.RzButton1},
                              Seen{question.Panel, question.lblDisplay, question.cxButton2}}) {
            // Both dialogs use the warning gradient start and stop of the test theme, not its
            // ordinary gradient.
            QCOMPARE(s.panel->startColor(), QColor("#800000"));
            QCOMPARE(s.panel->stopColor(), QColor("#FF0000"));
            QCOMPARE(s.label->font().family(), QStringLiteral("Arial"));
            QCOMPARE(s.button->palette().color(QPalette::Button), QColor("#404337"));
            QCOMPARE(s.button->property("hotColor").value<QColor>(), QColor("#F0B400"));
        }
        QVERIFY(message.windowFlags() & Qt::FramelessWindowHint);
        // The message label must be bold at 13 pixels and the question label 21 pixels.
        QCOMPARE(message.lblDisplay->font().pixelSize(), 13);
        QVERIFY(message.lblDisplay->font().bold());
        QCOMPARE(question.lblDisplay->font().pixelSize(), 21);
    }

    void centredOnTheOwnersWindow()
    {
        QWidget owner;
        owner.setGeometry(100, 80, 700, 500);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        auto *child = new QWidget(&owner);
        // The owner passed is a child widget; the dialog must centre on its top-level window,
        // within 2 pixels to allow for rounding.
        ui::TdlgMessage dialog(child, QStringLiteral("Centred"), testTheme());
        dialog.show();
        const QPoint centre = dialog.frameGeometry().center();
        QVERIFY2((centre - owner.frameGeometry().center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }
};

QTEST_MAIN(TestMessageDialogs)
#include "tst_messagedialogs.moc"
