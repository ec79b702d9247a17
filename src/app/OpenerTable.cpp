/*
 * Keeps one process-wide table that says how each menu command opens its work tab: its tab key,
 * title, steps, optional preparation and frame factory. builtIn lists the entries in menu order
 * with empty factories, and registerWorkScreens then fills in the factories of the screens that
 * exist. The public functions read or change that one shared list, and resetScreenOpeners rebuilds
 * it. Many factories find the main window only when they need it, through a QPointer to the page,
 * because a new page reaches its window only once it is on its tab.
 */
#include "app/OpenerTable.h"

#include "admin/UsersFrame.h"
#include "catalogue/ProductsFrame.h"
#include "catalogue/ProductDialogSessions.h"
#include "app/MainForm.h"
#include "app/RegionChange.h"
#include "catalogue/CategoriesFrame.h"
#include "catalogue/ChangeSkuDialog.h"
#include "catalogue/ReservationEditDialog.h"
#include "catalogue/CustomerFrame.h"
#include "data/DataError.h"
#include "data/MainData.h"
#include "data/Money.h"
#include "orders/AddressesFrame.h"
#include "orders/CheckOutFrame.h"
#include "orders/OrdersFrame.h"
#include "shop/QuickListsFrame.h"
#include "orders/ShipReservationFrame.h"
#include "shop/ShoppingCartFrame.h"
#include "platform/Prompt.h"
#include "reports/ExternalProductsFrame.h"
#include "reports/SpecialTablesFrame.h"
#include "requests/ProductRequestsFrame.h"
#include "reports/StockListFrame.h"
#include "reports/ProductOrderDetailFrame.h"
#include "reports/Top10Frame.h"
#include "ui/common/QelFrame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPointer>

namespace app {

namespace {

// This preparation always lets the tab open; any exception from open() is not caught here.
bool openProductRequests(QWidget *)
{
    data::TMainData::instance()->dbProductRequests->open();
    return true;
}

// A DataError from the conversion table shows a message and returns false, which stops the opener.
// The second dataset is opened only after the first succeeded, and its errors are not caught.
bool openSpecialTables(QWidget *)
{
    data::TMainData &md = *data::TMainData::instance();
    try {
        md.dbSKUConversie->open();
    } catch (const data::DataError &) {
        // Older shops have no conversion table at all.
        platform::plainMessage(QStringLiteral("Deze shop heeft (nog) geen SKU conversie tabel."));
        return false;
    }
    md.dbWardexSKU->open();
    return true;
}

// Only the create field changes. A command with no entry in the list leaves the list unchanged.
void put(QList<ScreenOpener> &table, const QString &command, FrameFactory factory)
{
    for (ScreenOpener &o : table)
        if (o.command == command)
            o.create = std::move(factory);
}

/// The edition of the main window that holds a tab page.
const EditionSettings *editionOf(QWidget *page)
{
    // window() gives the page's top-level widget. The result is null for a null page or a window
    // that is not a TMainForm.
    const auto *form = qobject_cast<TMainForm *>(page ? page->window() : nullptr);
    return form ? &form->edition() : nullptr;
}

/// The edition of the program's main window, also for a page that is not
/// on its tab yet.
const EditionSettings *programEdition(QWidget *page)
{
    if (const EditionSettings *edition = editionOf(page))
        return edition;
    // Falls back to the first TMainForm among the top-level widgets. It returns null when there is
    // none.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (const auto *form = qobject_cast<TMainForm *>(top))
            return &form->edition();
    }
    return nullptr;
}

/// What the order list reads of the main window, read when it needs it.
orders::OrdersSession ordersSession(TMainForm &form)
{
    // The edition switches and format are copied now, while region, money and openShipReservation
    // read the window each time they run. Through the QPointer, a destroyed window gives a default
    // region choice, plain moneyText formatting, and no action.
    orders::OrdersSession s;
    QPointer<TMainForm> window(&form);
    s.region = [window] {
        orders::RegionChoice choice;
        if (!window)
            return choice;
        choice.region = window->Region();
        // multipleEntry is true only when a selector exists and its current text classifies as
        // Multiple for the edition's CustomerMode.
        choice.multipleEntry = window->RegionSelected()
            && classifySelectorEntry(window->RegionSelected()->currentText(), window->edition().CustomerMode)
                   == SelectorEntry::Multiple;
        return choice;
    };
    s.externalPendingOrders = form.edition().ExternalPendingOrders;
    s.externalStockShipping = form.edition().ExternalStockShipping;
    s.checkExternalStock = [](int region) { return TMainForm::CheckExternalStock(region); };
    s.carriers = {form.edition().BpostTrackingAddress, form.edition().DpdTrackingAddress,
                  form.edition().UpsTrackingAddress};
    s.money = [window](double value) { return window ? window->currencyText(value) : data::moneyText(value); };
    s.format = form.FMT();
    // Triggering the menu action opens or activates the ship-reservation tab through this same
    // table.
    s.openShipReservation = [window] {
        if (QAction *item = window ? window->command(QStringLiteral("ShipReservation1")) : nullptr)
            item->trigger();
    };
    return s;
}

// --- Product editor and product creation, opened from the products tab ---

/// What the product dialogs read of the edition and the main window.
catalogue::CatalogueEdition catalogueEdition(const TMainForm &form)
{
    // Values are copied at call time. Since the dialogs call it each time they open, they see the
    // current form.
    const EditionSettings &edition = form.edition();
    catalogue::CatalogueEdition e;
    e.coverDownload = edition.CoverDownload;
    e.coverPictureAddress = edition.CoverPictureAddress;
    e.altNoProductPicture = edition.AltNoProductPicture;
    e.storeNoProductPicture = edition.StoreNoProductPicture;
    e.autoSkuNumbering = edition.AutoSkuNumbering;
    e.customerAdministration = edition.CustomerAdministration;
    e.noProduct = form.NoProduct();
    e.noProductAlt = form.NoProductAlt();
    return e;
}

/// "Edit" and "New Product" of the products tab open the product dialogs;
/// the session is read when they open, as the page reaches its window only
/// once it is on its tab.
void connectProductDialogs(catalogue::TfrmProducts *frame, QWidget *page)
{
    // If the page or the frame is gone, editProduct returns false and newProduct returns an empty
    // string without opening a dialog.
    const QPointer<QWidget> held(page);
    const QPointer<catalogue::TfrmProducts> products(frame);
    frame->editProduct = [held, products](const QString &sku, bool newMode) {
        auto *form = qobject_cast<TMainForm *>(held ? held->window() : nullptr);
        if (!form || !products)
            return false;
        return catalogue::ExecuteProductEdit(
            products, catalogue::productEditSession(data::MainData(), catalogueEdition(*form)), sku, newMode);
    };
    frame->newProduct = [held, products]() -> QString {
        auto *form = qobject_cast<TMainForm *>(held ? held->window() : nullptr);
        if (!form || !products)
            return QString();
        // A missing selector passes an empty selector text.
        const QString selector = form->RegionSelected() ? form->RegionSelected()->currentText() : QString();
        return catalogue::ExecuteNewProduct(
            products, catalogue::newProductSession(data::MainData(), catalogueEdition(*form), selector, form->Region()));
    };
}

/// The screens that exist register their frame here, one line each.
void registerWorkScreens(QList<ScreenOpener> &t)
{
    put(t, QStringLiteral("Createnew1"), [](QWidget *page) { return new orders::TfrmShoppingCart(page); });
    put(t, QStringLiteral("Users1"), [](QWidget *page) {
        auto *frame = new admin::TfrmUsers(page);
        // programEdition also works before the page is on its tab. With no main window at all, the
        // frame keeps its default setting.
        if (const EditionSettings *edition = programEdition(page))
            frame->setCustomerAdministration(edition->CustomerAdministration);
        return frame;
    });
    put(t, QStringLiteral("SearchOrders1"), [](QWidget *page) {
        auto *frame = new orders::TfrmOrders(page);
        // The page reaches its main window only once it is on its tab.
        frame->setSessionSource([page = QPointer<QWidget>(page)] {
            auto *form = qobject_cast<TMainForm *>(page ? page->window() : nullptr);
            return form ? ordersSession(*form) : orders::OrdersSession();
        });
        return frame;
    });
    put(t, QStringLiteral("Addresses2"), [](QWidget *page) {
        auto *frame = new orders::TfrmAddresses(page);
        // The page has no parent yet while its frame is made.
        auto *form = qobject_cast<TMainForm *>(page ? page->window() : nullptr);
        // The check inside the loop keeps the first TMainForm found, so later windows never
        // replace it.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!form)
                form = qobject_cast<TMainForm *>(top);
        if (form) {
            // Region and switches are read once, at creation; a later region change does not reach
            // this frame.
            frame->setRegion(form->Region());
            frame->setEditionSwitches(form->edition().HideSenderComment, form->edition().ExternalWarehouseTransfer);
            QPointer<TMainForm> window(form);
            QPointer<orders::TfrmAddresses> addresses(frame);
            // "Next": open or activate the checkout, then hand it the chosen address.
            frame->setCheckOutCommand([window, addresses] {
                if (!window || !addresses)
                    return;
                if (QAction *checkOut = window->command(QStringLiteral("CheckOut1")))
                    checkOut->trigger();
                // Also when the checkout was open already: it takes the new address.
                if (auto *checkOut = qobject_cast<orders::TfrmCheckOut *>(window->activeFrame()))
                    checkOut->setDeliveryAddress(addresses->chosenAddressId());
            });
        }
        return frame;
    });
    put(t, QStringLiteral("Quicklists1"), [](QWidget *page) { return new orders::TfrmQuickLists(page); });
    put(t, QStringLiteral("CheckOut1"), [](QWidget *page) { return new orders::TfrmCheckOut(page); });
    put(t, QStringLiteral("ShipReservation1"), [](QWidget *page) { return new orders::TfrmShipReservation(page); });
    put(t, QStringLiteral("Externalproductsreport1"),
        [](QWidget *page) { return new reports::TfrmExternalProductsreport(page); });
    put(t, QStringLiteral("SKUconversionlist1"), [](QWidget *page) { return new reports::TfrmSKUConversion(page); });
    // Products: the main window's region, edition switches and placeholder picture.
    put(t, QStringLiteral("Products1"), [](QWidget *page) {
        auto *frame = new catalogue::TfrmProducts(page);
        frame->setSessionSource([page = QPointer<QWidget>(page)] {
            catalogue::ProductsSession s;
            auto *form = qobject_cast<TMainForm *>(page ? page->window() : nullptr);
            if (!form)
                return s;
            const EditionSettings &edition = form->edition();
            s.region = form->Region();
            s.customerAdministration = edition.CustomerAdministration;
            s.perCustomerCatalogue = edition.PerCustomerCatalogue;
            s.showReservedStock = edition.ShowReservedStock;
            // The alternative placeholder is used only when AltNoProductPicture is set and
            // StoreNoProductPicture is not.
            s.placeholder = edition.AltNoProductPicture && !edition.StoreNoProductPicture ? form->NoProductAlt()
                                                                                           : form->NoProduct();
            return s;
        });
        connectProductDialogs(frame, page);
        // Its "Rename SKU" and "Change Reservations" dialogs.
        QPointer<catalogue::TfrmProducts> products(frame);
        // With no edition found, customer administration counts as off for the rename dialog.
        frame->renameSku = [products, page = QPointer<QWidget>(page)](const QString &sku,
                                                                      const QString &shortDescription) {
            const EditionSettings *edition = programEdition(page);
            return catalogue::ExecuteChangeSKU(products, sku, shortDescription,
                                               edition && edition->CustomerAdministration);
        };
        frame->changeReservations = [products](const QString &sku, const QString &name) {
            return catalogue::EditStockReservations(products, sku, name);
        };
        return frame;
    });
    // Customers and region parameters.
    put(t, QStringLiteral("CustomerDetails1"), [](QWidget *page) {
        auto *frame = new catalogue::TfrmCustomer(page);
        if (const EditionSettings *edition = programEdition(page))
            frame->setCustomerAdministration(edition->CustomerAdministration);
        return frame;
    });
    // Categories per region: the selector as it stands when the tab opens.
    put(t, QStringLiteral("Categories1"), [](QWidget *page) {
        auto *frame = new catalogue::TfrmCategories(page);
        catalogue::CategoriesSession session;
        if (const EditionSettings *edition = programEdition(page)) {
            session.perCustomerCatalogue = edition->PerCustomerCatalogue;
            session.customerAdministration = edition->CustomerAdministration;
        }
        // Takes the selector of the first TMainForm that has one. Its entries and current text are
        // copied once, when the tab is made, so later selector changes are not seen.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            const auto *form = qobject_cast<TMainForm *>(top);
            if (!form || !form->RegionSelected())
                continue;
            for (int i = 0; i < form->RegionSelected()->count(); ++i)
                session.selectorEntries << form->RegionSelected()->itemText(i);
            session.selectorText = form->RegionSelected()->currentText();
            break;
        }
        frame->setSession(session);
        return frame;
    });
    // Requests for new products.
    put(t, QStringLiteral("NewProductSKURequestsandstatuses1"),
        [](QWidget *page) { return new requests::TfrmProductRequests(page); });
    // The stock list reads the main window's region and the edition's pivot switches.
    put(t, QStringLiteral("StockList1"), [](QWidget *page) {
        auto *frame = new reports::TfrmStockList(page);
        frame->setSessionSource([page = QPointer<QWidget>(page)] {
            reports::StockListSession s;
            if (auto *form = qobject_cast<TMainForm *>(page ? page->window() : nullptr)) {
                s.selectedRegion = form->Region();
                s.regionStockPivot = form->edition().RegionStockPivot;
                s.extendedStockPivot = form->edition().ExtendedStockPivot;
            }
            return s;
        });
        return frame;
    });
    // Product ranking and product-order detail reports.
    put(t, QStringLiteral("Top10products1"), [](QWidget *page) { return new reports::TfrmTop10(page); });
    put(t, QStringLiteral("ProductOrderdetail1"),
        [](QWidget *page) { return new reports::TfrmProductOrderDetail(page); });
}

QList<ScreenOpener> builtIn()
{
    // Each entry holds the command, key, title, steps, factory and preparation. CheckOut1 and
    // ShipReservation1 share the key Overview, so they share one tab. "GTI" paints before placing
    // the frame, "TIG" initialises before painting, and "TI" skips the gradient.
    QList<ScreenOpener> t{
        {QStringLiteral("Createnew1"), QStringLiteral("ShoppingCart"), QStringLiteral("ShoppingCart"),
         QStringLiteral("TGI"), {}, {}},
        {QStringLiteral("SearchOrders1"), QStringLiteral("Orders"), QStringLiteral("Orders"), QStringLiteral("TGI"), {}, {}},
        {QStringLiteral("Quicklists1"), QStringLiteral("QuickLists"), QStringLiteral("QuickLists"), QStringLiteral("TGI"),
         {}, {}},
        // The checkout and the ship-reservation screen share one tab.
        {QStringLiteral("CheckOut1"), QStringLiteral("Overview"), QStringLiteral("Overview"), QStringLiteral("TGI"), {}, {}},
        {QStringLiteral("ShipReservation1"), QStringLiteral("Overview"), QStringLiteral("Overview"),
         QStringLiteral("TGI"), {}, {}},
        {QStringLiteral("StockList1"), QStringLiteral("StockList"), QStringLiteral("StockList"), QStringLiteral("GTI"),
         {}, {}},
        {QStringLiteral("Top10products1"), QStringLiteral("Top10"), QStringLiteral("Top 10 Products"),
         QStringLiteral("TGI"), {}, {}},
        {QStringLiteral("ProductOrderdetail1"), QStringLiteral("ProductOrderDetail"),
         QStringLiteral("ProductOrderDetail"), QStringLiteral("GTI"), {}, {}},
        {QStringLiteral("NewProductSKURequestsandstatuses1"), QStringLiteral("ProductRequests"),
         QStringLiteral("ProductRequests"), QStringLiteral("TGI"), {}, openProductRequests},
        // The addresses screen is initialised before it is painted.
        {QStringLiteral("Addresses2"), QStringLiteral("Addresses"), QStringLiteral("Addresses"), QStringLiteral("TIG"),
         {}, {}},
        {QStringLiteral("Categories1"), QStringLiteral("Categories"), QStringLiteral("Categories"),
         QStringLiteral("TGI"), {}, {}},
        {QStringLiteral("Users1"), QStringLiteral("Users"), QStringLiteral("Users"), QStringLiteral("TGI"), {}, {}},
        {QStringLiteral("Products1"), QStringLiteral("Products"), QStringLiteral("Products"), QStringLiteral("TGI"), {}, {}},
        {QStringLiteral("SKUconversionlist1"), QStringLiteral("SKUConversion"), QStringLiteral("Wardex Conversion Table"),
         QStringLiteral("TGI"), {}, openSpecialTables},
        // These two keep their own colours.
        {QStringLiteral("CustomerDetails1"), QStringLiteral("Customer"), QStringLiteral("Customer"), QStringLiteral("TI"),
         {}, {}},
        {QStringLiteral("Externalproductsreport1"), QStringLiteral("ExternalProductsReport"),
         QStringLiteral("External Products Report"), QStringLiteral("TI"), {}, {}},
    };
    // Must run after the list is built, because put only fills entries that already exist.
    registerWorkScreens(t);
    return t;
}

QList<ScreenOpener> &table()
{
    // Built once, on first call, and shared by every function below. Changes made through them
    // last until resetScreenOpeners.
    static QList<ScreenOpener> t = builtIn();
    return t;
}

} // namespace

// Returns a copy of the first entry with the command. An entry with an empty factory is still
// returned.
std::optional<ScreenOpener> screenOpener(const QString &command)
{
    for (const ScreenOpener &o : table())
        if (o.command == command)
            return o;
    return std::nullopt;
}

QList<ScreenOpener> screenOpeners()
{
    // Returns a copy, so changes to it do not reach the table.
    return table();
}

// Does nothing for a command that has no entry.
void setScreenFactory(const QString &command, FrameFactory factory)
{
    for (ScreenOpener &o : table())
        if (o.command == command)
            o.create = std::move(factory);
}

// Replaces the first entry with the same command, or else appends the new one after the
// menu-ordered entries.
void registerScreen(const ScreenOpener &opener)
{
    for (ScreenOpener &o : table()) {
        if (o.command == opener.command) {
            o = opener;
            return;
        }
    }
    table().append(opener);
}

void resetScreenOpeners()
{
    // Drops every factory and opener registered since, tests' ones included.
    table() = builtIn();
}

} // namespace app
