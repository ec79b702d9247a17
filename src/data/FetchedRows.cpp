/*
 * Stores the rows of one result compactly and turns each value into a QVariant only when it is
 * read. A producer fills the cells row by row, each row in column order, through the add methods.
 * Each add takes the next fixed-size cell from nextCell(), which also advances the row count. Text
 * and byte values are copied into large shared byte blocks, and their cell keeps only the address
 * and length. value() finds the cell from the row and column, then converts it by the column's
 * Kind and the cell's State: text as the text protocol sends it, and native numbers or packed
 * dates as the binary protocol sends them.
 */
#include "data/FetchedRows.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <algorithm>
#include <cstring>

namespace data {

namespace {

using Kind = FetchedRows::Kind;
using Column = FetchedRows::Column;

// Int columns are narrowed to 32 bits (int or uint). LongLong columns keep 64 bits. An unsigned
// value that arrived as a qint64 bit pattern comes back intact as quint64, because the cast keeps
// the bits.
QVariant integerValue(Column c, qint64 v)
{
    if (c.kind == Kind::Int)
        return c.isUnsigned ? QVariant(uint(v)) : QVariant(int(v));
    return c.isUnsigned ? QVariant(quint64(v)) : QVariant(v);
}

// Reads the bytes most significant first. For example, the bytes 0x01 0x02 give 0x0102 = 258. With
// more than eight bytes, the first ones are shifted out.
QVariant bitValue(QByteArrayView bytes)
{
    quint64 v = 0;
    for (const char b : bytes)
        v = (v << 8) | quint8(b);
    return QVariant(v);
}

QDate dateOf(int y, int m, int d)
{
    return QDate(y, m, d);  // the zero date gives an invalid date, as the driver does
}

QVariant timeValue(const QTime &t, const QString &text)
{
    return t.isValid() ? QVariant(t) : QVariant(text);  // beyond a day: the text
}

/// The number in `length` bytes from `from`; 0 where the text is shorter.
int numberAt(QByteArrayView bytes, qsizetype from, qsizetype length)
{
    // Missing fields read as 0. For example, a date text cut off after the year gives month 0 and
    // day 0, which is an invalid date.
    if (from >= bytes.size())
        return 0;
    // The slice is clipped at the end of the text. toInt() gives 0 for anything that is not a
    // number.
    return bytes.sliced(from, std::min(length, bytes.size() - from)).toInt();
}

/// A value as the text protocol sends it (or a string column of the binary one).
QVariant textValue(Column c, QByteArrayView bytes)
{
    // The text positions follow "YYYY-MM-DD hh:mm:ss.ffffff": the year at 0–3, the month at 5–6,
    // the day at 8–9, the hour at 11, the minute at 14, the second at 17, and the fraction from
    // 20.
    switch (c.kind) {
    case Kind::Int:
    case Kind::LongLong:
        // Unsigned text is parsed as unsigned and cast to qint64 without changing its bits.
        // integerValue() then casts it back to uint or quint64.
        return c.isUnsigned ? integerValue(c, qint64(bytes.toULongLong())) : integerValue(c, bytes.toLongLong());
    case Kind::Double:
    case Kind::Decimal:
        return QVariant(bytes.toDouble());
    case Kind::Bit:
        return bitValue(bytes);
    case Kind::Date:
        // A zero date such as "0000-00-00" becomes QDate(0, 0, 0), which is invalid.
        return QVariant(dateOf(numberAt(bytes, 0, 4), numberAt(bytes, 5, 2), numberAt(bytes, 8, 2)));
    case Kind::Time: {
        const QString text = QString::fromLatin1(bytes);
        // The ISO reading takes "24:00:00" for midnight; it is a day here.
        const bool withinADay = !text.startsWith(QLatin1String("24"));
        // left(12) keeps "hh:mm:ss.zzz" and drops fraction digits past the milliseconds. A time
        // such as "838:59:59" does not parse, so timeValue() returns the text itself.
        return timeValue(withinADay ? QTime::fromString(text.left(12), Qt::ISODateWithMs) : QTime(), text);
    }
    case Kind::DateTime: {
        const QDate d = dateOf(numberAt(bytes, 0, 4), numberAt(bytes, 5, 2), numberAt(bytes, 8, 2));
        // Fractions of a second: the first three digits are milliseconds.
        int ms = 0;
        // Missing digits count as 0. For example, ".12" gives 1, then 2, then 0, which is 120 ms.
        // A text without a fraction gives 0.
        for (qsizetype i = 20; i < 23; ++i)
            ms = ms * 10 + (i < bytes.size() ? bytes.at(i) - '0' : 0);
        const QTime t(numberAt(bytes, 11, 2), numberAt(bytes, 14, 2), numberAt(bytes, 17, 2), ms);
        // An invalid date discards the time as well and yields a null QDateTime.
        return d.isValid() ? QVariant(QDateTime(d, t)) : QVariant(QDateTime());
    }
    case Kind::Bytes:
        // Never null: NULL is a cell of its own.
        return bytes.isEmpty() ? QVariant(QByteArray("")) : QVariant(bytes.toByteArray());
    case Kind::Text:
        break;
    }
    // Text columns, and any kind not handled above, are decoded as UTF-8. Empty text becomes a
    // non-null empty string.
    return bytes.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(QString::fromUtf8(bytes));
}

// A packed date and time: year 16 bits, month 8, day 8, hour 16, minute 8, second 8.
quint64 packTemporal(int year, int month, int day, int hour, int minute, int second)
{
    // Each cast cuts its field to its width before the shift, so no field spills into its
    // neighbour. temporalValue() unpacks the fields with the same shifts and masks.
    return (quint64(quint16(year)) << 48) | (quint64(quint8(month)) << 40) | (quint64(quint8(day)) << 32)
        | (quint64(quint16(hour)) << 16) | (quint64(quint8(minute)) << 8) | quint64(quint8(second));
}

// The top bit of a cell's extra marks a negative TIME. The lower 31 bits hold the microseconds.
constexpr quint32 NegativeTime = 0x80000000u;

QVariant temporalValue(Column c, quint64 word, quint32 extra)
{
    const int year = int(word >> 48);
    const int month = int((word >> 40) & 0xff);
    const int day = int((word >> 32) & 0xff);
    const int hour = int((word >> 16) & 0xffff);
    const int minute = int((word >> 8) & 0xff);
    const int second = int(word & 0xff);
    const bool negative = (extra & NegativeTime) != 0;
    // Microseconds are later divided by 1000, because QTime keeps only milliseconds.
    const int microsecond = int(extra & ~NegativeTime);
    switch (c.kind) {
    case Kind::Date:
        return QVariant(dateOf(year, month, day));
    case Kind::Time:
        // Only a non-negative time under 24 hours fits a QTime. Any other time becomes text with
        // its days folded into the hours. For example, day 1, hour 2, minute 3, second 4 gives
        // "26:03:04", or "-26:03:04" when negative.
        if (!negative && day == 0 && hour < 24)
            return QVariant(QTime(hour, minute, second, microsecond / 1000));
        return timeValue(QTime(), QStringLiteral("%1%2:%3:%4")
                                      .arg(negative ? QStringLiteral("-") : QString())
                                      .arg(day * 24 + hour, 2, 10, QLatin1Char('0'))
                                      .arg(minute, 2, 10, QLatin1Char('0'))
                                      .arg(second, 2, 10, QLatin1Char('0')));
    default: {
        // Date and DateTime columns both land here: a Date column returns above, so this handles
        // DateTime. An invalid date, such as the zero date, gives a null QDateTime.
        const QDate d = dateOf(year, month, day);
        return d.isValid() ? QVariant(QDateTime(d, QTime(hour, minute, second, microsecond / 1000)))
                           : QVariant(QDateTime());
    }
    }
}

} // namespace

FetchedRows::FetchedRows(QList<Column> columns)
    : m_columns(std::move(columns))
{
}

// This is the same mapping value() produces, so a column's NULLs carry the type its non-null
// values have.
QMetaType FetchedRows::metaTypeOf(Column c)
{
    switch (c.kind) {
    case Kind::Int:
        return QMetaType(c.isUnsigned ? QMetaType::UInt : QMetaType::Int);
    case Kind::LongLong:
        return QMetaType(c.isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
    case Kind::Bit:
        return QMetaType(QMetaType::ULongLong);
    case Kind::Double:
    case Kind::Decimal:
        return QMetaType(QMetaType::Double);
    case Kind::Date:
        return QMetaType(QMetaType::QDate);
    case Kind::Time:
        return QMetaType(QMetaType::QTime);
    case Kind::DateTime:
        return QMetaType(QMetaType::QDateTime);
    case Kind::Bytes:
        return QMetaType(QMetaType::QByteArray);
    case Kind::Text:
        break;
    }
    return QMetaType(QMetaType::QString);
}

QVariant FetchedRows::value(int row, int column) const
{
    const int columns = columnCount();
    // Only complete rows count in m_rows, so a row still being filled reads as out of range.
    if (row < 0 || row >= m_rows || column < 0 || column >= columns)
        return QVariant();
    // Cells are stored row after row. For example, with 3 columns, row 2 column 1 is cell 2 × 3 +
    // 1 = 7.
    const Cell &at = cell(qsizetype(row) * columns + column);
    const Column c = m_columns.at(column);
    switch (at.state) {
    case State::Null:
        // A NULL becomes a null QVariant of the column's type, not an invalid one.
        return QVariant(metaTypeOf(c));
    case State::Bytes:
        // For byte cells, word holds the address inside a byte block and extra holds the length.
        return textValue(c, QByteArrayView(reinterpret_cast<const char *>(quintptr(at.word)), qsizetype(at.extra)));
    case State::Native:
        break;
    }
    switch (c.kind) {
    case Kind::Int:
    case Kind::LongLong:
        return integerValue(c, qint64(at.word));
    case Kind::Double:
    case Kind::Decimal: {
        double d;
        // The bits are copied back exactly as addDouble() stored them.
        std::memcpy(&d, &at.word, sizeof d);
        return QVariant(d);
    }
    case Kind::Date:
    case Kind::Time:
    case Kind::DateTime:
        return temporalValue(c, at.word, at.extra);
    default:
        // A native cell of a Bit, Bytes or Text column reads as a typed null.
        return QVariant(metaTypeOf(c));
    }
}

FetchedRows::Cell &FetchedRows::nextCell()
{
    constexpr qsizetype blockCells = qsizetype(1) << CellBlockBits;
    // A new block of 2^13 = 8192 cells starts whenever the cell count is a multiple of 8192. For
    // example, at cells 0, 8192 and 16384.
    if ((m_cells & (blockCells - 1)) == 0)
        m_cellBlocks.push_back(std::make_unique_for_overwrite<Cell[]>(size_t(blockCells)));
    // The low 13 bits of the count are the position within the last block.
    Cell &next = m_cellBlocks.back()[size_t(m_cells & (blockCells - 1))];
    ++m_cells;
    // When a row's last column is taken, the row is counted and the next cell starts a new row.
    if (++m_inRow == columnCount()) {
        m_inRow = 0;
        ++m_rows;
    }
    // Blocks come from make_unique_for_overwrite and are not initialised, so every field is set
    // here. Each cell therefore starts as a NULL.
    next.word = 0;
    next.extra = 0;
    next.state = State::Null;
    return next;
}

void FetchedRows::addNull()
{
    // The fresh cell is already NULL, so taking it is enough.
    nextCell();
}

void FetchedRows::addInteger(qint64 value)
{
    Cell &cell = nextCell();
    cell.state = State::Native;
    cell.word = quint64(value);
}

void FetchedRows::addDouble(double value)
{
    Cell &cell = nextCell();
    cell.state = State::Native;
    // The double's bits are copied into the integer word. value() copies them back the same way.
    std::memcpy(&cell.word, &value, sizeof value);
}

void FetchedRows::addTemporal(int year, int month, int day, int hour, int minute, int second, int microsecond,
                              bool negative)
{
    Cell &cell = nextCell();
    cell.state = State::Native;
    cell.word = packTemporal(year, month, day, hour, minute, second);
    // For example, a negative time with 250 microseconds stores 0x80000000 | 250.
    cell.extra = quint32(microsecond) | (negative ? NegativeTime : 0);
}

char *FetchedRows::addBytes(qsizetype length)
{
    // When the value does not fit, the rest of the current block is left unused. For example, with
    // 100 bytes free, a 300-byte value opens a new 256 KiB block and the 100 bytes are lost.
    if (length > m_freeLength) {
        // A value larger than a block gets a block of its own.
        const qsizetype size = std::max(length, ByteBlock);
        m_byteBlocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(size)));
        m_free = m_byteBlocks.back().get();
        m_freeLength = size;
    }
    char *to = m_free;
    m_free += length;
    m_freeLength -= length;
    Cell &cell = nextCell();
    cell.state = State::Bytes;
    // The address stays valid for the object's life, because byte blocks are never moved or freed
    // before it.
    cell.word = quint64(quintptr(to));
    cell.extra = quint32(length);
    return to;
}

void FetchedRows::addBytes(const char *data, qsizetype length)
{
    char *to = addBytes(length);
    // A zero-length value copies nothing. `to` may even be null if no block exists yet, and the
    // cell still reads back as an empty, non-null value.
    if (length > 0)
        std::memcpy(to, data, size_t(length));
}

} // namespace data
