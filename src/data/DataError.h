#pragma once

#include <QSqlError>
#include <QString>

#include <stdexcept>

namespace data {

/// A statement of the dataset layer failed (or a dataset was used wrongly).
/// Callers that open optional tables catch it and check missingTable().
class DataError : public std::runtime_error
{
public:
    DataError(const QString &dataset, const QString &message, const QSqlError &sqlError = {})
        : std::runtime_error((dataset.isEmpty() ? message : dataset + QStringLiteral(": ") + message)
                                 .toStdString())
        , m_dataset(dataset)
        , m_message(message)
        , m_sqlError(sqlError)
    {
    }

    QString dataset() const { return m_dataset; }
    QString message() const { return m_message; }
    QSqlError sqlError() const { return m_sqlError; }
    /// The server's error number (1146 for a table that does not exist).
    int serverErrorCode() const { return m_sqlError.nativeErrorCode().toInt(); }
    bool missingTable() const { return serverErrorCode() == 1146; }

private:
    QString m_dataset;
    QString m_message;
    QSqlError m_sqlError;
};

} // namespace data
