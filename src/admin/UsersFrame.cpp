/*
 * Builds and runs the users tab: a grid over the shared users dataset, a grid with the focused
 * user's shipped-from address, a grid of that user's region rights, the action buttons and a
 * delayed search. The dataset's current row and the grid's current index follow each other, and
 * every move of that row reaches focusedUserChanged, which reloads the side grids and works out
 * why each button can or cannot act. Every edit and action goes through UsersLogic, which
 * Initialize creates; until then m_logic is null and those paths return early. m_targetId,
 * m_targetEditable and m_openColumn are shared between the refresh path and the editability
 * callback handed to the user model.
 */
#include "admin/UsersFrame.h"

#include "admin/PasswordDialog.h"
#include "admin/UserDetails.h"
#include "admin/UsersModels.h"
#include "data/LikePattern.h"
#include "data/MainData.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/DisabledReason.h"
#include "ui/common/FitColumns.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"
#include "ui/common/XlsxExport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace admin {

namespace {

// Column names used for dataset look-ups and for the editability checks; the role lives in the
// column named function.
const QString idField = QStringLiteral("id");
const QString regionField = QStringLiteral("country_id");
const QString roleField = QStringLiteral("function");

// Bold 18-pixel heading parented to the panel, so Qt's parent ownership deletes it with the frame.
QLabel *heading(const QString &text, QWidget *parent, const QString &name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(18);
    label->setFont(f);
    return label;
}

QPushButton *button(const QString &text, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Single-selection table that tries to edit on double-click, the edit key or any typed key; the
// region grid switches these triggers off again after creation.
QTableView *grid(QWidget *parent, const QString &name)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    return view;
}

} // namespace

// Delegates to the main constructor with the data module returned by data::MainData().
TfrmUsers::TfrmUsers(QWidget *parent)
    : TfrmUsers(data::MainData(), parent)
{
}

// m_md is held by reference, so the data module must outlive the frame; build() makes the widgets,
// but nothing can change data before Initialize creates m_logic.
TfrmUsers::TfrmUsers(data::TMainData &md, QWidget *parent)
    : ui::TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmUsers"));
    resize(1280, 730);
    build();
}

TfrmUsers::~TfrmUsers() = default;

// Creates widgets, models, layouts and connections only; the region look-up, the acting user and
// the role buttons are loaded later in Initialize.
void TfrmUsers::build()
{
    Panel = new ui::GradientPanel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Panel);
    QWidget *const host = Panel;

    lblUsers = heading(QStringLiteral("Users"), host, QStringLiteral("lblUsers"));
    lblSearch = new QLabel(QStringLiteral("Search :"), host);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    SearchEdit = new QLineEdit(host);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setClearButtonEnabled(true);

    m_userModel = new UserGridModel(m_md.source(QStringLiteral("dbUsers")), this);
    guardModel(m_md.source(QStringLiteral("dbUsers")));
    UserGrid = grid(host, QStringLiteral("UserGrid"));
    UserGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    UserGrid->setModel(m_userModel);
    UserGrid->verticalHeader()->hide();
    // A cell edits only after Initialize, only on the dataset's current row and only when the
    // focused user may be edited by the actor. Region and role cells also need m_openColumn, which
    // only openColumn sets, so typing into them has no effect until the matching button is
    // clicked; writeUserField and refreshSidePanels close them again. Other cells need EditGrid
    // and must be the login or a detail field.
    m_userModel->setEditable([this](int row, const QString &field) {
        if (!m_logic || row != m_md.dbUsers->recNo() || !m_targetEditable)
            return false;
        const UserButtons buttons = m_logic->buttons();
        if (field == regionField)
            return m_openColumn == OpenColumn::Region && buttons.testFlag(UserButton::ChangeRegion);
        if (field == roleField)
            return m_openColumn == OpenColumn::Role && buttons.testFlag(UserButton::ChangeUsertype);
        return buttons.testFlag(UserButton::EditGrid)
               && (field == QLatin1String("username") || userDetailFields().contains(field));
    });
    // The return value tells the model whether the value was stored.
    m_userModel->setWrite([this](int row, const QString &field, const QVariant &value) {
        return writeUserField(row, field, value);
    });

    lblAddress = heading(QStringLiteral("Shipped from information"), host, QStringLiteral("lblAddress"));
    // Each address cell change goes through writeAddressField, which re-checks the actor's
    // authority and posts that one field.
    m_addressModel = new AddressFieldsModel(m_md.dbAddressFrom, this);
    m_addressModel->setWrite([this](const QString &field, const QVariant &value) {
        return writeAddressField(field, value);
    });
    AddressGrid = grid(host, QStringLiteral("AddressGrid"));
    AddressGrid->setModel(m_addressModel);
    AddressGrid->horizontalHeader()->hide();
    AddressGrid->horizontalHeader()->setStretchLastSection(true);

    lblRegions = heading(QStringLiteral("Additional Regions"), host, QStringLiteral("lblRegions"));
    m_regionModel = new RegionRightsModel(this);
    // Ticking a shop or view box calls changeRegionRight, which stores the change and reloads the
    // list.
    m_regionModel->setChange([this](int regionId, RegionRightKind kind, bool on) {
        changeRegionRight(regionId, kind, on);
    });
    AddRegions = grid(host, QStringLiteral("AddRegions"));
    AddRegions->setModel(m_regionModel);
    AddRegions->verticalHeader()->hide();
    // No editors open here; changes arrive through the model's change callback instead.
    AddRegions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The region names stay whole: the grid takes its width from the users' grid.
    auto *regionColumns = new ui::FitColumns(AddRegions, RegionRightsModel::RegionColumn);
    regionColumns->setHoldWidth(true);

    btnPassword = button(QStringLiteral("Change Password"), host, QStringLiteral("btnPassword"));
    btnBlock = button(QStringLiteral("Block User (de-activate)"), host, QStringLiteral("btnBlock"));
    btnAdd = button(QStringLiteral("Add User"), host, QStringLiteral("btnAdd"));
    btnRegion = button(QStringLiteral("Change Region"), host, QStringLiteral("btnRegion"));
    btnRegion->setEnabled(false);
    btnUserType = button(QStringLiteral("Change Usertype"), host, QStringLiteral("btnUserType"));
    btnExport = button(QStringLiteral("Export"), host, QStringLiteral("btnExport"));
    // Stays hidden until Initialize finds the Export button in the actor's role.
    btnExport->setVisible(false);
    // Each DisabledReason gets its button and this callback; the reason text is set later in
    // updateControls.
    const auto tell = [this](const QString &reason) { refuse(reason); };
    m_passwordReason = new ui::DisabledReason(btnPassword, tell);
    m_blockReason = new ui::DisabledReason(btnBlock, tell);
    m_regionReason = new ui::DisabledReason(btnRegion, tell);
    m_userTypeReason = new ui::DisabledReason(btnUserType, tell);

    // Single-shot 300 ms timer restarted on every keystroke by SearchEditChange, so typing "abc"
    // quickly applies one filter for "abc" once typing pauses.
    SlowSearchTimer = new QTimer(this);
    SlowSearchTimer->setObjectName(QStringLiteral("SlowSearchTimer"));
    SlowSearchTimer->setSingleShot(true);
    SlowSearchTimer->setInterval(300);

    auto *left = new QVBoxLayout;
    left->addWidget(lblUsers);
    left->addWidget(UserGrid, 1);
    auto *actions = new QHBoxLayout;
    for (QPushButton *b : {btnPassword, btnBlock, btnAdd, btnRegion, btnUserType, btnExport})
        actions->addWidget(b);
    actions->addStretch();
    left->addLayout(actions);
    auto *search = new QHBoxLayout;
    search->addWidget(lblSearch);
    search->addWidget(SearchEdit);
    search->addStretch();
    left->addLayout(search);

    auto *right = new QVBoxLayout;
    right->addWidget(lblAddress);
    right->addWidget(AddressGrid, 3);
    right->addWidget(lblRegions);
    right->addWidget(AddRegions, 2);

    auto *layout = new QHBoxLayout(Panel);
    layout->setContentsMargins(8, 8, 8, 40);  // the Back button sits below
    // The users side takes three parts of the width, the address and region grids one.
    layout->addLayout(left, 3);
    layout->addLayout(right, 1);

    connect(SearchEdit, &QLineEdit::textChanged, this, &TfrmUsers::SearchEditChange);
    connect(SlowSearchTimer, &QTimer::timeout, this, &TfrmUsers::SlowSearchTimerTimer);
    connect(btnPassword, &QPushButton::clicked, this, &TfrmUsers::btnPasswordClick);
    connect(btnBlock, &QPushButton::clicked, this, &TfrmUsers::btnBlockClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmUsers::btnAddClick);
    connect(btnRegion, &QPushButton::clicked, this, &TfrmUsers::btnRegionClick);
    connect(btnUserType, &QPushButton::clicked, this, &TfrmUsers::btnUserTypeClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmUsers::btnExportClick);
    // Clicking a rights cell while the region grid is read-only shows why; clicks on the region
    // name column, or when changes are allowed, say nothing.
    connect(AddRegions, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() != RegionRightsModel::RegionColumn && m_regionModel->isReadOnly()
            && !m_regionRightsReason.isEmpty())
            refuse(m_regionRightsReason);
    });

    // The grid's focused row is the dataset's current row, both ways.
    connect(UserGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The row comparison stops the two connections from echoing each other: after
                // focusedUserChanged moves the grid to recNo, this handler sees equal rows and
                // leaves the dataset alone.
                if (current.isValid() && current.row() != m_md.dbUsers->recNo())
                    m_md.source(QStringLiteral("dbUsers"))->setCurrentRow(current.row());
            });
    // Reached by any move of the current row, whether it came from the grid, a new filter, a
    // refresh or a locate.
    connect(m_md.source(QStringLiteral("dbUsers")), &data::DatasetModel::currentRowChanged, this,
            [this] { focusedUserChanged(); });
}

// Must run after setCustomerAdministration, because captions and the pseudo entry names are chosen
// here; it may run again and rebuilds the logic and delegates each time.
void TfrmUsers::Initialize()
{
    guarded([this] {
        if (m_customerAdministration) {
            m_userModel->setCaption(regionField, QStringLiteral("Customer"));
            lblRegions->setText(QStringLiteral("Additional Customers"));
            btnRegion->setText(QStringLiteral("Change Customer"));
        }

        // The home region look-up: every region in number order, then the
        // two pseudo entries.
        data::Dataset *regions = m_md.lkpCountry;
        // Re-read each time so regions added since the last Initialize appear in the look-up.
        regions->requery();
        struct Region {
            int id;
            QString name;
            int number;
        };
        QList<Region> list;
        for (int row = 0; row < regions->rowCount(); ++row) {
            list.append({regions->value(row, regions->fieldIndex(QStringLiteral("country_id"))).toInt(),
                         regions->value(row, regions->fieldIndex(QStringLiteral("country_name"))).toString(),
                         regions->value(row, regions->fieldIndex(QStringLiteral("country_nummer"))).toInt()});
        }
        // Stable, so regions with the same number keep their dataset order; numbers 3, 1, 3 come
        // out as 1, 3, 3 with the two 3s unchanged in order.
        std::stable_sort(list.begin(), list.end(), [](const Region &a, const Region &b) { return a.number < b.number; });
        QList<std::pair<int, QString>> names;
        for (const Region &r : std::as_const(list))
            names.append({r.id, r.name});
        // 0 and -1 are the pseudo entries; changeHomeRegion accepts exactly these two without
        // looking them up in jos_country.
        names.append({0, m_customerAdministration ? QStringLiteral("All Customers") : QStringLiteral("All Regions")});
        names.append({-1, m_customerAdministration ? QStringLiteral("Multiple Customers")
                                                   : QStringLiteral("Multiple Regions")});
        m_userModel->setRegionNames(names);

        // The acting user: the session's row.
        m_actor = UserAccount();
        // With no session row, or a row that cannot be loaded, m_actor stays a default
        // UserAccount, and the logic derives its buttons from that account's role.
        if (m_md.qryUsers->isOpen() && m_md.qryUsers->recNo() >= 0) {
            if (const auto actor = loadAccount(*m_md.MyConnection, m_md.qryUsers->value(idField).toInt()))
                m_actor = *actor;
        }
        // Replaced on every Initialize, so the buttons always match the actor read just above.
        m_logic = std::make_unique<UsersLogic>(*m_md.MyConnection, m_actor);

        // The search box starts empty, so the list does too.
        const bool wasFiltered = m_md.dbUsers->isFiltered();
        m_md.dbUsers->clearFilter();  // re-reads an open dataset that was filtered
        if (!wasFiltered || !m_md.dbUsers->isOpen())
            m_md.dbUsers->requery();

        // Only these four buttons are hidden by role; password and region stay visible and explain
        // their refusal when disabled.
        const UserButtons buttons = m_logic->buttons();
        btnBlock->setVisible(buttons.testFlag(UserButton::Block));
        btnAdd->setVisible(buttons.testFlag(UserButton::AddUser));
        btnUserType->setVisible(buttons.testFlag(UserButton::ChangeUsertype));
        btnExport->setVisible(buttons.testFlag(UserButton::Export));

        const ui::ThemeValues &theme = ui::currentTheme();
        ui::applyTheme(this, theme, std::nullopt);
        // The headings take the theme's button text colour only when the theme defines a valid
        // one.
        for (QLabel *label : {lblUsers, lblAddress}) {
            QPalette p = label->palette();
            if (theme.ColorButtonText.toQColor().isValid())
                p.setColor(QPalette::WindowText, theme.ColorButtonText.toQColor());
            label->setPalette(p);
        }
        // Editors of our own, painted as the theme paints grids.
        auto *userEditors = new UserEditDelegate(theme, m_md.dbUsers, [this](const QModelIndex &index) {
            return m_userModel->fieldOf(index.column());
        }, UserGrid);
        QList<std::pair<QVariant, QString>> regionChoices;
        for (const auto &entry : std::as_const(names))
            regionChoices.append({entry.first, entry.second});
        userEditors->setChoices(regionField, regionChoices);
        QList<std::pair<QVariant, QString>> roleChoices;
        for (const QString &role : roles())
            roleChoices.append({role, roleDescription(role)});
        userEditors->setChoices(roleField, roleChoices);
        // Per column and per row, so that theming the frame again keeps them.
        for (const QString &field : {QStringLiteral("username"), QStringLiteral("name"), regionField,
                                     QStringLiteral("email"), roleField, QStringLiteral("catagory_id")})
            UserGrid->setItemDelegateForColumn(m_userModel->columnOf(field), userEditors);
        auto *addressEditors = new UserEditDelegate(theme, m_md.dbAddressFrom, [this](const QModelIndex &index) {
            return m_addressModel->fieldOf(index.row());
        }, AddressGrid);
        // One row per address field, so the delegate is set per row.
        for (int row = 0; row < AddressFieldsModel::fields().size(); ++row)
            AddressGrid->setItemDelegateForRow(row, addressEditors);

        // First side-panel refresh; earlier calls stopped at the null m_logic.
        focusedUserChanged();
    });
    SearchEdit->setFocus();
}

// 0 when the dataset is closed or has no current row; callers treat any id of 0 or less as nothing
// focused.
int TfrmUsers::focusedUserId() const
{
    data::Dataset *users = m_md.dbUsers;
    if (!users->isOpen() || users->recNo() < 0)
        return 0;
    return users->value(idField).toInt();
}

void TfrmUsers::focusedUserChanged()
{
    // -1 for a closed dataset leaves the grid's index untouched.
    const int row = m_md.dbUsers->isOpen() ? m_md.dbUsers->recNo() : -1;
    if (row >= 0 && UserGrid->currentIndex().row() != row)
        UserGrid->setCurrentIndex(m_userModel->index(row, std::max(0, UserGrid->currentIndex().column())));
    if (!m_logic)
        return;  // not initialised yet
    guarded([this] { refreshSidePanels(); });
}

// Any focus change closes an opened region or role column and clears editability until the new
// target is loaded and checked.
void TfrmUsers::refreshSidePanels()
{
    m_openColumn = OpenColumn::None;
    m_targetId = focusedUserId();
    m_targetEditable = false;
    // Nothing focused: the rights list empties and the address dataset is re-read for user id 0.
    if (m_targetId <= 0) {
        m_regionModel->setRights({});
        m_md.dbAddressFrom->setParamAndRequery(idField, 0);
        updateControls();
        return;
    }
    const auto target = loadAccount(*m_md.MyConnection, m_targetId);
    // A target that cannot be loaded counts as not editable.
    m_targetEditable = target && m_logic->canEdit(*target);

    // Runs before the address requery so a row it has just created is already read.
    const ActionResult address = m_logic->ensureBillingAddress(m_targetId);
    m_md.dbAddressFrom->setParamAndRequery(idField, m_targetId);
    const RegionRights rights = m_logic->regionRights(m_targetId);
    // On failure the list is emptied rather than left showing the previous user's rights.
    m_regionModel->setRights(rights.ok ? rights.rows : QList<RegionRight>());
    updateControls();
    // Messages come after updateControls, so the buttons already match the new user when a refusal
    // is shown.
    if (!address)
        refuse(address.message);
    if (!rights.ok)
        refuse(rights.message);
}

// Each button's reason is picked in this order: missing role right gives notPermittedText, then no
// focused user gives the select message, then a target the actor may not edit gives
// notAllowedText, otherwise empty. For example, an actor without Block on an editable user gets
// notPermittedText for Block. Block also refuses the actor's own account, and region rights refuse
// the actor's own regions unless the role has ChangeRegion, matching UsersLogic::setRegionRight.
void TfrmUsers::updateControls()
{
    const UserButtons buttons = m_logic ? m_logic->buttons() : UserButtons();
    const bool focused = m_targetId > 0;
    const bool editable = focused && m_targetEditable;
    // Reads the dataset's current row; focused implies that row exists.
    const bool blocked = focused && m_md.dbUsers->value(QStringLiteral("block")).toInt() != 0;
    btnBlock->setText(blocked ? QStringLiteral("De-Block User (activate)") : QStringLiteral("Block User (de-activate)"));
    // A disabled button says why when it is clicked.
    const QString noUser = QStringLiteral("Please select a user first.");
    const QString whyNot = !focused ? noUser : !editable ? notAllowedText() : QString();
    const auto reason = [&](UserButton needed) {
        return !buttons.testFlag(needed) ? notPermittedText() : whyNot;
    };
    m_passwordReason->setReason(reason(UserButton::ChangePassword));
    QString blockReason = reason(UserButton::Block);
    if (blockReason.isEmpty() && m_targetId == m_actor.id)
        blockReason = ownBlockText();
    m_blockReason->setReason(blockReason);
    m_regionReason->setReason(reason(UserButton::ChangeRegion));
    m_userTypeReason->setReason(reason(UserButton::ChangeUsertype));
    const bool ownRegions = m_targetId == m_actor.id && !buttons.testFlag(UserButton::ChangeRegion);
    m_regionRightsReason = reason(UserButton::RegionRights);
    if (m_regionRightsReason.isEmpty() && ownRegions)
        m_regionRightsReason = ownRegionsText();
    // The region grid is read-only exactly when a reason exists, and that reason is what the click
    // handler in build shows.
    m_regionModel->setReadOnly(!m_regionRightsReason.isEmpty());
    // The address grid has no reason text; it needs an editable target and EditGrid.
    m_addressModel->setReadOnly(!(editable && buttons.testFlag(UserButton::EditGrid)));
}

void TfrmUsers::refuse(const QString &text)
{
    ui::ShowMessageDialog(this, text);
}

// The id is read first, because a focus change during refreshRecord runs refreshSidePanels and
// overwrites m_targetId.
void TfrmUsers::reloadFocusedUser()
{
    const int id = m_targetId;
    m_md.dbUsers->refreshRecord();
    // A row the search no longer finds is gone; the new focus did its own refresh.
    if (focusedUserId() == id)
        refreshSidePanels();
}

// Writes only to the current row of the focused user and returns true only when the logic stored
// the value.
bool TfrmUsers::writeUserField(int row, const QString &field, const QVariant &value)
{
    bool stored = false;
    guarded([&] {
        const int id = focusedUserId();
        if (!m_logic || id <= 0 || row != m_md.dbUsers->recNo())
            return;
        // What the grid shows: stored only while the column still holds it.
        const QVariant read = m_md.dbUsers->value(field);
        // The value read from the dataset before the edit goes along so the logic can refuse if
        // the row changed meanwhile; in that case the row is reloaded to show what is stored now.
        ActionResult result;
        if (field == QLatin1String("username"))
            result = m_logic->changeUsername(id, value.toString(), read);
        else if (field == regionField)
            result = m_logic->changeHomeRegion(id, value.toInt(), read);
        else if (field == roleField)
            result = m_logic->changeRole(id, value.toString(), read);
        else
            result = changeUserDetail(*m_md.MyConnection, *m_logic, id, field, value, read);
        // Every outcome closes an opened region or role column, so the next edit there needs the
        // button again.
        m_openColumn = OpenColumn::None;
        if (!result) {
            refuse(result.message);
            if (result.message == userChangedMeanwhileText())
                reloadFocusedUser();
            return;
        }
        stored = true;
        // After a stored change the row is re-read, so the grid shows the stored value, which may
        // differ from the typed one, such as a trimmed login.
        reloadFocusedUser();
    });
    return stored;
}

// Handles data::DataError itself: the pending edit is cancelled so the address dataset is not left
// mid-edit, and the error text is shown.
bool TfrmUsers::writeAddressField(const QString &field, const QVariant &value)
{
    if (!m_logic || m_targetId <= 0)
        return false;
    data::Dataset *address = m_md.dbAddressFrom;
    try {
        // Authority may have changed since the user was focused.
        const auto target = loadAccount(*m_md.MyConnection, m_targetId);
        if (!target || !m_logic->canEdit(*target)) {
            refuse(target ? notAllowedText() : userUnreadableText());
            return false;
        }
        QVariant stored = value;
        if (field == QLatin1String("middle_name") && value.toString().isEmpty())
            stored = QStringLiteral("");  // the contact name is built from it; never NULL
        address->setValue(field, stored);
        address->post();
        return true;
    } catch (const data::DataError &e) {
        // An error from cancel is swallowed so the original error is the one reported.
        try {
            address->cancel();
        } catch (const data::DataError &) {
        }
        refuse(e.message());
        return false;
    }
}

// On failure the stored rights are read back so the boxes return to the stored state; on success
// the list from the logic is shown and the users row is re-read.
void TfrmUsers::changeRegionRight(int regionId, RegionRightKind kind, bool on)
{
    guarded([&] {
        const int id = focusedUserId();
        if (!m_logic || id <= 0)
            return;
        const RegionRights rights = m_logic->setRegionRight(id, regionId, kind, on);
        if (!rights.ok) {
            refuse(rights.message);
            const RegionRights stored = m_logic->regionRights(id);
            m_regionModel->setRights(stored.ok ? stored.rows : QList<RegionRight>());
            return;
        }
        m_regionModel->setRights(rights.rows);
        m_md.dbUsers->refreshRecord();
    });
}

void TfrmUsers::SearchEditChange()
{
    // Restarting a running single-shot timer postpones the search by another 300 ms.
    SlowSearchTimer->start();
}

// Whitespace is trimmed, so "  ann " searches for "ann" and blank text clears the filter. The
// typed text becomes one contains pattern with Wildcards::Literal and is bound to three
// parameters, one per OR branch, so a match in name, login or email keeps a user.
void TfrmUsers::SlowSearchTimerTimer()
{
    guarded([this] {
        const QString text = SearchEdit->text().trimmed();
        if (text.isEmpty()) {
            m_md.dbUsers->clearFilter();
            return;
        }
        using namespace data::LikePattern;
        const QString pattern = contains(text, Wildcards::Literal);
        m_md.dbUsers->setFilter(QStringLiteral("(%1 OR %2 OR %3)")
                                    .arg(condition(QStringLiteral("name"), QStringLiteral("name")),
                                         condition(QStringLiteral("username"), QStringLiteral("login")),
                                         condition(QStringLiteral("email"), QStringLiteral("email"))),
                                {{QStringLiteral("name"), pattern},
                                 {QStringLiteral("login"), pattern},
                                 {QStringLiteral("email"), pattern}});
    });
}

// Nothing focused returns without a message; this also runs right after a user is added.
void TfrmUsers::btnPasswordClick()
{
    if (focusedUserId() <= 0)
        return;
    if (!m_targetEditable) {
        refuse(notAllowedText());
        return;
    }
    ShowPasswordDialog(this);
}

void TfrmUsers::btnBlockClick()
{
    guarded([this] {
        const int id = focusedUserId();
        if (!m_logic || id <= 0)
            return;
        // The block value the grid shows goes along so the logic can detect a change made
        // meanwhile.
        const ActionResult result = m_logic->toggleBlock(id, m_md.dbUsers->value(QStringLiteral("block")));
        if (!result) {
            refuse(result.message);
            if (result.message == userChangedMeanwhileText())
                reloadFocusedUser();
            return;
        }
        reloadFocusedUser();
    });
}

// The search is cleared with signals blocked so textChanged does not restart the timer, a pending
// search is stopped, and the filter is cleared before asking, so the new user can be located after
// adding. Answering no leaves the unfiltered list. The locate moves the current row, which
// refreshes the side panels, and the password dialog follows only when that locate succeeded.
void TfrmUsers::btnAddClick()
{
    bool added = false;
    guarded([&] {
        if (!m_logic)
            return;
        {
            const QSignalBlocker blocker(SearchEdit);
            SearchEdit->clear();
        }
        SlowSearchTimer->stop();
        m_md.dbUsers->clearFilter();
        if (!ui::AskYesNo(this, QStringLiteral("Are you sure you want to add a new User ?"), 1))
            return;
        const ActionResult result = m_logic->addUser();
        if (!result) {
            refuse(result.message);
            return;
        }
        m_md.dbUsers->refresh();
        added = m_md.dbUsers->locate(idField, result.value);
    });
    // The new user gets a password at once.
    if (added)
        btnPasswordClick();
}

// The role right is checked before editability, so an actor lacking it gets notPermittedText even
// for a non-editable user. m_openColumn is set before edit() so the model's editability callback
// admits the cell.
void TfrmUsers::openColumn(OpenColumn which, const QString &field)
{
    if (!m_logic || focusedUserId() <= 0)
        return;
    const UserButton needed = which == OpenColumn::Region ? UserButton::ChangeRegion : UserButton::ChangeUsertype;
    if (!m_logic->buttons().testFlag(needed)) {
        refuse(notPermittedText());
        return;
    }
    if (!m_targetEditable) {
        refuse(notAllowedText());
        return;
    }
    m_openColumn = which;
    const QModelIndex index = m_userModel->index(m_md.dbUsers->recNo(), m_userModel->columnOf(field));
    UserGrid->setFocus();
    UserGrid->setCurrentIndex(index);
    UserGrid->edit(index);
}

void TfrmUsers::btnRegionClick()
{
    openColumn(OpenColumn::Region, regionField);
}

void TfrmUsers::btnUserTypeClick()
{
    openColumn(OpenColumn::Role, roleField);
}

void TfrmUsers::btnExportClick()
{
    // Checked again here although the button is hidden without the Export right.
    if (!m_logic || !m_logic->buttons().testFlag(UserButton::Export)) {
        refuse(notPermittedText());
        return;
    }
    const ui::XlsxExportResult result = ui::saveToExcel(this, *m_userModel, QStringLiteral("Users"));
    // A cancelled save shows nothing; only a real failure is reported.
    if (!result && !result.cancelled)
        refuse(result.error);
}

} // namespace admin
