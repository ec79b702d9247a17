/*
 * Turns database errors into plain words for the user. Errors the program raises itself carry a
 * marker as driver text and their plain words as database text, so they are passed on unchanged.
 * Other errors are matched by native error number against a fixed table, then by text and error
 * type, and get " (code N)" appended when they have a number; each such error is also logged.
 * plainErrorSentence capitalises that text and ends it with a full stop.
 */
#include "data/ErrorText.h"

#include "data/Connection.h"

#include <QHash>
#include <QLoggingCategory>

namespace data {

namespace {

Q_LOGGING_CATEGORY(lcErrors, "ovrel.data.errors")

/// Marks an error of the program's own; its text is told as it is.
QString ownMarker()
{
    return QStringLiteral("Refused by the program");
}

// Shared by the table and the fallback checks in whatHappened, so both paths give the same words.
const QString conflict = QStringLiteral("another user was changing the same data at the same moment");
const QString connectionLost = QStringLiteral("the connection to the database was lost");

/// Plain words per error number of the server and of the client library.
const QHash<int, QString> &wordsByCode()
{
    // Built once, on the first call, by the static local's initialiser.
    static const QHash<int, QString> words = [] {
        const QString noConnection = QStringLiteral("the database server could not be reached");
        const QString notAllowed = QStringLiteral("the database does not allow this for the program's login");
        const QString tooLong = QStringLiteral("a value is longer than the database can hold");
        const QString outOfRange = QStringLiteral("a number is outside what the database can hold");
        const QString badValue = QStringLiteral("a value is not in a form the database accepts");
        const QString gone = QStringLiteral("something it refers to no longer exists");
        const QString inUse = QStringLiteral("other data still refers to it");
        const QString busy = QStringLiteral("the database server is too busy to take it now");
        const QString full = QStringLiteral("the database has no room left");
        const QString tooSlow = QStringLiteral("the database took too long and stopped it");
        const QString missingPart = QStringLiteral("the database lacks a part the program needs");
        const QString tooLarge = QStringLiteral("the data is larger than the database takes at once");
        return QHash<int, QString>{
            // Conflicts between users.
            {1213, conflict},
            {1020, QStringLiteral("another user changed the same data meanwhile")},
            {1205, QStringLiteral("another user's work held the same data too long")},
            // Lost or refused connections; the server going away.
            {2006, connectionLost}, {2013, connectionLost}, {2055, connectionLost},
            {1927, connectionLost}, {4031, connectionLost}, {1053, connectionLost},
            {2014, connectionLost}, {2027, connectionLost}, {2057, connectionLost},
            {1317, QStringLiteral("the database stopped the request before it was done")},
            {2002, noConnection}, {2003, noConnection}, {2005, noConnection}, {2026, noConnection},
            {1040, busy}, {1203, busy}, {1637, busy},
            {1045, notAllowed}, {1044, notAllowed}, {1142, notAllowed}, {1143, notAllowed},
            {1227, notAllowed}, {1370, notAllowed}, {1290, notAllowed},
            // A cluster node that is not ready, or could not finish a commit.
            {1047, QStringLiteral("the database server is not ready to take work (it is joining its cluster)")},
            {1180, QStringLiteral("the database server could not complete the change")},
            {1181, QStringLiteral("the database server could not undo the change")},
            {4165, QStringLiteral("the database server could not complete the change")},
            // The values.
            {1062, QStringLiteral("the same entry already exists")},
            {1586, QStringLiteral("the same entry already exists")},
            {1406, tooLong}, {1264, outOfRange}, {1690, outOfRange}, {1365, outOfRange},
            {1366, badValue}, {1292, badValue}, {1265, badValue}, {1367, badValue}, {1411, badValue},
            {4025, QStringLiteral("a value is not allowed there")},
            {1048, QStringLiteral("a value that must be given is missing")},
            {1364, QStringLiteral("a value that must be given is missing")},
            {1452, gone}, {1216, gone}, {1451, inUse}, {1217, inUse},
            {1153, tooLarge}, {1301, tooLarge}, {2020, tooLarge},
            // The database itself.
            {1146, missingPart}, {1054, missingPart}, {1305, missingPart}, {1049, missingPart},
            {1021, full}, {1114, full},
            {1969, tooSlow}, {3024, tooSlow}, {1028, tooSlow},
        };
    }();
    return words;
}

QString whatHappened(const QSqlError &error)
{
    // Checked before the table so such errors get the not-ready wording whatever their number.
    if (Connection::isNodeNotReady(error))
        return wordsByCode().value(1047);
    // A code that is not a number gives 0, which has no entry in the table.
    const int code = error.nativeErrorCode().toInt();
    const auto found = wordsByCode().constFind(code);
    if (found != wordsByCode().constEnd())
        return *found;
    // Only errors with no entry in the table reach these text checks; a known number always wins.
    if (error.databaseText().contains(QLatin1String("WSREP")) || error.driverText() == QLatin1String("Conflict"))
        return conflict;
    if (Connection::isConnectionLoss(error))
        return connectionLost;
    // For example, a connection error numbered 2500 that no earlier step matched gives the
    // lost-connection words, and one without a number gives "there is no connection to the
    // database".
    if (error.type() == QSqlError::ConnectionError)
        return code >= 2000 && code < 3000 ? connectionLost : QStringLiteral("there is no connection to the database");
    if (error.type() == QSqlError::TransactionError)
        return QStringLiteral("the database could not complete the change");
    if (code > 0)
        return QStringLiteral("the database refused the request");
    return QStringLiteral("the database could not carry out the request");
}

} // namespace

QSqlError ownError(const QString &plainText, QSqlError::ErrorType type, const QString &code)
{
    // QSqlError takes the driver text first, so the marker becomes the driver text and plainText
    // the database text that plainErrorText returns.
    return QSqlError(ownMarker(), plainText, type, code);
}

bool isOwnError(const QSqlError &error)
{
    // An error built with the marker but of type NoError is not treated as the program's own.
    return error.type() != QSqlError::NoError && error.driverText() == ownMarker();
}

QString errorCodeNote(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError || isOwnError(error))
        return {};
    const QString code = error.nativeErrorCode();
    // A code like "1062" gives " (code 1062)"; an empty or non-numeric code logs "(none)" and adds
    // no note.
    const bool numbered = code.toInt() != 0;
    qCWarning(lcErrors, "database error %s: %s", qPrintable(numbered ? code : QStringLiteral("(none)")),
              qPrintable(error.text()));
    return numbered ? QStringLiteral(" (code %1)").arg(code) : QString();
}

QString plainErrorText(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return QStringLiteral("the database gave no reason");
    // The program's own errors skip the logging in errorCodeNote and are told as they are.
    if (isOwnError(error))
        return error.databaseText();
    const QString note = errorCodeNote(error);
    return whatHappened(error) + note;
}

QString plainErrorSentence(const QSqlError &error)
{
    QString text = plainErrorText(error);
    // An own error may carry empty text; indexing text[0] needs at least one character.
    if (text.isEmpty())
        return text;
    // For example, "the same entry already exists (code 1062)" becomes "The same entry already
    // exists (code 1062)."
    text[0] = text.at(0).toUpper();
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

} // namespace data
