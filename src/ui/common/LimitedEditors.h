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

/// A memo that never holds more characters than its column; Tab leaves it.
QPlainTextEdit *limitedMemo(QWidget *parent, const QString &name, int width, int maximumHeight);

} // namespace ui
