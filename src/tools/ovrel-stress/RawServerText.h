#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace stress {

/// The part of a message told to a user that comes from the server or the
/// client library instead of the program's own words (a server's error
/// sentence, the driver's, an error code in their forms); empty when the
/// message is plain.
inline QString rawServerText(const QString &message)
{
    // Sentences and their pieces as the server, the cluster provider and
    // the client library write them.
    static const QStringList fragments = {
        QStringLiteral("QMYSQL"), QStringLiteral("Unable to execute"), QStringLiteral("Unable to prepare"),
        QStringLiteral("Unable to fetch"), QStringLiteral("Unable to store"), QStringLiteral("Unable to begin"),
        QStringLiteral("Unable to commit"), QStringLiteral("Unable to rollback"), QStringLiteral("Unable to bind"),
        QStringLiteral("Unable to connect"), QStringLiteral("Unable to reset"),
        QStringLiteral("Lost connection to"), QStringLiteral("has gone away"), QStringLiteral("Can't connect"),
        QStringLiteral("Connection was killed"), QStringLiteral("Query execution was interrupted"),
        QStringLiteral("Server shutdown"), QStringLiteral("Commands out of sync"),
        QStringLiteral("provider status"), QStringLiteral("Primary Component"),
        QStringLiteral("streaming replication"), QStringLiteral("WSREP"), QStringLiteral("Galera"),
        QStringLiteral("Deadlock found"), QStringLiteral("try restarting transaction"),
        QStringLiteral("Lock wait timeout"), QStringLiteral("Duplicate entry"), QStringLiteral("doesn't exist"),
        QStringLiteral("SQL syntax"), QStringLiteral("MariaDB"), QStringLiteral("MySQL server"),
        QStringLiteral("SQLSTATE"), QStringLiteral("errno"),
    };
    for (const QString &f : fragments)
        if (message.contains(f))
            return f;
    // An error code as the server and the client library print it:
    // "ERROR 1180 (HY000)", "Error 2013", "(1213)", "[1047]", "#40001".
    static const QRegularExpression code(QStringLiteral(
        R"((\berror\s*:?\s*\d{4}\b)|([(\[]\s*[12]\d{3}\s*[)\]])|(#[0-9A-Z]{5}\b)|(\((HY|08|23|40|42|XA)[0-9A-Z]{3}\)))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = code.match(message);
    return m.hasMatch() ? m.captured(0) : QString();
}

} // namespace stress
