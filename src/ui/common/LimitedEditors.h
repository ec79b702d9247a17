#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace ui {

/// A label that wraps its text, named for tests and styles.
QLabel *wrappedLabel(const QString &text, QWidget *parent, const QString &name);

/// A one-line editor that takes no more characters than its column holds.
QLineEdit *limitedLine(QWidget *parent, const QString &name, int width);

/// Limits an editor to `width` characters as a text column counts them
/// (a character outside the basic plane is one), never keeping half of one,
/// and holds one line (a line break becomes a blank).
void limitCharacters(QLineEdit *edit, int width);
/// The character limit limitCharacters() set; the editor's maxLength() otherwise.
int characterLimit(const QLineEdit *edit);

/// A memo that never holds more characters than its column; Tab leaves it.
QPlainTextEdit *limitedMemo(QWidget *parent, const QString &name, int width, int maximumHeight);

} // namespace ui
