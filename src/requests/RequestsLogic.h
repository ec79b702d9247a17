#pragma once

#include "admin/UserAccount.h"
#include "catalogue/RegionListFilter.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace data {
class Connection;
}

namespace requests {

using admin::ActionResult;

/// The role that only sees and edits its own requests.
inline constexpr char RequesterRole[] = "Shopper Requests";

/// The text a request status letter is shown with; empty for letters the
/// program does not know (letter case counts).
QString requestStatusText(const QString &letter);

/// Roles that decide requests (hold, approve, deny, cancel).
bool isDecider(const QString &role);

/// A list condition with its bound values, for Dataset::setFilter.
struct ListFilter {
    QString condition;
    QVariantMap values;
};

/// The request list's condition: the search text (bound, its "%" and "_"
/// keep their pattern meaning) in the SKU or the name, and for the requester
/// role their own requests only.
ListFilter requestListFilter(const QString &search, const QString &role, int userId);

/// What the request dialog offers for one request.
struct RequestAccess {
    bool editable = false;          ///< the grid can be edited, the save button shown
    bool decisionsVisible = true;   ///< hold, approve, deny, cancel shown
    bool decisionsEnabled = false;  ///< ... and enabled
    bool exportVisible = false;     ///< "Export Product" shown
    /// Read-only: the supplier row hidden and Cancel reading "OK".
    bool readOnly() const { return !editable; }
};

/// The dialog's offer by the user's role and the request's status; a new
/// request (isNew) is always editable and offers no decisions.
RequestAccess requestAccess(const QString &role, const QString &status, bool isNew);

/// How a row of the request form edits its column.
enum class FieldKind { Number, Text, Category, Money, Country, Memo, User, Date, Status };

/// One row of the request form.
struct RequestField {
    QString field;    ///< the column of jos_qel_productrequests
    QString caption;
    FieldKind kind = FieldKind::Text;
    bool readOnly = false;
    bool required = false;
    int width = 0;    ///< characters the column holds (text rows)
};

/// The form's rows in their order.
const QList<RequestField> &requestFields();
/// The required rows in the order Save checks them.
QStringList requiredFieldOrder();
/// The caption of a column's row; empty when it has none.
QString fieldCaption(const QString &field);

/// The required fields whose value is empty after trimming (NULL counts as
/// empty, a number 0 as filled), in the order Save checks them.
QStringList missingRequired(const QVariantMap &values);

/// The texts the form and its logic show.
QString requiredMissingText();
QString noRegionText();
QString pdfTooLargeText();
QString statusChangedText();
QString regionsTooLongText();
QString packetTooLargeText();

/// The largest PDF a request takes, in bytes.
inline constexpr qint64 MaxPdfBytes = 16000000;
/// Characters `regions` holds.
inline constexpr int RegionsWidth = 255;

/// One region the request form offers.
struct RequestRegion {
    int id = 0;
    QString name;
    int number = 0;  ///< `country_nummer`, what a request stores
};

/// The stored regions text as its items (trimmed; empty items left out).
QStringList regionItems(const QString &regions);
/// True when the stored regions text names the region number.
bool regionsContain(const QString &regions, int number);

/// The regions text to store: the checked region numbers in list order,
/// then the stored items that are no region the saver sees, as stored.
struct RegionsText {
    bool ok = false;
    QString text;
    QString message;  ///< why it was refused
};
RegionsText composeRegions(const QList<int> &checkedNumbers, const QList<int> &visibleNumbers,
                           const QString &stored);

/// A request as the form saves it.
struct RequestDraft {
    int id = 0;               ///< 0: a new request
    QString expectedStatus;   ///< the status read when the form opened (existing requests)
    QVariantMap values;       ///< the form's columns by name
    QString regions;
    /// An existing request as the form read it: the stored values and
    /// regions, and the rows' values right after filling them. Empty: the
    /// whole row is written.
    QVariantMap readValues;
    QString readRegions;
    QVariantMap shownValues;
    std::optional<QByteArray> pdf;      ///< replaces the stored PDF when set
    std::optional<QByteArray> picture;  ///< replaces the stored picture when set
};

/// What the request list and form read and write.
class RequestsLogic
{
public:
    explicit RequestsLogic(data::Connection &connection);

    /// The regions a user may see, ordered by name.
    QList<RequestRegion> visibleRegions(const catalogue::RegionListFilter &filter);

    /// Stores the request in one statement: a new one with status 'R' and
    /// `product_unit` "PIECE" (value: its new id); an existing one only while
    /// its status is still the expected one, 'H' going back to 'R' with
    /// `mailsend` 0 (value: its id), writing the fields the user changed and
    /// only while each still holds what the form read (`product_unit`, which
    /// the form does not show, stays as stored).
    ActionResult save(const RequestDraft &draft);

    /// The status stored now; empty when the request is gone.
    QString storedStatus(int id);

private:
    data::Connection &m_connection;
};

} // namespace requests
