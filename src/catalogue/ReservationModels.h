#pragma once

#include "catalogue/StockReservationLogic.h"

#include <QAbstractTableModel>

namespace catalogue {

/// The internal rows of the stock dialog (`dbReservations`): every edit
/// goes through the editing rules and keeps the difference in step.
class ReservationsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Published, Region, CurrentStock, NewStock, Difference, ColumnCount };

    explicit ReservationsModel(QObject *parent = nullptr);

    void setRows(const QList<InternalStockRow> &rows);
    const QList<InternalStockRow> &rows() const { return m_rows; }

    /// Applies one edit to a row; typed text for the typed edits.
    void edit(int row, StockEdit edit, const QString &typed = QString());

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// "NewStock" and "Difference" take a typed value as text or number.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QList<InternalStockRow> m_rows;
};

/// The outside warehouses' rows of the stock dialog (`dbExternal`): only
/// "Stock" is edited, as a whole number of at least 0.
class ExternalStockModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Region, Stock, ColumnCount };

    explicit ExternalStockModel(QObject *parent = nullptr);

    void setRows(const QList<ExternalStockRow> &rows);
    const QList<ExternalStockRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QList<ExternalStockRow> m_rows;
};

} // namespace catalogue
