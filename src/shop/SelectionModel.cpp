#include "shop/SelectionModel.h"

#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/PictureCache.h"
#include "ui/common/FittedPicture.h"

#include <QBuffer>
#include <QImageReader>

#include <vector>

namespace orders {

namespace {
constexpr int PictureSide = 120;  // cards never show pictures larger than this
// A JPEG reduced by a power of two to at least this is kept as it comes: the
// card draws it in its 110-pixel box, and a resampling pass would cost more
// than the decoding itself.
constexpr int LeastSide = 99;

QCache<QString, QImage> &decodedCards()
{
    static QCache<QString, QImage> decoded(16 * 1024 * 1024);
    return decoded;
}

QString cardKey(const QString &sku, const QByteArray &bytes)
{
    // Keyed by the picture's bytes too, so a changed picture is never shown stale.
    return sku + QLatin1Char('/') + QString::number(qHash(bytes), 16) + QLatin1Char('/') + QString::number(bytes.size());
}

/// The card images of several pictures: those decoded before in this
/// session (a tab opened again shows its cards without decoding them), the
/// others decoded side by side, the window's thread waiting for them.
QHash<QString, QImage> cardImages(const QHash<QString, QByteArray> &pictures)
{
    QCache<QString, QImage> &decoded = decodedCards();
    QHash<QString, QImage> images;
    QStringList skus;
    std::vector<QByteArray> bytes;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        if (const QImage *hit = decoded.object(cardKey(it.key(), it.value())))
            images.insert(it.key(), *hit);
        else {
            skus << it.key();
            bytes.push_back(it.value());
        }
    }
    std::vector<QImage> fresh(bytes.size());
    ui::decodeSideBySide(bytes, fresh, &SelectionModel::decodeCardImage);
    for (qsizetype i = 0; i < skus.size(); ++i) {
        const QImage &image = fresh[size_t(i)];
        if (image.isNull())
            continue;
        decoded.insert(cardKey(skus.at(i), bytes[size_t(i)]), new QImage(image), int(image.sizeInBytes()));
        images.insert(skus.at(i), image);
    }
    return images;
}
}

/// The size a card's picture is decoded at: at most PictureSide, and for a
/// JPEG that libjpeg reaches by 1/2, 1/4 or 1/8 inside its inverse DCT where
/// one of them fits, so no other reduction or resampling pass follows.
static QSize cardImageSize(const QSize &size, bool jpeg)
{
    if (jpeg) {
        for (int d = 8; d >= 2; d /= 2) {
            // Rounded down: libjpeg rounds up, and the reader then keeps 1/d
            // and trims the odd pixel instead of taking a finer reduction.
            const QSize reduced(size.width() / d, size.height() / d);
            const int side = qMax(reduced.width(), reduced.height());
            if (side >= LeastSide && side <= PictureSide && !reduced.isEmpty())
                return reduced;
        }
    }
    return size.scaled(PictureSide, PictureSide, Qt::KeepAspectRatio);
}

/// A picture is scaled down while it is decoded, a fraction of the work of
/// decoding it whole and scaling after.
QImage SelectionModel::decodeCardImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > PictureSide || size.height() > PictureSide))
        reader.setScaledSize(cardImageSize(size, reader.format() == "jpeg"));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > PictureSide || image.height() > PictureSide))
        image = image.scaled(PictureSide, PictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void SelectionModel::forgetCardImages()
{
    decodedCards().clear();
}

SelectionModel::SelectionModel(data::Dataset *selection, data::PictureCache *pictures, QObject *parent)
    : QAbstractListModel(parent)
    , m_rows(selection)
    , m_pictures(pictures)
{
    m_images.setMaxCost(8 * 1024 * 1024);
    m_batch.setSingleShot(true);
    m_batch.setInterval(0);
    connect(&m_batch, &QTimer::timeout, this, &SelectionModel::loadPendingPictures);

    resolveColumns();
    connect(selection, &data::Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(selection, &data::Dataset::reset, this, [this] {
        m_picked.clear();
        resolveColumns();
        endResetModel();
    });
    connect(selection, &data::Dataset::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(selection, &data::Dataset::rowInserted, this, [this] { endInsertRows(); });
    connect(selection, &data::Dataset::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(selection, &data::Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(selection, &data::Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row), index(row));
    });
}

void SelectionModel::resolveColumns()
{
    auto col = [this](const char *name) { return m_rows ? m_rows->fieldIndex(QString::fromLatin1(name)) : -1; };
    m_colId = col("product_id");
    m_colSku = col("product_sku");
    m_colName = col("product_name");
    m_colStock = col("product_in_stock");
    m_colRes = col("product_in_reservation");
    m_colQty = col("quantity");
    m_colPrice = col("product_price");
    m_colPu = col("packaging_unit");
}

int SelectionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rows ? 0 : m_rows->rowCount();
}

QVariant SelectionModel::field(int row, int column) const
{
    return column < 0 ? QVariant() : m_rows->value(row, column);
}

QVariant SelectionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_rows
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return field(row, m_colName);
    case Qt::ToolTipRole:
    case SkuRole:
        return field(row, m_colSku);
    case ProductIdRole:
        return field(row, m_colId);
    case StockRole:
        return field(row, m_colStock).toLongLong();
    case ReservationRole:
        return field(row, m_colRes).toLongLong();
    case QuantityRole: {
        const QString sku = field(row, m_colSku).toString();
        const auto it = m_picked.constFind(sku);
        return it != m_picked.cend() ? *it : field(row, m_colQty).toLongLong();
    }
    case PriceRole:
        return field(row, m_colPrice);
    case PackagingUnitRole: {
        const qint64 pu = field(row, m_colPu).toLongLong();
        return pu > 0 ? pu : 1;  // no packaging unit means single pieces
    }
    case PictureDueRole:
        return m_sentAhead.contains(field(row, m_colSku).toString());
    case PictureRole:
    case HasPictureRole: {
        if (!m_picturesShown)
            return role == PictureRole ? QVariant() : QVariant(false);
        const QString sku = field(row, m_colSku).toString();
        if (const QImage *image = m_images.object(sku))
            return role == PictureRole ? QVariant(*image) : QVariant(true);
        if (!m_noPicture.contains(sku) && !m_pending.contains(sku)) {
            m_pending.insert(sku);
            const_cast<QTimer &>(m_batch).start();
        }
        return role == PictureRole ? QVariant() : QVariant(false);
    }
    default:
        return {};
    }
}

Qt::ItemFlags SelectionModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> SelectionModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(ProductIdRole, "product_id");
    names.insert(SkuRole, "product_sku");
    names.insert(NameRole, "product_name");
    names.insert(StockRole, "product_in_stock");
    names.insert(ReservationRole, "product_in_reservation");
    names.insert(QuantityRole, "quantity");
    names.insert(PriceRole, "product_price");
    names.insert(PackagingUnitRole, "packaging_unit");
    names.insert(PictureRole, "picture");
    names.insert(HasPictureRole, "has_picture");
    names.insert(PictureDueRole, "picture_due");
    return names;
}

void SelectionModel::setPicturesShown(bool shown)
{
    if (m_picturesShown == shown)
        return;
    m_picturesShown = shown;
    m_pending.clear();
    m_sentAhead.clear();
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {PictureRole, HasPictureRole});
}

void SelectionModel::setPicked(int row, qint64 quantity)
{
    if (row < 0 || row >= rowCount())
        return;
    m_picked.insert(field(row, m_colSku).toString(), quantity);
    emit dataChanged(index(row), index(row), {QuantityRole});
}

void SelectionModel::clearPicked()
{
    m_picked.clear();
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {QuantityRole});
}

int SelectionModel::rowOfSku(const QString &sku) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (field(row, m_colSku).toString() == sku)
            return row;
    return -1;
}

QStringList SelectionModel::pendingSkus() const
{
    QStringList skus(m_pending.cbegin(), m_pending.cend());
    skus.sort();
    return skus;
}

bool SelectionModel::sendPendingAhead()
{
    if (m_pending.isEmpty() || !m_pictures || !m_pictures->sendAhead(pendingSkus()))
        return false;
    m_sentAhead = m_pending;
    return true;
}

void SelectionModel::loadPendingPictures()
{
    m_batch.stop();
    if (m_pending.isEmpty() || !m_pictures)
        return;
    const QStringList skus = pendingSkus();
    m_pending.clear();
    QSet<QString> arrived;
    try {
        const QHash<QString, QImage> images = cardImages(m_pictures->fetchMany(skus));
        for (const QString &sku : skus) {
            const QImage image = images.value(sku);
            if (image.isNull()) {
                m_noPicture.insert(sku);
                continue;
            }
            m_images.insert(sku, new QImage(image), int(image.sizeInBytes()));
            arrived.insert(sku);
        }
    } catch (const data::DataError &e) {
        emit pictureError(QString::fromUtf8(e.what()));
    }
    // Cards drawn while their pictures were read are drawn again also when
    // none came: they then show the placeholder.
    arrived.unite(std::exchange(m_sentAhead, {}));
    if (arrived.isEmpty())
        return;
    for (int row = 0; row < rowCount(); ++row) {
        if (arrived.contains(field(row, m_colSku).toString())) {
            const QModelIndex i = index(row);
            emit dataChanged(i, i, {PictureRole, HasPictureRole});
        }
    }
}

} // namespace orders
