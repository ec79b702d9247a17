/*
 * A catalogue frame that links the products of one region or customer to categories. build creates
 * the widgets and wires their signals. Initialize fills the region box from the session's entries
 * and opens the first view through showRegion. showRegion requeries the category tree for the
 * region id held in the hidden Region box, resets the category filter, reopens the product list
 * and starts Timer1. When Timer1 fires, it reads the focused product's links, marks them in the
 * tree and refills m_readLinks for the selected products. btnAssignClick hands m_readLinks to the
 * logic object. SlowSearchTimer applies the text filter only after typing pauses.
 */
#include "catalogue/CategoriesFrame.h"

#include "catalogue/CategoriesModels.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <limits>

namespace catalogue {

namespace {

// The parameter name shared by the category, product and filter queries.
const QString regionParam = QStringLiteral("region");

QLabel *label(const QString &text, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton *button(const QString &text, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TfrmCategories::TfrmCategories(QWidget *parent)
    : TfrmCategories(data::MainData(), parent)
{
}

// The default constructor delegates here with data::MainData(). The logic object works on that
// data's connection.
TfrmCategories::TfrmCategories(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
    , m_logic(std::make_unique<CategoriesLogic>(*md.MyConnection))
{
    setObjectName(QStringLiteral("frmCategories"));
    resize(1280, 730);
    build();
}

TfrmCategories::~TfrmCategories() = default;

void TfrmCategories::build()
{
    auto *panel = new ui::GradientPanel(this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel);
    QWidget *const host = panel;

    cxLabel4 = label(QStringLiteral("Region / Customer :"), host, QStringLiteral("cxLabel4"));
    RegionEdit = new QComboBox(host);
    RegionEdit->setObjectName(QStringLiteral("RegionEdit"));
    RegionEdit->setMinimumWidth(220);
    // A hidden box that holds the shown region's id; regionId() reads it, so it must be set before
    // the queries that use it.
    Region = new QSpinBox(host);
    Region->setObjectName(QStringLiteral("Region"));
    Region->setRange(-1, std::numeric_limits<int>::max());
    Region->setVisible(false);

    m_tree = new CategoryTreeModel(m_md.dbCategories, this);
    CategoryView = new QTreeView(host);
    CategoryView->setObjectName(QStringLiteral("CategoryView"));
    CategoryView->setModel(m_tree);
    CategoryView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CategoryView->setSelectionBehavior(QAbstractItemView::SelectRows);
    CategoryView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CategoryView->setUniformRowHeights(true);
    CategoryView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    CategoryView->header()->setStretchLastSection(false);
    CategoryView->header()->setSectionResizeMode(CategoryTreeModel::NameColumn, QHeaderView::Stretch);
    CategoryView->header()->resizeSection(CategoryTreeModel::OrderColumn, 60);

    m_products = new CategoryProductsModel(this);
    data::DatasetModel *productSource = m_md.source(QStringLiteral("QryCategories"));
    guardModel(productSource);
    m_products->setSourceModel(productSource);
    ProductView = new QTableView(host);
    ProductView->setObjectName(QStringLiteral("ProductView"));
    ProductView->setModel(m_products);
    ProductView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ProductView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProductView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProductView->verticalHeader()->hide();
    ProductView->horizontalHeader()->setStretchLastSection(true);

    cxLabel1 = label(QStringLiteral("Filter Products :"), host, QStringLiteral("cxLabel1"));
    FilterEdit = new QLineEdit(host);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    cxLabel5 = label(QStringLiteral("Show only products from category : "), host, QStringLiteral("cxLabel5"));
    CategoryFilter = new QComboBox(host);
    CategoryFilter->setObjectName(QStringLiteral("CategoryFilter"));
    CategoryFilter->setMinimumWidth(200);
    btnClearCategory = button(QStringLiteral("Clear category filter"), host, QStringLiteral("btnClearCategory"));

    btnAssign = button(QStringLiteral("Assign Category"), host, QStringLiteral("btnAssign"));
    cxButton1 = button(QStringLiteral("Edit Description"), host, QStringLiteral("cxButton1"));
    btnAddRemove = button(QStringLiteral("Add/Remove Category"), host, QStringLiteral("btnAddRemove"));
    cxCheckBox1 = new QCheckBox(QStringLiteral("Apply to all regions"), host);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    cxCheckBox1->setEnabled(false);

    // Single-shot, and restarted by each keystroke, so the filter is applied 500 ms after the last
    // key. Timer1 likewise reads links only once the selection has rested for 250 ms.
    SlowSearchTimer = new QTimer(this);
    SlowSearchTimer->setObjectName(QStringLiteral("SlowSearchTimer"));
    SlowSearchTimer->setSingleShot(true);
    SlowSearchTimer->setInterval(500);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(250);

    // How to select: two groups of short lines beside the buttons.
    auto *instructions = new QVBoxLayout;
    // Counts across both groups, so the labels are named lblHint1 to lblHint11 (six lines, then
    // five).
    int n = 0;
    for (const QString &line : {QStringLiteral("Multiselect"), QStringLiteral("Products and"),
                                QStringLiteral("Categories with"), QStringLiteral("CTRL and SHIFT"),
                                QStringLiteral("together with"), QStringLiteral("Mouse and Keyboard")})
        instructions->addWidget(label(line, host, QStringLiteral("lblHint%1").arg(++n)));
    instructions->addSpacing(16);
    for (const QString &line : {QStringLiteral("Please do NOT"), QStringLiteral("DE-select the Main"),
                                QStringLiteral("category when"), QStringLiteral("selecting the"),
                                QStringLiteral("Sub category")})
        instructions->addWidget(label(line, host, QStringLiteral("lblHint%1").arg(++n)));

    auto *regionRow = new QHBoxLayout;
    regionRow->addWidget(cxLabel4);
    regionRow->addWidget(RegionEdit);
    regionRow->addWidget(Region);
    regionRow->addStretch();

    auto *middle = new QVBoxLayout;
    middle->addWidget(btnAssign);
    middle->addWidget(cxButton1);
    middle->addWidget(btnAddRemove);
    middle->addWidget(cxCheckBox1);
    middle->addSpacing(16);
    middle->addLayout(instructions);
    middle->addStretch();

    auto *filterRow = new QGridLayout;
    filterRow->addWidget(cxLabel1, 0, 0);
    filterRow->addWidget(FilterEdit, 0, 1, 1, 2);
    filterRow->addWidget(cxLabel5, 1, 0);
    filterRow->addWidget(CategoryFilter, 1, 1);
    filterRow->addWidget(btnClearCategory, 1, 2);

    auto *left = new QVBoxLayout;
    left->addLayout(regionRow);
    left->addWidget(CategoryView, 1);
    auto *right = new QVBoxLayout;
    right->addLayout(filterRow);
    right->addWidget(ProductView, 1);

    auto *columns = new QHBoxLayout(panel);
    columns->setContentsMargins(8, 8, 8, 40);  // the Back button sits below
    // Categories and products share the width 4 to 5; the button column keeps its own width.
    columns->addLayout(left, 4);
    columns->addLayout(middle, 0);
    columns->addLayout(right, 5);

    connect(RegionEdit, &QComboBox::currentIndexChanged, this, &TfrmCategories::RegionEditChange);
    connect(FilterEdit, &QLineEdit::textChanged, this, &TfrmCategories::FilterEditChange);
    connect(SlowSearchTimer, &QTimer::timeout, this, &TfrmCategories::SlowSearchTimerTimer);
    connect(CategoryFilter, &QComboBox::currentIndexChanged, this, &TfrmCategories::CategoryFilterChange);
    connect(btnClearCategory, &QPushButton::clicked, this, &TfrmCategories::btnClearCategoryClick);
    connect(ProductView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmCategories::ProductViewSelectionChanged);
    // Moving the focus by keyboard, without changing the selection, also restarts Timer1.
    connect(ProductView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmCategories::ProductViewSelectionChanged);
    connect(Timer1, &QTimer::timeout, this, &TfrmCategories::Timer1Timer);
    // A list read anew has its first product focused (not selected for an
    // assignment), so its categories are marked without a click.
    connect(m_products, &QAbstractItemModel::modelReset, this, [this] {
        if (!ProductView->currentIndex().isValid() && m_products->rowCount() > 0)
            ProductView->selectionModel()->setCurrentIndex(m_products->index(0, 0), QItemSelectionModel::NoUpdate);
    });
    connect(CategoryView, &QAbstractItemView::clicked, this, &TfrmCategories::CategoryViewClick);
    connect(btnAssign, &QPushButton::clicked, this, &TfrmCategories::btnAssignClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmCategories::cxButton1Click);
    connect(btnAddRemove, &QPushButton::clicked, this, &TfrmCategories::btnAddRemoveClick);
    // A re-read keeps the focused category and the selection where it can.
    connect(m_tree, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_keptCurrent = currentCategoryId();
        m_keptSelection = selectedCategoryIds();
    });
    // Restores by id rather than by row, because rows may move after a re-read. Kept ids that no
    // longer exist drop out in selectCategories. The filter box is refilled because names may have
    // changed.
    connect(m_tree, &QAbstractItemModel::modelReset, this, [this] {
        CategoryView->expandAll();
        fillCategoryFilter();
        const QModelIndex current = m_tree->indexOf(m_keptCurrent);
        if (current.isValid())
            CategoryView->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        selectCategories(m_keptSelection);
    });
}

void TfrmCategories::Initialize()
{
    guarded([this] {
        ui::applyTheme(this, ui::currentTheme(), std::nullopt);
        // Per column, so that theming the tab again keeps them.
        auto *rows = new CategoryRowDelegate(ui::currentTheme(), CategoryView);
        CategoryView->setItemDelegateForColumn(CategoryTreeModel::NameColumn, rows);
        CategoryView->setItemDelegateForColumn(CategoryTreeModel::OrderColumn, rows);
        // Regions are found in a read of our own, never in a shared list
        // another tab may have narrowed.
        data::Dataset *regions = m_md.lkpCountry;
        regions->requery();
        QList<std::pair<int, QString>> byName;
        // Pairs of (id, name), one per row of the region lookup.
        for (int row = 0; row < regions->rowCount(); ++row)
            byName.append({regions->value(row, regions->fieldIndex(QStringLiteral("country_id"))).toInt(),
                           regions->value(row, regions->fieldIndex(QStringLiteral("country_name"))).toString()});
        m_entries = regionBoxEntries(m_session.selectorEntries, byName);
        // The position of the session's selector text among its entries; -1 when the text is not
        // among them.
        int current = int(m_session.selectorEntries.indexOf(m_session.selectorText));
        {
            // Blocked so that filling the box does not fire RegionEditChange; showRegion is called
            // once at the end instead.
            const QSignalBlocker blocker(RegionEdit);
            RegionEdit->clear();
            for (const RegionBoxEntry &e : std::as_const(m_entries))
                RegionEdit->addItem(e.text, e.regionId);
            RegionEdit->setCurrentIndex(current);
        }
        // Drops filters left on the shared datasets by an earlier use.
        m_md.dbCategories->clearFilter();
        m_md.QryCategories->clearFilter();
        showRegion(current);
    });
}

int TfrmCategories::regionId() const
{
    return Region->value();
}

void TfrmCategories::showRegion(int entry)
{
    // shownRegionEntry may pick another entry than the one asked for. The box is then moved with
    // signals blocked, so RegionEditChange does not run again.
    const int shown = shownRegionEntry(m_entries, entry);
    if (shown != entry) {
        const QSignalBlocker blocker(RegionEdit);
        RegionEdit->setCurrentIndex(shown);
    }
    // An index outside the entries gives -1, and any id of 0 or below shows the message and ends
    // the program with code 0.
    const int id = shown >= 0 && shown < m_entries.size() ? m_entries.at(shown).regionId : -1;
    if (id <= 0) {
        ui::ShowMessageDialog(this, selectedRegionNotFoundText());
        platform::exitProgram(0);
    }
    Region->setValue(id);
    SlowSearchTimer->stop();
    m_md.dbCategories->setParamAndRequery(regionParam, id);
    {
        // The category filter belongs to the region shown before.
        const QSignalBlocker blocker(CategoryFilter);
        // The filter is reset before openProducts, which therefore reads category 0 and lists the
        // region's products unnarrowed.
        CategoryFilter->setCurrentIndex(0);
    }
    openProducts();
    CategoryView->expandAll();
    // Marks the focused product's categories once the new lists are in.
    Timer1->start();
}

void TfrmCategories::openProducts()
{
    // Entry 0 is the blank entry with data 0, so 0 means no category narrowing.
    const int category = CategoryFilter->currentIndex() > 0 ? CategoryFilter->currentData().toInt() : 0;
    data::Dataset *products = m_md.QryCategories;
    products->setSql(productListSql(category));
    products->setParam(regionParam, regionId());
    // The text filter stays in force.
    const ListFilter filter = productTextFilter(FilterEdit->text(), regionId());
    products->setFilter(filter.condition, filter.values);
    products->open();
    // Hides the id and active columns again after each open.
    ProductView->setColumnHidden(m_products->columnOf(QStringLiteral("product_id")), true);
    ProductView->setColumnHidden(m_products->columnOf(QStringLiteral("active")), true);
}

void TfrmCategories::fillCategoryFilter()
{
    // Keeps the chosen id across a refill. If id 7 is found again at index 3, index 3 is chosen;
    // if it is gone, findData gives -1 and the blank entry is chosen. The box is blocked, so the
    // refill does not reopen the product list.
    const int chosen = CategoryFilter->currentIndex() > 0 ? CategoryFilter->currentData().toInt() : 0;
    const QSignalBlocker blocker(CategoryFilter);
    CategoryFilter->clear();
    CategoryFilter->addItem(QString(), 0);
    for (const auto &[id, name] : m_tree->byName())
        CategoryFilter->addItem(name, id);
    const int again = CategoryFilter->findData(chosen);
    CategoryFilter->setCurrentIndex(chosen > 0 && again > 0 ? again : 0);
}

void TfrmCategories::reloadCategories()
{
    guarded([this] { m_md.dbCategories->refresh(); });
    CategoryView->expandAll();
}

void TfrmCategories::RegionEditChange()
{
    guarded([this] { showRegion(RegionEdit->currentIndex()); });
}

void TfrmCategories::FilterEditChange()
{
    // Each keystroke restarts the 500 ms wait.
    SlowSearchTimer->start();
}

void TfrmCategories::SlowSearchTimerTimer()
{
    SlowSearchTimer->stop();
    guarded([this] {
        const ListFilter filter = productTextFilter(FilterEdit->text(), regionId());
        // Only the filter of the already open list changes; the SQL and the region stay as they
        // are.
        m_md.QryCategories->setFilter(filter.condition, filter.values);
    });
}

void TfrmCategories::CategoryFilterChange()
{
    guarded([this] { openProducts(); });
}

void TfrmCategories::btnClearCategoryClick()
{
    // Not blocked, so this fires CategoryFilterChange, which reopens the list; the timer then
    // reapplies the text filter.
    CategoryFilter->setCurrentIndex(0);
    SlowSearchTimer->start();
}

void TfrmCategories::ProductViewSelectionChanged()
{
    Timer1->start();
}

void TfrmCategories::Timer1Timer()
{
    Timer1->stop();
    guarded([this] {
        const QModelIndex current = ProductView->currentIndex();
        const int idColumn = m_products->columnOf(QStringLiteral("product_id"));
        // Read from the hidden id column of the focused row; 0 when nothing is focused.
        const int productId = current.isValid() ? m_products->index(current.row(), idColumn).data().toInt() : 0;
        QList<int> linked;
        // m_readLinks is rebuilt on every read, so it holds only the focused and the selected
        // products.
        m_readLinks.clear();
        if (productId > 0) {
            data::Dataset *links = m_md.QryCatRef;
            links->setParamAndRequery(QStringLiteral("productid"), productId);
            const int column = links->fieldIndex(QStringLiteral("category_id"));
            for (int row = 0; row < links->rowCount(); ++row)
                linked << links->value(row, column).toInt();
            m_readLinks.insert(productId, linked);
        }
        // The other selected products' links, which an assignment replaces too.
        QList<int> others = selectedProductIds();
        // The focused product's links were read just above, so they are not read twice.
        others.removeAll(productId);
        m_readLinks.insert(m_logic->linksOf(others));
        // The tree shows only the focused product's links; an empty list clears the tree's
        // selection.
        selectCategories(linked);
    });
}

void TfrmCategories::selectCategories(const QList<int> &ids)
{
    QItemSelection selection;
    for (const int id : ids) {
        const QModelIndex node = m_tree->indexOf(id);
        if (node.isValid())  // a link to a category of another region is left out
            selection.select(node, m_tree->indexOf(id, CategoryTreeModel::OrderColumn));
    }
    // ClearAndSelect replaces the whole earlier selection.
    CategoryView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QList<int> TfrmCategories::selectedCategoryIds() const
{
    QList<int> ids;
    for (const QModelIndex &index : CategoryView->selectionModel()->selectedRows())
        ids << m_tree->idAt(index);
    return ids;
}

int TfrmCategories::currentCategoryId() const
{
    return m_tree->idAt(CategoryView->currentIndex());
}

void TfrmCategories::CategoryViewClick()
{
    const int focused = currentCategoryId();
    // A click on no category, or on a top-level one (parent 0), needs nothing more.
    if (focused <= 0)
        return;
    const int parent = m_tree->parentIdOf(focused);
    if (parent == 0)
        return;
    const QModelIndex node = m_tree->indexOf(parent);
    // A subcategory always comes with its parent.
    if (node.isValid() && !CategoryView->selectionModel()->isRowSelected(node.row(), node.parent()))
        CategoryView->selectionModel()->select(node, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TfrmCategories::btnAssignClick()
{
    AssignRules rules;
    // CategorieEdit is read only when the parameters dataset is open and on a record; otherwise
    // the rule keeps its default.
    if (m_md.dbParameters->isOpen() && m_md.dbParameters->recNo() >= 0)
        rules.categorieEdit = m_md.dbParameters->value(QStringLiteral("CategorieEdit")).toString();
    rules.selectorText = m_session.selectorText;
    rules.selectorCount = int(m_session.selectorEntries.size());
    rules.perCustomerCatalogue = m_session.perCustomerCatalogue;
    const QList<int> categories = selectedCategoryIds();
    // An empty refusal text means the assignment may go ahead.
    const QString refusal = assignRefusal(rules, int(categories.size()));
    if (!refusal.isEmpty()) {
        ui::ShowMessageDialog(this, refusal);
        return;
    }

    const QList<int> products = selectedProductIds();
    btnAssign->setText(QStringLiteral("Please Wait..."));
    btnAssign->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the changed caption and cursor paint before the assignment's work begins.
    QApplication::processEvents();
    admin::ActionResult result;
    // If the guarded work does not finish, result keeps its default value, and the message checks
    // below decide what follows.
    guarded([&] {
        // A product selected since the links were last read is read now.
        QList<int> unread;
        for (const int product : products)
            if (!m_readLinks.contains(product))
                unread << product;
        m_readLinks.insert(m_logic->linksOf(unread));
        result = m_logic->assign(products, categories, m_readLinks);
    });
    btnAssign->setText(QStringLiteral("Assign Category"));
    btnAssign->setEnabled(true);
    QApplication::restoreOverrideCursor();
    QApplication::processEvents();
    // On success the cache records the new links, so a second assignment compares against what was
    // just written.
    if (result) {
        for (const int product : products)
            m_readLinks.insert(product, categories);
        return;
    }
    if (result.message.isEmpty())
        return;  // told by the guard
    ui::ShowMessageDialog(this, result.message);
    // Compared by message text: a removed category reloads the tree, and links changed by someone
    // else are read anew through Timer1Timer.
    if (result.message == categoryGoneText())
        reloadCategories();
    else if (result.message == linksChangedMeanwhileText())
        Timer1Timer();
}

QList<int> TfrmCategories::selectedProductIds() const
{
    QList<int> products;
    const int idColumn = m_products->columnOf(QStringLiteral("product_id"));
    for (const QModelIndex &row : ProductView->selectionModel()->selectedRows())
        products << m_products->index(row.row(), idColumn).data().toInt();
    return products;
}

void TfrmCategories::cxButton1Click()
{
    const QList<int> selected = selectedCategoryIds();
    // Editing needs exactly one selected category, which becomes the focused row before the dialog
    // opens.
    if (selected.isEmpty()) {
        ui::ShowMessageDialog(this, selectCategoryFirstText());
        return;
    }
    if (selected.size() > 1) {
        ui::ShowMessageDialog(this, oneCategoryAtATimeText());
        return;
    }
    const QModelIndex node = m_tree->indexOf(selected.first());
    CategoryView->selectionModel()->setCurrentIndex(node, QItemSelectionModel::NoUpdate);
    ShowEditCategory(this);
}

void TfrmCategories::btnAddRemoveClick()
{
    ShowAddRemoveCategory(this);
}

} // namespace catalogue
