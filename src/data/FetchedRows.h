#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QVariant>

#include <vector>

namespace data {

/// The rows of one result as the client library hands them over, held
/// compactly: one cell per value, all text and bytes in one buffer. A value
/// becomes a QVariant only when it is read, so a list of 20,000 rows costs
/// a few allocations instead of one per value, and only the rows a screen
/// shows are ever converted.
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

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    Column column(int column) const { return m_columns.at(column); }
    /// The type of a column's values (and of its NULLs).
    static QMetaType metaTypeOf(Column column);

    /// A value; an invalid QVariant for a row or column out of range.
    QVariant value(int row, int column) const;

    // --- filling, row by row, each row's values in column order ------------
    void reserve(qsizetype rows);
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
        quint64 word = 0;    ///< integer, double bits, packed date and time, or text offset
        quint32 extra = 0;   ///< text length, or microseconds and sign of a time
        State state = State::Null;
    };

    Cell &nextCell();

    QList<Column> m_columns;
    int m_rows = 0;
    std::vector<Cell> m_cells;
    QByteArray m_bytes;
};

} // namespace data
