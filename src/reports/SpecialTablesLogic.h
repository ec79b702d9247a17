#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

namespace data {
class Connection;
}

namespace reports {

/// A colour with its HTML 4 name.
struct NamedColour {
    QString name;
    QColor colour;
};

/// The sixteen colours of HTML 4, in the order of the standard's table.
const QList<NamedColour> &htmlColours();

/// The colour as the outside process reads it: blue x 65536 + green x 256 + red.
int windowsColour(const QColor &colour);
QColor fromWindowsColour(int value);
/// The stored value in hexadecimal, as the colour box shows it.
QString colourValueText(int value);

/// A letter of an outside supplier's export type or frequency with its caption.
struct LetterCaption {
    QString letter;
    QString caption;
};
const QList<LetterCaption> &exportTypes();
const QList<LetterCaption> &frequencies();
/// The caption of a stored letter; the letter itself when it has none.
QString captionOf(const QList<LetterCaption> &table, const QString &letter);

/// The condition and value that narrow the outside suppliers to those whose
/// SKU or outside SKU holds the text as typed ("%" and "_" are characters).
struct SupplierFilter {
    QString condition;
    QString pattern;
};
SupplierFilter supplierFilter(const QString &text);

/// Writes the e-mail button colour of an order type at once, while the row
/// still holds the colour `read` (null: none); otherwise throws
/// data::rowChangedText() and writes nothing.
void storeButtonColour(data::Connection &connection, const QString &sku, const QVariant &read, int value);
/// Writes the logo of an order type at once, while the row still holds the
/// logo `read`; empty bytes clear it.
void storeLogo(data::Connection &connection, const QString &sku, const QByteArray &read, const QByteArray &bytes);
/// The logo of an order type (empty when it has none).
QByteArray readLogo(data::Connection &connection, const QString &sku);

/// The composite-page messages.
QString compositeExistsText();
QString partExistsText();
QString emptyCompositeText();
QString emptyPartText();

} // namespace reports
