/*
 * Formats the export stamp in the C locale, so it reads the same on any system, and dates in the
 * system's short format.
 */
#include "reports/ReportNames.h"

#include <QLocale>

namespace reports {

QString exportStamp(const QDateTime &moment)
{
    return QLocale::c().toString(moment, QStringLiteral("dd-MM-yyyy HHmmss"));
}

QString shortDate(const QDate &date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

} // namespace reports
