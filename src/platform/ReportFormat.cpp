/*
 * Turns QVariant values into the texts printed on reports: whole numbers rounded and grouped,
 * dates as day, month and four-digit year joined by the locale's short-date separator, and
 * date-times in the locale's own short date and long time. Each function returns an empty string
 * for a null variant, an empty string value, or a value that does not convert. date depends on
 * dateSeparator, which reads the locale's short date pattern.
 */
#include "platform/ReportFormat.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace platform::reportformat {

namespace {

QLocale grouped(QLocale locale)
{
    // Clears OmitGroupSeparator on a copy, so groups appear even when the caller's locale turns
    // them off, and the caller's locale is left unchanged.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

bool empty(const QVariant &value)
{
    // Only null values and empty strings count as missing; the string "0" or the number 0 still
    // prints.
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

} // namespace

QString whole(const QVariant &value, const QLocale &locale)
{
    if (empty(value))
        return QString();
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        return QString();
    // std::llround rounds halves away from zero: -1234.5 becomes -1235, then "-1,235" with a
    // comma-grouping locale.
    return grouped(locale).toString(qint64(std::llround(v)));
}

QChar dateSeparator(const QLocale &locale)
{
    // Text between single quotes in the pattern is literal and skipped. The first other character
    // that is neither letter nor digit is the separator: "dd.MM.yyyy" gives '.', "M/d/yy" gives
    // '/'.
    bool quoted = false;
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetterOrNumber())
            return c.isSpace() ? QLatin1Char('/') : c;
    }
    return QLatin1Char('/');
}

QString date(const QVariant &value, const QLocale &locale)
{
    if (empty(value))
        return QString();
    // A QDate is used as it is; anything else goes through toDateTime, and a value that does not
    // convert gives an invalid date and so an empty text.
    const QDate d = value.typeId() == QMetaType::QDate ? value.toDate() : value.toDateTime().date();
    if (!d.isValid())
        return QString();
    const QChar sep = dateSeparator(locale);
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // Day first whatever the locale's order: 5 March 2026 with '.' gives "05.03.2026".
    return two(d.day()) + sep + two(d.month()) + sep + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString dateTime(const QVariant &value, const QLocale &locale)
{
    if (empty(value))
        return QString();
    const QDateTime moment = value.toDateTime();
    if (!moment.isValid())
        return QString();
    const QString day = locale.toString(moment.date(), QLocale::ShortFormat);
    // Only exactly midnight, with zero seconds and milliseconds, drops the time.
    if (moment.time() == QTime(0, 0))
        return day;
    // Removes a whole word of 't' letters, the time-zone field of a Qt time pattern, with the
    // blanks before it: "HH:mm:ss t" becomes "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    const QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    return day + QLatin1Char(' ') + locale.toString(moment.time(), timeFormat);
}

} // namespace platform::reportformat
