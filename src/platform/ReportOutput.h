#pragma once

#include "platform/ReportPainter.h"

#include <QPrintPreviewDialog>
#include <QString>

#include <functional>

class QAction;
class QPrinter;
class QPrintPreviewWidget;

namespace platform {

/// Writes the report as a PDF file, replacing an existing one, all or
/// nothing. False with the reason in `error`.
bool writeReportPdf(const Report &report, const QString &fileName, QString *error = nullptr);

/// Prints the report on a printer the caller has chosen; its paper is set
/// to the report's and the bands are placed from the paper's corner.
bool printReport(const Report &report, QPrinter &printer);

/// Asks where to save a report as PDF, proposing `proposed`; an empty text
/// when the person cancels.
using ReportSaveChooser = std::function<QString(QWidget *parent, const QString &proposed)>;
/// Replaces the save dialog of the preview (tests); an empty function puts
/// the real dialog back. With a scripted answerer installed and no chooser,
/// saving is cancelled (prompt kind "saveFile").
void setReportSaveChooser(ReportSaveChooser chooser);

/// The print preview of one report: one page at a time, a portrait page at
/// the window's width, with printing and "Save as PDF".
class ReportPreviewDialog : public QPrintPreviewDialog
{
    Q_OBJECT

public:
    ReportPreviewDialog(const Report &report, QPrinter *printer, QWidget *owner = nullptr);

    QPrintPreviewWidget *preview() const { return m_preview; }
    QAction *saveAsPdfAction = nullptr;

public slots:
    /// Asks for a file name and writes the report there as PDF; tells the
    /// person when it cannot be written.
    void saveAsPdf();

private:
    const Report &m_report;
    QPrintPreviewWidget *m_preview = nullptr;
};

/// Shows the report in the print preview, maximised, and returns when the
/// preview closes. From it the person prints the report or saves it as PDF.
void previewReport(const Report &report, QWidget *owner);

/// Receives the reports that would be previewed (tests); an empty function
/// puts the preview back. With a scripted answerer installed and no
/// previewer, the preview is answered as a prompt of kind "reportPreview"
/// titled with the report's title, and not shown.
using ReportPreviewer = std::function<void(const Report &report, QWidget *owner)>;
void setReportPreviewer(ReportPreviewer previewer);

} // namespace platform
