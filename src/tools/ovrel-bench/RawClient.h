#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mysql.h>

/// A connection through the MariaDB C API itself, without Qt: the limit the
/// program is measured against. Rows are fetched whole and every field is
/// touched, as a program that shows them must.
class RawClient
{
public:
    struct Options {
        QString socket;
        QString host = QStringLiteral("127.0.0.1");
        int port = 0;
        QString user;
        QString password;
        QString database;
        bool compress = false;   ///< the program's connection compresses
        bool foundRows = false;  ///< and counts matched rows
    };

    RawClient() = default;
    ~RawClient();
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connect(const Options &options);
    void close();
    bool isOpen() const { return m_mysql != nullptr; }
    QString error() const { return m_error; }

    /// Runs one statement; its rows are read whole. Returns the number of
    /// rows read (or changed), -1 on failure with error().
    qint64 exec(const QByteArray &sql);
    qint64 exec(const QString &sql) { return exec(sql.toUtf8()); }

    /// The first field of the first row as text; empty on failure.
    QString scalar(const QString &sql);
    /// Every row, fields as text (NULL as a null QString).
    QList<QStringList> rows(const QString &sql);

    /// A value written as an SQL text literal for this connection.
    QByteArray quoted(const QString &text);

    /// Bytes a read fetched last (sum of field lengths).
    qint64 lastBytes() const { return m_lastBytes; }

private:
    MYSQL *m_mysql = nullptr;
    QString m_error;
    qint64 m_lastBytes = 0;
};
