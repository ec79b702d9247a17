/*
 * Tests the login splash form and its helpers without a database: placement through
 * splashPosition, the title through loginTitle, the picture choice, the WEB screen-size labels and
 * the ways the form gives up. settings builds each SplashSettings for a 1920 by 1080 screen, using
 * the temporary folder as the working folder where pictures writes the edition's JPG file. A
 * form's outcome starts empty and becomes "exit" when the user gives up, and the window passed
 * third in the form's second argument then gets "exit" as its title.
 */
#include "app/ConnectionStep.h"
#include "app/SplashForm.h"
#include "app/StartUp.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace app;

/// The login form without a database: placement, title, pictures, the
/// WEB labels and giving up.
class TestSplashForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    SplashSettings settings(const QString &code = "ovrelshop") const
    {
        SplashSettings s;
        s.editionCode = code;
        s.screen = QRect(0, 0, 1920, 1080);
        s.workingFolder = m_dir.path();
        return s;
    }

private slots:
    // pictures writes files into this folder, so every test depends on it existing.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void placement_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("web");
        QTest::addColumn<QPoint>("position");
        // Horizontally, the rows expect 1920 to give 660 and 1280 to give 340, with the width
        // growing with dpi (585 at 120, 510 at 144). The screen's left edge is added, so the
        // second screen gives 1920 + 660 = 2580.
        QTest::newRow("full HD") << QRect(0, 0, 1920, 1080) << 96 << false << QPoint(660, 122);
        QTest::newRow("odd height rounds down") << QRect(0, 0, 1921, 1081) << 96 << false << QPoint(660, 122);
        QTest::newRow("dpi 120") << QRect(0, 0, 1920, 1080) << 120 << false << QPoint(585, 18);
        QTest::newRow("dpi 144 would be above the top") << QRect(0, 0, 1920, 1080) << 144 << false << QPoint(510, 0);
        // A position that would lie above the screen top is clamped to the top.
        QTest::newRow("low screen") << QRect(0, 0, 1280, 800) << 96 << false << QPoint(340, 0);
        // In WEB mode the clamped position sits one pixel lower. Height 867 still clamps to 1,
        // while 868 gives 16.
        QTest::newRow("WEB on a low screen") << QRect(0, 0, 1280, 800) << 96 << true << QPoint(340, 1);
        QTest::newRow("WEB at 867") << QRect(0, 0, 1280, 867) << 96 << true << QPoint(340, 1);
        QTest::newRow("WEB at 868") << QRect(0, 0, 1280, 868) << 96 << true << QPoint(340, 16);
        QTest::newRow("WEB on a high screen") << QRect(0, 0, 1920, 1080) << 96 << true << QPoint(660, 122);
        // A screen narrower than the form clamps x to the screen's left edge.
        QTest::newRow("narrow screen") << QRect(0, 0, 500, 1080) << 96 << false << QPoint(0, 122);
        QTest::newRow("second screen") << QRect(1920, 0, 1920, 1080) << 96 << false << QPoint(2580, 122);
        // The top clamp uses the screen's own top, 1080, not 0.
        QTest::newRow("screen below another") << QRect(0, 1080, 1280, 800) << 96 << false << QPoint(340, 1080);
    }

    void placement()
    {
        QFETCH(QRect, screen);
        QFETCH(int, dpi);
        QFETCH(bool, web);
        QFETCH(QPoint, position);
        QCOMPARE(splashPosition(screen, dpi, web), position);
    }

    void title_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("LoginTitle");
        QTest::addColumn<QString>("title");
        QTest::newRow("ovrelshop") << "ovrelshop" << "" << "OvrelShop";
        // The rows expect the text before the first "shop", capitalized, plus "Shop". When that
        // text is empty or there is no "shop", only the first letter is used, as in ZShop and
        // SShop.
        QTest::newRow("without shop") << "zeradivud" << "" << "ZShop";
        QTest::newRow("shop twice") << "myshopshop" << "" << "MyShop";
        QTest::newRow("shop first") << "shopper" << "" << "SShop";
        // A login title that is set replaces the derived one.
        QTest::newRow("own title") << "ovrelshop" << "Ovrel Online" << "Ovrel Online";
    }

    void title()
    {
        QFETCH(QString, code);
        QFETCH(QString, LoginTitle);
        QFETCH(QString, title);
        QCOMPARE(loginTitle(code, LoginTitle), title);
        SplashSettings s = settings(code);
        s.LoginTitle = LoginTitle;
        TSplashForm form(s, {});
        // The label must show the same title that loginTitle returns.
        QCOMPARE(form.Prog()->text(), title);
    }

    void titleSize()
    {
        SplashSettings s = settings();
        s.LoginTitle = "Ovrel Online";
        s.LoginTitleSize = 24;
        TSplashForm own(s, {});
        QCOMPARE(own.Prog()->font().pointSize(), 24);
        TSplashForm derived(settings(), {});
        // Without a set size, the derived title uses a 38-pixel font, while a set size is given in
        // points.
        QCOMPARE(derived.Prog()->font().pixelSize(), 38);
        // The size applies to the derived title as well.
        SplashSettings sizeOnly = settings();
        sizeOnly.LoginTitleSize = 30;
        TSplashForm sized(sizeOnly, {});
        QCOMPARE(sized.Prog()->text(), QStringLiteral("OvrelShop"));
        QCOMPARE(sized.Prog()->font().pointSize(), 30);
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("LoginPicture");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << "" << true << "";
        QTest::newRow("built-in") << "Truck" << true << "Truck";
        // The built-in name matches in any letter case and is shown in its own spelling. With no
        // file at all, this shows that built-ins need no file.
        QTest::newRow("built-in in other case") << "warehouse" << false << "Warehouse";
        // An unknown name shows nothing, even when the edition's file exists.
        QTest::newRow("unknown") << "Castle" << true << "";
        // "File" loads the edition's JPG from the working folder and shows nothing when that file
        // is missing.
        QTest::newRow("file") << "File" << true << "File";
        QTest::newRow("file missing") << "File" << false << "";
    }

    void pictures()
    {
        QFETCH(QString, LoginPicture);
        QFETCH(bool, fileExists);
        QFETCH(QString, shown);
        // The rows share one folder, so the two codes keep the file written for one row from
        // satisfying the "missing" rows.
        const QString code = fileExists ? "picshop" : "nopicshop";
        if (fileExists) {
            QImage img(40, 30, QImage::Format_RGB32);
            img.fill(Qt::blue);
            QVERIFY(img.save(m_dir.filePath(code + ".jpg"), "JPG"));
        }
        SplashSettings s = settings(code);
        s.LoginPicture = LoginPicture;
        TSplashForm form(s, {});
        QCOMPARE(form.shownPicture(), shown);
        int visible = 0;
        for (QLabel *l : form.findChildren<QLabel *>()) {
            // Picture labels are marked by a pictureName property, and at most one may be visible
            // at a time.
            if (l->property("pictureName").isValid() && !l->isHidden()) {
                ++visible;
                QVERIFY(!l->pixmap().isNull());  // the one shown is drawn
            }
        }
        QCOMPARE(visible, shown.isEmpty() ? 0 : 1);
    }

    void builtInPicturesAreDrawn()
    {
        for (const QString &name : builtInLoginPictures())
            QVERIFY2(!builtInLoginPicture(name).isNull(), qPrintable(name));
        // An unknown name gives a null picture.
        QVERIFY(builtInLoginPicture("Castle").isNull());
    }

    void webShowsTheScreenSize()
    {
        SplashSettings s = settings();
        s.screen = QRect(0, 0, 1280, 800);
        s.web = true;
        TSplashForm web(s, {});
        QCOMPARE(web.findChild<QLabel *>("lblWidth")->text(), QStringLiteral("1280"));
        // The height is padded with a leading blank to four characters.
        QCOMPARE(web.findChild<QLabel *>("lblHeight")->text(), QStringLiteral(" 800"));
        QVERIFY(!web.findChild<QLabel *>("lblHeight")->isHidden());
        QCOMPARE(web.pos(), QPoint(340, 1));
        s.web = false;
        TSplashForm plain(s, {});
        QVERIFY(plain.findChild<QLabel *>("lblWidth")->isHidden());
    }

    void designState()
    {
        QWidget main;
        // The form puts its title in front of the main window's existing title.
        main.setWindowTitle(" 1.61.4 User  : ");
        TSplashForm form(settings(), {nullptr, nullptr, &main});
        QCOMPARE(main.windowTitle(), QStringLiteral("OvrelShop 1.61.4 User  : "));
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(form.size(), QSize(350, 535));
        QCOMPARE(form.PasswordEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(form.OptiePanel()->isHidden());
        QVERIFY(form.lblLoginStatus()->isHidden());
        QCOMPARE(form.cxLabel2()->text(), statusAttempting());
        form.setConnectionStatus(statusConnected());
        QCOMPARE(form.cxLabel2()->text(), statusConnected());
        QCOMPARE(form.btnLogin()->text(), QStringLiteral("Login"));
        QCOMPARE(form.btnExit()->text(), QStringLiteral("Exit"));
        QCOMPARE(form.chkAutoLogin()->text(), QStringLiteral("Auto-Login (don't show this screen)"));
        QList<QWidget *> tabOrder;
        // This walks the focus chain from the user name and collects the first three widgets that
        // take tab focus.
        for (QWidget *w = form.UserNameEdit()->nextInFocusChain(); tabOrder.size() < 3; w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus)
                tabOrder << w;
        }
        QCOMPARE(tabOrder, (QList<QWidget *>{form.PasswordEdit(), form.btnLogin(), form.btnExit()}));
        QCOMPARE(form.outcome(), QString());
        // Enter moves on from the password to Login, and presses it there.
        QSignalSpy clicked(form.btnLogin(), &QPushButton::clicked);
        // The key is sent straight to btnLogin, so this checks only that Return presses Login once
        // it has focus.
        QTest::keyClick(form.btnLogin(), Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
    }

    void exitGivesUp()
    {
        QWidget main;
        main.setWindowTitle("OvrelShop 1.61.4 User  : ");
        TSplashForm form(settings(), {nullptr, nullptr, &main});
        form.show();
        QSignalSpy outcome(&form, &TSplashForm::outcomeChanged);
        form.PasswordEdit()->setText("typed");
        QTest::mouseClick(form.btnExit(), Qt::LeftButton);
        // Giving up overwrites the typed password with dashes.
        QCOMPARE(form.PasswordEdit()->text(), QStringLiteral("------"));
        QCOMPARE(main.windowTitle(), QStringLiteral("exit"));
        QCOMPARE(form.outcome(), QStringLiteral("exit"));
        // The outcome signal fires exactly once per exit.
        QCOMPARE(outcome.count(), 1);
        QVERIFY(!form.isVisible());
    }

    void closingTheWindowGivesUp()
    {
        QWidget main;
        TSplashForm form(settings(), {nullptr, nullptr, &main});
        form.show();
        // Closing the window counts as giving up, in the same way as the Exit button.
        form.close();
        QCOMPARE(form.outcome(), QStringLiteral("exit"));
        QCOMPARE(main.windowTitle(), QStringLiteral("exit"));
    }
};

QTEST_MAIN(TestSplashForm)
#include "tst_splashform.moc"
