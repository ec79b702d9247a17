/*
 * Opens the password dialog through admin::ShowPasswordDialog while dbUsers sits on bert's row,
 * and drives it from a whenModalShows callback. The callback reads the caption, types into the
 * single masked field and clicks Save, then clicks Cancel if the dialog stayed open. Once the call
 * returns, an accepted password must match the trimmed text in both the table and the dataset row.
 * A refused one leaves one message and the stored value as it was.
 */
#include "admin/PasswordChange.h"
#include "admin/PasswordDialog.h"
#include "data/SaltedPassword.h"

#include "UsersFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

/// The password dialog on the focused row of dbUsers: typed once, stored
/// salted, refused with the dialog left open.
class TestPasswordDialog : public QObject
{
    Q_OBJECT

private slots:
    void save_data();
    void save();
};

void TestPasswordDialog::save_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // empty: stored
    QTest::addColumn<QString>("loginWith");

    QTest::newRow("six characters") << QStringLiteral("abc123") << QString() << QStringLiteral("abc123");
    QTest::newRow("blanks around are dropped") << QStringLiteral("  Geheim42 ") << QString()
                                               << QStringLiteral("Geheim42");
    QTest::newRow("five characters") << QStringLiteral("abc12") << admin::passwordTooShortText() << QString();
}

void TestPasswordDialog::save()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, loginWith);

    testing::UsersFixture f;
    QVERIFY(f.setUp());
    f.addAdministrator();
    const int bert = f.addUser(QStringLiteral("bert"), QStringLiteral("Shopper"), QStringLiteral("Registered"), 3,
                               QStringLiteral("Bert Jansen"));
    f.logIn(QStringLiteral("admin"));
    // ShowPasswordDialog gets no user id, so dbUsers must be opened and located on bert before it
    // is called.
    f.md->dbUsers->open();
    QVERIFY(f.md->dbUsers->locate(QStringLiteral("id"), bert));
    // Kept to prove a refused save left the column untouched.
    const QString before = f.column(bert, QStringLiteral("password")).toString();

    QString caption;
    bool stillOpen = false;
    // Registered before the call that shows the modal dialog.
    testing::whenModalShows([&](QWidget *dialog) {
        caption = dialog->findChild<QLabel *>(QStringLiteral("lblUsername"))->text();
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("edtPassword")), typed);
        // One masked field, nothing to repeat.
        const auto fields = dialog->findChildren<QLineEdit *>();
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.first()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->size(), QSize(545, 233));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
        // A refused save keeps the dialog visible; Cancel then closes it so ShowPasswordDialog can
        // return.
        stillOpen = dialog->isVisible();
        if (stillOpen)
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    admin::ShowPasswordDialog(nullptr);

    // The caption joins login and full name with " : ".
    QCOMPARE(caption, QStringLiteral("bert : Bert Jansen"));
    const QString stored = f.column(bert, QStringLiteral("password")).toString();
    if (message.isEmpty()) {
        QVERIFY(!stillOpen);
        QCOMPARE(f.messages(), QStringList());
        QVERIFY(data::SaltedPassword::matches(stored, loginWith));
        // One extra character must not match, so the stored value belongs to exactly this text.
        QVERIFY(!data::SaltedPassword::matches(stored, typed + QStringLiteral("x")));
        QCOMPARE(f.md->dbUsers->value(QStringLiteral("password")).toString(), stored);
    } else {
        QVERIFY(stillOpen);
        QCOMPARE(f.messages(), QStringList{message});
        QCOMPARE(stored, before);
    }
}

QTEST_MAIN(TestPasswordDialog)
#include "tst_passworddialog.moc"
