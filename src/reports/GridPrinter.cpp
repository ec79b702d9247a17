#include "reports/GridPrinter.h"

#include <QAbstractItemModel>
#include <QColor>

#include <algorithm>

namespace reports {

namespace {

constexpr double CaptionMm = 6;
constexpr double CellPadMm = 1;
constexpr double RulePoints = 0.25;
/// Pictures are kept at this resolution while the report is built: sharp on
/// paper, small in memory.
constexpr double PictureDpi = 150;

const QColor &shade()
{
    static const QColor grey(0xD9, 0xD9, 0xD9);
    return grey;
}

struct Placed {
    double x = 0;
    double width = 0;
};

QList<Placed> placeColumns(const QList<PrintColumn> &columns, double pageWidth)
{
    double total = 0;
    for (const PrintColumn &c : columns)
        total += std::max(c.width, 1.0);
    QList<Placed> placed;
    double x = 0;
    for (const PrintColumn &c : columns) {
        const double w = total > 0 ? std::max(c.width, 1.0) / total * pageWidth : 0;
        placed.append({x, w});
        x += w;
    }
    return placed;
}

/// A cell's text, centred in the height of its row, which starts at `top`.
void cellText(platform::ReportBand &band, const Placed &at, double top, double height, const QString &text,
              const platform::ReportFont &font, Qt::Alignment align)
{
    const double lineMm = font.points * 0.3528 * 1.2;
    const double y = top + std::max(0.0, (height - lineMm) / 2);
    const double width = std::max(at.width - 2 * CellPadMm, 0.1);
    const Qt::Alignment horizontal = align & Qt::AlignHorizontal_Mask;
    band.text(at.x + CellPadMm, y, text, font, width, horizontal ? horizontal : Qt::AlignLeft);
}

QImage keptPicture(const QImage &picture, const Placed &at, double heightMm)
{
    if (picture.isNull())
        return picture;
    const QSize box(qRound(at.width / 25.4 * PictureDpi), qRound(heightMm / 25.4 * PictureDpi));
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

platform::Report gridReport(const PrintGrid &grid, const QString &title, QPageLayout::Orientation orientation,
                            bool shaded, const QString &documentTitle)
{
    platform::Report report(documentTitle.isEmpty() ? title : documentTitle, orientation, GridMarginMm);
    const double pageWidth = report.paperSize().width() - 2 * GridMarginMm;
    const QList<Placed> placed = placeColumns(grid.columns, pageWidth);
    const platform::ReportFont titleFont{12};
    const platform::ReportFont cellFont{8};

    platform::ReportBand header(GridHeaderMm + CaptionMm);
    header.text(0, 0, title, titleFont, pageWidth, Qt::AlignHCenter);
    if (shaded)
        header.fill(QRectF(0, GridHeaderMm, pageWidth, CaptionMm), shade());
    for (int c = 0; c < grid.columns.size(); ++c)
        cellText(header, placed.at(c), GridHeaderMm, CaptionMm, grid.columns.at(c).caption, cellFont,
                 grid.columns.at(c).align);
    header.line(0, GridHeaderMm + CaptionMm - 0.1, pageWidth, 0.5);
    report.setPageHeader(header);
    report.setPageFooter(platform::ReportBand(GridHeaderMm));

    const QAbstractItemModel *model = grid.model;
    const int rows = model ? model->rowCount() : 0;
    const double rowHeight = std::max(grid.rowHeightMm, 4.0);
    const bool withPictures = grid.pictures
                              && std::any_of(grid.columns.begin(), grid.columns.end(),
                                             [](const PrintColumn &c) { return c.picture; });
    QList<QImage> batch;
    int batchStart = 0;
    for (int r = 0; r < rows; ++r) {
        if (withPictures && (r == 0 || r >= batchStart + batch.size())) {
            batchStart = r;
            batch = grid.pictures(r, std::min(PrintGrid::PictureBatchSize, rows - r));
            if (batch.isEmpty())
                batch.append(QImage());  // keeps the batch moving on a short answer
        }
        platform::ReportBand band(rowHeight);
        for (int c = 0; c < grid.columns.size(); ++c) {
            const PrintColumn &column = grid.columns.at(c);
            const Placed &at = placed.at(c);
            if (column.picture) {
                const int i = r - batchStart;
                if (withPictures && i < batch.size() && !batch.at(i).isNull())
                    band.picture(QRectF(at.x + CellPadMm, 0.3, at.width - 2 * CellPadMm, rowHeight - 0.6),
                                 keptPicture(batch.at(i), at, rowHeight));
                continue;
            }
            const QModelIndex index = model->index(r, column.source);
            const QString text = grid.text ? grid.text(index) : index.data(Qt::DisplayRole).toString();
            cellText(band, at, 0, rowHeight, text, cellFont, column.align);
        }
        band.line(0, rowHeight - 0.05, pageWidth, RulePoints);
        report.addBand(band);
    }

    const bool footer = std::any_of(grid.footer.begin(), grid.footer.end(),
                                    [](const QString &t) { return !t.isEmpty(); });
    if (footer) {
        platform::ReportBand band(CaptionMm);
        if (shaded)
            band.fill(QRectF(0, 0, pageWidth, CaptionMm), shade());
        for (int c = 0; c < grid.columns.size() && c < grid.footer.size(); ++c)
            cellText(band, placed.at(c), 0, CaptionMm, grid.footer.at(c), cellFont, grid.columns.at(c).align);
        report.addBand(band);
    }
    return report;
}

} // namespace reports
