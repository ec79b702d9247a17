#pragma once

#include "data/ErrorText.h"

#include <QSqlError>
#include <QString>

#include <stdexcept>

namespace data {

/// A statement of the dataset layer failed (or a dataset was used wrongly).
/// Callers that open optional tables catch it and check missingTable().
/// message() is what a user may be told: for a failed statement the plain
/// words of its error (never the server's sentence, which sqlError() keeps).
class DataError : public std::runtime_error
{
public:
    /// The program's own message, already plain.
    DataError(const QString &dataset, const QString &message)
        : DataError(dataset, message, QSqlError(), 0)
    {
    }

    /// A statement failed: the message is the plain words of its error.
    DataError(const QString &dataset, const QSqlError &sqlError)
        : DataError(dataset, plainErrorSentence(sqlError), sqlError, 0)
    {
    }

    /// A statement failed in a step the caller names: "context: plain words".
    DataError(const QString &dataset, const QString &context, const QSqlError &sqlError)
        : DataError(dataset, context + QStringLiteral(": ") + plainErrorText(sqlError), sqlError, 0)
    {
    }

    QString dataset() const { return m_dataset; }
    QString message() const { return m_message; }
    QSqlError sqlError() const { return m_sqlError; }
    /// The server's error number (1146 for a table that does not exist).
    int serverErrorCode() const { return m_sqlError.nativeErrorCode().toInt(); }
    bool missingTable() const { return serverErrorCode() == 1146; }

private:
    DataError(const QString &dataset, const QString &message, const QSqlError &sqlError, int)
        : std::runtime_error((dataset.isEmpty() ? message : dataset + QStringLiteral(": ") + message)
                                 .toStdString())
        , m_dataset(dataset)
        , m_message(message)
        , m_sqlError(sqlError)
    {
    }

    QString m_dataset;
    QString m_message;
    QSqlError m_sqlError;
};

} // namespace data
