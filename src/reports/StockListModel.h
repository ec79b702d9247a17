#pragma once

#include "reports/GridPrinter.h"
#include "reports/StockListLogic.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QImage>
#include <QLocale>

#include <functional>
#include <memory>

namespace data {
class Connection;
class Dataset;
class PictureCache;
}

namespace reports {

/// How a column of the stock list shows its values.
enum class StockCell { Text, Whole, Money, Picture };

struct StockColumn {
    QString field;
    QString caption;
    StockCell cell = StockCell::Text;
    bool hidden = false;  ///< hidden when the tab opens
};

/// The columns of a view, in order.
QList<StockColumn> stockColumns(StockViewKind view);

/// The rows of one of the stock list's views: one per SKU, read by the
/// view's query with the last condition applied. Values are native (numbers
/// as numbers); displayText() gives them as the grid shows them. Pictures
/// are read for the rows in view only, a screenful per statement.
class StockListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    StockListModel(StockViewKind view, data::Connection &connection, data::PictureCache *pictures,
                   QObject *parent = nullptr);
    ~StockListModel() override;

    StockViewKind view() const { return m_view; }
    const QList<StockColumn> &columns() const { return m_columns; }
    /// The column bound to a field (letter case aside); -1 when none.
    int columnOf(const QString &field) const;

    /// Reads the rows for a condition unless it is the one applied already;
    /// true when read. Throws DataError, leaving the list empty.
    bool apply(const StockCondition &condition);
    /// Sends the read apply() would make for a condition, so that the server
    /// works on it while the window draws; apply() then takes its reply.
    void sendAhead(const StockCondition &condition);
    std::optional<StockCondition> condition() const { return m_condition; }
    /// The dataset of the view (`dbStockList`, `dbExtendedStockList`, `dbOvrelStockList`).
    data::Dataset *dataset() const { return m_dataset.get(); }

    QString sku(int row) const;
    /// The grid's text of a cell.
    QString displayText(const QModelIndex &index) const;
    /// The footer under a column; empty where the view has none.
    QString footerText(int column) const;
    /// Pictures of the rows first .. last, those not held yet read at once.
    void loadPictures(int first, int last);
    /// Sends the read loadPictures() will make for rows first .. last, so
    /// that the server works on it while the rows are drawn.
    void sendPicturesAhead(int first, int last);
    /// True when the pictures of rows first .. last have been read.
    bool picturesHeld(int first, int last) const;
    /// Full pictures of some rows for printing, not kept.
    QList<QImage> pictureBatch(int first, int count) const;
    /// The height the grid shows its pictures at.
    void setPictureHeight(int pixels);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static QString wholeText(double value, const QLocale &locale = QLocale());
    static QString moneyText(double value, const QLocale &locale = QLocale());

private:
    double sum(int column) const;
    QStringList picturesWanted(int first, int last) const;

    StockViewKind m_view;
    QList<StockColumn> m_columns;
    QList<int> m_fieldOf;  ///< dataset field per column, -1 for none
    data::Connection &m_connection;
    std::unique_ptr<data::Dataset> m_dataset;
    data::PictureCache *m_pictures;
    std::optional<StockCondition> m_condition;
    mutable QCache<QString, QImage> m_thumbs;
    int m_pictureHeight = 32;
    int m_pictureColumn = -1;
};

} // namespace reports
