#pragma once

#include "platform/PdfUnicode.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace platform {

/// The font of a report text: a family, a size in points and underlining.
/// "Arial" resolves to its metric twin (Liberation Sans) where Arial itself
/// is not installed, so texts keep the widths they were laid out for.
struct ReportFont {
    double points = 11;
    bool underline = false;
    QString family = QStringLiteral("Arial");
};

/// One black bar of a barcode: its left edge and width in millimetres from
/// the barcode's left edge.
struct ReportBar {
    double x = 0;
    double width = 0;
};

/// One thing drawn on a band. Positions are millimetres from the band's
/// top-left corner; line widths are points.
struct ReportItem {
    enum class Kind { Text, Memo, Line, Box, Picture, Bars, Fill };
    Kind kind = Kind::Text;
    QRectF rect;  ///< a text's width 0: as wide as the text itself
    QString text;
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft;
    bool grows = false;  ///< a memo taller than its box pushes the items below it down
    double penPoints = 0;
    QImage picture;
    QList<ReportBar> bars;
    QColor fill;  ///< the colour of a filled area
};

/// A horizontal strip of a page with its items, as designed: its height and
/// whatever is drawn on it. A band with growing memos becomes taller when
/// their texts need more room than the design gave them.
class ReportBand
{
public:
    explicit ReportBand(double heightMm = 0) : m_height(heightMm) {}

    double designHeight() const { return m_height; }
    const QList<ReportItem> &items() const { return m_items; }

    /// One line of text with its top-left corner at (x, y). A width > 0
    /// aligns the text within it and ends a text too long for it with "…";
    /// line breaks in the text print as blanks.
    ReportBand &text(double x, double y, const QString &text, const ReportFont &font, double width = 0,
                     Qt::Alignment align = Qt::AlignLeft);
    /// Text wrapped at the box's width. A growing memo pushes the items that
    /// lie below its box down by what it needs beyond the box; a fixed one
    /// shows the whole lines that fit into its box and leaves out the rest.
    ReportBand &memo(const QRectF &box, const QString &text, const ReportFont &font, bool grows);
    /// A horizontal line of `length` millimetres, `points` thick.
    ReportBand &line(double x, double y, double length, double points);
    /// A rectangle outline.
    ReportBand &box(const QRectF &box, double points);
    /// A rectangle filled with a colour (shading); drawn under what follows.
    ReportBand &fill(const QRectF &box, const QColor &color);
    /// A picture scaled into the box keeping its proportions, centred both
    /// ways; a null picture leaves the box empty.
    ReportBand &picture(const QRectF &box, const QImage &picture);
    /// Black bars from (x, y), `height` high.
    ReportBand &bars(double x, double y, double height, const QList<ReportBar> &bars);

    /// The band as printed: growing memos measured, items below them moved
    /// down, the height grown to match.
    ReportBand laidOut() const;

private:
    double m_height;
    QList<ReportItem> m_items;
};

/// A band placed on a page: its top in millimetres from the page's top edge.
struct ReportPlacedBand {
    double left = 0;
    double top = 0;
    ReportBand band;
};

/// One printed page: the bands in the order they were placed.
struct ReportPage {
    QList<ReportPlacedBand> bands;
};

/// A document of our own: paper, margins, a page header and footer that
/// every page repeats, and the body bands that flow from page to page.
class Report
{
public:
    Report(const QString &title, QPageLayout::Orientation orientation, double marginMm,
           const QPageSize &paper = QPageSize(QPageSize::A4));

    QString title() const { return m_title; }
    QPageLayout pageLayout() const;
    /// The paper in millimetres, as oriented.
    QSizeF paperSize() const;

    void setPageHeader(const ReportBand &band) { m_header = band; }
    void setPageFooter(const ReportBand &band) { m_footer = band; }
    void addBand(const ReportBand &band) { m_body.append(band); }
    const ReportBand &pageHeader() const { return m_header; }
    const ReportBand &pageFooter() const { return m_footer; }
    const QList<ReportBand> &bands() const { return m_body; }

    /// The bands laid out on pages: the header at the top margin, body bands
    /// below it one after the other, the footer at the bottom margin. Bands
    /// are never split: one that does not fit starts the next page (one
    /// taller than a whole page is printed alone and cut).
    QList<ReportPage> pages() const;

private:
    QString m_title;
    QPageLayout::Orientation m_orientation;
    double m_margin;
    QPageSize m_paper;
    ReportBand m_header;
    ReportBand m_footer;
    QList<ReportBand> m_body;
};

/// Measures one-line texts in a report font as a band's text() fits them
/// into their width.
class ReportTextWidth
{
public:
    explicit ReportTextWidth(const ReportFont &font);
    ~ReportTextWidth();
    ReportTextWidth(const ReportTextWidth &) = delete;
    ReportTextWidth &operator=(const ReportTextWidth &) = delete;

    /// Millimetres; line breaks count as the blanks they print as.
    double operator()(const QString &text) const;

private:
    struct Metrics;
    std::unique_ptr<Metrics> m_metrics;
};

/// Draws the pages onto a paged device (printer, PDF writer), whose origin
/// is the paper's top-left corner, starting a new page between them.
/// False when the device cannot be painted on.
bool paintReport(const Report &report, QPagedPaintDevice &device);
/// Draws one page onto any device (a picture for the screen or a test),
/// scaled by the device's resolution.
void paintReportPage(const ReportPage &page, QPainter &painter, QPaintDevice &device);
/// The characters beyond the first 65,536 that the report draws, per font,
/// in the order a PDF writer meets them (see addWideCharacterText).
QList<FontCharacters> wideCharacters(const Report &report);
/// One page as a white picture at `dpi` dots per inch.
QImage reportPageImage(const Report &report, int pageIndex, int dpi);

} // namespace platform
