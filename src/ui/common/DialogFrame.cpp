/*
 * Gives a borderless dialog its background: a gradient panel named "Panel", either left for the
 * caller to place by hand or put into a margin-free vertical layout that makes it fill the dialog.
 */
#include "ui/common/DialogFrame.h"

#include "ui/common/GradientPanel.h"

#include <QDialog>
#include <QVBoxLayout>

namespace ui {

GradientPanel *addDialogPanel(QDialog *dialog)
{
    auto *panel = new GradientPanel(dialog);
    panel->setObjectName(QStringLiteral("Panel"));
    return panel;
}

GradientPanel *addFillingPanel(QDialog *dialog)
{
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    GradientPanel *panel = addDialogPanel(dialog);
    outer->addWidget(panel);
    return panel;
}

} // namespace ui
