/*
 * Keeps a dataset's rows as an index over two sources: rows of a shared fetched result, addressed
 * by their row number, and rows held as value lists, addressed as -1 - slot. Reads go through the
 * index to one source. An edit moves a row into the owned list, while sorting and removing only
 * rearrange the index, so the shared fetched rows are not copied into the store.
 */
#include "data/RowStore.h"

#include <algorithm>
#include <numeric>

namespace data {

QVariant RowStore::value(int row, int column) const
{
    if (row < 0 || row >= m_index.size())
        return QVariant();
    const qint32 at = m_index.at(row);
    // Index -1 maps to owned slot 0, and -2 to slot 1.
    return at >= 0 ? m_fetched->value(at, column) : m_own.at(-1 - at).value(column);
}

QVariantList RowStore::row(int row) const
{
    if (row < 0 || row >= m_index.size())
        return {};
    const qint32 at = m_index.at(row);
    if (at < 0)
        return m_own.at(-1 - at);
    QVariantList values;
    const int columns = m_fetched->columnCount();
    values.reserve(columns);
    for (int c = 0; c < columns; ++c)
        values << m_fetched->value(at, c);
    return values;
}

void RowStore::assign(std::shared_ptr<const FetchedRows> rows)
{
    m_own.clear();
    m_index.resize(rows ? rows->rowCount() : 0);
    // Index entry i starts as fetched row i, so a result of three rows gives [0, 1, 2].
    std::iota(m_index.begin(), m_index.end(), 0);
    m_fetched = std::move(rows);
}

void RowStore::assign(QList<QVariantList> rows)
{
    m_fetched.reset();
    m_own = std::move(rows);
    m_index.resize(m_own.size());
    // Slot i is written as -1 - i, so three owned rows give [-1, -2, -3].
    for (qsizetype i = 0; i < m_index.size(); ++i)
        m_index[i] = qint32(-1 - i);
}

void RowStore::clear()
{
    m_fetched.reset();
    m_own.clear();
    m_index.clear();
}

int RowStore::ownSlot(QVariantList values)
{
    m_own.append(std::move(values));
    return int(m_own.size()) - 1;
}

void RowStore::setRow(int row, QVariantList values)
{
    const qint32 at = m_index.at(row);
    // Fetched rows are shared and read-only, so a changed fetched row gets a new owned slot and
    // its index entry switches to that slot.
    if (at < 0)
        m_own[-1 - at] = std::move(values);
    else
        m_index[row] = qint32(-1 - ownSlot(std::move(values)));
}

void RowStore::insert(int row, QVariantList values)
{
    m_index.insert(row, qint32(-1 - ownSlot(std::move(values))));
}

void RowStore::removeAt(int row)
{
    // A removed row's values stay in m_own until the next read replaces them all.
    const qint32 at = m_index.at(row);
    if (at < 0)
        m_own[-1 - at].clear();
    m_index.removeAt(row);
}

void RowStore::stableSort(const std::function<bool(int, int)> &less)
{
    QList<int> positions(m_index.size());
    std::iota(positions.begin(), positions.end(), 0);
    // Positions are sorted instead of the index so that `less` is given current row numbers; the
    // index is then rebuilt in the sorted order of those positions.
    std::stable_sort(positions.begin(), positions.end(), less);
    QList<qint32> sorted;
    sorted.reserve(m_index.size());
    for (int p : std::as_const(positions))
        sorted << m_index.at(p);
    m_index = std::move(sorted);
}

} // namespace data
