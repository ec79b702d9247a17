/*
 * Turns amounts into the euro texts and workbook formats that screens and printouts share. The
 * double overload of moneyText does the formatting, and the QVariant overload and priceText feed
 * it. priceDecimals rounds through Money to its ten-thousandths to see how many decimals a price
 * holds.
 */
#include "data/Money.h"

#include <cmath>

namespace data {

QString moneyText(double value, int decimals, const QLocale &locale)
{
    QLocale grouped = locale;
    // Group separators are forced on even where the given locale omits them, so 1234.5 reads as "€
    // 1,234.50" in an English locale.
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString amount = grouped.toString(std::abs(value), 'f', decimals);
    // A minus only where the rounded amount is not zero: never "€ -0.00".
    const bool negative = value < 0 && amount != grouped.toString(0.0, 'f', decimals);
    return QStringLiteral("\u20AC ") + (negative ? QStringLiteral("-") : QString()) + amount;
}

QString moneyText(const QVariant &value, int decimals, const QLocale &locale)
{
    if (!value.isValid() || value.isNull())
        return QString();
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        return value.typeId() == QMetaType::QString && value.toString().isEmpty() ? QString() : value.toString();
    return moneyText(v, decimals, locale);
}

QString moneyNumberFormat(int decimals)
{
    const QString digits = decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0'))
                                        : QStringLiteral("#,##0");
    return QStringLiteral("\"\u20AC \"") + digits + QStringLiteral(";\"\u20AC -\"") + digits;
}

int priceDecimals(double value)
{
    const qint64 units = std::llabs(Money::fromDouble(value).units());
    // Works on whole ten-thousandths: 1.23 gives 12300, a multiple of 100, so 2; 1.235 gives
    // 12350, so 3; 1.2345 gives 12345, so 4.
    return units % 100 == 0 ? 2 : units % 10 == 0 ? 3 : 4;
}

QString priceText(const QVariant &value, const QLocale &locale)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    return moneyText(value, ok ? priceDecimals(v) : 2, locale);
}

QString priceNumberFormat()
{
    const QString digits = QStringLiteral("#,##0.00##");
    return QStringLiteral("\"\u20AC \"") + digits + QStringLiteral(";\"\u20AC -\"") + digits;
}

} // namespace data
