#pragma once

#include "admin/UsersLogic.h"
#include "ui/common/ThemeRule.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

namespace data {
class Dataset;
class DatasetModel;
}

namespace admin {

/// The users grid's columns over the rows of dbUsers: the shown fields in
/// their order, with captions and display texts. Edits are handed to the
/// screen, which writes them through the users logic.
class UserGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column {
        QString objectName;
        QString field;
        QString caption;
    };
    using Editable = std::function<bool(int row, const QString &field)>;
    using Write = std::function<bool(int row, const QString &field, const QVariant &value)>;

    explicit UserGridModel(data::DatasetModel *source, QObject *parent = nullptr);

    static QList<Column> columns();
    int columnOf(const QString &field) const;
    QString fieldOf(int column) const;
    data::Dataset *dataset() const;

    /// Names shown for the home region ids, pseudo entries included.
    void setRegionNames(const QList<std::pair<int, QString>> &names);
    QList<std::pair<int, QString>> regionNames() const { return m_regionNames; }
    void setCaption(const QString &field, const QString &caption);
    void setEditable(Editable editable) { m_editable = std::move(editable); }
    void setWrite(Write write) { m_write = std::move(write); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QPointer<data::DatasetModel> m_source;
    QList<Column> m_columns;
    QList<std::pair<int, QString>> m_regionNames;
    Editable m_editable;
    Write m_write;
};

/// The shipped-from address as a vertical grid: one row per field of the
/// current row of dbAddressFrom.
class AddressFieldsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Field {
        QString field;
        QString caption;
    };
    using Write = std::function<bool(const QString &field, const QVariant &value)>;

    explicit AddressFieldsModel(data::Dataset *dataset, QObject *parent = nullptr);

    static QList<Field> fields();
    QString fieldOf(int row) const;
    data::Dataset *dataset() const { return m_dataset; }
    void setReadOnly(bool readOnly);
    void setWrite(Write write) { m_write = std::move(write); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    bool hasRow() const;

    QPointer<data::Dataset> m_dataset;
    bool m_readOnly = true;
    Write m_write;
};

/// The focused user's rights per region ("Shop", "View Only"), sorted by
/// region name. A click is handed to the screen, which stores it and gives
/// back the rights as now stored.
class RegionRightsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum ColumnIndex { ShopColumn = 0, ViewColumn = 1, RegionColumn = 2 };
    using Change = std::function<void(int regionId, RegionRightKind kind, bool on)>;

    explicit RegionRightsModel(QObject *parent = nullptr);

    void setRights(const QList<RegionRight> &rows);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setChange(Change change) { m_change = std::move(change); }
    const RegionRight &right(int row) const { return m_rows.at(row); }
    int rowOf(int regionId) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QList<RegionRight> m_rows;
    bool m_readOnly = true;
    Change m_change;
};

/// Editors of the users grid and the address grid: text limited to the
/// column's width, a number box for the top category and pick lists for the
/// home region and the role that store the choice as soon as it is made;
/// rows painted in the theme's grid colours.
class UserEditDelegate : public ui::ThemedItemDelegate
{
    Q_OBJECT

public:
    /// field of an index and the dataset whose column widths limit the text
    using FieldOf = std::function<QString(const QModelIndex &)>;
    UserEditDelegate(const ui::ThemeValues &theme, data::Dataset *dataset, FieldOf fieldOf,
                     QObject *parent = nullptr);

    /// Pick-list entries (stored value, shown text) for a field.
    void setChoices(const QString &field, const QList<std::pair<QVariant, QString>> &choices);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QPointer<data::Dataset> m_dataset;
    FieldOf m_fieldOf;
    QHash<QString, QList<std::pair<QVariant, QString>>> m_choices;
};

} // namespace admin
