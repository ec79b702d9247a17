/*
 * Turns a report grid view into printed pages, PDF files, Excel workbooks and e-mail attachments.
 * shownColumns reads the visible columns in the header's visual order, with their widths,
 * alignment and picture and rest flags. printGrid bundles those columns with cell texts, footers
 * and row height, and report fetches every row before handing the result to gridReport. writeXlsx
 * wraps the grid's model in ShownColumnsModel, so only the shown columns are written, in their
 * visual order, as native values or as displayed text. print, saveToPdf, saveToExcel and email
 * drive the dialogs and report failures through tell.
 */
#include "reports/ReportOutput.h"

#include "platform/MailComposer.h"
#include "platform/Prompt.h"
#include "platform/ReportOutput.h"
#include "reports/PdfExportOptions.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FitColumns.h"
#include "ui/common/WaitNotices.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QTableView>

namespace reports {

namespace {

std::function<bool(QPrinter &)> &printerChooser()
{
    // A function-local static shared by every ReportOutput; once set through setPrinterChooser, it
    // replaces the print dialog for all of them.
    static std::function<bool(QPrinter &)> chooser;
    return chooser;
}

/// The grid's shown columns as a flat table, values native or as shown.
class ShownColumnsModel : public QAbstractTableModel
{
public:
    // Holds a reference to the source model, so it must not outlive it; writeXlsx keeps it as a
    // local only for the length of one export.
    ShownColumnsModel(const QAbstractItemModel &source, QList<PrintColumn> columns,
                      std::function<QString(const QModelIndex &)> text)
        : m_source(source), m_columns(std::move(columns)), m_text(std::move(text))
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_source.rowCount();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        // Only the display role and the workbook format role are answered; a picture column gives
        // an empty cell.
        if ((role != Qt::DisplayRole && role != ui::XlsxNumberFormatRole) || !index.isValid())
            return {};
        const PrintColumn &column = m_columns.at(index.column());
        if (column.picture)
            return {};
        const QModelIndex source = m_source.index(index.row(), column.source);
        if (role == ui::XlsxNumberFormatRole)
            return m_text ? QVariant() : source.data(ui::XlsxNumberFormatRole);
        return m_text ? QVariant(m_text(source)) : source.data(Qt::DisplayRole);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
            return {};
        return m_columns.at(section).caption;
    }

private:
    const QAbstractItemModel &m_source;
    QList<PrintColumn> m_columns;
    std::function<QString(const QModelIndex &)> m_text;
};

QString safeFileName(QString name)
{
    for (QChar &c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // An empty title still gives a usable name.
    return name.isEmpty() ? QStringLiteral("Report") : name;
}

} // namespace

ReportOutput::ReportOutput(QWidget *owner, QPageLayout::Orientation orientation, bool shaded)
    : QObject(owner)
    , m_owner(owner)
    , m_orientation(orientation)
    , m_shaded(shaded)
{
}

void ReportOutput::setGrid(QTableView *grid)
{
    m_grid = grid;
}

QTableView *ReportOutput::grid() const
{
    return m_grid.data();
}

void ReportOutput::setDisplayText(std::function<QString(const QModelIndex &)> text)
{
    m_displayText = std::move(text);
}

void ReportOutput::setFooter(std::function<QString(int)> footer)
{
    m_footer = std::move(footer);
}

void ReportOutput::setPictures(int column, PictureBatch pictures)
{
    m_pictureColumn = column;
    m_pictures = std::move(pictures);
}

QList<PrintColumn> ReportOutput::shownColumns() const
{
    QList<PrintColumn> columns;
    if (!m_grid || !m_grid->model())
        return columns;
    const QAbstractItemModel *model = m_grid->model();
    const QHeaderView *header = m_grid->horizontalHeader();
    // The column that takes the grid's spare width takes the paper's.
    const auto *fitted = m_grid->findChild<ui::FitColumns *>(QString(), Qt::FindDirectChildrenOnly);
    // Visual order puts moved columns where the user sees them, and hidden ones are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (c < 0 || m_grid->isColumnHidden(c))
            continue;
        PrintColumn column;
        column.source = c;
        column.caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // A width of at least 1 keeps a zero-width column from giving a zero share of the page.
        column.width = std::max(m_grid->columnWidth(c), 1);
        // Alignment comes from the first row only; an empty grid keeps PrintColumn's default.
        if (model->rowCount() > 0) {
            const QVariant align = model->index(0, c).data(Qt::TextAlignmentRole);
            if (align.isValid())
                column.align = Qt::Alignment(align.toInt());
        }
        column.picture = c == m_pictureColumn;
        // The FitColumns helper's rest column is used when the grid has one; otherwise a stretched
        // header section counts as the rest column.
        column.rest = fitted ? c == fitted->restColumn() : header->sectionResizeMode(c) == QHeaderView::Stretch;
        columns.append(column);
    }
    return columns;
}

QString ReportOutput::cellText(const QModelIndex &index) const
{
    // An explicit text function wins; otherwise the cell's delegate formats the value with the
    // grid's locale, as on screen.
    if (m_displayText)
        return m_displayText(index);
    const QVariant value = index.data(Qt::DisplayRole);
    if (m_grid)
        if (auto *delegate = qobject_cast<QStyledItemDelegate *>(m_grid->itemDelegateForIndex(index)))
            return delegate->displayText(value, m_grid->locale());
    return value.toString();
}

PrintGrid ReportOutput::printGrid() const
{
    PrintGrid grid;
    grid.model = m_grid ? m_grid->model() : nullptr;
    grid.columns = shownColumns();
    // The lambda captures this, so the PrintGrid must not be used after this ReportOutput is gone.
    grid.text = [this](const QModelIndex &index) { return cellText(index); };
    if (m_footer)
        for (const PrintColumn &c : grid.columns)
            grid.footer.append(m_footer(c.source));
    if (m_grid) {
        const int pixels = m_grid->verticalHeader()->defaultSectionSize();
        // Pixels are turned into millimetres at 96 dpi with a 5 mm floor: 30 px gives about 7.94
        // mm, while 18 px (4.76 mm) rounds up to 5.
        grid.rowHeightMm = std::max(pixels * 25.4 / 96.0, 5.0);
    }
    grid.pictures = m_pictures;
    return grid;
}

platform::Report ReportOutput::report(const QString &documentTitle) const
{
    if (m_grid && m_grid->model())
        while (m_grid->model()->canFetchMore(QModelIndex()))
            m_grid->model()->fetchMore(QModelIndex());
    return gridReport(printGrid(), m_title, m_orientation, m_shaded, documentTitle);
}

ui::XlsxExportResult ReportOutput::writeXlsx(const QString &fileName, ui::XlsxValues values) const
{
    if (!m_grid || !m_grid->model()) {
        ui::XlsxExportResult none;
        none.error = QStringLiteral("There is no list to write.");
        return none;
    }
    std::function<QString(const QModelIndex &)> text;
    // Displayed text writes the grid's texts; Native leaves the function empty, so values and
    // number formats come from the model.
    if (values == ui::XlsxValues::DisplayedText)
        text = [this](const QModelIndex &index) { return cellText(index); };
    ShownColumnsModel shown(*m_grid->model(), shownColumns(), text);
    return ui::exportToXlsx(shown, fileName, values);
}

QString ReportOutput::emailFileName(const EmailDraft &letter, const QString &extension)
{
    const QString folder = platform::runTempFolder();
    // An empty result tells email that no temporary folder could be made.
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(letter.fileNameText + extension);
}

void ReportOutput::setPrinterChooser(std::function<bool(QPrinter &)> chooser)
{
    printerChooser() = std::move(chooser);
}

void ReportOutput::tell(const QString &text) const
{
    ui::ShowMessageDialog(m_owner, text);
}

bool ReportOutput::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    // The page layout comes from a report with the grid margin, so the dialog opens on the right
    // orientation.
    printer.setPageLayout(platform::Report(m_title, m_orientation, GridMarginMm).pageLayout());
    bool go = false;
    if (printerChooser()) {
        go = printerChooser()(printer);
    } else if (const auto answer = platform::scriptedAnswer(
                   platform::Prompt{QStringLiteral("printDialog"), QStringLiteral("Print"), m_title, {}, 0})) {
        // A scripted answer of 0 means print; any other answer cancels.
        go = *answer == 0;
    } else {
        QPrintDialog dialog(&printer, m_owner);
        go = dialog.exec() == QDialog::Accepted;
    }
    if (!go)
        return false;
    // The patience notice covers the owner only while pages are printed.
    ui::TdlgPatience *notice = ui::dlgPatience();
    notice->showOver(m_owner);
    const bool printed = platform::printReport(report(), printer);
    notice->hide();
    if (!printed)
        tell(QStringLiteral("The report could not be printed."));
    return printed;
}

ui::XlsxExportResult ReportOutput::saveToExcel(const QString &proposedName)
{
    const QString chosen = ui::chooseSaveFile(m_owner, proposedName);
    if (chosen.isEmpty()) {
        ui::XlsxExportResult cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }
    // The chosen name passes through ui::xlsxFileName before the workbook is written with native
    // values.
    const ui::XlsxExportResult result = writeXlsx(ui::xlsxFileName(chosen), ui::XlsxValues::Native);
    if (!result)
        tell(QStringLiteral("The file could not be written: ") + result.error);
    return result;
}

bool ReportOutput::saveToPdf(const QString &title)
{
    // The title is set first, because both the proposed file name and the report read m_title.
    setTitle(title);
    QString documentTitle = m_title;
    // The options dialog may change documentTitle, which only goes into the PDF itself; the file
    // name keeps m_title.
    if (!askPdfExportOptions(m_owner, documentTitle))
        return false;
    const QString chosen = choosePdfFile(m_owner, safeFileName(m_title) + QStringLiteral(".pdf"));
    if (chosen.isEmpty())
        return false;
    QString error;
    if (!platform::writeReportPdf(report(documentTitle), chosen, &error)) {
        tell(QStringLiteral("The PDF file could not be written: ") + error);
        return false;
    }
    return true;
}

bool ReportOutput::emailExcel(QAbstractButton *button, const EmailDraft &letter)
{
    return email(button, letter, Attachment::Xlsx);
}

bool ReportOutput::emailPdf(QAbstractButton *button, const EmailDraft &letter)
{
    return email(button, letter, Attachment::Pdf);
}

bool ReportOutput::email(QAbstractButton *button, const EmailDraft &letter, Attachment kind)
{
    // The button is disabled and events are processed so the disabled state is painted before the
    // slow writing starts.
    if (button)
        button->setEnabled(false);
    QCoreApplication::processEvents();

    QString error;
    const QString file = emailFileName(letter, kind == Attachment::Xlsx ? QStringLiteral(".XLSX")
                                                                       : QStringLiteral(".PDF"));
    bool written = false;
    if (file.isEmpty()) {
        error = QStringLiteral("No temporary folder could be made for the file.");
    } else if (kind == Attachment::Xlsx) {
        // E-mailed workbooks carry the texts as shown, not native values.
        const ui::XlsxExportResult result = writeXlsx(file, ui::XlsxValues::DisplayedText);
        written = result.ok;
        if (written)
            setTitle(letter.title);
        else
            error = result.error;
    } else {
        // Here the title is set before writing, because report reads m_title for the pages.
        setTitle(letter.title);
        QString why;
        written = platform::writeReportPdf(report(), file, &why);
        if (!written)
            error = QStringLiteral("The PDF file could not be written: ") + why;
    }

    ui::TdlgPatience *notice = ui::dlgPatience();
    bool sent = false;
    if (written) {
        notice->showOver(m_owner);
        platform::MailDraft draft;
        draft.subject = letter.subject ? letter.subject() : QString();
        // A body that is not empty gets a closing CRLF.
        draft.body = letter.body.isEmpty() ? QString() : letter.body + QStringLiteral("\r\n");
        draft.attachment = file;
        const platform::MailResult mailed = platform::MailComposer::compose(draft);
        sent = mailed.ok;
        if (!sent)
            error = mailed.error;
    }

    // The file stays in the run's folder: the mail program may read it later.
    if (button)
        button->setEnabled(true);
    // The notice is hidden and the button restored on every path, success or failure.
    notice->hide();
    QCoreApplication::processEvents();
    if (!sent)
        tell(error.isEmpty() ? QStringLiteral("The e-mail could not be prepared.") : error);
    return sent;
}

} // namespace reports
