/*
 * Writes a BIFF8 workbook inside a compound file, from sheets of texts, numbers, column widths,
 * row heights and pictures. XlsSheet keeps cells keyed by row and column. workbookStream first
 * collects shared strings and number formats from all sheets. It then writes the globals (fonts,
 * formats, cell formats, sheet list, drawing group, string table), appends each sheet's stream and
 * patches the sheet list with that sheet's offset. compoundFile wraps the result as the single
 * "Workbook" stream, and save writes it through QSaveFile; the drawing group and each sheet's
 * drawing number pictures in the same sheet order.
 */
#include "platform/XlsWorkbook.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// ---------------------------------------------------------------- bytes

void put8(QByteArray &out, quint32 value)
{
    // Every integer goes out little-endian; put8 keeps only the low byte.
    out.append(char(value & 0xFF));
}

void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putDouble(QByteArray &out, double value)
{
    quint64 bits = 0;
    // The double's raw bits are written low word first, so the file holds it little-endian.
    std::memcpy(&bits, &value, sizeof bits);
    put32(out, quint32(bits & 0xFFFFFFFFu));
    put32(out, quint32(bits >> 32));
}

// Overwrites four bytes already written, for offsets known only later.
void set32(QByteArray &out, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((value >> (8 * i)) & 0xFF);
}

bool needsTwoBytes(const QString &text)
{
    // Chooses the width flag: one byte per character when every code fits in Latin-1, otherwise
    // UTF-16.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
}

void putChars(QByteArray &out, const QString &text, qsizetype from, qsizetype count, bool wide)
{
    for (qsizetype i = from; i < from + count; ++i) {
        // In one-byte mode put8 keeps the low byte, which is exact because needsTwoBytes found
        // every code at most 0xFF.
        const ushort code = text.at(i).unicode();
        if (wide)
            put16(out, code);
        else
            put8(out, code);
    }
}

/// A short text with a one-byte length (font and sheet names).
void putShortString(QByteArray &out, const QString &text)
{
    const bool wide = needsTwoBytes(text);
    // The length is a single byte; sheet names reach here already cut to 31 characters by
    // addSheet.
    put8(out, quint32(text.size()));
    put8(out, wide ? 1 : 0);
    putChars(out, text, 0, text.size(), wide);
}

// ---------------------------------------------------------------- BIFF8

constexpr int MaxRecordData = 8224;

namespace rec {
constexpr quint16 Bof = 0x0809;
constexpr quint16 Eof = 0x000A;
constexpr quint16 Codepage = 0x0042;
constexpr quint16 Window1 = 0x003D;
constexpr quint16 DateMode = 0x0022;
constexpr quint16 Font = 0x0031;
constexpr quint16 Format = 0x041E;
constexpr quint16 Xf = 0x00E0;
constexpr quint16 Style = 0x0293;
constexpr quint16 BoundSheet = 0x0085;
constexpr quint16 MsoDrawingGroup = 0x00EB;
constexpr quint16 MsoDrawing = 0x00EC;
constexpr quint16 Obj = 0x005D;
constexpr quint16 Sst = 0x00FC;
constexpr quint16 ExtSst = 0x00FF;
constexpr quint16 Continue = 0x003C;
constexpr quint16 DefColWidth = 0x0055;
constexpr quint16 ColInfo = 0x007D;
constexpr quint16 Dimensions = 0x0200;
constexpr quint16 Row = 0x0208;
constexpr quint16 LabelSst = 0x00FD;
constexpr quint16 Number = 0x0203;
constexpr quint16 Window2 = 0x023E;
constexpr quint16 Selection = 0x001D;
} // namespace rec

void putRecord(QByteArray &out, quint16 id, const QByteArray &data)
{
    put16(out, id);
    put16(out, quint32(data.size()));
    out.append(data);
}

/// A record whose data may exceed one record: the rest follows in CONTINUE
/// records.
void putLongRecord(QByteArray &out, quint16 id, const QByteArray &data)
{
    qsizetype at = 0;
    quint16 currentId = id;
    // A do-while, so empty data still writes one record. Example: 20000 bytes go out as 8224 in
    // the record itself, then 8224 and 3552 in two CONTINUE records.
    do {
        const qsizetype part = std::min<qsizetype>(MaxRecordData, data.size() - at);
        putRecord(out, currentId, data.mid(at, part));
        at += part;
        currentId = rec::Continue;
    } while (at < data.size());
}

QByteArray bof(quint16 type)
{
    QByteArray d;
    put16(d, 0x0600);   // BIFF8
    put16(d, type);     // 0x0005 globals, 0x0010 worksheet
    put16(d, 0x0DBB);   // build
    put16(d, 0x07CC);   // year
    put32(d, 0);
    put32(d, 0x00000006);
    return d;
}

/// The default cell format that every cell uses; the cells with a number
/// format of their own use the ones after it.
constexpr int CellXf = 15;
/// The first number format index a workbook defines itself.
constexpr int FirstOwnFormat = 164;

/// The cell format of a number format (empty: General).
int cellXf(const QStringList &numberFormats, const QString &format)
{
    // Format i of the list gets cell format 16 + i: with ["0.00", "#,##0"], "#,##0" maps to 17,
    // and an empty format to 15.
    return format.isEmpty() ? CellXf : CellXf + 1 + int(numberFormats.indexOf(format));
}

void putFormats(QByteArray &out, const QStringList &numberFormats)
{
    // Five fonts, as Excel writes them (index 4 does not exist in the file).
    for (int i = 0; i < 5; ++i) {
        QByteArray font;
        put16(font, 200);      // 10 points in twips
        put16(font, 0);
        put16(font, 0x7FFF);   // automatic colour
        put16(font, 400);      // normal weight
        put16(font, 0);
        put8(font, 0);
        put8(font, 0);
        put8(font, 0);
        put8(font, 0);
        putShortString(font, QStringLiteral("Arial"));
        putRecord(out, rec::Font, font);
    }
    for (int i = 0; i < numberFormats.size(); ++i) {
        const QString &text = numberFormats.at(i);
        const bool wide = needsTwoBytes(text);
        QByteArray format;
        // Workbook formats are numbered from 164 in list order, the same order as the cell formats
        // written after the style formats.
        put16(format, quint32(FirstOwnFormat + i));
        put16(format, quint32(text.size()));
        put8(format, wide ? 1 : 0);
        putChars(format, text, 0, text.size(), wide);
        putRecord(out, rec::Format, format);
    }
    // Fifteen style formats and the cell format, the least Excel accepts.
    for (int i = 0; i <= CellXf; ++i) {
        QByteArray xf;
        const bool style = i < CellXf;
        put16(xf, 0);                         // font
        put16(xf, 0);                         // number format "General"
        put16(xf, style ? 0xFFF5 : 0x0001);   // locked; a style has no parent
        put8(xf, 0x20);                       // bottom aligned
        put8(xf, 0);
        put8(xf, 0);
        put8(xf, style && i > 0 ? 0xF4 : 0);
        put32(xf, 0);
        put32(xf, 0);
        put16(xf, 0x20C0);                    // automatic pattern colours
        putRecord(out, rec::Xf, xf);
    }
    // One cell format per number format, in the order cellXf counts them.
    for (int i = 0; i < numberFormats.size(); ++i) {
        QByteArray xf;
        put16(xf, 0);
        put16(xf, quint32(FirstOwnFormat + i));
        put16(xf, 0x0001);   // locked, on the "Normal" style
        put8(xf, 0x20);
        put8(xf, 0);
        put8(xf, 0);
        put8(xf, 0x04);      // its own number format
        put32(xf, 0);
        put32(xf, 0);
        put16(xf, 0x20C0);
        putRecord(out, rec::Xf, xf);
    }
    QByteArray style;
    put16(style, 0x8000);   // built-in style "Normal" on format 0
    put8(style, 0);
    put8(style, 0xFF);
    putRecord(out, rec::Style, style);
}

// ---------------------------------------------------------------- shared strings

/// The shared string table: records, and where each string starts, for the
/// index record.
struct SharedStrings {
    QStringList strings;
    QHash<QString, int> index;
    int total = 0;

    int add(const QString &text)
    {
        // total counts every use and strings only first appearances; the returned index is the one
        // LABELSST cells refer to.
        ++total;
        const auto found = index.constFind(text);
        if (found != index.constEnd())
            return *found;
        const int at = int(strings.size());
        strings.append(text);
        index.insert(text, at);
        return at;
    }

    /// Appends SST, its CONTINUE records and EXTSST to `out`. A string
    /// header never splits; a text that does not fit goes on in the next
    /// record after a byte repeating its character width.
    void write(QByteArray &out) const
    {
        struct Start {
            qsizetype record;
            qsizetype offset;
        };
        std::vector<QByteArray> records(1);
        std::vector<Start> starts;
        // The SST data starts with the count of uses and the count of unique strings.
        put32(records.back(), quint32(total));
        put32(records.back(), quint32(strings.size()));
        for (const QString &text : strings) {
            const bool wide = needsTwoBytes(text);
            const int charSize = wide ? 2 : 1;
            // The 3-byte string header plus at least one character must fit, otherwise the string
            // starts in a new CONTINUE record.
            if (records.back().size() + 3 + charSize > MaxRecordData)
                records.emplace_back();
            // Remembered for EXTSST: the record and the offset within its data where this string
            // begins.
            starts.push_back({qsizetype(records.size() - 1), records.back().size()});
            put16(records.back(), quint32(text.size()));
            put8(records.back(), wide ? 1 : 0);
            qsizetype done = 0;
            while (done < text.size()) {
                // Only whole characters fit, so a wide string with one byte left moves on to a new
                // record.
                const qsizetype room = (MaxRecordData - records.back().size()) / charSize;
                if (room == 0) {
                    records.emplace_back();
                    // A continued string's new record begins with its width flag again.
                    put8(records.back(), wide ? 1 : 0);
                    continue;
                }
                const qsizetype part = std::min(room, text.size() - done);
                putChars(records.back(), text, done, part, wide);
                done += part;
            }
        }

        std::vector<qsizetype> recordStart;   // stream offset of each record's header
        qsizetype at = out.size();
        for (std::size_t i = 0; i < records.size(); ++i) {
            recordStart.push_back(at);
            putRecord(out, i == 0 ? rec::Sst : rec::Continue, records[i]);
            at = out.size();
        }

        // Index of every eighth string (more per bucket for large tables).
        const int perBucket = std::max(8, int(strings.size() / 128) + 1);
        QByteArray ext;
        put16(ext, quint32(perBucket));
        for (std::size_t i = 0; i < starts.size(); i += perBucket) {
            const Start &s = starts[i];
            // Each entry gives the string's stream offset (record start, 4-byte header, offset in
            // the data) and its offset within the record counting the header.
            put32(ext, quint32(recordStart[s.record] + 4 + s.offset));
            put16(ext, quint32(4 + s.offset));
            put16(ext, 0);
        }
        putRecord(out, rec::ExtSst, ext);
    }
};

// ---------------------------------------------------------------- drawings

/// An OfficeArt record header.
void putArt(QByteArray &out, quint16 version, quint16 instance, quint16 type, quint32 length)
{
    // The first word packs the version into the low 4 bits and the instance above them.
    put16(out, quint32((instance << 4) | (version & 0xF)));
    put16(out, type);
    put32(out, length);
}

QByteArray artRecord(quint16 version, quint16 instance, quint16 type, const QByteArray &content)
{
    QByteArray out;
    putArt(out, version, instance, type, quint32(content.size()));
    out.append(content);
    return out;
}

constexpr quint16 BlipJpeg = 5;
constexpr quint16 BlipPng = 6;
constexpr quint32 ShapesPerDrawing = 1024;

/// The picture store entry with the picture inside it.
QByteArray blipStoreEntry(const XlsSheet::Picture &picture)
{
    // The MD5 of the picture bytes is its identifier, written into both the BLIP and its store
    // entry.
    const QByteArray uid = QCryptographicHash::hash(picture.bytes, QCryptographicHash::Md5);
    QByteArray blip;
    blip.append(uid);
    put8(blip, 0xFF);
    blip.append(picture.bytes);
    const QByteArray blipRecord = picture.jpeg ? artRecord(0, 0x46A, 0xF01D, blip) : artRecord(0, 0x6E0, 0xF01E, blip);

    const quint16 kind = picture.jpeg ? BlipJpeg : BlipPng;
    QByteArray entry;
    put8(entry, kind);
    put8(entry, kind);
    entry.append(uid);
    put16(entry, 0xFF);
    put32(entry, quint32(blipRecord.size()));
    put32(entry, 1);   // one reference
    put32(entry, 0);   // held here, not in a delay stream
    put32(entry, 0);
    entry.append(blipRecord);
    return artRecord(2, kind, 0xF007, entry);
}

/// Pixels of a column of `width256` 1/256 characters in Arial 10.
int columnPixels(const XlsSheet &sheet, int column)
{
    // A column without its own width is 64 pixels; otherwise 1/256 characters times 7, so 12
    // characters (3072) make 84 pixels.
    const int width = sheet.columnWidths().value(column, -1);
    if (width < 0)
        return 64;
    return int(std::lround(width / 256.0 * 7));
}

int rowPixels(const XlsSheet &sheet, int row)
{
    // Heights are in twips: the default of 255 gives 17 pixels, and a 20-point row (400) gives 27.
    return int(std::lround(sheet.rowHeights().value(row, 255) / 15.0));
}

/// Where a picture of its own size ends, as (cell, 1/1024 or 1/256 of it).
struct Anchor {
    int column = 0, dx = 0, row = 0, dy = 0;
};

Anchor pictureEnd(const XlsSheet &sheet, const XlsSheet::Picture &picture)
{
    // A picture wider or higher than the sheet is shrunk to fit it.
    double width = picture.widthPixels;
    double height = picture.heightPixels;
    double roomWidth = 0;
    // Width room runs to the grid's last column; height room is summed only until it covers the
    // picture. One pixel is kept in hand for each.
    for (int c = picture.column; c < XlsSheet::MaxColumns; ++c)
        roomWidth += columnPixels(sheet, c);
    double roomHeight = 0;
    for (int r = picture.row; r < XlsSheet::MaxRows && roomHeight < height; ++r)
        roomHeight += rowPixels(sheet, r);
    const double scale = std::min({1.0, (roomWidth - 1) / std::max(1.0, width), (roomHeight - 1) / std::max(1.0, height)});
    width *= scale;
    height *= scale;

    Anchor end;
    end.column = picture.column;
    // Whole cells are used up until less than one remains, and the rest becomes the offset into
    // the last. With default sizes a 200×100 picture at A1 ends in column 3 at 8 of 64 pixels (dx
    // 128) and in row 5 at 15 of 17 (dy 225).
    while (end.column < XlsSheet::MaxColumns - 1 && width >= columnPixels(sheet, end.column)) {
        width -= columnPixels(sheet, end.column);
        ++end.column;
    }
    end.dx = std::min(1023, int(width * 1024 / std::max(1, columnPixels(sheet, end.column))));
    end.row = picture.row;
    while (end.row < XlsSheet::MaxRows - 1 && height >= rowPixels(sheet, end.row)) {
        height -= rowPixels(sheet, end.row);
        ++end.row;
    }
    end.dy = std::min(255, int(height * 256 / std::max(1, rowPixels(sheet, end.row))));
    return end;
}

QByteArray shapeContainer(quint16 shapeType, quint32 shapeId, quint32 flags, const QByteArray &inside)
{
    QByteArray shape;
    put32(shape, shapeId);
    put32(shape, flags);
    // A shape container holds the shape record (type as instance, id, flags) followed by the
    // shape's options and anchor.
    return artRecord(0xF, 0, 0xF004, artRecord(2, shapeType, 0xF00A, shape) + inside);
}

/// The sheet's drawing, one piece per picture: each piece goes in its own
/// MSODRAWING record, followed by the picture's OBJ record.
std::vector<QByteArray> sheetDrawing(const XlsSheet &sheet, quint32 drawingId, quint32 firstBlip)
{
    const auto &pictures = sheet.pictures();
    std::vector<QByteArray> shapes;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const XlsSheet::Picture &picture = pictures[i];
        QByteArray options;
        put16(options, 0x4104);   // the picture, by its place in the store
        put32(options, firstBlip + quint32(i));
        const Anchor end = pictureEnd(sheet, picture);
        QByteArray anchor;
        put16(anchor, 0x0002);    // moves with its cells, keeps its size
        put16(anchor, quint32(picture.column));
        put16(anchor, 0);
        put16(anchor, quint32(picture.row));
        put16(anchor, 0);
        put16(anchor, quint32(end.column));
        put16(anchor, quint32(end.dx));
        put16(anchor, quint32(end.row));
        put16(anchor, quint32(end.dy));
        const QByteArray inside = artRecord(3, 1, 0xF00B, options) + artRecord(0, 0, 0xF010, anchor)
                                  + artRecord(0, 0, 0xF011, QByteArray());
        // Picture shape ids are drawingId × 1024 + 1 + i, which leaves drawingId × 1024 for the
        // group shape below.
        shapes.push_back(shapeContainer(75, drawingId * ShapesPerDrawing + 1 + quint32(i), 0x0A00, inside));
    }

    QByteArray group = artRecord(1, 0, 0xF009, QByteArray(16, '\0'));
    group = shapeContainer(0, drawingId * ShapesPerDrawing, 0x0005, group);

    // groupLength counts the group shape and every picture shape, although they end up split
    // across several MSODRAWING records.
    qsizetype groupLength = group.size();
    for (const QByteArray &s : shapes)
        groupLength += s.size();
    QByteArray drawing;
    // The shape count is the pictures plus the group shape; the last id is the last picture's.
    put32(drawing, quint32(pictures.size() + 1));
    put32(drawing, drawingId * ShapesPerDrawing + quint32(pictures.size()));
    const QByteArray drawingRecord = artRecord(0, quint16(drawingId), 0xF008, drawing);

    QByteArray head;
    // The container lengths cover the bytes of all pieces, the 8 being the group container's
    // header; only the first piece carries these headers.
    putArt(head, 0xF, 0, 0xF002, quint32(drawingRecord.size() + 8 + groupLength));
    head.append(drawingRecord);
    putArt(head, 0xF, 0, 0xF003, quint32(groupLength));
    head.append(group);
    // pictures must not be empty here; sheetStream calls this only when there is one.
    shapes.front().prepend(head);
    return shapes;
}

QByteArray pictureObject(int objectId)
{
    QByteArray obj;
    put16(obj, 0x0015);   // common object data
    put16(obj, 18);
    put16(obj, 8);        // a picture
    // objectId comes from a counter shared across the workbook, so each OBJ record has its own.
    put16(obj, quint32(objectId));
    put16(obj, 0x6011);   // locked, printed, automatic fill and line
    obj.append(QByteArray(12, '\0'));
    put16(obj, 0x0007);   // clipboard format: none given
    put16(obj, 2);
    put16(obj, 0xFFFF);
    put16(obj, 0x0008);   // picture flags: an automatic picture
    put16(obj, 2);
    put16(obj, 0x0001);
    put32(obj, 0);        // end
    return obj;
}

/// The drawing group: shape id clusters per drawing and the picture store.
QByteArray drawingGroup(const std::vector<std::unique_ptr<XlsSheet>> &sheets)
{
    QByteArray clusters;
    quint32 drawings = 0;
    quint32 shapesSaved = 0;
    quint32 nextShapeId = ShapesPerDrawing;
    QByteArray store;
    quint32 blips = 0;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const auto &pictures = sheets[s]->pictures();
        if (pictures.empty())
            continue;
        ++drawings;
        // After the loop this is one past the last shape id of the last drawing. Example: sheets
        // with 2 and 1 pictures give shape ids 1024–1026 and 2048–2049, 5 shapes saved, next id
        // 2050, and store entries 1–3 in that order.
        nextShapeId = drawings * ShapesPerDrawing + quint32(pictures.size()) + 1;
        const quint32 shapes = quint32(pictures.size()) + 1;
        shapesSaved += shapes;
        put32(clusters, drawings);
        // Each cluster names its drawing and one more than its shape count.
        put32(clusters, shapes + 1);
        for (const auto &picture : pictures) {
            store.append(blipStoreEntry(picture));
            ++blips;
        }
    }
    QByteArray group;
    put32(group, nextShapeId);
    put32(group, drawings + 1);
    put32(group, shapesSaved);
    put32(group, drawings);
    group.append(clusters);

    QByteArray defaults;
    put16(defaults, 0x00BF);   // text fits its shape
    put32(defaults, 0x00080008);
    put16(defaults, 0x0181);   // fill colour
    put32(defaults, 0x08000041);
    put16(defaults, 0x01C0);   // line colour
    put32(defaults, 0x08000040);

    QByteArray menuColours;
    put32(menuColours, 0x0800000D);
    put32(menuColours, 0x0800000C);
    put32(menuColours, 0x08000017);
    put32(menuColours, 0x100000F7);

    // The store container's instance is the number of pictures in it.
    const QByteArray content = artRecord(0, 0, 0xF006, group) + artRecord(0xF, quint16(blips), 0xF001, store)
                               + artRecord(3, 3, 0xF00B, defaults) + artRecord(0, 4, 0xF11E, menuColours);
    return artRecord(0xF, 0, 0xF000, content);
}

// ---------------------------------------------------------------- sheets

QByteArray sheetStream(const XlsSheet &sheet, const SharedStrings &strings, const QStringList &numberFormats,
                       bool active, quint32 drawingId, quint32 firstBlip, int &nextObjectId)
{
    QByteArray out;
    putRecord(out, rec::Bof, bof(0x0010));

    QByteArray defWidth;
    put16(defWidth, 8);
    putRecord(out, rec::DefColWidth, defWidth);
    for (auto it = sheet.columnWidths().cbegin(); it != sheet.columnWidths().cend(); ++it) {
        QByteArray info;
        put16(info, quint32(it.key()));
        put16(info, quint32(it.key()));
        put16(info, quint32(it.value()));
        put16(info, CellXf);
        put16(info, 0x0002);   // a width of its own
        put16(info, 0);
        putRecord(out, rec::ColInfo, info);
    }

    const auto &cells = sheet.cells();
    int firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
    if (!cells.isEmpty()) {
        // Keys are row × MaxColumns + column, so the first and last keys give the row range, while
        // the columns need the scan below.
        firstRow = int(cells.firstKey() / XlsSheet::MaxColumns);
        lastRow = int(cells.lastKey() / XlsSheet::MaxColumns);
        firstColumn = XlsSheet::MaxColumns;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            const int column = int(it.key() % XlsSheet::MaxColumns);
            firstColumn = std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
        }
    }
    QByteArray dimensions;
    put32(dimensions, quint32(firstRow));
    // The upper bounds are exclusive; an empty sheet writes rows 0 to 0 and columns 0 to 0.
    put32(dimensions, quint32(lastRow + 1));
    put16(dimensions, quint32(firstColumn));
    put16(dimensions, quint32(lastColumn + 1));
    put16(dimensions, 0);
    putRecord(out, rec::Dimensions, dimensions);

    // Only rows with a height of their own get a ROW record, its cell range taken from that row's
    // cells; a row without cells gives 0 to 0.
    for (auto it = sheet.rowHeights().cbegin(); it != sheet.rowHeights().cend(); ++it) {
        const int row = it.key();
        int rowFirst = 0, rowLast = -1;
        for (auto c = cells.lowerBound(qint64(row) * XlsSheet::MaxColumns);
             c != cells.cend() && c.key() / XlsSheet::MaxColumns == row; ++c) {
            const int column = int(c.key() % XlsSheet::MaxColumns);
            if (rowLast < 0)
                rowFirst = column;
            rowLast = column;
        }
        QByteArray info;
        put16(info, quint32(row));
        put16(info, quint32(rowFirst));
        put16(info, quint32(rowLast + 1));
        put16(info, quint32(it.value()));
        put16(info, 0);
        put16(info, 0);
        put32(info, 0x000F0140);   // a height of its own, default format
        putRecord(out, rec::Row, info);
    }

    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        QByteArray cell;
        put16(cell, quint32(it.key() / XlsSheet::MaxColumns));
        put16(cell, quint32(it.key() % XlsSheet::MaxColumns));
        put16(cell, quint32(cellXf(numberFormats, it->format)));
        if (it->isNumber) {
            putDouble(cell, it->number);
            putRecord(out, rec::Number, cell);
        } else {
            // Found because workbookStream added the string of every text cell before writing.
            put32(cell, quint32(strings.index.value(it->text)));
            putRecord(out, rec::LabelSst, cell);
        }
    }

    if (!sheet.pictures().empty()) {
        const auto pieces = sheetDrawing(sheet, drawingId, firstBlip);
        // Each piece is followed by one OBJ record; the first piece also carries the container
        // headers.
        for (const QByteArray &piece : pieces) {
            putRecord(out, rec::MsoDrawing, piece);
            putRecord(out, rec::Obj, pictureObject(nextObjectId++));
        }
    }

    QByteArray window;
    put16(window, active ? 0x06B6 : 0x00B6);   // grid, headers, zeros, outline; active: selected and shown
    put16(window, 0);
    put16(window, 0);
    put32(window, 0x40);
    put16(window, 0);
    put16(window, 0);
    put32(window, 0);
    putRecord(out, rec::Window2, window);

    QByteArray selection;
    put8(selection, 3);   // the only pane
    put16(selection, quint32(sheet.selectedRow()));
    put16(selection, quint32(sheet.selectedColumn()));
    put16(selection, 0);
    put16(selection, 1);
    put16(selection, quint32(sheet.selectedRow()));
    put16(selection, quint32(sheet.selectedRow()));
    put8(selection, quint32(sheet.selectedColumn()));
    put8(selection, quint32(sheet.selectedColumn()));
    putRecord(out, rec::Selection, selection);

    putRecord(out, rec::Eof, QByteArray());
    return out;
}

bool insideGrid(int row, int column)
{
    return row >= 0 && row < XlsSheet::MaxRows && column >= 0 && column < XlsSheet::MaxColumns;
}

qint64 cellKey(int row, int column)
{
    // Sorting by this key orders cells by row, then by column, the order the records are written
    // in.
    return qint64(row) * XlsSheet::MaxColumns + column;
}

// ---------------------------------------------------------------- compound file

constexpr int SectorSize = 512;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 NoEntry = 0xFFFFFFFF;
constexpr int EntriesPerSector = SectorSize / 4;
constexpr int HeaderDifatEntries = 109;
/// Streams below this size would belong in the mini stream; the workbook
/// stream is padded up to it instead.
constexpr int MiniStreamCutoff = 4096;

QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry;
    QByteArray utf16;
    for (QChar c : name)
        put16(utf16, c.unicode());
    entry.append(utf16);
    // The name takes up to 64 bytes of UTF-16; the length counts a 2-byte terminator, which the
    // zero padding supplies.
    entry.append(QByteArray(64 - utf16.size(), '\0'));
    put16(entry, quint32(utf16.size() + 2));
    put8(entry, type);
    put8(entry, 1);         // black
    put32(entry, NoEntry);  // left
    put32(entry, NoEntry);  // right
    put32(entry, child);
    entry.append(QByteArray(16 + 4 + 16, '\0'));   // class, state, times
    put32(entry, start);
    put32(entry, size);
    put32(entry, 0);
    return entry;
}

QByteArray emptyDirectoryEntry()
{
    // An unused entry with no name, sibling or child, 128 bytes like the others.
    QByteArray entry(64 + 2 + 2, '\0');
    put32(entry, NoEntry);
    put32(entry, NoEntry);
    put32(entry, NoEntry);
    entry.append(QByteArray(128 - entry.size(), '\0'));
    return entry;
}

} // namespace

// ---------------------------------------------------------------- XlsSheet

void XlsSheet::setText(int row, int column, const QString &text)
{
    if (!insideGrid(row, column))
        return;
    // Empty text deletes the cell, so it is left out of the file rather than written as an empty
    // string.
    if (text.isEmpty()) {
        m_cells.remove(cellKey(row, column));
        return;
    }
    Cell cell;
    // Longer text is cut at MaxTextLength.
    cell.text = text.left(MaxTextLength);
    m_cells.insert(cellKey(row, column), cell);
}

void XlsSheet::setNumber(int row, int column, double value, const QString &numberFormat)
{
    if (!insideGrid(row, column))
        return;
    Cell cell;
    cell.isNumber = true;
    cell.number = value;
    cell.format = numberFormat;
    m_cells.insert(cellKey(row, column), cell);
}

void XlsSheet::setColumnWidth(int column, double characters)
{
    if (insideGrid(0, column))
        m_columnWidths.insert(column, std::clamp(int(std::lround(characters * 256)), 0, 0xFFFF));
}

void XlsSheet::setRowHeight(int row, double points)
{
    if (insideGrid(row, 0))
        m_rowHeights.insert(row, std::clamp(int(std::lround(points * 20)), 0, 8192));
}

void XlsSheet::selectCell(int row, int column)
{
    if (!insideGrid(row, column))
        return;
    m_selectedRow = row;
    m_selectedColumn = column;
}

bool XlsSheet::addPicture(int row, int column, const QByteArray &imageBytes)
{
    if (!insideGrid(row, column) || imageBytes.isEmpty())
        return false;
    Picture picture;
    picture.row = row;
    picture.column = column;
    QBuffer buffer;
    buffer.setData(imageBytes);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    // JPEG and PNG are stored as given, their size read from the header without decoding; any
    // other format Qt reads is decoded and stored as PNG.
    if (format == "jpeg" || format == "jpg" || format == "png") {
        const QSize size = reader.size();
        if (!size.isValid())
            return false;
        picture.jpeg = format != "png";
        picture.bytes = imageBytes;
        picture.widthPixels = size.width();
        picture.heightPixels = size.height();
    } else {
        const QImage image = reader.read();
        if (image.isNull())
            return false;
        QBuffer png(&picture.bytes);
        png.open(QIODevice::WriteOnly);
        if (!image.save(&png, "PNG"))
            return false;
        picture.widthPixels = image.width();
        picture.heightPixels = image.height();
    }
    m_pictures.push_back(std::move(picture));
    return true;
}

// ---------------------------------------------------------------- XlsWorkbook

XlsWorkbook::XlsWorkbook() = default;
XlsWorkbook::~XlsWorkbook() = default;

XlsSheet &XlsWorkbook::addSheet(const QString &name)
{
    // Names are cut to 31 characters. The reference stays valid as more sheets are added, because
    // each sheet is held by a unique_ptr.
    m_sheets.push_back(std::make_unique<XlsSheet>(name.left(31)));
    return *m_sheets.back();
}

QByteArray XlsWorkbook::workbookStream() const
{
    SharedStrings strings;
    QStringList numberFormats;
    // All strings and formats must be known before the globals are written, since the globals come
    // first in the stream.
    for (const auto &sheet : m_sheets) {
        for (const auto &cell : sheet->cells()) {
            if (!cell.isNumber)
                strings.add(cell.text);
            else if (!cell.format.isEmpty() && !numberFormats.contains(cell.format))
                numberFormats.append(cell.format);
        }
    }

    QByteArray globals;
    putRecord(globals, rec::Bof, bof(0x0005));
    QByteArray codepage;
    put16(codepage, 1200);   // texts in UTF-16
    putRecord(globals, rec::Codepage, codepage);
    QByteArray window;
    put16(window, 0);
    put16(window, 0);
    put16(window, 0x3A5C);
    put16(window, 0x2328);
    put16(window, 0x0038);   // horizontal and vertical scroll bars, sheet tabs
    put16(window, 0);
    put16(window, 0);
    put16(window, 1);
    put16(window, 0x0258);
    putRecord(globals, rec::Window1, window);
    QByteArray dateMode;
    put16(dateMode, 0);
    putRecord(globals, rec::DateMode, dateMode);
    putFormats(globals, numberFormats);

    std::vector<qsizetype> sheetOffsetAt;
    for (const auto &sheet : m_sheets) {
        QByteArray bound;
        put32(bound, 0);   // filled in below
        put8(bound, 0);    // visible
        put8(bound, 0);    // worksheet
        putShortString(bound, sheet->name());
        // Remembers where the 4-byte offset lies: past the 4-byte record header, at the start of
        // the data.
        sheetOffsetAt.push_back(globals.size() + 4);
        putRecord(globals, rec::BoundSheet, bound);
    }

    const bool anyPicture = std::any_of(m_sheets.cbegin(), m_sheets.cend(),
                                        [](const auto &sheet) { return !sheet->pictures().empty(); });
    if (anyPicture)
        putLongRecord(globals, rec::MsoDrawingGroup, drawingGroup(m_sheets));
    strings.write(globals);
    putRecord(globals, rec::Eof, QByteArray());

    // The sheets follow the globals, so stream.size() at each step is that sheet's BOF offset.
    QByteArray stream = globals;
    quint32 drawingId = 0;
    quint32 firstBlip = 1;
    int nextObjectId = 1;
    for (std::size_t i = 0; i < m_sheets.size(); ++i) {
        set32(stream, sheetOffsetAt[i], quint32(stream.size()));
        const XlsSheet &sheet = *m_sheets[i];
        // drawingId counts only sheets with pictures, and firstBlip advances by each sheet's
        // picture count, matching drawingGroup: sheets with 2, 0 and 1 pictures get drawings 1 and
        // 2 and first pictures 1 and 3.
        if (!sheet.pictures().empty())
            ++drawingId;
        // Only the first sheet is written as the active one.
        stream.append(sheetStream(sheet, strings, numberFormats, i == 0, drawingId, firstBlip, nextObjectId));
        firstBlip += quint32(sheet.pictures().size());
    }
    return stream;
}

QByteArray XlsWorkbook::toBytes() const
{
    return compoundFile(QStringLiteral("Workbook"), workbookStream());
}

bool XlsWorkbook::save(const QString &fileName, QString *error) const
{
    QSaveFile file(fileName);
    const QByteArray bytes = toBytes();
    // QSaveFile writes to a temporary and replaces the target only on commit, so a failure leaves
    // an existing file unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- compound file

QByteArray compoundFile(const QString &streamName, const QByteArray &stream)
{
    QByteArray data = stream;
    // Padding keeps the stream at the cutoff or above, so it uses regular sectors and no mini
    // stream is needed.
    if (data.size() < MiniStreamCutoff)
        data.append(QByteArray(MiniStreamCutoff - data.size(), '\0'));
    const quint32 dataSectors = quint32((data.size() + SectorSize - 1) / SectorSize);
    const quint32 directorySectors = 1;

    // The table must also cover its own sectors and those of the DIFAT.
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    // Repeats until the counts stop changing, since more FAT or DIFAT sectors need more FAT
    // entries. Example: a 4096-byte stream fills 8 sectors, and 1 + 0 + 1 + 8 = 10 sectors fit one
    // FAT sector of 128 entries, so the loop stops at once.
    for (;;) {
        const quint32 total = fatSectors + difatSectors + directorySectors + dataSectors;
        const quint32 neededFat = (total + EntriesPerSector - 1) / EntriesPerSector;
        // The header lists 109 FAT sectors; each DIFAT sector lists 127 more plus a link to the
        // next.
        const quint32 neededDifat = neededFat > HeaderDifatEntries
                                        ? (neededFat - HeaderDifatEntries + EntriesPerSector - 2) / (EntriesPerSector - 1)
                                        : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors)
            break;
        fatSectors = std::max(fatSectors, neededFat);
        difatSectors = std::max(difatSectors, neededDifat);
    }
    // Layout after the header: FAT sectors, DIFAT sectors, the one directory sector, then the
    // data.
    const quint32 firstDifat = fatSectors;
    const quint32 directoryStart = fatSectors + difatSectors;
    const quint32 dataStart = directoryStart + directorySectors;
    const quint32 totalSectors = dataStart + dataSectors;

    std::vector<quint32> fat(std::size_t(fatSectors) * EntriesPerSector, FreeSector);
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[i] = FatSector;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = DifatSector;
    fat[directoryStart] = EndOfChain;
    // The data is one chain through consecutive sectors.
    for (quint32 i = 0; i < dataSectors; ++i)
        fat[dataStart + i] = i + 1 < dataSectors ? dataStart + i + 1 : EndOfChain;

    QByteArray out;
    out.reserve(qsizetype(totalSectors + 1) * SectorSize);
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    out.append(reinterpret_cast<const char *>(signature), 8);
    out.append(QByteArray(16, '\0'));
    // The header totals 76 + 109 × 4 = 512 bytes, so sector 0 starts right after it.
    put16(out, 0x003E);
    put16(out, 0x0003);   // version 3: 512-byte sectors
    put16(out, 0xFFFE);   // little-endian
    put16(out, 9);        // 2^9 bytes a sector
    put16(out, 6);        // 2^6 bytes a mini sector
    out.append(QByteArray(6, '\0'));
    put32(out, 0);        // directory sectors (always 0 in version 3)
    put32(out, fatSectors);
    put32(out, directoryStart);
    put32(out, 0);
    put32(out, MiniStreamCutoff);
    put32(out, EndOfChain);   // no mini table
    put32(out, 0);
    put32(out, difatSectors ? firstDifat : EndOfChain);
    put32(out, difatSectors);
    for (quint32 i = 0; i < HeaderDifatEntries; ++i)
        put32(out, i < fatSectors ? i : FreeSector);

    for (quint32 value : fat)
        put32(out, value);

    quint32 nextFat = HeaderDifatEntries;
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < EntriesPerSector - 1; ++i)
            put32(out, nextFat < fatSectors ? nextFat++ : FreeSector);
        // DIFAT sectors are chained, the last ending in EndOfChain.
        put32(out, d + 1 < difatSectors ? firstDifat + d + 1 : EndOfChain);
    }

    // Four 128-byte entries fill the one directory sector: the root, whose child is entry 1, the
    // stream, and two unused ones.
    out.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0));
    out.append(directoryEntry(streamName, 2, NoEntry, dataStart, quint32(data.size())));
    out.append(emptyDirectoryEntry());
    out.append(emptyDirectoryEntry());

    out.append(data);
    // The last data sector is zero-padded to a full sector.
    out.append(QByteArray(qsizetype(dataSectors) * SectorSize - data.size(), '\0'));
    return out;
}

} // namespace platform
