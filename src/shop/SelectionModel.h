#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace data {
class Dataset;
class PictureCache;
}

namespace orders {

/// The cards of the selection grid: one item per row of the selection
/// dataset. Picked quantities changed since the last read are kept over
/// the rows until the next read. Pictures are asked for when a card is
/// painted (or by the tab for the cards in view, before their first paint),
/// read in one batch and then announced.
class SelectionModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        ProductIdRole = Qt::UserRole + 1,
        SkuRole,
        NameRole,
        StockRole,
        ReservationRole,
        QuantityRole,
        PriceRole,
        PackagingUnitRole,
        PictureRole,        ///< QImage; null while not read or when there is none
        HasPictureRole,     ///< false until read, and for SKUs without a picture
        PictureDueRole,     ///< its read sent ahead and not taken yet: the card draws no placeholder
    };

    SelectionModel(data::Dataset *selection, data::PictureCache *pictures, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Pictures are not read at all while off.
    void setPicturesShown(bool shown);
    bool picturesShown() const { return m_picturesShown; }

    /// The card's quantity after a change that was written.
    void setPicked(int row, qint64 quantity);
    /// Forget the kept quantities (after all picks were set to 0 or re-read).
    void clearPicked();

    /// Reads the pictures asked for since the last batch (normally after the
    /// paint that asked for them).
    void loadPendingPictures();
    int pendingPictures() const { return int(m_pending.size()); }
    /// Sends the read of the pictures asked for, so that the server works on
    /// it while the cards are drawn; loadPendingPictures() takes its reply.
    /// False when there is none to read (none asked for, or all cached).
    bool sendPendingAhead();

    int rowOfSku(const QString &sku) const;

    /// A stored picture as a card shows it, scaled down while decoding.
    static QImage decodeCardImage(const QByteArray &bytes);
    /// Forgets the card images decoded so far (kept across the session's
    /// shop tabs); a new session starts without them.
    static void forgetCardImages();

signals:
    /// A picture could not be read; the card keeps its placeholder.
    void pictureError(const QString &text);

private:
    /// The pictures asked for, in the order both their reads name them.
    QStringList pendingSkus() const;
    QVariant field(int row, int column) const;
    void resolveColumns();

    QPointer<data::Dataset> m_rows;
    data::PictureCache *m_pictures;
    bool m_picturesShown = true;
    QHash<QString, qint64> m_picked;
    mutable QSet<QString> m_pending;
    QSet<QString> m_sentAhead;
    mutable QCache<QString, QImage> m_images;
    QSet<QString> m_noPicture;
    QTimer m_batch;
    int m_colId = -1, m_colSku = -1, m_colName = -1, m_colStock = -1, m_colRes = -1, m_colQty = -1,
        m_colPrice = -1, m_colPu = -1;
};

} // namespace orders
