#pragma once

#include <QString>

#include <optional>

namespace data {
class Dataset;
}

namespace app {

/// The red text of the login form when the check fails.
QString loginFailureText();

/// How a login check ended.
struct LoginCheckResult {
    std::optional<int> userId;  ///< set on success
    bool nameFound = false;     ///< some account has exactly the typed name
    bool ok() const { return userId.has_value(); }
};

/// The login check on the data module's user query (statement with the
/// bound parameter `username`). Every row whose name matches the typed one
/// in the database's comparison is read; only rows whose stored name equals
/// it exactly, letter case included, count, and each of them is tried with
/// the typed password (digest computed here, never sent). Several accounts
/// whose names differ only in letter case can so each log in.
///
/// On success the query is narrowed to the user's row, which stays its
/// current row for the session. On failure the query is closed, so no user
/// counts as logged in. Database failures throw data::DataError.
LoginCheckResult checkLogin(data::Dataset &qryUsers, const QString &userName, const QString &password);

} // namespace app
