/*
 * Reads one SKU's product fields from the product table joined with its price row, and writes
 * edits back under a row lock. Only the columns this user changed are written, and only if no one
 * else changed those same columns since the read. The intended order is a read, then withEdits to
 * merge the editors' values onto the read values, then saveProductFields. Each writing action
 * opens a data::Transaction and ends through finish, which turns the commit outcome into an
 * ActionResult. Further helpers scale pictures to 300-pixel-high JPEGs, keep the SKU's row in the
 * picture table, remove a new product again, and fetch a cover picture by EAN over HTTPS.
 */
#include "catalogue/ProductEditLogic.h"

#include "data/Connection.h"
#include "data/ErrorText.h"
#include "platform/Download.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSqlRecord>

namespace catalogue {

namespace {

// Shared by finish and failed, so every storing error reads the same apart from the database's own
// text.
const QString notStoredText = QStringLiteral("The product was not stored: %1");

// Turns the zero-based index into the one-based column name: index 0 gives "Vrijveld1".
QString freeColumn(int i)
{
    return QStringLiteral("Vrijveld%1").arg(i + 1);
}

QString adminColumn(int i)
{
    return QStringLiteral("AdminVeld%1").arg(i + 1);
}

// Commits the unit. Stored gives done(value). Unknown gives the admin text, because the write may
// or may not have landed. NotStored falls through and reports the transaction error if one is set,
// otherwise the connection's last error.
ActionResult finish(data::Transaction &unit, data::Connection &connection, int value = 0)
{
    switch (unit.commit()) {
    case data::CommitOutcome::Stored:
        return ActionResult::done(value);
    case data::CommitOutcome::Unknown:
        return ActionResult::refused(admin::storingUnknownText());
    case data::CommitOutcome::NotStored:
        break;
    }
    const QSqlError why = connection.transactionError().isValid() ? connection.transactionError()
                                                                  : connection.lastError();
    return ActionResult::refused(notStoredText.arg(data::plainErrorText(why)));
}

// Picks the error text the same way as finish, but without committing; it is called right after a
// statement fails.
ActionResult failed(data::Connection &connection)
{
    const QSqlError why = connection.transactionError().isValid() ? connection.transactionError()
                                                                  : connection.lastError();
    return ActionResult::refused(notStoredText.arg(data::plainErrorText(why)));
}

// A null array becomes a null QVariant of byte-array type, so "no picture" stays distinct from an
// empty array, which is bound as it is.
QVariant pictureValue(const QByteArray &picture)
{
    return picture.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(picture);
}

} // namespace

// Gives one flag per caption, true when the caption has text other than whitespace; {"Colour", "
// "} gives {true, false}.
QList<bool> shownFieldRows(const QStringList &captions)
{
    QList<bool> shown;
    for (const QString &caption : captions)
        shown << !caption.trimmed().isEmpty();
    return shown;
}

namespace {

/// The SKU's values; `lock` holds the rows read until the unit ends.
std::optional<ProductFields> readProductFields(data::Connection &connection, const QString &sku, bool lock,
                                               QString *error)
{
    // The LEFT JOIN still finds a product that has no price row; its price then reads as 0. When
    // several rows share the SKU, the ordering takes an active one first, then the highest
    // country_id. With lock, FOR UPDATE holds the rows read until the unit ends.
    auto r = connection.run(
        QStringLiteral("SELECT p.*, pp.product_price FROM jos_vm_product p "
                       "LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                       "WHERE p.product_sku = :sku ORDER BY p.active DESC, p.country_id DESC LIMIT 1")
            + (lock ? QStringLiteral(" FOR UPDATE") : QString()),
        {{QStringLiteral("sku"), sku}});
    // A failed query sets *error and returns nullopt. A missing row also returns nullopt but
    // leaves *error untouched, which is how saveProductFields tells the two apart.
    if (!r.ok) {
        if (error)
            *error = QStringLiteral("The product could not be read: %1").arg(data::plainErrorText(r.error));
        return std::nullopt;
    }
    if (!r.query.next())
        return std::nullopt;
    const QSqlRecord record = r.query.record();
    // Looks up each column by name. An absent column gives index -1 and an invalid QVariant, so
    // its text reads empty and its numbers read 0.
    const auto value = [&](const QString &column) { return r.query.value(record.indexOf(column)); };
    const auto text = [&](const QString &column) { return value(column).toString(); };
    ProductFields f;
    f.sku = text(QStringLiteral("product_sku"));
    f.name = text(QStringLiteral("product_name"));
    f.price = value(QStringLiteral("product_price")).toDouble();
    f.packagingUnit = value(QStringLiteral("packaging_unit")).toInt();
    f.hsCode = text(QStringLiteral("hs_code"));
    f.length = value(QStringLiteral("product_length")).toDouble();
    f.width = value(QStringLiteral("product_width")).toDouble();
    f.height = value(QStringLiteral("product_height")).toDouble();
    f.lwhUom = text(QStringLiteral("product_lwh_uom"));
    f.weight = value(QStringLiteral("product_weight")).toDouble();
    f.weightUom = text(QStringLiteral("product_weight_uom"));
    f.unit = text(QStringLiteral("product_unit"));
    f.ean = text(QStringLiteral("ean"));
    f.minimumStock = value(QStringLiteral("minimum_stock")).toInt();
    f.location = text(QStringLiteral("location"));
    f.shortDescription = text(QStringLiteral("product_s_desc"));
    for (int i = 0; i < FreeFieldCount; ++i)
        f.freeFields[i] = text(freeColumn(i));
    for (int i = 0; i < AdminFieldCount; ++i)
        f.adminFields[i] = text(adminColumn(i));
    return f;
}

} // namespace

std::optional<ProductFields> loadProductFields(data::Connection &connection, const QString &sku, QString *error)
{
    return readProductFields(connection, sku, false, error);
}

// The SKU is left out, so a save never writes it. product_price lives in the price table, and
// saveProductFields writes it separately.
QVariantMap productColumnValues(const ProductFields &f)
{
    QVariantMap values{{QStringLiteral("product_name"), f.name},
                       {QStringLiteral("product_price"), f.price},
                       {QStringLiteral("product_length"), f.length},
                       {QStringLiteral("product_width"), f.width},
                       {QStringLiteral("product_lwh_uom"), f.lwhUom},
                       {QStringLiteral("product_weight"), f.weight},
                       {QStringLiteral("product_height"), f.height},
                       {QStringLiteral("packaging_unit"), f.packagingUnit},
                       {QStringLiteral("product_weight_uom"), f.weightUom},
                       {QStringLiteral("product_unit"), f.unit},
                       {QStringLiteral("ean"), f.ean},
                       {QStringLiteral("location"), f.location},
                       {QStringLiteral("product_s_desc"), f.shortDescription},
                       {QStringLiteral("hs_code"), f.hsCode},
                       {QStringLiteral("minimum_stock"), f.minimumStock}};
    for (int i = 0; i < FreeFieldCount; ++i)
        values.insert(freeColumn(i), f.freeFields.value(i));
    for (int i = 0; i < AdminFieldCount; ++i)
        values.insert(adminColumn(i), f.adminFields.value(i));
    return values;
}

// Three-way merge. Each field starts at its read value and takes the editor's current value only
// where that differs from what the editor showed right after the read. So with read name "A",
// shown "A" and now "B", the result is "B". If an editor showed a read value differently and the
// user left it alone, the read value is kept.
ProductFields withEdits(const ProductFields &read, const ProductFields &shown, const ProductFields &now)
{
    ProductFields result = read;
    const auto take = [&](auto member) {
        if (shown.*member != now.*member)
            result.*member = now.*member;
    };
    take(&ProductFields::name);
    take(&ProductFields::price);
    take(&ProductFields::packagingUnit);
    take(&ProductFields::hsCode);
    take(&ProductFields::length);
    take(&ProductFields::width);
    take(&ProductFields::height);
    take(&ProductFields::lwhUom);
    take(&ProductFields::weight);
    take(&ProductFields::weightUom);
    take(&ProductFields::unit);
    take(&ProductFields::ean);
    take(&ProductFields::minimumStock);
    take(&ProductFields::location);
    take(&ProductFields::shortDescription);
    // value(i) gives an empty string for a missing index, so a shorter list compares as if padded
    // with empty entries.
    for (int i = 0; i < FreeFieldCount; ++i) {
        if (shown.freeFields.value(i) != now.freeFields.value(i))
            result.freeFields[i] = now.freeFields.value(i);
    }
    for (int i = 0; i < AdminFieldCount; ++i) {
        if (shown.adminFields.value(i) != now.adminFields.value(i))
            result.adminFields[i] = now.adminFields.value(i);
    }
    return result;
}

QString productChangedMeanwhileText()
{
    return QStringLiteral("Another user changed this product while you were editing it; nothing was saved. "
                          "The product is shown again as it is now: make your changes again and save.");
}

// Validation comes before any database work: a packaging unit below 1 or a negative price is
// refused without opening a transaction.
ActionResult saveProductFields(data::Connection &connection, const ProductFields &read, const ProductFields &edited)
{
    if (edited.packagingUnit < 1)
        return ActionResult::refused(QStringLiteral("The packaging unit must be at least 1."));
    if (edited.price < 0)
        return ActionResult::refused(negativePriceText());
    // Only what this user changed is written, so another user's change of
    // another field stays.
    const QVariantMap before = productColumnValues(read);
    const QVariantMap after = productColumnValues(edited);
    QStringList columns;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            columns << it.key();
    }

    // Locks the product row by the SKU that was read. If the row is gone, the SKU may have been
    // renamed, and that is reported.
    data::Transaction unit(connection);
    auto rows = connection.run(
        QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_sku = :sku FOR UPDATE"),
        {{QStringLiteral("sku"), read.sku}});
    if (!rows.ok)
        return failed(connection);
    if (!rows.query.next())
        return ActionResult::refused(
            QStringLiteral("The product %1 is no longer there; it may have been renamed meanwhile.").arg(read.sku));
    // With nothing changed, the empty unit is still committed and reports done(0).
    if (columns.isEmpty())
        return finish(unit, connection);

    QString error;
    // Reads again under the lock. If the row is not found and no error was set, this counts as a
    // change made meanwhile.
    const std::optional<ProductFields> stored = readProductFields(connection, read.sku, true, &error);
    if (!stored)
        return error.isEmpty() ? ActionResult{false, productChangedMeanwhileText(), ProductChangedMeanwhile}
                               : failed(connection);
    const QVariantMap current = productColumnValues(*stored);
    // Only the columns this user changed are checked. If user A changed the name and user B the
    // EAN, the save goes ahead and writes only the name. If both changed the name, nothing is
    // written and ProductChangedMeanwhile is returned.
    for (const QString &column : std::as_const(columns)) {
        if (current.value(column) != before.value(column))
            return ActionResult{false, productChangedMeanwhileText(), ProductChangedMeanwhile};
    }

    QVariantMap values;
    QStringList sets;
    // Column names spliced into the SET list come only from productColumnValues' fixed keys; the
    // values themselves are bound.
    for (const QString &column : std::as_const(columns)) {
        if (column == u"product_price")
            continue;
        sets << column + QStringLiteral(" = :") + column;
        values.insert(column, after.value(column));
    }
    if (!sets.isEmpty()) {
        values.insert(QStringLiteral("sku"), read.sku);
        auto update = connection.run(QStringLiteral("UPDATE jos_vm_product SET %1 WHERE product_sku = :sku")
                                         .arg(sets.join(QStringLiteral(", "))),
                                     values, data::StatementKind::Write);
        if (!update.ok)
            return failed(connection);
    }
    // The price goes to the price table through a join on product_id, matched by SKU.
    if (columns.contains(QStringLiteral("product_price"))) {
        auto price = connection.run(
            QStringLiteral("UPDATE jos_vm_product_price pp JOIN jos_vm_product p ON p.product_id = pp.product_id "
                           "SET pp.product_price = :price WHERE p.product_sku = :sku"),
            {{QStringLiteral("price"), edited.price}, {QStringLiteral("sku"), read.sku}}, data::StatementKind::Write);
        if (!price.ok)
            return failed(connection);
    }
    return finish(unit, connection);
}

QString noCameraText()
{
    return QStringLiteral("No web camera was found on this computer.");
}

QString negativePriceText()
{
    return QStringLiteral("The price may not be negative.");
}

// Fixes the height at 300 and keeps the aspect ratio; qint64 keeps the product from overflowing
// int. 800x600 gives 400x300. An empty size gives an invalid QSize.
QSize storedPictureSize(const QSize &original)
{
    if (original.isEmpty())
        return QSize();
    return QSize(int(qint64(original.width()) * 300 / original.height()), 300);
}

QByteArray storedPictureJpeg(const QImage &image)
{
    const QSize size = storedPictureSize(image.size());
    // A very tall, narrow image can round to width 0, for example 1x1000 gives 0x300, and then no
    // JPEG is made.
    if (!size.isValid() || size.width() < 1)
        return QByteArray();
    return jpegBytes(image.convertToFormat(QImage::Format_RGB32)
                         .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// A null image, or a writer that fails, gives an empty array rather than partial bytes.
QByteArray jpegBytes(const QImage &image, int quality)
{
    if (image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return QByteArray();
    return bytes;
}

// A failed query and a missing row both give an empty array; hasPictureRow tells them apart.
QByteArray readPicture(data::Connection &connection, const QString &sku)
{
    auto r = connection.run(QStringLiteral("SELECT picture FROM jos_qel_pictures WHERE sku = :sku"),
                            {{QStringLiteral("sku"), sku}});
    if (!r.ok || !r.query.next())
        return QByteArray();
    return r.query.value(0).toByteArray();
}

// nullopt means the query failed; otherwise the value says whether the SKU has a picture row.
std::optional<bool> hasPictureRow(data::Connection &connection, const QString &sku)
{
    auto r = connection.run(QStringLiteral("SELECT 1 FROM jos_qel_pictures WHERE sku = :sku"),
                            {{QStringLiteral("sku"), sku}});
    if (!r.ok)
        return std::nullopt;
    return r.query.next();
}

// Inserts or, when the SKU's row exists, replaces the picture in one statement.
ActionResult storePicture(data::Connection &connection, const QString &sku, const QByteArray &picture)
{
    data::Transaction unit(connection);
    auto r = connection.run(QStringLiteral("INSERT INTO jos_qel_pictures (sku, picture) VALUES (:sku, :picture) "
                                           "ON DUPLICATE KEY UPDATE picture = VALUES(picture)"),
                            {{QStringLiteral("sku"), sku}, {QStringLiteral("picture"), pictureValue(picture)}},
                            data::StatementKind::Write);
    if (!r.ok)
        return failed(connection);
    return finish(unit, connection);
}

// The FOR UPDATE lookup makes the check and the insert one step within the unit. The result value
// is 0 when the row already existed and 1 when it was inserted.
ActionResult ensurePictureRow(data::Connection &connection, const QString &sku, const QByteArray &picture)
{
    data::Transaction unit(connection);
    auto found = connection.run(QStringLiteral("SELECT sku FROM jos_qel_pictures WHERE sku = :sku FOR UPDATE"),
                                {{QStringLiteral("sku"), sku}});
    if (!found.ok)
        return failed(connection);
    if (found.query.next())
        return finish(unit, connection, 0);
    auto r = connection.run(QStringLiteral("INSERT INTO jos_qel_pictures (sku, picture) VALUES (:sku, :picture)"),
                            {{QStringLiteral("sku"), sku}, {QStringLiteral("picture"), pictureValue(picture)}},
                            data::StatementKind::Write);
    if (!r.ok)
        return failed(connection);
    return finish(unit, connection, 1);
}

// The category and price rows are matched through a join on the product row, so they are deleted
// before it. The picture row goes last. The first failing statement stops the loop.
ActionResult discardNewProduct(data::Connection &connection, const QString &sku)
{
    data::Transaction unit(connection);
    const QVariantMap values{{QStringLiteral("sku"), sku}};
    const QStringList statements = {
        QStringLiteral("DELETE x FROM jos_vm_product_category_xref x JOIN jos_vm_product p "
                       "ON p.product_id = x.product_id WHERE p.product_sku = :sku"),
        QStringLiteral("DELETE pp FROM jos_vm_product_price pp JOIN jos_vm_product p "
                       "ON p.product_id = pp.product_id WHERE p.product_sku = :sku"),
        QStringLiteral("DELETE FROM jos_vm_product WHERE product_sku = :sku"),
        QStringLiteral("DELETE FROM jos_qel_pictures WHERE sku = :sku")};
    for (const QString &sql : statements) {
        if (!connection.run(sql, values, data::StatementKind::Write).ok)
            return failed(connection);
    }
    return finish(unit, connection);
}

QString noCoverFoundText()
{
    return QStringLiteral("Sorry no matching picture was found");
}

// The EAN is percent-encoded and appended to the address, so "123 45" becomes "123%2045".
// StrictMode makes a malformed address give an invalid URL.
QUrl coverUrl(const QString &address, const QString &ean)
{
    return QUrl(address + QString::fromLatin1(QUrl::toPercentEncoding(ean)), QUrl::StrictMode);
}

// A blank EAN gives NoEan with no message. An invalid URL, one without a host, or a non-HTTPS one
// gives NotSecure. A download that fails or whose bytes do not decode as an image gives NotFound.
// Found carries the downloaded bytes unchanged.
CoverPicture downloadCover(const QString &address, const QString &ean, int timeoutMs, qint64 maxBytes)
{
    CoverPicture cover;
    if (ean.trimmed().isEmpty()) {
        cover.result = CoverPicture::NoEan;
        return cover;
    }
    const QUrl url = coverUrl(address, ean);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        cover.result = CoverPicture::NotSecure;
        cover.message = QStringLiteral("The cover picture address of this edition is not an HTTPS address, "
                                       "so no picture is downloaded.");
        return cover;
    }
    const platform::Download d = platform::Download::get(url, QStringLiteral("OvrelShop"), timeoutMs, maxBytes, {});
    if (d.result != platform::Download::Done || QImage::fromData(d.content).isNull()) {
        cover.result = CoverPicture::NotFound;
        cover.message = noCoverFoundText();
        return cover;
    }
    cover.result = CoverPicture::Found;
    cover.bytes = d.content;
    return cover;
}

} // namespace catalogue
