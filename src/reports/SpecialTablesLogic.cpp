/*
 * Supplies the pure helpers behind the Wardex conversion screen: the HTML colour list and the
 * conversions between a colour, its stored integer and its hexadecimal text; the letter-to-caption
 * tables for the outside suppliers' export types and frequencies; the search condition for the
 * outside suppliers; and the order-type writes and read of the e-mail button colour and logo. Each
 * write is an UPDATE that keeps its WHERE clause on the value the screen last read, and it throws
 * a DataError unless exactly one row changed.
 */
#include "reports/SpecialTablesLogic.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/ChangedMeanwhile.h"
#include "data/LikePattern.h"

namespace reports {

const QList<NamedColour> &htmlColours()
{
    static const QList<NamedColour> colours{
        {QStringLiteral("Black"), QColor(0x00, 0x00, 0x00)},   {QStringLiteral("Silver"), QColor(0xC0, 0xC0, 0xC0)},
        {QStringLiteral("Gray"), QColor(0x80, 0x80, 0x80)},    {QStringLiteral("White"), QColor(0xFF, 0xFF, 0xFF)},
        {QStringLiteral("Maroon"), QColor(0x80, 0x00, 0x00)},  {QStringLiteral("Red"), QColor(0xFF, 0x00, 0x00)},
        {QStringLiteral("Purple"), QColor(0x80, 0x00, 0x80)},  {QStringLiteral("Fuchsia"), QColor(0xFF, 0x00, 0xFF)},
        {QStringLiteral("Green"), QColor(0x00, 0x80, 0x00)},   {QStringLiteral("Lime"), QColor(0x00, 0xFF, 0x00)},
        {QStringLiteral("Olive"), QColor(0x80, 0x80, 0x00)},   {QStringLiteral("Yellow"), QColor(0xFF, 0xFF, 0x00)},
        {QStringLiteral("Navy"), QColor(0x00, 0x00, 0x80)},    {QStringLiteral("Blue"), QColor(0x00, 0x00, 0xFF)},
        {QStringLiteral("Teal"), QColor(0x00, 0x80, 0x80)},    {QStringLiteral("Aqua"), QColor(0x00, 0xFF, 0xFF)},
    };
    return colours;
}

int windowsColour(const QColor &colour)
{
    // Red sits in the low byte and blue in the high byte; pure red (255, 0, 0) gives 255, and pure
    // blue (0, 0, 255) gives 16711680.
    return colour.blue() * 65536 + colour.green() * 256 + colour.red();
}

QColor fromWindowsColour(int value)
{
    // The reverse of windowsColour, masking one byte per channel: 255 gives red 255, green 0, blue
    // 0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString colourValueText(int value)
{
    // Eight hex digits padded with zeros after a dollar sign, upper case: 255 gives "$000000FF". A
    // negative value goes through uint and shows as its two's-complement digits.
    return QStringLiteral("$%1").arg(uint(value), 8, 16, QLatin1Char('0')).toUpper();
}

const QList<LetterCaption> &exportTypes()
{
    // The last four are layouts made for particular client firms, named after them.
    static const QList<LetterCaption> types{
        {QStringLiteral("C"), QStringLiteral("CSV")}, {QStringLiteral("O"), QStringLiteral("XLS")},
        {QStringLiteral("E"), QStringLiteral("XLSX")}, {QStringLiteral("X"), QStringLiteral("XML")},
        {QStringLiteral("J"), QStringLiteral("JSON")}, {QStringLiteral("W"), QStringLiteral("W")},
        {QStringLiteral("S"), QStringLiteral("S")},    {QStringLiteral("M"), QStringLiteral("M")},
        {QStringLiteral("A"), QStringLiteral("A")},
    };
    return types;
}

const QList<LetterCaption> &frequencies()
{
    // The stored letter comes first and the caption shown for it second.
    static const QList<LetterCaption> list{
        {QStringLiteral("D"), QStringLiteral("Direct")},          {QStringLiteral("U"), QStringLiteral("Uurlijks")},
        {QStringLiteral("8"), QStringLiteral("Dagelijks 08:00")}, {QStringLiteral("6"), QStringLiteral("Dagelijks 11:00")},
        {QStringLiteral("1"), QStringLiteral("Dagelijks 18:00")}, {QStringLiteral("3"), QStringLiteral("Dagelijks 23:00")},
    };
    return list;
}

QString captionOf(const QList<LetterCaption> &table, const QString &letter)
{
    // The letters are compared exactly: the outside process reads them so.
    for (const LetterCaption &entry : table)
        if (entry.letter == letter)
            return entry.caption;
    // A letter that is in no entry, for example "Z", is shown as it is.
    return letter;
}

SupplierFilter supplierFilter(const QString &text)
{
    using namespace data::LikePattern;
    // Both columns are compared against the same bound value named "pattern", so a single bound
    // pattern covers the SKU and the outside SKU.
    return {QStringLiteral("(%1 OR %2)")
                .arg(condition(QStringLiteral("product_sku"), QStringLiteral("pattern")),
                     condition(QStringLiteral("external_sku"), QStringLiteral("pattern"))),
            contains(text, Wildcards::Literal)};
}

namespace {

/// A write of one order type's value that keeps another user's change of it.
void runWrite(data::Connection &connection, const QString &what, const QString &sql, const QVariantMap &values)
{
    // A failed statement throws with the connection's own error text, and nothing is written.
    const data::StatementResult r = connection.run(sql, values, data::StatementKind::Write);
    if (!r)
        throw data::DataError(what, r.error);
    // Any count other than one means no row matched the SKU together with the value read, so the
    // write is reported as changed meanwhile rather than passing silently.
    if (r.query.numRowsAffected() != 1)
        throw data::DataError(what, data::rowChangedText());
}

QVariant blobValue(const QByteArray &bytes)
{
    // Empty bytes become a typed null, so the column gets NULL rather than a zero-length value.
    return bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes);
}

} // namespace

void storeButtonColour(data::Connection &connection, const QString &sku, const QVariant &read, int value)
{
    // The null-safe "<=>" comparison makes a null `read` match a NULL column, which plain "="
    // would never match.
    runWrite(connection, QStringLiteral("dbWardexSKU"),
             QStringLiteral("UPDATE jos_qel_ewswardex SET emailknopkleur = :colour WHERE product_sku = :sku "
                            "AND emailknopkleur <=> :read"),
             {{QStringLiteral("colour"), value},
              {QStringLiteral("sku"), sku},
              {QStringLiteral("read"), read.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(read.toInt())}});
}

void storeLogo(data::Connection &connection, const QString &sku, const QByteArray &read, const QByteArray &bytes)
{
    // COALESCE turns a NULL logo into an empty value, and a null `read` is passed as empty bytes,
    // so "no logo" on both sides still matches.
    runWrite(connection, QStringLiteral("dbWardexSKU"),
             QStringLiteral("UPDATE jos_qel_ewswardex SET confirmationimage = :logo WHERE product_sku = :sku "
                            "AND COALESCE(confirmationimage, '') = :read"),
             {{QStringLiteral("logo"), blobValue(bytes)}, {QStringLiteral("sku"), sku},
              {QStringLiteral("read"), QVariant(read.isNull() ? QByteArray("") : read)}});
}

QByteArray readLogo(data::Connection &connection, const QString &sku)
{
    data::StatementResult r = connection.run(
        QStringLiteral("SELECT confirmationimage FROM jos_qel_ewswardex WHERE product_sku = :sku"),
        {{QStringLiteral("sku"), sku}});
    if (!r)
        throw data::DataError(QStringLiteral("dbWardexSKU"), r.error);
    // When no row has this SKU the result is empty bytes, the same as a row without a logo.
    return r.query.next() ? r.query.value(0).toByteArray() : QByteArray();
}

QString compositeExistsText()
{
    return QStringLiteral("Dat Samengesteld artikel bestaat al, andere knop gebruiken om extra artikelen bij te voegen");
}

QString partExistsText()
{
    return QStringLiteral("Dat onderdeel bestaat al, hoog het aantal gewoon op.");
}

QString emptyCompositeText()
{
    return QStringLiteral("Kies eerst een samengesteld artikel.");
}

QString emptyPartText()
{
    return QStringLiteral("Kies eerst een onderdeel.");
}

} // namespace reports
