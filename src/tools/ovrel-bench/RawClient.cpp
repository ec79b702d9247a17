/*
 * Wraps one MariaDB C API handle. connect() opens it with the caller's options, and exec() runs a
 * statement and reads every result set down to its last field. rows() and scalar() return results
 * as text, and quoted() escapes a value for this handle's character set. A failed call stores the
 * server's message in m_error and returns -1, an empty list or false. A failed connect also frees
 * the handle, and close() may be called again on a closed client.
 */
#include "RawClient.h"

RawClient::~RawClient()
{
    close();
}

bool RawClient::connect(const Options &o)
{
    // Drops any earlier handle first, so a second connect never leaves the old one open.
    close();
    m_mysql = mysql_init(nullptr);
    if (!m_mysql) {
        m_error = QStringLiteral("mysql_init failed");
        return false;
    }
    unsigned int timeout = 30;
    // A server that does not answer fails the connect after 30 seconds.
    mysql_options(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    if (o.compress)
        mysql_options(m_mysql, MYSQL_OPT_COMPRESS, nullptr);
    mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // CLIENT_MULTI_RESULTS lets one statement return several result sets, which exec() and rows()
    // walk with mysql_next_result.
    unsigned long flags = CLIENT_MULTI_RESULTS;
    if (o.foundRows)
        flags |= CLIENT_FOUND_ROWS;
    const QByteArray host = o.host.toUtf8(), user = o.user.toUtf8(), password = o.password.toUtf8(),
                     db = o.database.toUtf8(), socket = o.socket.toUtf8();
    // With a socket the host is passed as "localhost", the host name for which the C API uses the
    // socket path. An empty password or database goes as null, meaning none.
    if (!mysql_real_connect(m_mysql, o.socket.isEmpty() ? host.constData() : "localhost", user.constData(),
                            o.password.isEmpty() ? nullptr : password.constData(),
                            o.database.isEmpty() ? nullptr : db.constData(), unsigned(o.port),
                            o.socket.isEmpty() ? nullptr : socket.constData(), flags)) {
        m_error = QString::fromUtf8(mysql_error(m_mysql));
        // The handle is freed on failure, so isOpen() is false afterwards.
        mysql_close(m_mysql);
        m_mysql = nullptr;
        return false;
    }
    return true;
}

void RawClient::close()
{
    if (m_mysql)
        mysql_close(m_mysql);
    m_mysql = nullptr;
}

qint64 RawClient::exec(const QByteArray &sql)
{
    // Reset first, so a failed call reports zero bytes.
    m_lastBytes = 0;
    if (!m_mysql) {
        m_error = QStringLiteral("not connected");
        return -1;
    }
    if (mysql_real_query(m_mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
        m_error = QString::fromUtf8(mysql_error(m_mysql));
        return -1;
    }
    qint64 count = 0;
    // Counts rows read from each result set, and affected rows for a statement without one:
    // "UPDATE … ; SELECT …" changing 3 rows and returning 2 gives 5.
    do {
        MYSQL_RES *res = mysql_store_result(m_mysql);
        if (res) {
            const unsigned int fields = mysql_num_fields(res);
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                const unsigned long *lengths = mysql_fetch_lengths(res);
                // NULL fields add no bytes; the lengths of the others are summed.
                for (unsigned int f = 0; f < fields; ++f)
                    if (row[f])
                        m_lastBytes += qint64(lengths[f]);
                ++count;
            }
            mysql_free_result(res);
        } else if (mysql_field_count(m_mysql) == 0) {
            count += qint64(mysql_affected_rows(m_mysql));
        } else {
            m_error = QString::fromUtf8(mysql_error(m_mysql));
            return -1;
        }
    } while (mysql_next_result(m_mysql) == 0);
    return count;
}

QList<QStringList> RawClient::rows(const QString &sql)
{
    QList<QStringList> out;
    if (!m_mysql)
        return out;
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(m_mysql, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
        m_error = QString::fromUtf8(mysql_error(m_mysql));
        return out;
    }
    MYSQL_RES *res = mysql_store_result(m_mysql);
    // A statement without a result set gives an empty list.
    if (!res)
        return out;
    const unsigned int fields = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long *lengths = mysql_fetch_lengths(res);
        QStringList values;
        for (unsigned int f = 0; f < fields; ++f)
            values << (row[f] ? QString::fromUtf8(row[f], qsizetype(lengths[f])) : QString());
        out << values;
    }
    mysql_free_result(res);
    // Drains any further result sets; the connection refuses the next command while unread results
    // remain.
    while (mysql_next_result(m_mysql) == 0) {
        if (MYSQL_RES *more = mysql_store_result(m_mysql))
            mysql_free_result(more);
    }
    return out;
}

QString RawClient::scalar(const QString &sql)
{
    const QList<QStringList> r = rows(sql);
    // An empty result or an empty first row gives a null QString, as a failure does.
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

QByteArray RawClient::quoted(const QString &text)
{
    const QByteArray in = text.toUtf8();
    // mysql_real_escape_string needs 2n+1 bytes for n input bytes, plus two for the quotes. For
    // "ab" the buffer is 7 bytes, n is 2, and the result is resized to 3 and ends as 'ab'.
    QByteArray out(in.size() * 2 + 3, Qt::Uninitialized);
    out[0] = '\'';
    const unsigned long n = mysql_real_escape_string(m_mysql, out.data() + 1, in.constData(),
                                                     static_cast<unsigned long>(in.size()));
    out.resize(qsizetype(n) + 1);
    out += '\'';
    return out;
}
