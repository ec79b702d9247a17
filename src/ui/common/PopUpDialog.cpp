/*
 * Builds the pop-up question dialog and fills it from the parameters row. The constructor lays out
 * a word-wrapped label above four buttons with no click connections. prepare captions the buttons
 * and applies the theme. ShowPopUpDialog reads the question and four answers and prepares a dialog
 * on the stack. It returns without show or exec, so the dialog is destroyed unseen.
 */
#include "ui/common/PopUpDialog.h"

#include "data/MainData.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

TdlgPopUp::TdlgPopUp(QWidget *owner, const ThemeValues &theme)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("dlgPopUp"));
    setFixedSize(DesignWidth, DesignHeight);
    Panel = addFillingPanel(this);
    auto *layout = new QVBoxLayout(Panel);
    lblDisplay = new QLabel(Panel);
    lblDisplay->setObjectName(QStringLiteral("lblDisplay"));
    lblDisplay->setAlignment(Qt::AlignCenter);
    lblDisplay->setWordWrap(true);
    layout->addWidget(lblDisplay, 1);
    // Pointers to the member fields let one loop create all four buttons and store each in its own
    // field.
    QPushButton **buttons[] = {&cxButton1, &cxButton2, &cxButton3, &cxButton4};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QPushButton(Panel);
        button->setObjectName(QStringLiteral("cxButton%1").arg(i + 1));
        button->setMinimumHeight(49);
        layout->addWidget(button);
        *buttons[i] = button;
    }
}

void TdlgPopUp::prepare(const QString &question, const QStringList &answers)
{
    lblDisplay->setText(question);
    QPushButton *buttons[] = {cxButton1, cxButton2, cxButton3, cxButton4};
    // answers.value(i) yields an empty text past the list's end, so a list shorter than four
    // leaves the remaining buttons without a caption instead of failing.
    for (int i = 0; i < 4; ++i) {
        const QString answer = answers.value(i);
        // A button reads '&' as a shortcut mark; an answer's own is doubled.
        if (!answer.isEmpty())
            buttons[i]->setText(QString(answer).replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
    applyTheme(this, m_theme, GradientKind::Warning);
}

void ShowPopUpDialog(QWidget *owner)
{
    data::TMainData *mainData = data::TMainData::instance();
    if (!mainData)
        return;
    data::Dataset *parameters = mainData->dbParameters;
    // With no open parameters row there is nothing to ask, and no dialog is built.
    if (!parameters->isOpen() || parameters->isEmpty())
        return;
    TdlgPopUp dialog(owner, currentTheme());
    QStringList answers;
    for (const char *field : {"optie1", "optie2", "optie3", "optie4"})
        answers << parameters->value(QString::fromLatin1(field)).toString();
    dialog.prepare(parameters->value(QStringLiteral("popupvraag")).toString(), answers);
}

} // namespace ui
