/*
 * The products tab: a list of SKUs filtered by search text and category, a grid of the focused
 * SKU's detail row, a status grid per region, and the SKU's thumbnail and short description, with
 * buttons that hand edits to callbacks set from outside. Whenever the shown list's current row
 * moves, from the grid or from the dataset, the grid is synced to it and FollowTimer is restarted.
 * When it fires, readFocused reads the picture, the region rows and the detail row of that SKU
 * into the panel. Typing restarts Timer1, which applies the search and then reads at once.
 * Initialize must run before the tab does anything useful: it creates m_logic, and readFocused,
 * applySearch and the category handler return early without it.
 */
#include "catalogue/ProductsFrame.h"

#include "catalogue/ProductsModels.h"
#include "data/MainData.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FitColumns.h"
#include "ui/common/FittedPicture.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace catalogue {

namespace {

// Both the fallback item when the category query gives no rows and a text categoryChosen compares
// against; index 0 also counts as no category.
const QString allCategories = QStringLiteral("All Categories");
// The toggle buttons' captions carry their state: btnNoLongerUsedClick and btnDeActivateClick
// decide by comparing the caption with these texts.
const QString includeInactiveText = QStringLiteral("Include InActive Products");
const QString excludeInactiveText = QStringLiteral("Exclude InActive Products");
const QString deactivateText = QStringLiteral("DeActivate Product");
const QString activateText = QStringLiteral("Activate Product");
// The column used to locate the main list on a SKU and to read the SKU from the detail row.
const QString skuField = QStringLiteral("product_sku");

/// The cursor rests this long before the focused SKU is read.
constexpr int followDelayMs = 120;
// The thumbnail label's fixed square; readFocused fits the picture to the label's size.
constexpr int thumbnailSize = 115;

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

// Every grid of the tab is single-row, whole-row, read-only, with 22-pixel rows and no row header.
QTableView *grid(QWidget *parent, const QString &name)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(22);
    return view;
}

/// The thumbnail fitted to its box on a pool thread, so that the window's
/// thread can read the SKU's status meanwhile; decoded here when the pool
/// has no thread free.
class PictureDecode
{
public:
    // Empty bytes start nothing, so hasPicture stays false and take returns a null image. The task
    // holds its own copy of the shared pointer, so the job outlives this object if the task is
    // still running.
    void start(const QByteArray &bytes, const QSize &box)
    {
        if (bytes.isEmpty())
            return;
        m_job = std::make_shared<Job>();
        m_job->bytes = bytes;
        m_job->box = box;
        std::shared_ptr<Job> job = m_job;
        // tryStart returns false when the pool has no thread free, and the task is then never run;
        // take decodes on the calling thread in that case.
        m_started = QThreadPool::globalInstance()->tryStart([job] {
            job->image = ui::fittedPicture(job->bytes, job->box, ui::PictureFit::Fit);
            job->done.release();
        });
    }
    bool hasPicture() const { return m_job != nullptr; }
    /// The fitted picture; null for none.
    QImage take()
    {
        if (!m_job)
            return {};
        if (!m_started)
            return ui::fittedPicture(m_job->bytes, m_job->box, ui::PictureFit::Fit);
        // Blocks until the pool's task has released the semaphore. It is released once per start,
        // so take is called once after each start.
        m_job->done.acquire();
        return std::move(m_job->image);
    }

private:
    struct Job {
        QByteArray bytes;
        QSize box;
        QImage image;
        QSemaphore done;
    };
    // Shared with the pool's task, which outlives a read that failed.
    std::shared_ptr<Job> m_job;
    // False until tryStart succeeds, so a job the pool refused is decoded in take.
    bool m_started = false;
};

} // namespace

// Uses the program's main data module.
TfrmProducts::TfrmProducts(QWidget *parent) : TfrmProducts(data::MainData(), parent)
{
}

// Only builds the widgets; reading data waits for Initialize.
TfrmProducts::TfrmProducts(data::TMainData &md, QWidget *parent) : ui::TfrmQelFrame(parent), m_md(md)
{
    setObjectName(QStringLiteral("frmProducts"));
    resize(1165, 709);
    build();
}

TfrmProducts::~TfrmProducts() = default;

// Models are made before the views that use them, and layOut runs once every widget exists, since
// it only places them.
void TfrmProducts::build()
{
    Panel = new ui::GradientPanel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Panel);
    QWidget *const host = Panel;

    m_listModel = new ProductListModel(this);
    ProductView = grid(host, QStringLiteral("ProductView"));
    ProductView->setModel(m_listModel);
    ProductView->setColumnWidth(ProductListModel::SkuColumn, 145);
    ProductView->setColumnWidth(ProductListModel::NameColumn, 410);
    ProductView->setColumnWidth(ProductListModel::InactiveColumn, 60);
    // The name takes what the width leaves, so narrow screens need no scrolling.
    ProductView->horizontalHeader()->setSectionResizeMode(ProductListModel::NameColumn, QHeaderView::Stretch);
    ProductView->horizontalHeader()->setMinimumSectionSize(40);
    // Hidden until applyRights shows it to roles that may edit.
    ProductView->setColumnHidden(ProductListModel::InactiveColumn, true);

    lblSearch = label(QStringLiteral("Search"), host, QStringLiteral("lblSearch"));
    SearchEdit = new QLineEdit(host);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setClearButtonEnabled(true);
    CategoryEdit = new QComboBox(host);
    CategoryEdit->setObjectName(QStringLiteral("CategoryEdit"));
    CategoryEdit->setMinimumWidth(180);
    Previous = button(QStringLiteral("Previous"), host, QStringLiteral("Previous"));
    Next = button(QStringLiteral("Next"), host, QStringLiteral("Next"));

    m_detailsModel = new ProductDetailsModel(this);
    ProductDetails = grid(host, QStringLiteral("ProductDetails"));
    ProductDetails->setModel(m_detailsModel);
    ProductDetails->horizontalHeader()->hide();
    ProductDetails->horizontalHeader()->setStretchLastSection(true);
    ProductDetails->setColumnWidth(ProductDetailsModel::CaptionColumn, 190);
    ProductDetails->setSelectionMode(QAbstractItemView::NoSelection);

    lblStatus = label(QStringLiteral("Status per region"), host, QStringLiteral("lblStatus"));
    m_statusModel = new PublishedStatusModel(this);
    GridView = grid(host, QStringLiteral("GridView"));
    GridView->setModel(m_statusModel);
    GridView->setColumnHidden(PublishedStatusModel::ReservedColumn, true);
    GridView->setColumnHidden(PublishedStatusModel::TotalStockColumn, true);
    // The grid takes the width its columns need from the product list
    // beside it; a region name longer than most gives way with "…" (whole in
    // its tool tip), so that the stock columns stay in the window.
    m_statusColumns = new ui::FitColumns(GridView, PublishedStatusModel::RegionColumn);
    m_statusColumns->setRestCap(18);
    m_statusColumns->setHoldWidth(true);
    btnBoutique = button(QStringLiteral("Transfer to Boutique"), host, QStringLiteral("btnBoutique"));
    // Shown by applyRights only for roles that edit and a session that shows reserved stock.
    btnBoutique->setVisible(false);

    lblThumbnail = label(QStringLiteral("Thumbnail"), host, QStringLiteral("lblThumbnail"));
    Thumbnail = label(QString(), host, QStringLiteral("Thumbnail"));
    Thumbnail->setFixedSize(thumbnailSize, thumbnailSize);
    Thumbnail->setAlignment(Qt::AlignCenter);
    Thumbnail->setFrameShape(QFrame::StyledPanel);
    lblShortDescription = label(QStringLiteral("Short Description :"), host, QStringLiteral("lblShortDescription"));
    ShortDescription = new QPlainTextEdit(host);
    ShortDescription->setObjectName(QStringLiteral("ShortDescription"));
    ShortDescription->setReadOnly(true);

    btnEdit = button(QStringLiteral("Edit"), host, QStringLiteral("btnEdit"));
    btnNew = button(QStringLiteral("New Product"), host, QStringLiteral("btnNew"));
    btnChangeSKU = button(QStringLiteral("Rename SKU"), host, QStringLiteral("btnChangeSKU"));
    btnReservations = button(QStringLiteral("Change Reservations"), host, QStringLiteral("btnReservations"));
    btnNoLongerUsed = button(includeInactiveText, host, QStringLiteral("btnNoLongerUsed"));
    btnDeActivate = button(QStringLiteral("Deactivate Product"), host, QStringLiteral("btnDeActivate"));
    // Every action button stays hidden until applyRights has read the user's rights.
    for (QPushButton *b : {btnEdit, btnNew, btnChangeSKU, btnReservations, btnNoLongerUsed, btnDeActivate})
        b->setVisible(false);

    // Debounces typing: each key restarts the 300 ms wait, so the search runs once the user
    // pauses.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(300);
    // Restarted on each row change, so moving the cursor quickly over the list reads only the row
    // it rests on.
    FollowTimer = new QTimer(this);
    FollowTimer->setObjectName(QStringLiteral("FollowTimer"));
    FollowTimer->setSingleShot(true);
    FollowTimer->setInterval(followDelayMs);

    layOut();

    connect(SearchEdit, &QLineEdit::textChanged, this, &TfrmProducts::SearchEditPropertiesChange);
    connect(Timer1, &QTimer::timeout, this, &TfrmProducts::Timer1Timer);
    connect(FollowTimer, &QTimer::timeout, this, &TfrmProducts::UpdateSaldo);
    connect(CategoryEdit, &QComboBox::currentIndexChanged, this, &TfrmProducts::CategoryEditPropertiesChange);
    connect(Previous, &QPushButton::clicked, this, &TfrmProducts::PreviousClick);
    connect(Next, &QPushButton::clicked, this, &TfrmProducts::NextClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmProducts::btnEditClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmProducts::btnNewClick);
    connect(btnChangeSKU, &QPushButton::clicked, this, &TfrmProducts::btnChangeSKUClick);
    connect(btnReservations, &QPushButton::clicked, this, &TfrmProducts::btnReservationsClick);
    connect(btnNoLongerUsed, &QPushButton::clicked, this, &TfrmProducts::btnNoLongerUsedClick);
    connect(btnDeActivate, &QPushButton::clicked, this, &TfrmProducts::btnDeActivateClick);
    connect(btnBoutique, &QPushButton::clicked, this, &TfrmProducts::btnBoutiqueClick);
    connect(GridView, &QAbstractItemView::clicked, this, &TfrmProducts::GridViewCellClick);

    // The grid's focused row is the shown list's current row, both ways.
    connect(ProductView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // m_syncing is set while syncGridToList moves the grid, so that move is not
                // written back to the dataset it came from.
                data::Dataset *list = shownList();
                if (m_syncing || !list || !current.isValid() || current.row() == list->recNo())
                    return;
                list->setRecNo(current.row());
            });
    // Both lists are connected, but only the one the grid shows moves the grid and the panel.
    for (data::Dataset *list : {m_md.dbMiniProduct, m_md.dbMiniProductExtra}) {
        connect(list, &data::Dataset::currentRowChanged, this, [this, list] {
            if (list != shownList())
                return;
            syncGridToList();
            ProductViewFocusedRecordChanged();
        });
    }
}

// The list and its details take the left three fifths, the status grid, thumbnail and description
// the right two fifths.
void TfrmProducts::layOut()
{
    auto *search = new QHBoxLayout;
    search->addWidget(lblSearch);
    search->addWidget(SearchEdit, 1);
    search->addWidget(CategoryEdit);
    search->addWidget(Previous);
    search->addWidget(Next);

    auto *left = new QVBoxLayout;
    left->addWidget(ProductView, 3);
    left->addLayout(search);
    left->addWidget(ProductDetails, 2);

    auto *pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(lblThumbnail);
    pictureColumn->addWidget(Thumbnail);
    pictureColumn->addStretch();
    auto *descriptionColumn = new QVBoxLayout;
    descriptionColumn->addWidget(lblShortDescription);
    descriptionColumn->addWidget(ShortDescription, 1);
    auto *below = new QHBoxLayout;
    below->addLayout(pictureColumn);
    below->addLayout(descriptionColumn, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(lblStatus);
    right->addWidget(GridView, 3);
    right->addWidget(btnBoutique, 0, Qt::AlignLeft);
    right->addLayout(below, 2);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnEdit, btnNew, btnChangeSKU, btnReservations, btnNoLongerUsed, btnDeActivate})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addSpacing(130);  // the base frame's Back button sits at the bottom right

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
}

// The order matters: the categories and the list are sent ahead before the slower setup, theming
// and drawing, and their replies are taken afterwards by fillCategories and applyFilter.
void TfrmProducts::Initialize()
{
    guarded([this] {
        if (m_sessionSource)
            m_session = m_sessionSource();
        m_logic = std::make_unique<ProductsLogic>(m_md);
        // The categories and regions are read before the list: the tab is
        // drawn with them while the list is on its way (and the category box
        // takes its width from them).
        sendCategoriesAhead();

        QString role;
        QString opties;
        int home = 0;
        QString more = QStringLiteral("0");
        QString view;
        data::Dataset *user = m_md.qryUsers;
        // Without a current user row, the role is empty, the home region 0 and more_country "0",
        // and the rights and scope are derived from those.
        if (user->isOpen() && !user->isEmpty()) {
            role = user->value(QStringLiteral("function")).toString();
            opties = user->value(QStringLiteral("opties")).toString();
            home = user->value(QStringLiteral("country_id")).toInt();
            more = user->value(QStringLiteral("more_country")).toString();
            view = user->value(QStringLiteral("view_country")).toString();
        }
        m_rights = ProductsRights::forRole(role);
        m_scope = ListScope::forUser(role, home, more, view);
        // The seventh character of opties switches inactive products on: "0000001" gives true,
        // "000000" (only six characters) gives false.
        m_scope.showInactive = opties.size() >= 7 && opties.at(6) == QLatin1Char('1');
        // The customer region is only set in customer administration with a positive region.
        if (m_session.customerAdministration && m_session.region > 0)
            m_scope.customerRegion = m_session.region;
        fillCategories();
        // The user's regions stay on the data module's region list (read
        // again only when that changes them).
        const QString regionCondition = m_scope.regions.condition();
        // The filter is set only when it differs or the list is closed, so an unchanged region
        // list is not read again.
        if (m_md.dbCountry->filter() != regionCondition || !m_md.dbCountry->isOpen())
            m_md.dbCountry->setFilter(regionCondition);
        buildStatusRegions();
        // The list is the longest read: the server works on it while the tab
        // is set up, themed and drawn, and its reply is taken when the list is shown.
        const ListFilter opening = openingFilter(m_scope);
        m_logic->sendAhead(ProductList::All, opening);

        // What the role and the edition show.
        m_detailsModel->setPriceShown(!m_rights.hidePriceAndStock);
        GridView->setColumnHidden(PublishedStatusModel::StockColumn, m_rights.hidePriceAndStock);
        GridView->setColumnHidden(PublishedStatusModel::ReservedColumn, !m_session.showReservedStock);
        GridView->setColumnHidden(PublishedStatusModel::TotalStockColumn, !m_session.showReservedStock);
        m_statusColumns->fit();
        // Only this case needs a caption change; the button was built with includeInactiveText.
        if (m_scope.showInactive)
            btnNoLongerUsed->setText(QStringLiteral("Exclude Inactive Products"));

        // Captions of the free and admin rows.
        QStringList freeCaptions;
        QStringList adminCaptions;
        data::Dataset *parameters = m_md.dbParameters;
        // Each caption stays empty when the parameters dataset is closed, has no current row or
        // lacks that field.
        const bool haveParameters = parameters->isOpen() && parameters->recNo() >= 0;
        // Eight free and five admin captions, the sizes of the lists in ProductFields.
        for (int n = 1; n <= 8; ++n) {
            const QString field = QStringLiteral("Vrijveld%1").arg(n);
            freeCaptions << (haveParameters && parameters->hasField(field) ? parameters->value(field).toString()
                                                                           : QString());
        }
        for (int n = 1; n <= 5; ++n) {
            const QString field = QStringLiteral("AdminVeld%1").arg(n);
            adminCaptions << (haveParameters && parameters->hasField(field) ? parameters->value(field).toString()
                                                                            : QString());
        }
        m_detailsModel->setFieldCaptions(freeCaptions, adminCaptions);
        applyRights();

        const ui::ThemeValues &theme = ui::currentTheme();
        ui::applyTheme(this, theme, std::nullopt);
        // Only the font family comes from the theme; each label keeps its size.
        for (QLabel *l : {lblStatus, lblShortDescription, lblThumbnail, lblSearch}) {
            QFont f = l->font();
            f.setFamily(theme.ShopFont);
            l->setFont(f);
        }
        // The tab shows, themed, while the server still reads the list.
        drawNow();

        showList(m_md.dbMiniProduct);
        m_logic->applyFilter(ProductList::All, opening);

        // Set before first(), so the row change it causes starts FollowTimer; the stop that
        // follows cancels that and the focused SKU is read at once.
        m_initialized = true;
        m_md.dbMiniProduct->first();
        syncGridToList();
        setActivateCaption();
        FollowTimer->stop();
        readFocused(true);
        // Reported after the tab is set up, so the message shows over a drawn tab.
        if (!m_scope.regions.isValid())
            tell(m_scope.regions.errorText());
    });
    SearchEdit->setFocus();
}

// 0 when there is no user row.
int TfrmProducts::topCategory() const
{
    return m_md.qryUsers->isOpen() && !m_md.qryUsers->isEmpty()
               ? m_md.qryUsers->value(QStringLiteral("catagory_id")).toInt()
               : 0;
}

// Skipped when the category query is filtered; fillCategories reads it again with the same
// parameter either way.
void TfrmProducts::sendCategoriesAhead()
{
    data::Dataset *categories = m_md.QryUniqueCat;
    if (categories->isFiltered())
        return;
    categories->setParam(QStringLiteral("top"), topCategory());
    categories->sendAhead(QString());
}

// The signal blocker keeps clearing and refilling the box from firing
// CategoryEditPropertiesChange. Index 0 ends up current: the first category row, or allCategories
// when there are none.
void TfrmProducts::fillCategories()
{
    data::Dataset *categories = m_md.QryUniqueCat;
    categories->setParamAndRequery(QStringLiteral("top"), topCategory());
    const QSignalBlocker blocker(CategoryEdit);
    CategoryEdit->clear();
    const int column = categories->fieldIndex(QStringLiteral("description"));
    for (int row = 0; row < categories->rowCount(); ++row)
        CategoryEdit->addItem(categories->value(row, column).toString());
    if (CategoryEdit->count() == 0)
        CategoryEdit->addItem(allCategories);
    CategoryEdit->setCurrentIndex(0);
}

// The dataset's own rows are used only outside customer administration and when it is open;
// otherwise the logic supplies the regions, given the customer region or 0. The rows hold only id
// and name until readFocused fills them.
void TfrmProducts::buildStatusRegions()
{
    const int customer = m_session.customerAdministration && m_session.region > 0 ? m_session.region : 0;
    data::Dataset *countries = m_md.dbCountry;
    if (customer == 0 && countries->isOpen()) {
        // The region list as just filtered, in name order.
        m_regions.clear();
        const int id = countries->fieldIndex(QStringLiteral("country_id"));
        const int name = countries->fieldIndex(QStringLiteral("country_name"));
        for (int row = 0; row < countries->rowCount(); ++row)
            m_regions.append({countries->value(row, id).toInt(), countries->value(row, name).toString()});
    } else {
        m_regions = m_logic->statusRegions(m_scope.regions, customer);
    }
    QList<StatusRow> rows;
    for (const StatusRegion &region : std::as_const(m_regions)) {
        StatusRow row;
        row.countryId = region.id;
        row.countryName = region.name;
        rows << row;
    }
    m_statusModel->setRows(rows);
}

// Without this, each visibility change would lay the panel out again at once.
void TfrmProducts::applyRights()
{
    // Each button shown would lay the whole panel out again at once; the
    // panel is laid out once, before it is painted.
    QLayout *const layout = Panel->layout();
    layout->setEnabled(false);
    btnNoLongerUsed->setVisible(m_rights.activation);
    btnDeActivate->setVisible(m_rights.activation);
    btnEdit->setVisible(m_rights.edit);
    btnReservations->setVisible(m_rights.edit);
    ProductView->setColumnHidden(ProductListModel::InactiveColumn, !m_rights.edit);
    btnBoutique->setVisible(m_rights.edit && m_session.showReservedStock);
    btnChangeSKU->setVisible(m_rights.rename);
    btnNew->setVisible(m_rights.newProduct);
    layout->setEnabled(true);
    updateButtons();
}

// Each button needs its callback set; Edit, Rename and Reservations also need a focused SKU, and
// Boutique needs only that.
void TfrmProducts::updateButtons()
{
    const bool focused = !focusedSku().isEmpty();
    btnEdit->setEnabled(bool(editProduct) && focused);
    btnNew->setEnabled(bool(newProduct));
    btnChangeSKU->setEnabled(bool(renameSku) && focused);
    btnReservations->setEnabled(bool(changeReservations) && focused);
    btnBoutique->setEnabled(focused);
}

data::Dataset *TfrmProducts::shownList() const
{
    return m_listModel->dataset();
}

bool TfrmProducts::categoryChosen() const
{
    // Index 0 is the first category or the fallback item, so only a later index counts as a chosen
    // category.
    return CategoryEdit->currentIndex() > 0 && CategoryEdit->currentText() != allCategories;
}

void TfrmProducts::showList(data::Dataset *list)
{
    // The same list is a no-op; otherwise the model takes the new dataset and the grid moves to
    // that dataset's current row.
    if (list == shownList())
        return;
    m_listModel->setDataset(list);
    syncGridToList();
}

void TfrmProducts::syncGridToList()
{
    data::Dataset *list = shownList();
    const int row = list && list->isOpen() ? list->recNo() : -1;
    m_syncing = true;
    // No open list or no current row clears the grid's current index and selection rather than
    // leaving the old row marked.
    if (row < 0) {
        ProductView->selectionModel()->clearCurrentIndex();
        ProductView->clearSelection();
    } else if (ProductView->currentIndex().row() != row) {
        const QModelIndex index = m_listModel->index(row, ProductListModel::SkuColumn);
        ProductView->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ProductView->scrollTo(index);
    }
    m_syncing = false;
}

// Empty when no list is shown, it is closed or it has no current row.
QString TfrmProducts::focusedSku() const
{
    data::Dataset *list = shownList();
    if (!list || !list->isOpen() || list->recNo() < 0)
        return {};
    return m_listModel->skuAt(list->recNo());
}

void TfrmProducts::setActivateCaption()
{
    data::Dataset *list = shownList();
    const int row = list && list->isOpen() ? list->recNo() : -1;
    // Without a current row the caption is left as it was; btnDeActivateClick later reads the
    // caption to choose between deactivating and activating.
    if (row >= 0)
        btnDeActivate->setText(m_listModel->activeAt(row) ? deactivateText : activateText);
}

void TfrmProducts::ProductViewFocusedRecordChanged()
{
    setActivateCaption();
    updateButtons();
    // Before Initialize has finished, row changes do not read the SKU.
    if (m_initialized)
        FollowTimer->start();
}

// With the picture; PublishedRefresh rereads only the status and the details.
void TfrmProducts::UpdateSaldo()
{
    FollowTimer->stop();
    guarded([this] { readFocused(true); });
}

void TfrmProducts::PublishedRefresh()
{
    FollowTimer->stop();
    guarded([this] { readFocused(false); });
}

// Does nothing before Initialize. The picture is requested and decoded while the status rows are
// read, so the two waits overlap. An empty SKU gives no picture, so the placeholder is shown.
void TfrmProducts::readFocused(bool withPicture)
{
    if (!m_logic)
        return;
    data::Dataset *list = shownList();
    const int row = list && list->isOpen() ? list->recNo() : -1;
    const QString sku = row >= 0 ? m_listModel->skuAt(row) : QString();
    // The SKU's rows as they are: an inactive SKU listed beside active ones
    // has its rows too.
    const bool active = row >= 0 ? m_listModel->activeAt(row) : true;

    // The picture is read first, while the list is drawn, and decoded on a
    // pool thread while the server answers the status read.
    PictureDecode picture;
    if (withPicture && !sku.isEmpty()) {
        m_md.pictures().sendAhead(sku);
        // Lays the list out and draws it before waiting on the server, so the moved cursor shows
        // at once.
        ProductView->doItemsLayout();  // its scroll bar, before it is drawn
        drawNow();
    }
    if (withPicture)
        picture.start(sku.isEmpty() ? QByteArray() : m_md.pictures().picture(sku), Thumbnail->size());

    QList<QHash<QString, QVariant>> skuRows;
    // Also collects every row of the SKU with all its values, from which the detail row is chosen
    // below.
    const QList<StatusRow> rows = m_logic->statusRows(sku, m_regions, &skuRows);
    m_statusModel->setRows(rows);
    fillPublishedTable(rows);

    // The dialogs' datasets are put on the SKU when one opens.
    m_md.dbFullProduct->setParam(QStringLiteral("sku"), sku);
    m_md.dbFullProduct->setParam(QStringLiteral("active"), active);
    m_md.dbPictures->setParam(QStringLiteral("sku"), sku);
    m_fullProductSku.clear();

    // The details show the SKU's row of the last region (by id) shown that
    // has one; a SKU of other regions only shows its first row.
    int lastRegion = 0;
    m_detailProductId = 0;
    for (const StatusRow &r : rows) {
        if (r.exists && r.countryId > lastRegion && r.productId > 0) {
            lastRegion = r.countryId;
            m_detailProductId = r.productId;
        }
    }
    m_detailValues.clear();
    // The first row is taken, then replaced by the row with the chosen product id; when no row
    // matches, the first row stays.
    for (const auto &values : std::as_const(skuRows)) {
        if (m_detailValues.isEmpty() || values.value(QStringLiteral("product_id")).toInt() == m_detailProductId)
            m_detailValues = values;
    }
    // Reset to the id of the row actually shown, 0 when the SKU has no rows.
    m_detailProductId = m_detailValues.value(QStringLiteral("product_id")).toInt();
    showDetails();
    if (withPicture)
        showPicture(picture.take(), picture.hasPicture());
    // Records which SKU the panel shows; GridViewCellClick and positionForDialogs compare it with
    // the focused SKU to see whether the panel lags behind.
    m_followedSku = sku;
    updateButtons();
}

void TfrmProducts::fillPublishedTable(const QList<StatusRow> &rows)
{
    // Closing and reopening empties the table; it then gets one row per region, with Created and
    // ProductID null where the SKU has no row.
    data::Dataset *table = m_md.PublishedTable;
    table->close();
    table->open();
    for (const StatusRow &r : rows) {
        table->append();
        table->setValue(QStringLiteral("CountryID"), r.countryId);
        table->setValue(QStringLiteral("Check"), r.published);
        table->setValue(QStringLiteral("CountryName"), r.countryName);
        table->setValue(QStringLiteral("Stock"), r.stock);
        table->setValue(QStringLiteral("Created"), r.exists && r.created.isValid() ? QVariant(r.created.startOfDay())
                                                                                   : QVariant());
        table->setValue(QStringLiteral("NoLongerUsed"), r.noLongerUsed);
        table->setValue(QStringLiteral("ProductID"), r.exists ? QVariant(r.productId) : QVariant());
        table->setValue(QStringLiteral("Reserved"), r.reserved);
        table->setValue(QStringLiteral("TotalStock"), r.totalStock);
        table->post();
    }
}

void TfrmProducts::showDetails()
{
    m_detailsModel->setValues(m_detailValues);
    ShortDescription->setPlainText(m_detailValues.value(QStringLiteral("product_s_desc")).toString());
}

// With picture bytes that did not decode, the fitted image is null and the label shows nothing,
// not the placeholder. The placeholder is only used when there are no bytes at all.
void TfrmProducts::showPicture(const QImage &fitted, bool hasPicture)
{
    QPixmap shown;
    if (hasPicture)
        shown = QPixmap::fromImage(fitted);
    // A SKU without a picture row shows the placeholder.
    else if (!m_session.placeholder.isNull())
        shown = m_session.placeholder.scaled(Thumbnail->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Thumbnail->setPixmap(shown);
    // True whenever there were no picture bytes, even when there is no placeholder to show.
    Thumbnail->setProperty("placeholderShown", !hasPicture);
}

void TfrmProducts::GridViewCellClick(const QModelIndex &index)
{
    // Publishing belongs to the roles that edit; the check box never changes by itself.
    if (!m_rights.edit || !btnEdit->isVisibleTo(this) || !index.isValid()
        || index.column() != PublishedStatusModel::PublishedColumn || index.row() >= m_statusModel->rowCount())
        return;
    guarded([&] {
        // A click while FollowTimer is still pending would otherwise act on the previous SKU's
        // rows.
        if (m_followedSku != focusedSku())
            readFocused(true);
        const StatusRow row = m_statusModel->row(index.row());
        const QString sku = focusedSku();
        if (sku.isEmpty())
            return;
        QString question;
        if (row.published)
            question = QStringLiteral("Do you want to hide this item in ") + row.countryName + QStringLiteral(" ?");
        else if (!row.exists)
            question = QStringLiteral("Do you want to Create and Publish this item in ") + row.countryName
                       + QStringLiteral(" ?");
        else
            question = QStringLiteral("Do you want to Publish this item in ") + row.countryName + QStringLiteral(" ?");
        // A refusal rereads so the grid shows the stored state again.
        if (!ui::AskYesNo(this, question, 1)) {
            readFocused(false);
            return;
        }
        ActionResult result;
        // An existing row only has its flag toggled. A missing row is made by copying another of
        // the SKU's rows: the detail row, else the first region row that exists.
        if (row.exists) {
            result = m_logic->setPublished(row.productId, !row.published);
        } else {
            // The source row: the one the details show, else any row of the SKU shown.
            int source = m_detailProductId;
            for (int i = 0; source <= 0 && i < m_statusModel->rowCount(); ++i) {
                if (m_statusModel->row(i).exists)
                    source = m_statusModel->row(i).productId;
            }
            result = source > 0 ? m_logic->createAndPublish(sku, source, row.countryId)
                                : ActionResult::refused(QStringLiteral("The product %1 has no row to copy from. "
                                                                       "Please look at it again.").arg(sku));
        }
        // Reread whether or not the change succeeded; only a failure is reported.
        readFocused(false);
        if (!result)
            tell(result.message);
    });
}

void TfrmProducts::SearchEditPropertiesChange()
{
    // start() restarts a running timer, so each key moves the search 300 ms on.
    Timer1->start();
}

void TfrmProducts::Timer1Timer()
{
    Timer1->stop();
    guarded([this] {
        applySearch();
        // A search is one change, not keys running over the list: the
        // panel follows the focused row at once.
        FollowTimer->stop();
        readFocused(true);
    });
}

void TfrmProducts::applySearch()
{
    if (!m_logic)
        return;
    ListScope scope = m_scope;
    // The customer region comes from perCustomerCatalogue here, while Initialize sets it from
    // customerAdministration.
    scope.customerRegion = m_session.perCustomerCatalogue && m_session.region > 0 ? m_session.region : 0;
    const ProductList list = categoryChosen() ? ProductList::Category : ProductList::All;
    // Taken before the filter changes the rows, so the same SKU can be focused again afterwards.
    const QString sku = focusedSku();
    data::Dataset *dataset = m_logic->listDataset(list);
    m_logic->applyFilter(list, searchFilter(SearchEdit->text(), scope, list));
    showList(dataset);
    // Keep the focus on the same SKU when it is still listed.
    const int row = m_listModel->rowOf(sku);
    // When the SKU is no longer listed, the dataset stays on whatever row the filter left.
    if (row >= 0)
        dataset->setRecNo(row);
    syncGridToList();
    ProductViewFocusedRecordChanged();
}

void TfrmProducts::emptySearchBox()
{
    SearchEdit->clear();  // a box that held text starts the search timer
}

// A category fills the category list, filtered without search text; no category shows the main
// list as it stands. The search box is emptied afterwards, which starts a search 300 ms later if
// it held text.
void TfrmProducts::CategoryEditPropertiesChange()
{
    guarded([this] {
        if (!m_logic)
            return;
        if (categoryChosen()) {
            data::Dataset *extra = m_md.dbMiniProductExtra;
            extra->setParam(QStringLiteral("category"), CategoryEdit->currentText());
            ListScope scope = m_scope;
            scope.customerRegion = m_session.perCustomerCatalogue && m_session.region > 0 ? m_session.region : 0;
            m_logic->applyFilter(ProductList::Category, searchFilter(QString(), scope, ProductList::Category));
            showList(extra);
        } else {
            showList(m_md.dbMiniProduct);
        }
        syncGridToList();
        ProductViewFocusedRecordChanged();
        emptySearchBox();
    });
}

void TfrmProducts::NextClick()
{
    // These move the main list only; the grid and panel follow it only while that list is shown.
    guarded([this] { m_md.dbMiniProduct->next(); });
}

void TfrmProducts::PreviousClick()
{
    guarded([this] { m_md.dbMiniProduct->prior(); });
}

// Tries in turn the current list, the full list, a pending search applied at once, and a reread
// list; false when the SKU is in none of them.
bool TfrmProducts::focusSku(const QString &sku)
{
    bool found = false;
    guarded([&] {
        int row = m_listModel->rowOf(sku);
        if (row < 0 && categoryChosen()) {
            // Not blocked, so this fires CategoryEditPropertiesChange, which may empty the search
            // box and start Timer1; the next step catches that.
            CategoryEdit->setCurrentIndex(0);  // back to the full list
            row = m_listModel->rowOf(sku);
        }
        if (row < 0 && Timer1->isActive()) {
            // The emptied search box lists it now rather than 300 ms later.
            Timer1->stop();
            applySearch();
            row = m_listModel->rowOf(sku);
        }
        if (row < 0 && shownList()) {
            // A SKU made or renamed since the list was read.
            shownList()->refresh();
            row = m_listModel->rowOf(sku);
        }
        if (row < 0)
            return;
        shownList()->setRecNo(row);
        syncGridToList();
        setActivateCaption();
        FollowTimer->stop();
        readFocused(true);
        found = true;
    });
    return found;
}

// When the SKU is no longer listed, the list stays where the refresh left it, and that row is
// read.
void TfrmProducts::rereadList(const QString &sku)
{
    data::Dataset *list = shownList();
    if (!list)
        return;
    list->refresh();
    const int row = m_listModel->rowOf(sku);
    if (row >= 0)
        list->setRecNo(row);
    syncGridToList();
    setActivateCaption();
    FollowTimer->stop();
    readFocused(true);
}

void TfrmProducts::refreshAfterEdit()
{
    guarded([this] {
        const QString sku = focusedSku();
        // Drops the cached picture, so readFocused fetches the stored one again.
        if (!sku.isEmpty())
            m_md.pictures().invalidate(sku);
        rereadList(sku);
    });
}

// Brings the panel up to the focused SKU before a dialog opens. The full product is requeried only
// when the SKU changed or it is closed, but the picture dataset is requeried every time.
void TfrmProducts::positionForDialogs()
{
    const QString sku = focusedSku();
    if (m_followedSku != sku)
        readFocused(true);
    // With the category list shown, the main list is still moved onto the SKU.
    if (shownList() != m_md.dbMiniProduct && m_md.dbMiniProduct->isOpen())
        m_md.dbMiniProduct->locate(skuField, sku);
    data::Dataset *full = m_md.dbFullProduct;
    if (m_fullProductSku != sku || !full->isOpen()) {
        full->requery();  // its parameters were set when the SKU was followed
        m_fullProductSku = sku;
    }
    if (m_detailProductId > 0)
        full->locate(QStringLiteral("product_id"), m_detailProductId);
    m_md.dbPictures->requery();
}

void TfrmProducts::btnEditClick()
{
    if (!editProduct)
        return;
    guarded([this] {
        const QString sku = focusedSku();
        if (sku.isEmpty()) {
            tell(noProductSelectedText());
            return;
        }
        positionForDialogs();
        // The list is reread only when the callback returns true.
        if (editProduct(sku, false))
            refreshAfterEdit();
    });
}

void TfrmProducts::btnNewClick()
{
    if (!newProduct)
        return;
    guarded([this] {
        // A duplicate copies the focused SKU's detail row.
        if (!focusedSku().isEmpty())
            positionForDialogs();
        emptySearchBox();
        // An empty SKU means no product was made, and nothing changes.
        const QString sku = newProduct();
        if (sku.isEmpty())
            return;
        // The emptied box lists every SKU now rather than 300 ms later.
        Timer1->stop();
        applySearch();
        focusSku(sku);
        if (editProduct) {
            positionForDialogs();
            // Called with true, where the Edit button passes false; its result is ignored, since
            // the new SKU is reread either way.
            editProduct(sku, true);
        }
        m_md.pictures().invalidate(sku);
        rereadList(sku);
    });
}

void TfrmProducts::btnChangeSKUClick()
{
    if (!renameSku)
        return;
    guarded([this] {
        const QString sku = focusedSku();
        if (sku.isEmpty()) {
            tell(noProductSelectedText());
            return;
        }
        positionForDialogs();
        const QString shortDescription = m_detailValues.value(QStringLiteral("product_s_desc")).toString();
        const QString renamed = renameSku(sku, shortDescription);
        if (renamed.isEmpty())
            return;
        // Both names are dropped from the picture cache, so neither shows a stale picture.
        m_md.pictures().invalidate(sku);
        m_md.pictures().invalidate(renamed);
        emptySearchBox();
        if (categoryChosen()) {
            // Blocked so the reset does not run the category handler; the main list is filtered to
            // the opening filter just below.
            const QSignalBlocker blocker(CategoryEdit);
            CategoryEdit->setCurrentIndex(0);
        }
        m_logic->applyFilter(ProductList::All, openingFilter(m_scope));
        showList(m_md.dbMiniProduct);
        if (!focusSku(renamed))
            rereadList(QString());
    });
}

void TfrmProducts::btnReservationsClick()
{
    if (!changeReservations)
        return;
    guarded([this] {
        const QString sku = focusedSku();
        if (sku.isEmpty()) {
            tell(noProductSelectedText());
            return;
        }
        // The name is read before positionForDialogs, which may move the main list.
        const int row = shownList()->recNo();
        const QString name = shownList()->value(row, shownList()->fieldIndex(QStringLiteral("product_name"))).toString();
        positionForDialogs();
        changeReservations(sku, name);
        // Rereads without the picture, so the status grid shows the changed reservations.
        readFocused(false);
    });
}

void TfrmProducts::btnNoLongerUsedClick()
{
    guarded([this] {
        // Any caption other than includeInactiveText counts as inactive products being shown, so
        // this switches them off.
        if (btnNoLongerUsed->text() != includeInactiveText) {
            btnNoLongerUsed->setText(includeInactiveText);
            btnDeActivate->setText(deactivateText);
            m_scope.showInactive = false;
        } else {
            btnNoLongerUsed->setText(excludeInactiveText);
            btnDeActivate->setText(activateText);
            m_scope.showInactive = true;
        }
        // The new scope takes effect through the search Timer1 runs 300 ms later.
        Timer1->start();
    });
}

void TfrmProducts::btnDeActivateClick()
{
    guarded([this] {
        data::Dataset *list = shownList();
        const int row = list && list->isOpen() ? list->recNo() : -1;
        const QString sku = row >= 0 ? m_listModel->skuAt(row) : QString();
        if (sku.isEmpty()) {
            tell(noProductSelectedText());
            return;
        }
        const bool deactivate = btnDeActivate->text() == deactivateText;
        QString focusAfter = sku;
        if (deactivate) {
            // Focus moves to the next row, or the previous one for the last row: with 5 rows, row
            // 4 goes to row 3; a single row gives -1 and no SKU. Activating keeps the same SKU.
            const int next = row + 1 < list->rowCount() ? row + 1 : row - 1;
            focusAfter = next >= 0 ? m_listModel->skuAt(next) : QString();
        }
        const ActionResult result = m_logic->setActive(sku, !deactivate);
        // On failure the list is left as it is and only the message is shown.
        if (!result) {
            tell(result.message);
            return;
        }
        rereadList(focusAfter);
    });
}

void TfrmProducts::btnBoutiqueClick()
{
    guarded([this] {
        // Prefers the SKU of the detail row shown, falling back to the focused SKU.
        const QString sku = m_detailValues.value(skuField, focusedSku()).toString();
        if (sku.isEmpty()) {
            tell(noProductSelectedText());
            return;
        }
        if (!ui::AskYesNo(this, QStringLiteral("Are you sure you want send SKU ") + sku + QStringLiteral(" to Boutique ?"),
                          1))
            return;
        const ActionResult result = m_logic->transferToBoutique(sku);
        // Both the success and the failure are reported in the same dialog.
        tell(result ? QStringLiteral("Product information will be send to the Boutique.") : result.message);
    });
}

void TfrmProducts::tell(const QString &text)
{
    ui::ShowMessageDialog(this, text);
}

} // namespace catalogue
