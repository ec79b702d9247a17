#pragma once

#include "reports/ExternalProductsLogic.h"
#include "ui/common/QelFrame.h"

#include <QAbstractTableModel>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace data {
class TMainData;
}

namespace ui {
class OptionalDateEdit;
}

namespace reports {

/// The accounts of the look-up box: one column, "Account".
class SupplierAccountModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setAccounts(const QList<SupplierAccount> &accounts);
    const QList<SupplierAccount> &accounts() const { return m_accounts; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<SupplierAccount> m_accounts;
};

/// The sent lines of `GridVerstuurd`, values in their own types so the
/// export writes numbers and dates as such.
class SentLinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { OrderReference, OrderDate, Quantity, ProductName, ProductSku, ThirdPartySku, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setLines(const QList<SentLine> &lines);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<SentLine> m_lines;
};

/// "External Products Report": the order lines sent to one outside supplier
/// account in a period of days, with their export to Excel.
class TfrmExternalProductsreport : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    static QString key() { return QStringLiteral("ExternalProductsReport"); }
    static QString title() { return QStringLiteral("External Products Report"); }

    explicit TfrmExternalProductsreport(QWidget *parent = nullptr);
    TfrmExternalProductsreport(data::TMainData &md, QWidget *parent = nullptr);

    void Initialize() override;

    QComboBox *AccountEdit = nullptr;
    ui::OptionalDateEdit *BeginEdit = nullptr;
    ui::OptionalDateEdit *EndEdit = nullptr;
    QPushButton *btnExport = nullptr;
    QTableView *GridVerstuurd = nullptr;

    SupplierAccountModel *accountModel() const { return m_accounts; }
    SentLinesModel *linesModel() const { return m_lines; }

    /// Reads the lines when an account and both dates are chosen; the export
    /// is enabled only when that gave rows.
    void check();

public slots:
    void btnExportClick();

private:
    data::TMainData &m_md;
    SupplierAccountModel *m_accounts = nullptr;
    SentLinesModel *m_lines = nullptr;
};

} // namespace reports
