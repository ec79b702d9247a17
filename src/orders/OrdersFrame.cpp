/*
 * Builds the orders tab: an upper grid over the orders dataset and a lower grid over the lines of
 * the focused order, both through OrderGridModel, with text and date filters, view and period
 * buttons, and the buttons for actions and documents. Widgets exist after construction, but the
 * list logic (m_list) is only made by Initialize, so every handler that needs it returns early
 * until then. Changes to the text or date filters start a 500 ms single-shot timer, and its
 * timeout runs one search through OrderList. The grid's current row and the dataset's current row
 * follow each other, and each dataset row change reruns the button rules for the focused order.
 * Actions go through OrderActionFlow and reread the lists when they report a change; data errors
 * from the list are caught by guarded and shown in a message dialog.
 */
#include "orders/OrdersFrame.h"

#include "data/DataError.h"
#include "data/MainData.h"
#include "data/Money.h"
#include "orders/OrderDetailDialog.h"
#include "orders/OrderDocuments.h"
#include "orders/OrderListModels.h"
#include "platform/ReportOutput.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/OptionalDateEdit.h"
#include "ui/common/ThemeRule.h"
#include "ui/common/WaitNotices.h"
#include "ui/common/XlsxExport.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace orders {

namespace {

// Makes a named child button; with shown false it starts hidden, and Initialize or the button
// rules reveal it later.
QPushButton *button(const QString &text, QWidget *parent, const QString &name, bool shown = true)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setVisible(shown);
    return b;
}

QLabel *label(const QString &text, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// The box's idea of today comes from the given function, so the frame's clock (session or system)
// rules it rather than only the system date.
ui::OptionalDateEdit *dateBox(QWidget *parent, const QString &name, std::function<QDate()> today)
{
    auto *box = new ui::OptionalDateEdit(parent);
    box->setTodayFunction(std::move(today));
    box->setObjectName(name);
    box->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    box->setMinimumWidth(110);
    return box;
}

// Read-only grid with one selected row at a time, so the focused grid row can stand for a single
// dataset record.
QTableView *grid(QWidget *parent, const QString &name)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    // Fixed row heights: a list of 20,000 orders is never measured row by row.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setHighlightSections(false);
    return view;
}

} // namespace

// Delegates to the main constructor with the object data::MainData() returns.
TfrmOrders::TfrmOrders(QWidget *parent)
    : TfrmOrders(data::MainData(), parent)
{
}

// m_md is a reference, so md must outlive the frame; widgets are built here, but nothing is read
// until Initialize.
TfrmOrders::TfrmOrders(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmOrders"));
    resize(1280, 730);
    build();
}

TfrmOrders::~TfrmOrders() = default;

// The clock, money format and callbacks are read live from m_session; the region is read only when
// Initialize builds the list. A source set with setSessionSource replaces this session at
// Initialize.
void TfrmOrders::setSession(OrdersSession session)
{
    m_session = std::move(session);
}

// The box's minimum date stands for empty: a box at its minimum yields a null QDate, so the search
// gets no bound on that side.
QDate TfrmOrders::boxDate(const QDateEdit *box)
{
    const QDate d = box->date();
    return d == box->minimumDate() ? QDate() : d;
}

// Setting the minimum makes boxDate read the box as empty; the date change also fires dateChanged,
// which can start the search timer.
void TfrmOrders::clearBox(QDateEdit *box)
{
    box->setDate(box->minimumDate());
}

// Falls back to the system clock when the session gives none, so a fixed clock in the session pins
// week and month periods and file names.
QDateTime TfrmOrders::now() const
{
    return m_session.now ? m_session.now() : QDateTime::currentDateTime();
}

void TfrmOrders::build()
{
    // The three XML and order-type columns start hidden; btnXML reveals the XML ones and the
    // externalPendingOrders edition reveals the type column.
    m_orderModel = new OrderGridModel(m_md.qryOrders, orderColumns(), this);
    m_orderModel->setObjectName(QStringLiteral("dsOrders"));
    m_orderModel->setColumnShown(QStringLiteral("OrderviewXMLVerstuurd"), false);
    m_orderModel->setColumnShown(QStringLiteral("OrderviewXMLdate"), false);
    m_orderModel->setColumnShown(QStringLiteral("OrderviewOrderType"), false);
    m_lineModel = new OrderGridModel(m_md.QryOrderLines, orderLineColumns(), this);
    m_lineModel->setObjectName(QStringLiteral("dsOrderLines"));

    Orderview = grid(this, QStringLiteral("Orderview"));
    OrderLinesView = grid(this, QStringLiteral("OrderLinesView"));
    OrderLinesView->horizontalHeader()->setStretchLastSection(true);

    lblOrderDetailFilter = label(QStringLiteral("Filter by Order details :"), this, QStringLiteral("lblOrderDetailFilter"));
    OrderDetailFilter = new QLineEdit(this);
    OrderDetailFilter->setObjectName(QStringLiteral("OrderDetailFilter"));
    lblAddressFilter = label(QStringLiteral("Filter by Address :"), this, QStringLiteral("lblAddressFilter"));
    AddressFilter = new QLineEdit(this);
    AddressFilter->setObjectName(QStringLiteral("AddressFilter"));
    // Both text filters are capped at MaxSearchText characters and get a clear button.
    for (QLineEdit *box : {OrderDetailFilter, AddressFilter}) {
        box->setMaxLength(MaxSearchText);
        box->setClearButtonEnabled(true);
    }
    lblOrderDetailFilter->setBuddy(OrderDetailFilter);
    lblAddressFilter->setBuddy(AddressFilter);
    lblOrderdate = label(QStringLiteral("Filter by Orderdate :"), this, QStringLiteral("lblOrderdate"));
    lblFrom = label(QStringLiteral("From :"), this, QStringLiteral("lblFrom"));
    FromFilter = dateBox(this, QStringLiteral("FromFilter"), [this] { return now().date(); });
    lblUntil = label(QStringLiteral("Until (incl.) :"), this, QStringLiteral("lblUntil"));
    UntilFilter = dateBox(this, QStringLiteral("UntilFilter"), [this] { return now().date(); });
    lblFrom->setBuddy(FromFilter);
    lblUntil->setBuddy(UntilFilter);

    // Buttons created hidden here are shown only by Initialize (edition, role, parameters), by
    // btnXML, or by the rules for the focused order.
    btnExternalPending = button(QStringLiteral("External Pending"), this, QStringLiteral("btnExternalPending"), false);
    btnPending = button(QStringLiteral("Pending"), this, QStringLiteral("btnPending"));
    btnThisWeek = button(QStringLiteral("This week"), this, QStringLiteral("btnThisWeek"));
    btnLastWeek = button(QStringLiteral("Last Week"), this, QStringLiteral("btnLastWeek"));
    btnThisMonth = button(QStringLiteral("This Month"), this, QStringLiteral("btnThisMonth"));
    btnLastMonth = button(QStringLiteral("Last Month"), this, QStringLiteral("btnLastMonth"));
    btnReservations = button(QStringLiteral("Reservations"), this, QStringLiteral("btnReservations"), false);
    cxButton1 = button(QStringLiteral("Prior"), this, QStringLiteral("cxButton1"));
    cxButton2 = button(QStringLiteral("Next"), this, QStringLiteral("cxButton2"));
    btnClearFilters = button(QStringLiteral("Clear Filters"), this, QStringLiteral("btnClearFilters"));
    btnOrderDetails = button(QStringLiteral("Order Details"), this, QStringLiteral("btnOrderDetails"));
    btnOrderConfirmation =
        button(QStringLiteral("Print Order-confirmation"), this, QStringLiteral("btnOrderConfirmation"));
    btnDeliveryNote = button(QStringLiteral("Print Delivery Note"), this, QStringLiteral("btnDeliveryNote"));
    btnPalletNote = button(QStringLiteral("Print Pallet Note"), this, QStringLiteral("btnPalletNote"));
    btnShipReservation = button(QStringLiteral("Ship Reservation"), this, QStringLiteral("btnShipReservation"), false);
    btnCancelReservation =
        button(QStringLiteral("Cancel Reservation"), this, QStringLiteral("btnCancelReservation"), false);
    lblReservation = label(reservationNoticeDesign(), this, QStringLiteral("lblReservation"));
    lblReservation->setWordWrap(true);
    lblReservation->setVisible(false);
    btnShip = button(QStringLiteral("Change status to Shipped"), this, QStringLiteral("btnShip"), false);
    btnCancel = button(QStringLiteral("Cancel this order"), this, QStringLiteral("btnCancel"), false);
    btnExcel = button(QStringLiteral("Export to Excel"), this, QStringLiteral("btnExcel"));
    btnResendExtern = button(QStringLiteral("Hersturen Extern"), this, QStringLiteral("btnResendExtern"), false);
    btnXML = button(QStringLiteral("Kesto XML info"), this, QStringLiteral("btnXML"), false);
    btnXMLresend = button(QStringLiteral("XML hersturen"), this, QStringLiteral("btnXMLresend"), false);
    btnOnHold = button(QStringLiteral("Orders on hold"), this, QStringLiteral("btnOnHold"), false);

    // Hidden label that keeps the SQL text of the current status view, set by showViewCaptions.
    PendingFilter = label(QString(), this, QStringLiteral("PendingFilter"));
    PendingFilter->setVisible(false);

    // Debounce for the filters: one search runs 500 ms after the input settles instead of once per
    // keystroke.
    TimerSlowSearch = new QTimer(this);
    TimerSlowSearch->setObjectName(QStringLiteral("TimerSlowSearch"));
    TimerSlowSearch->setInterval(500);
    TimerSlowSearch->setSingleShot(true);

    layOut();
    // Themed before it is first shown (a shown widget polishes and lays out
    // again for every style sheet and font it gets), and before the grids
    // have their columns, which a header measures again for each font.
    ui::applyTheme(this, ui::currentTheme(), std::nullopt);
    Orderview->setModel(m_orderModel);
    OrderLinesView->setModel(m_lineModel);

    // Both text boxes restart the timer on each change; date boxes only start it when idle. Typing
    // "abc" with 100 ms between keys gives one search 500 ms after the "c".
    connect(OrderDetailFilter, &QLineEdit::textChanged, this, &TfrmOrders::AddressFilterChange);
    connect(AddressFilter, &QLineEdit::textChanged, this, &TfrmOrders::AddressFilterChange);
    connect(FromFilter, &QDateEdit::dateChanged, this, &TfrmOrders::FromFilterPropertiesEditValueChanged);
    connect(UntilFilter, &QDateEdit::dateChanged, this, &TfrmOrders::UntilFilterPropertiesEditValueChanged);
    connect(TimerSlowSearch, &QTimer::timeout, this, &TfrmOrders::OrderDetailFilterChange);
    connect(btnPending, &QPushButton::clicked, this, &TfrmOrders::btnPendingClick);
    connect(btnOrderConfirmation, &QPushButton::clicked, this, &TfrmOrders::btnOrderConfirmationClick);
    connect(btnDeliveryNote, &QPushButton::clicked, this, &TfrmOrders::btnDeliveryNoteClick);
    connect(btnPalletNote, &QPushButton::clicked, this, &TfrmOrders::btnPalletNoteClick);
    connect(btnReservations, &QPushButton::clicked, this, &TfrmOrders::btnReservationsClick);
    connect(btnExternalPending, &QPushButton::clicked, this, &TfrmOrders::btnExternalPendingClick);
    connect(btnClearFilters, &QPushButton::clicked, this, &TfrmOrders::btnClearFiltersClick);
    connect(btnThisWeek, &QPushButton::clicked, this, &TfrmOrders::btnThisWeekClick);
    connect(btnLastWeek, &QPushButton::clicked, this, &TfrmOrders::btnLastWeekClick);
    connect(btnThisMonth, &QPushButton::clicked, this, &TfrmOrders::btnThisMonthClick);
    connect(btnLastMonth, &QPushButton::clicked, this, &TfrmOrders::btnLastMonthClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmOrders::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmOrders::cxButton2Click);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmOrders::btnExcelClick);
    connect(btnXML, &QPushButton::clicked, this, &TfrmOrders::btnXMLClick);
    connect(btnOrderDetails, &QPushButton::clicked, this, &TfrmOrders::btnOrderDetailsClick);
    connect(btnShip, &QPushButton::clicked, this, &TfrmOrders::btnShipClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOrders::btnCancelClick);
    connect(btnCancelReservation, &QPushButton::clicked, this, &TfrmOrders::btnCancelReservationClick);
    connect(btnShipReservation, &QPushButton::clicked, this, &TfrmOrders::btnShipReservationClick);
    connect(btnResendExtern, &QPushButton::clicked, this, &TfrmOrders::btnResendExternClick);
    connect(btnXMLresend, &QPushButton::clicked, this, &TfrmOrders::btnXMLresendClick);
    connect(btnOnHold, &QPushButton::clicked, this, &TfrmOrders::btnOnHoldClick);

    // The grid's focused row is the list's current row, both ways.
    connect(Orderview->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Moves the dataset only when the grid row differs from its record, which breaks
                // the loop with the dataset's currentRowChanged handler, which moves the grid
                // back.
                data::Dataset *q = m_md.qryOrders;
                if (current.isValid() && q->isOpen() && current.row() != q->recNo())
                    guarded([&] { q->setRecNo(current.row()); });
            });
    // A move from either side (grid, Prior/Next, refresh) lands here, so the grid follows and the
    // button rules run for the new order.
    connect(m_md.qryOrders, &data::Dataset::currentRowChanged, this, [this] {
        syncGridToDataset();
        OrderviewFocusedRecordChanged();
    });
}

void TfrmOrders::layOut()
{
    // Column 1 of the filter block stretches, so the text boxes and date rows take the spare
    // width.
    auto *filters = new QGridLayout;
    filters->addWidget(lblOrderDetailFilter, 0, 0);
    filters->addWidget(OrderDetailFilter, 0, 1, 1, 3);
    filters->addWidget(lblAddressFilter, 1, 0);
    filters->addWidget(AddressFilter, 1, 1, 1, 3);
    filters->addWidget(lblOrderdate, 2, 0);
    auto *period = new QHBoxLayout;
    period->addWidget(lblFrom);
    period->addWidget(FromFilter);
    period->addWidget(lblUntil);
    period->addWidget(UntilFilter);
    period->addStretch();
    filters->addLayout(period, 2, 1, 1, 3);
    auto *periodButtons = new QHBoxLayout;
    for (QPushButton *b : {btnThisWeek, btnLastWeek, btnThisMonth, btnLastMonth})
        periodButtons->addWidget(b);
    periodButtons->addStretch();
    filters->addLayout(periodButtons, 3, 1, 1, 3);
    filters->setColumnStretch(1, 1);

    auto *views = new QGridLayout;
    views->addWidget(btnPending, 0, 0);
    views->addWidget(btnReservations, 0, 1);
    views->addWidget(btnExternalPending, 0, 2);
    views->addWidget(btnClearFilters, 1, 0);
    views->addWidget(cxButton1, 1, 1);
    views->addWidget(cxButton2, 1, 2);
    views->addWidget(btnExcel, 2, 0);
    views->addWidget(btnXML, 2, 1);
    views->addWidget(btnXMLresend, 2, 2);
    views->addWidget(btnOnHold, 3, 0);
    // The empty stretching row 4 keeps the view buttons packed at the top.
    views->setRowStretch(4, 1);

    auto *documents = new QVBoxLayout;
    for (QPushButton *b : {btnOrderDetails, btnOrderConfirmation, btnDeliveryNote, btnPalletNote})
        documents->addWidget(b);
    documents->addStretch();

    auto *middle = new QHBoxLayout;
    // The filter, view and document blocks share the width 3:2:1, with 12 px gaps.
    middle->addLayout(filters, 3);
    middle->addSpacing(12);
    middle->addLayout(views, 2);
    middle->addSpacing(12);
    middle->addLayout(documents, 1);

    auto *actions = new QVBoxLayout;
    for (QPushButton *b : {btnShip, btnCancel, btnResendExtern, btnShipReservation, btnCancelReservation})
        actions->addWidget(b);
    actions->addWidget(lblReservation);
    actions->addStretch();
    // Caps the wrapped reservation notice so it cannot widen the action column next to the lines
    // grid.
    lblReservation->setMaximumWidth(260);

    auto *lower = new QHBoxLayout;
    lower->addWidget(OrderLinesView, 1);
    lower->addLayout(actions);

    // The panel the main window paints with the theme gradient.
    auto *panel = new ui::GradientPanel(this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 40);  // the Back button sits below
    // The orders grid and the lower part share the height 5:3, while the filter and button block
    // between them keeps its size hint.
    layout->addWidget(Orderview, 5);
    layout->addLayout(middle);
    layout->addLayout(lower, 3);
    // Raised so the gradient panel, created after it, does not stack over and hide it.
    btnSluiten->raise();
}

// Only data::DataError is turned into a dialog; any other exception passes through to the caller.
void TfrmOrders::guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const data::DataError &e) {
        ui::ShowMessageDialog(this, e.message());
    }
}

void TfrmOrders::Initialize()
{
    // A session source wins over an earlier setSession, since it is read at this point.
    if (m_sessionSource)
        m_session = m_sessionSource();
    data::Dataset *me = m_md.qryUsers;
    OrderListUser user;
    // Without an open users dataset on a row, the user keeps OrderListUser's defaults.
    if (me->isOpen() && me->recNo() >= 0) {
        user.id = me->value(QStringLiteral("id")).toInt();
        user.role = me->value(QStringLiteral("function")).toString();
        user.usertype = me->value(QStringLiteral("usertype")).toString();
        user.moreCountry = me->value(QStringLiteral("more_country")).toString();
    }
    // Each call builds a new list and destroys the old one, so the name lookups below always see
    // the current list.
    m_list = std::make_unique<OrderList>(m_md, user, m_session.region);

    QString toonCustomerRef;
    QString reservations;
    bool hasReservations = false;
    data::Dataset *parameters = m_md.dbParameters;
    if (parameters->isOpen() && parameters->recNo() >= 0) {
        toonCustomerRef = parameters->value(QStringLiteral("ToonCustomerRef")).toString();
        // The Reservations field is optional in the parameters; without it the reservations button
        // stays hidden whatever the value.
        hasReservations = parameters->hasField(QStringLiteral("Reservations"));
        if (hasReservations)
            reservations = parameters->value(QStringLiteral("Reservations")).toString();
    }

    // CustomerRef is shown only when ToonCustomerRef is "J", but the externalPendingOrders edition
    // turns it on anyway below.
    m_orderModel->setColumnShown(QStringLiteral("OrderviewCustomerRef"), toonCustomerRef == QLatin1String("J"));
    btnOnHold->setVisible(seesOnHold(user.role));
    if (m_session.externalPendingOrders) {
        m_orderModel->setColumnShown(QStringLiteral("OrderviewOrderType"), true);
        m_orderModel->setColumnShown(QStringLiteral("OrderviewCustomerRef"), true);
        btnExternalPending->setVisible(true);
    }
    // This role sees no item or final prices in the lines grid.
    if (user.role == QLatin1String("Shopper NoStock")) {
        m_lineModel->setColumnShown(QStringLiteral("OrderLinesViewproduct_item_price"), false);
        m_lineModel->setColumnShown(QStringLiteral("OrderLinesViewproduct_final_price"), false);
    }
    if (seesOnlyOwnOrders(user.role)) {
        for (QPushButton *b : {btnOrderConfirmation, btnDeliveryNote, btnPalletNote})
            b->setVisible(false);
    }
    if (user.usertype == QLatin1String("Viewer")) {
        btnExcel->setEnabled(false);
        btnOrderConfirmation->setEnabled(false);
    }

    // The lambdas read m_list when a cell is drawn, not when they are set here.
    m_orderModel->setUserNames([this](int id) { return m_list->userName(id); });
    m_orderModel->setCountryNames([this](const QString &code) { return m_list->countryName(code); });

    btnXML->setVisible(seesXmlInfo(user.role));

    const ui::ThemeValues &theme = ui::currentTheme();
    // Without a session money formatter, data::moneyText formats amounts; both grids share the one
    // delegate setup.
    const auto money = m_session.money ? m_session.money : [](double v) { return data::moneyText(v); };
    for (QTableView *view : {Orderview, OrderLinesView})
        view->setItemDelegate(new OrderCellDelegate(theme, money, view));

    // Shown only when the Reservations field exists and holds "J".
    btnReservations->setVisible(hasReservations && reservations == QLatin1String("J"));

    // Widths of the upper grid fitted to its captions, never to 20,000 rows.
    for (int c = 0; c < m_orderModel->columnCount(); ++c)
        Orderview->setColumnWidth(c, std::max(90, Orderview->horizontalHeader()->sectionSizeHint(c)));
    // These columns then get fixed widths that override the caption-based widths.
    Orderview->setColumnWidth(m_orderModel->columnOf(QStringLiteral("Ordervieworderdate")), 140);
    Orderview->setColumnWidth(m_orderModel->columnOf(QStringLiteral("Orderviewcompany")), 200);
    Orderview->setColumnWidth(m_orderModel->columnOf(QStringLiteral("Orderviewcontact")), 180);
    OrderLinesView->setColumnWidth(m_lineModel->columnOf(QStringLiteral("OrderLinesVieworder_item_name")), 320);

    // The tab shows, as it will with the orders, while the server reads them;
    // as it is, also when the list could not be read.
    const auto showOpening = [this] {
        PendingFilter->setText(QString());
        showViewCaptions();
        OrderDetailFilter->setFocus();
    };
    // shown records whether open ran the callback; when open threw or never called it, the opening
    // state is still shown once below.
    bool shown = false;
    guarded([&] {
        m_list->open([&] {
            showOpening();
            shown = true;
            // Paints the tab now, before the rows arrive, so it is not left blank while the server
            // reads.
            drawNow();
        });
    });
    if (!shown)
        showOpening();

    // The rules run for the order that opening focused; an empty list keeps
    // the buttons as opening set them.
    syncGridToDataset();
    // Rules run only when the dataset has a current record.
    if (m_md.qryOrders->isOpen() && m_md.qryOrders->recNo() >= 0)
        OrderviewFocusedRecordChanged();
    tellUnreadableRegionList();
}

// The region-list message appears at most once for the frame's life, since m_unreadableTold is
// never reset.
void TfrmOrders::tellUnreadableRegionList()
{
    if (!m_list || !m_list->regionListUnreadable() || m_unreadableTold)
        return;
    m_unreadableTold = true;
    ui::ShowMessageDialog(this, QStringLiteral("Your list of regions cannot be read, so no orders are shown. "
                                               "Please ask an administrator to correct it."));
}

void TfrmOrders::syncGridToDataset()
{
    data::Dataset *q = m_md.qryOrders;
    // A closed dataset counts as no row, and so does a record past the model's rows or a model
    // with no columns: then the grid is left as it is.
    const int row = q->isOpen() ? q->recNo() : -1;
    if (row < 0 || row >= m_orderModel->rowCount() || m_orderModel->columnCount() == 0)
        return;
    if (Orderview->currentIndex().row() != row)
        Orderview->setCurrentIndex(m_orderModel->index(row, std::max(0, Orderview->currentIndex().column())));
}

// --- search ------------------------------------------------------------------

void TfrmOrders::AddressFilterChange()
{
    // Stop then start resets the full 500 ms, so each keystroke postpones the search.
    TimerSlowSearch->stop();
    TimerSlowSearch->start();
}

void TfrmOrders::FromFilterPropertiesEditValueChanged()
{
    // A date change does not postpone a running timer, so after a first date change the search
    // runs within 500 ms.
    if (!TimerSlowSearch->isActive())
        TimerSlowSearch->start();
}

void TfrmOrders::UntilFilterPropertiesEditValueChanged()
{
    if (!TimerSlowSearch->isActive())
        TimerSlowSearch->start();
}

void TfrmOrders::OrderDetailFilterChange()
{
    // Stopped in case the search was called directly while the timer ran.
    TimerSlowSearch->stop();
    if (!m_list)
        return;
    SearchInput input;
    input.orderDetails = OrderDetailFilter->text();
    input.address = AddressFilter->text();
    // Empty date boxes give null dates, so the search has no lower or upper bound on that side.
    input.from = boxDate(FromFilter);
    input.until = boxDate(UntilFilter);
    guarded([&] { m_list->search(input); });
    // A search can find the region list unreadable, so the one-time message is checked after each
    // search too.
    tellUnreadableRegionList();
}

// --- views -------------------------------------------------------------------

void TfrmOrders::emptyFilterBoxes()
{
    // When any box held a value, clearing it starts the search timer, so a search with empty
    // filters follows half a second later.
    OrderDetailFilter->clear();
    AddressFilter->clear();
    clearBox(FromFilter);
    clearBox(UntilFilter);
}

void TfrmOrders::showViewCaptions()
{
    // Before Initialize the captions fall back to the All view.
    const StatusView status = m_list ? m_list->statusView() : StatusView::All;
    const bool external = m_list && m_list->externalPending();
    // A button of the active view reads "Show All", e.g. in the Pending view btnPending offers
    // "Show All" and btnReservations offers "Reservations".
    btnPending->setText(status == StatusView::Pending ? QStringLiteral("Show All") : QStringLiteral("Pending"));
    btnReservations->setText(status == StatusView::Reservations ? QStringLiteral("Show All")
                                                                : QStringLiteral("Reservations"));
    btnExternalPending->setText(external ? QStringLiteral("Show All") : QStringLiteral("External Pending"));
    // In the external pending view the status and period buttons are disabled, leaving External
    // Pending and Clear Filters to leave it.
    for (QPushButton *b : {btnPending, btnThisWeek, btnLastWeek, btnThisMonth, btnLastMonth, btnReservations})
        b->setEnabled(!external);
    PendingFilter->setText(statusPart(status).sql);
}

void TfrmOrders::btnPendingClick()
{
    if (!m_list)
        return;
    // The filter boxes are emptied first, so the new view starts without text or date limits.
    emptyFilterBoxes();
    guarded([this] { m_list->togglePending(); });
    showViewCaptions();
    OrderDetailFilter->setFocus();
}

void TfrmOrders::btnReservationsClick()
{
    if (!m_list)
        return;
    emptyFilterBoxes();
    guarded([this] { m_list->toggleReservations(); });
    showViewCaptions();
    OrderDetailFilter->setFocus();
}

void TfrmOrders::btnClearFiltersClick()
{
    if (!m_list)
        return;
    emptyFilterBoxes();
    guarded([this] { m_list->clearFilters(); });
    showViewCaptions();
    OrderDetailFilter->setFocus();
}

void TfrmOrders::btnExternalPendingClick()
{
    if (!m_list)
        return;
    emptyFilterBoxes();
    // Wait cursor while the external view is toggled; guarded catches data errors, so the cursor
    // is restored after those.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    guarded([this] { m_list->toggleExternalPending(); });
    QApplication::restoreOverrideCursor();
    showViewCaptions();
    OrderDetailFilter->setFocus();
}

// --- period buttons ----------------------------------------------------------

void TfrmOrders::fillPeriod(const Period &period)
{
    // Each date change goes through the debounce timer, so setting both bounds here leads to one
    // search.
    FromFilter->setDate(period.from.date());
    UntilFilter->setDate(period.until.date());
}

void TfrmOrders::btnThisWeekClick()
{
    // Periods are taken from the frame's clock, so a fixed session clock gives fixed weeks and
    // months.
    fillPeriod(thisWeek(now().date()));
}

void TfrmOrders::btnLastWeekClick()
{
    fillPeriod(lastWeek(now().date()));
}

void TfrmOrders::btnThisMonthClick()
{
    fillPeriod(thisMonth(now().date()));
}

void TfrmOrders::btnLastMonthClick()
{
    fillPeriod(lastMonth(now().date()));
}

// --- navigation, export, XML info --------------------------------------------

void TfrmOrders::cxButton1Click()
{
    // Moves the dataset record; the grid follows through the dataset's currentRowChanged handler.
    guarded([this] { m_md.qryOrders->prior(); });
}

void TfrmOrders::cxButton2Click()
{
    guarded([this] { m_md.qryOrders->next(); });
}

void TfrmOrders::btnExcelClick()
{
    // Exports the order model to a file named from the frame's clock; a cancelled save dialog
    // shows nothing.
    const ui::XlsxExportResult result = ui::saveToExcel(this, *m_orderModel, exportFileName(now()));
    if (!result.ok && !result.cancelled)
        ui::ShowMessageDialog(this, QStringLiteral("The file could not be written: ") + result.error);
}

void TfrmOrders::btnXMLClick()
{
    // Reveals the XML columns and the resend button; nothing in this frame hides them again.
    m_orderModel->setColumnShown(QStringLiteral("OrderviewXMLVerstuurd"), true);
    m_orderModel->setColumnShown(QStringLiteral("OrderviewXMLdate"), true);
    Orderview->setColumnWidth(m_orderModel->columnOf(QStringLiteral("OrderviewXMLdate")), 140);
    btnXMLresend->setVisible(true);
}

// --- button rules ------------------------------------------------------------

void TfrmOrders::OrderviewFocusedRecordChanged()
{
    if (!m_list)
        return;
    data::Dataset *q = m_md.qryOrders;
    // With no current record, the rules get an empty status and region 0.
    const bool hasRow = q->isOpen() && q->recNo() >= 0;
    ButtonRuleInput input;
    input.role = m_list->user().role;
    input.status = hasRow ? q->value(QStringLiteral("order_status")).toString() : QString();
    input.externalStockShipping = m_session.externalStockShipping;
    const int region = hasRow ? q->value(QStringLiteral("country_id")).toInt() : 0;
    // Passed as a function so the external stock lookup runs only when buttonRules calls it; a
    // data error there shows a dialog and counts as 0 stock.
    input.externalStock = [this, region] {
        int stock = 0;
        guarded([&] { stock = m_session.checkExternalStock ? m_session.checkExternalStock(region) : 0; });
        return stock;
    };
    const ButtonVisibility v = buttonRules(input);
    btnShip->setVisible(v.ship);
    btnCancel->setVisible(v.cancel);
    // Sticky: once any focused order allowed resending, the button stays visible for the frame's
    // life.
    if (v.resendExtern)
        m_resendExternShown = true;
    btnResendExtern->setVisible(m_resendExternShown);
    for (QPushButton *b : {btnOrderConfirmation, btnDeliveryNote, btnPalletNote})
        b->setVisible(v.print);
    btnShipReservation->setVisible(v.reservation);
    btnCancelReservation->setVisible(v.reservation);
    lblReservation->setVisible(v.reservation);
    // The notice text is built from the focused order's shipdate.
    if (v.reservation)
        lblReservation->setText(reservationNotice(q->value(QStringLiteral("shipdate"))));
}

// --- order actions and details ----------------------------------------------

FocusedOrder TfrmOrders::focusedOrder() const
{
    FocusedOrder order;
    data::Dataset *q = m_md.qryOrders;
    // With no current record the default FocusedOrder comes back, and callers treat orderId 0 as
    // no order.
    if (!q->isOpen() || q->recNo() < 0)
        return order;
    order.orderId = q->value(QStringLiteral("order_id")).toInt();
    order.userId = q->value(QStringLiteral("user_id")).toInt();
    order.status = q->value(QStringLiteral("order_status")).toString();
    order.emailPending = q->value(QStringLiteral("emailversturen")).toInt() != 0;
    order.customerRef = q->value(QStringLiteral("customerref")).toString();
    return order;
}

Actor TfrmOrders::actor() const
{
    return actorOf(*m_md.qryUsers);
}

void TfrmOrders::rereadAfterAction()
{
    guarded([this] {
        // The orders list is refreshed only when open, while the lines are requeried always; a
        // data error stops the rest of the step and is shown.
        if (m_md.qryOrders->isOpen())
            m_md.qryOrders->refresh();
        m_md.QryOrderLines->requery();
    });
    // The grid is re-aligned and the rules rerun for the record the refresh left current.
    syncGridToDataset();
    OrderviewFocusedRecordChanged();
}

void TfrmOrders::btnOrderDetailsClick()
{
    const FocusedOrder order = focusedOrder();
    // No focused order, no dialog.
    if (order.orderId == 0)
        return;
    ShowOrderDetail(this, *m_md.MyConnection, order.orderId, actor().role, m_session.carriers);
}

void TfrmOrders::btnShipClick()
{
    // The flows return true when they changed the order, and only then are the lists reread.
    if (OrderActionFlow::ship(this, *m_md.MyConnection, focusedOrder()))
        rereadAfterAction();
}

void TfrmOrders::btnCancelClick()
{
    if (OrderActionFlow::cancel(this, *m_md.MyConnection, focusedOrder()))
        rereadAfterAction();
}

void TfrmOrders::btnCancelReservationClick()
{
    if (OrderActionFlow::cancelReservation(this, *m_md.MyConnection, focusedOrder(), actor()))
        rereadAfterAction();
}

void TfrmOrders::btnShipReservationClick()
{
    const FocusedOrder order = focusedOrder();
    // Ships a reservation only for a focused order the actor may ship; the session callback then
    // opens the tab, and nothing happens when it is unset.
    if (order.orderId == 0 || !OrderActionFlow::mayShipReservation(this, order, actor()))
        return;
    if (m_session.openShipReservation)
        m_session.openShipReservation();
}

void TfrmOrders::btnResendExternClick()
{
    if (OrderActionFlow::resendExtern(this, *m_md.MyConnection, focusedOrder()))
        rereadAfterAction();
}

void TfrmOrders::btnXMLresendClick()
{
    if (OrderActionFlow::resendXml(this, *m_md.MyConnection, focusedOrder()))
        rereadAfterAction();
}

void TfrmOrders::btnOnHoldClick()
{
    // Opens the on-hold flow without rereading the list afterward.
    OrderActionFlow::onHold(this, *m_md.MyConnection);
}

// --- documents -----------------------------------------------------------------

void TfrmOrders::printDocument(DocumentKind kind)
{
    const FocusedOrder order = focusedOrder();
    if (order.orderId == 0)
        return;
    // Without a current parameters row the ID stays a null QVariant.
    QVariant parametersId;
    data::Dataset *parameters = m_md.dbParameters;
    if (parameters->isOpen() && parameters->recNo() >= 0)
        parametersId = parameters->value(QStringLiteral("ID"));

    // The wait notice covers the read and the layout, and is hidden before any message or preview
    // appears.
    ui::TdlgPatience *notice = ui::dlgPatience();
    notice->showOver(this);
    const OrderDocumentRead read =
        readOrderDocument(*m_md.MyConnection, order.orderId, parametersId, kind == DocumentKind::DeliveryNote);
    std::optional<platform::Report> report;
    if (read.ok && read.found)
        report = orderReport(kind, read.document, m_session.format);
    notice->hide();

    // A read failure shows its error; a read that found no order shows that the order is gone;
    // otherwise the report is previewed.
    if (!read.ok)
        ui::ShowMessageDialog(this, QStringLiteral("The order could not be read: ") + read.error);
    else if (!report)
        ui::ShowMessageDialog(this, QStringLiteral("This order no longer exists."));
    else
        platform::previewReport(*report, this);
    // Focus returns to the orders grid after each outcome.
    Orderview->setFocus();
}

void TfrmOrders::btnOrderConfirmationClick()
{
    printDocument(DocumentKind::Confirmation);
}

void TfrmOrders::btnDeliveryNoteClick()
{
    printDocument(DocumentKind::DeliveryNote);
}

void TfrmOrders::btnPalletNoteClick()
{
    printDocument(DocumentKind::PalletNote);
}

} // namespace orders
