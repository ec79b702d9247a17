/*
 * Asks the person for the PDF's document title and for the file to write. Each question first goes
 * to platform::scriptedAnswer, so scripted runs skip the dialogs. PdfExportOptionsDialog holds
 * only the title edit and the OK and Cancel buttons. askPdfExportOptions writes the title back
 * only on OK, and choosePdfFile makes sure the name ends in ".pdf".
 */
#include "reports/PdfExportOptions.h"

#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/ThemeRule.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

PdfExportOptionsDialog::PdfExportOptionsDialog(const QString &documentTitle, QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgPdfExportOptions"));
    setWindowTitle(QStringLiteral("PDF Export Options"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtTitle = new QLineEdit(documentTitle, this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    // The title is capped at 255 characters.
    edtTitle->setMaxLength(255);
    edtTitle->setMinimumWidth(320);
    form->addRow(QStringLiteral("Title:"), edtTitle);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The current theme is applied once every child widget exists.
    ui::applyTheme(this, ui::currentTheme());
}

QString PdfExportOptionsDialog::documentTitle() const
{
    return edtTitle->text();
}

bool askPdfExportOptions(QWidget *owner, QString &documentTitle)
{
    const platform::Prompt prompt{QStringLiteral("pdfExportOptions"), QStringLiteral("PDF Export Options"),
                                  documentTitle, {QStringLiteral("OK"), QStringLiteral("Cancel")}, 0};
    // A scripted 0 (OK) returns true without touching the title, and any other answer cancels.
    if (const auto answer = platform::scriptedAnswer(prompt))
        return *answer == 0;
    PdfExportOptionsDialog dialog(documentTitle, owner);
    // On cancel the caller's title stays as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    documentTitle = dialog.documentTitle();
    return true;
}

QString choosePdfFile(QWidget *owner, const QString &proposedName)
{
    const QString title = QStringLiteral("Save to PDF");
    // The only choice offered is the proposed name, at index 0.
    const platform::Prompt prompt{QStringLiteral("saveFile"), title, proposedName, {proposedName}, 0};
    QString chosen;
    if (const auto answer = platform::scriptedAnswer(prompt))
        chosen = *answer == 0 ? proposedName : QString();
    else
        chosen = QFileDialog::getSaveFileName(owner, title, proposedName, QStringLiteral("PDF Document (*.pdf)"));
    // An empty name (a cancel) stays empty. "report.PDF" is kept, "report" becomes "report.pdf",
    // and "report.txt" becomes "report.txt.pdf".
    if (!chosen.isEmpty() && !chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".pdf");
    return chosen;
}

} // namespace reports
