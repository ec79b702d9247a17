/*
 * Shows the stock list: a top bar of region ticks, published and out-of-stock switches, a search
 * box, the focused product's picture and the output buttons, above three grids of which Initialize
 * shows only one, chosen from the region count and the session's pivot settings. The constructor
 * only builds and themes the widgets; Initialize must run before anything is read, and until then
 * every handler that needs the model or the output does nothing. Each filter path (typing, region
 * ticks, the two switches) builds a StockCondition from the switches and hands it to the model.
 * The model's reset then leads to rowsRead, which refits the columns, fills the footer and loads
 * the pictures of the rows in view. The flags m_focusPictureLater and m_focusPictureDue let
 * rowsRead defer the focused row's picture until the visible pictures have been requested.
 */
#include "reports/StockListFrame.h"

#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "reports/ReportNames.h"
#include "reports/ReportOutput.h"
#include "reports/StockListModel.h"
#include "shop/ProductSheet.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FitColumns.h"
#include "ui/common/FittedPicture.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QIcon>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace reports {

namespace {

// The two switch buttons keep their state in their captions, and switches() reads it back from
// them. While a button shows "Include Unpublished", only published products are listed, and a
// click swaps the caption.
const QString IncludeUnpublished = QStringLiteral("Include Unpublished");
const QString ExcludeUnpublished = QStringLiteral("Exclude Unpublished");
const QString HideOutOfStock = QStringLiteral("Hide Out-of-Stock");
const QString ShowOutOfStock = QStringLiteral("Show Out-of-Stock");
/// The product name never gets narrower than this; past it the grid scrolls.
constexpr int NameMinimum = 200;
/// Beside the two reservation counters.
constexpr int ReservationsNameMinimum = 280;

QPushButton *button(const QString &text, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

/// The cell text of the stock list's grids: the model's own formatting.
class StockCellDelegate : public ui::ThemedItemDelegate
{
public:
    StockCellDelegate(const ui::ThemeValues &theme, StockListModel *model, QObject *parent)
        : ui::ThemedItemDelegate(theme, ui::ThemedItemDelegate::Mode::Grid, parent), m_model(model)
    {
    }

protected:
    // Only cells that have display text get the model's own formatting in place of the default, so
    // the screen and the report output (which uses the same displayText) agree.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        ui::ThemedItemDelegate::initStyleOption(option, index);
        if (option->features & QStyleOptionViewItem::HasDisplay)
            option->text = m_model->displayText(index);
    }

private:
    StockListModel *m_model;
};

} // namespace

// Uses the application's shared main data.
TfrmStockList::TfrmStockList(QWidget *parent)
    : TfrmStockList(data::MainData(), parent)
{
}

// Only builds the widgets; no data is read until Initialize.
TfrmStockList::TfrmStockList(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmStockList"));
    resize(1280, 730);
    build();
}

TfrmStockList::~TfrmStockList() = default;

// Every grid is read-only with whole-row selection, but only StockView allows multiple selection.
// Grids start hidden, and Initialize shows the one that matches the view.
QTableView *TfrmStockList::makeGrid(const QString &name)
{
    auto *view = new QTableView(this);
    view->setObjectName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(name == QLatin1String("StockView") ? QAbstractItemView::ExtendedSelection
                                                              : QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    // Fixed row heights: 20,000 SKUs are never measured row by row.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Matches the RowHeight box's starting value of 32.
    view->verticalHeader()->setDefaultSectionSize(32);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setHighlightSections(false);
    view->hide();
    return view;
}

// Creates all three grids even though only one is ever given a model and shown.
void TfrmStockList::build()
{
    StockView = makeGrid(QStringLiteral("StockView"));
    ExtendedStockView = makeGrid(QStringLiteral("ExtendedStockView"));
    OvrelView = makeGrid(QStringLiteral("OvrelView"));

    RegionCheck = new QListWidget(this);
    RegionCheck->setObjectName(QStringLiteral("RegionCheck"));
    RegionCheck->setMaximumWidth(220);
    RegionCheck->setMinimumHeight(90);
    btnAll = button(QStringLiteral("All"), this, QStringLiteral("btnAll"));
    btnNone = button(QStringLiteral("None"), this, QStringLiteral("btnNone"));
    btnPublished = button(IncludeUnpublished, this, QStringLiteral("btnPublished"));
    btnOutOfStock = button(HideOutOfStock, this, QStringLiteral("btnOutOfStock"));
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setClearButtonEnabled(true);
    SearchEdit->setMaxLength(255);
    SearchEdit->setPlaceholderText(QStringLiteral("Search"));
    SearchEdit->setAccessibleName(QStringLiteral("Search"));
    // A flat button: the picture opens the product sheet by mouse and by key.
    ProductPicture = new QPushButton(this);
    ProductPicture->setObjectName(QStringLiteral("ProductPicture"));
    ProductPicture->setAccessibleName(QStringLiteral("Product sheet"));
    ProductPicture->setFlat(true);
    ProductPicture->setFixedSize(120, 120);
    ProductPicture->setIconSize(QSize(116, 116));
    ProductPicture->setCursor(Qt::PointingHandCursor);
    btnClipboard = button(QStringLiteral("Clipboard"), this, QStringLiteral("btnClipboard"));
    btnClipboard->setToolTip(QStringLiteral("Put the SKU of the selected Row on the clipboard so it can be pasted "
                                            "(in the next program update multiple rows can be selected to the clipboard)"));
    lblRowHeight = new QLabel(QStringLiteral("RowHeight :"), this);
    lblRowHeight->setObjectName(QStringLiteral("lblRowHeight"));
    RowHeight = new QSpinBox(this);
    RowHeight->setObjectName(QStringLiteral("RowHeight"));
    RowHeight->setRange(16, 400);
    RowHeight->setValue(32);
    lblRowHeight->setBuddy(RowHeight);
    btnPrint = button(QStringLiteral("Print"), this, QStringLiteral("btnPrint"));
    btnSaveExcel = button(QStringLiteral("Save to Excel"), this, QStringLiteral("btnSaveExcel"));
    btnSavePDF = button(QStringLiteral("Save to PDF"), this, QStringLiteral("btnSavePDF"));
    btnEmailExcel = button(QStringLiteral("Email Excel file"), this, QStringLiteral("btnEmailExcel"));
    btnEmailPDF = button(QStringLiteral("Email PDF file"), this, QStringLiteral("btnEmailPDF"));
    lblFooter = new QLabel(this);
    lblFooter->setObjectName(QStringLiteral("lblFooter"));

    // Neither timer is single-shot. Each keystroke restarts SearchTimer, so the search runs
    // SearchDelayMs after the last key, and SearchTimerTimer stops the timer so it fires once.
    SearchTimer = new QTimer(this);
    SearchTimer->setObjectName(QStringLiteral("SearchTimer"));
    SearchTimer->setInterval(SearchDelayMs);
    RegionTimer = new QTimer(this);
    RegionTimer->setObjectName(QStringLiteral("RegionTimer"));
    RegionTimer->setInterval(RegionDelayMs);

    connect(SearchEdit, &QLineEdit::textChanged, this, [this] { SearchTimer->start(); });
    connect(SearchTimer, &QTimer::timeout, this, &TfrmStockList::SearchTimerTimer);
    connect(RegionTimer, &QTimer::timeout, this, &TfrmStockList::RegionTimerTimer);
    // itemChanged also fires for check-state changes, which is how ticking a region reaches the
    // region routine.
    connect(RegionCheck, &QListWidget::itemChanged, this, &TfrmStockList::regionItemChanged);
    connect(btnAll, &QPushButton::clicked, this, &TfrmStockList::btnAllClick);
    connect(btnNone, &QPushButton::clicked, this, &TfrmStockList::btnNoneClick);
    connect(btnPublished, &QPushButton::clicked, this, &TfrmStockList::btnPublishedClick);
    connect(btnOutOfStock, &QPushButton::clicked, this, &TfrmStockList::btnOutOfStockClick);
    connect(btnClipboard, &QPushButton::clicked, this, &TfrmStockList::btnClipboardClick);
    connect(ProductPicture, &QPushButton::clicked, this, &TfrmStockList::ProductPictureClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmStockList::btnPrintClick);
    connect(btnSaveExcel, &QPushButton::clicked, this, &TfrmStockList::btnSaveExcelClick);
    connect(btnSavePDF, &QPushButton::clicked, this, &TfrmStockList::btnSavePDFClick);
    connect(btnEmailExcel, &QPushButton::clicked, this, &TfrmStockList::btnEmailExcelClick);
    connect(btnEmailPDF, &QPushButton::clicked, this, &TfrmStockList::btnEmailPDFClick);
    // Row height applies to StockView in the plain view and to ExtendedStockView otherwise. In the
    // Ovrel view ExtendedStockView is not the shown grid, so the picture height and pictures are
    // left alone.
    connect(RowHeight, &QSpinBox::valueChanged, this, [this](int pixels) {
        QTableView *grid = m_view == StockViewKind::Plain ? StockView : ExtendedStockView;
        grid->verticalHeader()->setDefaultSectionSize(pixels);
        if (m_model && grid == shownGrid()) {
            // Pictures follow the row height and are requested again at the new size for the rows
            // now in view.
            m_model->setPictureHeight(pixels);
            guarded([this] { loadVisiblePictures(); });
        }
    });

    auto *regions = new QGridLayout;
    regions->addWidget(RegionCheck, 0, 0, 3, 1);
    regions->addWidget(btnAll, 0, 1);
    regions->addWidget(btnNone, 1, 1);
    auto *switches = new QVBoxLayout;
    switches->addWidget(btnPublished);
    switches->addWidget(btnOutOfStock);
    switches->addWidget(SearchEdit);
    auto *rowHeight = new QHBoxLayout;
    rowHeight->addWidget(lblRowHeight);
    rowHeight->addWidget(RowHeight);
    switches->addLayout(rowHeight);
    switches->addStretch();
    auto *picture = new QVBoxLayout;
    picture->addWidget(ProductPicture);
    picture->addWidget(btnClipboard);
    auto *outputs = new QGridLayout;
    outputs->addWidget(btnPrint, 0, 0);
    outputs->addWidget(btnSaveExcel, 1, 0);
    outputs->addWidget(btnSavePDF, 2, 0);
    outputs->addWidget(btnEmailExcel, 0, 1);
    outputs->addWidget(btnEmailPDF, 1, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(regions);
    top->addSpacing(12);
    top->addLayout(switches);
    top->addSpacing(12);
    top->addLayout(picture);
    top->addStretch();
    top->addLayout(outputs);

    auto *panel = new ui::GradientPanel(this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 40);  // the Back button sits below
    layout->addLayout(top);
    for (QTableView *grid : {StockView, ExtendedStockView, OvrelView})
        layout->addWidget(grid, 1);
    layout->addWidget(lblFooter);
    // Keeps the frame's close button on top of the panel added here, which would otherwise cover
    // it.
    btnSluiten->raise();
    // Themed before it is first shown: a shown widget polishes and lays out
    // again for every style sheet and font it gets.
    ui::applyTheme(this, ui::currentTheme());
}

QTableView *TfrmStockList::shownGrid() const
{
    switch (m_view) {
    case StockViewKind::Plain:
        return StockView;
    case StockViewKind::Extended:
        return ExtendedStockView;
    case StockViewKind::Ovrel:
        return OvrelView;
    }
    // Reached only for a value outside the three kinds.
    return StockView;
}

// The wait cursor is restored at the end whatever the guarded block does. The region-timer flag is
// cleared so the ticks added below start the region timer.
void TfrmStockList::Initialize()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_sessionSource)
        m_session = m_sessionSource();
    m_regionTimerBusy = false;
    m_logic = std::make_unique<StockListLogic>(*m_md.MyConnection);

    // The user's row.
    int home = 0;
    QString more, viewing, usertype;
    data::Dataset *me = m_md.qryUsers;
    if (me->isOpen() && me->recNo() >= 0) {
        home = me->value(QStringLiteral("country_id")).toInt();
        more = me->value(QStringLiteral("more_country")).toString();
        viewing = me->value(QStringLiteral("view_country")).toString();
        usertype = me->value(QStringLiteral("usertype")).toString();
    }

    const ui::ThemeValues &theme = ui::currentTheme();
    // A "Viewer" user gets every print, save and e-mail button disabled.
    const bool viewer = usertype == QLatin1String("Viewer");
    for (QPushButton *b : {btnPrint, btnSaveExcel, btnSavePDF, btnEmailExcel, btnEmailPDF})
        b->setEnabled(!viewer);

    guarded([&] {
        m_regionList = catalogue::RegionListFilter::build(home, more, viewing);
        // Later users of the shared region list see this screen's regions.
        m_md.dbCountry->setFilter(m_regionList.condition());
        if (!m_md.dbCountry->isOpen())
            m_md.dbCountry->open();
        m_regions = m_logic->listedRegions(m_regionList);

        m_region = home;
        // With two or more regions both in the logic's count and on the list, the region switch
        // starts at -1 instead of the home region.
        if (m_logic->regionCount() >= 2 && m_regions.size() > 1)
            m_region = -1;

        for (const StockRegion &r : std::as_const(m_regions)) {
            auto *item = new QListWidgetItem(r.RegionName, RegionCheck);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);  // counts as a change: the region routine runs once
        }

        // The view depends on how many regions were listed, so it is chosen only after the list is
        // filled.
        m_view = chooseStockView(RegionCheck->count(), m_session.regionStockPivot, m_session.extendedStockPivot);
        m_model = new StockListModel(m_view, *m_md.MyConnection, &m_md.pictures(), this);
        QTableView *grid = shownGrid();
        grid->setModel(m_model);
        grid->setItemDelegate(new StockCellDelegate(theme, m_model, grid));
        // The model decides which of its columns start hidden.
        for (int c = 0; c < m_model->columns().size(); ++c)
            grid->setColumnHidden(c, m_model->columns().at(c).hidden);
        const int picture = m_model->columnOf(QStringLiteral("picture"));
        // The name takes what the other columns leave.
        const int name = m_model->columnOf(m_view == StockViewKind::Plain ? QStringLiteral("name")
                                                                           : QStringLiteral("product_name"));
        // The picture column is held at 48 pixels, and the name column absorbs the width the
        // others leave, never going below NameMinimum.
        m_columns = new ui::FitColumns(grid, name, NameMinimum);
        m_columns->setFixedColumn(picture, 48);
        grid->show();
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { guarded([this] { focusedRowChanged(); }); });
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this] { guarded([this] { loadVisiblePictures(); }); });
        // Every new result set of the model reaches rowsRead, including the first one requested
        // below.
        connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmStockList::rowsRead);

        // With session region 0 in the Ovrel view, the actual and minimum stock columns are shown.
        if (m_session.selectedRegion == 0 && m_view == StockViewKind::Ovrel) {
            OvrelView->setColumnHidden(m_model->columnOf(QStringLiteral("actual_stock")), false);
            OvrelView->setColumnHidden(m_model->columnOf(QStringLiteral("minimum_stock")), false);
        }

        // Printing, saving and e-mail all take cell text, footer and pictures from the model, so
        // they match the grid.
        m_output = new ReportOutput(this, QPageLayout::Landscape, true);
        m_output->setGrid(grid);
        m_output->setDisplayText([this](const QModelIndex &index) { return m_model->displayText(index); });
        m_output->setFooter([this](int column) { return m_model->footerText(column); });
        m_output->setPictures(picture, [this](int first, int count) { return m_model->pictureBatch(first, count); });

        // The first read shows published products only, limited to the listed regions unless all
        // regions apply, and an invalid region list gives an empty region list. The extended view
        // instead starts with a default condition.
        StockCondition start;
        start.publishedOnly = true;
        if (!m_regionList.allRegions())
            start.regions = m_regionList.isValid() ? m_regionList.regionIds() : QList<int>();
        if (m_view == StockViewKind::Extended)
            start = StockCondition{};

        data::Dataset *parameters = m_md.dbParameters;
        // Only the plain view, and only when the parameters row holds "J" in Reservations, shows
        // the two reservation columns, and the name then keeps at least 280 pixels.
        if (m_view == StockViewKind::Plain && parameters->isOpen() && parameters->recNo() >= 0
            && parameters->hasField(QStringLiteral("Reservations"))
            && parameters->value(QStringLiteral("Reservations")).toString() == QLatin1String("J")) {
            StockView->setColumnHidden(m_model->columnOf(QStringLiteral("avstock")), false);
            StockView->setColumnHidden(m_model->columnOf(QStringLiteral("resstock")), false);
            m_columns->setRestMinimum(ReservationsNameMinimum);
        }
        m_columns->fit();
        // The tab shows, its columns set, while the server reads the rows.
        m_model->sendAhead(start);
        drawNow();
        m_model->apply(start);
    });
    QApplication::restoreOverrideCursor();
}

// The switch state comes from the button captions, together with the chosen region and the region
// list.
StockSwitches TfrmStockList::switches() const
{
    StockSwitches s;
    s.publishedOnly = btnPublished->text() == IncludeUnpublished;
    s.inStockOnly = btnOutOfStock->text() == ShowOutOfStock;
    s.region = m_region;
    s.regionList = m_regionList;
    return s;
}

// Does nothing before Initialize has created the model.
void TfrmStockList::apply(const StockCondition &condition)
{
    if (!m_model)
        return;
    guarded([&] { m_model->apply(condition); });
}

void TfrmStockList::buttonFilter()
{
    apply(reports::buttonFilter(switches(), SearchEdit->text()));
}

void TfrmStockList::SearchTimerTimer()
{
    SearchTimer->stop();
    apply(searchFilter(switches(), SearchEdit->text()));
}

// Ticking All or None changes every item, each restarting the timer, so the region routine runs
// once after the last change. While that routine runs, changes do not restart it.
void TfrmStockList::regionItemChanged(QListWidgetItem *)
{
    if (!m_regionTimerBusy)
        RegionTimer->start();
}

// Only the extended and Ovrel views filter by region here. Each tick is matched to its region by
// name; a ticked region's number is collected and its column shown, and an unticked one's column
// is hidden. With three regions and two ticked, the condition gets two region numbers and the
// third region's column disappears.
void TfrmStockList::RegionTimerTimer()
{
    m_regionTimerBusy = true;
    RegionTimer->stop();
    if (m_view == StockViewKind::Plain || !m_model) {
        m_regionTimerBusy = false;
        return;
    }
    QList<int> ticked;
    QTableView *grid = shownGrid();
    for (int i = 0; i < RegionCheck->count(); ++i) {
        const QListWidgetItem *item = RegionCheck->item(i);
        const auto entry = std::find_if(m_regions.cbegin(), m_regions.cend(),
                                        [&](const StockRegion &r) { return r.RegionName == item->text(); });
        // Items whose name is not among the listed regions are skipped.
        if (entry == m_regions.cend())
            continue;
        const bool on = item->checkState() == Qt::Checked;
        if (on)
            ticked << entry->RegionNumber;
        const int column = m_model->columnOf(entry->ColumnName);
        // A region without a column name or without a column in the model gets a message instead
        // of a column change.
        if (column < 0 || entry->ColumnName.isEmpty())
            platform::plainMessage(QStringLiteral("Db Regio ") + entry->ColumnName + QStringLiteral(" niet gevonden."));
        else
            grid->setColumnHidden(column, !on);
    }
    if (m_columns)
        m_columns->fit();
    apply(regionFilter(switches(), ticked));
    m_regionTimerBusy = false;
}

void TfrmStockList::btnAllClick()
{
    for (int i = 0; i < RegionCheck->count(); ++i)
        RegionCheck->item(i)->setCheckState(Qt::Checked);
}

void TfrmStockList::btnNoneClick()
{
    for (int i = 0; i < RegionCheck->count(); ++i)
        RegionCheck->item(i)->setCheckState(Qt::Unchecked);
}

void TfrmStockList::btnPublishedClick()
{
    btnPublished->setText(btnPublished->text() == IncludeUnpublished ? ExcludeUnpublished : IncludeUnpublished);
    // In the Ovrel view the region routine builds the condition, so the ticked regions are kept
    // along with the new switch.
    if (m_view == StockViewKind::Ovrel)
        RegionTimerTimer();
    else
        buttonFilter();
}

void TfrmStockList::btnOutOfStockClick()
{
    // Same flow as the published switch: swap the caption, then filter again.
    btnOutOfStock->setText(btnOutOfStock->text() == HideOutOfStock ? ShowOutOfStock : HideOutOfStock);
    if (m_view == StockViewKind::Ovrel)
        RegionTimerTimer();
    else
        buttonFilter();
}

// Empty before Initialize or when the grid has no current row.
QString TfrmStockList::focusedSku() const
{
    if (!m_model)
        return {};
    const QModelIndex current = shownGrid()->currentIndex();
    return current.isValid() ? m_model->sku(current.row()) : QString();
}

void TfrmStockList::rowsRead()
{
    showFooter();
    QTableView *shown = shownGrid();
    m_columns->fit();
    // Lays out the rows now, so the scroll bar and rowAt in visibleRows are correct before
    // drawing.
    shown->doItemsLayout();  // its scroll bar, before it is drawn
    // The server reads the pictures of the rows in view, the focused row's
    // among them, while the rows are drawn.
    guarded([this] {
        // The picture requests are sent ahead only when there are rows and the picture column is
        // shown.
        const auto [first, last] = visibleRows();
        if (first >= 0 && !shownGrid()->isColumnHidden(m_model->columnOf(QStringLiteral("picture"))))
            m_model->sendPicturesAhead(first, last);
    });
    // As the grid always has a focused row: the first, when it has rows.
    m_focusPictureLater = true;
    // Setting the first row current calls focusedRowChanged, which with the flag set only marks
    // the picture as due.
    if (!shown->currentIndex().isValid() && m_model->rowCount() > 0)
        shown->setCurrentIndex(m_model->index(0, 0));
    m_focusPictureLater = false;
    drawNow();
    guarded([this] { loadVisiblePictures(); });
    // The focused picture is fetched after the visible ones were requested, so it comes from the
    // same batch.
    if (m_focusPictureDue) {
        m_focusPictureDue = false;
        guarded([this] { focusedRowChanged(); });
    }
    // Runs once more after pending events, when the viewport has its final size and more rows may
    // be in view.
    QTimer::singleShot(0, this, [this] { guarded([this] { loadVisiblePictures(); }); });
}

void TfrmStockList::focusedRowChanged()
{
    // Set only inside rowsRead while it picks the first row.
    if (m_focusPictureLater) {
        // Its picture comes with those of the rows in view.
        m_focusPictureDue = true;
        return;
    }
    const QString sku = focusedSku();
    const QImage picture =
        sku.isEmpty() ? QImage() : ui::fittedPicture(m_md.pictures().picture(sku), ProductPicture->iconSize(), ui::PictureFit::Fit);
    // No SKU, or no picture for it, clears the button's icon.
    if (picture.isNull()) {
        ProductPicture->setIcon(QIcon());
        return;
    }
    ProductPicture->setIcon(QIcon(QPixmap::fromImage(picture)));
}

// Returns -1, -1 when there are no rows. The last row is the one at the viewport's bottom edge.
// When nothing is there, for example a 320-pixel viewport showing 10 of 100 rows, the last row is
// estimated at 16 pixels a row: min(99, 0 + 20) = 20.
std::pair<int, int> TfrmStockList::visibleRows() const
{
    if (!m_model || m_model->rowCount() == 0)
        return {-1, -1};
    const QTableView *grid = shownGrid();
    const int first = std::max(grid->rowAt(0), 0);
    int last = grid->rowAt(grid->viewport()->height() - 1);
    if (last < 0)
        last = std::min(m_model->rowCount() - 1, first + grid->viewport()->height() / 16);
    return {first, last};
}

void TfrmStockList::loadVisiblePictures()
{
    const auto [first, last] = visibleRows();
    // The first check runs before the model is used, so an empty or absent model never reaches
    // columnOf. A hidden picture column loads nothing.
    if (first < 0 || shownGrid()->isColumnHidden(m_model->columnOf(QStringLiteral("picture"))))
        return;
    m_model->loadPictures(first, last);
}

void TfrmStockList::showFooter()
{
    QStringList parts;
    // Only columns with footer text show, joined by five spaces, and the label hides when no
    // column has any.
    for (int c = 0; m_model && c < m_model->columnCount(); ++c) {
        const QString text = m_model->footerText(c);
        if (!text.isEmpty())
            parts << text;
    }
    lblFooter->setText(parts.join(QStringLiteral("     ")));
    lblFooter->setVisible(!parts.isEmpty());
}

void TfrmStockList::btnClipboardClick()
{
    const QString sku = focusedSku();
    // Only the focused row's SKU is copied, and nothing is copied without one.
    if (!sku.isEmpty())
        QGuiApplication::clipboard()->setText(sku);
}

void TfrmStockList::ProductPictureClick()
{
    const QString sku = focusedSku();
    if (sku.isEmpty())
        return;
    int productId = 0;
    // A failed lookup stops here. A product row of 0 means there is no product sheet, which gets a
    // message instead.
    if (!guarded([&] { productId = m_logic->productSheetRow(sku); }))
        return;
    if (productId == 0) {
        ui::ShowMessageDialog(this, noProductSheetText(sku));
        return;
    }
    orders::ShowProductDetail(this, QString::number(productId));
}

void TfrmStockList::btnPrintClick()
{
    // Each output button does nothing before Initialize has created the output.
    if (m_output)
        m_output->print();
}

void TfrmStockList::btnSaveExcelClick()
{
    if (m_output)
        m_output->saveToExcel(QStringLiteral("StockReport ") + exportStamp());
}

void TfrmStockList::btnSavePDFClick()
{
    if (m_output)
        m_output->saveToPdf(QStringLiteral("StockReport ") + exportStamp());
}

namespace {

// The file name and title are fixed when the draft is made, but the subject is a function, so its
// stamp is taken when it is called.
EmailDraft stockEmail(const QString &body)
{
    EmailDraft letter;
    letter.fileNameText = QStringLiteral("StockReport ") + exportStamp();
    letter.title = QStringLiteral("StockReport ") + shortDate();
    letter.subject = [] { return QStringLiteral("StockReport ") + exportStamp(); };
    letter.body = body;
    return letter;
}

} // namespace

void TfrmStockList::btnEmailExcelClick()
{
    if (m_output)
        m_output->emailExcel(btnEmailExcel, stockEmail(QStringLiteral("Please find attached your Excel stockreport.")));
}

void TfrmStockList::btnEmailPDFClick()
{
    if (m_output)
        m_output->emailPdf(btnEmailPDF, stockEmail(QStringLiteral("Please find attached your PDF stockreport.")));
}

} // namespace reports
