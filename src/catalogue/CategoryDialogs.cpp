/*
 * Builds, in code, the two modal dialogs of the categories tab: edit a category's name, and add or
 * remove a category. Each is frameless over the frame's window, themed, centred and run with exec,
 * then freed on return by a unique_ptr. Button lambdas pass the input to the frame's
 * CategoriesLogic and act on the returned CategoryOutcome. Done reloads the frame's categories and
 * accepts. A refusal keeps the dialog open with a message or a label. A category deleted or
 * renamed by someone else reloads and closes. The lambdas capture widget pointers by value; those
 * widgets live exactly as long as the dialog that owns the connections.
 */
#include "catalogue/CategoriesFrame.h"
#include "catalogue/CategoriesModels.h"
#include "data/MainData.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/LimitedEditors.h"
#include "ui/common/ThemeRule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace catalogue {

namespace {

QLabel *label(const QString &text, QWidget *parent, const QString &name = QString())
{
    auto *l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    QLabel *l = label(text, parent, QStringLiteral("lblTitle"));
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(16);
    l->setFont(f);
    return l;
}

QPushButton *button(const QString &text, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // With autoDefault off, Enter does not click whichever button last had focus.
    b->setAutoDefault(false);
    return b;
}

/// A borderless dialog over the frame's window, with the normal gradient.
QDialog *borderless(TfrmCategories *frame, const QString &name, const QString &title)
{
    auto *dialog = new QDialog(frame->window(), Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    // Delete-on-close stays off because the caller's unique_ptr deletes the dialog; deleting on
    // close as well would free it twice.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog;
}

void centreOn(QDialog *dialog, QWidget *owner)
{
    // adjustSize first, so width and height reflect the laid-out content before the dialog is
    // centred on the owner's window frame.
    dialog->adjustSize();
    const QRect area = owner->window()->frameGeometry();
    dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

int categoryNameWidth(TfrmCategories *frame)
{
    const int width = frame->mainData().dbCategories->columnWidth(QStringLiteral("category_name"));
    // The category_name width from the categories dataset bounds the edit; 128 is used when the
    // dataset reports none.
    return width > 0 ? width : 128;
}

} // namespace

void ShowEditCategory(TfrmCategories *frame)
{
    const int categoryId = frame->currentCategoryId();
    // Without a current category (id 0 or less) no dialog opens.
    if (categoryId <= 0)
        return;
    // The name as the tree holds it now; rename matches it as the old name, so a change made
    // meanwhile by another user is refused.
    const QString oldName = frame->treeModel()->nameOf(categoryId);
    std::unique_ptr<QDialog> dialog(borderless(frame, QStringLiteral("dlgEditCategory"), QStringLiteral("Edit Category Name")));
    ui::GradientPanel *panel = ui::addFillingPanel(dialog.get());

    QLabel *oldname = label(oldName, panel, QStringLiteral("oldname"));
    QLineEdit *CategoryEdit = ui::limitedLine(panel, QStringLiteral("CategoryEdit"), categoryNameWidth(frame));
    CategoryEdit->setText(oldName);
    CategoryEdit->setMinimumWidth(260);
    auto *chkAllRegions = new QCheckBox(QStringLiteral("Change identical  categorynames  for all regions"), panel);
    chkAllRegions->setObjectName(QStringLiteral("chkAllRegions"));
    chkAllRegions->setChecked(true);
    QLabel *lblUnique = label(categoryUniqueText(), panel, QStringLiteral("lblUnique"));
    QLabel *lblEmpty = label(emptyCategoryNameText(), panel, QStringLiteral("lblEmpty"));
    // The region travels in a hidden label; Save reads it back with toInt.
    QLabel *Regio = label(QString::number(frame->regionId()), panel, QStringLiteral("Regio"));
    for (QLabel *hidden : {lblUnique, lblEmpty, Regio})
        hidden->setVisible(false);
    QPushButton *btnSave = button(QStringLiteral("Save"), panel, QStringLiteral("btnSave"));
    QPushButton *btnCancel = button(QStringLiteral("Cancel"), panel, QStringLiteral("btnCancel"));
    // Under customer administration the rename is limited to the region: the box is unchecked and
    // hidden.
    if (frame->session().customerAdministration) {
        chkAllRegions->setChecked(false);
        chkAllRegions->setVisible(false);
    }

    auto *grid = new QGridLayout;
    grid->addWidget(label(QStringLiteral("Old Name :"), panel), 0, 0);
    grid->addWidget(oldname, 0, 1);
    grid->addWidget(label(QStringLiteral("New Name :"), panel), 1, 0);
    grid->addWidget(CategoryEdit, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(titleLabel(QStringLiteral("Edit Category Name"), panel));
    layout->addLayout(grid);
    layout->addWidget(chkAllRegions);
    layout->addWidget(lblUnique);
    layout->addWidget(lblEmpty);
    layout->addWidget(Regio);
    layout->addLayout(buttons);

    QDialog *d = dialog.get();
    QObject::connect(btnCancel, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(btnSave, &QPushButton::clicked, d, [=] {
        // The trimmed text is written back, so the field shows exactly what is sent to rename.
        CategoryEdit->setText(CategoryEdit->text().trimmed());
        lblUnique->setVisible(false);
        lblEmpty->setVisible(false);
        const CategoryOutcome result = frame->logic().rename(oldName, CategoryEdit->text(), chkAllRegions->isChecked(),
                                                             Regio->text().toInt());
        // Unchanged closes as a cancel, without a reload. Failed shows the message and stays open.
        switch (result.kind) {
        case CategoryOutcome::Kind::Unchanged:
            d->reject();
            return;
        case CategoryOutcome::Kind::Refused:
            // The old name is stale, so the tree is reloaded and the dialog closed instead of
            // letting the user retry.
            if (result.message == categoryRenamedMeanwhileText()) {
                ui::ShowMessageDialog(d, result.message);
                frame->reloadCategories();
                d->reject();
                return;
            }
            (result.message == emptyCategoryNameText() ? lblEmpty : lblUnique)->setVisible(true);
            return;
        case CategoryOutcome::Kind::Failed:
            ui::ShowMessageDialog(d, result.message);
            return;
        case CategoryOutcome::Kind::Done:
            frame->reloadCategories();
            d->accept();
            return;
        }
    });

    ui::applyTheme(d, ui::currentTheme(), ui::GradientKind::Ordinary);
    centreOn(d, frame);
    // exec blocks until accept or reject; the unique_ptr frees the dialog when the function
    // returns.
    d->exec();
}

void ShowAddRemoveCategory(TfrmCategories *frame)
{
    // Id, region and name are read once when the dialog opens; the lambdas use these values even
    // after a reload.
    const int Category_ID = frame->currentCategoryId();
    const int Region = frame->regionId();
    const QString current = frame->treeModel()->nameOf(Category_ID);
    std::unique_ptr<QDialog> dialog(
        borderless(frame, QStringLiteral("dlgAddRemoveCategory"), QStringLiteral("Add / Remove Category")));
    ui::GradientPanel *panel = ui::addFillingPanel(dialog.get());

    QLineEdit *CategoryEdit = ui::limitedLine(panel, QStringLiteral("CategoryEdit"), categoryNameWidth(frame));
    CategoryEdit->setMinimumWidth(260);
    QPushButton *btnAdd = button(QStringLiteral("Add Category"), panel, QStringLiteral("btnAdd"));
    auto *chkAllRegions = new QCheckBox(QStringLiteral("Create in all Regions"), panel);
    chkAllRegions->setObjectName(QStringLiteral("chkAllRegions"));
    // The box is disabled and its state is never passed to add, so a category is only ever added
    // in Region.
    chkAllRegions->setEnabled(false);
    auto *chkSubCategory = new QCheckBox(QStringLiteral("Create as Subcategory of the current Category"), panel);
    chkSubCategory->setObjectName(QStringLiteral("chkSubCategory"));
    QLabel *lblCurrent = label(current, panel, QStringLiteral("lblCurrent"));
    QPushButton *btnDelete = button(QStringLiteral("Delete current Category"), panel, QStringLiteral("btnDelete"));
    // With no current category Delete is disabled, while Add still works with currentId 0.
    btnDelete->setEnabled(Category_ID > 0);
    auto *NewCategory = new QComboBox(panel);
    NewCategory->setObjectName(QStringLiteral("NewCategory"));
    // A blank first entry carrying 0 stands for no replacement; the list holds every category of
    // the tree, the current one included.
    NewCategory->addItem(QString(), 0);
    for (const auto &[id, name] : frame->treeModel()->byName())
        NewCategory->addItem(name, id);
    QPushButton *btnCancel = button(QStringLiteral("Cancel"), panel, QStringLiteral("btnCancel"));
    if (frame->session().customerAdministration) {
        chkAllRegions->setChecked(false);
        chkAllRegions->setVisible(false);
    }

    auto *addRow = new QHBoxLayout;
    addRow->addWidget(CategoryEdit, 1);
    addRow->addWidget(btnAdd);
    auto *grid = new QGridLayout;
    grid->addWidget(label(QStringLiteral("Current Category :"), panel), 0, 0);
    grid->addWidget(lblCurrent, 0, 1);
    grid->addWidget(label(QStringLiteral("Replace with category when deleted :"), panel), 1, 0);
    grid->addWidget(NewCategory, 1, 1);
    auto *deleteRow = new QHBoxLayout;
    deleteRow->addStretch();
    deleteRow->addWidget(btnDelete);
    auto *cancelRow = new QHBoxLayout;
    cancelRow->addStretch();
    cancelRow->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(titleLabel(QStringLiteral("Add / Remove Category"), panel));
    layout->addLayout(addRow);
    layout->addWidget(chkAllRegions);
    layout->addWidget(chkSubCategory);
    layout->addSpacing(12);
    layout->addLayout(grid);
    layout->addLayout(deleteRow);
    layout->addLayout(cancelRow);

    QDialog *d = dialog.get();
    QObject::connect(btnCancel, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(btnAdd, &QPushButton::clicked, d, [=] {
        const CategoryOutcome result =
            frame->logic().add(Region, Category_ID, CategoryEdit->text(), chkSubCategory->isChecked());
        // The message is shown for any failure. Only the category-gone refusal reloads and closes;
        // others leave the input for correction.
        if (!result.ok()) {
            ui::ShowMessageDialog(d, result.message);
            if (result.message == categoryGoneText()) {
                frame->reloadCategories();
                d->reject();
            }
            return;
        }
        frame->reloadCategories();
        d->accept();
    });
    QObject::connect(btnDelete, &QPushButton::clicked, d, [=] {
        // The blank entry (index 0) maps to replacement 0 and leaves the check to deleteRefusal.
        const int replacement = NewCategory->currentIndex() > 0 ? NewCategory->currentData().toInt() : 0;
        // Refusals come before the question, so the user is never asked about a delete that cannot
        // go ahead.
        const QString refusal = frame->logic().deleteRefusal(Category_ID, replacement);
        if (!refusal.isEmpty()) {
            ui::ShowMessageDialog(d, refusal);
            return;
        }
        if (!ui::AskYesNo(d, deleteCategoryQuestion(current), 1))
            return;
        // remove checks again and can still refuse, for example when a subcategory appeared
        // between the question and the write.
        const CategoryOutcome result = frame->logic().remove(Category_ID, replacement);
        if (!result.ok()) {
            ui::ShowMessageDialog(d, result.message);
            if (result.message == categoryGoneText()) {
                frame->reloadCategories();
                d->reject();
            }
            return;
        }
        frame->reloadCategories();
        d->accept();
    });

    ui::applyTheme(d, ui::currentTheme(), ui::GradientKind::Ordinary);
    const ui::ThemeValues &theme = ui::currentTheme();
    // The three buttons get the button theme on top of the dialog's theme.
    for (QPushButton *b : {btnAdd, btnDelete, btnCancel})
        ui::applyButtonTheme(b, theme);
    centreOn(d, frame);
    d->exec();
}

} // namespace catalogue
