#pragma once

#include "requests/RequestsLogic.h"
#include "ui/common/ThemeValues.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>

namespace requests {

/// The request form as a vertical grid: one row per field of the request,
/// its caption in the row header, the value in the one column.
class RequestFieldsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// The raw value of a row (ids, numbers, letters), beside the shown text.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit RequestFieldsModel(QObject *parent = nullptr);

    /// Puts in the values of a request (columns by name); the rest empty.
    void setValues(const QVariantMap &values);
    QVariantMap values() const { return m_values; }
    QVariant value(const QString &field) const { return m_values.value(field); }
    void setValue(const QString &field, const QVariant &value);

    /// The row of a column; -1 when the form has none.
    int rowOf(const QString &field) const;
    const RequestField &fieldAt(int row) const { return requestFields().at(row); }

    /// No row can be edited.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    /// The look-ups: categories and users by id, the country names.
    void setCategories(const QList<std::pair<int, QString>> &categories);
    QList<std::pair<int, QString>> categories() const { return m_categories; }
    void setUserNames(const QHash<int, QString> &names);
    void setCountries(const QStringList &countries);
    QStringList countries() const { return m_countries; }

    /// The caption styles of the required rows: `missing` ones are marked.
    void setTheme(const ui::ThemeValues &theme) { m_theme = theme; }
    void markMissing(const QStringList &missing);
    bool isMarkedMissing(const QString &field) const { return m_marked && m_missing.contains(field); }

    /// The shown text of a value of a row.
    QString displayText(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QVariantMap m_values;
    bool m_readOnly = false;
    QList<std::pair<int, QString>> m_categories;
    QHash<int, QString> m_userNames;
    QStringList m_countries;
    ui::ThemeValues m_theme;
    QSet<QString> m_missing;
    bool m_marked = false;
};

/// "€ 1,234.50": the price with two decimals, or the three or four it holds.
QString moneyText(const QVariant &value);

/// The editors of the form's rows, each within its column's width.
class RequestFieldDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit RequestFieldDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    /// The editor open now, if any.
    QWidget *openEditor() const { return m_editor; }

private:
    mutable QPointer<QWidget> m_editor;
};

/// The grid of the form: captions 301 pixels wide, Enter and Tab go to the
/// next row, the memo rows 80 pixels high.
class RequestGridView : public QTableView
{
    Q_OBJECT

public:
    explicit RequestGridView(QWidget *parent = nullptr);

    void setFieldsModel(RequestFieldsModel *model);
    /// Takes over what an open editor holds, and closes it.
    void commitOpenEditor();
    /// Hides or shows the row of a column.
    void setFieldHidden(const QString &field, bool hidden);
    void focusField(const QString &field);
    RequestFieldDelegate *fieldDelegate() const { return m_delegate; }

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    RequestFieldsModel *m_model = nullptr;
    RequestFieldDelegate *m_delegate = nullptr;
};

} // namespace requests
