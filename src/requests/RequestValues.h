#pragma once

#include <QByteArray>
#include <QString>
#include <QLocale>
#include <QVariant>

#include <optional>

namespace requests {

/// A request's values as its dialog shows them, unsaved edits included:
/// what a decision and the workbook take from the grid. Numbers stay
/// numbers; a null or empty value is no value.
struct RequestValues {
    QString sku;
    QString productName;
    QString hsCode;
    int categoryId = 0;
    QVariant weight;
    QVariant price;
    QString minimumQuantity;
    QString countryOfProduction;
    QString supplier;
    QVariant quantityOrdered;
    QString productionTime;
    QString deliveryTime;
    QString cardboxSize;
    QString cardboxQuantity;
    QString cardboxWeight;
    QString palletQuantity;
    QString palletSize;
    QVariant palletWeight;
    QString specifications;
    QByteArray picture;   ///< empty: the request has no picture
};

/// A grid value as a number: a number as it is, a text when it reads as
/// one (in C notation or the user's). Nothing for null, blank or other text.
inline std::optional<double> numberValue(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    double number = 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        number = QLocale::c().toDouble(text, &ok);
        if (!ok)
            number = QLocale().toDouble(text, &ok);
    } else {
        number = value.toDouble(&ok);
    }
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace requests
