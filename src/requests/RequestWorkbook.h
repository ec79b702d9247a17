#pragma once

#include "requests/RequestValues.h"

#include <QString>

#include <functional>

class QWidget;

namespace requests {

/// The file name offered in the save dialog: the product name with
/// characters a file name cannot hold replaced, followed by ".xls".
QString proposedWorkbookName(const QString &productName);

/// The name the workbook is saved under: ".xls" appended unless the chosen
/// name already ends so, in any letter case.
QString workbookFileName(const QString &chosen);

/// Writes the sheet "Product Request": labels in column A, values in B,
/// rows 1 to 19, C1 selected and the picture drawn at C1. False with the
/// reason in `error`.
bool writeRequestWorkbook(const RequestValues &values, const QString &fileName, QString *error = nullptr);

/// Asks where to save the workbook (file type "Excel", "*.xls", accept
/// button "Export"); an empty text when cancelled. A scripted answer (prompt
/// kind "saveFile") of 0 takes the proposal, -1 cancels.
QString chooseRequestWorkbookFile(QWidget *parent, const QString &proposed);

/// Replaces the save dialog (tests); an empty function puts it back.
using RequestWorkbookChooser = std::function<QString(QWidget *parent, const QString &proposed)>;
void setRequestWorkbookChooser(RequestWorkbookChooser chooser);

struct RequestExportResult {
    bool cancelled = false;
    QString fileName;   ///< the file written
    QString error;      ///< empty when written
};

/// "Export Product": the save dialog, then the workbook under the chosen name.
RequestExportResult exportRequestWorkbook(QWidget *parent, const RequestValues &values);

} // namespace requests
