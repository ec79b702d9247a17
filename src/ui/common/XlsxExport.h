#pragma once

#include <QString>
#include <Qt>

class QAbstractItemModel;
class QWidget;

namespace ui {

/// How grid values go into the cells.
enum class XlsxValues {
    Native,         ///< numbers as numbers, dates as dates ("Save to Excel")
    DisplayedText,  ///< every value as the text the grid shows (e-mailed exports)
};

/// A cell's number format in the workbook (a QString in Excel's notation,
/// e.g. "#,##0"), so that a native value reads as the grid shows it. Without
/// one a cell gets the writer's default for its value's type.
constexpr int XlsxNumberFormatRole = Qt::UserRole + 100;

struct XlsxExportResult {
    bool ok = false;
    bool cancelled = false;  ///< the person closed the save dialog
    QString fileName;        ///< the file written
    QString error;
    explicit operator bool() const { return ok; }
};

/// The name a chosen file is written under: ".xlsx" appended unless the name
/// already ends so (in any letter case), so a dot inside the name stays.
QString xlsxFileName(const QString &chosen);

/// Asks where to save an Excel workbook, proposing a name; an empty text when
/// the person cancels. A scripted answer (prompt kind "saveFile") of 0 takes
/// the proposed name, -1 cancels.
QString chooseSaveFile(QWidget *parent, const QString &proposedName,
                       const QString &title = QStringLiteral("Save to Excel"));

/// Writes a grid's model to an XLSX workbook: a header row from the
/// horizontal header, then every row, child rows right after their parent.
XlsxExportResult exportToXlsx(QAbstractItemModel &model, const QString &fileName,
                              XlsxValues values = XlsxValues::Native);

/// "Save to Excel": the save dialog and then the export with native values.
XlsxExportResult saveToExcel(QWidget *parent, QAbstractItemModel &model, const QString &proposedName);

} // namespace ui
