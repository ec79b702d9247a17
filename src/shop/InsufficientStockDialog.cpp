/*
 * Shows the out-of-stock lines in a modal, frameless dialog and turns the shopper's choice into
 * one of three result codes. The constructor binds a DatasetModel to the given dataset, so the
 * grid shows that dataset's rows. It also wires each button to done() with its code.
 * ShowInsufficientStock either takes a scripted answer built from the same captions and rows, or
 * runs the dialog with exec(). Because reject() does nothing, done() from a button is the only way
 * the dialog closes.
 */
#include "shop/InsufficientStockDialog.h"

#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orders {

namespace {

// Maps a scripted answer index to the dialog's result, in the order of prompt.choices: answer 0
// (delete) gives 1, answer 1 (change) gives 4, and answer 2 (cancel) gives 2.
const int results[] = {1, 4, 2};

QPushButton *answerButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Not auto-default, so a button that has focus does not become the default button that Enter
    // presses.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TdlgInsufficientStock::TdlgInsufficientStock(QWidget *owner, data::Dataset &outOfStock, const ui::ThemeValues &theme)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgInsufficientStock"));
    setWindowTitle(QStringLiteral("Insufficient stock"));
    setModal(true);
    resize(DesignWidth, DesignHeight);
    Panel = ui::addFillingPanel(this);

    cxLabel1 = new QLabel(QStringLiteral("For the following products there is insufficient stock available :"), Panel);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    m_model = new data::DatasetModel(&outOfStock, this);
    cxGrid1 = new QTableView(Panel);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(m_model);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxLabel2 = new QLabel(QStringLiteral("You have to following options :"), Panel);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    btnDelete = answerButton(QStringLiteral("Delete Products with insufficient stock from order"),
                             QStringLiteral("btnDelete"), Panel);
    btnChange = answerButton(QStringLiteral("Change quantities to available stock"), QStringLiteral("btnChange"), Panel);
    btnCancel = answerButton(QStringLiteral("Cancel, return to selection"), QStringLiteral("btnCancel"), Panel);
    connect(btnDelete, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnChange, &QPushButton::clicked, this, [this] { done(4); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(cxLabel1);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(cxLabel2);
    for (QPushButton *button : {btnDelete, btnChange, btnCancel})
        layout->addWidget(button);

    ui::applyTheme(this, theme, ui::GradientKind::Warning);
}

void TdlgInsufficientStock::showEvent(QShowEvent *event)
{
    // Centres on the parent before the base show, so the dialog is already in place when it
    // appears.
    ui::centreOnOwner(this, parentWidget());
    QDialog::showEvent(event);
}

int ShowInsufficientStock(QWidget *owner)
{
    // Takes the list from the data module's OutOfStock dataset, which is dereferenced here, so
    // that pointer must be set.
    return ShowInsufficientStock(owner, *data::MainData().OutOfStock);
}

int ShowInsufficientStock(QWidget *owner, data::Dataset &outOfStock)
{
    TdlgInsufficientStock dialog(owner, outOfStock, ui::currentTheme());
    platform::Prompt prompt;
    prompt.kind = QStringLiteral("insufficientStock");
    prompt.title = dialog.windowTitle();
    // The prompt text is the heading line, then one line per dataset row with its cells joined by
    // tabs; a row with cells A12 and 5 becomes A12, a tab, then 5.
    QStringList text{dialog.cxLabel1->text()};
    for (int row = 0; row < outOfStock.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < outOfStock.fieldCount(); ++column)
            cells << outOfStock.value(row, column).toString();
        text << cells.join(QLatin1Char('\t'));
    }
    prompt.text = text.join(QLatin1Char('\n'));
    prompt.choices = {dialog.btnDelete->text(), dialog.btnChange->text(), dialog.btnCancel->text()};
    prompt.defaultChoice = 0;
    if (const auto answer = platform::scriptedAnswer(prompt))
        return *answer >= 0 && *answer < 3 ? results[*answer] : 2;
    return dialog.exec();
}

} // namespace orders
