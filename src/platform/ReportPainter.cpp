/*
 * Lays reports out in millimetres and draws them. Band builder calls fit texts when they are
 * added: an ellipsis for one-line texts and whole lines for fixed memos. The measuring is done
 * with font metrics from a 1200-dpi image, so layout does not depend on the output device. laidOut
 * grows bands whose growing memos need room, and Report::pages stacks the laid-out body bands
 * between a repeated header and footer, breaking pages only between bands. paintReportPage turns
 * millimetres into device dots; paintReport, reportPageImage and wideCharacters all build on the
 * same pages and bands.
 */
#include "platform/ReportPainter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace platform {

namespace {

constexpr double MmPerInch = 25.4;
constexpr double PointsPerInch = 72.0;
/// Texts are measured once at this resolution, so a document breaks its
/// pages the same way on the screen, on paper and in a PDF.
constexpr int MeasureDpi = 1200;
// Tolerance in millimetres, so rounding noise neither moves items nor breaks a page.
constexpr double Epsilon = 0.001;

QFont fontOf(const ReportFont &f)
{
    // Characters the family lacks (emoji) come from the system's fallback
    // fonts; scripts/deps installs Symbola for them.
    QFont font(f.family);
    font.setPointSizeF(f.points);
    font.setUnderline(f.underline);
    // Unhinted outlines: the same widths at every resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

const QImage &measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // QImage keeps its resolution per metre: 1200 / 25.4 * 1000 ≈ 47244, which QFontMetricsF
        // reads back as 1200 dpi.
        const int dpm = qRound(MeasureDpi / MmPerInch * 1000.0);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    return device;
}

QString oneLine(QString text)
{
    // "\r\n" is replaced first so that a Windows line break becomes one blank, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString lines(QString text)
{
    // Again "\r\n" first, so it becomes one '\n' rather than an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

/// The height in millimetres of a text wrapped at `widthMm`.
double wrappedHeight(const QString &text, const ReportFont &font, double widthMm)
{
    const QImage &device = measureDevice();
    const QFontMetricsF metrics(fontOf(font), &device);
    // Dots per millimetre at the measuring resolution, about 47.24.
    const double px = MeasureDpi / MmPerInch;
    // An empty text still takes the height of one line.
    if (text.isEmpty())
        return metrics.height() / px;
    // A height of 1e7 dots is in effect unlimited, so only the width bounds the wrapping.
    const QRectF r = metrics.boundingRect(QRectF(0, 0, widthMm * px, 1e7), Qt::TextWordWrap, text);
    return r.height() / px;
}

/// The text as it fits into `widthMm`: whole, or its longest start that
/// fits followed by "…", as the grids show a text too long for its cell.
QString elidedToWidth(const QString &text, const ReportFont &font, double widthMm)
{
    const QImage &device = measureDevice();
    const QFontMetricsF metrics(fontOf(font), &device);
    const double limit = widthMm * (MeasureDpi / MmPerInch);
    if (metrics.horizontalAdvance(text) <= limit)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, limit);
}

/// The whole lines of a wrapped text that fit into a box; the rest is left
/// out rather than shown cut through.
QString fitLines(const QString &text, const ReportFont &font, const QRectF &boxMm)
{
    const QImage &device = measureDevice();
    const double px = MeasureDpi / MmPerInch;
    QString laid = text;
    // QTextLayout does not break at '\n'; QChar::LineSeparator forces the break, and because it
    // replaces one character with one, indices still match text.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, QFont(fontOf(font), &device), &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    qsizetype end = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(boxMm.width() * px);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // A line counts only if its bottom is inside the box, with half a dot of slack. For a 10
        // mm box (≈472 dots) and 200-dot lines, two lines fit (bottoms 200 and 400) and the third
        // (600) stops the loop.
        if (y > boxMm.height() * px + 0.5)
            break;
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    QString fitted = text.left(end);
    // Cutting after a line can leave a blank or line break at the end; these are trimmed.
    while (!fitted.isEmpty() && fitted.back().isSpace())
        fitted.chop(1);
    return fitted;
}

double lineHeight(const ReportFont &font)
{
    const QImage &device = measureDevice();
    return QFontMetricsF(fontOf(font), &device).height() / (MeasureDpi / MmPerInch);
}

} // namespace

struct ReportTextWidth::Metrics {
    QFontMetricsF metrics;
};

// The metrics are built once per object and reused for every measured text.
ReportTextWidth::ReportTextWidth(const ReportFont &font)
    : m_metrics(std::make_unique<Metrics>(Metrics{QFontMetricsF(fontOf(font), &measureDevice())}))
{
}

ReportTextWidth::~ReportTextWidth() = default;

double ReportTextWidth::operator()(const QString &text) const
{
    return m_metrics->metrics.horizontalAdvance(oneLine(text)) / (MeasureDpi / MmPerInch);
}

ReportBand &ReportBand::text(double x, double y, const QString &text, const ReportFont &font, double width,
                             Qt::Alignment align)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Text;
    // The rectangle is one line of the font high; its width of 0 marks a text as wide as itself.
    item.rect = QRectF(x, y, width, lineHeight(font));
    // What does not fit is left out rather than hidden, so that a PDF holds
    // only the text it shows; the "…" tells that there is more.
    item.text = width > 0 ? elidedToWidth(oneLine(text), font, width) : oneLine(text);
    item.font = font;
    item.align = align;
    m_items.append(item);
    return *this;
}

ReportBand &ReportBand::memo(const QRectF &box, const QString &text, const ReportFont &font, bool grows)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Memo;
    item.rect = box;
    item.text = grows ? lines(text) : fitLines(lines(text), font, box);
    item.font = font;
    item.grows = grows;
    m_items.append(item);
    return *this;
}

ReportBand &ReportBand::line(double x, double y, double length, double points)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Line;
    // The height is the thickness in millimetres: 1 point is 25.4 / 72 ≈ 0.353 mm.
    item.rect = QRectF(x, y, length, points * MmPerInch / PointsPerInch);
    item.penPoints = points;
    m_items.append(item);
    return *this;
}

ReportBand &ReportBand::box(const QRectF &box, double points)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Box;
    item.rect = box;
    item.penPoints = points;
    m_items.append(item);
    return *this;
}

ReportBand &ReportBand::fill(const QRectF &box, const QColor &color)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Fill;
    item.rect = box;
    item.fill = color;
    m_items.append(item);
    return *this;
}

ReportBand &ReportBand::picture(const QRectF &box, const QImage &picture)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Picture;
    item.rect = box;
    item.picture = picture;
    m_items.append(item);
    return *this;
}

ReportBand &ReportBand::bars(double x, double y, double height, const QList<ReportBar> &bars)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Bars;
    double width = 0;
    for (const ReportBar &b : bars)
        width = std::max(width, b.x + b.width);
    item.rect = QRectF(x, y, width, height);
    item.bars = bars;
    m_items.append(item);
    return *this;
}

ReportBand ReportBand::laidOut() const
{
    ReportBand out(m_height);
    out.m_items = m_items;
    QList<double> shift(m_items.size(), 0.0);

    // Memos from the top down, so that a memo pushed down by one above it
    // pushes its own followers further.
    QList<int> memos;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).kind == ReportItem::Kind::Memo && m_items.at(i).grows)
            memos.append(i);
    std::sort(memos.begin(), memos.end(),
              [this](int a, int b) { return m_items.at(a).rect.top() < m_items.at(b).rect.top(); });

    double bottom = m_height;
    for (int m : memos) {
        const ReportItem &memo = m_items.at(m);
        const double needed = wrappedHeight(memo.text, memo.font, memo.rect.width());
        const double extra = needed - memo.rect.height();
        if (extra <= Epsilon)
            continue;
        out.m_items[m].rect.setHeight(needed);
        // Tops are compared at design positions, so an item below two growing memos collects both
        // extras. Example: a memo at 10–15 mm needing 8 mm has an extra of 3, so every item with
        // top ≥ 15 moves 3 mm down.
        for (int j = 0; j < m_items.size(); ++j)
            if (j != m && m_items.at(j).rect.top() >= memo.rect.bottom() - Epsilon)
                shift[j] += extra;
    }
    double grownBy = 0;
    for (int j = 0; j < m_items.size(); ++j) {
        out.m_items[j].rect.translate(0, shift[j]);
        grownBy = std::max(grownBy, shift[j]);
    }
    for (const ReportItem &item : out.m_items)
        if (item.kind == ReportItem::Kind::Memo)
            bottom = std::max(bottom, item.rect.bottom());
    // The band grows by its largest shift, but never ends above the lowest memo: a 20 mm band with
    // a 3 mm shift becomes 23 mm.
    out.m_height = std::max({bottom, m_height + grownBy});
    return out;
}

Report::Report(const QString &title, QPageLayout::Orientation orientation, double marginMm, const QPageSize &paper)
    : m_title(title)
    , m_orientation(orientation)
    , m_margin(marginMm)
    , m_paper(paper)
{
}

QPageLayout Report::pageLayout() const
{
    // The bands are placed from the paper's corner; the margins are theirs.
    return QPageLayout(m_paper, m_orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QSizeF Report::paperSize() const
{
    const QSizeF s = m_paper.size(QPageSize::Millimeter);
    // Landscape swaps the sides: A4 is 210 × 297 mm upright and 297 × 210 mm lying.
    return m_orientation == QPageLayout::Landscape ? s.transposed() : s;
}

QList<ReportPage> Report::pages() const
{
    const QSizeF paper = paperSize();
    const ReportBand header = m_header.laidOut();
    const ReportBand footer = m_footer.laidOut();
    // The body area lies between the laid-out header's bottom and the laid-out footer's top; every
    // page shares these limits.
    const double bodyTop = m_margin + header.designHeight();
    const double footerTop = paper.height() - m_margin - footer.designHeight();

    QList<ReportPage> pages;
    auto startPage = [&] {
        ReportPage page;
        page.bands.append({m_margin, m_margin, header});
        page.bands.append({m_margin, footerTop, footer});
        pages.append(page);
    };
    startPage();
    double y = bodyTop;
    for (const ReportBand &designed : m_body) {
        const ReportBand band = designed.laidOut();
        // A page breaks only when the band overflows and the page already holds a body band, so a
        // band taller than the area still goes on a fresh page and is cut rather than starting
        // empty pages forever. Example: bodyTop 30, footerTop 270, y 260 and a 15 mm band give 275
        // > 270, so a new page starts.
        if (y + band.designHeight() > footerTop + Epsilon && y > bodyTop + Epsilon) {
            startPage();
            y = bodyTop;
        }
        pages.last().bands.append({m_margin, y, band});
        y += band.designHeight();
    }
    return pages;
}

void paintReportPage(const ReportPage &page, QPainter &painter, QPaintDevice &device)
{
    // Dots per millimetre of the target: about 47.24 at 1200 dpi and 3.78 at 96 dpi.
    const double px = device.logicalDpiX() / MmPerInch;
    const double py = device.logicalDpiY() / MmPerInch;
    auto toDevice = [px, py](const QRectF &mm, double left, double top) {
        return QRectF((left + mm.x()) * px, (top + mm.y()) * py, mm.width() * px, mm.height() * py);
    };

    painter.save();
    // Lines and boxes stay crisp without antialiasing; text is still smoothed.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const ReportPlacedBand &placed : page.bands) {
        for (const ReportItem &item : placed.band.items()) {
            const QRectF r = toDevice(item.rect, placed.left, placed.top);
            switch (item.kind) {
            case ReportItem::Kind::Text: {
                if (item.text.isEmpty())
                    break;
                painter.setFont(QFont(fontOf(item.font), &device));
                painter.setPen(Qt::black);
                if (item.rect.width() > 0) {
                    painter.save();
                    // The clip keeps aligned text inside its cell even if the device's font draws
                    // it slightly wider than measured.
                    painter.setClipRect(r);
                    painter.drawText(r, int(item.align | Qt::AlignTop | Qt::TextSingleLine), item.text);
                    painter.restore();
                } else {
                    // As wide as the text: no clipping.
                    const QRectF open(r.x(), r.y(), 1e6, r.height());
                    painter.drawText(open, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine), item.text);
                }
                break;
            }
            case ReportItem::Kind::Memo:
                if (item.text.isEmpty())
                    break;
                painter.setFont(QFont(fontOf(item.font), &device));
                painter.setPen(Qt::black);
                painter.save();
                painter.setClipRect(r);
                painter.drawText(r, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), item.text);
                painter.restore();
                break;
            case ReportItem::Kind::Line:
                // A line is a filled rectangle whose height is its thickness.
                painter.fillRect(r, Qt::black);
                break;
            case ReportItem::Kind::Fill:
                painter.fillRect(r, item.fill);
                break;
            case ReportItem::Kind::Box: {
                QPen pen(Qt::black);
                // Points to dots: 0.5 pt at 1200 dpi is 0.5 / 72 * 1200 ≈ 8.3 dots.
                pen.setWidthF(item.penPoints / PointsPerInch * device.logicalDpiX());
                pen.setJoinStyle(Qt::MiterJoin);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                break;
            }
            case ReportItem::Kind::Picture: {
                if (item.picture.isNull())
                    break;
                // A 200 × 100 picture in a 50 × 50 box scales to 50 × 25 and is placed 12.5 down,
                // centred.
                QSizeF fitted = QSizeF(item.picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
                const QRectF target(r.x() + (r.width() - fitted.width()) / 2,
                                    r.y() + (r.height() - fitted.height()) / 2, fitted.width(), fitted.height());
                painter.drawImage(target, item.picture);
                break;
            }
            case ReportItem::Kind::Bars:
                for (const ReportBar &bar : item.bars)
                    painter.fillRect(toDevice(QRectF(item.rect.x() + bar.x, item.rect.y(), bar.width,
                                                     item.rect.height()),
                                              placed.left, placed.top),
                                     Qt::black);
                break;
            }
        }
    }
    painter.restore();
}

bool paintReport(const Report &report, QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QList<ReportPage> pages = report.pages();
    for (int i = 0; i < pages.size(); ++i) {
        // newPage() is called only between pages; a failure ends the drawing with false.
        if (i > 0 && !device.newPage())
            return false;
        paintReportPage(pages.at(i), painter, device);
    }
    return painter.end();
}

QList<FontCharacters> wideCharacters(const Report &report)
{
    // Every page draws the header and the footer before its body bands, so
    // this is the order in which the texts are first drawn.
    QList<const ReportBand *> bands{&report.pageHeader(), &report.pageFooter()};
    for (const ReportBand &band : report.bands())
        bands.append(&band);
    QList<FontCharacters> fonts;
    const QImage &device = measureDevice();
    for (const ReportBand *band : bands) {
        for (const ReportItem &item : band->items()) {
            if (item.kind != ReportItem::Kind::Text && item.kind != ReportItem::Kind::Memo)
                continue;
            // Only texts containing surrogates, that is characters beyond the first 65,536, are
            // laid out here.
            if (!std::any_of(item.text.cbegin(), item.text.cend(), [](QChar c) { return c.isSurrogate(); }))
                continue;
            // Which font draws each such character: the text's own or a fallback.
            QTextLayout layout(oneLine(item.text), QFont(fontOf(item.font), &device), &device);
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            // One unwrapped line is enough to get the glyph runs that name the fonts.
            layout.createLine();
            layout.endLayout();
            const QString &text = layout.text();
            for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                if (!text.at(i).isHighSurrogate() || !text.at(i + 1).isLowSurrogate())
                    continue;
                const char32_t c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                // The glyph runs of the surrogate pair show which font actually drew the
                // character; its family name is the key.
                const QList<QGlyphRun> runs = layout.glyphRuns(int(i), 2);
                const QString family = runs.isEmpty() ? QString() : runs.first().rawFont().familyName();
                // Skips the low half of the pair just read.
                ++i;
                if (family.isEmpty())
                    continue;
                auto font = std::find_if(fonts.begin(), fonts.end(),
                                         [&](const FontCharacters &f) { return f.family == family; });
                // Fonts keep the order in which they are first met, and each keeps its characters
                // once, in first-met order.
                if (font == fonts.end()) {
                    fonts.append({family, {}});
                    font = fonts.end() - 1;
                }
                if (!font->characters.contains(c))
                    font->characters.append(c);
            }
        }
    }
    return fonts;
}

QImage reportPageImage(const Report &report, int pageIndex, int dpi)
{
    const QSizeF paper = report.paperSize();
    // The size in dots at dpi: A4 at 96 dpi is 210 / 25.4 * 96 ≈ 794 by 297 / 25.4 * 96 ≈ 1123.
    QImage image(qRound(paper.width() / MmPerInch * dpi), qRound(paper.height() / MmPerInch * dpi),
                 QImage::Format_RGB32);
    const int dpm = qRound(dpi / MmPerInch * 1000.0);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    const QList<ReportPage> pages = report.pages();
    // An index outside the pages returns the blank white page.
    if (pageIndex < 0 || pageIndex >= pages.size())
        return image;
    QPainter painter(&image);
    paintReportPage(pages.at(pageIndex), painter, image);
    return image;
}

} // namespace platform
