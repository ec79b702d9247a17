/*
 * Lays out a model-backed grid as a paged platform::Report. gridReport first reads the text of
 * every cell. placeColumns then sizes each column to its widest text and fits the columns to the
 * page width. The header band, one band per row and an optional footer band are added in that
 * order. Pictures come from the grid's batch callback a batch at a time, and keptPicture shrinks
 * them and drops their alpha. cellText centres each text vertically in its band.
 */
#include "reports/GridPrinter.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace reports {

namespace {

constexpr double CaptionMm = 6;
constexpr double CellPadMm = 1;
constexpr double RulePoints = 0.25;
/// Pictures are kept at this resolution, without alpha, while the report is
/// built: clear at their printed size and small enough for a list of
/// 20,000 rows.
constexpr double PictureDpi = 100;

// One grey for both the caption band and the footer band when shading is on.
const QColor &shade()
{
    static const QColor grey(0xD9, 0xD9, 0xD9);
    return grey;
}

// A printed column's left offset and width, measured from the left margin.
struct Placed {
    double x = 0;
    double width = 0;
};

/// The least a rest column keeps when the others need the page: its caption,
/// or this much.
constexpr double RestMinimumMm = 30;
/// A grid's pixels on paper, as the screen shows them.
constexpr double MmPerPixel = 25.4 / 96.0;

/// Every text of each column laid side by side: its caption, the cells and
/// the footer; a picture column keeps the grid's width.
QList<Placed> placeColumns(const PrintGrid &grid, const QList<QStringList> &cells, double pageWidth,
                           const platform::ReportFont &font)
{
    const platform::ReportTextWidth measure(font);
    const qsizetype count = grid.columns.size();
    QList<double> need(count, 0);
    QList<double> captionNeed(count, 0);
    int rest = -1;
    for (int c = 0; c < count; ++c) {
        const PrintColumn &column = grid.columns.at(c);
        if (column.picture) {
            // A picture column's pixels become millimetres at 96 per inch, with at least 1 pixel;
            // 100 pixels print about 26.46 mm.
            need[c] = std::max(column.width, 1.0) * MmPerPixel;
            continue;
        }
        // captionNeed is the floor that a rest column keeps when it has to give way.
        captionNeed[c] = measure(column.caption) + 2 * CellPadMm;
        double widest = measure(column.caption);
        for (const QStringList &row : cells)
            widest = std::max(widest, measure(row.at(c)));
        if (c < grid.footer.size())
            widest = std::max(widest, measure(grid.footer.at(c)));
        // A hair beyond the text: rounding never makes it end in "…".
        need[c] = widest + 2 * CellPadMm + 0.2;
        // Only the first column flagged rest counts.
        if (column.rest && rest < 0)
            rest = c;
    }
    // Without a flag, the text column with the greatest need becomes the rest, and on a tie the
    // earlier one wins. With only picture columns, rest stays -1.
    if (rest < 0)
        for (int c = 0; c < count; ++c)
            if (!grid.columns.at(c).picture && (rest < 0 || need.at(c) > need.at(rest)))
                rest = c;

    double total = std::accumulate(need.cbegin(), need.cend(), 0.0);
    if (rest >= 0) {
        // Spare width goes to the rest column. Too much width shrinks it toward the larger of its
        // caption need and 30 mm, never above what it had. Page 180, total 200, rest 60 with
        // caption 12: keep 30, giveWay 20, rest 40.
        if (total <= pageWidth) {
            need[rest] += pageWidth - total;
        } else {
            const double keep = std::min(need.at(rest), std::max(captionNeed.at(rest), RestMinimumMm));
            const double giveWay = std::min(total - pageWidth, need.at(rest) - keep);
            need[rest] -= giveWay;
        }
        total = std::accumulate(need.cbegin(), need.cend(), 0.0);
    }
    // Still too wide: every column gives way alike.
    const double scale = total > pageWidth ? pageWidth / total : 1.0;
    QList<Placed> placed;
    double x = 0;
    for (double w : std::as_const(need)) {
        placed.append({x, w * scale});
        x += w * scale;
    }
    return placed;
}

/// A cell's text, centred in the height of its row, which starts at `top`.
void cellText(platform::ReportBand &band, const Placed &at, double top, double height, const QString &text,
              const platform::ReportFont &font, Qt::Alignment align)
{
    // Points become millimetres at 0.3528 mm each, times 1.2 for the line; 8 pt gives about 3.39
    // mm. A text taller than its row starts at `top`.
    const double lineMm = font.points * 0.3528 * 1.2;
    const double y = top + std::max(0.0, (height - lineMm) / 2);
    // The 0.1 floor keeps the text box positive in a column narrower than its padding.
    const double width = std::max(at.width - 2 * CellPadMm, 0.1);
    const Qt::Alignment horizontal = align & Qt::AlignHorizontal_Mask;
    // Vertical bits of the alignment are dropped, and no horizontal bit means left.
    band.text(at.x + CellPadMm, y, text, font, width, horizontal ? horizontal : Qt::AlignLeft);
}

QImage keptPicture(const QImage &picture, const Placed &at, double heightMm)
{
    if (picture.isNull())
        return picture;
    // The box in pixels at PictureDpi: a cell 20 mm wide and 6 mm high gives 79 by 24.
    const QSize box(qRound(at.width / 25.4 * PictureDpi), qRound(heightMm / 25.4 * PictureDpi));
    // A picture that already fits is kept as is, never scaled up.
    const QImage fitted = picture.width() <= box.width() && picture.height() <= box.height()
                              ? picture
                              : picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Without alpha only the format changes. With alpha the picture is painted over white, so
    // transparent parts print white.
    if (!fitted.hasAlphaChannel())
        return fitted.convertToFormat(QImage::Format_RGB888);
    QImage onWhite(fitted.size(), QImage::Format_RGB888);  // as the paper shows through
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, fitted);
    return onWhite;
}

} // namespace

platform::Report gridReport(const PrintGrid &grid, const QString &title, QPageLayout::Orientation orientation,
                            bool shaded, const QString &documentTitle)
{
    platform::Report report(documentTitle.isEmpty() ? title : documentTitle, orientation, GridMarginMm);
    // The printable width between the two side margins.
    const double pageWidth = report.paperSize().width() - 2 * GridMarginMm;
    const platform::ReportFont titleFont{12};
    const platform::ReportFont cellFont{8};
    const QAbstractItemModel *model = grid.model;
    // A null model gives no rows, so the loops below never touch it.
    const int rows = model ? model->rowCount() : 0;
    // The texts first: the columns are fitted to them, then drawn.
    QList<QStringList> cells;
    cells.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        row.reserve(grid.columns.size());
        for (const PrintColumn &column : grid.columns) {
            if (column.picture) {
                row.append(QString());
                continue;
            }
            const QModelIndex index = model->index(r, column.source);
            // grid.text, when set, gives the cell as the grid shows it; otherwise the display role
            // is used.
            row.append(grid.text ? grid.text(index) : index.data(Qt::DisplayRole).toString());
        }
        cells.append(row);
    }
    const QList<Placed> placed = placeColumns(grid, cells, pageWidth, cellFont);

    // The page header holds the title in its top GridHeaderMm and the captions in CaptionMm below,
    // so both repeat on every page.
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

    // Rows are at least 4 mm high.
    const double rowHeight = std::max(grid.rowHeightMm, 4.0);
    // Pictures are fetched only when there is a callback and at least one picture column.
    const bool withPictures = grid.pictures
                              && std::any_of(grid.columns.begin(), grid.columns.end(),
                                             [](const PrintColumn &c) { return c.picture; });
    QList<QImage> batch;
    int batchStart = 0;
    for (int r = 0; r < rows; ++r) {
        // A new batch is asked for at row 0 and again once r passes the last batch. With 150 rows
        // and batches of 64, the requests start at rows 0, 64 and 128, the last one asking for 22.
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
                // A null picture leaves the cell blank. A drawn picture is inset by the padding
                // and by 0.3 mm at top and bottom.
                if (withPictures && i < batch.size() && !batch.at(i).isNull())
                    band.picture(QRectF(at.x + CellPadMm, 0.3, at.width - 2 * CellPadMm, rowHeight - 0.6),
                                 keptPicture(batch.at(i), at, rowHeight));
                continue;
            }
            cellText(band, at, 0, rowHeight, cells.at(r).at(c), cellFont, column.align);
        }
        // A thin rule closes each row at its bottom edge.
        band.line(0, rowHeight - 0.05, pageWidth, RulePoints);
        report.addBand(band);
    }

    // The footer band is printed only when at least one footer text is non-empty.
    const bool footer = std::any_of(grid.footer.begin(), grid.footer.end(),
                                    [](const QString &t) { return !t.isEmpty(); });
    if (footer) {
        platform::ReportBand band(CaptionMm);
        if (shaded)
            band.fill(QRectF(0, 0, pageWidth, CaptionMm), shade());
        // Only as many cells as there are both columns and footer texts are drawn.
        for (int c = 0; c < grid.columns.size() && c < grid.footer.size(); ++c)
            cellText(band, placed.at(c), 0, CaptionMm, grid.footer.at(c), cellFont, grid.columns.at(c).align);
        report.addBand(band);
    }
    return report;
}

} // namespace reports
