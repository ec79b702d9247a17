#pragma once

#include "data/DataError.h"
#include "data/RowStore.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace data {

class Connection;

/// What a named dataset of the data module is.
enum class DatasetKind { Query, Table, MemTable };

/// A field of an in-memory table.
struct MemField {
    QString name;
    QMetaType::Type type = QMetaType::QString;
    int width = -1;  ///< characters for text fields
};

/// Options of Dataset::locate.
struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  ///< text fields: the row value starts with the search text
};

/// A named query with its rows held in memory and one current row, the
/// workhorse every screen reads and edits through.
///
/// Statements use named ":name" parameters; a screen narrows a shared query
/// with setFilter (a condition with bound values of its own, AND-ed into the
/// statement's WHERE). Editing writes parametrised UPDATE / INSERT / DELETE
/// statements on the update table. Every statement goes through
/// Connection::run; failures throw DataError.
class Dataset : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    /// A query (or table) on `connection`.
    Dataset(Connection *connection, const QString &name, DatasetKind kind = DatasetKind::Query,
            QObject *parent = nullptr);
    /// An in-memory table with the given fields, kept ordered by `sortFields`.
    Dataset(const QString &name, const QList<MemField> &fields, const QStringList &sortFields = {},
            QObject *parent = nullptr);
    ~Dataset() override;

    QString name() const { return objectName(); }
    DatasetKind kind() const { return m_kind; }
    Connection *connection() const { return m_connection; }

    // --- statement, parameters, filter -------------------------------------
    /// Replaces the statement; an open dataset is closed.
    void setSql(const QString &sql);
    /// Replaces the statement from the next read on; an open dataset keeps
    /// the rows it holds until then (a statement that gives the same rows).
    void setSqlForNextRead(const QString &sql) { m_sql = sql; }
    QString sql() const { return m_sql; }
    /// The statement as sent: filter and master link AND-ed in.
    QString effectiveSql() const;

    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name); }
    QVariantMap params() const { return m_params; }
    /// Sets one parameter, then re-reads when open or opens when closed.
    void setParamAndRequery(const QString &name, const QVariant &value);

    /// Narrows the rows by `condition`, whose ":name" placeholders take
    /// `values` (never pasted). Re-reads when open. An empty condition clears.
    void setFilter(const QString &condition, const QVariantMap &values = {});
    void clearFilter() { setFilter(QString()); }
    QString filter() const { return m_filter; }
    bool isFiltered() const { return !m_filter.isEmpty(); }

    /// Sends the read that this filter will make now, without waiting for
    /// its reply (Connection::sendAhead): setFilter() with the same filter,
    /// or open() once it is set, takes that reply, so that the server works
    /// while the caller goes on. Nothing changes here until then.
    void sendAhead(const QString &condition, const QVariantMap &values = {});

    /// Orders the rows in memory (in-memory tables keep this order on post).
    void setSortFields(const QStringList &fields);

    // --- open / close ------------------------------------------------------
    void open();
    void close();
    /// Re-reads the rows, keeping the current row by its key where it can.
    void refresh();
    /// refresh() when open, open() when closed.
    void requery();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    // --- rows and the current row ------------------------------------------
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int fieldCount() const { return m_fields.count(); }
    QStringList fieldNames() const;
    QString fieldName(int column) const { return m_fields.fieldName(column); }
    /// -1 when there is no such field (names compare without letter case).
    int fieldIndex(const QString &field) const;
    bool hasField(const QString &field) const { return fieldIndex(field) >= 0; }
    QSqlRecord record() const { return m_fields; }

    /// 0-based current row; -1 when empty.
    int recNo() const { return m_current; }
    bool setRecNo(int row);
    void first();
    void last();
    void next();
    void prior();
    /// True after next() ran past the last row (or when empty).
    bool eof() const { return m_eof; }
    /// True after prior() ran before the first row (or when empty).
    bool bof() const { return m_bof; }

    /// A field of the current row (the edit buffer while editing).
    QVariant value(const QString &field) const;
    QVariant value(int row, int column) const;
    /// Moves to the first row whose fields equal the values; a miss keeps
    /// the current row and returns false.
    bool locate(const QStringList &fields, const QVariantList &values, LocateOptions options = {});
    bool locate(const QString &field, const QVariant &value, LocateOptions options = {});

    // --- editing -----------------------------------------------------------
    /// The table that edits are written to, and its key fields (an entry may
    /// be qualified, `p.product_id`, for the re-read condition of a join).
    /// Without key fields the table's primary key is used; a table without
    /// one is matched on all of its columns.
    void setUpdateTable(const QString &table, const QStringList &keyFields = {});
    QString updateTable() const { return m_table; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    void edit();
    /// Adds an empty row at the end and makes it current.
    void append();
    /// Sets a field of the edit buffer (starts edit() in browse state).
    void setValue(const QString &field, const QVariant &value);
    /// Writes the edit buffer; an appended row gets its new auto-increment
    /// id. Navigation while editing posts first. An edit whose row is gone
    /// (no row matched) throws rowGoneText() after re-reading the row. Rows
    /// posted inside a unit that is not stored are read again when it ends.
    void post();
    /// The error of a post whose row another user deleted meanwhile.
    static QString rowGoneText();
    void cancel();
    /// Deletes the current row in the table and from the rows.
    void deleteRecord();
    /// The auto-increment id of the last appended row.
    QVariant lastInsertId() const { return m_lastInsertId; }

    /// Re-reads the current row by its key (one statement); a row that is
    /// gone is removed and false returned.
    bool refreshRecord();

    /// Characters a field holds (-1 when not a text field or unknown), for
    /// the maximum length of editors.
    int columnWidth(const QString &field) const;

    // --- master / detail ---------------------------------------------------
    /// This dataset re-reads whenever the master's current row moves: each
    /// detail field equals the master field. A detail field named like a
    /// ":name" placeholder of the statement binds it; otherwise the
    /// equality is AND-ed in as a condition. No fields: no narrowing.
    void setMaster(Dataset *master, const QStringList &masterFields, const QStringList &detailFields);
    Dataset *master() const { return m_master; }

signals:
    void aboutToReset();
    void reset();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged();

private:
    struct TableColumn {
        int width = -1;
        bool key = false;
        bool autoIncrement = false;
    };

    void fetch(int keepRowByKey);
    void notePostedInUnit();
    void unitEnded(int outcome);
    void replaceRows(const QSqlRecord &fields, RowStore rows, int target);
    void setCurrent(int row);
    void setState(State state);
    void postIfEditing();
    QVariantMap boundValues(const QString &sql) const;
    /// The statement and its values as they would be with this filter.
    QString effectiveSql(const QString &filter) const;
    QVariantMap boundValues(const QString &sql, const QVariantMap &filterValues) const;
    QString linkCondition() const;
    QVariantMap linkValues() const;
    void masterMoved();
    void loadTableInfo() const;
    QStringList keyColumns() const;
    QString keyExpression(const QString &keyField) const;
    void sortRows();
    int sortedPosition(const QVariantList &row) const;
    QVariant coerce(int column, const QVariant &value) const;
    [[noreturn]] void fail(const QString &message) const;
    [[noreturn]] void fail(const QSqlError &error) const;

    Connection *m_connection = nullptr;
    DatasetKind m_kind;
    QString m_sql;
    QVariantMap m_params;
    QString m_filter;
    QVariantMap m_filterValues;
    QStringList m_sortFields;

    State m_state = State::Inactive;
    QSqlRecord m_fields;
    QHash<QString, int> m_fieldIndex;  // lower-case name -> column
    RowStore m_rows;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;

    QVariantList m_buffer;
    QList<bool> m_changed;
    QVariant m_lastInsertId;
    bool m_postedInUnit = false;
    QString m_table;
    QStringList m_keyFields;
    bool m_readOnly = false;
    mutable bool m_tableInfoLoaded = false;
    mutable QHash<QString, TableColumn> m_tableColumns;  // lower-case column name
    QHash<QString, int> m_memWidths;

    Dataset *m_master = nullptr;
    QStringList m_masterFields;
    QStringList m_detailFields;
    QList<Dataset *> m_details;
    QVariantList m_linkedValues;
};

} // namespace data
