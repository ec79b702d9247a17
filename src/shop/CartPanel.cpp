/*
 * The shop's cart column: a grid of the user's cart lines with a quantity editor in each row and
 * the line's description painted under it, plus buttons to add picks, go on to the addresses,
 * delete a line, clear the cart and handle quicklists. Initialize reads the user's id, role and
 * option flags and creates the CartLogic that most handlers need; they return early without it.
 * Each write goes through CartLogic and is followed by a re-read of the cart dataset. The model's
 * change signals rebuild the editors, and the dataset's change signals refresh the total label.
 * Button handlers run through guarded, so a DataError becomes a message dialog, and an event
 * filter on the quicklist selector asks before picks can be lost.
 */
#include "shop/CartPanel.h"

#include "data/MainData.h"
#include "shop/CartLinesModel.h"
#include "shop/InsufficientStockDialog.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ScreenHost.h"
#include "ui/common/ThemeRule.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orders {

namespace {

// Shown after CartLogic raised a wanted quantity below 1 to 1 (QuantityEdit::raisedToOne).
const QString quantityTooLow = QStringLiteral("Quantity must be one or higher, otherwise delete the item.");

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    // The parent owns the button, so it is deleted with the panel.
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

/// Position `n` (1-based) of the option flags is '1'.
bool optionSet(const QString &options, int n)
{
    // With options "000011", n = 5 and n = 6 are set and n = 4 is not; a string shorter than n
    // counts as unset, so an empty option string sets nothing.
    return options.size() >= n && options.at(n - 1) == QLatin1Char('1');
}

} // namespace

// --- CartGrid ----------------------------------------------------------------

CartGrid::CartGrid(QWidget *parent)
    : QTableView(parent)
{
    // Whole rows are selected and cells are never edited in place; quantities change only through
    // the CartQuantityEditor index widgets.
    setObjectName(QStringLiteral("CartView"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    const int line = fontMetrics().height();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is two text lines tall plus 16 px: the cells and editor use the upper part and
    // paintEvent draws the description in the lower half. A 14 px font gives 44 px rows.
    verticalHeader()->setDefaultSectionSize(2 * line + 16);
    setWordWrap(false);
}

void CartGrid::paintEvent(QPaintEvent *event)
{
    // The table paints first, so the description and the empty-cart text are drawn over it.
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    if (!model() || model()->rowCount() == 0) {
        painter.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("<Your shopping cart is empty>"));
        return;
    }
    // The preview line: the description under each row, across all columns,
    // in the row's even or odd style.
    const ui::ThemeValues &theme = ui::currentTheme();
    const int width = viewport()->width();
    // rowAt(0) is the first visible row, or -1 when there is none, which skips the loop; it stops
    // at the last row or at the first row whose top lies below the viewport.
    for (int row = rowAt(0); row >= 0 && row < model()->rowCount(); ++row) {
        const int top = rowViewportPosition(row);
        if (top > viewport()->height())
            break;
        const int height = rowHeight(row);
        // For a 44 px row at top 100 the band starts at 122 and is 21 px high, which leaves the
        // row's last pixel unpainted.
        const QRect lower(0, top + height / 2, width, height - height / 2 - 1);
        const ui::ItemColors colors = ui::gridRowColors(theme, row);
        // Theme colors that are not valid fall back to the palette's base and text colors.
        painter.fillRect(lower, colors.background.isValid() ? colors.background : palette().base().color());
        painter.setPen(colors.text.isValid() ? colors.text : palette().text().color());
        const QString text = model()->index(row, 0).data(CartLinesModel::DescriptionRole).toString();
        // The text is inset 4 px on each side, so it is elided to the width minus 8.
        painter.drawText(lower.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text, Qt::ElideRight, width - 8));
    }
}

// --- CartQuantityEditor --------------------------------------------------------

CartQuantityEditor::CartQuantityEditor(const QString &sku, const QVariant &quantity, QWidget *parent)
    : QWidget(parent)
    , m_sku(sku)
    , m_shown(quantity.toString())
{
    setObjectName(QStringLiteral("CartViewquantity"));
    // m_shown holds the text last shown or sent, and editingFinished compares against it.
    edit = new QLineEdit(m_shown, this);
    edit->setObjectName(QStringLiteral("edtQuantity"));
    edit->setAccessibleName(QStringLiteral("Quantity"));
    edit->setAlignment(Qt::AlignRight);
    // Negative numbers pass the validator, so a wanted quantity below 1 reaches CartLogic, which
    // raises it to 1 and flags it for the quantityTooLow message.
    edit->setValidator(new QIntValidator(-999999999, 999999999, edit));
    btnPlus = new QToolButton(this);
    btnPlus->setObjectName(QStringLiteral("btnPlus"));
    btnPlus->setText(QStringLiteral("+"));
    btnPlus->setToolTip(QStringLiteral("Increase Quantity"));
    btnMinus = new QToolButton(this);
    btnMinus->setObjectName(QStringLiteral("btnMinus"));
    btnMinus->setText(QStringLiteral("-"));
    btnMinus->setToolTip(QStringLiteral("Decrease Quantity"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(1);
    row->addWidget(edit, 1);
    row->addWidget(btnPlus);
    row->addWidget(btnMinus);
    outer->addLayout(row);
    outer->addStretch(1);  // the lower half shows the description

    // Queued: the handler re-reads the cart, which replaces this editor.
    connect(btnPlus, &QToolButton::clicked, this, [this] { emit step(m_sku, 1); }, Qt::QueuedConnection);
    connect(btnMinus, &QToolButton::clicked, this, [this] { emit step(m_sku, -1); }, Qt::QueuedConnection);
    // editingFinished fires on Return and again on focus loss; the m_shown check keeps the same
    // text from being sent twice.
    connect(edit, &QLineEdit::editingFinished, this, [this] {
        if (edit->text() == m_shown)
            return;
        m_shown = edit->text();
        // Queued like the buttons. The typed handler re-reads the cart, which can replace and
        // delete this editor, so the signal is emitted after this slot has returned. The text is
        // captured by value.
        QMetaObject::invokeMethod(this, [this, text = m_shown] { emit typed(m_sku, text); }, Qt::QueuedConnection);
    });
}

// --- CartPanel ---------------------------------------------------------------

CartPanel::CartPanel(QWidget *parent)
    : CartPanel(data::MainData(), parent)
{
}

// The controls are built before the model is created because the model is set on CartView.
CartPanel::CartPanel(data::TMainData &md, QWidget *parent)
    : QWidget(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("CartPanel"));
    buildControls();
    m_model = new CartLinesModel(m_md.dbShoppingCart, this);
    // Amounts use m_fmt, which Initialize takes from the screen host; before that the default
    // format applies.
    m_model->setMoneyText([this](double value) { return m_fmt.money(value, 2); });
    CartView->setModel(m_model);
    // "Line Value" keeps the room its amounts need; the SKU gives way.
    QHeaderView *header = CartView->horizontalHeader();
    header->setStretchLastSection(false);
    // The quantity column is fixed, so the 120 px that Initialize sets holds for the editors.
    header->setSectionResizeMode(CartLinesModel::QuantityColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(CartLinesModel::SkuColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(CartLinesModel::LineValueColumn, QHeaderView::Fixed);
    // Every model change revisits the editors; rebuildEditors replaces only those whose SKU or
    // quantity text differ.
    connect(m_model, &QAbstractItemModel::modelReset, this, &CartPanel::rebuildEditors);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &CartPanel::rebuildEditors);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CartPanel::rebuildEditors);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &CartPanel::rebuildEditors);
    // Lines posted elsewhere (a card's own add button) change the total too.
    connect(m_md.dbShoppingCart, &data::Dataset::reset, this, &CartPanel::updateTotal);
    connect(m_md.dbShoppingCart, &data::Dataset::rowInserted, this, &CartPanel::updateTotal);
    connect(m_md.dbShoppingCart, &data::Dataset::rowRemoved, this, &CartPanel::updateTotal);
    connect(m_md.dbShoppingCart, &data::Dataset::rowChanged, this, &CartPanel::updateTotal);
    // A re-read of the quicklists refills the selector.
    connect(m_md.dbQuickLists, &data::Dataset::reset, this, &CartPanel::fillQuicklists);
}

CartPanel::~CartPanel()
{
    // The grid still sizes its columns while the widgets go, after the
    // format the amounts use is gone.
    m_model->setMoneyText({});
}

void CartPanel::buildControls()
{
    CartView = new CartGrid(this);
    lblTotal = new QLabel(QStringLiteral("Total value :"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    btnClearCart = button(QStringLiteral("Clear Cart"), QStringLiteral("btnClearCart"), this);
    btnDeleteItem = button(QStringLiteral("Clear Item"), QStringLiteral("btnDeleteItem"), this);
    btnCheckOut = button(QStringLiteral("Next"), QStringLiteral("btnCheckOut"), this);
    btnMovetoQuicklist = button(QStringLiteral("Save to Quicklist"), QStringLiteral("btnMovetoQuicklist"), this);
    cxLabel1 = new QLabel(QStringLiteral("Select Quicklist :"), this);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    QuickListSelect = new QComboBox(this);
    QuickListSelect->setObjectName(QStringLiteral("QuickListSelect"));
    QuickListSelect->setPlaceholderText(QStringLiteral("Quicklist:"));
    QuickListSelect->setAccessibleName(QStringLiteral("Select Quicklist :"));
    // The filter lets eventFilter refuse clicks and wheel turns, and ask for confirmation when the
    // selector gains focus.
    QuickListSelect->installEventFilter(this);
    cxLabel1->setBuddy(QuickListSelect);
    btnQuickListClear = button(QStringLiteral("Clear selection"), QStringLiteral("btnQuickListClear"), this);
    // Shown by QuickListSelectChange while a quicklist is chosen; leaveQuicklistView and
    // btnQuickListClearClick hide it again.
    btnQuickListClear->hide();
    btnAddtoCart = button(QString(), QStringLiteral("btnAddtoCart"), this);
    btnAddtoCart->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    btnAddtoCart->setToolTip(QStringLiteral("Add to shopping cart"));
    btnAddtoCart->setAccessibleName(QStringLiteral("Add to shopping cart"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(btnAddtoCart);
    layout->addWidget(CartView, 1);
    auto *totals = new QHBoxLayout;
    totals->addWidget(btnClearCart);
    totals->addStretch(1);
    totals->addWidget(lblTotal);
    layout->addLayout(totals);
    auto *actions = new QHBoxLayout;
    actions->addWidget(btnDeleteItem);
    actions->addStretch(1);
    actions->addWidget(btnCheckOut);
    layout->addLayout(actions);
    layout->addWidget(btnQuickListClear);
    layout->addWidget(btnMovetoQuicklist);
    auto *quick = new QHBoxLayout;
    quick->addWidget(cxLabel1);
    quick->addWidget(QuickListSelect, 1);
    layout->addLayout(quick);

    // Every click handler runs inside guarded.
    connect(btnAddtoCart, &QPushButton::clicked, this, [this] { guarded([this] { AddToShoppingCart(); }); });
    connect(btnCheckOut, &QPushButton::clicked, this, [this] { guarded([this] { CheckShoppingCart(); }); });
    connect(btnDeleteItem, &QPushButton::clicked, this, [this] { guarded([this] { btnDeleteItemClick(); }); });
    connect(btnClearCart, &QPushButton::clicked, this, [this] { guarded([this] { btnClearCartClick(); }); });
    connect(btnMovetoQuicklist, &QPushButton::clicked, this,
            [this] { guarded([this] { btnMovetoQuicklistClick(); }); });
    connect(btnQuickListClear, &QPushButton::clicked, this, [this] { guarded([this] { btnQuickListClearClick(); }); });
    // activated is emitted only for a user's choice, so the setCurrentIndex calls in this file
    // never reach QuickListSelectChange.
    connect(QuickListSelect, &QComboBox::activated, this,
            [this](int index) { guarded([this, index] { QuickListSelectChange(index); }); });
}

void CartPanel::guarded(const std::function<void()> &handler)
{
    // A failed read or write is told, not carried out of the event loop.
    try {
        // Only data::DataError is caught; any other exception propagates.
        handler();
    } catch (const data::DataError &e) {
        ui::ShowMessageDialog(this, e.message());
    }
}

int CartPanel::region() const
{
    // An explicit region wins; otherwise the host's region is used, and 0 when there is no host.
    if (m_region > 0)
        return m_region;
    const ui::ScreenHost *host = ui::hostOf(this);
    return host ? host->Region() : 0;
}

void CartPanel::setMoveCartToQuickList(std::function<void()> move)
{
    m_moveCartToQuickList = std::move(move);
    // Whether the save button is enabled depends on the callback.
    updateSaveButton();
}

// Must run before the handlers do anything, since it creates m_logic. A closed user dataset gives
// user 0 with an empty role and empty options.
void CartPanel::Initialize()
{
    if (const ui::ScreenHost *host = ui::hostOf(this))
        m_fmt = host->FMT();
    data::Dataset &user = *m_md.qryUsers;
    const int userId = user.isOpen() ? user.value(QStringLiteral("id")).toInt() : 0;
    const QString role = user.isOpen() ? user.value(QStringLiteral("function")).toString() : QString();
    m_options = user.isOpen() ? user.value(QStringLiteral("opties")).toString() : QString();
    // Replaces any earlier CartLogic, so calling this again binds the panel to the current user.
    m_logic = std::make_unique<CartLogic>(*m_md.MyConnection, userId, role);

    // Prices hidden by option 6, and always for a shopper who sees no stock.
    m_pricesHidden = optionSet(m_options, 6) || !orders::checksStock(role);
    lblTotal->setVisible(!m_pricesHidden);
    CartView->setColumnHidden(CartLinesModel::LineValueColumn, m_pricesHidden);

    // Set before the cart is re-read, because the cart's reset triggers updateTotal, which
    // re-reads qryCartValue with this parameter.
    m_md.qryCartValue->setParam(QStringLiteral("user"), userId);
    // The lines' re-read shows the total (through their reset).
    m_md.dbShoppingCart->setParamAndRequery(QStringLiteral("user"), userId);
    // The quicklists and their items are read only when they are not yet open.
    if (!m_md.dbQuickLists->isOpen())
        m_md.dbQuickLists->setParamAndRequery(QStringLiteral("user"), userId);
    if (!m_md.dbQuickListItems->isOpen())
        m_md.dbQuickListItems->open();
    // Called directly because an already open quicklist dataset sends no reset here.
    fillQuicklists();
    updateSaveButton();
    // The value column takes the larger of the bold caption's width plus 20 and the width of
    // 99999.99 in the money format plus 12.
    CartView->setColumnWidth(CartLinesModel::QuantityColumn, 120);
    // As wide as a large amount or the caption, which the theme may draw bold.
    QFont caption = CartView->horizontalHeader()->font();
    caption.setBold(true);
    const QString captionText = m_model->headerData(CartLinesModel::LineValueColumn, Qt::Horizontal).toString();
    CartView->setColumnWidth(CartLinesModel::LineValueColumn,
                             std::max(QFontMetrics(caption).horizontalAdvance(captionText) + 20,
                                      CartView->fontMetrics().horizontalAdvance(m_fmt.money(99999.99, 2)) + 12));
}

CartQuantityEditor *CartPanel::quantityEditor(int row) const
{
    // Null when row 0's cell holds no widget, or a widget that is not a CartQuantityEditor.
    return qobject_cast<CartQuantityEditor *>(CartView->indexWidget(m_model->index(row, 0)));
}

void CartPanel::rebuildEditors()
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, CartLinesModel::QuantityColumn);
        const QString sku = m_model->index(row, CartLinesModel::SkuColumn).data().toString();
        const QVariant quantity = index.data(Qt::EditRole);
        // An editor that already shows this SKU and quantity is kept, so focus and typing survive
        // unrelated changes.
        if (auto *current = quantityEditor(row); current && current->sku() == sku
                                                 && current->edit->text() == quantity.toString())
            continue;
        // setIndexWidget deletes the widget it replaces, which is why the editor's signals are
        // queued.
        auto *editor = new CartQuantityEditor(sku, quantity);
        // The editor is created without a parent, so the theme is applied to it explicitly.
        ui::applyTheme(editor, ui::currentTheme());
        connect(editor, &CartQuantityEditor::step, this,
                [this](const QString &line, int step) { guarded([=, this] { stepQuantity(line, step); }); });
        connect(editor, &CartQuantityEditor::typed, this,
                [this](const QString &line, const QString &text) {
                    guarded([=, this] { typedQuantity(line, text); });
                });
        CartView->setIndexWidget(index, editor);
    }
    // Repaints the description bands painted by CartGrid::paintEvent.
    CartView->viewport()->update();
    // The save button depends on whether the cart has lines.
    updateSaveButton();
}

void CartPanel::fillQuicklists()
{
    // Signals are blocked so clearing and refilling the selector does not count as a change.
    const QSignalBlocker blocker(QuickListSelect);
    QuickListSelect->clear();
    data::Dataset &lists = *m_md.dbQuickLists;
    const int id = lists.fieldIndex(QStringLiteral("id"));
    const int description = lists.fieldIndex(QStringLiteral("description"));
    // A list dataset without these columns leaves the selector empty.
    if (id < 0 || description < 0)
        return;
    for (int row = 0; row < lists.rowCount(); ++row)
        QuickListSelect->addItem(lists.value(row, description).toString(), lists.value(row, id));
    // The shown quicklist stays selected if it is still listed; otherwise nothing is selected.
    QuickListSelect->setCurrentIndex(m_quicklistId > 0 ? QuickListSelect->findData(m_quicklistId) : -1);
    // The chosen quicklist was deleted (in the quicklists tab): the shop
    // leaves its view instead of showing a list that is gone.
    if (m_quicklistId > 0 && QuickListSelect->currentIndex() < 0) {
        m_quicklistId = 0;
        // leaveQuicklistView calls the selection hooks, which may fail, hence guarded.
        guarded([this] { leaveQuicklistView(); });
    }
}

void CartPanel::updateTotal()
{
    // Does nothing before Initialize.
    if (!m_logic)
        return;
    data::Dataset &value = *m_md.qryCartValue;
    try {
        value.requery();
    } catch (const data::DataError &) {
        // Any DataError is swallowed here rather than shown.
        return;  // the next change reads it again
    }
    // An empty result passes a null total, which cartTotalText shows as the bare caption "Total
    // Value".
    lblTotal->setText(cartTotalText(value.isEmpty() ? QVariant() : value.value(QStringLiteral("Totaal")), m_fmt));
}

void CartPanel::updateSaveButton()
{
    // Without the quicklist dialog the button only tells that an empty
    // cart has nothing to save.
    btnMovetoQuicklist->setEnabled(m_moveCartToQuickList || m_md.dbShoppingCart->rowCount() == 0);
}

void CartPanel::refreshCart()
{
    m_md.dbShoppingCart->requery();  // the total follows the lines' reset
}

void CartPanel::report(const CartOutcome &outcome)
{
    // Only failures are told; cancelled and done outcomes are silent.
    if (outcome.failed())
        ui::ShowMessageDialog(this, outcome.message);
}

int CartPanel::askStock(const QList<ShortLine> &lines)
{
    // The dialog shows the OutOfStock table, and its modal result goes back to CartLogic as the
    // StockAnswer.
    fillOutOfStock(*m_md.OutOfStock, lines);
    return ShowInsufficientStock(this, *m_md.OutOfStock);
}

void CartPanel::openAddresses()
{
    // A set callback wins over the host's Addresses2 menu item.
    if (m_openAddresses) {
        m_openAddresses();
        return;
    }
    if (ui::ScreenHost *host = ui::hostOf(this))
        host->clickMenuItem(QStringLiteral("Addresses2"));
}

void CartPanel::AddToShoppingCart()
{
    if (!m_logic)
        return;
    fillOutOfStock(*m_md.OutOfStock, {});  // holds the last check only
    const CartOutcome outcome = m_logic->addToShoppingCart(
        region(), m_quicklistId, [this](const QList<ShortLine> &lines) { return askStock(lines); });
    // Cancelled leaves the cart and picks as they were, so nothing is re-read.
    if (outcome.kind == CartOutcome::Kind::Cancelled)
        return;  // cart and picks as they were
    if (outcome.failed()) {
        // After a failure the grid is re-read from the stored lines before the message is shown.
        refreshCart();
        report(outcome);
        return;
    }
    // Any shown quicklist view is left after a successful add, whatever quicklistConsumed says.
    if (m_quicklistId > 0) {
        m_quicklistId = 0;
        // A consumed list must not stay on any screen.
        m_md.dbQuickLists->requery();
        m_md.dbQuickListItems->requery();
        leaveQuicklistView();
    }
    // Lets the selection screen show its picks after the add.
    if (m_hooks.resetSelection)
        m_hooks.resetSelection();
    refreshCart();
}

void CartPanel::CheckShoppingCart()
{
    if (!m_logic)
        return;
    fillOutOfStock(*m_md.OutOfStock, {});
    const CartCheck check = m_logic->checkShoppingCart(
        region(), [this](const QList<ShortLine> &lines) { return askStock(lines); });
    // The grid is re-read before any early return whenever the stock answer wrote lines or the
    // unit failed.
    if (check.outcome.linesWritten > 0 || check.outcome.failed())
        refreshCart();
    if (check.outcome.kind == CartOutcome::Kind::Cancelled)
        return;
    if (check.outcome.failed()) {
        report(check.outcome);
        return;
    }
    if (!check.cartEmpty) {
        const data::Dataset &parameters = *m_md.dbParameters;
        const QVariant minimum = parameters.isOpen() && !parameters.isEmpty()
                                     ? parameters.value(QStringLiteral("minimumorder")) : QVariant();
        if (belowMinimumOrder(minimum, check.total.toDouble())) {
            const double surcharge = parameters.value(QStringLiteral("minimumorderkost")).toDouble();
            // A true answer keeps the shopper in the shop; otherwise the addresses open.
            if (ui::AskYesNo(this, minimumOrderQuestion(minimum.toDouble(), surcharge, m_fmt), 0,
                             QStringLiteral("Continue Shopping"), QStringLiteral("Proceed")))
                return;
        }
    }
    // An empty cart gets here directly, with no minimum check.
    openAddresses();
}

void CartPanel::stepQuantity(const QString &sku, int step)
{
    if (!m_logic)
        return;
    const QuantityEdit edit = m_logic->stepQuantity(sku, step);
    // The re-read shows the stored quantity even when the step failed.
    refreshCart();
    if (edit.raisedToOne)
        ui::ShowMessageDialog(this, quantityTooLow);
    report(edit.outcome);
}

void CartPanel::typedQuantity(const QString &sku, const QString &text)
{
    if (!m_logic)
        return;
    bool ok = false;
    // Text that is not a number, such as "" or "-", becomes 0, which setQuantity raises to 1 and
    // flags.
    const qint64 wanted = text.trimmed().toLongLong(&ok);
    const QuantityEdit edit = m_logic->setQuantity(sku, ok ? wanted : 0);
    refreshCart();
    if (edit.raisedToOne)
        ui::ShowMessageDialog(this, quantityTooLow);
    report(edit.outcome);
    // The re-read replaced the editor, so focus goes to the new editor of the same line.
    focusLine(sku);
}

void CartPanel::focusLine(const QString &sku)
{
    const int row = m_model->rowOf(sku);
    // Nothing to focus when no line has that SKU.
    if (row < 0)
        return;
    CartView->setCurrentIndex(m_model->index(row, CartLinesModel::SkuColumn));
    if (CartQuantityEditor *editor = quantityEditor(row)) {
        editor->edit->setFocus();
        editor->edit->selectAll();
    }
}

void CartPanel::btnDeleteItemClick()
{
    if (!m_logic || m_model->rowCount() == 0)
        return;
    // With no current row, the first line is the one deleted.
    const int row = CartView->currentIndex().isValid() ? CartView->currentIndex().row() : 0;
    const QModelIndex index = m_model->index(row, CartLinesModel::SkuColumn);
    // Option 5 deletes without asking.
    if (!optionSet(m_options, 5)
        && !ui::AskYesNo(this, QStringLiteral("Are you sure you want to delete ") + index.data().toString()
                                   + QStringLiteral(" from your Shoppingcart ?"), 1))
        return;
    const CartOutcome outcome = m_logic->deleteLine(index.data().toString());
    refreshCart();
    report(outcome);
}

void CartPanel::btnClearCartClick()
{
    // Clearing always asks first.
    if (!m_logic || !ui::AskYesNo(this, QStringLiteral("Are you sure you want to empty your shopping cart ?"), 0))
        return;
    const CartOutcome outcome = m_logic->clearCart();
    refreshCart();
    report(outcome);
}

void CartPanel::btnMovetoQuicklistClick()
{
    // With lines but no callback the click does nothing; updateSaveButton disables the button in
    // that case.
    if (m_md.dbShoppingCart->rowCount() == 0) {
        ui::ShowMessageDialog(this, QStringLiteral("There is nothing in the cart to move to a quicklist."));
        return;
    }
    if (m_moveCartToQuickList)
        m_moveCartToQuickList();
}

bool CartPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Clicks and wheel turns are swallowed while the selector lacks focus, so a list can only be
    // chosen once entering was allowed.
    if (watched == QuickListSelect) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // The focus was refused (No to the guard): no list may be chosen.
            if (!QuickListSelect->hasFocus())
                return true;
            break;
        default:
            break;
        }
    }
    // Focus back from the selector's own drop-down is no entering; nor are
    // a shown list's own quantities picks that a choice could lose.
    if (watched == QuickListSelect && event->type() == QEvent::FocusIn && !m_entering
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        // m_entering blocks re-entry while the confirmation is open, in case it moves focus and
        // sends another FocusIn.
        m_entering = true;
        bool goOn = false;
        // When the shown quicklist's own picks are the only ones, nothing can be lost, so no
        // confirmation is asked.
        const bool ownPicksOnly = m_quicklistId > 0 && m_listPicks;
        // A DataError inside the hook leaves goOn false, which refuses the entry.
        guarded([&] { goOn = ownPicksOnly || !m_hooks.confirmLosePicks || m_hooks.confirmLosePicks(); });
        m_entering = false;
        if (!goOn) {
            if (m_hooks.focusSelection)
                m_hooks.focusSelection();
            // Focus is moved to the selection, while the event itself still passes on.
            return false;
        }
        // The search is cleared whenever entering the selector goes on.
        if (m_hooks.clearSearch)
            guarded(m_hooks.clearSearch);
    }
    return QWidget::eventFilter(watched, event);
}

void CartPanel::QuickListSelectChange(int index)
{
    // A negative index (no item) does nothing.
    if (!m_logic || index < 0)
        return;
    const int id = QuickListSelect->itemData(index).toInt();
    data::Dataset &lists = *m_md.dbQuickLists;
    // An id missing from the lists skips the load, but the buttons still switch below.
    if (lists.locate(QStringLiteral("id"), id)) {
        if (m_md.dbQuickListItems->isEmpty()) {
            // The selector goes back to the shown list, or to none, with signals blocked so no
            // further change fires.
            ui::ShowMessageDialog(this, QStringLiteral("Quicklist is empty...."));
            const QSignalBlocker blocker(QuickListSelect);
            QuickListSelect->setCurrentIndex(m_quicklistId > 0 ? QuickListSelect->findData(m_quicklistId) : -1);
            return;
        }
        data::Dataset &selection = *m_md.dbCartSelection;
        // The selection dataset switches to the quicklist view, filtered by region and quicklist.
        selection.setSql(quicklistSelectionSql());
        selection.clearFilter();
        selection.setParam(QStringLiteral("region"), region());
        selection.setParam(QStringLiteral("quicklist"), id);
        // The picks are copied before the selection opens.
        const CartOutcome copied = m_logic->copyQuicklistPicks(id, region());
        selection.open();
        m_quicklistId = id;
        // m_listPicks is true only after a successful copy; eventFilter then skips the loss
        // confirmation.
        m_listPicks = !copied.failed();
        if (m_hooks.selectionChanged)
            m_hooks.selectionChanged();
        report(copied);
    }
    btnQuickListClear->show();
    btnMovetoQuicklist->hide();
}

void CartPanel::leaveQuicklistView()
{
    {
        // Blocked so resetting the selector does not count as a new choice.
        const QSignalBlocker blocker(QuickListSelect);
        QuickListSelect->setCurrentIndex(-1);
    }
    // The hook takes the selection back to its standard view.
    if (m_hooks.standardSelection)
        m_hooks.standardSelection();
    btnQuickListClear->hide();
    btnMovetoQuicklist->show();
}

void CartPanel::btnQuickListClearClick()
{
    if (m_hooks.clearSearch)
        m_hooks.clearSearch();
    // Pending events are handled before the quicklist view is left.
    QApplication::processEvents();
    // With no list shown, only the buttons are swapped back.
    if (m_quicklistId > 0 || QuickListSelect->currentIndex() >= 0) {
        m_quicklistId = 0;
        leaveQuicklistView();
    } else {
        btnQuickListClear->hide();
        btnMovetoQuicklist->show();
    }
    // Runs on every click, whether or not a quicklist was shown, before the user selection is
    // refreshed and focused.
    m_md.MySQLZeroSelection->execute();
    if (m_md.dbUserSelection->isOpen())
        m_md.dbUserSelection->refresh();
    if (m_hooks.selectionChanged)
        m_hooks.selectionChanged();
    if (m_hooks.focusSelection)
        m_hooks.focusSelection();
}

} // namespace orders
