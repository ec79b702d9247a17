#pragma once

#include "orders/AddressLogic.h"
#include "ui/common/QelFrame.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace data {
class TMainData;
}

namespace ui {
class GradientPanel;
}

namespace orders {

class FieldColumnsModel;

/// The addresses tab: the delivery addresses of the region the tab was
/// opened in (limited roles: their own, in every region), with search,
/// editing and the way on to the checkout. The chosen address is handed on
/// by its key, never by where the shared address list stands later.
class TfrmAddresses : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    /// The main window's tab key and tab title.
    static QString key() { return QStringLiteral("Addresses"); }
    static QString title() { return QStringLiteral("Addresses"); }

    explicit TfrmAddresses(QWidget *parent = nullptr);
    TfrmAddresses(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmAddresses() override;

    // Session state the main window gives before Initialize.
    void setRegion(int region) { m_region = region; }
    void setEditionSwitches(bool hideSenderComment, bool externalWarehouseTransfer)
    {
        m_hideSenderComment = hideSenderComment;
        m_externalWarehouseTransfer = externalWarehouseTransfer;
    }
    /// The screen height that decides the low-screen layout (the real
    /// screen's when not set).
    void setScreenHeight(int pixels) { m_screenHeight = pixels; }
    /// Opens or activates the checkout tab (the main window's CheckOut1).
    void setCheckOutCommand(std::function<void()> command) { m_checkOut = std::move(command); }

    void Initialize() override;

    /// The key of the address last handed on to the checkout; empty before.
    QString chosenAddressId() const { return m_chosenId; }
    /// The region whose address book is listed (negative after an outside
    /// warehouse was chosen).
    int listedRegion() const;

    ui::GradientPanel *Panel = nullptr;
    QTableView *Grid = nullptr;
    QLabel *RzLabel1 = nullptr;
    QLineEdit *SearchEdit = nullptr;
    QPushButton *btnNewAddress = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *cxButton2 = nullptr;
    QPushButton *btnEditAddress = nullptr;
    QPushButton *cxButton3 = nullptr;
    QPushButton *btnMoveStock = nullptr;
    QPushButton *btnCheckOut = nullptr;
    QPushButton *btnCheckoutExtra = nullptr;
    QPushButton *btnCopyAddress = nullptr;
    QLabel *lblSelected = nullptr;
    QLabel *lblCompany = nullptr;
    QLabel *lblKontakt = nullptr;
    QLabel *lblPhone = nullptr;
    QLabel *lblFax = nullptr;
    QLabel *lblAddress1 = nullptr;
    QLabel *lblAddress2 = nullptr;
    QLabel *lblZipCity = nullptr;
    QLabel *cxLabel7 = nullptr;
    QLabel *lblEmail = nullptr;
    QLabel *lblRef = nullptr;
    QLabel *lblSenderComment = nullptr;
    QPlainTextEdit *cxDBMemo1 = nullptr;
    QTimer *TimerSlowSearch = nullptr;

    FieldColumnsModel *gridModel() const { return m_gridModel; }

signals:
    /// A "Next" passed its checks: the checkout is to take this address.
    void deliveryAddressChosen(const QString &userInfoId);

public slots:
    void PanelEnter();
    void GridDBTableView1CellClick();
    void cxButton1Click();
    void cxButton2Click();
    void SearchEditChange();
    void TimerSlowSearchTimer();
    void btnNewAddressClick();
    void btnEditAddressClick();
    void cxButton3Click();
    void btnCheckOutClick();
    void btnCheckoutExtraClick();
    void btnMoveStockClick();
    void btnCopyAddressClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void layOut();
    void connectControls();
    void showCurrentAddress();
    void syncGridToDataset();
    void themeCheckOutButtons(bool themed);
    bool cartHasRows() const;
    void handOver();
    void guarded(const std::function<void()> &handler);

    data::TMainData &m_md;
    std::unique_ptr<AddressLogic> m_logic;
    FieldColumnsModel *m_gridModel = nullptr;
    QHash<QString, QString> m_countryNames;
    std::function<void()> m_checkOut;
    QString m_chosenId;
    int m_region = 0;
    int m_screenHeight = 0;
    bool m_hideSenderComment = false;
    bool m_externalWarehouseTransfer = false;
    bool m_addressPointed = false;
};

} // namespace orders
