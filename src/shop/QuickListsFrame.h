#pragma once

#include "ui/common/QelFrame.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QTableView>

class QLabel;
class QPushButton;

namespace data {
class Dataset;
class TMainData;
}

namespace orders {

/// A read-only table model that follows a dataset's rows through every
/// re-read, insert and delete.
class DatasetRowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DatasetRowsModel(data::Dataset *rows, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

protected:
    /// A field of a row; null when the dataset has no such field.
    QVariant field(int row, const char *name) const;

private:
    QPointer<data::Dataset> m_rows;
};

/// The user's quicklists (`dbQuickLists`) as a grid: "Name Quicklist" and
/// "Permanent" as a check box, ticked for 'Y'.
class QuickListsModel : public DatasetRowsModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, PermanentColumn, ColumnCount };
    explicit QuickListsModel(data::Dataset *lists, QObject *parent = nullptr);

    /// Only the name column, headed "Existing Quicklists" (the save dialog).
    void setNamesOnly(bool only);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool m_namesOnly = false;
};

/// The lines of the current quicklist (`dbQuickListItems`): `sku` and
/// `quantity`, the description as a preview line under each row.
class QuickListItemsModel : public DatasetRowsModel
{
    Q_OBJECT

public:
    enum Column { SkuColumn, QuantityColumn, ColumnCount };
    static constexpr int DescriptionRole = Qt::UserRole + 1;
    explicit QuickListItemsModel(data::Dataset *items, QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
};

/// A grid whose rows carry their description as a preview line.
class PreviewGrid : public QTableView
{
    Q_OBJECT

public:
    PreviewGrid(int previewRole, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_previewRole;
};

/// The quicklists tab: the user's quicklists and the lines of the focused
/// one, with renaming, deleting a line and deleting a list. Changes go
/// through the quicklist logic; the shared quicklist datasets are re-read
/// afterwards, so the shop's selector follows.
class TfrmQuickLists : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    static QString key() { return QStringLiteral("QuickLists"); }
    static QString title() { return QStringLiteral("QuickLists"); }

    explicit TfrmQuickLists(QWidget *parent = nullptr);
    TfrmQuickLists(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmQuickLists() override;

    void Initialize() override;

    QuickListsModel *listModel() const { return m_lists; }
    QuickListItemsModel *itemModel() const { return m_items; }

    QLabel *cxLabel1 = nullptr;
    QTableView *QuicklistView = nullptr;
    QLabel *cxLabel2 = nullptr;
    PreviewGrid *QuickListItemView = nullptr;
    QPushButton *btnDeleteQuicklist = nullptr;
    QPushButton *cxButton1 = nullptr;  ///< "Edit Name"
    QPushButton *btnDeleteLines = nullptr;

public slots:
    void btnDeleteQuicklistClick();
    void cxButton1Click();
    void btnDeleteLinesClick();

private:
    void build();
    int userId() const;
    QString options() const;
    /// Re-reads the lists (keeping the current one) and its lines.
    void reread();
    void syncGrids();

    data::TMainData &m_md;
    QuickListsModel *m_lists = nullptr;
    QuickListItemsModel *m_items = nullptr;
};

} // namespace orders
