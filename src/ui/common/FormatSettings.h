#pragma once

#include "data/Money.h"

#include <QLocale>
#include <QString>

namespace ui {

/// Number and money format: the system's, with the euro as currency sign.
struct FormatSettings {
    QLocale locale = QLocale::system();
    QString currencySymbol = QStringLiteral("\u20AC");

    QString money(double value, int decimals = 2) const
    {
        return data::moneyText(value, decimals, locale);
    }
};

} // namespace ui
