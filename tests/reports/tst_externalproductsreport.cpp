/*
 * Exercises TfrmExternalProductsreport against a real test database. ReportFixture seeds four
 * suppliers and adds single-line orders; each test builds the frame, calls Initialize, picks an
 * account the way a user would and sets the period, then checks the account list, the selected
 * lines, when btnExport is enabled and what ui::exportToXlsx writes. readWorkbook reads an
 * exported file by running python3 with openpyxl and returns its first sheet as JSON rows holding,
 * per cell, the type name, value text and number format.
 */
#include "reports/ExternalProductsFrame.h"

#include "data/LocalTime.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"
#include "ui/common/OptionalDateEdit.h"
#include "ui/common/XlsxExport.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using reports::SentLinesModel;
using reports::SupplierAccount;
using reports::TfrmExternalProductsreport;
using testing::TestDatabase;

namespace {

/// Each cell of the first sheet with the type openpyxl read it as, and its number format.
const char *readerScript = R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[[type(c.value).__name__, "" if c.value is None else str(c.value), c.number_format]
                   for c in row] for row in ws.iter_rows()]))
)";

// Runs /usr/bin/python3 with the script and the path, waiting up to 60 seconds; a timeout or
// non-zero exit logs standard error and returns an empty array, otherwise standard output is
// parsed as the JSON array.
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

// Turns a wall-clock day and time into stored seconds with localUnixTime, so boundary moments can
// be built to the exact second.
qint64 at(const QDate &day, const QTime &time)
{
    return data::localUnixTime(QDateTime(day, time));
}

/// Two suppliers whose joined texts coincide ("ab@x.be" + "c" and "ab@x.b" +
/// "ec"), one with an sFTP account only, one without any; order lines of
/// theirs in and around March 2026.
struct ReportFixture {
    TestDatabase tdb;
    std::unique_ptr<data::TMainData> md;
    QList<platform::Prompt> prompts;

    // Returns false before any supplier is added if the database or connection is not usable; the
    // recorder answers 0 to every prompt.
    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!testing::connectTo(*md->MyConnection, tdb))
            return false;
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return 0;
        });
        supplier(QStringLiteral("A-1"), QStringLiteral("EXT-A1"), QStringLiteral("ab@x.be"), QStringLiteral("c"));
        supplier(QStringLiteral("B-1"), QStringLiteral("EXT-B1"), QStringLiteral("ab@x.b"), QStringLiteral("ec"));
        // F-1's email is an empty string, not NULL, so its pair counts as a real account whose
        // text is just ftp-user.
        supplier(QStringLiteral("F-1"), QStringLiteral("EXT-F1"), QStringLiteral(""), QStringLiteral("ftp-user"));
        // N-1's sFTP is NULL, which puts its pair into the single empty entry.
        supplier(QStringLiteral("N-1"), QStringLiteral("EXT-N1"), QStringLiteral("n@x.be"), QVariant());
        return true;
    }

    ~ReportFixture() { platform::setAnswerer({}); }

    void supplier(const QString &sku, const QString &external, const QVariant &email, const QVariant &sftp)
    {
        // A null argument is stored as a null of string type rather than as an invalid QVariant.
        tdb.insert(QStringLiteral("jos_qel_handledexternal"),
                   {{QStringLiteral("product_sku"), sku},
                    {QStringLiteral("external_sku"), external},
                    {QStringLiteral("product_name"), sku + QStringLiteral(" name")},
                    {QStringLiteral("email"), email.isNull() ? QVariant(QMetaType(QMetaType::QString)) : email},
                    {QStringLiteral("sftp"), sftp.isNull() ? QVariant(QMetaType(QMetaType::QString)) : sftp}});
    }

    /// An order with one line; the header is a day older than its line.
    void line(const QString &reference, const QString &sku, const QString &status, qint64 time, int quantity = 2)
    {
        // The header's cdate is one day (86400 s) before the line's; the export test reads that
        // earlier time in its date column.
        const qint64 order = tdb.insert(QStringLiteral("jos_vm_orders"),
                                        {{QStringLiteral("customerref"), reference},
                                         {QStringLiteral("order_status"), QStringLiteral("C")},
                                         {QStringLiteral("cdate"), time - 86400}});
        tdb.insert(QStringLiteral("jos_vm_order_item"), {{QStringLiteral("order_id"), order},
                                                         {QStringLiteral("order_item_sku"), sku},
                                                         {QStringLiteral("order_item_name"), sku + QStringLiteral(" line")},
                                                         {QStringLiteral("product_quantity"), quantity},
                                                         {QStringLiteral("order_status"), status},
                                                         {QStringLiteral("cdate"), time}});
    }

    // Returns the first non-null account with exactly this email and sFTP, or -1; the index is
    // then used as the combo box row, so both must list accounts in one order.
    static int accountRow(TfrmExternalProductsreport &frame, const QString &email, const QString &sftp)
    {
        const auto &accounts = frame.accountModel()->accounts();
        for (int i = 0; i < accounts.size(); ++i)
            if (!accounts[i].null && accounts[i].email == email && accounts[i].sftp == sftp)
                return i;
        return -1;
    }

    static QStringList references(TfrmExternalProductsreport &frame)
    {
        QStringList refs;
        QAbstractItemModel *m = frame.linesModel();
        for (int r = 0; r < m->rowCount(); ++r)
            refs << m->index(r, SentLinesModel::OrderReference).data().toString();
        // Sorted so comparisons ignore the order the model lists its rows in.
        refs.sort();
        return refs;
    }

    /// Chooses an account as a close-up of the box would.
    static void chooseAccount(TfrmExternalProductsreport &frame, int row)
    {
        frame.AccountEdit->setCurrentIndex(row);
        // setCurrentIndex does not emit activated, which only a user's choice raises, so the
        // signal is sent by hand.
        emit frame.AccountEdit->activated(row);
    }
};

} // namespace

/// The outside products report on a real tenant: which lines one supplier
/// account lists for a period, and when the export is offered.
class TestExternalProductsReport : public QObject
{
    Q_OBJECT

private slots:
    void accountsAreThePairsAndANullPairIsOneEmptyEntry();
    void periodAndStatusSelectTheLines_data();
    void periodAndStatusSelectTheLines();
    void exportFollowsTheCheck();
    void exportWritesNativeCells();
};

void TestExternalProductsReport::accountsAreThePairsAndANullPairIsOneEmptyEntry()
{
    ReportFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    // A-2 repeats A-1's pair and must not add an entry; N-2 has a NULL email and joins the empty
    // entry.
    f.supplier(QStringLiteral("A-2"), QStringLiteral("EXT-A2"), QStringLiteral("ab@x.be"), QStringLiteral("c"));
    f.supplier(QStringLiteral("N-2"), QStringLiteral("EXT-N2"), QVariant(), QStringLiteral("x"));

    TfrmExternalProductsreport frame(*f.md);
    frame.Initialize();
    // The tester checks the model's structural rules on every change for the rest of the test and
    // fails it through QtTest.
    QAbstractItemModelTester tester(frame.accountModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QStringList texts;
    for (const SupplierAccount &a : frame.accountModel()->accounts())
        texts << a.text();
    // The two coinciding texts stay two entries; both NULL pairs are one empty entry.
    QCOMPARE(texts, (QStringList{QString(), QStringLiteral("ab@x.bec"), QStringLiteral("ab@x.bec"),
                                 QStringLiteral("ftp-user")}));
    QCOMPARE(frame.accountModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Account"));

    // The empty entry is ignored by the check, however the dates stand.
    frame.BeginEdit->setDate(QDate(2026, 3, 1));
    frame.EndEdit->setDate(QDate(2026, 3, 31));
    // A line for N-1 lies inside the period, so only the empty entry itself can explain that
    // nothing is listed.
    f.line(QStringLiteral("R-N"), QStringLiteral("N-1"), QStringLiteral("E"), at(QDate(2026, 3, 5), QTime(10, 0)));
    ReportFixture::chooseAccount(frame, 0);
    QCOMPARE(frame.linesModel()->rowCount(), 0);
    QVERIFY(!frame.btnExport->isEnabled());
}

void TestExternalProductsReport::periodAndStatusSelectTheLines_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("sftp");
    QTest::addColumn<QStringList>("expected");

    // Each row names one account and the references it must list between 1 and 31 March 2026.
    QTest::newRow("first of the coinciding pair")
        << QStringLiteral("ab@x.be") << QStringLiteral("c")
        << QStringList{QStringLiteral("A first second"), QStringLiteral("A last second")};
    QTest::newRow("second of the coinciding pair")
        << QStringLiteral("ab@x.b") << QStringLiteral("ec") << QStringList{QStringLiteral("B mid")};
    QTest::newRow("sFTP account without e-mail") << QString() << QStringLiteral("ftp-user")
                                                 << QStringList{QStringLiteral("F mid")};
}

void TestExternalProductsReport::periodAndStatusSelectTheLines()
{
    QFETCH(QString, email);
    QFETCH(QString, sftp);
    QFETCH(QStringList, expected);

    ReportFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    const QDate from(2026, 3, 1), until(2026, 3, 31);
    // At the boundaries, one second before 00:00 on the first day and 00:00:01 on the day after
    // the last are out, while 00:00:00 on the first and 23:59:59 on the last are in.
    f.line(QStringLiteral("A before"), QStringLiteral("A-1"), QStringLiteral("E"), at(from, QTime(0, 0)) - 1);
    f.line(QStringLiteral("A first second"), QStringLiteral("A-1"), QStringLiteral("E"), at(from, QTime(0, 0)));
    f.line(QStringLiteral("A last second"), QStringLiteral("A-1"), QStringLiteral("E"), at(until, QTime(23, 59, 59)));
    f.line(QStringLiteral("A after"), QStringLiteral("A-1"), QStringLiteral("E"), at(until.addDays(1), QTime(0, 0, 1)));
    // Other letters of the same sound: not sent, or sent and failed.
    f.line(QStringLiteral("A lower e"), QStringLiteral("A-1"), QStringLiteral("e"), at(from, QTime(12, 0)));
    f.line(QStringLiteral("A failed"), QStringLiteral("A-1"), QStringLiteral("F"), at(from, QTime(12, 0)));
    f.line(QStringLiteral("B mid"), QStringLiteral("B-1"), QStringLiteral("E"), at(QDate(2026, 3, 15), QTime(9, 0)));
    f.line(QStringLiteral("F mid"), QStringLiteral("F-1"), QStringLiteral("E"), at(QDate(2026, 3, 15), QTime(9, 0)));
    // A SKU with no supplier row belongs to no account and never appears.
    f.line(QStringLiteral("no supplier"), QStringLiteral("Z-9"), QStringLiteral("E"), at(QDate(2026, 3, 15), QTime(9, 0)));

    TfrmExternalProductsreport frame(*f.md);
    frame.Initialize();
    const int row = ReportFixture::accountRow(frame, email, sftp);
    QVERIFY(row >= 0);
    // The account is chosen before the dates, so the lines are read once the second date is set.
    ReportFixture::chooseAccount(frame, row);
    frame.BeginEdit->setDate(from);
    frame.EndEdit->setDate(until);
    QCOMPARE(ReportFixture::references(frame), expected);

    // The row of a line: the header's time, the supplier's SKUs, the line's quantity and name.
    QAbstractItemModelTester tester(frame.linesModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModel *m = frame.linesModel();
    // The last listed row; every expected list holds at least one reference, so it exists.
    const int last = m->rowCount() - 1;
    const QString sku = m->index(last, SentLinesModel::ProductSku).data().toString();
    QVERIFY(!sku.isEmpty());
    // The fixture names each third-party SKU EXT- plus the SKU without its dash, e.g. A-1 becomes
    // EXT-A1.
    QCOMPARE(m->index(last, SentLinesModel::ThirdPartySku).data().toString(), QStringLiteral("EXT-") + QString(sku).remove(QLatin1Char('-')));
    QCOMPARE(m->index(last, SentLinesModel::ProductName).data().toString(), sku + QStringLiteral(" line"));
    QCOMPARE(m->index(last, SentLinesModel::Quantity).data().toInt(), 2);
    QVERIFY(m->index(last, SentLinesModel::OrderDate).data().toDateTime().isValid());
}

void TestExternalProductsReport::exportFollowsTheCheck()
{
    ReportFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    f.line(QStringLiteral("A mid"), QStringLiteral("A-1"), QStringLiteral("E"), at(QDate(2026, 3, 15), QTime(9, 0)));

    TfrmExternalProductsreport frame(*f.md);
    frame.Initialize();
    // Counting statements from here proves that choosing an account with one date set runs no
    // query.
    const qint64 before = f.md->MyConnection->statementCount();

    // An account and one date: nothing is read, nothing offered.
    ReportFixture::chooseAccount(frame, ReportFixture::accountRow(frame, QStringLiteral("ab@x.be"), QStringLiteral("c")));
    frame.BeginEdit->setDate(QDate(2026, 3, 1));
    QCOMPARE(f.md->MyConnection->statementCount(), before);
    QVERIFY(!frame.btnExport->isEnabled());

    frame.EndEdit->setDate(QDate(2026, 3, 31));
    QCOMPARE(frame.linesModel()->rowCount(), 1);
    QVERIFY(frame.btnExport->isEnabled());

    // Emptying a date box keeps the rows shown but withdraws the export.
    frame.EndEdit->setDate(frame.EndEdit->minimumDate());
    // Setting the minimum date is expected to leave the OptionalDateEdit showing an empty box.
    QVERIFY(frame.EndEdit->isEmpty());
    QCOMPARE(frame.linesModel()->rowCount(), 1);
    QVERIFY(!frame.btnExport->isEnabled());

    // A period without lines empties the list and offers no export.
    frame.EndEdit->setDate(QDate(2026, 3, 2));
    QCOMPARE(frame.linesModel()->rowCount(), 0);
    QVERIFY(!frame.btnExport->isEnabled());

    // The save dialog proposes no name; cancelled, nothing happens.
    frame.EndEdit->setDate(QDate(2026, 3, 31));
    f.prompts.clear();
    // Answering -1 cancels the save dialog; the lambda captures f by reference, which is safe to
    // leave installed since f's destructor resets the answerer.
    platform::setAnswerer([&f](const platform::Prompt &p) {
        f.prompts.append(p);
        return -1;
    });
    frame.btnExportClick();
    QCOMPARE(f.prompts.size(), 1);
    QCOMPARE(f.prompts[0].kind, QStringLiteral("saveFile"));
    QCOMPARE(f.prompts[0].text, QString());
}

void TestExternalProductsReport::exportWritesNativeCells()
{
    ReportFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    f.line(QStringLiteral("A mid"), QStringLiteral("A-1"), QStringLiteral("E"), at(QDate(2026, 3, 15), QTime(9, 30)), 7);

    TfrmExternalProductsreport frame(*f.md);
    frame.Initialize();
    ReportFixture::chooseAccount(frame, ReportFixture::accountRow(frame, QStringLiteral("ab@x.be"), QStringLiteral("c")));
    frame.BeginEdit->setDate(QDate(2026, 3, 1));
    frame.EndEdit->setDate(QDate(2026, 3, 31));
    QVERIFY(frame.btnExport->isEnabled());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sent.xlsx"));
    // Native values keep dates and numbers as such instead of text, which the reader's type names
    // reveal.
    QVERIFY(ui::exportToXlsx(*frame.linesModel(), file, ui::XlsxValues::Native));
    const QJsonArray rows = readWorkbook(file);
    // One header row and the single line.
    QCOMPARE(rows.size(), 2);
    const QJsonArray header = rows[0].toArray();
    QStringList captions;
    for (const QJsonValue &cell : header)
        captions << cell.toArray()[1].toString();
    QCOMPARE(captions, (QStringList{QStringLiteral("Order Reference"), QStringLiteral("Order date"),
                                    QStringLiteral("Quantity"), QStringLiteral("Product Name"),
                                    QStringLiteral("Product SKU"), QStringLiteral("3rd party SKU")}));
    const QJsonArray line = rows[1].toArray();
    QCOMPARE(line[0].toArray()[1].toString(), QStringLiteral("A mid"));
    QCOMPARE(line[1].toArray()[0].toString(), QStringLiteral("datetime"));
    // The date column shows the header's time: the line's 15 March 09:30 less a day gives 14 March
    // 09:30.
    QCOMPARE(line[1].toArray()[1].toString(), QStringLiteral("2026-03-14 09:30:00"));
    QCOMPARE(line[2].toArray()[0].toString(), QStringLiteral("int"));
    QCOMPARE(line[2].toArray()[1].toString(), QStringLiteral("7"));
    // A whole number reads as one, with thousands separators, not as General.
    QCOMPARE(line[2].toArray()[2].toString(), QStringLiteral("#,##0"));
    // Column 5 is the third-party SKU, EXT-A1 for supplier A-1.
    QCOMPARE(line[5].toArray()[1].toString(), QStringLiteral("EXT-A1"));
}

QTEST_MAIN(TestExternalProductsReport)
#include "tst_externalproductsreport.moc"
