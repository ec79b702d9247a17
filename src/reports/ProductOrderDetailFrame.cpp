/*
 * Builds and drives a report tab that shows, for one SKU picked from a completer list, either its
 * order or reservation lines filtered by date period and region, or inbound stock movements read
 * in blocks. build creates the three grid models, the widgets and their connections. Initialize
 * must run after it: it themes the views, creates the ProductOrderDetailLogic that owns the
 * datasets, fills the region box and reads the first SKU. Every change of SKU, dates, region or
 * mode funnels into update, which either passes a DetailInput to the logic's showOrders or starts
 * readInbound. m_filling, m_inbound and m_inboundRun gate and cancel those reads, and the event
 * filter on the SKU box and its popup keeps the box's text in step with the SKU the grid shows.
 */
#include "reports/ProductOrderDetailFrame.h"

#include "data/Dataset.h"
#include "data/MainData.h"
#include "reports/ReportOutput.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/FitColumns.h"
#include "ui/common/FocusEntry.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/OptionalDateEdit.h"
#include "ui/common/ThemeRule.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace reports {

namespace {

// The same field name is a grid column and the field showTotal sums. TotalCaption is shared by the
// footer, the column fitting and nothing else.
const QString Quantity = QStringLiteral("product_quantity");
const QString TotalCaption = QStringLiteral("Total Quantity :");

// Column order matters: the footer in build puts TotalCaption under index 1 (Order date) and the
// total under index 2 (Quantity).
QList<ReportColumn> productColumns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {
        {QStringLiteral("order_id"), QStringLiteral("Kesto Order nr."), CellFormat::Plain, right},
        {QStringLiteral("date"), QStringLiteral("Order date"), CellFormat::DateOnly, right},
        {Quantity, QStringLiteral("Quantity"), CellFormat::Count, right},
        {QStringLiteral("name"), QStringLiteral("Shopped by")},
        {QStringLiteral("company"), QStringLiteral("Destination")},
        {QStringLiteral("city"), QStringLiteral("Destination City")},
        {QStringLiteral("country"), QStringLiteral("Country")},
        {QStringLiteral("saldo"), QStringLiteral("Saldo"), CellFormat::Thousands, right},
    };
}

// These names follow the SELECT order of inboundSql, and nextInboundBlock stores each row's values
// by position in that order.
const QStringList InboundFields{QStringLiteral("sku"), QStringLiteral("description"), QStringLiteral("stockchange"),
                                QStringLiteral("date"), QStringLiteral("region")};

// Each inbound column is captioned with its own field name.
QList<ReportColumn> inboundColumns()
{
    QList<ReportColumn> columns;
    for (const QString &field : InboundFields)
        columns.append({field, field});
    // Index 2 is stockchange, the only numeric inbound column, so it is right-aligned like the
    // numbers in the orders grid.
    columns[2].alignment = Qt::AlignRight | Qt::AlignVCenter;
    return columns;
}

// Read-only grids with whole-row single selection, fixed 22-pixel rows, no row numbers, and a last
// column that takes the spare width.
QTableView *grid(QWidget *parent, const QString &name, QAbstractItemModel *model)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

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

/// The cursor of a routine that reads, restored however it ends.
struct BusyCursor {
    // Override cursors stack, so each constructor is matched by one restore in the destructor,
    // including on the early returns in readInbound.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Uses the TMainData returned by data::MainData().
TfrmProductOrderDetail::TfrmProductOrderDetail(QWidget *parent)
    : TfrmProductOrderDetail(data::MainData(), parent)
{
}

// m_md is a reference, so the TMainData must outlive the frame. Only widgets exist after this;
// Initialize must follow before any data is read.
TfrmProductOrderDetail::TfrmProductOrderDetail(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmProductOrderDetail"));
    resize(1280, 730);
    build();
}

TfrmProductOrderDetail::~TfrmProductOrderDetail()
{
    // A block loop still running sees the change and stops.
    ++m_inboundRun;
}

QDate TfrmProductOrderDetail::today() const
{
    // A session can supply its own clock through m_session.now; otherwise the system clock is
    // used. Either way only the date part is kept.
    return (m_session.now ? m_session.now() : QDateTime::currentDateTime()).date();
}

void TfrmProductOrderDetail::build()
{
    // The models are children of the frame and live as long as it does. Their datasets are
    // attached later, in Initialize.
    m_orderModel = new ReportGridModel(productColumns(), this);
    m_orderModel->setObjectName(QStringLiteral("dsOrderDetail"));
    m_inboundModel = new ReportGridModel(inboundColumns(), this);
    m_inboundModel->setObjectName(QStringLiteral("dsInbound"));
    m_skuModel = new ReportGridModel({{QStringLiteral("product_sku"), QStringLiteral("SKU")},
                                      {QStringLiteral("product_name"), QStringLiteral("Description")}},
                                     this);

    lblTitle = label(ordersTitle(), this, QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSize(16);
    big.setBold(true);
    lblTitle->setFont(big);

    SKUEdit = new QLineEdit(this);
    SKUEdit->setObjectName(QStringLiteral("SKUEdit"));
    SKUEdit->setAccessibleName(QStringLiteral("SKU"));
    SKUEdit->setMaxLength(64);
    SKUEdit->setMinimumWidth(180);
    SKUEdit->installEventFilter(this);
    // The completer lists m_skuModel's rows and completes on column 0, the SKU.
    SKUList = new QCompleter(m_skuModel, this);
    SKUList->setObjectName(QStringLiteral("SKUList"));
    SKUList->setCaseSensitivity(Qt::CaseInsensitive);
    // Matching is by substring without case, so typing "a1" lists both "A100" and "XA1".
    SKUList->setFilterMode(Qt::MatchContains);
    SKUList->setCompletionColumn(0);
    SKUList->setMaxVisibleItems(16);
    // A table popup shows the SKU and its description side by side. The completer takes ownership
    // of it through setPopup.
    auto *popup = new QTableView;
    popup->verticalHeader()->hide();
    popup->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    popup->verticalHeader()->setDefaultSectionSize(20);
    popup->horizontalHeader()->setStretchLastSection(true);
    popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    popup->setMinimumWidth(600);
    SKUList->setPopup(popup);
    // The popup gets the same filter so Escape pressed in the list reaches eventFilter.
    popup->installEventFilter(this);
    popup->setColumnWidth(0, 180);
    // The completer sizes its list for the rows alone; the captions above
    // them would hide a row, so the list is made tall enough for both.
    QAbstractItemModel *matches = SKUList->completionModel();
    connect(matches, &QAbstractItemModel::modelReset, this, &TfrmProductOrderDetail::fitSkuList);
    connect(matches, &QAbstractItemModel::layoutChanged, this, &TfrmProductOrderDetail::fitSkuList);
    connect(matches, &QAbstractItemModel::rowsInserted, this, &TfrmProductOrderDetail::fitSkuList);
    connect(matches, &QAbstractItemModel::rowsRemoved, this, &TfrmProductOrderDetail::fitSkuList);
    SKUEdit->setCompleter(SKUList);
    lblSKU = label(QString(), this, QStringLiteral("lblSKU"));

    lblStartDate = label(QStringLiteral("Start Date :"), this, QStringLiteral("lblStartDate"));
    lblEndDate = label(QStringLiteral("End Date :"), this, QStringLiteral("lblEndDate"));
    StartDate = new ui::OptionalDateEdit(this);
    EndDate = new ui::OptionalDateEdit(this);
    StartDate->setObjectName(QStringLiteral("StartDate"));
    EndDate->setObjectName(QStringLiteral("EndDate"));
    for (ui::OptionalDateEdit *box : {StartDate, EndDate}) {
        // Both boxes ask today() for their "today", so a session clock also applies to them.
        box->setTodayFunction([this] { return today(); });
        box->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
        box->setMinimumWidth(110);
    }
    lblStartDate->setBuddy(StartDate);
    lblEndDate->setBuddy(EndDate);

    btnThisMonth = button(QStringLiteral("This Month"), this, QStringLiteral("btnThisMonth"));
    btnLastMonth = button(QStringLiteral("Last Month"), this, QStringLiteral("btnLastMonth"));
    btnThisYear = button(QStringLiteral("This Year"), this, QStringLiteral("btnThisYear"));
    btnLastYear = button(QStringLiteral("Last Year"), this, QStringLiteral("btnLastYear"));
    btnSinceStart = button(QStringLiteral("Since start"), this, QStringLiteral("btnSinceStart"));

    lblRegion = label(QStringLiteral("Region"), this, QStringLiteral("lblRegion"));
    RegionBox = new QComboBox(this);
    RegionBox->setObjectName(QStringLiteral("RegionBox"));
    RegionBox->setEditable(false);
    RegionBox->setMinimumWidth(200);
    lblRegion->setBuddy(RegionBox);

    btnReservations = button(QStringLiteral("Switch to Reservations"), this, QStringLiteral("btnReservations"));
    // Hidden until Initialize learns from the logic whether reservations are allowed.
    btnReservations->setVisible(false);
    btnInbound = button(QStringLiteral("Switch to Inbound"), this, QStringLiteral("btnInbound"));
    btnPrint = button(QStringLiteral("Print"), this, QStringLiteral("btnPrint"));
    btnExcel = button(QStringLiteral("Save to Excel"), this, QStringLiteral("btnExcel"));
    btnPdf = button(QStringLiteral("Save to PDF"), this, QStringLiteral("btnPdf"));

    ProductView = grid(this, QStringLiteral("ProductView"), m_orderModel);
    // The destination takes what the other columns leave.
    auto *orderColumns = new ui::FitColumns(ProductView, 4, 120);
    orderColumns->setColumnText(1, TotalCaption);
    lblTotal = label(QString(), this, QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    InboundView = grid(this, QStringLiteral("InboundView"), m_inboundModel);
    new ui::FitColumns(InboundView, 1, 150);
    InboundView->setVisible(false);

    // One output object serves both grids; btnInboundClick swaps the grid it prints and saves.
    m_output = new ReportOutput(this, QPageLayout::Landscape, true);
    m_output->setGrid(ProductView);
    // Exports take each cell's DisplayTextRole text, so dates and numbers are formatted as the
    // models format them for display.
    m_output->setDisplayText([](const QModelIndex &index) { return index.data(DisplayTextRole).toString(); });
    // The orders' footer: the total under the quantities.
    m_output->setFooter([this](int column) {
        // The inbound grid has no footer. For orders, columns 1 and 2 are the date and quantity
        // columns of productColumns, and m_total is the value showTotal last summed.
        if (m_inbound)
            return QString();
        if (column == 1)
            return TotalCaption;
        return column == 2 ? m_orderModel->numbers().thousands(m_total) : QString();
    });

    layOut();

    // A choice from the list and Return in the box both lead to SKUEditCloseUp. Return also
    // accepts a typed SKU that is not in the list, but an empty box is ignored.
    connect(SKUList, qOverload<const QString &>(&QCompleter::activated), this,
            &TfrmProductOrderDetail::SKUEditCloseUp);
    connect(SKUEdit, &QLineEdit::returnPressed, this, [this] {
        if (!SKUEdit->text().isEmpty())
            SKUEditCloseUp(SKUEdit->text());
    });
    connect(StartDate, &QDateEdit::dateChanged, this, &TfrmProductOrderDetail::StartDateChange);
    connect(EndDate, &QDateEdit::dateChanged, this, &TfrmProductOrderDetail::EndDateChange);
    connect(btnThisMonth, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnThisMonthClick);
    connect(btnLastMonth, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnLastMonthClick);
    connect(btnThisYear, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnThisYearClick);
    connect(btnLastYear, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnLastYearClick);
    connect(btnSinceStart, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnSinceStartClick);
    connect(RegionBox, &QComboBox::currentIndexChanged, this, &TfrmProductOrderDetail::RegionBoxChange);
    connect(btnReservations, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnReservationsClick);
    connect(btnInbound, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnInboundClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnPrintClick);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnExcelClick);
    connect(btnPdf, &QPushButton::clicked, this, &TfrmProductOrderDetail::btnPdfClick);
    // The total is summed again after every reset of the orders model, that is after each new
    // read.
    connect(m_orderModel, &QAbstractItemModel::modelReset, this, &TfrmProductOrderDetail::showTotal);
}

// Lays the frame out as a top area (title, SKU, dates and region, period buttons, with the mode
// and output buttons at the right) over the two grids and the total. Only one grid is visible at a
// time.
void TfrmProductOrderDetail::layOut()
{
    auto *sku = new QHBoxLayout;
    sku->addWidget(SKUEdit);
    sku->addWidget(lblSKU, 1);

    auto *dates = new QHBoxLayout;
    dates->addWidget(lblStartDate);
    dates->addWidget(StartDate);
    dates->addSpacing(12);
    dates->addWidget(lblEndDate);
    dates->addWidget(EndDate);
    dates->addSpacing(12);
    dates->addWidget(lblRegion);
    dates->addWidget(RegionBox);
    dates->addStretch();

    auto *periods = new QHBoxLayout;
    for (QPushButton *b : {btnThisMonth, btnLastMonth, btnThisYear, btnLastYear, btnSinceStart})
        periods->addWidget(b);
    periods->addStretch();

    auto *left = new QVBoxLayout;
    left->addWidget(lblTitle);
    left->addLayout(sku);
    left->addLayout(dates);
    left->addLayout(periods);

    auto *modes = new QGridLayout;
    modes->addWidget(btnReservations, 0, 0);
    modes->addWidget(btnInbound, 1, 0);
    modes->addWidget(btnPrint, 0, 1);
    modes->addWidget(btnExcel, 1, 1);
    modes->addWidget(btnPdf, 2, 1);
    modes->setRowStretch(3, 1);

    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(modes);

    auto *panel = new ui::GradientPanel(this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 40);  // the Back button sits below
    layout->addLayout(top);
    layout->addWidget(ProductView, 1);
    layout->addWidget(InboundView, 1);
    layout->addWidget(lblTotal);
    // btnSluiten belongs to the base frame. Raising it keeps the panel that fills the frame from
    // covering it in the bottom margin left above.
    btnSluiten->raise();
}

// Order matters here: theme and delegates first, then number formats, then the logic, because the
// models are pointed at the datasets the new logic owns.
void TfrmProductOrderDetail::Initialize()
{
    const ui::ThemeValues &theme = ui::currentTheme();
    ui::applyTheme(this, theme, std::nullopt);
    for (QTableView *view : {ProductView, InboundView})
        view->setItemDelegate(new ReportCellDelegate(theme, view));
    ReportNumbers numbers;
    // Without a money formatter from the session, the default ReportNumbers is used.
    if (m_session.money)
        numbers.money = m_session.money;
    m_orderModel->setNumbers(numbers);
    m_inboundModel->setNumbers(numbers);

    data::Dataset *me = m_md.qryUsers;
    ReportUser user;
    // A ReportUser is built only when the users dataset is open and on a row; otherwise a default
    // user is passed, with whatever filter that user gives.
    if (me->isOpen() && me->recNo() >= 0)
        user = ReportUser::fromUsers(*me);
    m_logic = std::make_unique<ProductOrderDetailLogic>(m_md, user);
    m_orderModel->setDataset(m_logic->dbOrderDetail());
    m_inboundModel->setRows(&m_logic->inboundRows(), InboundFields);
    m_skuModel->setDataset(m_md.lkpMiniProduct);

    // While m_filling is set, update returns at once, so setting the period, SKU and regions here
    // triggers no reads. The region box's signals are also blocked.
    m_filling = true;
    // opened is guarded's result for the whole fill. The first read runs only when it is true.
    const bool opened = guarded([&] {
        btnReservations->setVisible(m_logic->reservationsAllowed());
        setPeriod(thisMonth(today()));
        m_logic->open();
        m_skuModel->reload();
        const QString first = m_logic->firstSku();
        SKUEdit->setText(first);
        lblSKU->setText(m_logic->skuName(first));
        const QSignalBlocker block(RegionBox);
        RegionBox->clear();
        for (const RegionBoxEntry &e : m_logic->regionBox().entries)
            RegionBox->addItem(e.text, e.region);
        // The first region is chosen, or none if the list came back empty; in that case update
        // does nothing until a region exists.
        RegionBox->setCurrentIndex(RegionBox->count() > 0 ? 0 : -1);
    });
    m_filling = false;
    // A region filter error is reported even when the fill succeeded.
    if (!m_logic->regionFilter().isValid())
        showError(m_logic->regionFilter().errorText());
    if (opened)
        update();
    SKUEdit->setFocus();
    // The box is cleared after the first read, so the first SKU appears only as grey placeholder
    // text, set by showShownSku.
    SKUEditEnter();
}

RegionBoxEntry TfrmProductOrderDetail::chosenRegion() const
{
    const int at = RegionBox->currentIndex();
    // With no current item, a default-constructed entry is returned.
    return at < 0 ? RegionBoxEntry() : RegionBoxEntry{RegionBox->itemText(at), RegionBox->itemData(at).toInt()};
}

DatePeriod TfrmProductOrderDetail::period() const
{
    // An empty date box gives an invalid QDate, which orderCondition treats as an open end of the
    // period.
    return {StartDate->isEmpty() ? QDate() : StartDate->date(), EndDate->isEmpty() ? QDate() : EndDate->date()};
}

void TfrmProductOrderDetail::setPeriod(const DatePeriod &period)
{
    // Blocking both boxes means a new period fires no dateChanged. Callers then call update once,
    // instead of reading once per changed date.
    const QSignalBlocker blockStart(StartDate);
    const QSignalBlocker blockEnd(EndDate);
    StartDate->setDate(period.start.isValid() ? period.start : StartDate->minimumDate());
    EndDate->setDate(period.end.isValid() ? period.end : EndDate->minimumDate());
}

void TfrmProductOrderDetail::update()
{
    // No read happens during the Initialize fill, before the logic exists, or without a chosen
    // region.
    if (m_filling || !m_logic || RegionBox->count() == 0 || RegionBox->currentIndex() < 0)
        return;
    if (m_inbound) {
        readInbound();
        return;
    }
    const BusyCursor busy;
    DetailInput input;
    input.mode = m_mode;
    input.period = period();
    input.region = chosenRegion();
    // An empty box passes an empty SKU, and showOrders then keeps its previous SKU parameter, so
    // the last shown SKU is read again with the new dates or region.
    guarded([&] { m_logic->showOrders(SKUEdit->text(), input); });
    showShownSku();
}

void TfrmProductOrderDetail::readInbound()
{
    // Each call takes a new run number. A newer readInbound, leaving inbound mode or destroying
    // the frame raises m_inboundRun, so an older loop sees the mismatch after processEvents and
    // stops.
    const int run = ++m_inboundRun;
    // processEvents can let the frame be deleted, so the loop checks this QPointer before touching
    // any member.
    QPointer<TfrmProductOrderDetail> self(this);
    {
        const BusyCursor busy;
        // startInbound already reads the first block. A failure ends the read with nothing more
        // appended.
        if (!guarded([&] { m_logic->startInbound(SKUEdit->text(), chosenRegion()); }))
            return;
        // An empty box lists every SKU's movements, not the orders' SKU.
        SKUEdit->setPlaceholderText(SKUEdit->text());
        m_inboundModel->reload();
    }
    // Every movement of every SKU can be many rows: the rest come in blocks,
    // the window answering between them.
    while (!m_logic->inboundComplete()) {
        // Clicks and repaints are handled between blocks. They may re-enter update and start a new
        // run, which the check below detects.
        QApplication::processEvents();
        if (!self || run != m_inboundRun)
            return;
        if (!guarded([&] { m_logic->nextInboundBlock(); }))
            return;
        // Only the rows of the new block are announced to the view, so the rows already shown stay
        // where they are.
        m_inboundModel->rowsAppended();
    }
}

void TfrmProductOrderDetail::showTotal()
{
    // Quantities are summed as 64-bit values: rows of 5, 10 and 2 give 17, shown through the
    // model's thousands formatting.
    m_total = 0;
    for (int row = 0; row < m_orderModel->rowCount(); ++row)
        m_total += m_orderModel->fieldValue(row, Quantity).toLongLong();
    lblTotal->setText(QStringLiteral("Total Quantity : %1").arg(m_orderModel->numbers().thousands(m_total)));
}

void TfrmProductOrderDetail::SKUEditEnter()
{
    // An empty box makes the completer list every SKU. The shown SKU is still visible as the
    // placeholder.
    SKUEdit->clear();
}

void TfrmProductOrderDetail::openSkuList(bool clicked)
{
    // Entered by a move, the box may have been left again before the list
    // opens; a click is into the box itself.
    QTimer::singleShot(0, this, [self = QPointer<TfrmProductOrderDetail>(this), clicked] {
        // The frame may be gone, the box hidden, or the list already open by the time the timer
        // fires; an entry by keyboard also needs the box to still have focus.
        if (!self || !self->SKUEdit->isVisible() || self->SKUList->popup()->isVisible()
            || (!clicked && !self->SKUEdit->hasFocus()))
            return;
        QString prefix = self->SKUEdit->text();
        // If the box still names the SKU the grid shows, it is cleared so the list offers every
        // SKU rather than that one alone.
        if (self->m_logic && prefix == self->m_logic->shownSku()) {
            self->SKUEditEnter();
            prefix.clear();
        }
        self->SKUList->setCompletionPrefix(prefix);
        self->SKUList->complete();
    });
}

void TfrmProductOrderDetail::putBackShownSku()
{
    // In inbound mode the box holds the inbound filter, which is left as typed.
    if (!m_logic || m_inbound)
        return;
    const QString shown = m_logic->shownSku();
    // The text is set only when it differs, to avoid needless change signals and cursor moves.
    if (SKUEdit->text() != shown)
        SKUEdit->setText(shown);
    lblSKU->setText(m_logic->skuName(shown));
}

void TfrmProductOrderDetail::showShownSku()
{
    if (m_logic && !m_inbound)
        SKUEdit->setPlaceholderText(m_logic->shownSku());
}

void TfrmProductOrderDetail::fitSkuList()
{
    auto *popup = static_cast<QTableView *>(SKUList->popup());
    // Example: with 16 visible items and 40 matches, the height is the caption height plus 16 rows
    // of 20 pixels plus the frame on both sides. With 3 matches it is 3 rows.
    const int rows = std::min(SKUList->maxVisibleItems(), SKUList->completionModel()->rowCount());
    popup->setMinimumHeight(popup->horizontalHeader()->sizeHint().height()
                            + rows * popup->verticalHeader()->defaultSectionSize() + 2 * popup->frameWidth());
}

void TfrmProductOrderDetail::SKUEditCloseUp(const QString &sku)
{
    if (SKUEdit->text() != sku)
        SKUEdit->setText(sku);
    // Before Initialize there is no logic, so no name is shown.
    lblSKU->setText(m_logic ? m_logic->skuName(sku) : QString());
    update();
}

void TfrmProductOrderDetail::StartDateChange()
{
    update();
}

void TfrmProductOrderDetail::EndDateChange()
{
    update();
}

void TfrmProductOrderDetail::btnThisMonthClick()
{
    setPeriod(thisMonth(today()));
    update();
}

void TfrmProductOrderDetail::btnLastMonthClick()
{
    setPeriod(lastMonth(today()));
    update();
}

void TfrmProductOrderDetail::btnThisYearClick()
{
    setPeriod(thisYear(today()));
    update();
}

void TfrmProductOrderDetail::btnLastYearClick()
{
    setPeriod(lastYear(today()));
    update();
}

void TfrmProductOrderDetail::btnSinceStartClick()
{
    setPeriod({});
    update();
}

void TfrmProductOrderDetail::RegionBoxChange()
{
    update();
}

void TfrmProductOrderDetail::btnReservationsClick()
{
    // Orders and reservations toggle. The inbound view, if shown, stays shown.
    const bool toReservations = m_mode == DetailMode::Orders;
    m_mode = toReservations ? DetailMode::Reservations : DetailMode::Orders;
    lblTitle->setText(toReservations ? reservationsTitle() : ordersTitle());
    // Reservations are not filtered by date, so the date controls are hidden and the period
    // cleared; with both bounds invalid, orderCondition adds no date condition. Going back
    // restores this month.
    for (QWidget *w : std::initializer_list<QWidget *>{btnThisMonth, btnLastMonth, btnThisYear, btnLastYear,
                                                       btnSinceStart, lblStartDate, lblEndDate, StartDate, EndDate})
        w->setVisible(!toReservations);
    setPeriod(toReservations ? DatePeriod() : thisMonth(today()));
    btnReservations->setText(toReservations ? QStringLiteral("Switch to Orders")
                                            : QStringLiteral("Switch to Reservations"));
    update();
}

void TfrmProductOrderDetail::btnInboundClick()
{
    // Inbound mode is independent of m_mode; its button returns to whichever orders or
    // reservations view was last chosen.
    m_inbound = !m_inbound;
    btnInbound->setText(m_inbound ? QStringLiteral("Switch to Orders") : QStringLiteral("Switch to Inbound"));
    ProductView->setVisible(!m_inbound);
    lblTotal->setVisible(!m_inbound);
    InboundView->setVisible(m_inbound);
    m_output->setGrid(m_inbound ? InboundView : ProductView);
    if (m_inbound) {
        update();
    } else {
        ++m_inboundRun;  // a block loop still running stops
        showShownSku();
    }
}

QString TfrmProductOrderDetail::proposedExcelName() const
{
    // The file name uses the SKU the grid shows, not the box's text, and the region as shown in
    // the box.
    return excelFileName(m_mode, m_logic ? m_logic->shownSku() : QString(), RegionBox->currentText());
}

QString TfrmProductOrderDetail::proposedPdfTitle() const
{
    return pdfTitle(m_mode, m_logic ? m_logic->shownSku() : QString(), RegionBox->currentText());
}

void TfrmProductOrderDetail::btnPrintClick()
{
    m_output->print();
}

void TfrmProductOrderDetail::btnExcelClick()
{
    m_output->saveToExcel(proposedExcelName());
}

void TfrmProductOrderDetail::btnPdfClick()
{
    m_output->saveToPdf(proposedPdfTitle());
}

bool TfrmProductOrderDetail::eventFilter(QObject *watched, QEvent *event)
{
    const auto isEscape = [event] {
        return event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    };
    if (watched == SKUEdit) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            // Only the person's own move into the box enters it: the focus
            // coming back from its closed list, a menu or another window
            // leaves the chosen SKU and the closed list alone.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (ui::isOwnFocusMove(reason)) {
                // The mouse press that focused the box has just opened the list. This flag makes
                // the MouseButtonPress that follows skip a second opening.
                m_enteredByMouse = reason == Qt::MouseFocusReason;
                SKUEditEnter();
                openSkuList();
            }
            break;
        }
        case QEvent::FocusOut:
            // Left without a choice: the box names what the grid shows.
            if (ui::isOwnFocusMove(static_cast<QFocusEvent *>(event)->reason()))
                putBackShownSku();
            break;
        case QEvent::MouseButtonPress:
            // The press that entered the box has opened its list already.
            if (m_enteredByMouse)
                m_enteredByMouse = false;
            else
                openSkuList(true);
            break;
        default:
            // Escape in the box drops typed text and names the shown SKU again.
            if (isEscape())
                putBackShownSku();
            break;
        }
    } else if (watched == SKUList->popup() && isEscape()) {
        // The list closes on Escape without a choice; what arrowing through
        // it put into the box goes.
        putBackShownSku();
    }
    // The events go on to the base frame's filter, whose result is returned, so nothing is
    // consumed here.
    return ui::TfrmQelFrame::eventFilter(watched, event);
}

} // namespace reports
