#include "ui/common/Dialogs.h"

#include "platform/Prompt.h"

#include <QMessageBox>
#include <QPushButton>

namespace ui {

void ShowMessageDialog(QWidget *owner, const QString &text)
{
    const platform::Prompt p{QStringLiteral("message"), QString(), text, {QStringLiteral("OK")}, 0};
    if (platform::scriptedAnswer(p))
        return;
    QMessageBox::information(owner, QString(), text);
}

bool AskYesNo(QWidget *owner, const QString &text, int defaultNo, const QString &yesCaption,
              const QString &noCaption)
{
    const QString yes = yesCaption.isEmpty() ? QStringLiteral("&Yes") : yesCaption;
    const QString no = noCaption.isEmpty() ? QStringLiteral("&No") : noCaption;
    const platform::Prompt p{QStringLiteral("question"), QString(), text, {yes, no},
                             defaultNo == 1 ? 1 : 0};
    if (const auto answer = platform::scriptedAnswer(p))
        return *answer == 0;
    QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::NoButton, owner);
    QPushButton *first = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *second = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(defaultNo == 1 ? second : first);
    box.exec();
    return box.clickedButton() == first;
}

} // namespace ui
