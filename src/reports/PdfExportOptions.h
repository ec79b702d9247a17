#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace reports {

/// "PDF Export Options": what the written document is called inside the
/// PDF, asked before the save dialog.
class PdfExportOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PdfExportOptionsDialog(const QString &documentTitle, QWidget *owner = nullptr);

    QString documentTitle() const;

    QLineEdit *edtTitle = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

/// Shows the options over `owner`; false when the person cancels. A scripted
/// answer (prompt kind "pdfExportOptions") of 0 keeps the proposed title.
bool askPdfExportOptions(QWidget *owner, QString &documentTitle);

/// Asks where to save a PDF document ("PDF Document (*.pdf)"), proposing a
/// name; ".pdf" is added when the chosen name has another ending. Empty when
/// the person cancels. A scripted answer (prompt kind "saveFile") of 0 takes
/// the proposed name, anything else cancels.
QString choosePdfFile(QWidget *owner, const QString &proposedName);

} // namespace reports
