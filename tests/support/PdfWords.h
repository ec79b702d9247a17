#pragma once

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QList>
#include <QPdfDocument>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace testing {

/// A word of a PDF page as poppler's pdftotext reads it back, with its box
/// in millimetres from the page's top-left corner.
struct PdfWord {
    QString text;
    QRectF mm;
};

/// One page's words, in reading order as pdftotext gives them.
inline QList<PdfWord> pdfWords(const QString &pdf, int page = 1)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                          QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const double mm = 25.4 / 72.0;
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        const double x0 = m.captured(1).toDouble() * mm, y0 = m.captured(2).toDouble() * mm;
        const double x1 = m.captured(3).toDouble() * mm, y1 = m.captured(4).toDouble() * mm;
        words.append({text, QRectF(QPointF(x0, y0), QPointF(x1, y1))});
    }
    return words;
}

/// The page's words joined into lines: words whose tops lie within a
/// millimetre, left to right, one blank between them.
inline QStringList pdfLines(const QList<PdfWord> &words)
{
    QList<PdfWord> sorted = words;
    std::sort(sorted.begin(), sorted.end(), [](const PdfWord &a, const PdfWord &b) {
        if (std::abs(a.mm.top() - b.mm.top()) > 1.0)
            return a.mm.top() < b.mm.top();
        return a.mm.left() < b.mm.left();
    });
    QStringList lines;
    double top = -100;
    for (const PdfWord &w : sorted) {
        if (std::abs(w.mm.top() - top) > 1.0 || lines.isEmpty()) {
            lines.append(w.text);
            top = w.mm.top();
        } else {
            lines.last() += QLatin1Char(' ') + w.text;
        }
    }
    return lines;
}

/// The words that lie wholly inside a box (millimetres on the page).
inline QStringList pdfWordsIn(const QList<PdfWord> &words, const QRectF &box)
{
    QStringList found;
    for (const PdfWord &w : words)
        if (box.contains(w.mm.center()))
            found << w.text;
    return found;
}

/// The first word with this text; an empty box when there is none.
inline PdfWord pdfWord(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &w : words)
        if (w.text == text)
            return w;
    return {};
}

inline int pdfPageCount(const QString &pdf)
{
    QPdfDocument doc;
    if (doc.load(pdf) != QPdfDocument::Error::None)
        return -1;
    return doc.pageCount();
}

/// The page drawn by the PDF library at `dpi`, white behind it.
inline QImage pdfPageImage(const QString &pdf, int pageIndex, int dpi)
{
    QPdfDocument doc;
    if (doc.load(pdf) != QPdfDocument::Error::None)
        return {};
    const QSizeF points = doc.pagePointSize(pageIndex);
    const QSize pixels(qRound(points.width() / 72.0 * dpi), qRound(points.height() / 72.0 * dpi));
    QImage page = doc.render(pageIndex, pixels);
    QImage flat(page.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, page);
    return flat;
}

/// Whether zbarimg, the independent barcode reader, is installed.
inline bool haveBarcodeReader()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

/// The Code 39 symbols that zbarimg finds in a picture, sorted.
inline QStringList decodeCode39(const QImage &image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.png"));
    if (!image.save(file))
        return {QStringLiteral("<picture not written>")};
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                                        QStringLiteral("-Scode39.enable"), file});
    if (!p.waitForFinished(60000))
        return {QStringLiteral("<zbarimg did not finish>")};
    QStringList found = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &s : found)
        s = s.trimmed();
    found.sort();
    return found;
}

} // namespace testing
