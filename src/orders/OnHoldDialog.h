#pragma once

#include "orders/OrderActions.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTableWidget;

namespace data {
class Connection;
}

namespace ui {
class GradientPanel;
}

namespace orders {

/// The orders the warehouse holds back; removing a row releases the hold.
class TdlgOnHoldOrders : public QDialog
{
    Q_OBJECT

public:
    TdlgOnHoldOrders(data::Connection &connection, QWidget *owner = nullptr);

    /// Reads the held orders again; false when they could not be read.
    bool reload();

    ui::GradientPanel *Panel = nullptr;
    QTableWidget *OnHoldGrid = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnClose = nullptr;

public slots:
    /// "Remove selected order from On Hold": deletes the focused row's hold
    /// when exactly one row is selected, without a question.
    void btnRemoveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    data::Connection &m_connection;
    QWidget *m_owner;
    QList<HeldOrder> m_rows;
};

/// Lists the held orders modally.
void ShowOnHoldOrders(QWidget *owner, data::Connection &connection);

} // namespace orders
