#pragma once

#include "platform/ReportPainter.h"
#include "reports/GridPrinter.h"
#include "ui/common/XlsxExport.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QPrinter;
class QTableView;
class QWidget;

namespace reports {

/// What one e-mail of a report carries.
struct EmailDraft {
    QString fileNameText;              ///< the file's name in the temporary folder, without extension
    QString title;                     ///< the print title the e-mail leaves on the report
    std::function<QString()> subject;  ///< built when the message is made (a fresh stamp)
    QString body;
};

/// The output of a report screen's grid: print, XLSX and PDF files and
/// e-mails with either attached. It reads the grid as shown when asked
/// (columns in their order, hidden ones left out, widths, texts) and keeps
/// the report title, so a later "Print" prints the last title set.
class ReportOutput : public QObject
{
    Q_OBJECT

public:
    ReportOutput(QWidget *owner, QPageLayout::Orientation orientation, bool shaded);

    /// The grid whose rows are written; a screen that switches views sets
    /// the one it shows.
    void setGrid(QTableView *grid);
    QTableView *grid() const;

    /// How a cell reads as text (printing, e-mailed workbooks); by default
    /// the text the grid's delegate shows for the model's value.
    void setDisplayText(std::function<QString(const QModelIndex &)> text);
    /// The footer text under a model column; nothing by default.
    void setFooter(std::function<QString(int column)> footer);
    /// The model column drawn as a picture when printed, and where its
    /// pictures come from.
    void setPictures(int column, PictureBatch pictures);

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    /// "Print": the print dialog, then the grid on the chosen printer.
    bool print();
    /// "Save to Excel": the save dialog proposing a name, then every row
    /// with values in their native cell formats.
    ui::XlsxExportResult saveToExcel(const QString &proposedName);
    /// "Save to PDF": sets the title, then "PDF Export Options", the save
    /// dialog and the file.
    bool saveToPdf(const QString &title);
    /// E-mails the grid as XLSX (values as shown) or as PDF: the button is
    /// disabled meanwhile, the wait notice shown while the mail program is
    /// asked, and whatever fails, the button comes back, the notice goes and
    /// the person is told.
    bool emailExcel(QAbstractButton *button, const EmailDraft &letter);
    bool emailPdf(QAbstractButton *button, const EmailDraft &letter);

    /// The grid as printed (also written to PDF files).
    platform::Report report(const QString &documentTitle = QString()) const;
    PrintGrid printGrid() const;
    /// Writes every row of the grid as shown to a workbook.
    ui::XlsxExportResult writeXlsx(const QString &fileName, ui::XlsxValues values) const;
    /// The file an e-mail attaches: the temporary folder of the run, the
    /// e-mail's name and the extension.
    static QString emailFileName(const EmailDraft &letter, const QString &extension);

    /// Replaces the print dialog (tests): it sets up the printer and says
    /// whether to print. An empty function puts the dialog back.
    static void setPrinterChooser(std::function<bool(QPrinter &printer)> chooser);

private:
    enum class Attachment { Xlsx, Pdf };
    bool email(QAbstractButton *button, const EmailDraft &letter, Attachment kind);
    QList<PrintColumn> shownColumns() const;
    QString cellText(const QModelIndex &index) const;
    void tell(const QString &text) const;

    QPointer<QWidget> m_owner;
    QPointer<QTableView> m_grid;
    QPageLayout::Orientation m_orientation;
    bool m_shaded;
    QString m_title;
    std::function<QString(const QModelIndex &)> m_displayText;
    std::function<QString(int)> m_footer;
    int m_pictureColumn = -1;
    PictureBatch m_pictures;
};

} // namespace reports
