/*
 * Writes a Qt item model to an XLSX workbook with libxlsxwriter, and offers the save dialog around
 * it. exportToXlsx checks the column count, opens a workbook and drives a Writer: the header row,
 * then a depth-first walk that puts each row's children straight after it, then the column widths.
 * Writer holds the worksheet, shared formats and a running width per column, and stops at the
 * first failure with its message. The workbook is always closed, and a failed export deletes the
 * file.
 */
#include "ui/common/XlsxExport.h"

#include "platform/Prompt.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QTime>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr int maxTextLength = 32767;  // longest text a cell holds
// Upper bound on any width setColumnWidths applies.
constexpr double maxColumnWidth = 60.0;

/// One workbook being written, with its formats and column widths.
class Writer
{
public:
    Writer(lxw_workbook *book, XlsxValues values) : m_book(book), m_values(values)
    {
        m_sheet = workbook_add_worksheet(book, nullptr);
        m_dateFormat = workbook_add_format(book);
        format_set_num_format(m_dateFormat, "dd-mm-yyyy");
        m_dateTimeFormat = workbook_add_format(book);
        format_set_num_format(m_dateTimeFormat, "dd-mm-yyyy hh:mm:ss");
        m_timeFormat = workbook_add_format(book);
        format_set_num_format(m_timeFormat, "hh:mm:ss");
        m_headerFormat = workbook_add_format(book);
        format_set_bold(m_headerFormat);
    }

    bool writeHeader(const QAbstractItemModel &model, int columns)
    {
        m_widths.fill(0.0, columns);
        for (int c = 0; c < columns; ++c) {
            const QString text = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            if (!text.isEmpty() && !writeText(0, c, text, m_headerFormat))
                return false;
        }
        m_row = 1;
        return true;
    }

    /// The rows under a parent, each followed by its own children.
    bool writeRows(QAbstractItemModel &model, const QModelIndex &parent, int columns)
    {
        // Lazy models hand over all their rows before rowCount is read; otherwise only the part
        // fetched so far would be written.
        while (model.canFetchMore(parent))
            model.fetchMore(parent);
        const int rows = model.rowCount(parent);
        // A parent whose children have fewer columns writes only those, and model columns past the
        // header count are never written.
        const int own = std::min(columns, model.columnCount(parent));
        for (int r = 0; r < rows; ++r) {
            // m_row is the next free sheet row across the whole recursion, so the limit is checked
            // against every row written so far, children included.
            if (m_row >= LXW_ROW_MAX) {
                m_error = QStringLiteral("The grid has more rows than a worksheet can hold.");
                return false;
            }
            const lxw_row_t row = m_row++;
            for (int c = 0; c < own; ++c) {
                const QModelIndex cell = model.index(r, c, parent);
                if (!writeCell(row, c, cell.data(Qt::DisplayRole), cell.data(XlsxNumberFormatRole).toString()))
                    return false;
            }
            const QModelIndex first = model.index(r, 0, parent);
            // Children hang off column 0; a row whose children are not yet fetched is still
            // descended into, so the nested call can fetch them.
            if ((model.hasChildren(first) || model.canFetchMore(first))
                && !writeRows(model, first, columns))
                return false;
        }
        return true;
    }

    void setColumnWidths()
    {
        for (int c = 0; c < m_widths.size(); ++c) {
            // Only columns wider than the library's default width are set; the rest keep the
            // default. Example: a 20-character text gives 21 and is set to 21; a 70-character text
            // gives 71 and is capped at 60.
            if (m_widths[c] > LXW_DEF_COL_WIDTH)
                worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c),
                                     std::min(m_widths[c], maxColumnWidth), nullptr);
        }
    }

    QString error() const { return m_error; }

private:
    bool check(lxw_error code)
    {
        if (code == LXW_NO_ERROR)
            return true;
        m_error = QString::fromUtf8(lxw_strerror(code));
        return false;
    }

    void widen(int column, double width)
    {
        if (column < m_widths.size())
            m_widths[column] = std::max(m_widths[column], width);
    }

    bool writeText(lxw_row_t row, int column, const QString &text, lxw_format *format = nullptr)
    {
        // Longer texts are cut to the cell limit; the width counts one per UTF-16 unit plus one
        // for padding.
        const QString cut = text.left(maxTextLength);
        widen(column, cut.size() + 1.0);
        return check(worksheet_write_string(m_sheet, row, lxw_col_t(column),
                                            cut.toUtf8().constData(), format));
    }

    static bool excelYear(int year) { return year >= 1900 && year <= 9999; }

    /// One format per number format text, shared by all cells that use it.
    lxw_format *numberFormat(const QString &text, lxw_format *fallback)
    {
        if (text.isEmpty())
            return fallback;
        if (lxw_format *known = m_numberFormats.value(text))
            return known;
        // Formats belong to the workbook and are freed when it closes; the cache keeps one format
        // per distinct text, so every "#,##0" cell shares one.
        lxw_format *format = workbook_add_format(m_book);
        format_set_num_format(format, text.toUtf8().constData());
        m_numberFormats.insert(text, format);
        return format;
    }

    bool writeCell(lxw_row_t row, int column, const QVariant &value, const QString &shownAs)
    {
        // Invalid and null values leave the cell empty instead of writing an empty string.
        if (!value.isValid() || value.isNull())
            return true;
        if (m_values == XlsxValues::DisplayedText) {
            const QString text = value.toString();
            return text.isEmpty() || writeText(row, column, text);
        }
        switch (value.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
        case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
        case QMetaType::Long: case QMetaType::ULong: case QMetaType::SChar:
        case QMetaType::UChar: case QMetaType::Double: case QMetaType::Float: {
            // Every numeric type is written as a double. Width example: 1234567 with a number
            // format widens the column to 7 + 5 = 12, and without one to 8.
            const double number = value.toDouble();
            // NaN and infinities are written as the text QVariant gives them, not as a number.
            if (!std::isfinite(number))
                return writeText(row, column, value.toString());
            // Room for the separators and the currency sign the format adds.
            widen(column, value.toString().size() + (shownAs.isEmpty() ? 1.0 : 5.0));
            return check(worksheet_write_number(m_sheet, row, lxw_col_t(column), number,
                                                numberFormat(shownAs, nullptr)));
        }
        case QMetaType::Bool:
            return check(worksheet_write_boolean(m_sheet, row, lxw_col_t(column), value.toBool(), nullptr));
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            if (!date.isValid())
                return true;
            // Years outside 1900 to 9999 go in as ISO text; for example, the date 1899-12-31
            // becomes the text "1899-12-31".
            if (!excelYear(date.year()))
                return writeText(row, column, date.toString(Qt::ISODate));
            lxw_datetime dt{date.year(), date.month(), date.day(), 0, 0, 0.0};
            widen(column, 11.0);
            return check(worksheet_write_datetime(m_sheet, row, lxw_col_t(column), &dt,
                                                  numberFormat(shownAs, m_dateFormat)));
        }
        case QMetaType::QDateTime: {
            // Converted to local time first, so the cell holds local wall-clock time whatever the
            // value's time spec.
            const QDateTime moment = value.toDateTime().toLocalTime();
            if (!moment.isValid())
                return true;
            if (!excelYear(moment.date().year()))
                return writeText(row, column, moment.toString(Qt::ISODate));
            const QTime t = moment.time();
            lxw_datetime dt{moment.date().year(), moment.date().month(), moment.date().day(),
                            t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
            widen(column, 20.0);
            return check(worksheet_write_datetime(m_sheet, row, lxw_col_t(column), &dt,
                                                  numberFormat(shownAs, m_dateTimeFormat)));
        }
        case QMetaType::QTime: {
            const QTime t = value.toTime();
            if (!t.isValid())
                return true;
            // Year, month and day of zero make a pure time of day.
            lxw_datetime dt{0, 0, 0, t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
            return check(worksheet_write_datetime(m_sheet, row, lxw_col_t(column), &dt, m_timeFormat));
        }
        default: {
            // Any other type goes in as its text form; an empty text leaves the cell blank.
            const QString text = value.toString();
            return text.isEmpty() || writeText(row, column, text);
        }
        }
    }

    lxw_workbook *m_book;
    XlsxValues m_values;
    lxw_worksheet *m_sheet = nullptr;
    QHash<QString, lxw_format *> m_numberFormats;
    lxw_format *m_dateFormat = nullptr;
    lxw_format *m_dateTimeFormat = nullptr;
    lxw_format *m_timeFormat = nullptr;
    lxw_format *m_headerFormat = nullptr;
    lxw_row_t m_row = 0;
    QList<double> m_widths;
    QString m_error;
};

} // namespace

QString xlsxFileName(const QString &chosen)
{
    // Example: "Sales.XLSX" is kept as it is; "sales.v2" becomes "sales.v2.xlsx".
    if (chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".xlsx");
}

QString chooseSaveFile(QWidget *parent, const QString &proposedName, const QString &title)
{
    platform::Prompt prompt;
    prompt.kind = QStringLiteral("saveFile");
    prompt.title = title;
    prompt.text = proposedName;
    prompt.choices = {proposedName};
    // A scripted answer replaces the dialog: 0 takes the proposed name, and any other answer
    // returns an empty text, which saveToExcel treats as cancelled.
    if (const auto answer = platform::scriptedAnswer(prompt))
        return *answer == 0 ? proposedName : QString();
    return QFileDialog::getSaveFileName(parent, title, proposedName, QStringLiteral("Excel (*.XLSX)"));
}

XlsxExportResult exportToXlsx(QAbstractItemModel &model, const QString &fileName, XlsxValues values)
{
    XlsxExportResult result;
    result.fileName = fileName;
    const int columns = model.columnCount();
    // Checked before the workbook is created, so a model that is too wide leaves no file behind.
    if (columns > LXW_COL_MAX) {
        result.error = QStringLiteral("The grid has more columns than a worksheet can hold.");
        return result;
    }
    lxw_workbook *book = workbook_new(QFile::encodeName(fileName).constData());
    if (!book) {
        result.error = QStringLiteral("The workbook could not be started.");
        return result;
    }
    Writer writer(book, values);
    const bool written = writer.writeHeader(model, columns) && writer.writeRows(model, QModelIndex(), columns);
    if (written)
        writer.setColumnWidths();
    const lxw_error closed = workbook_close(book);  // writes the file and frees the book
    // The close runs even after a failed write, so the book is freed; the partial file is then
    // removed. The message carries the writer's error when writing failed, and otherwise the close
    // error.
    if (!written || closed != LXW_NO_ERROR) {
        result.error = QStringLiteral("The file %1 could not be written: %2")
                           .arg(fileName, written ? QString::fromUtf8(lxw_strerror(closed)) : writer.error());
        QFile::remove(fileName);
        return result;
    }
    result.ok = true;
    return result;
}

XlsxExportResult saveToExcel(QWidget *parent, QAbstractItemModel &model, const QString &proposedName)
{
    const QString chosen = chooseSaveFile(parent, proposedName);
    if (chosen.isEmpty()) {
        XlsxExportResult result;
        result.cancelled = true;
        return result;
    }
    // The extension is added after the dialog, so a name typed without .xlsx still gets it.
    return exportToXlsx(model, xlsxFileName(chosen), XlsxValues::Native);
}

} // namespace ui
