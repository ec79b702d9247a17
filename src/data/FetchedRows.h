#pragma once

#include <QList>
#include <QMetaType>
#include <QVariant>

#include <memory>
#include <vector>

namespace data {

/// The rows of one result as the client library hands them over, held
/// compactly: one small cell per value, text and bytes packed into large
/// blocks. A value becomes a QVariant only when it is read, so a list of
/// 20,000 rows costs a few allocations instead of one per value, and only
/// the rows a screen shows are ever converted.
class FetchedRows
{
public:
    /// How a column's values are read.
    enum class Kind : quint8 { Int, LongLong, Double, Decimal, Date, Time, DateTime, Bit, Bytes, Text };

    struct Column {
        Kind kind = Kind::Text;
        bool isUnsigned = false;
    };

    /// Rows of these columns. A value added as bytes is read as the text
    /// protocol sends it (digits, dates as text) unless it is text or bytes.
    explicit FetchedRows(QList<Column> columns);
    FetchedRows(const FetchedRows &) = delete;
    FetchedRows &operator=(const FetchedRows &) = delete;

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    /// The type of a column's values (and of its NULLs).
    static QMetaType metaTypeOf(Column column);

    /// A value; an invalid QVariant for a row or column out of range.
    QVariant value(int row, int column) const;

    // --- filling, row by row, each row's values in column order ------------
    void addNull();
    void addInteger(qint64 value);
    void addDouble(double value);
    /// A DATE, TIME or DATETIME as the binary protocol sends it (a TIME of
    /// a day or more keeps its days apart from its hours).
    void addTemporal(int year, int month, int day, int hour, int minute, int second, int microsecond,
                     bool negative);
    /// Room for `length` bytes of the value, to be written by the caller
    /// before the next add; valid until then.
    char *addBytes(qsizetype length);
    void addBytes(const char *data, qsizetype length);

private:
    enum class State : quint8 { Null, Native, Bytes };

    struct Cell {
        quint64 word;    ///< integer, double bits, packed date and time, or the bytes' address
        quint32 extra;   ///< length of the bytes, or microseconds and sign of a time
        State state;
    };

    /// Cells and bytes live in blocks that never move once filled, so that
    /// growing costs no copy and a value's bytes stay where they were put.
    static constexpr int CellBlockBits = 13;
    static constexpr qsizetype ByteBlock = 256 * 1024;

    Cell &nextCell();
    const Cell &cell(qsizetype index) const
    {
        return m_cellBlocks[size_t(index >> CellBlockBits)][size_t(index & ((qsizetype(1) << CellBlockBits) - 1))];
    }

    QList<Column> m_columns;
    int m_rows = 0;
    int m_inRow = 0;       ///< cells of the row being filled
    qsizetype m_cells = 0;
    std::vector<std::unique_ptr<Cell[]>> m_cellBlocks;
    std::vector<std::unique_ptr<char[]>> m_byteBlocks;
    char *m_free = nullptr;  ///< free room in the last byte block
    qsizetype m_freeLength = 0;
};

} // namespace data
