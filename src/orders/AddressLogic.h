#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace data {
class Connection;
}

namespace orders {

/// What an address action gave: ok, or the message to show. id is the
/// address the action made or found.
struct AddressOutcome {
    bool ok = false;
    QString message;
    QString id;
    int count = 0;
    /// The connection was lost at the commit: stored or not, nobody knows.
    bool unknown = false;
    explicit operator bool() const { return ok; }

    static AddressOutcome done(const QString &id = QString(), int count = 0) { return {true, QString(), id, count}; }
    static AddressOutcome refused(const QString &text) { return {false, text, QString(), 0}; }
    static AddressOutcome unknownOutcome(const QString &text) { return {false, text, QString(), 0, true}; }
};

/// Which address rows a user works with. Limited roles see the addresses
/// they created, in every region; the others the address book of the
/// region the tab was opened in.
struct AddressScope {
    bool ownRowsOnly = false;
    int region = 0;  ///< the listed region (negative: an outside warehouse)
    int userId = 0;

    static AddressScope forRole(const QString &role, int region, int userId);
    /// The list statement and the value of its one parameter `region`.
    QString listSql() const;
    int listParameter() const { return ownRowsOnly ? userId : region; }
};

/// The search box's condition over the nine searched columns: one
/// parenthesised group whose values are bound, so it only narrows.
struct SearchFilter {
    QString condition;  ///< empty: no search
    QVariantMap values;
};
SearchFilter addressSearchFilter(const QString &text);

/// The columns the address editor writes, as typed.
struct AddressValues {
    QString reference;  ///< address_type_name
    QString company;
    QString title;
    QString lastName;
    QString firstName;
    QString middleName;
    QString address1;
    QString address2;
    QString zip;
    QString city;
    QString country;  ///< country_3_code
    QString phone;
    QString fax;
    QString email;
    QString vat;  ///< extra_field_1
    QString senderComment;
    bool permanent = true;  ///< extra_field_5 'N'; false stores 'Y' (one-time)
};

/// The contact name stored with an address: the trimmed first name and a
/// blank, the middle name as typed and a blank, the trimmed last name; the
/// blanks only after parts that are not empty.
QString composeKontakt(const QString &first, const QString &middle, const QString &last);

/// Characters the columns the editor writes hold.
int addressColumnWidth(const QString &column);

/// The editor's checks before anything is written; an empty text when the
/// address may be saved, else the message to show.
QString checkAddress(const AddressValues &values);

/// True when an e-mail address may be taken to the checkout.
bool emailAllowsCheckout(const QString &email);

/// A region whose stock an outside warehouse holds.
struct WarehouseRegion {
    int id = 0;
    QString name;
    QString email;
};

/// What the addresses tab and its dialogs write; every change runs in one
/// transaction and checks that the row is one the user may see.
class AddressLogic
{
public:
    AddressLogic(data::Connection &connection, const AddressScope &scope, const QString &role);

    const AddressScope &scope() const { return m_scope; }
    void setListedRegion(int region) { m_scope.region = region; }
    QString role() const { return m_role; }

    /// Writes a new delivery address of the user in the tab's region; id is its key.
    AddressOutcome createAddress(const AddressValues &values, int region);
    /// Writes the edited columns of an address the user may see.
    AddressOutcome updateAddress(const QString &id, const AddressValues &values);
    /// Reads an address the user may see into the editor's values.
    AddressOutcome readAddress(const QString &id, AddressValues &values);
    /// Deletes an address the user may see.
    AddressOutcome deleteAddress(const QString &id);

    /// The one outside-warehouse address of a region (country_id = -region).
    AddressOutcome warehouseAddress(int region);
    /// The regions held by an outside warehouse (external_stock = 1).
    QList<WarehouseRegion> externalWarehouses(QString *error = nullptr);
    /// Every column of one warehouse address of a region, by name.
    AddressOutcome readWarehouse(int region, QVariantMap &row);
    /// One column of a warehouse address, changed by staff who may.
    AddressOutcome updateWarehouseField(int region, const QString &id, const QString &column, const QString &value);

    /// Copies the listed delivery addresses to another user in one unit;
    /// count is the number of copies. Warehouse and shipped-from rows stay.
    AddressOutcome copyAddresses(const QStringList &ids, int targetUserId);

    /// Whether the role may confirm "Allow Editing" on a warehouse address.
    static bool mayEditWarehouse(const QString &role);

private:
    QString visibleCondition() const;
    QVariantMap visibleValues() const;

    data::Connection &m_connection;
    AddressScope m_scope;
    QString m_role;
};

/// Texts of the refusals (for screens and tests).
QString missingWarehouseText();
QString duplicateWarehouseText();
QString contactTooLongText();

} // namespace orders
