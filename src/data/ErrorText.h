#pragma once

#include <QSqlError>
#include <QString>

namespace data {

/// What a user is told of a failed statement: plain words for what happened,
/// followed by the error's number for support, as "(code 2013)". Never the
/// server's or the client library's own sentence; that goes to the log
/// (category "ovrel.data.errors") with its number. Starts in lower case, so
/// that it completes a caller's sentence ("The change was not stored: %1.").
QString plainErrorText(const QSqlError &error);

/// The error's number for support, as " (code 2013)" with its leading space,
/// for a caller that has its own plain words for what happened; empty for an
/// error without one.
/// Logs the server's or client library's sentence as plainErrorText() does.
QString errorCodeNote(const QSqlError &error);

/// The same as a sentence of its own (capital, full stop).
QString plainErrorSentence(const QSqlError &error);

/// An error the program makes itself (a check of its own did not hold),
/// whose text is already plain words for the user and is told as it is.
QSqlError ownError(const QString &plainText, QSqlError::ErrorType type = QSqlError::StatementError,
                   const QString &code = {});

/// Whether the error was made by ownError().
bool isOwnError(const QSqlError &error);

} // namespace data
