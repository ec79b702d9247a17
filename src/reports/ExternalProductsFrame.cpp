/*
 * Builds the External Products Report screen: a combo box of supplier accounts, two optional
 * dates, a grid of sent order lines and an Excel export button. SupplierAccountModel feeds the
 * combo box, and SentLinesModel feeds both the grid and the export; the frame owns both models.
 * Initialize reloads the accounts through the main data's connection. Each user choice of account
 * and each date change runs check, which re-reads the lines and enables the export only when rows
 * came back. Both reads run inside guarded.
 */
#include "reports/ExternalProductsFrame.h"

#include "data/MainData.h"
#include "ui/common/FitColumns.h"
#include "ui/common/OptionalDateEdit.h"
#include "ui/common/XlsxExport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace reports {

void SupplierAccountModel::setAccounts(const QList<SupplierAccount> &accounts)
{
    // The reset pair makes the combo box and its popup drop every old row before the list is
    // replaced, so no view keeps an index into the old list.
    beginResetModel();
    m_accounts = accounts;
    endResetModel();
}

int SupplierAccountModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children, so any valid parent gets 0 rows.
    return parent.isValid() ? 0 : int(m_accounts.size());
}

int SupplierAccountModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant SupplierAccountModel::data(const QModelIndex &index, int role) const
{
    // Only the display role carries text, and an index out of range gives an empty QVariant. A row
    // shows SupplierAccount::text, which is the e-mail and sFTP joined, or empty for the NULL
    // entry.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole)
        return {};
    return m_accounts.at(index.row()).text();
}

QVariant SupplierAccountModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Account");
    return QAbstractTableModel::headerData(section, orientation, role);
}

void SentLinesModel::setLines(const QList<SentLine> &lines)
{
    // Same reset as for the accounts, so the grid and a later export both see only the new lines.
    beginResetModel();
    m_lines = lines;
    endResetModel();
}

int SentLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int SentLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SentLinesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const SentLine &l = m_lines.at(index.row());
    // Alignment and number format are answered before the display-role test, so only the quantity
    // column is right-aligned and carries the "#,##0" format for the sheet; 12345 then reads as
    // 12,345.
    if (role == Qt::TextAlignmentRole && index.column() == Quantity)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == ui::XlsxNumberFormatRole && index.column() == Quantity)
        return QStringLiteral("#,##0");
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case OrderReference: return l.customerRef;
    // An order without a header time gives an empty cell rather than an invalid date.
    case OrderDate: return l.orderDate.isValid() ? QVariant(l.orderDate) : QVariant();
    // Quantity stays an int, not text, so the export can write it as a number.
    case Quantity: return l.quantity;
    case ProductName: return l.name;
    case ProductSku: return l.sku;
    case ThirdPartySku: return l.externalSku;
    }
    return {};
}

QVariant SentLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The captions must stay in the order of the Column enum, because the section number indexes
    // this array directly.
    static const char *const captions[ColumnCount] = {"Order Reference", "Order date",  "Quantity",
                                                      "Product Name",    "Product SKU", "3rd party SKU"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(captions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Delegates to the main constructor with the process-wide main data instance.
TfrmExternalProductsreport::TfrmExternalProductsreport(QWidget *parent)
    : TfrmExternalProductsreport(*data::TMainData::instance(), parent)
{
}

// Both models have the frame as parent, so they are deleted with it.
TfrmExternalProductsreport::TfrmExternalProductsreport(data::TMainData &md, QWidget *parent)
    : TfrmQelFrame(parent)
    , m_md(md)
    , m_accounts(new SupplierAccountModel(this))
    , m_lines(new SentLinesModel(this))
{
    setObjectName(QStringLiteral("frmExternalProductsreport"));

    AccountEdit = new QComboBox(this);
    AccountEdit->setObjectName(QStringLiteral("AccountEdit"));
    // A table view as the popup shows the model's "Account" header above the list; it is parented
    // to the combo box.
    auto *accountList = new QTableView(AccountEdit);
    accountList->verticalHeader()->hide();
    accountList->horizontalHeader()->setStretchLastSection(true);
    accountList->setSelectionBehavior(QAbstractItemView::SelectRows);
    AccountEdit->setModel(m_accounts);
    AccountEdit->setView(accountList);
    AccountEdit->setMinimumContentsLength(30);
    AccountEdit->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Nothing is chosen at first, so check returns early until the person picks an account.
    AccountEdit->setCurrentIndex(-1);

    BeginEdit = new ui::OptionalDateEdit(this);
    BeginEdit->setObjectName(QStringLiteral("BeginEdit"));
    EndEdit = new ui::OptionalDateEdit(this);
    EndEdit->setObjectName(QStringLiteral("EndEdit"));
    for (ui::OptionalDateEdit *box : {BeginEdit, EndEdit})
        box->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));

    btnExport = new QPushButton(QStringLiteral("Export to Excel"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    // Stays off until check has loaded at least one line.
    btnExport->setEnabled(false);

    GridVerstuurd = new QTableView(this);
    GridVerstuurd->setObjectName(QStringLiteral("GridVerstuurd"));
    GridVerstuurd->setModel(m_lines);
    GridVerstuurd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridVerstuurd->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridVerstuurd->verticalHeader()->hide();
    // The product name takes what the other columns leave.
    new ui::FitColumns(GridVerstuurd, SentLinesModel::ProductName, 150);

    auto *criteria = new QGridLayout;
    auto addLabelled = [&](int row, const QString &caption, QWidget *box) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(box);
        criteria->addWidget(label, row, 0);
        criteria->addWidget(box, row, 1);
    };
    addLabelled(0, QStringLiteral("Email of FTP account :"), AccountEdit);
    addLabelled(1, QStringLiteral("From :"), BeginEdit);
    addLabelled(2, QStringLiteral("Until (included) :"), EndEdit);
    // The button sits on the row of the end date; column 3 stretches, so the criteria stay on the
    // left.
    criteria->addWidget(btnExport, 2, 2);
    criteria->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addWidget(GridVerstuurd, 1);
    // Room for the Back button in the bottom right corner.
    layout->addSpacing(40);

    // QComboBox::activated fires only on a user choice, not on setCurrentIndex, so the restore in
    // Initialize does not re-read the lines.
    connect(AccountEdit, &QComboBox::activated, this, [this] { check(); });
    // dateChanged fires on every edit of either date, so the lines are re-read as the person
    // changes a date.
    connect(BeginEdit, &QDateEdit::dateChanged, this, [this] { check(); });
    connect(EndEdit, &QDateEdit::dateChanged, this, [this] { check(); });
    connect(btnExport, &QPushButton::clicked, this, &TfrmExternalProductsreport::btnExportClick);
}

void TfrmExternalProductsreport::Initialize()
{
    guarded([this] {
        // The choice is remembered by its text and looked up again in the new list. An empty text
        // leaves the box unselected, and findText gives -1 when the text is gone.
        const QString chosen = AccountEdit->currentText();
        m_accounts->setAccounts(readSupplierAccounts(*m_md.MyConnection));
        AccountEdit->setCurrentIndex(chosen.isEmpty() ? -1 : AccountEdit->findText(chosen));
    });
}

void TfrmExternalProductsreport::check()
{
    // Disabled first, so every early return below leaves the export off.
    btnExport->setEnabled(false);
    const int row = AccountEdit->currentIndex();
    // The range test covers the -1 of an empty choice and any index beyond the current list.
    if (row < 0 || row >= m_accounts->accounts().size())
        return;
    const SupplierAccount account = m_accounts->accounts().at(row);
    // Neither the NULL entry nor an account whose joined text is empty is read, and both dates
    // must be filled.
    if (!account.usable() || BeginEdit->isEmpty() || EndEdit->isEmpty())
        return;
    // If the read throws, setLines is not reached and the button stays disabled as set above.
    guarded([&] {
        m_lines->setLines(readSentLines(*m_md.MyConnection, account, BeginEdit->date(), EndEdit->date()));
        btnExport->setEnabled(m_lines->rowCount() > 0);
    });
}

void TfrmExternalProductsreport::btnExportClick()
{
    // A cancelled save is reported in the result but is not shown as an error; only a real failure
    // reaches showError.
    const ui::XlsxExportResult result = ui::saveToExcel(this, *m_lines, QString());
    if (!result && !result.cancelled)
        showError(result.error);
}

} // namespace reports
