/*
 * Defines the fixed layout of the parameters grid and the writes that create a customer. buildRows
 * lists jos_qel_parameters columns in display order with caption, editor kind, hint, picture
 * height and, for list rows, J/N choices; parameterRows builds that list once and hands out the
 * same copy. choiceCaption and choiceLetter translate between stored letters and shown captions.
 * CustomerLogic::addCustomer runs four statements inside one data::Transaction before
 * admin::finishChange, and focusParameters moves a parameters dataset to a region's row.
 */
#include "catalogue/CustomerLogic.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/ErrorText.h"

namespace catalogue {

namespace {

// %1 receives the plain error text of the failed statement, or a short reason of its own.
const QString notStoredText = QStringLiteral("The new customer was not stored: %1");

// Every list row stores J for its first choice and N for its second; yesNo("Ja", "Nee") shows Ja
// for J.
QList<ParameterChoice> yesNo(const QString &yes, const QString &no)
{
    return {{yes, QStringLiteral("J")}, {no, QStringLiteral("N")}};
}

// Rows are appended in the order the grid shows them, so moving an append moves that row on
// screen.
QList<ParameterRow> buildRows()
{
    using E = ParameterEditor;
    // Fields follow ParameterRow: caption, column, editor, hint, height, choices; ID is read-only
    // because addCustomer sets it to the region id.
    QList<ParameterRow> rows{
        {QStringLiteral("ID"), QStringLiteral("ID"), E::ReadOnly, {}, 0, {}},
        {QStringLiteral("klantNaam"), QStringLiteral("klantNaam"), E::Text, {}, 0, {}},
        {QStringLiteral("Wardex Customer nr."), QStringLiteral("ExtNo"), E::Text, QStringLiteral("Klantnummer in Wardex"),
         0, {}},
        {QStringLiteral("IdNr"), QStringLiteral("IdNr"), E::Text, {}, 0, {}},
        {QStringLiteral("Logo"), QStringLiteral("Logo"), E::Picture,
         QStringLiteral("Logo wat in mails en op rapporten komt"), 150, {}},
        {QStringLiteral("CompanyUserEmail"), QStringLiteral("CompanyUserEmail"), E::Text, {}, 0, {}},
        {QStringLiteral("KestoOrderEmail"), QStringLiteral("KestoOrderEmail"), E::Text,
         QStringLiteral("Email adres bij Kesto waar copy van alle verzonden mails naar toe gaan"), 0, {}},
        {QStringLiteral("ReportNaam"), QStringLiteral("ReportNaam"), E::Text,
         QStringLiteral("Naam die boven de Rapporten in Orderscherm komen"), 0, {}},
    };
    // ordinal.at(i - 1) picks "1e" for i = 1, so i = 2 yields ReportLine2 with a hint starting
    // "2e".
    const QStringList ordinal{QStringLiteral("1e"), QStringLiteral("2e"), QStringLiteral("3e")};
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("ReportLine%1").arg(i);
        rows.append({name, name, E::Text,
                     ordinal.at(i - 1) + QStringLiteral(" extra regel bij Rapporten in het orderscherm"), 0, {}});
    }
    // Caption and column differ here: "Product extra veld 3" edits Vrijveld3, and "Extra Admin
    // veld 2" below edits AdminVeld2.
    for (int i = 1; i <= 8; ++i)
        rows.append({QStringLiteral("Product extra veld %1").arg(i), QStringLiteral("Vrijveld%1").arg(i), E::Text, {}, 0,
                     {}});
    for (int i = 1; i <= 5; ++i)
        rows.append({QStringLiteral("Extra Admin veld %1").arg(i), QStringLiteral("AdminVeld%1").arg(i), E::Text, {},
                     0, {}});
    rows.append({QStringLiteral("Toon CustomerRef"), QStringLiteral("ToonCustomerRef"), E::List,
                 QStringLiteral("Toon de Customer Ref bij de checkout en bij het order overzicht"), 0,
                 yesNo(QStringLiteral("Ja"), QStringLiteral("Nee"))});

    const QList<std::pair<QString, QString>> pictures{
        {QStringLiteral("Oud plaatje Producten"), QStringLiteral("OrderButtonPicture")},
        {QStringLiteral("Producten Knop"), QStringLiteral("ProductsButtonPicture")},
        {QStringLiteral("Producten Knop HOT"), QStringLiteral("HotProductsButton")},
        {QStringLiteral("Shop Knop"), QStringLiteral("ShopButtonPicture")},
        {QStringLiteral("Shop Knop HOT"), QStringLiteral("HotShopButton")},
        {QStringLiteral("Orders Knop"), QStringLiteral("OrdersButtonPicture")},
        {QStringLiteral("Orders Knop HOT"), QStringLiteral("HotOrdersButton")},
        {QStringLiteral("Exit Knop"), QStringLiteral("ExitButtonPicture")},
        {QStringLiteral("Exit Knop HOT"), QStringLiteral("HotExitButton")},
        {QStringLiteral("Help Knop"), QStringLiteral("HelpButtonPicture")},
        {QStringLiteral("Help Knop HOT"), QStringLiteral("HotHelpButton")},
        {QStringLiteral("Opties Knop"), QStringLiteral("OptionsButtonPicture")},
        {QStringLiteral("Opties Knop HOT"), QStringLiteral("HotOptionsButton")},
        {QStringLiteral("PrinterSetup Knop"), QStringLiteral("PrinterButtonPicture")},
        {QStringLiteral("PrinterSetup Knop HOT"), QStringLiteral("HotPrinterButton")},
        {QStringLiteral("QuickLists Knop"), QStringLiteral("QuickListButtonPicture")},
        {QStringLiteral("Quicklists Knop HOT"), QStringLiteral("HotQuickListButton")},
        {QStringLiteral("Addressen Knop"), QStringLiteral("AddressButtonPicture")},
        {QStringLiteral("Addressen Knop HOT"), QStringLiteral("HotAddressButton")},
        {QStringLiteral("Categorien Knop"), QStringLiteral("CategoriesButtonPicture")},
        {QStringLiteral("Categorien Knop HOT"), QStringLiteral("HotCategoriesButton")},
        {QStringLiteral("Users Knop"), QStringLiteral("UserButtonPicture")},
        {QStringLiteral("Users Knop HOT"), QStringLiteral("HotUserButton")},
    };
    // Only index 0 gets a hint and 150 pixels; every other picture row is 100 pixels high with no
    // hint.
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // The old products picture is a large one; the button pictures are smaller.
        rows.append({pictures.at(i).first, pictures.at(i).second, E::Picture,
                     i == 0 ? QStringLiteral("Plaatje bij producten in het hoofdscherm (OUD !)") : QString(),
                     i == 0 ? 150 : 100, {}});
    }

    rows.append({QStringLiteral("Categorieen \u00e9\u00e9n regio"), QStringLiteral("CategorieEdit"), E::List,
                 QStringLiteral("Categorie\u00ebn toewijzen mag terwijl maar \u00e9\u00e9n regio gekozen is: bedoeld "
                                "voor shops met \u00e9\u00e9n regio of voor de klantversie met \u00e9\u00e9n regio per "
                                "klant. Een verkeerde instelling kan de categorie\u00ebn beschadigen."),
                 0, yesNo(QStringLiteral("Toegestaan"), QStringLiteral("Niet toegestaan"))});
    rows.append({QStringLiteral("Reservaties module"), QStringLiteral("Reservations"), E::List, {}, 0,
                 yesNo(QStringLiteral("Actief"), QStringLiteral("Niet actief"))});
    // Both minimum-order columns use the Calculator editor; the caption keeps its trailing space
    // as written.
    rows.append({QStringLiteral("Minimum Order "), QStringLiteral("minimumorder"), E::Calculator, {}, 0, {}});
    rows.append({QStringLiteral("Minimum order kosten"), QStringLiteral("minimumorderkost"), E::Calculator, {}, 0, {}});
    rows.append({QStringLiteral(" Popup vraag shopping"), QStringLiteral("popupvraag"), E::Text,
                 QStringLiteral("Niet invullen als je geen popup vraag wilt bij het ingaan van de shoppingcar"), 0, {}});
    for (int i = 1; i <= 4; ++i)
        rows.append({QStringLiteral("Optie %1").arg(i), QStringLiteral("optie%1").arg(i), E::Text, {}, 0, {}});
    return rows;
}

} // namespace

// Built on the first call as a function-local static, which C++ initialises once even with
// concurrent callers; every call returns a reference to that same list.
const QList<ParameterRow> &parameterRows()
{
    static const QList<ParameterRow> rows = buildRows();
    return rows;
}

// Matches the stored text against each choice's letter: on "Toon CustomerRef", "J" gives "Ja", an
// unknown "X" gives "X", and a row without choices returns the text unchanged.
QString choiceCaption(const ParameterRow &row, const QVariant &stored)
{
    const QString letter = stored.toString();
    for (const ParameterChoice &c : row.choices) {
        if (c.stored == letter)
            return c.caption;
    }
    return letter;
}

// Accepts either a caption or a letter: "Nee" and "N" both give "N", while a text matching
// neither, or any text on a row without choices, gives empty.
QString choiceLetter(const ParameterRow &row, const QVariant &value)
{
    const QString text = value.toString();
    for (const ParameterChoice &c : row.choices) {
        if (c.caption == text || c.stored == text)
            return c.stored;
    }
    return QString();
}

QString addCustomerQuestion()
{
    return QStringLiteral("Are you sure you want to create a new Customer ?");
}

QString customerCreatedText()
{
    return QStringLiteral("Nieuwe Klant is aangemaakt");
}

// addCustomer stores this as the region's country_name, while the parameters row gets the separate
// newCustomerParameterName.
QString newCustomerName()
{
    return QStringLiteral("New Customer name");
}

QString newCustomerParameterName()
{
    return QStringLiteral("New customer name");
}

QString unspecifiedCategoryDescription()
{
    return QStringLiteral("All Unspecified products");
}

CustomerLogic::CustomerLogic(data::Connection &connection)
    : m_connection(connection)
{
}

// The transaction is opened before the first statement, and every early return skips
// admin::finishChange.
ActionResult CustomerLogic::addCustomer()
{
    data::Transaction unit(m_connection);
    // Turns a failed statement into a refused result whose message is notStoredText filled with
    // that statement's error.
    const auto failed = [](const data::StatementResult &r) {
        return ActionResult::refused(notStoredText.arg(data::plainErrorText(r.error)));
    };

    auto region = m_connection.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES (:name)"),
                                   {{QStringLiteral("name"), newCustomerName()}}, data::StatementKind::Write);
    if (!region)
        return failed(region);
    // A non-positive id is refused because the same id becomes the customer's number, the
    // category's region and the parameters row's ID.
    const int id = region.query.lastInsertId().toInt();
    if (id <= 0)
        return ActionResult::refused(notStoredText.arg(QStringLiteral("no customer id was given")));

    // The customer's number starts as its own id.
    auto number = m_connection.run(QStringLiteral("UPDATE jos_country SET country_nummer = :id WHERE country_id = :id"),
                                   {{QStringLiteral("id"), id}}, data::StatementKind::Write);
    if (!number)
        return failed(number);

    // The new region gets one category at list_order 1 under the unspecified description.
    auto category = m_connection.run(
        QStringLiteral("INSERT INTO jos_vm_category (country_id, category_description, list_order) "
                       "VALUES (:region, :description, 1)"),
        {{QStringLiteral("region"), id}, {QStringLiteral("description"), unspecifiedCategoryDescription()}},
        data::StatementKind::Write);
    if (!category)
        return failed(category);

    // The parameters row's ID equals the region id, which is how focusParameters and the customer
    // tab find it later.
    auto parameters = m_connection.run(QStringLiteral("INSERT INTO jos_qel_parameters (ID, klantNaam) VALUES (:id, :name)"),
                                       {{QStringLiteral("id"), id}, {QStringLiteral("name"), newCustomerParameterName()}},
                                       data::StatementKind::Write);
    if (!parameters)
        return failed(parameters);

    // The id is passed on as the result's value, which the customer tab uses to focus the new
    // region.
    return admin::finishChange(unit, m_connection, notStoredText, id);
}

// Opens the dataset if needed, returns true without moving when the current row already has this
// ID, and otherwise locates it: current ID 5 with regionId 5 returns at once, while an absent
// regionId 9 makes locate return false.
bool CustomerLogic::focusParameters(data::Dataset &parameters, int regionId)
{
    if (!parameters.isOpen())
        parameters.open();
    if (parameters.isOpen() && parameters.recNo() >= 0 && parameters.value(QStringLiteral("ID")).toInt() == regionId)
        return true;
    return parameters.locate(QStringLiteral("ID"), regionId);
}

} // namespace catalogue
