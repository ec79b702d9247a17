/*
 * Gives glyphs of characters beyond 16 bits their text in a PDF by rewriting the ToUnicode
 * character maps of its Type0 fonts. readLayout parses the classic cross-reference table and
 * trailer, and objectText cuts each object out by its offset. readCMap turns a map's stream into a
 * code-to-hex table, new entries are added to it, and writeCMap writes it back as bfchar blocks.
 * The file is then reassembled object by object in offset order with a fresh table, so every
 * offset stays right after a map grows.
 */
#include "platform/PdfUnicode.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace platform {

namespace {

// One row of the cross-reference table; rest keeps the line after the ten offset digits as it was,
// so a free ("f") or used ("n") entry is written back unchanged.
struct XrefEntry {
    qsizetype offset = 0;
    QByteArray rest;  ///< generation and kind, as written
};

/// The objects of a PDF as its cross-reference table places them.
struct PdfLayout {
    QList<XrefEntry> entries;
    qsizetype xrefStart = 0;
    QByteArray tail;  ///< from the trailer to the end, startxref excluded
};

bool readLayout(const QByteArray &pdf, PdfLayout &layout)
{
    // Only the last startxref is used; the number after its nine letters is the offset of the
    // table.
    const qsizetype mark = pdf.lastIndexOf("startxref");
    if (mark < 0)
        return false;
    bool ok = false;
    layout.xrefStart = pdf.mid(mark + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    // The offset must point at a classic "xref" keyword; a cross-reference stream or a wrong
    // offset leaves the file unsupported.
    if (!ok || !pdf.mid(layout.xrefStart).startsWith("xref"))
        return false;
    const qsizetype trailer = pdf.indexOf("trailer", layout.xrefStart);
    // The trailer must lie between the table and startxref; any other arrangement is not the
    // layout this code rewrites.
    if (trailer < 0 || trailer > mark)
        return false;
    const QList<QByteArray> lines = pdf.mid(layout.xrefStart, trailer - layout.xrefStart).split('\n');
    // "xref", "0 N", then N lines "oooooooooo ggggg k".
    if (lines.size() < 2 || lines.at(1).trimmed().split(' ').value(0) != "0")
        return false;
    // Only one subsection starting at object 0 is read, and enough lines must follow it: "0 12"
    // needs twelve entry lines after it.
    const int count = lines.at(1).trimmed().split(' ').value(1).toInt(&ok);
    if (!ok || lines.size() < 2 + count)
        return false;
    for (int i = 0; i < count; ++i) {
        const QByteArray line = lines.at(2 + i);
        XrefEntry e;
        e.offset = line.left(10).toLongLong(&ok);
        if (!ok)
            return false;
        e.rest = line.mid(10);
        layout.entries.append(e);
    }
    // Kept so that the rebuilt file reuses the trailer dictionary unchanged.
    layout.tail = pdf.mid(trailer, mark - trailer);
    return true;
}

/// The text of object `number` (from "N 0 obj" to the next object).
QByteArray objectText(const QByteArray &pdf, const PdfLayout &layout, int number)
{
    // Object 0 heads the free list and free entries have no text, so both give an empty result.
    if (number <= 0 || number >= layout.entries.size() || !layout.entries.at(number).rest.contains('n'))
        return {};
    const qsizetype start = layout.entries.at(number).offset;
    // An object ends where the next object in use begins, else at the table: with objects at 15,
    // 120 and 300 and the table at 500, the one at 120 spans 120 to 300.
    qsizetype end = layout.xrefStart;
    for (const XrefEntry &e : layout.entries)
        if (e.rest.contains('n') && e.offset > start)
            end = std::min(end, e.offset);
    return pdf.mid(start, end - start);
}

QByteArray hex4(uint value)
{
    // Upper-case hex digits padded to four: 0x41 gives "0041"; values above 0xFFFF keep all their
    // digits.
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

/// A character map's entries: code -> UTF-16 text as hex digits.
QMap<uint, QByteArray> readCMap(const QByteArray &cmap)
{
    QMap<uint, QByteArray> map;
    static const QRegularExpression range(QStringLiteral(
        "<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
    static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]*)>"));
    static const QRegularExpression item(QStringLiteral("<([0-9A-Fa-f]*)>"));
    const QString text = QString::fromLatin1(cmap);
    qsizetype at = 0;
    for (;;) {
        // Blocks are taken in file order, whichever kind comes next, until none is left or one has
        // no end keyword.
        const qsizetype ranges = text.indexOf(QLatin1String("beginbfrange"), at);
        const qsizetype chars = text.indexOf(QLatin1String("beginbfchar"), at);
        if (ranges < 0 && chars < 0)
            break;
        const bool isRange = ranges >= 0 && (chars < 0 || ranges < chars);
        const qsizetype begin = isRange ? ranges : chars;
        const qsizetype end = text.indexOf(isRange ? QLatin1String("endbfrange") : QLatin1String("endbfchar"), begin);
        if (end < 0)
            break;
        const QString block = text.mid(begin, end - begin);
        if (isRange) {
            for (auto it = range.globalMatch(block); it.hasNext();) {
                const auto m = it.next();
                const uint first = m.captured(1).toUInt(nullptr, 16);
                const uint last = m.captured(2).toUInt(nullptr, 16);
                // A range with one destination counts upward from it: <0003> <0005> <0041> maps 3,
                // 4 and 5 to 0041, 0042 and 0043; at most 65536 codes are taken from one range.
                if (!m.captured(3).isEmpty()) {
                    const uint to = m.captured(3).toUInt(nullptr, 16);
                    for (uint c = first; c <= last && c - first < 0x10000; ++c)
                        map.insert(c, hex4(to + (c - first)).toUpper());
                } else {
                    uint c = first;
                    // An array gives each code its own text in order, stopping when either the
                    // codes or the array run out.
                    for (auto values = item.globalMatch(m.captured(4)); values.hasNext() && c <= last; ++c)
                        map.insert(c, values.next().captured(1).toLatin1().toUpper());
                }
            }
        } else {
            for (auto it = single.globalMatch(block); it.hasNext();) {
                const auto m = it.next();
                // A single entry may have empty text; writeCMap later drops such codes.
                map.insert(m.captured(1).toUInt(nullptr, 16), m.captured(2).toLatin1().toUpper());
            }
        }
        at = end;
    }
    return map;
}

QByteArray writeCMap(const QMap<uint, QByteArray> &map)
{
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    QList<uint> codes;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!it.value().isEmpty() && it.value().toUInt(nullptr, 16) != 0)
            codes.append(it.key());
    // Entries go out in blocks of at most 100, in ascending code order as the map holds them.
    for (qsizetype i = 0; i < codes.size(); i += 100) {
        const qsizetype n = std::min<qsizetype>(100, codes.size() - i);
        out += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype j = i; j < i + n; ++j)
            out += "<" + hex4(codes.at(j)) + "> <" + map.value(codes.at(j)) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

QByteArray utf16Hex(char32_t c)
{
    // A character past 0xFFFF becomes a surrogate pair: U+1F600 gives "D83DDE00".
    const QString text = QString::fromUcs4(&c, 1);
    QByteArray out;
    for (QChar unit : text)
        out += hex4(unit.unicode());
    return out;
}

QString fontKey(QString name)
{
    name.remove(QLatin1Char(' '));
    const qsizetype plus = name.indexOf(QLatin1Char('+'));
    // A six-letter tag followed by "+" marks a subset name: "ABCDEF+My Font" gives "myfont".
    if (plus == 6)
        name = name.mid(7);  // a subset's tag
    return name.toLower();
}

} // namespace

QByteArray addWideCharacterText(const QByteArray &pdf, const QList<FontCharacters> &fonts)
{
    if (fonts.isEmpty())
        return pdf;
    PdfLayout layout;
    if (!readLayout(pdf, layout))
        return pdf;

    // Type0 fonts: their name and the object of their character map.
    static const QRegularExpression type0(QStringLiteral(
        "^\\d+ 0 obj\\s*<<\\s*/Type /Font\\s*/Subtype /Type0\\s*/BaseFont /(\\S+)[^>]*/ToUnicode (\\d+) 0 R"));
    QMap<int, QByteArray> replaced;  // object number -> its new text
    // A copy whose character lists are cleared once used, so a second font object of the same
    // family is not given the same characters again.
    QList<FontCharacters> left = fonts;
    for (int n = 1; n < layout.entries.size(); ++n) {
        const QByteArray text = objectText(pdf, layout, n);
        // Only the start of the object is matched, and its keys must come in the order Type,
        // Subtype, BaseFont, then ToUnicode later in the dictionary.
        const auto m = type0.match(QString::fromLatin1(text.left(400)));
        if (!m.hasMatch())
            continue;
        const QString key = fontKey(m.captured(1));
        auto found = std::find_if(left.begin(), left.end(),
                                  [&](const FontCharacters &f) { return fontKey(f.family) == key; });
        if (found == left.end() || found->characters.isEmpty())
            continue;
        const int cmapObject = m.captured(2).toInt();
        const QByteArray cmapText = objectText(pdf, layout, cmapObject);
        const qsizetype streamAt = cmapText.indexOf("stream");
        const qsizetype streamEnd = cmapText.lastIndexOf("endstream");
        // The writer keeps character maps uncompressed; anything else is left alone.
        if (streamAt < 0 || streamEnd < streamAt || cmapText.left(streamAt).contains("/Filter"))
            continue;
        QMap<uint, QByteArray> map = readCMap(cmapText.mid(streamAt, streamEnd - streamAt));
        // New characters take the lowest codes from 1 up that have no text or text reading as
        // zero: with codes 1, 2 and 4 mapped, two characters go to 3 and 5.
        uint cid = 1;
        for (char32_t c : found->characters) {
            while (map.contains(cid) && map.value(cid).toUInt(nullptr, 16) != 0)
                ++cid;
            map.insert(cid++, utf16Hex(c));
        }
        found->characters.clear();
        const QByteArray cmap = writeCMap(map);
        // The map object is rebuilt uncompressed, with a Length that matches the new stream.
        replaced.insert(cmapObject, QByteArray::number(cmapObject) + " 0 obj\n<< /Length "
                                        + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap
                                        + "endstream\nendobj\n");
    }
    if (replaced.isEmpty())
        return pdf;

    // Rewrite the objects in file order, the replaced ones new, and the
    // cross-reference table with their new places.
    QList<int> order;
    // Objects in use are copied in the order they sit in the file, so only the offsets after a
    // grown map shift.
    for (int n = 1; n < layout.entries.size(); ++n)
        if (layout.entries.at(n).rest.contains('n'))
            order.append(n);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return layout.entries.at(a).offset < layout.entries.at(b).offset; });
    if (order.isEmpty())
        return pdf;
    // Everything before the first object, the header included, is kept as it was.
    QByteArray out = pdf.left(layout.entries.at(order.first()).offset);
    QList<qsizetype> offsets(layout.entries.size(), 0);
    for (int n : order) {
        offsets[n] = out.size();
        out += replaced.contains(n) ? replaced.value(n) : objectText(pdf, layout, n);
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(layout.entries.size()) + "\n";
    for (int n = 0; n < layout.entries.size(); ++n) {
        const XrefEntry &e = layout.entries.at(n);
        // Free entries keep their original offset field; only entries in use get their new place.
        const qsizetype offset = e.rest.contains('n') ? offsets.at(n) : e.offset;
        out += QByteArray::number(offset).rightJustified(10, '0') + e.rest + "\n";
    }
    // The old trailer follows, then startxref pointing at the new table.
    out += layout.tail + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace platform
