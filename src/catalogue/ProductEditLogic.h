#pragma once

#include "admin/UserAccount.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace data {
class Connection;
}

namespace catalogue {

using admin::ActionResult;

constexpr int FreeFieldCount = 8;
constexpr int AdminFieldCount = 5;

/// The product-wide values the product editor shows and writes: the same in
/// every region row of the SKU.
struct ProductFields {
    QString sku;
    QString name;
    double price = 0.0;
    int packagingUnit = 1;
    QString hsCode;
    double length = 0.0;
    double width = 0.0;
    double height = 0.0;
    QString lwhUom;
    double weight = 0.0;
    QString weightUom;
    QString unit;
    QString ean;
    int minimumStock = 0;
    QString location;
    QString shortDescription;
    QStringList freeFields = QStringList(FreeFieldCount, QString());    ///< `Vrijveld1` to 8
    QStringList adminFields = QStringList(AdminFieldCount, QString());  ///< `AdminVeld1` to 5

    bool operator==(const ProductFields &) const = default;
};

/// Which free (or admin) rows the editor shows: those whose caption in the
/// parameters row is not blank, each on its own.
QList<bool> shownFieldRows(const QStringList &captions);

/// The SKU's values as the editor starts with them: its active row of the
/// highest region id first (where the products tab leaves its detail row),
/// with that row's price. NULL texts read as empty. nullopt when the SKU has
/// no row, or with `error` when it could not be read.
std::optional<ProductFields> loadProductFields(data::Connection &connection, const QString &sku,
                                               QString *error = nullptr);

/// The values by the column each is stored in (the price as `product_price`).
QVariantMap productColumnValues(const ProductFields &fields);

/// `read` with every field that differs between `shown` and `now` taken from
/// `now`: what the user changed, without the editors' rounding of the rest.
ProductFields withEdits(const ProductFields &read, const ProductFields &shown, const ProductFields &now);

/// `value` of a refused save whose fields another user changed meanwhile.
constexpr int ProductChangedMeanwhile = 1;

/// Writes the fields that differ between `read` and `edited` into every row
/// of the SKU (the price into every price row of its rows), in one unit;
/// `mdate` stays. Refused, nothing written, when another user changed one of
/// these fields since `read` (value ProductChangedMeanwhile), when the SKU
/// has no rows any more, the packaging unit is below 1 or the price negative.
ActionResult saveProductFields(data::Connection &connection, const ProductFields &read,
                               const ProductFields &edited);
QString productChangedMeanwhileText();
QString negativePriceText();
QString noCameraText();

/// A picture from a file as it is stored: 300 pixels high, its width in
/// proportion (whole pixels), smoothly scaled, as JPEG of quality 80.
QSize storedPictureSize(const QSize &original);
QByteArray storedPictureJpeg(const QImage &image);
/// A picture as JPEG of the given quality, unscaled (the placeholders).
QByteArray jpegBytes(const QImage &image, int quality = 80);

/// The SKU's stored picture; null when it has none or it could not be read.
QByteArray readPicture(data::Connection &connection, const QString &sku);

/// Whether the SKU has its picture row; nullopt when that could not be read.
std::optional<bool> hasPictureRow(data::Connection &connection, const QString &sku);
/// Stores the SKU's picture (a null array empties it), creating its row
/// when there is none; refused, nothing stored, when no product has the
/// SKU any more (renamed or removed since the editor read it).
ActionResult storePicture(data::Connection &connection, const QString &sku, const QByteArray &picture);
QString productGoneForPictureText(const QString &sku);
/// Creates the SKU's picture row holding `picture` (may be null) only when
/// it has none; value 1 when a row was made.
ActionResult ensurePictureRow(data::Connection &connection, const QString &sku, const QByteArray &picture);

/// What the editor of a new product last read or stored of it.
struct NewProductSeen {
    ProductFields fields;
    QByteArray picture;
};

/// `value` of a refused removal that kept the product for another user's sake.
constexpr int NewProductKept = 2;

/// Removes a new product that was left without saving: its product rows in
/// every region, their price rows and category links and its picture row,
/// in one unit. Refused (value NewProductKept), nothing removed, when
/// another user stored stock, a stock change or an order line for the SKU,
/// or, given `seen`, its fields or picture differ from what the editor saw.
ActionResult discardNewProduct(data::Connection &connection, const QString &sku,
                               const std::optional<NewProductSeen> &seen = std::nullopt);
QString newProductKeptText(const QString &sku);

/// The cover picture service's answer for an EAN.
struct CoverPicture {
    enum Result { NoEan, Found, NotFound, NotSecure };
    Result result = NotFound;
    QByteArray bytes;  ///< Found: the picture as it came
    QString message;   ///< what to show; empty for NoEan and Found
};

/// The address of an EAN's cover: the edition's address with the EAN
/// appended, percent-encoded.
QUrl coverUrl(const QString &address, const QString &ean);

/// Downloads an EAN's cover: HTTPS only, given up after `timeoutMs` or
/// beyond `maxBytes`, and only an answer that is a picture counts.
CoverPicture downloadCover(const QString &address, const QString &ean, int timeoutMs = 20000,
                           qint64 maxBytes = 8 * 1024 * 1024);

QString noCoverFoundText();

} // namespace catalogue
