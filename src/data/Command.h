#pragma once

#include "data/Connection.h"
#include "data/DataError.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace data {

/// One statement that is executed, not read (MySQL command or script).
class Command : public QObject
{
    Q_OBJECT

public:
    Command(Connection *connection, const QString &name, const QString &sql = QString(),
            QObject *parent = nullptr);

    QString name() const { return objectName(); }
    void setSql(const QString &sql) { m_sql = sql; }
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value) { m_params.insert(name, value); }
    QVariantMap params() const { return m_params; }
    /// Write by default; a command that only reads (keep-alive) may be
    /// repeated after a lost connection.
    void setKind(StatementKind kind) { m_kind = kind; }

    /// Runs the statement with its parameters; the number of rows it changed.
    /// Throws DataError.
    int execute();
    /// Replaces statement and parameters, then runs it (the free command).
    int execute(const QString &sql, const QVariantMap &values = {});

private:
    Connection *m_connection;
    QString m_sql;
    QVariantMap m_params;
    StatementKind m_kind = StatementKind::Write;
};

/// A stored procedure called with IN parameters in a fixed order and at most
/// one OUT parameter, read back through a session variable as a signed
/// integer.
class StoredProc : public QObject
{
    Q_OBJECT

public:
    StoredProc(Connection *connection, const QString &name, const QString &procedure,
               const QStringList &inParams, const QString &outParam = QString(),
               QObject *parent = nullptr);

    QString name() const { return objectName(); }
    QString procedure() const { return m_procedure; }
    QStringList inParams() const { return m_inParams; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_values.value(name); }

    /// CALLs the procedure; with an OUT parameter a second statement reads
    /// it. Throws DataError.
    void execute();
    /// The OUT parameter of the last call (null when it was NULL).
    QVariant outValue() const { return m_out; }

private:
    Connection *m_connection;
    QString m_procedure;
    QStringList m_inParams;
    QString m_outParam;
    QVariantMap m_values;
    QVariant m_out;
};

} // namespace data
