/*
 * Shows the themed message and yes/no dialogs modally. Each call first offers a prompt to
 * platform::scriptedAnswer, listing its kind, text, captions and default button index. A scripted
 * answer replaces the dialog entirely.
 */
#include "ui/common/Dialogs.h"

#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/MessageDialogs.h"

namespace ui {

void ShowMessageDialog(QWidget *owner, const QString &text)
{
    const platform::Prompt p{QStringLiteral("message"), QString(), text, {QStringLiteral("OK")}, 0};
    // Any scripted answer ends the message; its value is not read.
    if (platform::scriptedAnswer(p))
        return;
    TdlgMessage dialog(owner, text, currentTheme());
    dialog.exec();
}

bool AskYesNo(QWidget *owner, const QString &text, int defaultNo, const QString &yesCaption,
              const QString &noCaption)
{
    // Scripted before any widget exists, so that logic tests without a
    // window system can answer it.
    const platform::Prompt p{QStringLiteral("question"), QString(), text,
                             {yesCaption.isEmpty() ? QStringLiteral("&Yes") : yesCaption,
                              noCaption.isEmpty() ? QStringLiteral("&No") : noCaption},
                             defaultNo == 1 ? 1 : 0};
    // Index 0 is the first caption, so only that answer counts as yes.
    if (const auto answer = platform::scriptedAnswer(p))
        return *answer == 0;
    TdlgYesNo dialog(owner, text, defaultNo, yesCaption, noCaption, currentTheme());
    // Only the first button accepts; the second button or Escape rejects, giving false.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace ui
