#pragma once

#include <QString>

class QWidget;

namespace ui {

/// The themed message: Text with one OK button.
void ShowMessageDialog(QWidget *owner, const QString &text);

/// The themed yes/no question; true only when the first button closed it.
/// DefaultNo = 1 puts the focus on the second button first; empty captions
/// keep "&Yes" and "&No".
bool AskYesNo(QWidget *owner, const QString &text, int defaultNo = 0,
              const QString &yesCaption = QString(), const QString &noCaption = QString());

} // namespace ui
