#pragma once

#include "data/FetchedRows.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <memory>

namespace data {

/// The rows of a dataset: those of the last read, kept as the server sent
/// them and shared with its result, and rows the dataset added or changed,
/// held as values. Reading a value converts just that value; a new read
/// replaces the old rows by dropping a few buffers.
class RowStore
{
public:
    int size() const { return int(m_index.size()); }
    bool isEmpty() const { return m_index.isEmpty(); }

    /// A value; an invalid QVariant for a row or column out of range.
    QVariant value(int row, int column) const;
    /// All values of a row.
    QVariantList row(int row) const;

    /// The rows of a result, in its order.
    void assign(std::shared_ptr<const FetchedRows> rows);
    /// Rows given as values.
    void assign(QList<QVariantList> rows);
    void clear();

    void setRow(int row, QVariantList values);
    void insert(int row, QVariantList values);
    void append(QVariantList values) { insert(size(), std::move(values)); }
    void removeAt(int row);

    /// Orders the rows, keeping rows that compare equal in their order;
    /// `less` compares two rows by their positions.
    void stableSort(const std::function<bool(int, int)> &less);

private:
    int ownSlot(QVariantList values);

    std::shared_ptr<const FetchedRows> m_fetched;
    QList<QVariantList> m_own;
    /// A row of m_fetched (>= 0), or of m_own (-1 - slot).
    QList<qint32> m_index;
};

} // namespace data
