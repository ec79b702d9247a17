/*
 * Computes everything the main window needs once a user has logged in, and applies the named parts
 * of it to the window. runSessionSetUp reads the user row, the parameters row and its pictures,
 * and the region list, then returns a SessionResult. That result holds the pictures, emptied
 * captions, role effects, selector entries, caption and option flags. applyNamedParts then applies
 * the role effects and caption clearing by object name. buildSelector, sessionCaption and
 * optionEffects are separate pure steps.
 */
#include "app/SessionSetUp.h"

#include "app/PictureButton.h"
#include "data/Dataset.h"
#include "data/MainData.h"
#include "platform/Prompt.h"

#include <QAbstractButton>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

const QString Products = QStringLiteral("btnProducts");
const QString DefaultOpties = QStringLiteral("0100000000");
const QString ParametersTable = QStringLiteral("jos_qel_parameters");

void appendNew(QStringList &to, const QString &name)
{
    if (!to.contains(name))
        to << name;
}

// The position is 1-based: with flags "01", position 2 is '1'. A position past the end reads as
// unset.
bool flagSet(const QString &flags, int position)
{
    return position <= flags.size() && flags.at(position - 1) == QLatin1Char('1');
}

} // namespace

QString designCaption()
{
    return QStringLiteral(" 1.61.4 User  : ");
}

QString blockedAccountText()
{
    return QStringLiteral("Sorry your useraccount seems to be blocked,                "
                          "please contact your office for more information.");
}

QString demoCaptionSuffix()
{
    return QStringLiteral(" -   Demonstration-database    - ");
}

QString parametersInactiveText()
{
    return QStringLiteral("Niet actief....");
}

QString allRegionsEntry(bool customerMode)
{
    return customerMode ? QStringLiteral("All Customers") : QStringLiteral("All Regions");
}

QString multipleRegionsEntry(bool customerMode)
{
    return customerMode ? QStringLiteral("Multiple Customers") : QStringLiteral("Multiple Regions");
}

SelectorResult buildSelector(const QList<RegionEntry> &regionsByName, int homeRegion,
                             const QString &moreCountry, bool customerMode)
{
    SelectorResult r;
    r.Region = homeRegion;
    // Home region 0 sees every region. "All ..." is shown only when there is more than one region,
    // and there is no filter then.
    if (homeRegion == 0) {
        if (regionsByName.size() > 1)
            r.entries << allRegionsEntry(customerMode);
        for (const RegionEntry &e : regionsByName)
            r.entries << e.name;
        return r;
    }

    // A home region of -1 with more than one region shows "Multiple ..."; otherwise it falls
    // through and shows the first region's name, because no id matches -1.
    if (homeRegion == -1 && regionsByName.size() > 1) {
        r.entries << multipleRegionsEntry(customerMode);
    } else if (!regionsByName.isEmpty()) {
        // A home region that is gone shows the first region's name.
        QString name = regionsByName.first().name;
        for (const RegionEntry &e : regionsByName) {
            if (e.id == homeRegion) {
                name = e.name;
                break;
            }
        }
        r.entries << name;
    }
    // "0" means no extra regions. With "3,13" the list is ",3,13,": id 3 matches ",3," and id 1
    // matches nothing, because ",1," is not in it.
    if (moreCountry != u"0") {
        // Commas on both sides, so 3 is not found inside 13.
        const QString list = QLatin1Char(',') + moreCountry + QLatin1Char(',');
        for (const RegionEntry &e : regionsByName) {
            // The home region is already the first entry.
            if (e.id == homeRegion)
                continue;
            if (list.contains(QLatin1Char(',') + QString::number(e.id) + QLatin1Char(',')))
                r.entries << e.name;
        }
    }
    // The filter is the home region even when extra regions are listed, so -1 filters to id -1.
    r.countryFilter = homeRegion;
    return r;
}

QString sessionCaption(const CaptionParts &parts)
{
    // The region or customer tail appended here carries the marker that regionCaption later finds
    // and replaces when the selector changes.
    QString c = parts.loginTitle + designCaption() + parts.name;
    c += QStringLiteral("      function : ") + parts.function;
    if (parts.functionTwice)
        c += QStringLiteral("      function : ") + parts.function;
    if (parts.demo)
        c += demoCaptionSuffix();
    c += parts.customerMode ? QStringLiteral("      customer : ") : QStringLiteral("        region : ");
    c += parts.selectorText;
    return c;
}

OptionEffects optionEffects(const QVariant &opties, const QString &role)
{
    OptionEffects e;
    // A null value means the user has no options yet; the default is then written back to the user
    // row.
    e.writeDefault = opties.isNull();
    e.flags = e.writeDefault ? DefaultOpties : opties.toString();
    // With the default "0100000000", flag 1 is '0', so the menu bar stays unless the role contains
    // "Limited", and flag 2 is '1', so tab headers are hidden.
    e.menuBarHidden = flagSet(e.flags, 1) || roleHas(role, QStringLiteral("Limited"));
    e.tabHeadersHidden = flagSet(e.flags, 2);
    return e;
}

const QList<PictureSlot> &buttonPictureTable()
{
    // Each row pairs a button's object name with the parameter columns holding its normal and hot
    // pictures.
    static const QList<PictureSlot> table{
        {QStringLiteral("btnExit"), QStringLiteral("ExitButtonPicture"), QStringLiteral("HotExitButton")},
        {QStringLiteral("btnHelp"), QStringLiteral("HelpButtonPicture"), QStringLiteral("HotHelpButton")},
        {QStringLiteral("btnQuicklists"), QStringLiteral("QuickListButtonPicture"),
         QStringLiteral("HotQuickListButton")},
        {QStringLiteral("btnPrinterSetup"), QStringLiteral("PrinterButtonPicture"),
         QStringLiteral("HotPrinterButton")},
        {QStringLiteral("btnAddresses"), QStringLiteral("AddressButtonPicture"), QStringLiteral("HotAddressButton")},
        {QStringLiteral("btnCategories"), QStringLiteral("CategoriesButtonPicture"),
         QStringLiteral("HotCategoriesButton"), false},
        {QStringLiteral("btnOrders"), QStringLiteral("OrdersButtonPicture"), QStringLiteral("HotOrdersButton")},
        {QStringLiteral("btnOptions"), QStringLiteral("OptionsButtonPicture"), QStringLiteral("HotOptionsButton")},
        {QStringLiteral("btnUsers"), QStringLiteral("UserButtonPicture"), QStringLiteral("HotUserButton")},
        {QStringLiteral("btnShop"), QStringLiteral("ShopButtonPicture"), QStringLiteral("HotShopButton"), false},
        {Products, QStringLiteral("ProductsButtonPicture"), QStringLiteral("HotProductsButton")},
    };
    return table;
}

QList<ButtonPicture> picturesFromRow(const QHash<QString, QByteArray> &row, QStringList *captionsEmptied)
{
    QList<ButtonPicture> pictures;
    // A normal picture always empties its button's caption; a hot picture does so only when the
    // slot's hotClearsCaption flag is set.
    for (const PictureSlot &slot : buttonPictureTable()) {
        const QByteArray normal = row.value(slot.normalColumn);
        if (!normal.isEmpty()) {
            pictures << ButtonPicture{slot.button, false, normal};
            if (captionsEmptied)
                appendNew(*captionsEmptied, slot.button);
        }
        const QByteArray hot = row.value(slot.hotColumn);
        if (!hot.isEmpty()) {
            pictures << ButtonPicture{slot.button, true, hot};
            if (captionsEmptied && slot.hotClearsCaption)
                appendNew(*captionsEmptied, slot.button);
        }
    }
    return pictures;
}

QStringList pictureColumns()
{
    // OrderButtonPicture plus two columns for each of the 11 slots gives 23 columns, read in one
    // call.
    QStringList columns{QStringLiteral("OrderButtonPicture")};
    for (const PictureSlot &slot : buttonPictureTable())
        columns << slot.normalColumn << slot.hotColumn;
    return columns;
}

SessionResult runSessionSetUp(data::TMainData &data, const SessionInputs &inputs)
{
    SessionResult r;
    const EditionSettings &edition = inputs.edition;
    data::Dataset &users = *data.qryUsers;
    data::Dataset &parameters = *data.dbParameters;
    data::Dataset &country = *data.dbCountry;

    // 1. Keep-alive.
    if (inputs.keepAlive && !inputs.keepAlive->isActive())
        inputs.keepAlive->start();

    // 2. and 3. The user; a blocked account ends here.
    const QString name = users.value(QStringLiteral("name")).toString();
    const QString function = users.value(QStringLiteral("function")).toString();
    const int userId = users.value(QStringLiteral("id")).toInt();
    const int home = users.value(QStringLiteral("country_id")).toInt();
    // A block value of 1 shows the blocked-account message and calls exitProgram(1).
    if (users.value(QStringLiteral("block")).toInt() == 1) {
        platform::plainMessage(blockedAccountText());
        platform::exitProgram(1);
    }

    // 4. and 5. The parameters; the Products button from the first row.
    parameters.requery();
    parameters.first();
    // An empty parameters table yields no pictures, and every lookup below then returns an empty
    // byte array.
    const auto rowPictures = [&]() -> QHash<QString, QByteArray> {
        if (parameters.isEmpty())
            return {};
        return data.readLargeObjects(ParametersTable, pictureColumns(), parameters.value(QStringLiteral("ID")));
    };
    QHash<QString, QByteArray> pictures = rowPictures();
    // The Products button takes its normal picture from the OrderButtonPicture column of the first
    // parameters row; these entries come before those that picturesFromRow adds.
    r.pictures << ButtonPicture{Products, false, pictures.value(QStringLiteral("OrderButtonPicture"))}
               << ButtonPicture{Products, true, pictures.value(QStringLiteral("HotProductsButton"))};

    // 6. Per-customer catalogue: the home region's parameters row.
    if (edition.PerCustomerCatalogue && home > 0) {
        // Pictures are reread only when locate moves to a row other than the first, which avoids
        // reading the same large values twice.
        const QVariant before = parameters.value(QStringLiteral("ID"));
        if (parameters.locate(QStringLiteral("ID"), home) && parameters.value(QStringLiteral("ID")) != before)
            pictures = rowPictures();
    }

    // 7. and 8. Button pictures and captions.
    r.pictures << picturesFromRow(pictures, &r.captionsEmptied);
    // These three captions are emptied whether or not a picture was found; applyNamedParts still
    // keeps the caption of a PictureButton that has no picture.
    for (const QString &button : {QStringLiteral("btnOrders"), QStringLiteral("btnShop"), QStringLiteral("btnExit")})
        appendNew(r.captionsEmptied, button);

    // 9. Title position.
    r.titleStartLeft = edition.TitleStartLeft;

    // 10. to 12. Role tests.
    r.roles = roleEffects(function);

    // 13. The parameters must be there for every screen.
    if (!parameters.isOpen())
        parameters.open();
    // An empty table gets one refresh; if the dataset is still not open, the user is told that the
    // parameters are inactive.
    if (parameters.isEmpty())
        parameters.refresh();
    if (!parameters.isOpen())
        platform::plainMessage(parametersInactiveText());

    // 14. and 15. Regions and the selector.
    country.close();
    // The list is reopened unfiltered so that buildSelector sees every region, and only then
    // narrowed to the home region.
    country.clearFilter();
    country.open();
    QList<RegionEntry> regions;
    const int idColumn = country.fieldIndex(QStringLiteral("country_id"));
    const int nameColumn = country.fieldIndex(QStringLiteral("country_name"));
    for (int row = 0; row < country.rowCount(); ++row)
        regions << RegionEntry{country.value(row, idColumn).toInt(), country.value(row, nameColumn).toString()};
    const SelectorResult selector =
        buildSelector(regions, home, users.value(QStringLiteral("more_country")).toString(), edition.CustomerMode);
    // Home region 0 returns no filter, so the region list stays complete.
    if (selector.countryFilter)
        country.setFilter(QStringLiteral("country_id = :region"),
                          {{QStringLiteral("region"), *selector.countryFilter}});
    r.selectorEntries = selector.entries;
    r.selectorText = selector.text();
    r.Region = selector.Region;

    // 16. Caption.
    r.caption = sessionCaption({inputs.loginTitle, name, function, r.roles.functionTwice, edition.DemoDatabase,
                                r.selectorText, edition.CustomerMode});

    // 17. Customer administration: the selected customer's parameters row.
    if (edition.CustomerAdministration && r.Region != 0)
        parameters.locate(QStringLiteral("ID"), r.Region);

    // 18. Quicklists.
    data.dbQuickLists->close();
    // Quicklists are reopened with this user's id, and the items are requeried after them.
    data.dbQuickLists->setParam(QStringLiteral("user"), userId);
    data.dbQuickLists->open();
    data.dbQuickListItems->requery();

    // 19. Option flags.
    const OptionEffects options = optionEffects(users.value(QStringLiteral("opties")), function);
    // Only a null opties value is written back; an empty string stays as it is and sets no flags.
    if (options.writeDefault) {
        users.edit();
        users.setValue(QStringLiteral("opties"), options.flags);
        users.post();
        r.optiesWritten = true;
    }
    r.menuBarHidden = options.menuBarHidden;
    r.tabHeadersHidden = options.tabHeadersHidden;
    return r;
}

QStringList applyNamedParts(QWidget &mainWindow, const SessionResult &result)
{
    // Role effects come first, and the names missing from both steps are merged without
    // duplicates.
    QStringList missing = applyRoleEffects(mainWindow, result.roles);
    for (const QString &name : result.captionsEmptied) {
        const auto buttons = mainWindow.findChildren<QAbstractButton *>(name);
        if (buttons.isEmpty() && !missing.contains(name))
            missing << name;
        // Buttons that are not PictureButtons always lose their caption.
        for (QAbstractButton *b : buttons) {
            // A button without a picture keeps its caption, or it would show nothing.
            if (const auto *picture = qobject_cast<PictureButton *>(b); picture && picture->picture().isNull())
                continue;
            b->setText(QString());
        }
    }
    return missing;
}

} // namespace app
