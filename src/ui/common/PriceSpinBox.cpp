#include "ui/common/PriceSpinBox.h"

#include "data/Money.h"

namespace ui {

PriceSpinBox::PriceSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setDecimals(4);
    setGroupSeparatorShown(true);
    setPrefix(QStringLiteral("\u20AC "));
}

QString PriceSpinBox::textFromValue(double value) const
{
    // The amount as moneyText writes it, without the prefix the box adds.
    return data::moneyText(value, data::priceDecimals(value), locale()).mid(2);
}

} // namespace ui
