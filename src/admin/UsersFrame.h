#pragma once

#include "admin/UsersLogic.h"
#include "ui/common/QelFrame.h"

#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace data {
class TMainData;
}

namespace ui {
class DisabledReason;
class GradientPanel;
}

namespace admin {

class AddressFieldsModel;
class RegionRightsModel;
class UserGridModel;

/// The users tab: the list of users with search, their shipped-from
/// address and extra regions, and the administrative actions. Every change
/// goes through UsersLogic, which checks the acting user's rights again.
class TfrmUsers : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    /// The main window's tab key and tab title.
    static QString key() { return QStringLiteral("Users"); }
    static QString title() { return QStringLiteral("Users"); }

    explicit TfrmUsers(QWidget *parent = nullptr);
    TfrmUsers(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmUsers() override;

    /// The edition speaks of customers instead of regions; set before Initialize.
    void setCustomerAdministration(bool on) { m_customerAdministration = on; }

    void Initialize() override;

    /// The background; the main window paints its gradient when it opens the tab.
    ui::GradientPanel *Panel = nullptr;
    QLabel *lblUsers = nullptr;
    QLabel *lblSearch = nullptr;
    QLineEdit *SearchEdit = nullptr;
    QTableView *UserGrid = nullptr;
    QLabel *lblAddress = nullptr;
    QTableView *AddressGrid = nullptr;
    QLabel *lblRegions = nullptr;
    QTableView *AddRegions = nullptr;
    QPushButton *btnPassword = nullptr;
    QPushButton *btnBlock = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRegion = nullptr;
    QPushButton *btnUserType = nullptr;
    QPushButton *btnExport = nullptr;
    QTimer *SlowSearchTimer = nullptr;

    UserGridModel *userModel() const { return m_userModel; }
    RegionRightsModel *regionModel() const { return m_regionModel; }
    AddressFieldsModel *addressModel() const { return m_addressModel; }

public slots:
    void SearchEditChange();
    void SlowSearchTimerTimer();
    void btnPasswordClick();
    void btnBlockClick();
    void btnAddClick();
    void btnRegionClick();
    void btnUserTypeClick();
    void btnExportClick();

private:
    enum class OpenColumn { None, Region, Role };

    void build();
    void focusedUserChanged();
    void refreshSidePanels();
    void updateControls();
    int focusedUserId() const;
    void openColumn(OpenColumn column, const QString &field);
    bool writeUserField(int row, const QString &field, const QVariant &value);
    bool writeAddressField(const QString &field, const QVariant &value);
    void changeRegionRight(int regionId, RegionRightKind kind, bool on);
    void reloadFocusedUser();
    void refuse(const QString &text);

    data::TMainData &m_md;
    std::unique_ptr<UsersLogic> m_logic;
    UserAccount m_actor;
    bool m_customerAdministration = false;
    bool m_targetEditable = false;
    int m_targetId = 0;
    OpenColumn m_openColumn = OpenColumn::None;
    ui::DisabledReason *m_passwordReason = nullptr;
    ui::DisabledReason *m_blockReason = nullptr;
    ui::DisabledReason *m_regionReason = nullptr;
    ui::DisabledReason *m_userTypeReason = nullptr;
    QString m_regionRightsReason;  ///< why the region rights cannot be changed, if so
    UserGridModel *m_userModel = nullptr;
    AddressFieldsModel *m_addressModel = nullptr;
    RegionRightsModel *m_regionModel = nullptr;
};

} // namespace admin
