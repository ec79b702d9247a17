/*
 * Runs single statements and stored-procedure calls through a Connection, and throws DataError
 * with the object's name when one fails. Command binds only the named placeholders found in its
 * text, from values set earlier. StoredProc maps its IN parameters to positional placeholders and,
 * when it has an OUT parameter, reads it back with a second statement on the same session.
 */
#include "data/Command.h"

#include "data/Connection.h"
#include "data/SqlText.h"

#include <QSqlQuery>

namespace data {

Command::Command(Connection *connection, const QString &name, const QString &sql, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_sql(sql)
{
    setObjectName(name);
}

int Command::execute()
{
    if (m_sql.trimmed().isEmpty())
        throw DataError(name(), QStringLiteral("no statement"));
    QVariantMap values;
    // Only placeholders found in the text are bound: one never set binds as a null QVariant, and
    // parameters the text does not use are ignored.
    for (const QString &p : SqlText::placeholderNames(m_sql))
        values.insert(p, m_params.value(p));
    StatementResult r = m_connection->run(m_sql, values, m_kind);
    if (!r)
        throw DataError(name(), r.error);
    return r.query.numRowsAffected();
}

int Command::execute(const QString &sql, const QVariantMap &values)
{
    // The stored text and parameters are replaced, so a later execute() without arguments repeats
    // this statement.
    m_sql = sql;
    m_params = values;
    return execute();
}

StoredProc::StoredProc(Connection *connection, const QString &name, const QString &procedure,
                       const QStringList &inParams, const QString &outParam, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_procedure(procedure)
    , m_inParams(inParams)
    , m_outParam(outParam)
{
    setObjectName(name);
    Q_ASSERT(SqlText::isIdentifier(procedure));
    Q_ASSERT(outParam.isEmpty() || SqlText::isIdentifier(outParam));
}

void StoredProc::setParam(const QString &name, const QVariant &value)
{
    Q_ASSERT(m_inParams.contains(name));
    m_values.insert(name, value);
}

void StoredProc::execute()
{
    QStringList args;
    QVariantMap values;
    for (int i = 0; i < m_inParams.size(); ++i) {
        // For inParams {"id","qty"} the call gets ":p0, :p1", bound to the values setParam stored
        // under "id" and "qty".
        args << QStringLiteral(":p%1").arg(i);
        values.insert(QStringLiteral("p%1").arg(i), m_values.value(m_inParams.at(i)));
    }
    const QString variable = QStringLiteral("@out_") + m_outParam;
    if (!m_outParam.isEmpty())
        args << variable;
    const QString call = QStringLiteral("CALL %1(%2)").arg(m_procedure, args.join(QStringLiteral(", ")));
    StatementResult r = m_connection->run(call, values, StatementKind::Write);
    if (!r)
        throw DataError(name(), r.error);
    // Cleared before the read so that a failed call keeps no value from an earlier one.
    m_out = QVariant();
    if (m_outParam.isEmpty())
        return;
    // The OUT value lives in a variable of the session that made the call.
    StatementResult out = m_connection->run(QStringLiteral("SELECT CAST(%1 AS SIGNED)").arg(variable), {},
                                            StatementKind::SessionRead);
    if (!out)
        throw DataError(name(), out.error);
    // With no row or a SQL NULL, m_out stays null.
    if (out.query.next() && !out.query.value(0).isNull())
        m_out = out.query.value(0).toLongLong();
}

} // namespace data
