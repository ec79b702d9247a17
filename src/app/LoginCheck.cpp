/*
 * Checks a typed login against the user query. It reopens the query for the typed name and walks
 * the returned rows for a case-exact name whose stored salted digest matches the password. It then
 * narrows the query to that row's id so the user's row stays current.
 */
#include "app/LoginCheck.h"

#include "data/Dataset.h"
#include "data/SaltedPassword.h"

namespace app {

QString loginFailureText()
{
    return QStringLiteral("Username or password incorrect ....");
}

LoginCheckResult checkLogin(data::Dataset &qryUsers, const QString &userName, const QString &password)
{
    // A former narrowing to one user's row must not hide the candidates.
    qryUsers.close();
    qryUsers.clearFilter();
    qryUsers.setParam(QStringLiteral("username"), userName);
    qryUsers.open();

    const int nameColumn = qryUsers.fieldIndex(QStringLiteral("username"));
    const int passwordColumn = qryUsers.fieldIndex(QStringLiteral("password"));
    const int idColumn = qryUsers.fieldIndex(QStringLiteral("id"));
    LoginCheckResult result;
    std::optional<int> userId;
    // The loop stops at the first row whose password matches. For example, with rows "Anna" and
    // "anna" and "anna" typed, only the second row counts and sets nameFound.
    for (int row = 0; row < qryUsers.rowCount() && !userId; ++row) {
        if (qryUsers.value(row, nameColumn).toString() != userName)
            continue;
        result.nameFound = true;
        if (data::SaltedPassword::matches(qryUsers.value(row, passwordColumn).toString(), password))
            userId = qryUsers.value(row, idColumn).toInt();
    }
    if (!userId) {
        qryUsers.close();
        return result;
    }
    qryUsers.setFilter(QStringLiteral("id = :id"), {{QStringLiteral("id"), *userId}});
    if (qryUsers.rowCount() != 1) {
        // Removed between the two reads.
        qryUsers.close();
        // nameFound is cleared as well, so a vanished account reads like an unknown name.
        result.nameFound = false;
        return result;
    }
    result.userId = userId;
    return result;
}

} // namespace app
