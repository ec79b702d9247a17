#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace testing {

/// Reads an .xls file back with independent readers (python3-xlrd for the
/// cells, widths and heights, python3-olefile for the compound file) and a
/// walk over the raw records for the selection and the drawings. Gives
/// {streams, difatSectors, pictures: [{kind, bytes (base64)}],
///  sheets: [{name, cells: [[{type, value}]], columnWidths, rowHeights,
///            selection: {row, column}, shapes: [{picture, column, row, dx, dy, endColumn, endRow}]}]}
/// or an empty object when a reader refuses the file.
inline QJsonObject readXlsBack(const QString &path, QString *error = nullptr)
{
    static const char *script = R"(
import sys, json, base64, struct, olefile, xlrd

def records(stream, start):
    pos = start
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from('<HH', stream, pos)
        yield rid, stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x000A:
            return

def art(data, pos, end, found):
    while pos + 8 <= end:
        verinst, rtype, length = struct.unpack_from('<HHI', data, pos)
        body = pos + 8
        if verinst & 0xF == 0xF:
            art(data, body, min(end, body + length), found)
        elif rtype == 0xF007:
            art(data, body + 36, min(end, body + length), found)
        else:
            found.append((rtype, verinst >> 4, data[body:body + length]))
        pos = body + length

path = sys.argv[1]
book = xlrd.open_workbook(path, formatting_info=True)
ole = olefile.OleFileIO(path)
stream = ole.openstream('Workbook').read()
with open(path, 'rb') as f:
    header = f.read(512)
result = {'streams': ['/'.join(e) for e in ole.listdir()],
          'difatSectors': struct.unpack_from('<I', header, 72)[0],
          'sheets': []}

group, pictures, last, offsets = b'', [], None, []
for rid, data in records(stream, 0):
    if rid == 0x0085:
        offsets.append(struct.unpack_from('<I', data, 0)[0])
    if rid == 0x00EB or (rid == 0x003C and last == 'group'):
        group += data
        last = 'group'
    else:
        last = None
found = []
art(group, 0, len(group), found)
for rtype, inst, body in found:
    if rtype in (0xF01D, 0xF01E):
        pictures.append({'kind': 'jpeg' if rtype == 0xF01D else 'png',
                         'bytes': base64.b64encode(body[17:]).decode()})
result['pictures'] = pictures

for index, sheet in enumerate(book.sheets()):
    offset = offsets[index]
    drawing, selection = b'', None
    for rid, data in records(stream, offset):
        if rid == 0x00EC:
            drawing += data
        elif rid == 0x001D:
            selection = struct.unpack_from('<BHH', data, 0)
    shapes = []
    found = []
    art(drawing, 0, len(drawing), found)
    for rtype, inst, body in found:
        if rtype == 0xF00B and inst >= 1:
            for k in range(inst):
                pid, value = struct.unpack_from('<HI', body, 6 * k)
                if pid & 0x3FFF == 0x0104:
                    shapes.append({'picture': value})
        elif rtype == 0xF010 and shapes:
            flags, c1, dx1, r1, dy1, c2, dx2, r2, dy2 = struct.unpack_from('<9H', body, 0)
            shapes[-1].update({'column': c1, 'row': r1, 'dx': dx1, 'dy': dy1, 'endColumn': c2, 'endRow': r2})
    cells = []
    for r in range(sheet.nrows):
        cells.append([{'type': {0: 'empty', 1: 'text', 2: 'number', 6: 'blank'}.get(c.ctype, str(c.ctype)),
                       'value': c.value} for c in sheet.row(r)])
    formats = {}
    for r in range(sheet.nrows):
        for c in range(sheet.row_len(r)):
            shown = book.format_map[book.xf_list[sheet.cell_xf_index(r, c)].format_key].format_str
            if shown != 'General':
                formats['%d,%d' % (r, c)] = shown
    result['sheets'].append({
        'name': sheet.name, 'cells': cells, 'formats': formats,
        'columnWidths': {str(k): v.width for k, v in sheet.colinfo_map.items()},
        'rowHeights': {str(k): v.height for k, v in sheet.rowinfo_map.items()},
        'selection': {'row': selection[1], 'column': selection[2]} if selection else None,
        'shapes': shapes})
print(json.dumps(result))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

/// The bytes of the workbook's picture number `index` (0-based).
inline QByteArray xlsPictureBytes(const QJsonObject &book, int index)
{
    return QByteArray::fromBase64(
        book.value(QStringLiteral("pictures")).toArray().at(index).toObject().value(QStringLiteral("bytes")).toString().toLatin1());
}

/// Cell (row, column) of a sheet as {type, value}; type "empty" beyond the data.
inline QJsonObject xlsCell(const QJsonObject &sheet, int row, int column)
{
    const QJsonArray cells = sheet.value(QStringLiteral("cells")).toArray().at(row).toArray();
    if (column >= cells.size())
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("empty")}};
    return cells.at(column).toObject();
}

/// The number format of cell (row, column) as the reader sees it; "General"
/// when it has none of its own.
inline QString xlsFormat(const QJsonObject &sheet, int row, int column)
{
    const QJsonValue format =
        sheet.value(QStringLiteral("formats")).toObject().value(QStringLiteral("%1,%2").arg(row).arg(column));
    return format.isUndefined() ? QStringLiteral("General") : format.toString();
}

} // namespace testing
