/*
 * Connects the report painter to its outputs: a PDF file, a chosen printer, and a preview dialog
 * with a "Save as PDF" action. A PDF is drawn into memory, passed through addWideCharacterText
 * with the characters from wideCharacters, and only then committed through QSaveFile, so the
 * target changes only when every step succeeds. Two process-wide hooks held in function-local
 * statics, a save chooser and a previewer, can replace the file dialog and the whole preview. When
 * a hook is empty, scriptedAnswer may take the prompt, and then no dialog is shown.
 */
#include "platform/ReportOutput.h"

#include "platform/PdfUnicode.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QToolBar>

namespace platform {

namespace {

ReportSaveChooser &saveChooser()
{
    // Empty until setReportSaveChooser assigns a function; an empty function means the real dialog
    // is used.
    static ReportSaveChooser chooser;
    return chooser;
}

ReportPreviewer &previewer()
{
    static ReportPreviewer p;
    return p;
}

/// The file name proposed for a report: its title without characters that
/// file systems refuse.
QString proposedName(const Report &report)
{
    QString name = report.title();
    // Each listed character becomes '_': the title "Stock 3/4" proposes "Stock 3_4.pdf", and an
    // empty title proposes "document.pdf".
    for (QChar &c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    return (name.isEmpty() ? QStringLiteral("document") : name) + QStringLiteral(".pdf");
}

QString chooseSaveName(QWidget *parent, const QString &proposed)
{
    // An installed chooser answers alone; neither the scripted answer nor the dialog is consulted.
    if (saveChooser())
        return saveChooser()(parent, proposed);
    Prompt prompt{QStringLiteral("saveFile"), QStringLiteral("Save as PDF"), proposed, {}, 0};
    // A scripted answer to the "saveFile" prompt means cancel: the empty result makes saveAsPdf
    // stop.
    if (scriptedAnswer(prompt))
        return QString();
    QString chosen = QFileDialog::getSaveFileName(parent, prompt.title, QDir::home().filePath(proposed),
                                                  QStringLiteral("PDF files (*.pdf)"));
    // Only a name with no suffix at all gets ".pdf"; "stock.old" is kept as typed.
    if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".pdf");
    return chosen;
}

} // namespace

bool writeReportPdf(const Report &report, const QString &fileName, QString *error)
{
    // QSaveFile writes beside the target and replaces it only on commit(); cancelWriting() leaves
    // the existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The whole PDF must exist in memory, because addWideCharacterText works on the complete
    // bytes.
    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&drawn);
        // The same 1200 dpi as the painter's measuring device.
        writer.setResolution(1200);
        writer.setTitle(report.title());
        writer.setCreator(QStringLiteral("OvrelShop"));
        writer.setPageLayout(report.pageLayout());
        if (!paintReport(report, writer)) {
            file.cancelWriting();
            if (error)
                *error = QStringLiteral("the document could not be drawn");
            return false;
        }
    }
    const QByteArray pdf = addWideCharacterText(drawn.data(), wideCharacters(report));
    if (file.write(pdf) != pdf.size()) {
        file.cancelWriting();
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool printReport(const Report &report, QPrinter &printer)
{
    // Full page puts the origin at the paper's corner, matching the zero margins of
    // Report::pageLayout.
    printer.setFullPage(true);
    printer.setPageLayout(report.pageLayout());
    return paintReport(report, printer);
}

void setReportSaveChooser(ReportSaveChooser chooser)
{
    saveChooser() = std::move(chooser);
}

// m_report is a reference, so the report must outlive the dialog; previewReport keeps both alive
// until exec() returns.
ReportPreviewDialog::ReportPreviewDialog(const Report &report, QPrinter *printer, QWidget *owner)
    : QPrintPreviewDialog(printer, owner)
    , m_report(report)
{
    setObjectName(QStringLiteral("dlgReportPreview"));
    setWindowTitle(report.title());
    printer->setDocName(report.title());
    printer->setFullPage(true);
    printer->setPageLayout(report.pageLayout());
    // Every repaint of the preview draws the report again through printReport.
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *device) { printReport(m_report, *device); });

    // The preview widget is looked up among the dialog's children; if none is found, the view
    // settings are skipped.
    m_preview = findChild<QPrintPreviewWidget *>();
    if (m_preview) {
        m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
        if (report.pageLayout().orientation() == QPageLayout::Portrait)
            m_preview->fitToWidth();
        else
            m_preview->fitInView();
    }

    saveAsPdfAction = new QAction(QStringLiteral("Save as PDF"), this);
    saveAsPdfAction->setObjectName(QStringLiteral("actSaveAsPdf"));
    saveAsPdfAction->setToolTip(QStringLiteral("Save as PDF"));
    connect(saveAsPdfAction, &QAction::triggered, this, &ReportPreviewDialog::saveAsPdf);
    // Goes onto the dialog's toolbar when one is found, otherwise it is attached to the dialog
    // itself.
    if (auto *toolbar = findChild<QToolBar *>())
        toolbar->addAction(saveAsPdfAction);
    else
        addAction(saveAsPdfAction);
}

void ReportPreviewDialog::saveAsPdf()
{
    // An empty name means cancelled: nothing is written and no message is shown.
    const QString chosen = chooseSaveName(this, proposedName(m_report));
    if (chosen.isEmpty())
        return;
    QString error;
    if (!writeReportPdf(m_report, chosen, &error))
        plainMessage(QStringLiteral("The PDF file could not be written: ") + error);
}

void setReportPreviewer(ReportPreviewer p)
{
    previewer() = std::move(p);
}

void previewReport(const Report &report, QWidget *owner)
{
    if (previewer()) {
        previewer()(report, owner);
        return;
    }
    // A scripted answer stands for the whole preview; no dialog is created.
    if (scriptedAnswer(Prompt{QStringLiteral("reportPreview"), report.title(), QString(), {}, 0}))
        return;
    QPrinter printer(QPrinter::HighResolution);
    ReportPreviewDialog dialog(report, &printer, owner);
    // Sized to the screen first: without a window manager nothing maximises it.
    if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        dialog.setGeometry(screen->availableGeometry());
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    // Blocks until the dialog closes; the dialog and printer live on this stack frame.
    dialog.exec();
}

} // namespace platform
