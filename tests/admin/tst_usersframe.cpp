/*
 * Drives the users tab, admin::TfrmUsers, on a fixture database as staff use it. The frame is
 * shown and Initialize called, and users are focused through the grid's current index before
 * buttons are clicked or model cells set. Each test builds its own UsersFixture, adds users, logs
 * one in, and checks both the table column through f.column and the session's dbUsers row. One
 * test runs an administrator through adding a user, region rights, in-place edits, role, block and
 * export, reading the workbook back through a Python script. Others cover a manager's refusals,
 * literal search text, one billing address per focused user, top-category limits and another
 * administrator's concurrent change.
 */
#include "admin/UserAccount.h"
#include "admin/UsersFrame.h"
#include "admin/UsersModels.h"
#include "data/SaltedPassword.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/ThemeRule.h"

#include "UsersFixture.h"

#include "ui/common/LimitedEditors.h"

#include <QAbstractItemModelTester>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using admin::RegionRightsModel;
using admin::TfrmUsers;
using admin::UserGridModel;

namespace {

/// Every row of the first sheet as a list of displayed texts.
const char *readerScript = R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([["" if c.value is None else str(c.value) for c in row] for row in ws.iter_rows()]))
)";

// Runs /usr/bin/python3 with the script and the workbook path, waiting up to 60 seconds. On a
// timeout or a nonzero exit it logs standard error and returns an empty array, which the caller's
// row count then rejects. Otherwise standard output is parsed as a JSON array of rows, each an
// array of cell texts, with empty text for empty cells.
QJsonArray readWorkbook(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(readerScript), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("reader failed: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Finds the row by region id through rowOf, so tests name regions by id, not by row position.
QModelIndex regionCell(TfrmUsers &frame, int regionId, int column)
{
    RegionRightsModel *model = frame.regionModel();
    return model->index(model->rowOf(regionId), column);
}

/// Focuses a user in the grid as a click would.
void focusUser(TfrmUsers &frame, data::TMainData &md, int userId)
{
    // Scans dbUsers for the id and sets the grid's current index at that row, column 1, taking
    // dataset rows and model rows as the same. If the id is absent, QFAIL records the failure and
    // returns from this helper only.
    data::Dataset *users = md.dbUsers;
    for (int row = 0; row < users->rowCount(); ++row) {
        if (users->value(row, users->fieldIndex(QStringLiteral("id"))).toInt() == userId) {
            frame.UserGrid->setCurrentIndex(frame.userModel()->index(row, 1));
            return;
        }
    }
    QFAIL("user not listed");
}

} // namespace

/// The users tab driven as staff use it, on a real tenant database.
class TestUsersFrame : public QObject
{
    Q_OBJECT

private slots:
    void administratorManagesANewUser();
    void managerCannotTouchAnAdministrator();
    void searchTreatsTextAsText_data();
    void searchTreatsTextAsText();
    void focusingAUserCreatesOneBillingAddress();
    void topCategoryTakesOnlyWhatItCanStore_data();
    void topCategoryTakesOnlyWhatItCanStore();
    void gridKeepsAnotherUsersChange_data();
    void gridKeepsAnotherUsersChange();
    void blockKeepsAnotherUsersBlock();
};

void TestUsersFrame::administratorManagesANewUser()
{
    testing::UsersFixture f;
    QVERIFY(f.setUp());
    f.addAdministrator();
    f.addUser(QStringLiteral("bert"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
    f.logIn(QStringLiteral("admin"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Export writes Users.xlsx into the current directory, so the test works in a temporary one
    // and restores the earlier path at its end.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());

    TfrmUsers frame(*f.md);
    frame.show();
    frame.Initialize();
    ui::applyTheme(&frame, ui::currentTheme());  // the main window may theme the tab again
    // The three testers live for the whole test and report any inconsistent model signal as a
    // failure during every later step.
    QAbstractItemModelTester userTester(frame.userModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester regionTester(frame.regionModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester addressTester(frame.addressModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // An administrator sees Add and Export and has Change Region enabled.
    QVERIFY(frame.btnAdd->isVisibleTo(&frame));
    QVERIFY(frame.btnExport->isVisibleTo(&frame));
    QVERIFY(frame.btnRegion->isEnabled());

    // Add User: confirmed, then the password dialog opens for the new row.
    testing::whenModalShows([](QWidget *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("edtPassword")), QStringLiteral("Geheim42"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
    });
    QTest::mouseClick(frame.btnAdd, Qt::LeftButton);
    // The confirmation is recorded in the fixture's prompts, with default choice 1.
    QVERIFY(!f.prompts.isEmpty());
    QCOMPARE(f.prompts.first().text, QStringLiteral("Are you sure you want to add a new User ?"));
    QCOMPARE(f.prompts.first().defaultChoice, 1);
    QCOMPARE(f.messages(), QStringList());

    // The new row is found by its default login, Loginname.
    const int id = f.tdb.scalar(QStringLiteral("SELECT id FROM jos_users WHERE username = 'Loginname'")).toInt();
    QVERIFY(id > 0);
    // dbUsers now sits on the new row, whose password matches Geheim42 and reads the same in the
    // table and the dataset, with one billing address.
    QCOMPARE(f.md->dbUsers->value(QStringLiteral("id")).toInt(), id);
    QVERIFY(data::SaltedPassword::matches(f.column(id, QStringLiteral("password")).toString(), QStringLiteral("Geheim42")));
    QCOMPARE(f.md->dbUsers->value(QStringLiteral("password")), f.column(id, QStringLiteral("password")));
    QCOMPARE(f.billingAddresses(id), 1);

    // Region rights: "Shop" on Spain, then "View Only" there takes its place.
    QVERIFY(frame.regionModel()->setData(regionCell(frame, 5, RegionRightsModel::ShopColumn), Qt::Checked,
                                         Qt::CheckStateRole));
    QVERIFY(frame.regionModel()->setData(regionCell(frame, 3, RegionRightsModel::ShopColumn), Qt::Checked,
                                         Qt::CheckStateRole));
    // Shop on region 5 and then region 3 gives "3,5": the list is stored in ascending order, not
    // in click order.
    QCOMPARE(f.column(id, QStringLiteral("more_country")).toString(), QStringLiteral("3,5"));
    QVERIFY(frame.regionModel()->setData(regionCell(frame, 5, RegionRightsModel::ViewColumn), Qt::Checked,
                                         Qt::CheckStateRole));
    // View on region 5 takes it out of more_country, leaving "3", sets view_country to "5", and
    // unchecks the Shop box on that row.
    QCOMPARE(f.column(id, QStringLiteral("more_country")).toString(), QStringLiteral("3"));
    QCOMPARE(f.column(id, QStringLiteral("view_country")).toString(), QStringLiteral("5"));
    QCOMPARE(regionCell(frame, 5, RegionRightsModel::ShopColumn).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(f.md->dbUsers->value(QStringLiteral("view_country")).toString(), QStringLiteral("5"));

    // The grid edits the full name in place, no longer than the column holds.
    const QModelIndex nameCell = frame.userModel()->index(f.md->dbUsers->recNo(),
                                                          frame.userModel()->columnOf(QStringLiteral("name")));
    frame.UserGrid->setCurrentIndex(nameCell);
    frame.UserGrid->edit(nameCell);
    auto *nameEditor = frame.UserGrid->findChild<QLineEdit *>(QStringLiteral("editor_name"));
    QVERIFY(nameEditor);
    // The name editor caps input at 255 characters.
    QCOMPARE(ui::characterLimit(nameEditor), 255);
    nameEditor->selectAll();
    QTest::keyClicks(nameEditor, QStringLiteral("Carla Peeters"));
    QTest::keyClick(nameEditor, Qt::Key_Return);
    // QTRY_COMPARE waits for the edit committed by Return to reach the dataset.
    QTRY_COMPARE(f.md->dbUsers->value(QStringLiteral("name")).toString(), QStringLiteral("Carla Peeters"));
    QCOMPARE(f.column(id, QStringLiteral("name")).toString(), QStringLiteral("Carla Peeters"));

    // Change Region: the home region list offers the regions and the two pseudo entries.
    QTest::mouseClick(frame.btnRegion, Qt::LeftButton);
    auto *regions = frame.UserGrid->findChild<QComboBox *>(QStringLiteral("editor_country_id"));
    QVERIFY(regions);
    // Three regions plus two extra entries, in id order with Austria first; the entry at index 4
    // carries -1.
    QCOMPARE(regions->count(), 3 + 2);
    QCOMPARE(regions->itemText(0), QStringLiteral("Austria"));  // number order
    QCOMPARE(regions->itemData(4).toInt(), -1);
    const int spain = regions->findData(5);
    regions->setCurrentIndex(spain);
    // setCurrentIndex does not emit activated, so the test emits it itself, as a user's pick
    // would; that stores country_id 5 and the grid cell shows Spain.
    emit regions->activated(spain);
    QCOMPARE(f.column(id, QStringLiteral("country_id")).toInt(), 5);
    const QModelIndex regionCellOfUser = frame.userModel()->index(
        f.md->dbUsers->recNo(), frame.userModel()->columnOf(QStringLiteral("country_id")));
    QCOMPARE(regionCellOfUser.data().toString(), QStringLiteral("Spain"));

    // Change Usertype: the role list opens on the row; a choice is stored with its access class.
    QTest::mouseClick(frame.btnUserType, Qt::LeftButton);
    auto *roles = frame.UserGrid->findChild<QComboBox *>(QStringLiteral("editor_function"));
    QVERIFY(roles);
    // Twelve roles, ten rows shown at a time.
    QCOMPARE(roles->count(), 12);
    roles->showPopup();
    QTRY_VERIFY(roles->view()->isVisible());
    // Viewport height divided by one row's height gives the number of rows shown.
    QCOMPARE(roles->view()->viewport()->height() / roles->view()->sizeHintForRow(0), 10);
    roles->hidePopup();
    const int manager = roles->findData(QStringLiteral("Manager"));
    QVERIFY(manager >= 0);
    roles->setCurrentIndex(manager);
    // Choosing Manager stores function and also usertype Administrator.
    emit roles->activated(manager);
    QCOMPARE(f.column(id, QStringLiteral("function")).toString(), QStringLiteral("Manager"));
    QCOMPARE(f.column(id, QStringLiteral("usertype")).toString(), QStringLiteral("Administrator"));
    const QModelIndex roleCell = frame.userModel()->index(f.md->dbUsers->recNo(),
                                                          frame.userModel()->columnOf(QStringLiteral("function")));
    // The role cell is not editable in place.
    QVERIFY(!(roleCell.flags() & Qt::ItemIsEditable));

    // Block and unblock: the caption and the status column follow.
    QTest::mouseClick(frame.btnBlock, Qt::LeftButton);
    QCOMPARE(f.column(id, QStringLiteral("block")).toInt(), 1);
    QCOMPARE(frame.btnBlock->text(), QStringLiteral("De-Block User (activate)"));
    QCOMPARE(frame.userModel()->index(f.md->dbUsers->recNo(), 2).data().toString(), QStringLiteral("Blocked"));
    QTest::mouseClick(frame.btnBlock, Qt::LeftButton);
    QCOMPARE(f.column(id, QStringLiteral("block")).toInt(), 0);
    QCOMPARE(frame.btnBlock->text(), QStringLiteral("Block User (de-activate)"));

    // Export: the grid's header and every user.
    QTest::mouseClick(frame.btnExport, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList());
    const QJsonArray rows = readWorkbook(dir.filePath(QStringLiteral("Users.xlsx")));
    // One header row plus one row per user: admin, bert and the new Loginname.
    QCOMPARE(rows.size(), 1 + 3);
    QStringList header;
    for (const auto &cell : rows.at(0).toArray())
        header << cell.toString();
    QStringList captions;
    // The header must equal the captions of UserGridModel::columns in order.
    for (const auto &column : UserGridModel::columns())
        captions << column.caption;
    QCOMPARE(header, captions);
    QStringList logins;
    // Column 0 holds logins; they are sorted case-sensitively, so Loginname comes before admin.
    for (int r = 1; r < rows.size(); ++r)
        logins << rows.at(r).toArray().at(0).toString();
    logins.sort();
    QCOMPARE(logins, (QStringList{QStringLiteral("Loginname"), QStringLiteral("admin"), QStringLiteral("bert")}));
    // Skipped if an earlier check stops the test.
    QDir::setCurrent(previous);
}

void TestUsersFrame::managerCannotTouchAnAdministrator()
{
    testing::UsersFixture f;
    QVERIFY(f.setUp());
    const int admin = f.addAdministrator();
    f.addUser(QStringLiteral("manny"), QStringLiteral("Manager"), QStringLiteral("Administrator"));
    f.logIn(QStringLiteral("manny"));
    // A known salted value is written directly, so the end of the test can compare it as exact
    // text.
    const QString password = data::SaltedPassword::make(QStringLiteral("unchanged"));
    f.tdb.exec(QStringLiteral("UPDATE jos_users SET password = ? WHERE id = ?"), {password, admin});

    TfrmUsers frame(*f.md);
    frame.show();
    frame.Initialize();
    // The manager focuses the administrator's row.
    focusUser(frame, *f.md, admin);
    QCOMPARE(f.md->dbUsers->value(QStringLiteral("id")).toInt(), admin);

    // What a manager sees on an administrator's row.
    QVERIFY(!frame.btnAdd->isVisibleTo(&frame));
    QVERIFY(!frame.btnBlock->isVisibleTo(&frame));
    QVERIFY(!frame.btnUserType->isVisibleTo(&frame));
    QVERIFY(!frame.btnExport->isVisibleTo(&frame));
    QVERIFY(!frame.btnRegion->isEnabled());
    QVERIFY(!frame.btnPassword->isEnabled());
    // Login, name and e-mail cells are all read-only on this row.
    const int row = f.md->dbUsers->recNo();
    for (const QString &field : {QStringLiteral("username"), QStringLiteral("name"), QStringLiteral("email")})
        QVERIFY(!(frame.userModel()->index(row, frame.userModel()->columnOf(field)).flags() & Qt::ItemIsEditable));
    // The region cell cannot be checked, the address cannot be edited, and setData is refused on
    // both region and user models.
    QVERIFY(!(regionCell(frame, 5, RegionRightsModel::ShopColumn).flags() & Qt::ItemIsUserCheckable));
    QVERIFY(!(frame.addressModel()->index(0, 0).flags() & Qt::ItemIsEditable));
    QVERIFY(!frame.regionModel()->setData(regionCell(frame, 5, RegionRightsModel::ShopColumn), Qt::Checked,
                                          Qt::CheckStateRole));
    QVERIFY(!frame.userModel()->setData(frame.userModel()->index(row, frame.userModel()->columnOf(QStringLiteral("name"))),
                                        QStringLiteral("Taken over")));

    // A disabled button says why when it is clicked.
    QCOMPARE(frame.btnPassword->toolTip(), admin::notAllowedText());
    // Clicking the disabled password button still shows one message, the same text as its tooltip.
    QTest::mouseClick(frame.btnPassword, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{admin::notAllowedText()});
    // A click on the Shop cell of region 5 shows a second message.
    QTest::mouseClick(frame.AddRegions->viewport(), Qt::LeftButton, {},
                      frame.AddRegions->visualRect(regionCell(frame, 5, RegionRightsModel::ShopColumn)).center());
    QCOMPARE(f.messages().size(), 2);
    QCOMPARE(f.messages().last(), admin::notAllowedText());
    // Clearing prompts empties what messages() returns, so the next comparison counts only the
    // direct calls.
    f.prompts.clear();

    // The actions themselves, reached anyway, are refused with a message.
    frame.btnPasswordClick();
    frame.btnBlockClick();
    frame.btnUserTypeClick();
    frame.btnRegionClick();
    frame.btnExportClick();
    const QString notPermitted = QStringLiteral("Your role does not allow this change.");
    QCOMPARE(f.messages(), (QStringList{admin::notAllowedText(), notPermitted, notPermitted, notPermitted,
                                        notPermitted}));
    QVERIFY(!frame.UserGrid->findChild<QComboBox *>(QStringLiteral("editor_function")));

    // Nothing was changed: password, block, role, name, more_country "0", and still two users.
    QCOMPARE(f.column(admin, QStringLiteral("password")).toString(), password);
    QCOMPARE(f.column(admin, QStringLiteral("block")).toInt(), 0);
    QCOMPARE(f.column(admin, QStringLiteral("function")).toString(), QStringLiteral("Shop Administrator"));
    QCOMPARE(f.column(admin, QStringLiteral("name")).toString(), QStringLiteral("admin"));
    QCOMPARE(f.column(admin, QStringLiteral("more_country")).toString(), QStringLiteral("0"));
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_users")).toInt(), 2);
}

void TestUsersFrame::searchTreatsTextAsText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");

    // Each row must match only as literal text: "%" finds only the name holding a percent sign,
    // "_" only the login with an underscore, and the quote string only O'Brien.
    QTest::newRow("quote") << QStringLiteral("O'Br") << QStringList{QStringLiteral("obrien")};
    QTest::newRow("percent") << QStringLiteral("%") << QStringList{QStringLiteral("percent")};
    QTest::newRow("underscore") << QStringLiteral("_") << QStringList{QStringLiteral("under_line")};
    // Text shaped like an injection finds nobody.
    QTest::newRow("injection") << QStringLiteral("' OR '1'='1") << QStringList();
    // Blanks around "sure" are dropped, so it finds the name "100% sure".
    QTest::newRow("blanks around") << QStringLiteral("  sure ") << QStringList{QStringLiteral("percent")};
    QTest::newRow("e-mail") << QStringLiteral("plain@example") << QStringList{QStringLiteral("plain")};
}

void TestUsersFrame::searchTreatsTextAsText()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);

    testing::UsersFixture f;
    QVERIFY(f.setUp());
    f.addAdministrator();
    f.addUser(QStringLiteral("obrien"), QStringLiteral("Shopper"), QStringLiteral("Registered"), 3,
              QStringLiteral("Sean O'Brien"));
    f.addUser(QStringLiteral("percent"), QStringLiteral("Shopper"), QStringLiteral("Registered"), 3,
              QStringLiteral("100% sure"));
    f.addUser(QStringLiteral("under_line"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
    f.addUser(QStringLiteral("plain"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
    f.logIn(QStringLiteral("admin"));

    TfrmUsers frame(*f.md);
    frame.show();
    frame.Initialize();
    // The administrator and four users are listed before any search.
    QCOMPARE(f.md->dbUsers->rowCount(), 5);

    QTest::keyClicks(frame.SearchEdit, typed);
    // Typing starts SlowSearchTimer, and the filter applies once it stops, so QTRY_VERIFY waits
    // for that before reading rows.
    QVERIFY(frame.SlowSearchTimer->isActive());
    QTRY_VERIFY(!frame.SlowSearchTimer->isActive());
    QStringList logins;
    for (int row = 0; row < frame.userModel()->rowCount(); ++row)
        logins << frame.userModel()->index(row, 0).data().toString();
    QCOMPARE(logins, found);
    QCOMPARE(f.messages(), QStringList());

    // Emptying the box shows everyone again.
    frame.SearchEdit->clear();
    // The full list comes back once the timer has run again.
    QTRY_COMPARE(frame.userModel()->rowCount(), 5);
}

void TestUsersFrame::focusingAUserCreatesOneBillingAddress()
{
    testing::UsersFixture f;
    QVERIFY(f.setUp());
    const int admin = f.addAdministrator();
    const int bare = f.addUser(QStringLiteral("bare"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
    const int other = f.addUser(QStringLiteral("other"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
    f.logIn(QStringLiteral("admin"));

    TfrmUsers frame(*f.md);
    frame.show();
    frame.Initialize();
    // Focusing a user without a billing address creates one, and its e-mail shows in row 13 of the
    // address model.
    focusUser(frame, *f.md, bare);
    QCOMPARE(f.billingAddresses(bare), 1);
    QCOMPARE(frame.addressModel()->index(13, 0).data().toString(), QStringLiteral("bare@example.test"));
    focusUser(frame, *f.md, other);
    focusUser(frame, *f.md, bare);
    // Focusing away and back adds no second address, and each user focused so far has exactly one.
    QCOMPARE(f.billingAddresses(bare), 1);
    QCOMPARE(f.billingAddresses(other), 1);
    QCOMPARE(f.billingAddresses(admin), 1);  // focused first when the tab opened

    // An emptied middle name is stored as empty text, not NULL.
    const int middle = 4;
    // Row 4 is confirmed by its vertical header before use, so a change in the order of address
    // rows fails here first.
    QCOMPARE(frame.addressModel()->headerData(middle, Qt::Vertical).toString(), QStringLiteral("Middle name"));
    QVERIFY(frame.addressModel()->setData(frame.addressModel()->index(middle, 0), QStringLiteral("van")));
    // Setting "van" and then empty text must leave an empty string in middle_name, not NULL.
    QVERIFY(frame.addressModel()->setData(frame.addressModel()->index(middle, 0), QString()));
    const QVariant stored = f.tdb.scalar(QStringLiteral("SELECT middle_name FROM jos_vm_user_info "
                                                        "WHERE user_id = ? AND address_type = 'BT'"), {bare});
    QVERIFY(!stored.isNull());
    QCOMPARE(stored.toString(), QString());
    QCOMPARE(f.messages(), QStringList());
}

void TestUsersFrame::topCategoryTakesOnlyWhatItCanStore_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    // Only "42" is stored; text, a ten-digit value beyond the column and a negative number all
    // leave the earlier 5, and no message is shown.
    QTest::newRow("a number") << "42" << 42;
    QTest::newRow("text") << "abc-7" << 5;
    QTest::newRow("beyond the column") << "9999999999" << 5;
    QTest::newRow("negative") << "-3" << 5;
}

void TestUsersFrame::topCategoryTakesOnlyWhatItCanStore()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    testing::UsersFixture f;
    QVERIFY(f.setUp());
    f.addAdministrator();
    const int anna = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
    // The starting 5 is set directly, so a refused entry shows as 5 kept.
    f.tdb.exec(QStringLiteral("UPDATE jos_users SET catagory_id = 5 WHERE id = ?"), {anna});
    f.logIn(QStringLiteral("admin"));

    TfrmUsers frame(*f.md);
    frame.show();
    frame.Initialize();
    focusUser(frame, *f.md, anna);
    const QModelIndex cell = frame.userModel()->index(f.md->dbUsers->recNo(),
                                                      frame.userModel()->columnOf(QStringLiteral("catagory_id")));
    frame.UserGrid->setCurrentIndex(cell);
    frame.UserGrid->edit(cell);
    auto *editor = frame.UserGrid->findChild<QAbstractSpinBox *>(QStringLiteral("editor_catagory_id"));
    QVERIFY(editor);
    // The text goes straight into the spin box's line edit, replacing all of it at once.
    auto *text = editor->findChild<QLineEdit *>();
    QVERIFY(text);
    // Pasted at once, as a screen reader or the clipboard would put it.
    text->selectAll();
    text->insert(typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // Waits until the editor is gone, that is until the edit has ended, before reading the column.
    QTRY_VERIFY(!frame.UserGrid->findChild<QAbstractSpinBox *>(QStringLiteral("editor_catagory_id")));
    QCOMPARE(f.column(anna, QStringLiteral("catagory_id")).toInt(), stored);
    QCOMPARE(f.messages(), QStringList());
}

/// Two administrators on one user: the second changes a column after the
/// first one's grid read it. The first one's edit of that column is refused
/// and shows theirs; an edit of another column is stored beside theirs.
void TestUsersFrame::gridKeepsAnotherUsersChange_data()
{
    QTest::addColumn<QString>("theirColumn");
    QTest::addColumn<QVariant>("theirs");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<bool>("stored");
    QTest::newRow("full name, both") << "name" << QVariant(QStringLiteral("Viewer B")) << "name"
                                     << QVariant(QStringLiteral("Viewer A")) << false;
    // A value differing only in letter case is still refused.
    QTest::newRow("full name, letter case only") << "name" << QVariant(QStringLiteral("VIEWER")) << "name"
                                                 << QVariant(QStringLiteral("Viewer A")) << false;
    QTest::newRow("e-mail, both") << "email" << QVariant(QStringLiteral("b@example.test")) << "email"
                                  << QVariant(QStringLiteral("a@example.test")) << false;
    QTest::newRow("login, both") << "username" << QVariant(QStringLiteral("viewer-b")) << "username"
                                 << QVariant(QStringLiteral("viewer-a")) << false;
    QTest::newRow("top category, both") << "catagory_id" << QVariant(8) << "catagory_id" << QVariant(9) << false;
    QTest::newRow("role, both") << "function" << QVariant(QStringLiteral("Manager")) << "function"
                                << QVariant(QStringLiteral("Shopper")) << false;
    QTest::newRow("home region, both") << "country_id" << QVariant(5) << "country_id" << QVariant(7) << false;
    // The only stored row: name edited here while the other administrator changed email.
    QTest::newRow("name here, e-mail there") << "email" << QVariant(QStringLiteral("b@example.test")) << "name"
                                             << QVariant(QStringLiteral("Viewer A")) << true;
}

void TestUsersFrame::gridKeepsAnotherUsersChange()
{
    QFETCH(QString, theirColumn);
    QFETCH(QVariant, theirs);
    QFETCH(QString, column);
    QFETCH(QVariant, typed);
    QFETCH(bool, stored);
    testing::UsersFixture f;
    QVERIFY(f.setUp());
    f.addAdministrator();
    const int viewer = f.addUser(QStringLiteral("viewer"), QStringLiteral("Viewer"), QStringLiteral("Registered"));
    f.logIn(QStringLiteral("admin"));
    TfrmUsers frame(*f.md);
    frame.show();
    frame.Initialize();
    focusUser(frame, *f.md, viewer);
    // The value as read before the other change; the end checks that dbUsers has moved off it.
    const QVariant read = f.column(viewer, column);

    // The other administrator's change, stored after this grid read the row.
    QCOMPARE(f.tdb.exec(QStringLiteral("UPDATE jos_users SET `%1` = ? WHERE id = ?").arg(theirColumn), {theirs, viewer}),
             QString());
    // Role and home region cells become editable only after their buttons are clicked, so those
    // buttons are pressed before the editability check.
    if (column == u"country_id")
        frame.btnRegion->click();
    else if (column == u"function")
        frame.btnUserType->click();
    const QModelIndex cell = frame.userModel()->index(f.md->dbUsers->recNo(), frame.userModel()->columnOf(column));
    QVERIFY(cell.flags() & Qt::ItemIsEditable);
    // setData returns whether the typed value was stored.
    QCOMPARE(frame.userModel()->setData(cell, typed), stored);
    if (stored) {
        // The edit is stored beside the other administrator's change, which stays in its column.
        QCOMPARE(f.column(viewer, column), typed);
        QCOMPARE(f.column(viewer, theirColumn), theirs);
        QCOMPARE(f.messages(), QStringList());
        return;
    }
    // On refusal the table keeps theirs, one changedMeanwhile message is shown, and dbUsers is
    // refreshed to theirs.
    QCOMPARE(f.column(viewer, column), theirs);
    QCOMPARE(f.messages(), QStringList{admin::userChangedMeanwhileText()});
    // The grid shows what is stored now.
    QCOMPARE(f.md->dbUsers->value(column), theirs);
    QVERIFY(f.md->dbUsers->value(column) != read);
}

/// The block button of a grid that still shows the user active does not
/// undo another administrator's block.
void TestUsersFrame::blockKeepsAnotherUsersBlock()
{
    testing::UsersFixture f;
    QVERIFY(f.setUp());
    f.addAdministrator();
    const int viewer = f.addUser(QStringLiteral("viewer"), QStringLiteral("Viewer"), QStringLiteral("Registered"));
    f.logIn(QStringLiteral("admin"));
    TfrmUsers frame(*f.md);
    frame.show();
    frame.Initialize();
    focusUser(frame, *f.md, viewer);
    // The caption shows the user active, as this grid read them.
    QCOMPARE(frame.btnBlock->text(), QStringLiteral("Block User (de-activate)"));
    // The other administrator's block, written directly.
    QCOMPARE(f.tdb.exec(QStringLiteral("UPDATE jos_users SET block = 1 WHERE id = ?"), {viewer}), QString());
    // Clicking Block on a user already stored as blocked keeps block at 1 instead of flipping it
    // to 0. The changedMeanwhile message appears and the caption switches to the de-block text.
    frame.btnBlock->click();
    QCOMPARE(f.column(viewer, QStringLiteral("block")).toInt(), 1);
    QCOMPARE(f.messages(), QStringList{admin::userChangedMeanwhileText()});
    QCOMPARE(frame.btnBlock->text(), QStringLiteral("De-Block User (activate)"));
    // Clicked again, now on what is shown, it unblocks.
    frame.btnBlock->click();
    // The second click starts from the blocked state now shown, so it unblocks.
    QCOMPARE(f.column(viewer, QStringLiteral("block")).toInt(), 0);
}

QTEST_MAIN(TestUsersFrame)
#include "tst_usersframe.moc"
