/*
 * Dialogs for delivery addresses: entering or editing one address, picking an external warehouse's
 * address, and copying the listed addresses to another user. The dialogs collect input and leave
 * reading and storing to AddressLogic, whose AddressOutcome carries success, a message and an id.
 * EditDeliveryAddress, ChooseExternalWarehouse and ShowCopyAddresses each run one dialog modally.
 * Afterwards they bring the shared dbAddress dataset of TMainData back in line by requerying or
 * refreshing it and moving to the affected row. FieldColumnsModel shows chosen dataset fields as
 * read-only table columns and passes the dataset's change signals on as model signals.
 */
#include "orders/AddressDialogs.h"

#include "data/DataError.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/LimitedEditors.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace orders {

namespace {

QPushButton *button(const QString &text, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QLabel *label(const QString &text, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

/// The theme's dialog look: status colour to gradient stop, themed buttons,
/// labels in the shop font.
void themeDialog(ui::GradientPanel *panel, const QList<QPushButton *> &buttons, const QList<QWidget *> &fonted)
{
    const ui::ThemeValues &theme = ui::currentTheme();
    panel->setColors(theme.ColorStatusStart.toQColor(), theme.ColorGradientStop.toQColor());
    for (QPushButton *b : buttons)
        ui::applyButtonTheme(b, theme);
    for (QWidget *w : fonted) {
        // Only the font family changes; size and weight stay, so the bold 20-pixel title keeps
        // both.
        QFont f = w->font();
        f.setFamily(theme.ShopFont);
        w->setFont(f);
    }
}

QString dataErrorText(const data::DataError &e)
{
    return e.message();
}

} // namespace

// --- FieldColumnsModel --------------------------------------------------------

FieldColumnsModel::FieldColumnsModel(data::Dataset *dataset, const QList<std::pair<QString, QString>> &fields,
                                     QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
    , m_fields(fields)
{
    // Each begin signal of the dataset is forwarded to its model counterpart and each end signal
    // to its matching end. This keeps every reset, insert and removal bracketed as views expect,
    // so the dataset must always emit the pair.
    connect(dataset, &data::Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataset, &data::Dataset::reset, this, [this] { endResetModel(); });
    connect(dataset, &data::Dataset::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataset, &data::Dataset::rowInserted, this, [this] { endInsertRows(); });
    connect(dataset, &data::Dataset::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataset, &data::Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    // A changed row repaints all of its columns. A row outside the current count, or a model with
    // no columns, emits nothing.
    connect(dataset, &data::Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int FieldColumnsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children, and with no dataset there are no rows.
    return parent.isValid() || !m_dataset ? 0 : m_dataset->rowCount();
}

int FieldColumnsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant FieldColumnsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index) || !m_dataset || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // The field is looked up by name on every call. A name the dataset lacks gives an empty cell,
    // and only the display and edit roles carry data.
    const int column = m_dataset->fieldIndex(m_fields.at(index.column()).first);
    return column < 0 ? QVariant() : m_dataset->value(index.row(), column);
}

QVariant FieldColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Horizontal headers show each field's caption; vertical headers count from 1, so row 0 shows
    // 1.
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_fields.size() ? QVariant(m_fields.at(section).second) : QVariant();
    return section + 1;
}

Qt::ItemFlags FieldColumnsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    // Cells can be selected but never edited.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

// --- TdlgNewAddress -------------------------------------------------------------

TdlgNewAddress::TdlgNewAddress(QWidget *owner, const QList<std::pair<QString, QString>> &countries)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgNewAddress"));
    setWindowTitle(QStringLiteral("New delivery Address"));
    resize(938, 518);
    // Every widget is created on Panel, which themeDialog later gives the theme's gradient.
    Panel = ui::addFillingPanel(this);

    cxLabel1 = label(QStringLiteral("New delivery Address"), Panel, QStringLiteral("cxLabel1"));
    QFont titleFont = cxLabel1->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(20);
    cxLabel1->setFont(titleFont);

    // Each line editor is limited to the width of the address column named by the second argument
    // of line().
    GridRef = line(QStringLiteral("GridRef"), QStringLiteral("address_type_name"));
    GridCompany = line(QStringLiteral("GridCompany"), QStringLiteral("company"));
    GridTitle = line(QStringLiteral("GridTitle"), QStringLiteral("title"));
    GridTitle->setPlaceholderText(QStringLiteral("Mr, Mrs, Dr."));
    GridLastName = line(QStringLiteral("GridLastName"), QStringLiteral("last_name"));
    GridFirstName = line(QStringLiteral("GridFirstName"), QStringLiteral("first_name"));
    GridMiddleName = line(QStringLiteral("GridMiddleName"), QStringLiteral("middle_name"));
    GridMiddleName->setPlaceholderText(QStringLiteral("van, van der, de"));
    GridAddress1 = line(QStringLiteral("GridAddress1"), QStringLiteral("address_1"));
    GridAddress2 = line(QStringLiteral("GridAddress2"), QStringLiteral("address_2"));
    GridZip = line(QStringLiteral("GridZip"), QStringLiteral("zip"));
    GridCity = line(QStringLiteral("GridCity"), QStringLiteral("city"));
    GridCountry = new QComboBox(Panel);
    GridCountry->setObjectName(QStringLiteral("GridCountry"));
    // A blank first entry with empty data stands for no country. The other entries show the
    // country name and carry its code as data.
    GridCountry->addItem(QString(), QString());
    for (const auto &[code, name] : countries)
        GridCountry->addItem(name, code);
    GridPhone = line(QStringLiteral("GridPhone"), QStringLiteral("phone_1"));
    GridFax = line(QStringLiteral("GridFax"), QStringLiteral("fax"));
    GridEmail = line(QStringLiteral("GridEmail"), QStringLiteral("user_email"));
    GridVat = line(QStringLiteral("GridVat"), QStringLiteral("extra_field_1"));
    GridSenderComment = new QPlainTextEdit(Panel);
    GridSenderComment->setObjectName(QStringLiteral("GridSenderComment"));
    GridSenderComment->setTabChangesFocus(true);
    GridSenderComment->setFixedHeight(60);
    // A memo has no length limit of its own: keep it to its column.
    connect(GridSenderComment, &QPlainTextEdit::textChanged, this, [this] {
        // The limit is read on each change, and longer text is cut to it. For example, with a
        // width of 255, a pasted text of 300 characters keeps its first 255. The blocker stops
        // setPlainText from re-entering this handler.
        const int width = addressColumnWidth(QStringLiteral("sendercomment"));
        const QString text = GridSenderComment->toPlainText();
        if (text.size() > width) {
            const QSignalBlocker blocker(GridSenderComment);
            GridSenderComment->setPlainText(text.left(width));
            GridSenderComment->moveCursor(QTextCursor::End);
        }
    });

    cxCheckBox1 = new QCheckBox(QStringLiteral("Keep address for permanent use (instead of onetime only)"), Panel);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    // A new address defaults to permanent; setValues sets the stored choice when editing.
    cxCheckBox1->setChecked(true);
    lblMandatory = label(QStringLiteral("* mandatory"), Panel, QStringLiteral("lblMandatory"));
    lblOneMandatory = label(QStringLiteral("+ at least one mandatory"), Panel, QStringLiteral("lblOneMandatory"));
    cxButton1 = button(QStringLiteral("Save"), Panel, QStringLiteral("cxButton1"));
    cxButton2 = button(QStringLiteral("Cancel / Undo"), Panel, QStringLiteral("cxButton2"));

    // Markers only label the rows, with "*" for mandatory and "+" for at least one of the marked
    // fields; the check itself runs in checkAddress when saving.
    struct Row {
        QString caption;
        QString marker;
        QWidget *editor;
    };
    const QList<Row> rows = {{QStringLiteral("Reference :"), QString(), GridRef},
                             {QStringLiteral("Company"), QStringLiteral("+"), GridCompany},
                             {QStringLiteral("Title"), QString(), GridTitle},
                             {QStringLiteral("Last Name"), QStringLiteral("+"), GridLastName},
                             {QStringLiteral("First Name"), QString(), GridFirstName},
                             {QStringLiteral("Middle Name"), QString(), GridMiddleName},
                             {QStringLiteral("Address line 1"), QStringLiteral("*"), GridAddress1},
                             {QStringLiteral("Address line 2"), QString(), GridAddress2},
                             {QStringLiteral("Zip"), QStringLiteral("*"), GridZip},
                             {QStringLiteral("City"), QStringLiteral("*"), GridCity},
                             {QStringLiteral("Country"), QStringLiteral("*"), GridCountry},
                             {QStringLiteral("Phone number"), QStringLiteral("*"), GridPhone},
                             {QStringLiteral("Fax number"), QString(), GridFax},
                             {QStringLiteral("Email adress"), QStringLiteral("*"), GridEmail},
                             {QStringLiteral("VAT code"), QString(), GridVat},
                             {QStringLiteral("Extra Sendercomment"), QString(), GridSenderComment}};
    auto *grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 200);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < rows.size(); ++i) {
        const Row &r = rows.at(i);
        // The marker sits at the right edge of the caption column.
        auto *caption = new QLabel(r.caption, Panel);
        auto *cell = new QWidget(Panel);
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 6, 0);
        cellLayout->addWidget(caption);
        cellLayout->addStretch();
        // Rows without a marker show none; the stretch keeps captions left and markers at the
        // right edge.
        if (!r.marker.isEmpty())
            cellLayout->addWidget(new QLabel(r.marker, cell));
        caption->setBuddy(r.editor);
        // The caption also serves as the editor's accessible name.
        r.editor->setAccessibleName(r.caption);
        grid->addWidget(cell, i, 0);
        grid->addWidget(r.editor, i, 1);
    }
    // Enter goes on to the next row, as Tab does.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });

    auto *legend = new QVBoxLayout;
    legend->addWidget(lblMandatory);
    legend->addWidget(lblOneMandatory);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cxCheckBox1);
    bottom->addStretch();
    bottom->addLayout(legend);
    bottom->addSpacing(24);
    bottom->addWidget(cxButton1);
    bottom->addWidget(cxButton2);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(cxLabel1);
    layout->addLayout(grid, 1);
    layout->addLayout(bottom);

    connect(cxButton1, &QPushButton::clicked, this, &TdlgNewAddress::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);

    const ui::ThemeValues &theme = ui::currentTheme();
    themeDialog(Panel, {cxButton1, cxButton2}, {cxLabel1, lblMandatory, lblOneMandatory, cxCheckBox1});
    // The title gets the button text colour only when the theme defines a valid one; otherwise it
    // keeps the palette it inherits.
    if (theme.ColorButtonText.toQColor().isValid()) {
        QPalette p = cxLabel1->palette();
        p.setColor(QPalette::WindowText, theme.ColorButtonText.toQColor());
        cxLabel1->setPalette(p);
    }
    GridRef->setFocus();
}

// Needs Panel to exist already, since the editor is created on it.
QLineEdit *TdlgNewAddress::line(const QString &name, const QString &column)
{
    auto *edit = new QLineEdit(Panel);
    edit->setObjectName(name);
    ui::limitCharacters(edit, addressColumnWidth(column));
    return edit;
}

AddressValues TdlgNewAddress::values() const
{
    AddressValues v;
    v.reference = GridRef->text();
    v.company = GridCompany->text();
    v.title = GridTitle->text();
    v.lastName = GridLastName->text();
    v.firstName = GridFirstName->text();
    v.middleName = GridMiddleName->text();
    v.address1 = GridAddress1->text();
    v.address2 = GridAddress2->text();
    v.zip = GridZip->text();
    v.city = GridCity->text();
    // Reads the country code from item data, not the shown name; the blank entry gives "".
    v.country = GridCountry->currentData().toString();
    v.phone = GridPhone->text();
    v.fax = GridFax->text();
    v.email = GridEmail->text();
    v.vat = GridVat->text();
    v.senderComment = GridSenderComment->toPlainText();
    v.permanent = cxCheckBox1->isChecked();
    return v;
}

void TdlgNewAddress::setValues(const AddressValues &v)
{
    GridRef->setText(v.reference);
    GridCompany->setText(v.company);
    GridTitle->setText(v.title);
    GridLastName->setText(v.lastName);
    GridFirstName->setText(v.firstName);
    GridMiddleName->setText(v.middleName);
    GridAddress1->setText(v.address1);
    GridAddress2->setText(v.address2);
    GridZip->setText(v.zip);
    GridCity->setText(v.city);
    // An empty code finds the blank first entry. A code missing from the list is appended as an
    // entry showing the code itself, so it is saved back unchanged.
    int country = GridCountry->findData(v.country);
    if (country < 0 && !v.country.isEmpty()) {
        GridCountry->addItem(v.country, v.country);  // a code the look-up does not know stays as it is
        country = GridCountry->count() - 1;
    }
    // The max keeps any -1 from selecting nothing, and falls back to the blank entry.
    GridCountry->setCurrentIndex(std::max(country, 0));
    GridPhone->setText(v.phone);
    GridFax->setText(v.fax);
    GridEmail->setText(v.email);
    GridVat->setText(v.vat);
    GridSenderComment->setPlainText(v.senderComment);
    cxCheckBox1->setChecked(v.permanent);
}

// Validation runs first, and save is called only for a valid address and only when it is set. Any
// non-empty message is shown and keeps the dialog open for correction; "" accepts.
void TdlgNewAddress::cxButton1Click()
{
    const AddressValues v = values();
    QString problem = checkAddress(v);
    if (problem.isEmpty() && save)
        problem = save(v);
    if (!problem.isEmpty()) {
        ui::ShowMessageDialog(this, problem);
        return;
    }
    accept();
}

// Opens dbShipCountry if needed and returns (code, name) pairs sorted by name in the user's
// locale. The stable sort keeps dataset order among equal names.
QList<std::pair<QString, QString>> shipCountries(data::TMainData &md)
{
    QList<std::pair<QString, QString>> list;
    data::Dataset *countries = md.dbShipCountry;
    if (!countries->isOpen())
        countries->open();
    const int code = countries->fieldIndex(QStringLiteral("country_3_code"));
    const int name = countries->fieldIndex(QStringLiteral("country_name"));
    for (int row = 0; row < countries->rowCount(); ++row)
        list.append({countries->value(row, code).toString(), countries->value(row, name).toString()});
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return a.second.localeAwareCompare(b.second) < 0;
    });
    return list;
}

// Returns 1 when saved and 2 when cancelled or when the current address cannot be read. IsNew 1
// creates an address; any other value edits the current dbAddress row, which must be open and
// positioned.
int EditDeliveryAddress(QWidget *owner, AddressLogic &logic, data::TMainData &md, int IsNew)
{
    data::Dataset *addresses = md.dbAddress;
    QString id;
    AddressValues stored;
    if (IsNew != 1) {
        if (!addresses->isOpen() || addresses->recNo() < 0)
            return 2;
        id = addresses->value(QStringLiteral("user_info_id")).toString();
        const AddressOutcome read = logic.readAddress(id, stored);
        if (!read) {
            ui::ShowMessageDialog(owner, read.message);
            return 2;
        }
    }

    TdlgNewAddress dialog(owner, shipCountries(md));
    if (IsNew != 1) {
        dialog.cxLabel1->setText(QStringLiteral("Edit Current selected Address"));
        dialog.setWindowTitle(dialog.cxLabel1->text());
        dialog.setValues(stored);
    }
    // Written only when saved: a cancelled new address leaves nothing behind.
    QString savedId = id;
    // Captures by reference; it is called only during exec below, while every captured local still
    // exists.
    dialog.save = [&](const AddressValues &v) {
        const AddressOutcome r = IsNew == 1 ? logic.createAddress(v, logic.scope().region) : logic.updateAddress(id, v);
        // An unknown outcome still lets the dialog accept. savedId then keeps its earlier value:
        // the edited id, or "" for a new address.
        if (r.unknown) {
            // Saving again could store it twice: close and show what is stored.
            ui::ShowMessageDialog(&dialog, r.message);
            return QString();
        }
        if (!r)
            return r.message;
        // Only a confirmed save hands on its id, which is used below to find the row.
        savedId = r.id;
        return QString();
    };
    ui::centreOnOwner(&dialog, owner);
    const int result = dialog.exec() == QDialog::Accepted ? 1 : 2;

    // A new address needs a requery to appear in the list. An edit of the row that is still
    // current is refreshed in place. Otherwise the list is requeried and the saved id is located.
    if (result == 1) {
        try {
            if (IsNew == 1) {
                addresses->requery();
                addresses->locate(QStringLiteral("user_info_id"), savedId);
            } else if (addresses->isOpen() && addresses->recNo() >= 0
                       && addresses->value(QStringLiteral("user_info_id")).toString() == savedId) {
                addresses->refreshRecord();
            } else {
                addresses->requery();
                addresses->locate(QStringLiteral("user_info_id"), savedId);
            }
        } catch (const data::DataError &e) {
            ui::ShowMessageDialog(owner, dataErrorText(e));
        }
    }
    return result;
}

// --- TdlgExternalWareHouse ----------------------------------------------------

namespace {

const QList<std::pair<QString, QString>> &warehouseRows()
{
    // Each pair is a dataset column, read and written, and the caption shown in the grid's
    // vertical header; the list order is the grid's row order.
    static const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("address_type_name"), QStringLiteral("Ref")},
        {QStringLiteral("company"), QStringLiteral("Company")},
        {QStringLiteral("first_name"), QStringLiteral("First name")},
        {QStringLiteral("middle_name"), QStringLiteral("Middle name")},
        {QStringLiteral("last_name"), QStringLiteral("Last name")},
        {QStringLiteral("address_1"), QStringLiteral("Address 1")},
        {QStringLiteral("address_2"), QStringLiteral("Address 2")},
        {QStringLiteral("zip"), QStringLiteral("Zip")},
        {QStringLiteral("city"), QStringLiteral("City")},
        {QStringLiteral("country"), QStringLiteral("Country")},
        {QStringLiteral("phone_1"), QStringLiteral("Phone")},
        {QStringLiteral("fax"), QStringLiteral("Fax")},
        {QStringLiteral("user_email"), QStringLiteral("Email")}};
    return rows;
}

} // namespace

TdlgExternalWareHouse::TdlgExternalWareHouse(QWidget *owner, AddressLogic &logic)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_logic(logic)
{
    setObjectName(QStringLiteral("dlgExternalWareHouse"));
    setWindowTitle(QStringLiteral("External Warehouses"));
    resize(582, 633);
    Panel = ui::addFillingPanel(this);

    lblWarehouseAddress = label(QStringLiteral("Warehouse Address"), Panel, QStringLiteral("lblWarehouseAddress"));
    // One column with one row per warehouse field. Items are created up front, so showAddress and
    // addressEdited always find one.
    AddressGrid = new QTableWidget(int(warehouseRows().size()), 1, Panel);
    AddressGrid->setObjectName(QStringLiteral("AddressGrid"));
    AddressGrid->horizontalHeader()->hide();
    AddressGrid->horizontalHeader()->setStretchLastSection(true);
    // Read-only until Allow Editing turns on edit triggers.
    AddressGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList captions;
    for (int i = 0; i < warehouseRows().size(); ++i) {
        captions << warehouseRows().at(i).second;
        AddressGrid->setItem(i, 0, new QTableWidgetItem);
    }
    AddressGrid->setVerticalHeaderLabels(captions);

    lblExternalWarehouses = label(QStringLiteral("External Warehouses"), Panel, QStringLiteral("lblExternalWarehouses"));
    // The region name item carries the region id under Qt::UserRole; the selection code reads it
    // from there.
    m_regions = new QStandardItemModel(0, 2, this);
    m_regions->setHorizontalHeaderLabels({QStringLiteral("Region name"), QStringLiteral("Region Email Address")});
    ExternalView = new QTableView(Panel);
    ExternalView->setObjectName(QStringLiteral("ExternalView"));
    ExternalView->setModel(m_regions);
    ExternalView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExternalView->setSelectionMode(QAbstractItemView::SingleSelection);
    ExternalView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExternalView->verticalHeader()->hide();
    ExternalView->setColumnWidth(1, 400);

    btnShip = button(QStringLiteral("Ship items to this External Warehouse"), Panel, QStringLiteral("btnShip"));
    btnCancel = button(QStringLiteral("Cancel"), Panel, QStringLiteral("btnCancel"));
    cxButton1 = button(QStringLiteral("Allow Editing"), Panel, QStringLiteral("cxButton1"));
    // Allow Editing is shown only to roles that AddressLogic allows to edit warehouses.
    cxButton1->setVisible(AddressLogic::mayEditWarehouse(logic.role()));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cxButton1);
    buttons->addStretch();
    buttons->addWidget(btnShip);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(lblWarehouseAddress);
    layout->addWidget(AddressGrid, 3);
    layout->addWidget(lblExternalWarehouses);
    layout->addWidget(ExternalView, 2);
    layout->addLayout(buttons);

    connect(ExternalView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TdlgExternalWareHouse::ExternalViewFocusedRecordChanged);
    connect(btnShip, &QPushButton::clicked, this, &TdlgExternalWareHouse::btnShipClick);
    connect(btnCancel, &QPushButton::clicked, this, &TdlgExternalWareHouse::btnCancelClick);
    connect(cxButton1, &QPushButton::clicked, this, &TdlgExternalWareHouse::cxButton1Click);
    // Every changed cell is saved at once through addressEdited.
    connect(AddressGrid, &QTableWidget::cellChanged, this, [this](int row, int) { addressEdited(row); });

    themeDialog(Panel, {btnShip, btnCancel, cxButton1}, {lblWarehouseAddress, lblExternalWarehouses});
}

// Called before exec. A read error is shown, but any regions returned are still listed. Old rows
// are removed first, so a second call does not duplicate them. Making row 0 current fires the
// selection handler, which loads its address; with no regions the grid is blanked.
void TdlgExternalWareHouse::loadRegions()
{
    QString error;
    const QList<WarehouseRegion> regions = m_logic.externalWarehouses(&error);
    if (!error.isEmpty())
        ui::ShowMessageDialog(this, error);
    m_regions->removeRows(0, m_regions->rowCount());
    for (const WarehouseRegion &r : regions) {
        auto *name = new QStandardItem(r.name);
        name->setData(r.id, Qt::UserRole);
        m_regions->appendRow({name, new QStandardItem(r.email)});
    }
    if (m_regions->rowCount() > 0)
        ExternalView->setCurrentIndex(m_regions->index(0, 0));
    else
        showAddress({});
}

void TdlgExternalWareHouse::ExternalViewFocusedRecordChanged()
{
    const QModelIndex current = ExternalView->currentIndex();
    // No current row gives region 0.
    m_region = current.isValid() ? m_regions->index(current.row(), 0).data(Qt::UserRole).toInt() : 0;
    // The id is cleared before reading, so after a failed read grid edits are ignored.
    m_addressId.clear();
    QVariantMap row;
    const AddressOutcome found = m_logic.readWarehouse(m_region, row);
    // The grid shows whatever the read put in row, even when it failed.
    showAddress(row);
    if (!found) {
        platform::plainMessage(found.message);
        return;
    }
    m_addressId = found.id;
}

void TdlgExternalWareHouse::showAddress(const QVariantMap &row)
{
    // setText below emits cellChanged; m_loading makes addressEdited ignore those writes.
    m_loading = true;
    for (int i = 0; i < warehouseRows().size(); ++i)
        AddressGrid->item(i, 0)->setText(row.value(warehouseRows().at(i).first).toString());
    m_loading = false;
}

void TdlgExternalWareHouse::addressEdited(int row)
{
    // Ignored while loading, with no address id, or for a row outside the field list.
    if (m_loading || m_addressId.isEmpty() || row < 0 || row >= warehouseRows().size())
        return;
    const QString column = warehouseRows().at(row).first;
    const AddressOutcome r = m_logic.updateWarehouseField(m_region, m_addressId, column, AddressGrid->item(row, 0)->text());
    if (!r)
        ui::ShowMessageDialog(this, r.message);
    // Shows what is stored, also after a refusal.
    QVariantMap stored;
    m_logic.readWarehouse(m_region, stored);
    // Re-reading after each edit also rewrites the edited cell with the stored value.
    showAddress(stored);
}

void TdlgExternalWareHouse::btnShipClick()
{
    // Only a region with exactly one warehouse address can be shipped to.
    const AddressOutcome found = m_logic.warehouseAddress(m_region);
    if (!found) {
        platform::plainMessage(found.message);
        return;
    }
    // The id that warehouseAddress reports replaces the one read on selection before the dialog
    // accepts.
    m_addressId = found.id;
    accept();
}

void TdlgExternalWareHouse::btnCancelClick()
{
    reject();
}

void TdlgExternalWareHouse::cxButton1Click()
{
    // Once allowed, editing stays on for the rest of the dialog, and any key press starts editing
    // a cell.
    AddressGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
}

// On confirmation, dbAddress lists the chosen region under its negated id, so region 7 is listed
// as -7, and moves to the chosen address. On cancel, the caller's region is requeried. The logic
// is told which region is listed in both cases. Returns false on cancel or on a data error.
bool ChooseExternalWarehouse(QWidget *owner, AddressLogic &logic, data::TMainData &md, int region)
{
    TdlgExternalWareHouse dialog(owner, logic);
    dialog.loadRegions();
    ui::centreOnOwner(&dialog, owner);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    data::Dataset *addresses = md.dbAddress;
    try {
        if (confirmed) {
            // The warehouse address is listed alone: a search of the region's
            // book would hide it.
            addresses->setParam(QStringLiteral("region"), -dialog.chosenRegion());
            // Only a dataset that was open and filtered skips the requery; in every case the
            // filter is cleared.
            const bool reread = addresses->isOpen() && addresses->isFiltered();
            addresses->clearFilter();
            if (!reread)
                addresses->requery();
            addresses->locate(QStringLiteral("user_info_id"), dialog.chosenAddress());
            logic.setListedRegion(-dialog.chosenRegion());
        } else {
            addresses->setParamAndRequery(QStringLiteral("region"), region);
            logic.setListedRegion(region);
        }
    } catch (const data::DataError &e) {
        ui::ShowMessageDialog(owner, dataErrorText(e));
        return false;
    }
    return confirmed;
}

// --- TdlgCopyAddresses ----------------------------------------------------------

TdlgCopyAddresses::TdlgCopyAddresses(QWidget *owner, AddressLogic &logic, data::TMainData &md)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_logic(logic)
    , m_md(md)
{
    setObjectName(QStringLiteral("dlgCopyAddresses"));
    setWindowTitle(QStringLiteral("Copy Addresses to other user"));
    resize(1357, 753);

    lblUsers = label(QStringLiteral("Users :"), this, QStringLiteral("lblUsers"));
    UserView = new QTableView(this);
    UserView->setObjectName(QStringLiteral("UserView"));
    // The user table shows four lkpUsers fields, each captioned with its own field name.
    UserView->setModel(new FieldColumnsModel(md.lkpUsers,
                                             {{QStringLiteral("name"), QStringLiteral("name")},
                                              {QStringLiteral("username"), QStringLiteral("username")},
                                              {QStringLiteral("email"), QStringLiteral("email")},
                                              {QStringLiteral("function"), QStringLiteral("function")}},
                                             this));
    UserView->setSelectionBehavior(QAbstractItemView::SelectRows);
    UserView->setSelectionMode(QAbstractItemView::SingleSelection);
    UserView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UserView->verticalHeader()->hide();
    UserView->setColumnWidth(0, 208);

    lblAddresses = label(QStringLiteral("Addresses to copy :"), this, QStringLiteral("lblAddresses"));
    AddressView = new QTableView(this);
    AddressView->setObjectName(QStringLiteral("AddressView"));
    AddressView->setModel(md.source(QStringLiteral("dbAddress")));
    AddressView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AddressView->setSelectionBehavior(QAbstractItemView::SelectRows);
    AddressView->verticalHeader()->hide();

    lblNote = label(QStringLiteral("Please select 1 user to copy these addresses to"), this, QStringLiteral("lblNote"));
    cxButton2 = button(QStringLiteral("Copy addresses to this user"), this, QStringLiteral("cxButton2"));
    cxButton1 = button(QStringLiteral("Cancel"), this, QStringLiteral("cxButton1"));

    auto *top = new QHBoxLayout;
    auto *users = new QVBoxLayout;
    users->addWidget(lblUsers);
    users->addWidget(UserView);
    auto *rows = new QVBoxLayout;
    rows->addWidget(lblAddresses);
    rows->addWidget(AddressView);
    top->addLayout(users, 1);
    top->addLayout(rows, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblNote);
    buttons->addStretch();
    buttons->addWidget(cxButton2);
    buttons->addWidget(cxButton1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(cxButton2, &QPushButton::clicked, this, &TdlgCopyAddresses::cxButton2Click);
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgCopyAddresses::cxButton2Click()
{
    const QModelIndexList selected = UserView->selectionModel()->selectedRows();
    // Exactly one user must be selected; with single selection the only other case is none.
    if (selected.size() != 1) {
        ui::ShowMessageDialog(this, QStringLiteral("Please select 1 user first"));
        return;
    }
    data::Dataset *users = m_md.lkpUsers;
    const int row = selected.first().row();
    // The selected view row is used directly as the lkpUsers row, since the model maps rows one to
    // one.
    const int userId = users->value(row, users->fieldIndex(QStringLiteral("id"))).toInt();
    const QString name = users->value(row, users->fieldIndex(QStringLiteral("name"))).toString();
    if (ui::AskYesNo(this, QStringLiteral("Copy these adresses to ") + name)) {
        data::Dataset *addresses = m_md.dbAddress;
        QStringList ids;
        // Every row in dbAddress is copied, not only the rows selected in the address view.
        const int key = addresses->fieldIndex(QStringLiteral("user_info_id"));
        for (int r = 0; r < addresses->rowCount(); ++r)
            ids << addresses->value(r, key).toString();
        const AddressOutcome copied = m_logic.copyAddresses(ids, userId);
        ui::ShowMessageDialog(this, copied ? QStringLiteral("Addresses where copied") : copied.message);
    }
    // The dialog closes after a declined question or a failed copy as well, once any message has
    // been shown.
    accept();
}

// lkpUsers is requeried before the dialog is built, so the user list is current; if that fails, no
// dialog is shown.
void ShowCopyAddresses(QWidget *owner, AddressLogic &logic, data::TMainData &md)
{
    try {
        md.lkpUsers->requery();
    } catch (const data::DataError &e) {
        ui::ShowMessageDialog(owner, dataErrorText(e));
        return;
    }
    TdlgCopyAddresses dialog(owner, logic, md);
    dialog.exec();
}

} // namespace orders
