#pragma once

#include <QString>

namespace catalogue {

/// Characters a SKU may have: the `sku` of the picture table, the narrowest
/// column a SKU is written to.
constexpr int SkuWidth = 50;

/// Whether a new SKU holds a control character (a tab, a line break, \x01...):
/// such a code cannot be typed back to find the product.
inline bool skuHasControlCharacters(const QString &sku)
{
    for (const QChar c : sku) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

inline QString skuControlCharactersText()
{
    return QStringLiteral("A SKU may not contain control characters such as tabs or line breaks.");
}

} // namespace catalogue
