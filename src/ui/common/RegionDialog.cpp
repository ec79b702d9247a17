/*
 * Builds the region chooser and drives it from a combo-box selector. ShowRegionDialog copies the
 * selector's texts and strips the leading pseudo entries with regionChoices. It then shows the
 * rest in a TdlgRegion, either modally or answered by a scripted prompt. The chosen list row maps
 * back to a selector index by adding the number of removed entries. The caller's change callback
 * runs once, with the selector's own signals blocked.
 */
#include "ui/common/RegionDialog.h"

#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ui {

QStringList regionChoices(const QStringList &selectorEntries, int *removed)
{
    QStringList entries = selectorEntries;
    int gone = 0;
    // Each pseudo name is tested once, in this order, against whatever is first at that moment.
    // [All Regions, Multiple Regions, North] gives [North] with 2 removed. [Multiple Regions, All
    // Regions, North] gives [All Regions, North] with 1 removed, because All Regions was tested
    // before it came first.
    for (const char *pseudo : {"All Regions", "Multiple Regions", "All Customers", "Multiple Customers"}) {
        // The emptiness check keeps first() from running on a list whose entries were all pseudo
        // ones.
        if (!entries.isEmpty() && entries.first() == QLatin1String(pseudo)) {
            entries.removeFirst();
            ++gone;
        }
    }
    // Callers that need no mapping back may pass a null pointer.
    if (removed)
        *removed = gone;
    return entries;
}

TdlgRegion::TdlgRegion(QWidget *owner, const QStringList &regions, const ThemeValues &theme)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgRegion"));
    setFixedSize(DesignWidth, DesignHeight);
    Panel = addFillingPanel(this);

    cxLabel1 = new QLabel(QStringLiteral("First please choose a region :"), Panel);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    Regions = new QListWidget(Panel);
    Regions->setObjectName(QStringLiteral("Regions"));
    Regions->setSelectionMode(QAbstractItemView::SingleSelection);
    // applyTheme, called below, looks for this property and gives the list its owner-drawn
    // delegate with row and focus colours.
    Regions->setProperty("ownerDrawn", true);
    for (const QString &region : regions) {
        auto *item = new QListWidgetItem(region, Regions);
        // Only the height of the hint counts: each row is ItemHeight (25) pixels tall, and the
        // width comes from the list.
        item->setSizeHint(QSize(0, ItemHeight));
    }
    cxLabel2 = new QLabel(QStringLiteral("Double-Click a region for fast selection."), Panel);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    cxButton1 = new QPushButton(QStringLiteral("OK"), Panel);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    // As the default button, OK is pressed by Enter.
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("Cancel"), Panel);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click makes the item current and accepts in one step, like selecting it and
    // pressing OK.
    connect(Regions, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        Regions->setCurrentItem(item);
        accept();
    });

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(cxLabel1);
    // The list gets stretch 1, so it takes all the height the labels and buttons leave.
    layout->addWidget(Regions, 1);
    layout->addWidget(cxLabel2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    layout->addLayout(buttons);

    // Runs after every child exists, because applyTheme only themes the widgets present when it is
    // called. The label and list colours set below then override its palette.
    applyTheme(this, theme, GradientKind::Ordinary);
    const QColor hotText = theme.ColorButtonHotText.toQColor();
    // When the theme has no hot text colour, the labels and list keep the colours applyTheme gave
    // them.
    if (hotText.isValid()) {
        for (QLabel *label : {cxLabel1, cxLabel2}) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, hotText);
            label->setPalette(palette);
        }
        QPalette palette = Regions->palette();
        // The Disabled group is set too, so the text keeps this colour when the list is disabled.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Text, hotText);
        Regions->setPalette(palette);
    }
}

int TdlgRegion::selectedRow() const
{
    const QList<QListWidgetItem *> selected = Regions->selectedItems();
    // Single selection means there is at most one selected item, so the first one is the choice.
    return selected.isEmpty() ? -1 : Regions->row(selected.first());
}

void TdlgRegion::showEvent(QShowEvent *event)
{
    // Centred before the base show event, so the dialog appears in its final place.
    centreOnOwner(this, parentWidget());
    QDialog::showEvent(event);
}

void ShowRegionDialog(QComboBox *selector, std::function<void()> regionChange, QWidget *owner)
{
    QStringList entries;
    for (int i = 0; i < selector->count(); ++i)
        entries << selector->itemText(i);
    int removed = 0;
    const QStringList regions = regionChoices(entries, &removed);

    TdlgRegion dialog(owner, regions, currentTheme());
    platform::Prompt prompt;
    prompt.kind = QStringLiteral("region");
    prompt.text = dialog.cxLabel1->text();
    prompt.choices = regions;
    prompt.defaultChoice = -1;
    // A scripted answer presses the buttons instead of running exec. A row in range is selected
    // and OK is clicked. Any other answer, including -1, clicks Cancel, so result() below reads
    // Rejected.
    if (const auto answer = platform::scriptedAnswer(prompt)) {
        if (*answer >= 0 && *answer < regions.size()) {
            dialog.Regions->setCurrentRow(*answer);
            dialog.cxButton1->click();
        } else {
            dialog.cxButton2->click();
        }
    } else {
        // Blocks until OK, Cancel or a double-click closes the dialog.
        dialog.exec();
    }
    if (dialog.result() != QDialog::Accepted)
        return;
    const int row = dialog.selectedRow();
    // OK pressed with no row selected changes nothing.
    if (row < 0)
        return;
    {
        // The change runs once, below, not again from the selector's signals.
        const QSignalBlocker blocker(selector);
        // Adds the removed pseudo entries back: with 2 removed, list row 0 is selector index 2.
        selector->setCurrentIndex(row + removed);
    }
    // The callback may be empty; the selector has still changed.
    if (regionChange)
        regionChange();
}

} // namespace ui
