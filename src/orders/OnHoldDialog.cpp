/*
 * Lists the rows of the held-orders table in a read-only, single-selection grid with reference,
 * date and reason columns, and lets the user release the selected hold. ShowOnHoldOrders creates
 * the dialog and calls reload once before showing it. If that read fails, it warns and still shows
 * the grid, then runs the dialog modally. reload keeps m_rows in the same order as the grid rows,
 * which is what lets btnRemoveClick map a selected grid row back to its HeldOrder. After each
 * release attempt the table is read again, whether or not the release succeeded.
 */
#include "orders/OnHoldDialog.h"

#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orders {

TdlgOnHoldOrders::TdlgOnHoldOrders(data::Connection &connection, QWidget *owner)
    : QDialog(owner)
    , m_connection(connection)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("dlgOnHoldOrders"));
    setWindowTitle(QStringLiteral("Orders OnHold"));
    resize(640, 400);

    Panel = ui::addFillingPanel(this);
    auto *layout = new QVBoxLayout(Panel);
    OnHoldGrid = new QTableWidget(0, 3, Panel);
    OnHoldGrid->setObjectName(QStringLiteral("OnHoldGrid"));
    OnHoldGrid->setHorizontalHeaderLabels(
        {QStringLiteral("OrderRef"), QStringLiteral("Datum"), QStringLiteral("Reden")});
    // Cells are read-only: releasing a hold is the only change this grid offers.
    OnHoldGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OnHoldGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    OnHoldGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    OnHoldGrid->horizontalHeader()->setStretchLastSection(true);
    OnHoldGrid->verticalHeader()->hide();
    layout->addWidget(OnHoldGrid, 1);

    btnRemove = new QPushButton(QStringLiteral("Remove selected order from On Hold"), Panel);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnClose = new QPushButton(QStringLiteral("Close"), Panel);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRemove);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnRemove, &QPushButton::clicked, this, &TdlgOnHoldOrders::btnRemoveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    const ui::ThemeValues &theme = ui::currentTheme();
    ui::paintGradients(this, theme, ui::GradientKind::Warning);
    ui::applyButtonTheme(btnRemove, theme);
}

bool TdlgOnHoldOrders::reload()
{
    bool ok = false;
    // m_rows is replaced even when the read fails; loadHeldOrders then returns an empty list, so
    // the grid is cleared too.
    m_rows = loadHeldOrders(m_connection, &ok);
    OnHoldGrid->clearContents();
    OnHoldGrid->setRowCount(int(m_rows.size()));
    const QLocale locale;
    for (int i = 0; i < m_rows.size(); ++i) {
        const HeldOrder &h = m_rows.at(i);
        OnHoldGrid->setItem(i, 0, new QTableWidgetItem(h.orderRef));
        // A null or unreadable date shows as an empty cell, not as an invalid-date text.
        OnHoldGrid->setItem(i, 1, new QTableWidgetItem(h.date.isValid() ? locale.toString(h.date, QLocale::ShortFormat)
                                                                        : QString()));
        OnHoldGrid->setItem(i, 2, new QTableWidgetItem(h.reason));
    }
    // Selecting the first row lets a release work without a click; an empty list leaves no
    // selection, so the remove button then does nothing.
    if (!m_rows.isEmpty())
        OnHoldGrid->setCurrentCell(0, 0);
    return ok;
}

void TdlgOnHoldOrders::btnRemoveClick()
{
    const auto selected = OnHoldGrid->selectionModel()->selectedRows();
    if (selected.size() != 1)
        return;
    const int row = selected.first().row();
    // Keeps m_rows.at from being reached with a grid row index it does not hold.
    if (row < 0 || row >= m_rows.size())
        return;
    const OrderActionResult result = releaseHold(m_connection, m_rows.at(row));
    // The reload comes before the message, so the grid already shows the current table when the
    // user reads why the release failed.
    reload();
    if (!result.ok())
        ui::ShowMessageDialog(this, result.message);
}

void TdlgOnHoldOrders::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui::centreOnOwner(this, m_owner);
}

void ShowOnHoldOrders(QWidget *owner, data::Connection &connection)
{
    TdlgOnHoldOrders dialog(connection, owner);
    if (!dialog.reload())
        ui::ShowMessageDialog(owner, QStringLiteral("The orders on hold could not be read."));
    dialog.exec();
}

} // namespace orders
