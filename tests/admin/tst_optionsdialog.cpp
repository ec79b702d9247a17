/*
 * Drives the options dialog, admin::TdlgOptions, against a fixture database with a logged-in user.
 * Each click on a box should rewrite one position of that user's opties flags in jos_users and in
 * the session's qryUsers row, and call the matching callback at once. The dialog is built from the
 * session data, a settings name and a pair of callbacks: clicking box 1 calls the first and box 2
 * the second. initTestCase points OVREL_SETTINGS_DIR at a temporary directory before any dialog or
 * UserSettings object is made. Other tests check which boxes each role sees, and that Clear Login
 * removes three values from one settings name only.
 */
#include "admin/OptionsDialog.h"
#include "platform/UserSettings.h"

#include "UsersFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

/// The options dialog: one stored flag per click, the session's row kept in
/// step, the window told at once, and the remembered login forgotten.
class TestOptionsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uncheckingTabsStoresOnePosition();
    void boxesFollowTheRole_data();
    void boxesFollowTheRole();
    void clearLoginForgetsTheThreeValues();

private:
    // Owned by the test object, so the directory lives across every test function and is removed
    // only when the object is destroyed.
    QTemporaryDir m_settingsDir;
};

void TestOptionsDialog::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    // Set once, before any test builds settings; if the directory is invalid, QVERIFY returns
    // first and the variable stays unset.
    qputenv("OVREL_SETTINGS_DIR", m_settingsDir.path().toLocal8Bit());
}

void TestOptionsDialog::uncheckingTabsStoresOnePosition()
{
    testing::UsersFixture f;
    QVERIFY(f.setUp());
    // All ten flags start on, so every later change can be traced to exactly one position.
    const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shop Administrator"),
                             QStringLiteral("Super Administrator"), 0, QString(), QStringLiteral("1111111111"));
    f.logIn(QStringLiteral("anna"));

    QList<bool> tabs;
    QList<bool> menu;
    admin::TdlgOptions dialog(*f.md, QStringLiteral("ovreltest"),
                              {[&](bool hidden) { menu << hidden; }, [&](bool hidden) { tabs << hidden; }});
    dialog.show();
    // Boxes are addressed by flag position 1 to 8; with all flags on, a Shop Administrator must
    // see each one checked.
    for (int position = 1; position <= 8; ++position) {
        QCheckBox *box = dialog.box(position);
        QVERIFY(box);
        QVERIFY2(box->isVisible() && box->isChecked(), qPrintable(box->objectName()));
    }

    // Unchecking position 2 turns its character to '0': 1111111111 becomes 1011111111 in the table
    // and in the session's row, and only the second callback runs, with false.
    dialog.box(2)->click();
    QCOMPARE(f.column(id, QStringLiteral("opties")).toString(), QStringLiteral("1011111111"));
    QCOMPARE(f.md->qryUsers->value(QStringLiteral("opties")).toString(), QStringLiteral("1011111111"));
    QCOMPARE(tabs, QList<bool>{false});
    QCOMPARE(menu, QList<bool>());

    // Position 1 next: 1011111111 becomes 0011111111, the earlier change kept, and the first
    // callback now gets false.
    dialog.box(1)->click();
    QCOMPARE(f.column(id, QStringLiteral("opties")).toString(), QStringLiteral("0011111111"));
    QCOMPARE(menu, QList<bool>{false});
    QCOMPARE(f.messages(), QStringList());
}

void TestOptionsDialog::boxesFollowTheRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("hidden");

    // Each row gives a role and the object names of the boxes it must not see; a Manager sees them
    // all.
    QTest::newRow("Limited Shopper") << QStringLiteral("Limited Shopper")
                                     << QStringList{QStringLiteral("chkMenu"), QStringLiteral("chkInactive")};
    QTest::newRow("Shopper NoStock") << QStringLiteral("Shopper NoStock")
                                     << QStringList{QStringLiteral("chkEmptyStock"), QStringLiteral("chkPrice"),
                                                    QStringLiteral("chkInactive")};
    QTest::newRow("Manager") << QStringLiteral("Manager") << QStringList();
}

void TestOptionsDialog::boxesFollowTheRole()
{
    QFETCH(QString, role);
    QFETCH(QStringList, hidden);

    testing::UsersFixture f;
    QVERIFY(f.setUp());
    // Flags 0100000000 have only position 2 on, so box 2 reads checked and box 1 unchecked
    // whatever the role hides.
    f.addUser(QStringLiteral("anna"), role, QStringLiteral("Registered"), 3, QString(), QStringLiteral("0100000000"));
    f.logIn(QStringLiteral("anna"));

    admin::TdlgOptions dialog(*f.md, QStringLiteral("ovreltest"), {});
    dialog.show();
    QStringList hiddenNow;
    // Hidden boxes are collected by name; visible ones must be at least as wide as their size hint
    // and end inside the dialog.
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
        if (!box->isVisible())
            hiddenNow << box->objectName();
        else  // shown whole, not cut at the dialog's edge
            QVERIFY2(box->width() >= box->sizeHint().width() && box->geometry().right() < dialog.width(),
                     qPrintable(box->text()));
    }
    // Both lists are sorted so the comparison ignores the order in which children are found.
    hiddenNow.sort();
    hidden.sort();
    QCOMPARE(hiddenNow, hidden);
    QCOMPARE(dialog.box(2)->isChecked(), true);
    QCOMPARE(dialog.box(1)->isChecked(), false);
}

void TestOptionsDialog::clearLoginForgetsTheThreeValues()
{
    testing::UsersFixture f;
    QVERIFY(f.setUp());
    f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
    f.logIn(QStringLiteral("anna"));
    {
        // Two settings names are written and synced inside this block, and the objects are gone
        // before the dialog opens, so it meets only stored values.
        platform::UserSettings store(QStringLiteral("ovreltest"));
        store.setValue(QStringLiteral("UserName"), QStringLiteral("anna"));
        store.setValue(QStringLiteral("Password"), QStringLiteral("sealed"));
        store.setValue(QStringLiteral("AutoLogin"), 1);
        store.setValue(QStringLiteral("ColorBack"), 255);
        store.sync();
        platform::UserSettings other(QStringLiteral("otheredition"));
        other.setValue(QStringLiteral("UserName"), QStringLiteral("bert"));
        other.sync();
    }

    admin::TdlgOptions dialog(*f.md, QStringLiteral("ovreltest"), {});
    dialog.show();
    QTest::mouseClick(dialog.btnClearLogin, Qt::LeftButton);
    // After the click the button is disabled.
    QVERIFY(!dialog.btnClearLogin->isEnabled());

    // A fresh object checks that UserName, Password and AutoLogin are gone while ColorBack keeps
    // 255, and that the other name still holds bert.
    platform::UserSettings store(QStringLiteral("ovreltest"));
    for (const QString &name : {QStringLiteral("UserName"), QStringLiteral("Password"), QStringLiteral("AutoLogin")})
        QVERIFY2(!store.contains(name), qPrintable(name));
    QCOMPARE(store.value(QStringLiteral("ColorBack")).toInt(), 255);
    QCOMPARE(platform::UserSettings(QStringLiteral("otheredition")).value(QStringLiteral("UserName")).toString(),
             QStringLiteral("bert"));
}

QTEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
