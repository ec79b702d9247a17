/*
 * The addresses tab, built over the shared address dataset m_md.dbAddress, which both the grid
 * (through FieldColumnsModel) and the detail labels on the right read. Dataset signals keep the
 * grid selection and the labels on the dataset's current row. Initialize must run before the
 * action buttons do anything: it creates the AddressLogic from the logged-in user's role and the
 * region, loads the list statement and its parameter, and decides which staff buttons show. Typing
 * in the search box is held back by a single-shot timer and then turned into a bound filter.
 * Dataset work runs inside guarded, so a DataError becomes a message box, and "Next" hands the
 * chosen address on by its user_info_id key.
 */
#include "orders/AddressesFrame.h"

#include "data/DataError.h"
#include "data/MainData.h"
#include "orders/AddressDialogs.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace orders {

namespace {

// The key column of an address row; delete and hand-over read the current row's id from it.
const QString idField = QStringLiteral("user_info_id");

QPushButton *button(const QString &text, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Only labels given a name get an object name; the caption labels made in layOut have none.
QLabel *label(const QString &text, QWidget *parent, const QString &name = QString())
{
    auto *l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

/// Keeps a grid's columns inside its width: where the room is less than
/// their design widths, each column gets its share, so none is cut off.
class ColumnFitter : public QObject
{
public:
    // The fitter is a child of the view, so it is destroyed with it; it fits once here so the
    // first layout already fits, then again on every viewport resize.
    ColumnFitter(QTableView *view, QList<int> widths)
        : QObject(view)
        , m_view(view)
        , m_widths(std::move(widths))
    {
        view->viewport()->installEventFilter(this);
        fit();
    }

protected:
    // Only resizes of the watched viewport cause a refit; the event is always passed on and never
    // consumed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view->viewport() && event->type() == QEvent::Resize)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    // Every column but the last is scaled by room/sum when the viewport is narrower than the
    // design total. Example: widths {204, 276, 167} sum to 647; at a 500-pixel viewport the first
    // column gets 204*500/647 = 157 and the second 276*500/647 = 213 (integer division), and the
    // stretching last column takes the remaining 130. At 647 pixels or more the design widths are
    // kept.
    void fit()
    {
        int sum = 0;
        for (int w : std::as_const(m_widths))
            sum += w;
        const int room = m_view->viewport()->width();
        // The last column stretches into what is left.
        for (int c = 0; c + 1 < m_widths.size(); ++c)
            m_view->setColumnWidth(c, room >= sum ? m_widths.at(c) : m_widths.at(c) * room / sum);
    }

    QTableView *m_view;
    QList<int> m_widths;
};

// Only the family changes; the widget's size, weight and style stay as they were.
void setShopFont(QWidget *w, const QString &family)
{
    QFont f = w->font();
    f.setFamily(family);
    w->setFont(f);
}

} // namespace

// Delegates to the main constructor with the application's data module returned by
// data::MainData().
TfrmAddresses::TfrmAddresses(QWidget *parent)
    : TfrmAddresses(data::MainData(), parent)
{
}

// Widgets are built here; nothing is read from the database until Initialize.
TfrmAddresses::TfrmAddresses(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmAddresses"));
    resize(1024, 730);
    build();
}

TfrmAddresses::~TfrmAddresses() = default;

void TfrmAddresses::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel = new ui::GradientPanel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    outer->addWidget(Panel);
    // The filter lets eventFilter react when the mouse enters the panel, which re-checks whether
    // the checkout button shows.
    Panel->installEventFilter(this);

    // The grid shows three fields of the shared address dataset; grid row numbers are used as
    // dataset record numbers by the click handler and by syncGridToDataset.
    m_gridModel = new FieldColumnsModel(m_md.dbAddress,
                                        {{QStringLiteral("company"), QStringLiteral("Company")},
                                         {QStringLiteral("kontakt"), QStringLiteral("Contact")},
                                         {QStringLiteral("address_type_name"), QStringLiteral("Reference")}},
                                        this);
    Grid = new QTableView(Panel);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(m_gridModel);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    // Design widths of the three columns, in the order of the model's fields above.
    new ColumnFitter(Grid, {204, 276, 167});

    RzLabel1 = label(QStringLiteral("Search-filter :"), Panel, QStringLiteral("RzLabel1"));
    SearchEdit = new QLineEdit(Panel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setAccessibleName(QStringLiteral("Search-filter :"));
    SearchEdit->setClearButtonEnabled(true);

    btnNewAddress = button(QStringLiteral("New Address"), Panel, QStringLiteral("btnNewAddress"));
    cxButton1 = button(QStringLiteral("Prior"), Panel, QStringLiteral("cxButton1"));
    cxButton2 = button(QStringLiteral("Next"), Panel, QStringLiteral("cxButton2"));
    btnEditAddress = button(QStringLiteral("Edit Address"), Panel, QStringLiteral("btnEditAddress"));
    cxButton3 = button(QStringLiteral("Delete Address"), Panel, QStringLiteral("cxButton3"));
    btnMoveStock = button(QStringLiteral("Move stock to external warehouse"), Panel, QStringLiteral("btnMoveStock"));
    // Hidden and disabled until Initialize decides from the role and the cart.
    btnMoveStock->setVisible(false);
    btnMoveStock->setEnabled(false);
    btnCheckOut = button(QStringLiteral("Next"), Panel, QStringLiteral("btnCheckOut"));
    btnCheckOut->setAccessibleName(QStringLiteral("Next to checkout"));
    // Stays disabled until an address is pointed at by a click, Prior/Next, a one-row search
    // result or a warehouse move.
    btnCheckOut->setEnabled(false);
    btnCheckOut->setMinimumSize(160, 60);
    QFont big = btnCheckOut->font();
    big.setPixelSize(20);
    big.setBold(true);
    btnCheckOut->setFont(big);
    btnCheckoutExtra = button(QStringLiteral("Next"), Panel, QStringLiteral("btnCheckoutExtra"));
    btnCheckoutExtra->setAccessibleName(QStringLiteral("Next to checkout (top)"));
    // The top "Next" is shown only on low screens; Initialize turns it on below 720 pixels.
    btnCheckoutExtra->setVisible(false);
    btnCopyAddress = button(QStringLiteral("Copy Address to other user"), Panel, QStringLiteral("btnCopyAddress"));
    btnCopyAddress->setVisible(false);

    lblSelected = label(QStringLiteral("Currently selected Address :"), Panel, QStringLiteral("lblSelected"));
    QFont heading = lblSelected->font();
    heading.setBold(true);
    heading.setPixelSize(16);
    lblSelected->setFont(heading);
    lblCompany = label(QString(), Panel, QStringLiteral("lblCompany"));
    lblKontakt = label(QString(), Panel, QStringLiteral("lblKontakt"));
    lblPhone = label(QString(), Panel, QStringLiteral("lblPhone"));
    lblFax = label(QString(), Panel, QStringLiteral("lblFax"));
    lblAddress1 = label(QString(), Panel, QStringLiteral("lblAddress1"));
    lblAddress2 = label(QString(), Panel, QStringLiteral("lblAddress2"));
    lblZipCity = label(QString(), Panel, QStringLiteral("lblZipCity"));
    cxLabel7 = label(QString(), Panel, QStringLiteral("cxLabel7"));
    lblEmail = label(QString(), Panel, QStringLiteral("lblEmail"));
    lblRef = label(QString(), Panel, QStringLiteral("lblRef"));
    lblSenderComment = label(QStringLiteral("Extra text Sendercomment :"), Panel, QStringLiteral("lblSenderComment"));
    cxDBMemo1 = new QPlainTextEdit(Panel);
    cxDBMemo1->setObjectName(QStringLiteral("cxDBMemo1"));
    cxDBMemo1->setReadOnly(true);
    cxDBMemo1->setMaximumHeight(90);
    // Presses inside the read-only memo are consumed by eventFilter, which moves the focus to Edit
    // Address instead.
    cxDBMemo1->viewport()->installEventFilter(this);

    // Restarted on every keystroke, so the filter runs once, after typing has paused for 500 ms.
    TimerSlowSearch = new QTimer(this);
    TimerSlowSearch->setObjectName(QStringLiteral("TimerSlowSearch"));
    TimerSlowSearch->setSingleShot(true);
    TimerSlowSearch->setInterval(500);

    layOut();
    connectControls();
}

void TfrmAddresses::layOut()
{
    // Left: search, list, list buttons.
    auto *search = new QHBoxLayout;
    search->addWidget(RzLabel1);
    search->addWidget(SearchEdit, 1);
    auto *listButtons = new QHBoxLayout;
    for (QPushButton *b : {btnNewAddress, cxButton1, cxButton2, btnEditAddress, cxButton3})
        listButtons->addWidget(b);
    listButtons->addStretch();
    auto *staffButtons = new QHBoxLayout;
    staffButtons->addWidget(btnMoveStock);
    staffButtons->addWidget(btnCopyAddress);
    staffButtons->addStretch();
    auto *left = new QVBoxLayout;
    left->addLayout(search);
    left->addWidget(Grid, 1);
    left->addLayout(listButtons);
    left->addLayout(staffButtons);

    // Right: the current address.
    auto *details = new QGridLayout;
    int row = 0;
    // A row with an empty caption continues the block above it (the contact under the company, the
    // further address lines), with nothing in column 0.
    auto addRow = [&](const QString &caption, QWidget *value) {
        if (!caption.isEmpty())
            details->addWidget(label(caption, Panel), row, 0, Qt::AlignTop);
        details->addWidget(value, row, 1);
        ++row;
    };
    addRow(QStringLiteral("Company :"), lblCompany);
    addRow(QString(), lblKontakt);
    addRow(QStringLiteral("Phone :"), lblPhone);
    addRow(QStringLiteral("Fax :"), lblFax);
    addRow(QStringLiteral("Address :"), lblAddress1);
    addRow(QString(), lblAddress2);
    addRow(QString(), lblZipCity);
    addRow(QString(), cxLabel7);
    addRow(QStringLiteral("Email : "), lblEmail);
    addRow(QStringLiteral("Ref :"), lblRef);
    details->setColumnStretch(1, 1);
    auto *topRight = new QHBoxLayout;
    topRight->addStretch();
    topRight->addWidget(btnCheckoutExtra);
    auto *right = new QVBoxLayout;
    right->addLayout(topRight);
    right->addWidget(lblSelected);
    right->addLayout(details);
    right->addWidget(lblSenderComment);
    right->addWidget(cxDBMemo1);
    right->addStretch();
    auto *bottomRight = new QHBoxLayout;
    bottomRight->addStretch();
    bottomRight->addWidget(btnCheckOut);
    right->addLayout(bottomRight);

    auto *layout = new QHBoxLayout(Panel);
    layout->setContentsMargins(12, 12, 12, 44);  // the Back button sits below
    // The list side gets three parts of the width, the address side two.
    layout->addLayout(left, 3);
    layout->addSpacing(16);
    layout->addLayout(right, 2);
}

void TfrmAddresses::connectControls()
{
    connect(SearchEdit, &QLineEdit::textChanged, this, &TfrmAddresses::SearchEditChange);
    connect(TimerSlowSearch, &QTimer::timeout, this, &TfrmAddresses::TimerSlowSearchTimer);
    // The clicked row is made the dataset's current record first, so the dataset's row signal can
    // refresh the labels before the checkout buttons are enabled.
    connect(Grid, &QTableView::clicked, this, [this](const QModelIndex &index) {
        guarded([&] { m_md.dbAddress->setRecNo(index.row()); });
        GridDBTableView1CellClick();
    });
    connect(cxButton1, &QPushButton::clicked, this, &TfrmAddresses::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmAddresses::cxButton2Click);
    connect(btnNewAddress, &QPushButton::clicked, this, &TfrmAddresses::btnNewAddressClick);
    connect(btnEditAddress, &QPushButton::clicked, this, &TfrmAddresses::btnEditAddressClick);
    connect(cxButton3, &QPushButton::clicked, this, &TfrmAddresses::cxButton3Click);
    connect(btnCheckOut, &QPushButton::clicked, this, &TfrmAddresses::btnCheckOutClick);
    connect(btnCheckoutExtra, &QPushButton::clicked, this, &TfrmAddresses::btnCheckoutExtraClick);
    connect(btnMoveStock, &QPushButton::clicked, this, &TfrmAddresses::btnMoveStockClick);
    connect(btnCopyAddress, &QPushButton::clicked, this, &TfrmAddresses::btnCopyAddressClick);

    // The list and the details follow the dataset's current row.
    connect(m_md.dbAddress, &data::Dataset::currentRowChanged, this, [this] {
        syncGridToDataset();
        showCurrentAddress();
    });
    connect(m_md.dbAddress, &data::Dataset::reset, this, [this] {
        syncGridToDataset();
        showCurrentAddress();
    });
    connect(m_md.dbAddress, &data::Dataset::rowChanged, this, [this] { showCurrentAddress(); });
}

void TfrmAddresses::Initialize()
{
    guarded([this] {
        // An explicit setScreenHeight wins, then the primary screen's height, then 1080 when there
        // is no screen. Example: at 700 pixels the top "Next" is shown; at 720 it is not.
        const int screenHeight = m_screenHeight > 0 ? m_screenHeight
                                 : QGuiApplication::primaryScreen()
                                     ? QGuiApplication::primaryScreen()->geometry().height()
                                     : 1080;
        if (screenHeight < 720)
            btnCheckoutExtra->setVisible(true);

        // Without a logged-in user the role is empty and the user id 0; AddressScope::forRole
        // decides what that lists.
        const bool loggedIn = m_md.qryUsers->isOpen() && m_md.qryUsers->recNo() >= 0;
        const QString role = loggedIn ? m_md.qryUsers->value(QStringLiteral("function")).toString() : QString();
        const int userId = loggedIn ? m_md.qryUsers->value(QStringLiteral("id")).toInt() : 0;
        const AddressScope scope = AddressScope::forRole(role, m_region, userId);
        // The logic is replaced on every Initialize, so a later call takes up a changed role or
        // region.
        m_logic = std::make_unique<AddressLogic>(*m_md.MyConnection, scope, role);

        data::Dataset *addresses = m_md.dbAddress;
        // The statement is set only when it differs, but the parameter is always set, since the
        // region or the user can differ with the same statement.
        if (addresses->sql() != scope.listSql())
            addresses->setSql(scope.listSql());
        addresses->setParam(QStringLiteral("region"), scope.listParameter());
        if (addresses->isFiltered())
            addresses->setFilter(QString());  // re-reads an open list
        addresses->requery();
        if (!m_md.dbShipCountry->isOpen())
            m_md.dbShipCountry->open();
        // Code-to-name map for the country label; cleared first so codes no longer returned do not
        // linger.
        m_countryNames.clear();
        for (const auto &[code, name] : shipCountries(m_md))
            m_countryNames.insert(code, name);

        // These four roles see Move stock; only a Shop Administrator sees the copy button.
        const bool staff = role == QLatin1String("Kesto Employee") || role == QLatin1String("Kesto Management")
                           || role == QLatin1String("Shop Administrator") || role == QLatin1String("Manager");
        btnMoveStock->setVisible(staff);
        btnCopyAddress->setVisible(role == QLatin1String("Shop Administrator"));

        lblSenderComment->setVisible(!m_hideSenderComment);
        cxDBMemo1->setVisible(!m_hideSenderComment);

        const ui::ThemeValues &theme = ui::currentTheme();
        // Move stock is enabled only with an open cart holding rows and the external-transfer
        // switch on; with the cart closed its enabled state is left as it was.
        if (m_md.dbShoppingCart->isOpen()) {
            const bool movable = m_md.dbShoppingCart->rowCount() > 0 && m_externalWarehouseTransfer;
            btnMoveStock->setEnabled(movable);
            if (movable)
                ui::applyButtonTheme(btnMoveStock, theme);
        }

        for (QPushButton *b : {cxButton1, cxButton2, cxButton3, btnEditAddress, btnSluiten, btnNewAddress})
            ui::applyButtonTheme(b, theme);
        for (QLabel *l : findChildren<QLabel *>())
            setShopFont(l, theme.ShopFont);
        setShopFont(SearchEdit, theme.ShopFont);
        ui::applyGridTheme(Grid, theme);

        // After Initialize no address counts as chosen and the bottom "Next" stays disabled until
        // the user points at one.
        m_addressPointed = false;
        btnCheckOut->setEnabled(false);
        PanelEnter();
        showCurrentAddress();
    });
    // The focus is set outside guarded, so it happens even when a DataError cut Initialize short.
    SearchEdit->setFocus();
}

int TfrmAddresses::listedRegion() const
{
    // Before Initialize this is the region given by setRegion; afterwards the logic's scope, which
    // setListedRegion can change.
    return m_logic ? m_logic->scope().region : m_region;
}

bool TfrmAddresses::cartHasRows() const
{
    return m_md.dbShoppingCart->isOpen() && m_md.dbShoppingCart->rowCount() > 0;
}

// The bottom "Next" shows only while the cart is open and has rows; this is re-checked when the
// tab is shown and each time the mouse enters the panel.
void TfrmAddresses::PanelEnter()
{
    btnCheckOut->setVisible(cartHasRows());
}

void TfrmAddresses::showEvent(QShowEvent *event)
{
    ui::TfrmQelFrame::showEvent(event);
    PanelEnter();
}

bool TfrmAddresses::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel && event->type() == QEvent::Enter)
        PanelEnter();
    // Returning true consumes the press, so the memo never takes the focus or a selection.
    if (cxDBMemo1 && watched == cxDBMemo1->viewport() && event->type() == QEvent::MouseButtonPress) {
        btnEditAddress->setFocus();
        return true;
    }
    return ui::TfrmQelFrame::eventFilter(watched, event);
}

// True applies the current theme to both "Next" buttons; false resets their style sheet and
// palette to the defaults.
void TfrmAddresses::themeCheckOutButtons(bool themed)
{
    for (QPushButton *b : {btnCheckOut, btnCheckoutExtra}) {
        if (themed) {
            ui::applyButtonTheme(b, ui::currentTheme());
        } else {
            b->setStyleSheet(QString());
            b->setPalette(QPalette());
        }
    }
}

// Both "Next" buttons are enabled and themed in every case; m_addressPointed records whether a row
// is really current, which btnCheckoutExtraClick tests.
void TfrmAddresses::GridDBTableView1CellClick()
{
    m_addressPointed = m_md.dbAddress->isOpen() && m_md.dbAddress->recNo() >= 0;
    btnCheckOut->setEnabled(true);
    btnCheckoutExtra->setEnabled(true);
    themeCheckOutButtons(true);
}

// The grid follows the dataset's new row through its signal; the move then counts as pointing at
// an address.
void TfrmAddresses::cxButton1Click()
{
    guarded([this] { m_md.dbAddress->prior(); });
    GridDBTableView1CellClick();
}

void TfrmAddresses::cxButton2Click()
{
    guarded([this] { m_md.dbAddress->next(); });
    GridDBTableView1CellClick();
}

void TfrmAddresses::SearchEditChange()
{
    // Stop and start restarts the full interval, so only the last keystroke of a burst fires the
    // timer.
    TimerSlowSearch->stop();
    TimerSlowSearch->start();
}

// Each search drops any earlier pointing and unthemes the "Next" buttons; the bottom one is
// enabled again only when exactly one address matches and the cart is open with rows, so a search
// that narrows to one address needs no click.
void TfrmAddresses::TimerSlowSearchTimer()
{
    TimerSlowSearch->stop();
    guarded([this] {
        const SearchFilter filter = addressSearchFilter(SearchEdit->text());
        m_md.dbAddress->setFilter(filter.condition, filter.values);
        if (!m_md.dbAddress->isOpen())
            m_md.dbAddress->open();
    });
    btnCheckOut->setEnabled(false);
    themeCheckOutButtons(false);
    m_addressPointed = false;
    if (m_md.dbShoppingCart->isOpen() && m_md.dbAddress->rowCount() == 1 && m_md.dbShoppingCart->rowCount() > 0) {
        btnCheckOut->setEnabled(true);
        m_addressPointed = true;
    }
}

void TfrmAddresses::btnNewAddressClick()
{
    // Without Initialize there is no logic and the button does nothing.
    if (!m_logic)
        return;
    guarded([this] { EditDeliveryAddress(this, *m_logic, m_md, 1); });
}

void TfrmAddresses::btnEditAddressClick()
{
    if (!m_logic)
        return;
    guarded([this] { EditDeliveryAddress(this, *m_logic, m_md, 0); });
}

void TfrmAddresses::cxButton3Click()
{
    data::Dataset *addresses = m_md.dbAddress;
    // Nothing happens without a current row, so the id read below always belongs to the row the
    // question names.
    if (!m_logic || !addresses->isOpen() || addresses->recNo() < 0)
        return;
    const QVariant company = addresses->value(QStringLiteral("company"));
    // A null company gets the generic question; any other value, even an empty text, is named in
    // the question.
    const QString question =
        company.isNull() ? QStringLiteral("Are you sure you want to delete this address without a contact name ?")
                         : QStringLiteral("Are you sure you want to delete the address for ") + company.toString()
                               + QStringLiteral(" ?");
    if (!ui::AskYesNo(this, question, 1))
        return;
    const QString id = addresses->value(idField).toString();
    const AddressOutcome deleted = m_logic->deleteAddress(id);
    if (!deleted)
        ui::ShowMessageDialog(this, deleted.message);
    // The list is refreshed even when the delete was refused, so it shows what is stored.
    guarded([addresses] { addresses->refresh(); });
}

// The key is read at hand-over and kept in m_chosenId; the signal goes out first, then the
// checkout command runs if one was set.
void TfrmAddresses::handOver()
{
    m_chosenId = m_md.dbAddress->value(idField).toString();
    emit deliveryAddressChosen(m_chosenId);
    if (m_checkOut)
        m_checkOut();
}

// No cart test here; the button itself is shown only while the cart has rows. A refused e-mail
// opens the editor on the same row so it can be amended.
void TfrmAddresses::btnCheckOutClick()
{
    data::Dataset *addresses = m_md.dbAddress;
    if (!addresses->isOpen() || addresses->recNo() < 0)
        return;
    if (emailAllowsCheckout(addresses->value(QStringLiteral("user_email")).toString())) {
        handOver();
        return;
    }
    ui::ShowMessageDialog(this, QStringLiteral("Sorry, the email address should be filled correctly.\r"
                                               "Please ammend in the next screen."));
    btnEditAddressClick();
}

void TfrmAddresses::btnCheckoutExtraClick()
{
    // No e-mail test and no cart test here, but an address must be chosen.
    if (!m_addressPointed || !m_md.dbAddress->isOpen() || m_md.dbAddress->recNo() < 0) {
        ui::ShowMessageDialog(this, QStringLiteral("Please select an address first."));
        return;
    }
    handOver();
}

// The warehouse choice runs in a dialog that returns whether it was confirmed; a cancel leaves the
// tab unchanged.
void TfrmAddresses::btnMoveStockClick()
{
    if (!m_logic)
        return;
    bool confirmed = false;
    guarded([&] { confirmed = ChooseExternalWarehouse(this, *m_logic, m_md, m_region); });
    if (!confirmed)
        return;
    // The list holds the warehouse address alone now; the search box says so.
    {
        // Signals are blocked so clearing the box does not start the timer and filter the
        // warehouse row away; a timer still pending from earlier typing is stopped below.
        const QSignalBlocker block(SearchEdit);
        SearchEdit->clear();
    }
    TimerSlowSearch->stop();
    if (!m_md.dbAddress->isOpen() || m_md.dbAddress->recNo() < 0) {
        ui::ShowMessageDialog(this, missingWarehouseText());
        return;
    }
    // The move goes straight on to the normal checkout, including its e-mail test.
    m_addressPointed = true;
    btnCheckOut->setEnabled(true);
    btnCheckOutClick();
}

void TfrmAddresses::btnCopyAddressClick()
{
    if (!m_logic)
        return;
    guarded([this] { ShowCopyAddresses(this, *m_logic, m_md); });
}

// With no current row the selection is cleared; otherwise the grid's current index is set only
// when it points at another row.
void TfrmAddresses::syncGridToDataset()
{
    const int row = m_md.dbAddress->isOpen() ? m_md.dbAddress->recNo() : -1;
    if (row < 0) {
        Grid->clearSelection();
        return;
    }
    if (Grid->currentIndex().row() != row)
        Grid->setCurrentIndex(m_gridModel->index(row, 0));
}

// Without a current row every label and the memo are emptied. Zip and city are joined and trimmed,
// so a missing part leaves no stray blank: zip "1234" with no city shows "1234". The country code
// is shown by its name; an unknown code shows nothing.
void TfrmAddresses::showCurrentAddress()
{
    data::Dataset *a = m_md.dbAddress;
    const bool has = a->isOpen() && a->recNo() >= 0;
    auto text = [&](const char *field) { return has ? a->value(QString::fromLatin1(field)).toString() : QString(); };
    lblCompany->setText(text("company"));
    lblKontakt->setText(text("kontakt"));
    lblPhone->setText(text("phone_1"));
    lblFax->setText(text("fax"));
    lblAddress1->setText(text("address_1"));
    lblAddress2->setText(text("address_2"));
    lblZipCity->setText((text("zip") + QLatin1Char(' ') + text("city")).trimmed());
    cxLabel7->setText(m_countryNames.value(text("country")));
    lblEmail->setText(text("user_email"));
    lblRef->setText(text("address_type_name"));
    cxDBMemo1->setPlainText(text("sendercomment"));
}

// Only data::DataError is caught and shown; other exceptions pass on, and whatever the handler did
// before the throw stays done.
void TfrmAddresses::guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const data::DataError &e) {
        ui::ShowMessageDialog(this, e.message());
    }
}

} // namespace orders
