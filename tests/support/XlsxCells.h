#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>

namespace testing {

/// The first sheet of an .xlsx file as openpyxl reads it: rows of cells,
/// each [kind, value, number format] with kind "empty", "number", "date" or
/// "text" and dates as ISO texts; an empty array when openpyxl refuses it.
inline QJsonArray xlsxCells(const QString &path)
{
    static const char *script = R"(
import sys, json, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = []
for row in ws.iter_rows():
    cells = []
    for c in row:
        v = c.value
        if v is None: cells.append(["empty", "", c.number_format])
        elif isinstance(v, bool): cells.append(["text", str(v), c.number_format])
        elif isinstance(v, (int, float)): cells.append(["number", float(v), c.number_format])
        elif isinstance(v, (datetime.datetime, datetime.date)): cells.append(["date", v.isoformat(), c.number_format])
        else: cells.append(["text", str(v), c.number_format])
    rows.append(cells)
print(json.dumps(rows))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace testing
