/*
 * Checks the grid export to xlsx: the file name rule, native and displayed-text cell values, tree
 * children written after their parent, every row of a model that loads in portions, the save
 * prompt, and an unwritable path. readWorkbook reads each workbook back with python3 and the
 * openpyxl library, giving rows of cells as {kind, value, format}. cell treats columns beyond a
 * row's stored cells as empty. fillGrid and LazyModel supply the source grids.
 */
#include "platform/Prompt.h"
#include "ui/common/XlsxExport.h"

#include <QAbstractTableModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

/// Reads a workbook with an independent reader: every cell of the first
/// sheet as {kind, value, format}, row by row.
const char *readerScript = R"(
import sys, json, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = []
for row in ws.iter_rows():
    cells = []
    for c in row:
        v = c.value
        if v is None:
            cells.append({"kind": "empty"})
        elif isinstance(v, bool):
            cells.append({"kind": "bool", "value": v})
        elif isinstance(v, (int, float)):
            cells.append({"kind": "number", "value": v})
        elif isinstance(v, datetime.datetime):
            cells.append({"kind": "date", "value": v.isoformat(), "format": c.number_format})
        else:
            cells.append({"kind": "text", "value": str(v)})
    rows.append(cells)
print(json.dumps(rows))
)";

// Starts python3 on the reader script and the path, and waits up to 60 seconds. On a timeout or a
// nonzero exit it logs stderr and returns an empty array, so the caller's row-count check fails
// instead of crashing.
QJsonArray readWorkbook(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(readerScript), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("reader failed: %s", python.readAllStandardError().constData());
        return {};
    }
    // The script prints a single JSON array of rows; output that is not an array yields an empty
    // one.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

QJsonObject cell(const QJsonArray &rows, int row, int column)
{
    const QJsonArray cells = rows.at(row).toArray();
    // A short row reads as empty in the missing columns, the same as a blank cell.
    if (column >= cells.size())
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("empty")}};
    return cells.at(column).toObject();
}

/// A grid model with a header, typed values, blanks and a group with children.
void fillGrid(QStandardItemModel &model)
{
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Count"), QStringLiteral("Price"),
                                     QStringLiteral("Date"), QStringLiteral("Changed")});
    // An invalid QVariant leaves the item with no display data, which the export writes as a blank
    // cell.
    auto item = [](const QVariant &value) {
        auto *it = new QStandardItem;
        if (value.isValid())
            it->setData(value, Qt::DisplayRole);
        return it;
    };
    model.appendRow({item(QStringLiteral("Brussel Ölwerk — café")), item(42), item(12.5),
                     item(QDate(2026, 3, 1)), item(QDateTime(QDate(2026, 3, 1), QTime(14, 30, 5)))});
    // Text that looks like a formula, two blanks, a negative fraction and an empty string.
    model.appendRow({item(QStringLiteral("=1+1")), item(QVariant()), item(-0.25), item(QVariant()),
                     item(QString())});
    // 9000000000 does not fit in 32 bits, so this checks that a large integer still comes back as
    // a number.
    QList<QStandardItem *> group{item(QStringLiteral("Group")), item(qlonglong(9000000000)), item(QVariant()),
                                 item(QVariant()), item(QVariant())};
    // The children have only two columns and hang under the group's first cell, so the export must
    // write them as rows after the group.
    group.first()->appendRow({item(QStringLiteral("child one")), item(1)});
    group.first()->appendRow({item(QStringLiteral("child two")), item(2)});
    model.appendRow(group);
    // A trailing row whose Count is 0 shows that a zero is written as a number.
    model.appendRow({item(QStringLiteral("last")), item(0)});
}

/// A model that hands its rows out in portions, as large query models do.
class LazyModel : public QAbstractTableModel
{
public:
    // Starts with 256 rows loaded and fetches 256 at a time: 256, 512, then 700.
    static constexpr int Total = 700;

    // Only loaded rows are reported, so an exporter relying on rowCount alone would stop at 256.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_loaded; }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Values are 1-based: row index 699 gives 700 and "row 700".
        const int n = index.row() + 1;
        return index.column() == 0 ? QVariant(n) : QVariant(QStringLiteral("row %1").arg(n));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Number") : QStringLiteral("Label");
    }
    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid() && m_loaded < Total; }
    void fetchMore(const QModelIndex &parent) override
    {
        if (parent.isValid())
            return;
        // The last portion is capped at the rows left: 700 - 512 = 188.
        const int more = std::min(256, Total - m_loaded);
        // Rows are announced before the count grows, which attached views need.
        beginInsertRows(QModelIndex(), m_loaded, m_loaded + more - 1);
        m_loaded += more;
        endInsertRows();
    }

private:
    int m_loaded = 256;
};

} // namespace

/// The grid export: every row in a workbook that another program reads back,
/// numbers and dates as such, and the file name rule of the save dialog.
class TestXlsxExport : public QObject
{
    Q_OBJECT

private slots:
    // .xlsx is appended unless the name already ends in it, ignoring case; a dot inside the name
    // or another extension still gets .xlsx.
    void fileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "/tmp/Users" << "/tmp/Users.xlsx";
        QTest::newRow("extension") << "/tmp/Users.xlsx" << "/tmp/Users.xlsx";
        QTest::newRow("upper case extension") << "/tmp/Users.XLSX" << "/tmp/Users.XLSX";
        QTest::newRow("dot inside the name") << "/tmp/OrderDetail Report SKU A.12 - Gent"
                                             << "/tmp/OrderDetail Report SKU A.12 - Gent.xlsx";
        QTest::newRow("other extension") << "/tmp/old.xls" << "/tmp/old.xls.xlsx";
    }

    void fileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(ui::xlsxFileName(chosen), written);
    }

    // Exports fillGrid with native values and reads it back: a header row, then numbers as
    // numbers, dates and date-times as dates, formula-like text kept as text, blanks kept empty,
    // and group children on their own rows.
    void nativeCells()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStandardItemModel model;
        fillGrid(model);
        const QString path = dir.filePath(QStringLiteral("grid.xlsx"));
        const auto result = ui::exportToXlsx(model, path);
        QVERIFY2(result.ok, qPrintable(result.error));

        const QJsonArray rows = readWorkbook(path);
        QCOMPARE(rows.size(), 7);  // header, two rows, the group with two children, the last row
        const QStringList header{QStringLiteral("Name"), QStringLiteral("Count"), QStringLiteral("Price"),
                                 QStringLiteral("Date"), QStringLiteral("Changed")};
        for (int c = 0; c < header.size(); ++c)
            QCOMPARE(cell(rows, 0, c)[QStringLiteral("value")].toString(), header.at(c));

        QCOMPARE(cell(rows, 1, 0)[QStringLiteral("value")].toString(), QStringLiteral("Brussel Ölwerk — café"));
        QCOMPARE(cell(rows, 1, 1)[QStringLiteral("kind")].toString(), QStringLiteral("number"));
        QCOMPARE(cell(rows, 1, 1)[QStringLiteral("value")].toDouble(), 42.0);
        QCOMPARE(cell(rows, 1, 2)[QStringLiteral("value")].toDouble(), 12.5);
        QCOMPARE(cell(rows, 1, 3)[QStringLiteral("kind")].toString(), QStringLiteral("date"));
        // A date without a time comes back at midnight.
        QCOMPARE(cell(rows, 1, 3)[QStringLiteral("value")].toString(), QStringLiteral("2026-03-01T00:00:00"));
        // Date cells carry this number format, so they display as day-month-year.
        QCOMPARE(cell(rows, 1, 3)[QStringLiteral("format")].toString(), QStringLiteral("dd-mm-yyyy"));
        QCOMPARE(cell(rows, 1, 4)[QStringLiteral("kind")].toString(), QStringLiteral("date"));
        QCOMPARE(cell(rows, 1, 4)[QStringLiteral("value")].toString(), QStringLiteral("2026-03-01T14:30:05"));

        // A text that looks like a formula stays text; blanks stay empty.
        QCOMPARE(cell(rows, 2, 0)[QStringLiteral("kind")].toString(), QStringLiteral("text"));
        QCOMPARE(cell(rows, 2, 0)[QStringLiteral("value")].toString(), QStringLiteral("=1+1"));
        QCOMPARE(cell(rows, 2, 1)[QStringLiteral("kind")].toString(), QStringLiteral("empty"));
        QCOMPARE(cell(rows, 2, 2)[QStringLiteral("value")].toDouble(), -0.25);
        QCOMPARE(cell(rows, 2, 4)[QStringLiteral("kind")].toString(), QStringLiteral("empty"));

        QCOMPARE(cell(rows, 3, 0)[QStringLiteral("value")].toString(), QStringLiteral("Group"));
        // The large integer keeps its full value as a number.
        QCOMPARE(cell(rows, 3, 1)[QStringLiteral("value")].toDouble(), 9000000000.0);
        QCOMPARE(cell(rows, 4, 0)[QStringLiteral("value")].toString(), QStringLiteral("child one"));
        QCOMPARE(cell(rows, 5, 0)[QStringLiteral("value")].toString(), QStringLiteral("child two"));
        QCOMPARE(cell(rows, 5, 1)[QStringLiteral("value")].toDouble(), 2.0);
        QCOMPARE(cell(rows, 6, 0)[QStringLiteral("value")].toString(), QStringLiteral("last"));
        QCOMPARE(cell(rows, 6, 1)[QStringLiteral("kind")].toString(), QStringLiteral("number"));
    }

    // In DisplayedText mode every value is written as its display text, so 42 becomes the text
    // "42" and the date cell becomes text too.
    void displayedText()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStandardItemModel model;
        fillGrid(model);
        const QString path = dir.filePath(QStringLiteral("text.xlsx"));
        QVERIFY(ui::exportToXlsx(model, path, ui::XlsxValues::DisplayedText).ok);
        const QJsonArray rows = readWorkbook(path);
        QCOMPARE(rows.size(), 7);
        QCOMPARE(cell(rows, 1, 1)[QStringLiteral("kind")].toString(), QStringLiteral("text"));
        QCOMPARE(cell(rows, 1, 1)[QStringLiteral("value")].toString(), QStringLiteral("42"));
        QCOMPARE(cell(rows, 1, 3)[QStringLiteral("kind")].toString(), QStringLiteral("text"));
    }

    // The model starts with 256 rows and more to fetch; the export must fetch all 700, which makes
    // Total + 1 rows with the header.
    void everyRowOfALazyModel()
    {
        LazyModel model;
        QVERIFY(model.canFetchMore(QModelIndex()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("lazy.xlsx"));
        QVERIFY(ui::exportToXlsx(model, path).ok);
        const QJsonArray rows = readWorkbook(path);
        QCOMPARE(rows.size(), LazyModel::Total + 1);
        QCOMPARE(cell(rows, 0, 0)[QStringLiteral("value")].toString(), QStringLiteral("Number"));
        // With the header at row 0, the last data row has index Total and holds Total.
        QCOMPARE(cell(rows, LazyModel::Total, 0)[QStringLiteral("value")].toDouble(), double(LazyModel::Total));
        QCOMPARE(cell(rows, LazyModel::Total, 1)[QStringLiteral("value")].toString(),
                 QStringLiteral("row %1").arg(LazyModel::Total));
    }

    // Answer 0 confirms the save prompt, and -1 cancels it.
    void saveDialog_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("confirmed") << 0 << true;
        QTest::newRow("cancelled") << -1 << false;
    }

    void saveDialog()
    {
        QFETCH(int, answer);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QList<platform::Prompt> seen;
        platform::setAnswerer([&](const platform::Prompt &p) {
            seen << p;
            return answer;
        });
        QStandardItemModel model;
        fillGrid(model);
        // The proposed name has no extension; the prompt must show it unchanged, and the written
        // file gets .xlsx appended.
        const QString proposed = dir.filePath(QStringLiteral("StockReport 01-03-2026 143005"));
        const auto result = ui::saveToExcel(nullptr, model, proposed);
        // Cleared before the checks, because a failing QCOMPARE returns early and would otherwise
        // leave an answerer that holds references to this slot's locals.
        platform::setAnswerer({});

        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().kind, QStringLiteral("saveFile"));
        QCOMPARE(seen.first().text, proposed);
        QCOMPARE(result.ok, written);
        QCOMPARE(result.cancelled, !written);
        // The file exists only when the prompt was confirmed.
        QCOMPARE(QFile::exists(proposed + QStringLiteral(".xlsx")), written);
        if (written)
            QCOMPARE(readWorkbook(result.fileName).size(), 7);
    }

    void unwritableFolderReported()
    {
        QStandardItemModel model;
        fillGrid(model);
        // The folder does not exist, so the export must report failure with a non-empty error
        // text.
        const auto result = ui::exportToXlsx(model, QStringLiteral("/nonexistent-folder/grid.xlsx"));
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
    }
};

QTEST_MAIN(TestXlsxExport)
#include "tst_xlsxexport.moc"
