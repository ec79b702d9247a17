/*
 * Runs statements directly on a MySQL client session and returns results as QSqlQuery objects
 * backed by a HeldResult holding the fetched rows. A statement without placeholders, or a one-shot
 * SELECT whose values all have literals, goes as text through runText and readReply. Every other
 * statement is prepared in runPrepared, kept by its text for reuse up to MaxKept entries, and
 * given bound values. sendAhead can put one SELECT on the wire early and remembers its text in
 * m_ahead. run then either claims that reply for the same text or drains it through settle()
 * first, because the session takes no other request while a reply is due.
 */
#include "data/StatementRunner.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>

#include <errmsg.h>
#include <mysqld_error.h>
#include <mysql.h>

#include <poll.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace data {

namespace {

// Columns that report this charsetnr hold bytes, not text; columnOf reads them as Bytes.
constexpr unsigned BinaryCharset = 63;

/// Rows held in memory, read through the ordinary QSqlQuery calls.
class HeldResult : public QSqlResult
{
public:
    HeldResult(const QSqlDriver *driver, QSqlRecord record, std::shared_ptr<const FetchedRows> rows, bool select,
               qint64 affected, QVariant insertId)
        : QSqlResult(driver)
        , m_record(std::move(record))
        , m_rows(std::move(rows))
        , m_affected(affected)
        , m_insertId(std::move(insertId))
    {
        setSelect(select);
        setActive(true);
        // Starts active and before the first row, as an executed query does, so the caller's first
        // next() reaches row 0.
        setAt(QSql::BeforeFirstRow);
    }

    const std::shared_ptr<const FetchedRows> &rows() const { return m_rows; }

protected:
    // Values come from the shared rows at the current position, which fetch sets.
    QVariant data(int i) override { return m_rows ? m_rows->value(at(), i) : QVariant(); }
    bool isNull(int i) override { return data(i).isNull(); }
    // A held result cannot run a statement again.
    bool reset(const QString &) override { return false; }
    // Every row is in memory, so positioning is random access and fetch only checks the range.
    bool fetch(int i) override
    {
        if (i < 0 || i >= rowCount())
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(rowCount() - 1); }
    // size is -1 for statements without rows, and the affected count of a read is its row count.
    int size() override { return isSelect() ? rowCount() : -1; }
    int numRowsAffected() override { return isSelect() ? rowCount() : int(m_affected); }
    QSqlRecord record() const override { return m_record; }
    QVariant lastInsertId() const override { return m_insertId; }

private:
    int rowCount() const { return m_rows ? m_rows->rowCount() : 0; }

    QSqlRecord m_record;
    std::shared_ptr<const FetchedRows> m_rows;
    qint64 m_affected = 0;
    QVariant m_insertId;
};

using Kind = FetchedRows::Kind;
using Column = FetchedRows::Column;

// Maps the server's column type to the kind FetchedRows stores. All small integer types and YEAR
// read as Int. Every other type in the default case reads as Text, unless the binary charset marks
// it as Bytes; a NULL-typed column stays Text.
Column columnOf(const MYSQL_FIELD &f)
{
    Column c;
    c.isUnsigned = (f.flags & UNSIGNED_FLAG) != 0;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        c.kind = Kind::Int;
        break;
    case MYSQL_TYPE_LONGLONG:
        c.kind = Kind::LongLong;
        break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        c.kind = Kind::Double;
        break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        c.kind = Kind::Decimal;
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        c.kind = Kind::Date;
        break;
    case MYSQL_TYPE_TIME:
        c.kind = Kind::Time;
        break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        c.kind = Kind::DateTime;
        break;
    case MYSQL_TYPE_BIT:
        c.kind = Kind::Bit;
        break;
    default:
        c.kind = f.charsetnr == BinaryCharset && f.type != MYSQL_TYPE_NULL ? Kind::Bytes : Kind::Text;
        break;
    }
    return c;
}

QList<Column> columnsOf(const MYSQL_FIELD *fields, unsigned count)
{
    QList<Column> columns;
    columns.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        columns << columnOf(fields[i]);
    return columns;
}

// Builds the record the query reports: the name, a type from the column's kind, the source table,
// NOT NULL as required, the length, decimals as precision, and the auto-increment flag.
QSqlRecord recordOf(const MYSQL_FIELD *fields, const QList<Column> &columns)
{
    QSqlRecord record;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const MYSQL_FIELD &f = fields[i];
        QSqlField field(QString::fromUtf8(f.name), FetchedRows::metaTypeOf(columns.at(i)),
                        QString::fromUtf8(f.org_table));
        field.setRequired((f.flags & NOT_NULL_FLAG) != 0);
        field.setLength(int(f.length));
        field.setPrecision(int(f.decimals));
        field.setAutoValue((f.flags & AUTO_INCREMENT_FLAG) != 0);
        record.append(field);
    }
    return record;
}

/// What the driver treats as NULL: no value, or an empty value of a type
/// that has a null state (a null text, an invalid date).
bool isNullValue(const QVariant &v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        // A null QString differs from an empty one: "" goes as an empty string, QString() as NULL.
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate:
        // An invalid date, such as QDate(), also goes as NULL.
        return !v.toDate().isValid();
    case QMetaType::QTime:
        return !v.toTime().isValid();
    case QMetaType::QDateTime:
        return !v.toDateTime().isValid();
    default:
        return false;
    }
}

/// How a value goes to the server, bound or written as a literal: both ways
/// must read a value the same.
enum class ValueKind { Null, Signed, Unsigned, Real, Date, Time, DateTime, Bytes, Text };

// Booleans and chars count as signed integers, so true goes as 1.
ValueKind kindOf(const QVariant &v)
{
    if (isNullValue(v))
        return ValueKind::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return ValueKind::Signed;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return ValueKind::Unsigned;
    case QMetaType::Float:
    case QMetaType::Double:
        return ValueKind::Real;
    case QMetaType::QDate:
        return ValueKind::Date;
    case QMetaType::QTime:
        return ValueKind::Time;
    case QMetaType::QDateTime:
        return ValueKind::DateTime;
    case QMetaType::QByteArray:
        return ValueKind::Bytes;
    // Every other type, QString included, goes as the text that toString() gives.
    default:
        return ValueKind::Text;
    }
}

/// Storage of one bound value while the statement executes.
struct Param {
    // Each field holds one kind of value so that a bind can point into it; the Param must stay
    // alive and unmoved until the statement has run.
    long long integer = 0;
    double real = 0;
    MYSQL_TIME time{};
    QByteArray bytes;
    unsigned long length = 0;
    // The library reads this through is_null.
    my_bool null = 0;
};

void bindParam(MYSQL_BIND &b, Param &p, const QVariant &v)
{
    // Zeroing clears every flag and pointer that the cases below leave unset.
    std::memset(&b, 0, sizeof b);
    const ValueKind kind = kindOf(v);
    switch (kind) {
    case ValueKind::Null:
        b.buffer_type = MYSQL_TYPE_NULL;
        p.null = 1;
        b.is_null = &p.null;
        return;
    case ValueKind::Signed:
        p.integer = v.toLongLong();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &p.integer;
        return;
    case ValueKind::Unsigned:
        // Stored in the same 64-bit slot; is_unsigned tells the library to read its bits as
        // unsigned, so 2^64-1 arrives intact.
        p.integer = static_cast<long long>(v.toULongLong());
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.is_unsigned = 1;
        b.buffer = &p.integer;
        return;
    case ValueKind::Real:
        p.real = v.toDouble();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &p.real;
        return;
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::DateTime: {
        // A date is taken at midnight and a time on a null date, so one QDateTime feeds all three
        // cases.
        const QDateTime dt = kind == ValueKind::Date ? QDateTime(v.toDate(), QTime(0, 0))
            : kind == ValueKind::Time               ? QDateTime(QDate(), v.toTime())
                                                    : v.toDateTime();
        // A time leaves the date fields at zero, and a date leaves the time fields at zero.
        if (kind != ValueKind::Time) {
            p.time.year = unsigned(dt.date().year());
            p.time.month = unsigned(dt.date().month());
            p.time.day = unsigned(dt.date().day());
        }
        if (kind != ValueKind::Date) {
            p.time.hour = unsigned(dt.time().hour());
            p.time.minute = unsigned(dt.time().minute());
            p.time.second = unsigned(dt.time().second());
            // MYSQL_TIME takes microseconds, so 250 ms becomes 250000.
            p.time.second_part = unsigned(dt.time().msec()) * 1000;
        }
        p.time.time_type = kind == ValueKind::Date ? MYSQL_TIMESTAMP_DATE
            : kind == ValueKind::Time             ? MYSQL_TIMESTAMP_TIME
                                                  : MYSQL_TIMESTAMP_DATETIME;
        b.buffer_type = kind == ValueKind::Date ? MYSQL_TYPE_DATE
            : kind == ValueKind::Time           ? MYSQL_TYPE_TIME
                                                : MYSQL_TYPE_DATETIME;
        b.buffer = &p.time;
        return;
    }
    case ValueKind::Bytes:
        p.bytes = v.toByteArray();
        b.buffer_type = MYSQL_TYPE_BLOB;
        break;
    case ValueKind::Text:
        p.bytes = v.toString().toUtf8();
        b.buffer_type = MYSQL_TYPE_STRING;
        break;
    }
    // Bytes and text both send a byte array with its length; the array lives in p, so the buffer
    // pointer is valid as long as p is.
    p.length = static_cast<unsigned long>(p.bytes.size());
    b.buffer = p.bytes.data();
    b.buffer_length = p.length;
    b.length = &p.length;
}

QSqlError stmtError(MYSQL_STMT *stmt, const QString &what)
{
    // Client-library errors are numbered from 2000 to 2999 and report as connection errors; server
    // errors report as statement errors.
    const unsigned code = mysql_stmt_errno(stmt);
    return QSqlError(what, QString::fromUtf8(mysql_stmt_error(stmt)),
                     code >= 2000 && code < 3000 ? QSqlError::ConnectionError : QSqlError::StatementError,
                     QString::number(code));
}

QSqlError sessionError(MYSQL *session, const QString &what)
{
    const unsigned code = mysql_errno(session);
    return QSqlError(what, QString::fromUtf8(mysql_error(session)),
                     code >= 2000 && code < 3000 ? QSqlError::ConnectionError : QSqlError::StatementError,
                     QString::number(code));
}

QSqlError notConnected()
{
    // Carries the client's lost-server code, so callers treat it like any other lost connection.
    return QSqlError(QStringLiteral("Not connected"), QStringLiteral("Lost connection to server"),
                     QSqlError::ConnectionError, QString::number(CR_SERVER_LOST));
}

/// Reads the rows of the statement's current result set as the server
/// sends them, so that they are taken apart while the rest is still coming.
bool fetchRows(MYSQL_STMT *stmt, QSqlRecord *record, std::shared_ptr<FetchedRows> *rows)
{
    // No metadata means the statement has no result set; false is returned before record or rows
    // are touched.
    MYSQL_RES *meta = mysql_stmt_result_metadata(stmt);
    if (!meta)
        return false;
    const unsigned n = mysql_num_fields(meta);
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
    const QList<Column> columns = columnsOf(fields, n);
    *record = recordOf(fields, columns);
    auto held = std::make_shared<FetchedRows>(columns);

    struct Out {
        long long integer = 0;
        double real = 0;
        MYSQL_TIME time{};
        unsigned long length = 0;
        my_bool null = 0;
        my_bool error = 0;
    };
    // There is one output slot per column, and the binds point into these slots, so the vectors
    // must keep their size while rows are fetched.
    std::vector<Out> out(n);
    std::vector<MYSQL_BIND> binds(n);
    std::memset(binds.data(), 0, sizeof(MYSQL_BIND) * n);
    constexpr unsigned long ScratchBytes = 256;
    // Each column gets 256 bytes of scratch for text and bytes, so three columns use 768 bytes.
    std::vector<char> scratch(size_t(n) * ScratchBytes);
    for (unsigned i = 0; i < n; ++i) {
        MYSQL_BIND &b = binds[i];
        b.is_null = &out[i].null;
        b.length = &out[i].length;
        b.error = &out[i].error;
        switch (columns[i].kind) {
        case Kind::Int:
        case Kind::LongLong:
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            // Both integer kinds read through a 64-bit slot, and the column's unsigned flag tells
            // the library how to fill it.
            b.is_unsigned = columns[i].isUnsigned;
            b.buffer = &out[i].integer;
            break;
        case Kind::Double:
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &out[i].real;
            break;
        case Kind::Date:
        case Kind::Time:
        case Kind::DateTime:
            // Temporal columns bind with their own type so that the library fills the MYSQL_TIME.
            b.buffer_type = fields[i].type;
            b.buffer = &out[i].time;
            break;
        default:
            // Short values land in the scratch room; a longer one is
            // fetched again below at its own length, straight into the rows.
            b.buffer_type = MYSQL_TYPE_BLOB;
            b.buffer = scratch.data() + size_t(i) * ScratchBytes;
            b.buffer_length = ScratchBytes;
            break;
        }
    }
    bool ok = mysql_stmt_bind_result(stmt, binds.data()) == 0;
    if (ok) {
        int rc;
        // MYSQL_DATA_TRUNCATED comes when a value outgrew its scratch slot; long values are
        // fetched again below, so that row is still taken.
        while ((rc = mysql_stmt_fetch(stmt)) == 0 || rc == MYSQL_DATA_TRUNCATED) {
            for (unsigned i = 0; i < n; ++i) {
                if (out[i].null) {
                    // NULLs are appended too, so every row adds exactly n values in column order.
                    held->addNull();
                    continue;
                }
                switch (columns[i].kind) {
                case Kind::Int:
                case Kind::LongLong:
                    held->addInteger(out[i].integer);
                    break;
                case Kind::Double:
                    held->addDouble(out[i].real);
                    break;
                case Kind::Date:
                case Kind::Time:
                case Kind::DateTime: {
                    const MYSQL_TIME &t = out[i].time;
                    held->addTemporal(int(t.year), int(t.month), int(t.day), int(t.hour), int(t.minute),
                                      int(t.second), int(t.second_part), t.neg != 0);
                    break;
                }
                default: {
                    const unsigned long length = out[i].length;
                    // A value of up to 256 bytes is complete in scratch; out.length gives the full
                    // length even when the value did not fit.
                    if (length <= ScratchBytes) {
                        held->addBytes(static_cast<const char *>(binds[i].buffer), qsizetype(length));
                        break;
                    }
                    MYSQL_BIND one;
                    std::memset(&one, 0, sizeof one);
                    one.buffer_type = MYSQL_TYPE_BLOB;
                    // Room for the whole value is reserved in the rows, and the column is fetched
                    // again into it from offset 0.
                    one.buffer = held->addBytes(qsizetype(length));
                    one.buffer_length = length;
                    // rc = 1 ends the row loop and makes the result a failure.
                    if (mysql_stmt_fetch_column(stmt, &one, i, 0) != 0)
                        rc = 1;
                    break;
                }
                }
            }
            if (rc == 1)
                break;
        }
        // Only reaching the end of the rows counts as success; a fetch error or a failed refetch
        // does not.
        ok = rc == MYSQL_NO_DATA;
    }
    // Rows read so far are handed over even when ok is false.
    mysql_free_result(meta);
    *rows = std::move(held);
    return ok;
}

} // namespace

StatementRunner::~StatementRunner()
{
    // Goes through clear so that a pending reply is drained before statements are closed.
    clear();
}

void StatementRunner::attach(st_mysql *session, const QSqlDriver *driver)
{
    // Statements prepared on the previous session are closed before the new session is taken.
    clear();
    m_session = session;
    m_driver = driver;
}

void StatementRunner::clear()
{
    settle();  // the session takes no other request while a reply is due
    for (const Kept &k : std::as_const(m_kept))
        mysql_stmt_close(k.stmt);  // after a lost session this only frees memory
    m_kept.clear();
}

void StatementRunner::drop(const QString &sql)
{
    const auto it = m_kept.find(sql);
    if (it == m_kept.end())
        return;
    mysql_stmt_close(it->stmt);
    m_kept.erase(it);
}

void StatementRunner::makeRoom()
{
    // Evicts the least recently used statement until there is room for one more; lastUse comes
    // from a counter raised on each run.
    while (m_kept.size() >= MaxKept) {
        auto oldest = m_kept.begin();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        mysql_stmt_close(oldest->stmt);
        m_kept.erase(oldest);
    }
}

// Splits SQL at ":name" placeholders outside quotes. text receives each stretch between
// placeholders, and at the end the stretch after the last one. name receives each placeholder
// without its colon, in order.
void StatementRunner::scan(const QString &sql, const std::function<void(QStringView)> &text,
                           const std::function<void(const QString &)> &name)
{
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    QChar quote;
    const qsizetype n = sql.size();
    qsizetype from = 0;  // start of the text not yet handed on
    for (qsizetype i = 0; i < n;) {
        const QChar ch = sql.at(i);
        if (!quote.isNull()) {
            if (ch == u'\\' && quote != u'`' && i + 1 < n) {  // an escaped character stays quoted
                i += 2;
                continue;
            }
            if (ch == quote)
                quote = QChar();
            ++i;
            continue;
        }
        // A colon right after a colon is not a placeholder, and neither is one without a name
        // character after it; a name may start with a digit here.
        if (ch == u':' && (i == 0 || sql.at(i - 1) != u':') && i + 1 < n && isNameChar(sql.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql.at(end)))
                ++end;
            text(QStringView(sql).mid(from, i - from));
            name(sql.mid(i + 1, end - i - 1));
            // The next stretch of text starts right after the name.
            i = from = end;
            continue;
        }
        if (ch == u'\'' || ch == u'"' || ch == u'`')
            quote = ch;
        ++i;
    }
    // The text after the last placeholder is always passed on, even when it is empty.
    text(QStringView(sql).mid(from));
}

// Each placeholder becomes '?' and its name is appended to names, repeats included: "a = :x OR b =
// :x" gives "a = ? OR b = ?" with names [x, x], matching the bind positions.
QString StatementRunner::positional(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    scan(
        sql, [&](QStringView text) { out += text; },
        [&](const QString &name) {
            names->append(name);
            out += u'?';
        });
    return out;
}

bool StatementRunner::inTransaction() const
{
    // Every reply (OK, end of rows) carries the session's status; the client
    // library keeps the last one.
    return m_session && (m_session->server_status & SERVER_STATUS_IN_TRANS) != 0;
}

bool StatementRunner::isSelect(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    // SELECT must be a whole word: "SELECTED" fails, while "SELECT(" and "select *" pass.
    return s.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && (s.size() == 6 || !s.at(6).isLetterOrNumber());
}

bool StatementRunner::sessionEnded() const
{
    // Nothing is due from the server between statements: anything waiting
    // on the socket is its goodbye (a killed session, a shutdown, an idle
    // time-out), or the socket is closed.
    const my_socket fd = mysql_get_socket(m_session);
    // A negative socket means the library holds no open connection.
    if (static_cast<int>(fd) < 0)
        return true;
    pollfd p{};
    p.fd = fd;
    p.events = POLLIN;
    // A zero time-out only checks for readable data or a hang-up, without waiting.
    return ::poll(&p, 1, 0) > 0;
}

// Gives the exact bytes run would send as text, or empty when the statement must be prepared. Text
// without placeholders goes as it is; text with placeholders goes only as a one-shot SELECT whose
// values all have literals. run compares the result with m_ahead to recognise the statement sent
// ahead.
QByteArray StatementRunner::oneShotText(const QString &sql, const QVariantMap &values, bool oneShot) const
{
    QStringList names;
    // Only the names are needed here; the positional text is discarded.
    positional(sql, &names);
    if (names.isEmpty())
        return sql.toUtf8();
    return oneShot && isSelect(sql) ? withLiterals(sql, values) : QByteArray();
}

bool StatementRunner::sendAhead(const QString &sql, const QVariantMap &values)
{
    if (!m_session || !isSelect(sql))
        return false;
    // A reply still due from an earlier send is read off first.
    settle();
    // This check comes after settling, so any bytes waiting now are not a reply and mean the
    // session is gone.
    if (sessionEnded())
        return false;
    const QByteArray text = oneShotText(sql, values, true);
    if (text.isEmpty() || mysql_send_query(m_session, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        return false;  // run() sends it as usual and meets what went wrong
    // Remembered so that run can claim this reply when the same text arrives.
    m_ahead = text;
    return true;
}

// Returns true whenever a reply was due, whether or not it could be read; run counts that as a
// round trip.
bool StatementRunner::settle()
{
    if (m_ahead.isEmpty())
        return false;
    m_ahead.clear();
    // A failed reply leaves nothing more to drain.
    if (!m_session || mysql_read_query_result(m_session) != 0)
        return true;
    do {
        // Using and freeing each result reads its remaining rows off the wire, and every further
        // result set is drained the same way.
        if (MYSQL_RES *res = mysql_use_result(m_session))
            mysql_free_result(res);  // reads the rows left
    } while (mysql_next_result(m_session) == 0);
    return true;
}

StatementRunner::Outcome StatementRunner::run(const QString &sql, const QVariantMap &values, bool oneShot)
{
    // settled becomes 1 when a pending reply had to be drained, and that round trip is added to
    // this statement's count.
    int settled = 0;
    if (!m_ahead.isEmpty()) {
        // Before the socket is looked at: the reply due is not a goodbye.
        if (m_session && oneShotText(sql, values, oneShot) == m_ahead) {
            // Only the exact text matches, literals included; the same SELECT with other values
            // drains the reply sent ahead and runs anew.
            m_ahead.clear();
            Outcome o;
            // One round trip, already under way since sendAhead.
            o.roundTrips = 1;
            o.sent = true;
            if (mysql_read_query_result(m_session) != 0) {
                o.error = sessionError(m_session, QStringLiteral("Unable to execute query"));
                return o;
            }
            return readReply(std::move(o));
        }
        settled = settle() ? 1 : 0;
    }
    Outcome o = runNow(sql, values, oneShot);
    o.roundTrips += settled;
    return o;
}

StatementRunner::Outcome StatementRunner::runNow(const QString &sql, const QVariantMap &values, bool oneShot)
{
    if (!m_session || sessionEnded()) {
        // Found before sending: nothing of the statement reached the server.
        Outcome o;
        o.error = notConnected();
        return o;
    }
    const QByteArray text = oneShotText(sql, values, oneShot);
    // Empty text selects the prepared path.
    return text.isEmpty() ? runPrepared(sql, values) : runText(text);
}

QByteArray StatementRunner::withLiterals(const QString &sql, const QVariantMap &values) const
{
    if (!m_session)
        return {};
    QByteArray out;
    // Rough room: the SQL's length plus 16 bytes per value.
    out.reserve(sql.size() + 16 * values.size());
    bool written = true;
    scan(
        sql, [&](QStringView text) { out += text.toUtf8(); },
        [&](const QString &name) {
            // A name missing from values gives an invalid QVariant, which kindOf takes as Null, so
            // NULL is written.
            const QByteArray literal = literalOf(values.value(name));
            // One value without a literal (a non-finite double, a failed escape) empties the whole
            // result, so the statement goes prepared instead.
            written = written && !literal.isEmpty();
            out += literal;
        });
    return written ? out : QByteArray();
}

QByteArray StatementRunner::literalOf(const QVariant &v) const
{
    switch (kindOf(v)) {
    case ValueKind::Null:
        return QByteArrayLiteral("NULL");
    case ValueKind::Signed:
        return QByteArray::number(v.toLongLong());
    case ValueKind::Unsigned:
        return QByteArray::number(v.toULongLong());
    case ValueKind::Real: {
        const double d = v.toDouble();
        // NaN and infinities have no literal, and the empty result sends the statement the
        // prepared way; 0.1 is written as 1.00000000000000006e-01.
        if (!std::isfinite(d))
            return {};
        // With an exponent the server reads a DOUBLE, as the bound value.
        return QByteArray::number(d, 'e', 17);
    }
    case ValueKind::Date:
        // A typed DATE literal in yyyy-MM-dd form.
        return "DATE'" + v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + '\'';
    case ValueKind::Time:
        // Milliseconds are kept as three decimal places of seconds, as the bound form keeps them.
        return "TIME'" + v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1() + '\'';
    case ValueKind::DateTime:
        return "TIMESTAMP'" + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1() + '\'';
    case ValueKind::Bytes: {
        const QByteArray bytes = v.toByteArray();
        QByteArray hex(bytes.size() * 2 + 1, Qt::Uninitialized);
        // mysql_hex_string writes two hex digits per byte plus a terminator and returns the length
        // without it; the array is cut to that length.
        hex.truncate(qsizetype(mysql_hex_string(hex.data(), bytes.constData(), static_cast<unsigned long>(bytes.size()))));
        return "X'" + hex + '\'';
    }
    case ValueKind::Text: {
        const QByteArray text = v.toString().toUtf8();
        QByteArray escaped(text.size() * 2 + 1, Qt::Uninitialized);
        // Escaping follows the session's character set, which is why a literal needs a session;
        // 2n+1 bytes is the most escaping can need.
        const unsigned long n = mysql_real_escape_string(m_session, escaped.data(), text.constData(),
                                                         static_cast<unsigned long>(text.size()));
        // (unsigned long)-1 is the library's failure value, and the statement then goes prepared.
        if (n == static_cast<unsigned long>(-1))
            return {};
        escaped.truncate(qsizetype(n));
        return '\'' + escaped + '\'';
    }
    }
    return {};  // no literal: the statement goes prepared
}

StatementRunner::Outcome StatementRunner::runText(const QString &sql)
{
    return runText(sql.toUtf8());
}

StatementRunner::Outcome StatementRunner::runText(const QByteArray &text)
{
    Outcome o;
    o.roundTrips = 1;
    o.sent = true;
    if (mysql_real_query(m_session, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
        o.error = sessionError(m_session, QStringLiteral("Unable to execute query"));
        // Nothing reached the server when the request could not be written.
        return o;
    }
    return readReply(std::move(o));
}

StatementRunner::Outcome StatementRunner::readReply(Outcome o)
{
    QSqlRecord record;
    std::shared_ptr<FetchedRows> rows;
    bool select = false;
    qint64 affected = 0;
    QVariant insertId;
    // Only the first result's rows, columns or affected count are kept; later results are read and
    // discarded.
    bool first = true;
    for (;;) {
        // Rows taken apart as they come; a further result set is skipped.
        MYSQL_RES *res = mysql_use_result(m_session);
        if (res) {
            bool failed = false;
            if (first) {
                select = true;
                const unsigned n = mysql_num_fields(res);
                const MYSQL_FIELD *fields = mysql_fetch_fields(res);
                const QList<Column> columns = columnsOf(fields, n);
                record = recordOf(fields, columns);
                rows = std::make_shared<FetchedRows>(columns);
                // In the text protocol each value arrives as bytes with a length and NULL as a
                // null pointer; the bytes are stored as they are.
                while (MYSQL_ROW row = mysql_fetch_row(res)) {
                    const unsigned long *lengths = mysql_fetch_lengths(res);
                    for (unsigned i = 0; i < n; ++i) {
                        if (row[i])
                            rows->addBytes(row[i], qsizetype(lengths[i]));
                        else
                            rows->addNull();
                    }
                }
                // mysql_fetch_row returns null both at the end and on an error, and the session's
                // error number tells them apart.
                failed = mysql_errno(m_session) != 0;
            }
            if (failed) {
                o.error = sessionError(m_session, QStringLiteral("Unable to fetch rows"));
                mysql_free_result(res);
                return o;
            }
            mysql_free_result(res);
        } else if (mysql_field_count(m_session) != 0) {
            o.error = sessionError(m_session, QStringLiteral("Unable to store result"));
            return o;
        } else if (first) {
            affected = qint64(mysql_affected_rows(m_session));
            if (const quint64 id = mysql_insert_id(m_session))
                insertId = QVariant(id);
        }
        first = false;
        // next is 0 when another result follows, -1 when there are no more, and positive when a
        // later statement failed.
        const int next = mysql_next_result(m_session);
        if (next > 0) {
            o.error = sessionError(m_session, QStringLiteral("Unable to execute query"));
            return o;
        }
        if (next < 0)
            break;
    }
    // The QSqlQuery takes ownership of the HeldResult.
    o.query = QSqlQuery(new HeldResult(m_driver, record, std::move(rows), select, affected, insertId));
    o.ok = true;
    return o;
}

StatementRunner::Outcome StatementRunner::runPrepared(const QString &sql, const QVariantMap &values)
{
    Outcome o;
    auto it = m_kept.find(sql);
    if (it != m_kept.end() && !it->stmt->mysql) {
        // Its session was closed under it.
        drop(sql);
        it = m_kept.end();
    }
    if (it == m_kept.end()) {
        makeRoom();
        Kept k;
        // The prepared text has '?' for each placeholder, and names keeps their order for binding.
        const QString text = positional(sql, &k.names);
        k.stmt = mysql_stmt_init(m_session);
        if (!k.stmt) {
            o.error = sessionError(m_session, QStringLiteral("Unable to prepare statement"));
            return o;
        }
        const QByteArray bytes = text.toUtf8();
        ++o.roundTrips;
        int prepared = mysql_stmt_prepare(k.stmt, bytes.constData(), static_cast<unsigned long>(bytes.size()));
        // Retried only when statements are kept; clearing them gives slots back to the server, and
        // the prepare is tried once more.
        if (prepared != 0 && mysql_stmt_errno(k.stmt) == ER_MAX_PREPARED_STMT_COUNT_REACHED && !m_kept.isEmpty()) {
            // The server's limit is shared by all its sessions: give ours back.
            clear();
            ++o.roundTrips;
            prepared = mysql_stmt_prepare(k.stmt, bytes.constData(), static_cast<unsigned long>(bytes.size()));
        }
        if (prepared != 0) {
            o.error = stmtError(k.stmt, QStringLiteral("Unable to prepare statement"));
            mysql_stmt_close(k.stmt);
            return o;
        }
        // Values bind by position through names, so the server's count of markers must equal the
        // number of names found; a bare '?' in the SQL would break that.
        if (mysql_stmt_param_count(k.stmt) != unsigned(k.names.size())) {
            o.error = QSqlError(QStringLiteral("Unable to bind values"),
                                QStringLiteral("The statement's placeholders do not match its names."),
                                QSqlError::StatementError);
            mysql_stmt_close(k.stmt);
            return o;
        }
        // A statement is kept only once it is prepared and checked; every failure above closes the
        // handle and keeps nothing.
        it = m_kept.insert(sql, k);
    }
    // Marks this statement as the most recently used, for makeRoom.
    it->lastUse = ++m_uses;
    MYSQL_STMT *stmt = it->stmt;

    const qsizetype n = it->names.size();
    // params must outlive the execute and fetch below, because the binds point into it.
    std::vector<Param> params(static_cast<size_t>(n));
    std::vector<MYSQL_BIND> binds(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        bindParam(binds[size_t(i)], params[size_t(i)], values.value(it->names.at(i)));
    // A statement without markers needs no bind.
    if (n > 0 && mysql_stmt_bind_param(stmt, binds.data()) != 0) {
        o.error = stmtError(stmt, QStringLiteral("Unable to bind values"));
        // Each failure from here on drops the kept statement, so the next run prepares it afresh.
        drop(sql);
        return o;
    }

    ++o.roundTrips;
    o.sent = true;
    if (mysql_stmt_execute(stmt) != 0) {
        o.error = stmtError(stmt, QStringLiteral("Unable to execute statement"));
        drop(sql);
        return o;
    }
    QSqlRecord record;
    std::shared_ptr<FetchedRows> rows;
    // The field count tells a statement that returns rows from one that only changes them.
    const bool select = mysql_stmt_field_count(stmt) > 0;
    qint64 affected = 0;
    QVariant insertId;
    if (select) {
        if (!fetchRows(stmt, &record, &rows)) {
            // An error that comes among the rows (a lock wait given up) is
            // the session's, not the statement's.
            o.error = mysql_stmt_errno(stmt) != 0 ? stmtError(stmt, QStringLiteral("Unable to fetch rows"))
                                                  : sessionError(m_session, QStringLiteral("Unable to fetch rows"));
            mysql_stmt_free_result(stmt);
            drop(sql);
            return o;
        }
    } else {
        affected = qint64(mysql_stmt_affected_rows(stmt));
        if (const quint64 id = mysql_stmt_insert_id(stmt))
            insertId = QVariant(id);
    }
    // Freeing the result lets the kept statement run again.
    mysql_stmt_free_result(stmt);
    // A procedure's call ends with a status of its own; read past any further sets.
    while (mysql_stmt_more_results(stmt)) {
        const int next = mysql_stmt_next_result(stmt);
        if (next > 0) {
            o.error = stmtError(stmt, QStringLiteral("Unable to execute statement"));
            drop(sql);
            return o;
        }
        if (next < 0)
            break;
        // A further result set is stored and then freed, which discards it.
        if (mysql_stmt_field_count(stmt) > 0)
            mysql_stmt_store_result(stmt);
        mysql_stmt_free_result(stmt);
    }
    o.query = QSqlQuery(new HeldResult(m_driver, record, std::move(rows), select, affected, insertId));
    o.ok = true;
    return o;
}

std::shared_ptr<const FetchedRows> fetchedRows(const QSqlQuery &query)
{
    // Only queries built here have held rows; the rows are shared with the caller, not copied, and
    // any other query gives null.
    const auto *held = dynamic_cast<const HeldResult *>(query.result());
    return held ? held->rows() : nullptr;
}

} // namespace data
