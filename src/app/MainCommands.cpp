// The main window's commands: menu items, buttons, function keys, the tab
// openers, the region change and Exit.
#include "app/MainForm.h"

#include "admin/OptionsDialog.h"
#include "app/DesktopHooks.h"
#include "app/OpenerTable.h"
#include "app/RegionChange.h"
#include "app/RepairCommand.h"
#include "app/TabManager.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "requests/ProductRequestDialog.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ProductMenu.h"
#include "ui/common/QelFrame.h"
#include "ui/common/RegionDialog.h"
#include "ui/common/ThemeRule.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>

namespace app {

namespace {
void tellDataError(const data::DataError &e)
{
    platform::plainMessage(e.message());
}
} // namespace

// Dispatches a command by its object name, and Info1 does nothing. Names without a special case go
// to openScreen and its opener table. Hooks such as showOptionsDialog are used instead of the
// built-in dialogs when they are set.
void TMainForm::runCommand(const QString &name)
{
    if (name == u"Info1")
        return;
    if (name == u"PrinterSetup1")
        showPrinterSetup(this);
    else if (name == u"Options1") {
        if (showOptionsDialog)
            showOptionsDialog();
        else
            admin::ShowOptionsDialog(this, editionCode(),
                                     {[this](bool hidden) { setMainMenuVisible(!hidden); },
                                      [this](bool hidden) { setTabHeadersVisible(!hidden); }});
    } else if (name == u"Exit1")
        ExitCommand();
    else if (name == u"Createnew1")
        openShop();
    else if (name == u"Addresses2")
        openAddresses();
    else if (name == u"NewProductSKURequestsandstatuses1")
        NewProductSKURequestsandstatuses1Click();
    else if (name == u"RepopulateContacts1") {
        if (data::TMainData *md = data::TMainData::instance())
            RepopulateContacts(*md);
    } else if (name == u"Help1")
        Fk1Execute();
    else
        openScreen(name);
}

// F1 and F5 are handled by the window itself. Keys 2 to 4 and 6 to 12 go to the active tab's frame
// with the FK action as sender, and nothing happens without an active frame.
void TMainForm::functionKey(int n)
{
    QAction *sender = command(QStringLiteral("FK%1").arg(n));
    if (n == 1) {
        Fk1Execute();
        return;
    }
    if (n == 5) {
        Fk5Execute(sender);
        return;
    }
    ui::TfrmQelFrame *frame = activeFrame();
    if (!frame)
        return;
    switch (n) {
    case 2: frame->ActionFk2(sender); break;
    case 3: frame->ActionFk3(sender); break;
    case 4: frame->ActionFk4(sender); break;
    case 6: frame->ActionFk6(sender); break;
    case 7: frame->ActionFk7(sender); break;
    case 8: frame->ActionFk8(sender); break;
    case 9: frame->ActionFk9(sender); break;
    case 10: frame->ActionFk10(sender); break;
    case 11: frame->ActionFk11(sender); break;
    case 12: frame->ActionFk12(sender); break;
    default: break;
    }
}

void TMainForm::openScreen(const QString &commandName)
{
    const std::optional<ScreenOpener> opener = screenOpener(commandName);
    if (!opener || !opener->create)
        return;
    if (ExistTab(opener->key))
        return;
    try {
        if (opener->prepare && !opener->prepare(this))
            return;
    } catch (const data::DataError &e) {
        tellDataError(e);
        return;
    }
    // The page belongs to this method until a T step hands it to the tab control. Every exit after
    // this line deletes the page or closes its tab.
    auto *page = new QWidget;
    ui::TfrmQelFrame *frame = opener->create(page);
    if (!frame) {
        delete page;
        return;
    }
    for (const QChar step : opener->steps) {
        if (step == u'T') {
            TabUnique(opener->title, opener->key, frame, page);
        } else if (step == u'G') {
            if (auto *panel = frame->findChild<ui::GradientPanel *>(QStringLiteral("Panel"))) {
                const auto [start, stop] = ui::gradientColors(m_theme, ui::GradientKind::Ordinary);
                panel->setColors(start, stop);
            }
        } else if (step == u'I') {
            try {
                frame->Initialize();
            } catch (const data::DataError &e) {
                // A screen that could not read its data is not left open as if it worked.
                tellDataError(e);
                // A page already added as a tab is made current first, so closeActive closes this
                // page and not another.
                if (m_pageControl->indexOf(page) >= 0) {
                    m_pageControl->setCurrentWidget(page);
                    m_tabs->closeActive(this);
                } else {
                    delete page;
                }
                return;
            }
        }
    }
    if (m_pageControl->indexOf(page) < 0)
        delete page;  // an opener without a T step has nothing to show
}

// Returns whether a region above zero is set, asking for one when not. With the shortcut and
// exactly one selector entry, that entry is picked without a dialog. Otherwise the region dialog,
// or its hook, runs, and its choice reaches RegionSelectedChange.
bool TMainForm::needRegion(bool oneEntryShortcut)
{
    if (m_region < 1) {
        if (oneEntryShortcut && m_regionSelected->count() == 1) {
            m_regionSelected->setCurrentIndex(0);
            RegionSelectedChange();
        } else if (showRegionDialog) {
            showRegionDialog();
        } else {
            ui::ShowRegionDialog(m_regionSelected, [this] { RegionSelectedChange(); }, this);
        }
    }
    return m_region > 0;
}

void TMainForm::openShop()
{
    if (needRegion(true))
        openScreen(QStringLiteral("Createnew1"));
}

// Unlike openShop, a single entry is never picked without asking.
void TMainForm::openAddresses()
{
    if (needRegion(false))
        openScreen(QStringLiteral("Addresses2"));
}

// Maps the selector text to a region and a caption. An entry missing from the country table ends
// the program with exit code 0 after the message.
void TMainForm::RegionSelectedChange()
{
    data::TMainData *md = data::TMainData::instance();
    if (!md)
        return;
    const bool customerMode = m_edition.CustomerMode;
    RegionChangeResult r;
    try {
        r = applySelectorEntry(*md->dbCountry, m_regionSelected->currentText(), customerMode, windowTitle());
    } catch (const data::DataError &e) {
        tellDataError(e);
        return;
    }
    if (!r.found) {
        ui::ShowMessageDialog(this, customerMode ? QStringLiteral("Selected Customer not found, please contact support")
                                                 : QStringLiteral("Selected Country not found, please contact support"));
        platform::exitProgram(0);
    }
    setRegion(r.region);
    setWindowTitle(r.caption);
    // In customer mode the button pictures are reloaded for the new region once one is set.
    if (customerMode && m_region > 0)
        loadCustomerPictures();
}

void TMainForm::loadCustomerPictures()
{
    data::TMainData *md = data::TMainData::instance();
    try {
        // The parameters table opens on demand. With no row whose ID is the region, the pictures
        // stay as they are.
        if (!md->dbParameters->isOpen())
            md->dbParameters->open();
        if (!md->dbParameters->locate(QStringLiteral("ID"), m_region))
            return;
        loadButtonPictures(md->readLargeObjects(QStringLiteral("jos_qel_parameters"), buttonPictureColumns(), m_region));
    } catch (const data::DataError &e) {
        tellDataError(e);
    }
}

// Returns empty when there is no data module, or the user query is closed or has no rows, as after
// a failed login.
QString TMainForm::userFunction() const
{
    data::TMainData *md = data::TMainData::instance();
    if (!md || !md->qryUsers->isOpen() || md->qryUsers->isEmpty())
        return QString();
    return md->qryUsers->value(QStringLiteral("function")).toString();
}

void TMainForm::NewProductSKURequestsandstatuses1Click()
{
    const QString role = userFunction();
    // For these two roles, zero pending requests opens a new request directly instead of the list.
    // Other roles, or any pending request, open the list screen.
    if (role == u"Shopper Requests" || role == u"Region Manager") {
        data::TMainData &md = *data::TMainData::instance();
        int pending = 0;
        try {
            // Counted afresh: the product menu asks the same question.
            md.CheckProductRequest->setParamAndRequery(QStringLiteral("userid"),
                                                       md.qryUsers->value(QStringLiteral("id")));
            pending = md.CheckProductRequest->value(QStringLiteral("PENDING")).toInt();
        } catch (const data::DataError &e) {
            tellDataError(e);
            return;
        }
        if (pending == 0) {
            if (newProductRequest)
                newProductRequest();
            else
                requests::ExecuteProductRequestEdit(this, 0);
            return;
        }
    }
    openScreen(QStringLiteral("NewProductSKURequestsandstatuses1"));
}

void TMainForm::btnProductsClick()
{
    const QString role = userFunction();
    if (role == u"Limited Shopper" || role == u"Shopper NoStock") {
        ui::ShowMessageDialog(this, QStringLiteral("Sorry, restricted area."));
        return;
    }
    // A choice of 1 to 4 triggers the command at that position, so 2 triggers StockList1. Any
    // other value, including 0 after a data error, does nothing.
    static const char *const choices[] = {"Products1", "StockList1", "Top10products1", "ProductOrderdetail1"};
    int choice = 0;
    if (chooseProductOption) {
        choice = chooseProductOption();
    } else if (data::TMainData *md = data::TMainData::instance()) {
        try {
            ui::ProductMenuInput in = ui::ProductMenuInput::fromSession(*md, edition().ProductRequestsInMenu);
            in.productRequestCommand = [this] { NewProductSKURequestsandstatuses1Click(); };
            choice = ui::ChooseProductOption(this, in);
        } catch (const data::DataError &e) {
            tellDataError(e);
        }
    }
    if (choice >= 1 && choice <= 4)
        if (QAction *item = command(QString::fromLatin1(choices[choice - 1])))
            item->trigger();
}

void TMainForm::Fk1Execute()
{
    // The manual is the edition code plus ".PDF" in the current working directory. For example,
    // code "abc" gives "abc.PDF".
    const QString manual = QDir::current().filePath(editionCode() + QStringLiteral(".PDF"));
    if (QFileInfo::exists(manual)) {
        if (!openWithAssociatedProgram(manual))
            ui::ShowMessageDialog(this, QStringLiteral("Sorry, the manual could not be opened. "
                                                       "Is there a program to show PDF files?"));
    } else {
        ui::ShowMessageDialog(this, QStringLiteral("Sorry, manual could not be found."));
    }
}

void TMainForm::ExitCommand()
{
    data::TMainData *md = data::TMainData::instance();
    if (md && md->qryUsers->isOpen() && !md->qryUsers->isEmpty()) {
        const QString options = md->qryUsers->value(QStringLiteral("opties")).toString();
        // Exit asks first only when the fourth character of the user's opties is '1' and the open
        // cart has rows. Answering no keeps the program running.
        const bool askCart = options.size() >= 4 && options.at(3) == u'1';
        if (askCart && md->dbShoppingCart->isOpen() && md->dbShoppingCart->rowCount() > 0
            && !ui::AskYesNo(this, QStringLiteral("There are still items in your shoppingcart, do you still wish to exit ?"),
                             1))
            return;
    }
    // Tabs close one at a time. If a close leaves the count unchanged, a screen refused, and the
    // connection and window stay open.
    while (tabCount() > 0) {
        const int before = tabCount();
        m_tabs->closeActive(this);
        if (tabCount() == before)
            return;  // a screen kept its tab; the program stays
    }
    if (m_connection)
        m_connection->close();
    close();
}

// Requeries for the given country and returns external_stock, or 0 when no row comes back.
int TMainForm::CheckExternalStock(int Land)
{
    data::Dataset &q = *data::MainData().QryExternalStock;
    q.setParamAndRequery(QStringLiteral("Land"), Land);
    return q.isEmpty() ? 0 : q.value(QStringLiteral("external_stock")).toInt();
}

} // namespace app
