#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace data {
class TMainData;
}

namespace orders {

/// What the order list reads of the logged-in user.
struct OrderListUser {
    int id = 0;
    QString role;      ///< jos_users.function
    QString usertype;
    QString moreCountry;  ///< the stored region list
};

/// The main window's region choice as the list reads it: Region, and
/// whether the selector shows its "Multiple ..." entry (which lists the
/// user's own regions whatever Region reads).
struct RegionChoice {
    int region = 0;
    bool multipleEntry = false;
};

/// An SQL condition with the values of its ":name" placeholders.
struct Condition {
    QString sql;
    QVariantMap values;

    bool isEmpty() const { return sql.isEmpty(); }
    /// Joins another part with " and "; the names must not clash.
    void add(const Condition &part);
};

/// The region part of the list's condition.
struct RegionPart {
    Condition condition;
    /// The user's region list is not a list of whole numbers: the condition
    /// then matches nothing.
    bool unreadableList = false;
};

RegionPart regionPart(const RegionChoice &choice, const QString &moreCountry);

/// The roles that see only the orders they placed themselves.
bool seesOnlyOwnOrders(const QString &role);
/// The user part: the user's own orders for those roles, else nothing.
Condition userPart(const OrderListUser &user);

/// Which orders the status toggles keep.
enum class StatusView { All, Pending, Reservations };
Condition statusPart(StatusView view);

/// The longest search text the list takes.
constexpr int MaxSearchText = 255;

/// The two search boxes and the period.
struct SearchInput {
    QString orderDetails;
    QString address;
    QDate from;   ///< null: no lower bound
    QDate until;  ///< null: no upper bound
};

/// The order-details text: in the order's references, notes, number and
/// sender comment. Empty text: nothing.
Condition orderDetailsPart(const QString &text);
/// The address text: in the delivery address's names and places.
Condition addressPart(const QString &text);
/// The period on the stored creation time: only From is strict; From and
/// Until together include both ends; Until runs to the end of its day.
Condition periodPart(const QDate &from, const QDate &until);

/// The two ends of a period button: From at 00:00, Until at 23:59:59.999.
struct Period {
    QDateTime from;
    QDateTime until;
};

/// Weeks of the period buttons run from Saturday to Friday: "This week"
/// covers the Saturday before the current (Monday) week up to its Friday.
Period thisWeek(const QDate &today);
Period lastWeek(const QDate &today);
Period thisMonth(const QDate &today);
Period lastMonth(const QDate &today);

/// The proposed name of the list's export.
QString exportFileName(const QDateTime &now);

/// The reservation notice before any reservation with a date was focused.
QString reservationNoticeDesign();
/// The notice for a reservation's hold-until date; the design text when
/// the reservation has no date.
QString reservationNotice(const QVariant &shipdate, const QLocale &locale = QLocale::system());

/// Buttons that depend on the role, the edition and the focused order.
struct ButtonRuleInput {
    QString role;
    QString status;  ///< the focused order's status letter; empty for none
    bool externalStockShipping = false;  ///< edition setting
    /// CheckExternalStock of the order's region; asked only when needed.
    std::function<int()> externalStock;
};

struct ButtonVisibility {
    bool ship = false;
    bool cancel = false;
    bool resendExtern = false;  ///< shown now; once shown it stays while the tab is open
    bool print = true;
    bool reservation = false;  ///< "Ship Reservation", "Cancel Reservation" and the notice
};

ButtonVisibility buttonRules(const ButtonRuleInput &input);

/// Roles that see "Orders on hold".
bool seesOnHold(const QString &role);
/// Roles that see "Kesto XML info".
bool seesXmlInfo(const QString &role);

/// The order list's work on the shared order dataset: its base condition,
/// the views, the search and the look-ups of its two name columns.
class OrderList
{
public:
    OrderList(data::TMainData &md, OrderListUser user, std::function<RegionChoice()> region);

    const OrderListUser &user() const { return m_user; }

    /// The opening: base condition as filter, orders and lines read, look-ups
    /// read, the status view emptied, a still replaced statement detected.
    /// `whileRead` runs while the server reads the orders (the tab drawn).
    void open(const std::function<void()> &whileRead = {});

    /// The base condition (region and user part), rebuilt from the current
    /// region choice.
    Condition baseCondition();
    /// The whole search condition: texts, period, region, status, user.
    Condition searchCondition(const SearchInput &input);
    /// Runs the search: the condition becomes the list's filter.
    void search(const SearchInput &input);

    StatusView statusView() const { return m_status; }
    bool externalPending() const { return m_externalPending; }

    /// "Pending" / "Reservations": into the view, or back to all orders.
    void togglePending();
    void toggleReservations();
    /// Back to all orders; the External Pending view stays.
    void clearFilters();
    /// Into or out of the External Pending view.
    void toggleExternalPending();

    /// True when the last condition built could not read the region list.
    bool regionListUnreadable() const { return m_unreadable; }

    /// The name of a user id; "" when unknown.
    QString userName(int id) const { return m_userNames.value(id); }
    /// The name of a three-letter country code; "" when unknown.
    QString countryName(const QString &code) const { return m_countryNames.value(code); }

    /// The statement of the External Pending view, derived from the standard one.
    static QString externalPendingSql(const QString &standardSql);
    /// True for the External Pending statement.
    static bool isExternalPendingSql(const QString &sql);

private:
    void applyView(const Condition &condition);
    void readLookUps();
    QString standardSql();

    data::TMainData &m_md;
    OrderListUser m_user;
    std::function<RegionChoice()> m_region;
    StatusView m_status = StatusView::All;
    bool m_externalPending = false;
    bool m_unreadable = false;
    QHash<int, QString> m_userNames;
    QHash<QString, QString> m_countryNames;
};

} // namespace orders
