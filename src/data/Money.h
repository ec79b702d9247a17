#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <cmath>

namespace data {

/// The tenant's currency: a whole number of ten-thousandths. Products and
/// sums stay exact, and what is stored carries no binary-fraction noise.
class Money
{
public:
    Money() = default;

    static Money fromDouble(double value) { return Money(std::llround(value * 10000.0)); }
    /// A null or empty value is no amount.
    static Money fromVariant(const QVariant &value) { return fromDouble(value.isNull() ? 0.0 : value.toDouble()); }

    Money times(qint64 count) const { return Money(m_units * count); }
    Money &operator+=(Money other)
    {
        m_units += other.m_units;
        return *this;
    }
    friend bool operator==(Money a, Money b) { return a.m_units == b.m_units; }

    qint64 units() const { return m_units; }
    /// The nearest double, as a DOUBLE column stores it.
    double toDouble() const { return double(m_units) / 10000.0; }

private:
    explicit Money(qint64 units) : m_units(units) {}

    qint64 m_units = 0;
};

/// A money value rounded to the currency's four decimals.
inline double roundedMoney(double value)
{
    return Money::fromDouble(value).toDouble();
}

/// Money as every screen, printout and workbook shows it: the euro sign, a
/// blank, the amount with thousands separators and `decimals` decimals, a
/// minus between sign and amount: "€ 1,234.50", "€ -1,234.50" (the
/// separators of `locale`, the program's format settings by default).
QString moneyText(double value, int decimals = 2, const QLocale &locale = QLocale());
/// The same for a field's value; a null or empty value is an empty text.
QString moneyText(const QVariant &value, int decimals = 2, const QLocale &locale = QLocale());
/// The workbook number format that shows a cell as moneyText does.
QString moneyNumberFormat(int decimals = 2);

/// The decimals a price shows where it is edited: two, or three or four
/// where the value holds them (the currency keeps four).
int priceDecimals(double value);
/// moneyText with priceDecimals: "€ 0.73", "€ 1,234.5678".
QString priceText(const QVariant &value, const QLocale &locale = QLocale());
/// The workbook number format that shows a price as priceText does.
QString priceNumberFormat();

} // namespace data
