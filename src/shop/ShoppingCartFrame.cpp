/*
 * Builds and runs the shop tab: a three-column layout with the category tree, the search box and
 * product cards, and the cart panel, and filters the cart selection dataset from the search text,
 * the focused category and the stock view. Construction only builds widgets and wires signals.
 * Initialize must run before use: it fills the ShopContext from the user row, creates the
 * ShopLogic, opens the selection with its first filter, and then queues the tree build behind the
 * cards' first paint. Picked quantities are held in the model, in the ShopLogic and as the text of
 * lblSelectedQuantity, which nothingPicked reads. guardPicks asks before any step that drops
 * picks, and guarded turns database errors into message dialogs.
 */
#include "shop/ShoppingCartFrame.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/ErrorText.h"
#include "data/MainData.h"
#include "shop/CartPanel.h"
#include "shop/ProductSheet.h"
#include "shop/QuickListDialogs.h"
#include "shop/SelectionDelegate.h"
#include "shop/SelectionModel.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/PopUpDialog.h"
#include "ui/common/ScreenHost.h"
#include "ui/common/ThemeRule.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orders {

namespace {

// The node's own key, used to find its parent while the tree is built and to refocus the same node
// after a rebuild.
constexpr int NodeKeyRole = Qt::UserRole + 1;
// The category id that selectionFilter receives for this node; it can differ from the node's key.
constexpr int NodeFilterRole = Qt::UserRole + 2;

/// Hourglass for the length of a scope.
class WaitCursor
{
public:
    // Pushes the override cursor, and the destructor pops it, so the cursor comes back on any exit
    // from the scope, an exception included.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Creates a parented button with an object name, so it can be found by that name later.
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

} // namespace

// Shown by sessionRestored, and only when picks existed before the selection was re-read.
QString TfrmShoppingCart::lostPicksText()
{
    return QStringLiteral("The connection to the database was made again; the quantities selected were lost.");
}

// Delegates to the main constructor with the application's main data.
TfrmShoppingCart::TfrmShoppingCart(QWidget *parent)
    : TfrmShoppingCart(data::MainData(), parent)
{
}

// m_md is held by reference, so the TMainData must outlive the frame. m_logic stays null until
// Initialize, and the handlers that need it return early until then.
TfrmShoppingCart::TfrmShoppingCart(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmShoppingCart"));
    resize(1280, 730);
    build();
}

TfrmShoppingCart::~TfrmShoppingCart() = default;

// Creates every widget and connection. The layout runs from the tree on the left, through the
// search and cards in the middle, to the cart column on the right.
void TfrmShoppingCart::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel = new ui::GradientPanel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    outer->addWidget(Panel);

    auto *columns = new QHBoxLayout(Panel);
    columns->setContentsMargins(8, 8, 8, 8);
    columns->setSpacing(10);

    // Left: the category tree.
    auto *left = new QVBoxLayout;
    // The label stands where the tree will be until buildCategoryTree hides it and shows the tree.
    lblCreating = label(QStringLiteral("Creating Categories...."), Panel, QStringLiteral("lblCreating"));
    CategoryView = new QTreeWidget(Panel);
    CategoryView->setObjectName(QStringLiteral("CategoryView"));
    CategoryView->setAccessibleName(QStringLiteral("Categories"));
    CategoryView->setColumnCount(2);
    CategoryView->setHeaderLabels({QStringLiteral("Category"), QStringLiteral("Items")});
    CategoryView->setColumnWidth(0, 220);
    CategoryView->setColumnWidth(1, 53);
    CategoryView->setRootIsDecorated(true);
    CategoryView->setUniformRowHeights(true);
    CategoryView->setFixedWidth(300);
    // Hidden until buildCategoryTree has filled it.
    CategoryView->hide();
    left->addWidget(lblCreating);
    left->addWidget(CategoryView, 1);
    columns->addLayout(left);

    // Middle: search, cards, picked total.
    auto *middle = new QVBoxLayout;
    // Two rows, so that the search box keeps its room on narrow screens.
    auto *top = new QHBoxLayout;
    auto *searchRow = new QHBoxLayout;
    btnClearQuantity = button(QStringLiteral("Clear Quantity's"), Panel, QStringLiteral("btnClearQuantity"));
    RzLabel1 = label(QStringLiteral("Search Products :"), Panel, QStringLiteral("RzLabel1"));
    SearchEdit = new QLineEdit(Panel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setAccessibleName(QStringLiteral("Search Products :"));
    SearchEdit->setMaxLength(100);
    RzLabel1->setBuddy(SearchEdit);
    // The trailing clear action is hidden while the box is empty. SearchEditChange finds it again
    // by object name to toggle it.
    auto *clear = SearchEdit->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                        QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("SearchEditClear"));
    clear->setVisible(false);
    connect(clear, &QAction::triggered, this, &TfrmShoppingCart::SearchEditClear);
    // This button's caption is the stock-view state: onlyInStock compares it with
    // showWithoutStockText. The starting "Hide items without stock" caption therefore means items
    // without stock are shown.
    btnSwitchOutOfStockView = button(hideWithoutStockText(), Panel, QStringLiteral("btnSwitchOutOfStockView"));
    top->addWidget(btnClearQuantity);
    top->addStretch(1);
    top->addWidget(btnSwitchOutOfStockView);
    middle->addLayout(top);
    searchRow->addWidget(RzLabel1);
    searchRow->addWidget(SearchEdit, 1);
    middle->addLayout(searchRow);

    SelectionView = new SelectionCardView(Panel);
    SelectionView->setObjectName(QStringLiteral("SelectionView"));
    SelectionView->setAccessibleName(QStringLiteral("Products"));
    m_delegate = new SelectionDelegate(SelectionView);
    SelectionView->setItemDelegate(m_delegate);
    // The model reads its rows from the cart selection dataset that the filters act on.
    m_model = new SelectionModel(m_md.dbCartSelection, &m_md.pictures(), this);
    SelectionView->setModel(m_model);
    middle->addWidget(SelectionView, 1);

    auto *bottom = new QHBoxLayout;
    lblSelectedCaption = label(QStringLiteral("Selected Quantity not in shopping cart : "), Panel,
                               QStringLiteral("lblSelectedCaption"));
    lblSelectedQuantity = label(QStringLiteral("0"), Panel, QStringLiteral("lblSelectedQuantity"));
    lblSelectedQuantity->setMinimumWidth(60);
    // The cart's own add button sits under the cards, where the picks are.
    m_cart = new CartPanel(m_md, Panel);
    // The cart panel's add button is taken out of the cart's own layout and placed in the bottom
    // row. The cart panel still exposes it as its member.
    btnAddtoCart = m_cart->btnAddtoCart;
    if (QLayout *cartLayout = m_cart->layout())
        cartLayout->removeWidget(btnAddtoCart);
    btnQuickLists = button(QStringLiteral("View Quicklists"), Panel, QStringLiteral("btnQuickLists"));
    bottom->addWidget(lblSelectedCaption);
    bottom->addWidget(lblSelectedQuantity);
    bottom->addStretch(1);
    bottom->addWidget(btnAddtoCart);
    bottom->addSpacing(12);
    bottom->addWidget(btnQuickLists);
    middle->addLayout(bottom);
    columns->addLayout(middle, 1);

    // Right: the cart column.
    CartColumn = new QWidget(Panel);
    CartColumn->setObjectName(QStringLiteral("CartColumn"));
    CartColumn->setMinimumWidth(340);
    CartColumn->setMaximumWidth(420);
    m_cartLayout = new QVBoxLayout(CartColumn);
    // The 44-pixel bottom margin keeps the cart clear of the Back button.
    m_cartLayout->setContentsMargins(0, 0, 0, 44);  // the Back button sits below
    // The cart is created on Panel and moved into CartColumn here, once the column exists.
    m_cart->setParent(CartColumn);
    m_cartLayout->addWidget(m_cart);
    columns->addWidget(CartColumn);

    TimerSlowSearch = new QTimer(this);
    TimerSlowSearch->setObjectName(QStringLiteral("TimerSlowSearch"));
    // Typing debounce: the filter runs 500 ms after the last restart of this timer.
    TimerSlowSearch->setInterval(500);
    TimerSlowSearch->setSingleShot(true);
    CategoryChangeDelay = new QTimer(this);
    CategoryChangeDelay->setObjectName(QStringLiteral("CategoryChangeDelay"));
    // Moving through the tree, for example with arrow keys, applies a category only after the
    // focused item has stayed put for one second.
    CategoryChangeDelay->setInterval(1000);
    CategoryChangeDelay->setSingleShot(true);

    connect(SearchEdit, &QLineEdit::textChanged, this, &TfrmShoppingCart::SearchEditChange);
    connect(TimerSlowSearch, &QTimer::timeout, this, &TfrmShoppingCart::TimerSlowSearchTimer);
    // Every change restarts the delay, so only the item still focused when it expires is handled.
    connect(CategoryView, &QTreeWidget::currentItemChanged, this, [this] { CategoryChangeDelay->start(); });
    connect(CategoryChangeDelay, &QTimer::timeout, this, &TfrmShoppingCart::CategoryViewFocusedNodeChanged);
    connect(btnSwitchOutOfStockView, &QPushButton::clicked, this, &TfrmShoppingCart::btnSwitchOutOfStockViewClick);
    connect(btnClearQuantity, &QPushButton::clicked, this, &TfrmShoppingCart::btnClearQuantityClick);
    connect(btnQuickLists, &QPushButton::clicked, this, &TfrmShoppingCart::btnQuickListsClick);
    // A mouse click on a card button and a key on the view both reach the same handler with the
    // row and button number.
    connect(m_delegate, &SelectionDelegate::buttonClicked, this,
            [this](const QModelIndex &index, int b) { SelectionViewQuantityButtonClick(index.row(), b); });
    connect(SelectionView, &SelectionCardView::buttonKey, this,
            [this](const QModelIndex &index, int b) { SelectionViewQuantityButtonClick(index.row(), b); });
    connect(m_delegate, &SelectionDelegate::quantityTyped, this,
            [this](const QModelIndex &index, const QString &text) {
                // The value counts at once (a button may follow); the messages
                // wait until the editor has gone.
                validateQuantity(index.row(), text, true);
            });
    connect(m_delegate, &SelectionDelegate::sheetRequested, this,
            [this](const QModelIndex &index) { SelectionViewCellClick(index.row()); });
    // The index is made current before the editor opens, so the view edits the card that asked.
    connect(m_delegate, &SelectionDelegate::editRequested, this, [this](const QModelIndex &index) {
        SelectionView->setCurrentIndex(index);
        SelectionView->edit(index);
    });
    // Picture errors are only logged; the cards go on without the picture.
    connect(m_model, &SelectionModel::pictureError, this, [](const QString &text) { qWarning("%s", qPrintable(text)); });
    // Lets eventFilter see focus-in events on the search box, for the picks guard, and the Delete
    // key.
    SearchEdit->installEventFilter(this);

    // Queued, so sessionRestored runs on a later event-loop turn, after the emitting connection
    // code has returned.
    connect(m_md.MyConnection, &data::Connection::reconnected, this, &TfrmShoppingCart::sessionRestored,
            Qt::QueuedConnection);
}

void TfrmShoppingCart::setPlaceholder(const QPixmap &pixmap)
{
    // Initialize replaces this with the host's picture when a host exists.
    m_delegate->setPlaceholder(pixmap);
}

// Gives the cart panel callbacks into this frame, so cart actions can ask the picks guard, clear
// the search, re-read the cards or reset the selection. Initialize installs them before the cart's
// own Initialize.
void TfrmShoppingCart::connectCart()
{
    ShopSelectionHooks hooks;
    hooks.confirmLosePicks = [this] { return guardPicks(); };
    hooks.clearSearch = [this] {
        SearchEdit->clear();
        TimerSlowSearch->stop();
    };
    // Re-reads the cards and the total without zeroing the picks.
    hooks.selectionChanged = [this] { guarded([this] { CalculateQuantities(false); }); };
    hooks.standardSelection = [this] {
        guarded([this] {
            data::Dataset *selection = m_md.dbCartSelection;
            selection->setSql(ShopLogic::selectionSql());
            selection->setParam(QStringLiteral("region"), m_context.region);
            // An empty search and category 0, together with the current stock view.
            const SqlCondition c = selectionFilter(QString(), 0, onlyInStock());
            selection->setFilter(c.text, c.values);
            selection->requery();
        });
    };
    hooks.resetSelection = [this] { resetSelection(); };
    hooks.focusSelection = [this] {
        SelectionView->setFocus();
        TimerSlowSearch->start();
    };
    m_cart->setHooks(std::move(hooks));
    // The cart's move-to-quicklist action runs with this frame as owner and the shared main data.
    m_cart->setMoveCartToQuickList([this] { MoveCartToQuickList(this, m_md); });
}

void TfrmShoppingCart::resetSelection()
{
    // Set first, so nothingPicked is already true for the steps below.
    lblSelectedQuantity->setText(QStringLiteral("0"));
    {
        // With signals blocked, refocusing the root does not start CategoryChangeDelay; the stop
        // cancels a change that was already pending.
        const QSignalBlocker block(CategoryView);
        if (CategoryView->topLevelItemCount() > 0)
            CategoryView->setCurrentItem(CategoryView->topLevelItem(0));
        CategoryChangeDelay->stop();
    }
    {
        // Blocked so that clearing does not emit textChanged; SearchEditChange is called directly
        // below instead.
        const QSignalBlocker block(SearchEdit);
        SearchEdit->clear();
    }
    // Updates the clear action. Since nothing is picked it also restarts the timer, which the next
    // line stops because the filter is applied right away.
    SearchEditChange();
    TimerSlowSearch->stop();
    guarded([this] {
        m_logic->zeroPicked();
        // The root still carries a user's category limit.
        applyFilter();
        m_md.dbCartSelection->requery();
        m_model->clearPicked();
        showPickedTotal();
    });
}

void TfrmShoppingCart::applyCompactLayout()
{
    // Fixed widths for screens under 1200 pixels; Initialize calls this only when m_compact is
    // set.
    CategoryView->setFixedWidth(200);
    CategoryView->setColumnWidth(0, 130);
    SelectionView->setFixedWidth(450);
    SearchEdit->setFixedWidth(310);
    CartColumn->setMinimumWidth(300);
    CartColumn->setMaximumWidth(300);
    m_delegate->setNameWidth(164);
}

void TfrmShoppingCart::Initialize()
{
    WaitCursor wait;
    const ui::ScreenHost *host = ui::hostOf(this);
    // A region of 0 means setRegion was not called, so the host's region is used.
    if (m_region == 0 && host)
        m_region = host->Region();

    // Reset, so a repeated Initialize keeps nothing from an earlier user; without a user row the
    // context's defaults stand.
    m_context = ShopContext{};
    m_context.region = m_region;
    data::Dataset *user = m_md.qryUsers;
    if (user->isOpen() && !user->isEmpty()) {
        m_context.userId = user->value(QStringLiteral("id")).toInt();
        m_context.role = user->value(QStringLiteral("function")).toString();
        const QString opties = user->value(QStringLiteral("opties")).toString();
        // An empty value keeps the context's default options.
        if (!opties.isEmpty())
            m_context.opties = opties;
        m_context.categoryLimit = user->value(QStringLiteral("catagory_id")).toInt();
    }
    // Once this exists, the handlers that check m_logic start to act.
    m_logic = std::make_unique<ShopLogic>(*m_md.MyConnection, m_context);

    // 2. Narrow screens.
    m_compact = m_compactWanted >= 0 ? m_compactWanted == 1 : [this] {
        const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        return s && s->geometry().width() < 1200;
    }();
    if (m_compact)
        applyCompactLayout();

    // 3.-7. What the role, parameters and options show.
    m_delegate->setShowStock(!m_context.noStockRole());
    btnSwitchOutOfStockView->setVisible(!m_context.noStockRole());
    const ui::ThemeValues &theme = ui::currentTheme();
    ui::applyTheme(this, theme, std::nullopt);
    m_delegate->setTheme(theme);
    if (const QColor c = theme.ColorButton.toQColor(); c.isValid())
        btnAddtoCart->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
    data::Dataset *parameters = m_md.dbParameters;
    // Reservations show only when the parameters are open, the field exists and its value is "J".
    const bool reservations = parameters->isOpen() && parameters->hasField(QStringLiteral("Reservations"))
                              && parameters->value(QStringLiteral("Reservations")).toString() == u"J";
    m_delegate->setShowReservation(reservations);
    // Must come before step 9: the caption makes onlyInStock true for the first filter and the
    // held counts.
    if (m_context.hideOutOfStockAtStart())
        btnSwitchOutOfStockView->setText(showWithoutStockText());
    m_delegate->setShowPrice(!m_context.hidePrices());
    m_delegate->setShowPictures(!m_context.hidePictures());
    m_model->setPicturesShown(!m_context.hidePictures());
    // Colours, placeholder and money format come from the host, so they are set only when one
    // exists.
    if (host) {
        // The cards lie on the theme's back colour.
        if (const QColor back = theme.ColorBack.toQColor(); back.isValid()) {
            QPalette palette = SelectionView->palette();
            palette.setColor(QPalette::Base, back);
            SelectionView->setPalette(palette);
        }
        m_delegate->setPlaceholder(host->noProductPicture());
        // The lambda keeps the host pointer, so the host must outlive the delegate.
        m_delegate->setMoneyFormat([host](double v) { return host->currencyText(v); });
    }

    // 8. The cart column: its queries get the user.
    m_cart->setRegion(m_context.region);
    if (host)
        m_cart->setFormat(host->FMT());
    // Hooks are installed before the cart initializes, so the cart's Initialize can already call
    // them.
    connectCart();
    m_cart->Initialize();

    // 9. The selection, read once: with the first filter (the stock view and
    // a category limit, as the tree's root gives it in step 11) set before
    // it opens, instead of reading all rows and then the filtered ones.
    data::Dataset *selection = m_md.dbCartSelection;
    // Closed before the filter and parameter are set, so the open below reads the filtered rows
    // once.
    selection->setSql(ShopLogic::standardSelectionSql());
    selection->close();
    const SqlCondition first = selectionFilter(QString(), m_context.categoryLimit, onlyInStock());
    selection->setFilter(first.text, first.values);
    selection->setParam(QStringLiteral("region"), m_context.region);
    selection->open();
    // The rows are the region's whole selection now: the tree's counts come
    // from them.
    m_heldCounts = categoryCountsOf(*selection, onlyInStock());
    // Every later read (a search, a category) shows the same columns and
    // needs no links: the server then neither reads them nor groups them.
    selection->setSqlForNextRead(ShopLogic::selectionSql());
    // The cards in view get their pictures before they are first painted,
    // so whole cards are on screen before the category tree is built.
    loadPicturesInView();
    // Lets the cards paint before the tree is built. User input stays queued, so no click can run
    // a handler halfway through Initialize.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // 10. The category tree follows the cards: its counts read as many rows
    // as the selection did, and "Creating Categories...." stands in its
    // place meanwhile. Queued behind the cards' repaint.
    m_treeDue = true;
    QTimer::singleShot(0, this, &TfrmShoppingCart::showCategoryTree);

    // 11. The first filter is in place since step 9.
    TimerSlowSearch->stop();
    // Until this is set, category changes and the search box's focus guard are ignored.
    m_initialized = true;
    // Picks left from an earlier tab are counted, so nothing goes unseen.
    showPickedTotal();

    // 12. The start question.
    startQuestion();
}

void TfrmShoppingCart::startQuestion()
{
    // The start question is asked only when the parameters are open and popupvraag is not empty.
    data::Dataset *parameters = m_md.dbParameters;
    if (!parameters->isOpen() || parameters->value(QStringLiteral("popupvraag")).toString().isEmpty())
        return;
    // The keep question is asked only when the cart has lines; answering No empties the cart. The
    // pop-up is shown in both cases.
    if (m_logic->cartLineCount() > 0 && !ui::AskYesNo(this, keepCartText())) {
        m_logic->emptyCart();
        refreshCart();
    }
    ui::ShowPopUpDialog(this);
}

void TfrmShoppingCart::refreshCart()
{
    // Every cart refresh also emits cartChanged to listeners.
    m_cart->refreshCart();
    emit cartChanged();
}

bool TfrmShoppingCart::nothingPicked() const
{
    // The label is the picks' state. A total of 0 shown through showPickedTotal reads "0", so the
    // label must be updated after every change to the picks.
    return lblSelectedQuantity->text().trimmed() == u"0";
}

bool TfrmShoppingCart::guardPicks()
{
    if (nothingPicked())
        return true;
    // Re-entry while the question is open, for example from focus moving as the dialog closes, is
    // refused without a second question.
    if (m_inGuard)
        return false;
    m_inGuard = true;
    const bool yes = ui::AskYesNo(this, guardText());
    m_inGuard = false;
    if (!yes)
        return false;
    // A Yes zeroes the picks and re-reads the cards before the caller goes on.
    guarded([this] { CalculateQuantities(true); });
    return true;
}

void TfrmShoppingCart::showPickedTotal()
{
    lblSelectedQuantity->setText(QString::number(m_logic->pickedTotal()));
}

void TfrmShoppingCart::CalculateQuantities(bool bZero)
{
    // Does nothing before Initialize has created the logic.
    if (!m_logic)
        return;
    if (bZero)
        m_logic->zeroPicked();
    // The requery comes before the model's picks are cleared, so the cards show the re-read rows
    // without stale quantities.
    m_md.dbCartSelection->requery();
    m_model->clearPicked();
    showPickedTotal();
}

int TfrmShoppingCart::focusedFilterCategory() const
{
    // Until the tree is built its root stands: the user's category limit.
    const QTreeWidgetItem *item = CategoryView->currentItem();
    // With no current item, before the tree exists, the user's category limit applies.
    return item ? item->data(0, NodeFilterRole).toInt() : m_context.categoryLimit;
}

bool TfrmShoppingCart::onlyInStock() const
{
    return btnSwitchOutOfStockView->text() == showWithoutStockText();
}

void TfrmShoppingCart::applyFilter()
{
    // Stopped, so a pending search does not apply the same filter a second time.
    TimerSlowSearch->stop();
    const SqlCondition c = selectionFilter(SearchEdit->text(), focusedFilterCategory(), onlyInStock());
    m_md.dbCartSelection->setFilter(c.text, c.values);
    // Records which node the filter belongs to; CategoryViewFocusedNodeChanged compares against
    // it.
    m_appliedNode = CategoryView->currentItem();
    loadPicturesInView();
}

void TfrmShoppingCart::loadPicturesInView()
{
    // Asked for before the first paint: the cards are drawn, without
    // placeholders, while the server reads their pictures, and then only
    // their picture boxes.
    for (const QModelIndex &card : SelectionView->cardsInView())
        card.data(SelectionModel::HasPictureRole);
    if (m_model->sendPendingAhead())
        drawNow();
    m_model->loadPendingPictures();
}

void TfrmShoppingCart::showCategoryTree()
{
    // Skipped when another path has already built the tree since Initialize queued this call.
    if (!m_treeDue)
        return;
    WaitCursor wait;
    guarded([this] { buildCategoryTree(); });
}

void TfrmShoppingCart::buildCategoryTree()
{
    // Cleared first, so a still-queued showCategoryTree does nothing after this build.
    m_treeDue = false;
    m_md.dbCategories->setParamAndRequery(QStringLiteral("region"), m_context.region);
    QList<CategoryRow> rows;
    data::Dataset *cats = m_md.dbCategories;
    const int id = cats->fieldIndex(QStringLiteral("category_id"));
    const int parent = cats->fieldIndex(QStringLiteral("parent_id"));
    const int name = cats->fieldIndex(QStringLiteral("category_name"));
    for (int r = 0; r < cats->rowCount(); ++r)
        rows << CategoryRow{cats->value(r, id).toInt(), cats->value(r, parent).toInt(), cats->value(r, name).toString()};
    // The held counts serve one build only; std::exchange empties them, and later builds count
    // through the logic with the current stock view.
    const QHash<int, qint64> counts = m_heldCounts ? *std::exchange(m_heldCounts, std::nullopt)
                                                   : m_logic->categoryCounts(onlyInStock());
    // Qualified to reach the free function rather than this member of the same name.
    const QList<CategoryNode> nodes = orders::buildCategoryTree(rows, counts, m_context.categoryLimit);

    // The focused node's key is kept, so the same category stays focused after the rebuild; the
    // root key is used when nothing is focused.
    const int focusedKey = CategoryView->currentItem() ? CategoryView->currentItem()->data(0, NodeKeyRole).toInt()
                                                       : CategoryNode::RootKey;
    // Blocked so that clearing and refocusing do not start CategoryChangeDelay.
    const QSignalBlocker block(CategoryView);
    CategoryView->clear();
    QHash<int, QTreeWidgetItem *> items;
    QTreeWidgetItem *focus = nullptr;
    for (const CategoryNode &n : nodes) {
        // Parents must come before their children in nodes. A node whose parent key is unknown
        // becomes a top-level item.
        QTreeWidgetItem *parentItem = items.value(n.parentKey);
        auto *item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(CategoryView);
        // Descriptions are cut to 100 characters.
        item->setText(0, n.description.left(100));
        item->setText(1, QString::number(n.items));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, NodeKeyRole, n.key);
        item->setData(0, NodeFilterRole, n.filterCategory);
        items.insert(n.key, item);
        if (n.key == focusedKey)
            focus = item;
    }
    CategoryView->expandAll();
    if (!focus && CategoryView->topLevelItemCount() > 0)
        focus = CategoryView->topLevelItem(0);
    CategoryView->setCurrentItem(focus);
    // clear deleted the old items, so the stored pointer is replaced. The refocused node counts as
    // applied.
    m_appliedNode = focus;
    lblCreating->hide();
    CategoryView->show();
}

void TfrmShoppingCart::guarded(const std::function<void()> &handler)
{
    // Only data::DataError is caught and shown; any other exception still propagates.
    try {
        handler();
    } catch (const data::DataError &e) {
        ui::ShowMessageDialog(this, e.message());
    }
}

void TfrmShoppingCart::showMessages(const QStringList &messages)
{
    // One dialog per message, in order; an empty list shows nothing.
    for (const QString &m : messages)
        ui::ShowMessageDialog(this, m);
}

void TfrmShoppingCart::SearchEditChange()
{
    if (QAction *clear = SearchEdit->findChild<QAction *>(QStringLiteral("SearchEditClear")))
        clear->setVisible(!SearchEdit->text().isEmpty());
    // The filter follows typing only while nothing is picked. Stop then start restarts the 500 ms,
    // so it fires after the last keystroke.
    if (nothingPicked()) {
        TimerSlowSearch->stop();
        TimerSlowSearch->start();
    }
}

void TfrmShoppingCart::SearchEditClear()
{
    // Clearing emits textChanged. The explicit start applies the empty search even when picks
    // exist.
    SearchEdit->clear();
    TimerSlowSearch->start();
}

void TfrmShoppingCart::TimerSlowSearchTimer()
{
    guarded([this] { applyFilter(); });
}

void TfrmShoppingCart::CategoryViewFocusedNodeChanged()
{
    CategoryChangeDelay->stop();
    // Does nothing before Initialize, or when the focused node is already the applied one.
    if (!m_initialized || CategoryView->currentItem() == m_appliedNode)
        return;
    if (!guardPicks()) {
        // On refusal the applied node is refocused with signals blocked, so the delay does not
        // start again.
        const QSignalBlocker block(CategoryView);
        CategoryView->setCurrentItem(m_appliedNode);
        return;
    }
    guarded([this] { applyFilter(); });
}

void TfrmShoppingCart::btnSwitchOutOfStockViewClick()
{
    WaitCursor wait;
    // Flips the caption and so the stock view: "Hide…" (onlyInStock false) becomes "Show…"
    // (onlyInStock true), and back.
    btnSwitchOutOfStockView->setText(onlyInStock() ? hideWithoutStockText() : showWithoutStockText());
    m_heldCounts.reset();  // counted for the other stock view
    guarded([this] {
        // The tree is rebuilt first with counts for the new view, then the filter is applied for
        // the node that is focused after the rebuild.
        buildCategoryTree();
        applyFilter();
    });
}

void TfrmShoppingCart::btnClearQuantityClick()
{
    guarded([this] { CalculateQuantities(true); });
}

void TfrmShoppingCart::btnQuickListsClick()
{
    // If the user refuses to drop the picks, focus returns to the cards and the quicklists stay
    // closed.
    if (!guardPicks()) {
        SelectionView->setFocus();
        return;
    }
    if (ui::ScreenHost *host = ui::hostOf(this))
        host->clickMenuItem(QStringLiteral("Quicklists1"));
}

void TfrmShoppingCart::SelectionViewQuantityButtonClick(int row, int button)
{
    // Out-of-range rows and calls before Initialize are ignored.
    if (row < 0 || row >= m_model->rowCount() || !m_logic)
        return;
    // A quantity being typed is validated before the button acts.
    const QModelIndex index = m_model->index(row);
    // Taking focus ends the editor, so a typed quantity is validated through quantityTyped before
    // this button's action.
    if (SelectionView->isEditing())
        SelectionView->setFocus();
    QuantityInput in;
    // Button 0 is plus, 1 is minus, and any other value adds to the cart.
    in.action = button == SelectionDelegate::PlusButton    ? QuantityAction::Plus
                : button == SelectionDelegate::MinusButton ? QuantityAction::Minus
                                                           : QuantityAction::AddToCart;
    // The current quantity is read back from the model, after any typed value has been stored
    // there.
    in.text = QString::number(index.data(SelectionModel::QuantityRole).toLongLong());
    in.stock = index.data(SelectionModel::StockRole).toLongLong();
    in.packagingUnit = index.data(SelectionModel::PackagingUnitRole).toLongLong();
    in.noStockRole = m_context.noStockRole();
    const QuantityOutcome out = applyQuantityRules(in);
    const QString sku = index.data(SelectionModel::SkuRole).toString();
    guarded([&] {
        // A refused action stores nothing; the card shows the quantity the rules returned, and the
        // messages follow.
        if (out.refused) {
            m_model->setPicked(row, out.quantity);
            showMessages(out.messages);
            return;
        }
        if (out.addQuantity > 0) {
            const AddOutcome added = m_logic->addToCart(sku, index.data(SelectionModel::NameRole).toString(),
                                                        index.data(SelectionModel::PriceRole).toDouble(),
                                                        out.addQuantity);
            // If the add failed, the card's pick is left as it was. With an unknown outcome, the
            // cart and cards are re-read so they show what was stored.
            if (added != AddOutcome::Added) {
                const QString why = added == AddOutcome::Unknown
                    ? QStringLiteral("The connection was lost while the shopping cart was being stored; it is not "
                                     "known whether the change was stored. The cart is shown as it is stored now.")
                    : QStringLiteral("The shopping cart was not changed: %1.")
                          .arg(data::plainErrorText(m_md.MyConnection->lastError()));
                if (added == AddOutcome::Unknown) {
                    // Whether it was stored shows in what is read back.
                    refreshCart();
                    CalculateQuantities(false);
                }
                ui::ShowMessageDialog(this, why);
                return;
            }
            refreshCart();
        } else {
            // Quantities that are not added only update the logic's picks and tell the cart panel.
            m_logic->setPicked(sku, out.quantity);
            m_cart->picksEdited();
        }
        // Reached only on success: the card and total follow the rules' quantity.
        m_model->setPicked(row, out.quantity);
        showPickedTotal();
    });
}

void TfrmShoppingCart::SelectionViewQuantityValidate(int row, const QString &text)
{
    // Messages are shown at once here, unlike the delegate's typed path.
    validateQuantity(row, text, false);
}

void TfrmShoppingCart::validateQuantity(int row, const QString &text, bool messagesLater)
{
    if (row < 0 || row >= m_model->rowCount() || !m_logic)
        return;
    const QModelIndex index = m_model->index(row);
    QuantityInput in;
    in.action = QuantityAction::Typed;
    in.text = text;
    in.stock = index.data(SelectionModel::StockRole).toLongLong();
    in.packagingUnit = index.data(SelectionModel::PackagingUnitRole).toLongLong();
    in.noStockRole = m_context.noStockRole();
    const QuantityOutcome out = applyQuantityRules(in);
    // The model gets the rules' quantity even when the typed text was refused.
    m_model->setPicked(row, out.quantity);
    if (messagesLater && !out.messages.isEmpty())
        QTimer::singleShot(0, this, [this, messages = out.messages] { showMessages(messages); });
    else
        showMessages(out.messages);
    guarded([&] {
        m_logic->setPicked(index.data(SelectionModel::SkuRole).toString(), out.quantity);
        m_cart->picksEdited();
        showPickedTotal();
    });
}

void TfrmShoppingCart::SelectionViewCellClick(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QString id = m_model->index(row).data(SelectionModel::ProductIdRole).toString();
    // A set showProductDetail hook is called outside guarded; the built-in sheet runs inside it.
    if (showProductDetail)
        showProductDetail(this, id);
    else
        guarded([&] { ShowProductDetail(this, id); });
}

void TfrmShoppingCart::sessionRestored()
{
    if (!m_logic)
        return;
    // Taken before the re-read, because showPickedTotal rewrites the label that nothingPicked
    // reads.
    const bool hadPicks = !nothingPicked();
    guarded([this] {
        m_md.dbCartSelection->requery();
        m_model->clearPicked();
        showPickedTotal();
    });
    if (hadPicks)
        ui::ShowMessageDialog(this, lostPicksText());
}

bool TfrmShoppingCart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SearchEdit) {
        // Focusing the box while picks exist asks the guard on the next event-loop turn, not
        // during the focus event.
        if (event->type() == QEvent::FocusIn && m_initialized && !m_inGuard && !nothingPicked()) {
            // Leave the box first, so that the question's closing does not ask again.
            QTimer::singleShot(0, this, [this] {
                // Checked again because focus or the picks may have changed before the deferred
                // call runs.
                if (!SearchEdit->hasFocus() || nothingPicked())
                    return;
                if (!guardPicks())
                    SelectionView->setFocus();
            });
        } else if (event->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            // Delete always clears the whole search and is consumed, so it never deletes single
            // characters in the box.
            SearchEditClear();
            return true;
        }
    }
    return ui::TfrmQelFrame::eventFilter(watched, event);
}

} // namespace orders
