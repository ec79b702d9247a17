#pragma once

#include "catalogue/CustomerLogic.h"
#include "ui/common/QelFrame.h"

#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QTableView;

namespace data {
class TMainData;
}

namespace catalogue {

class ParametersModel;
class RegionGridModel;

/// The customer tab: the regions (customers) next to the parameters row
/// of the focused one, edited in place, and a new customer with its first
/// category and its parameters.
class TfrmCustomer : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    static QString key() { return QStringLiteral("Customer"); }
    static QString title() { return QStringLiteral("Customer"); }

    explicit TfrmCustomer(QWidget *parent = nullptr);
    TfrmCustomer(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmCustomer() override;

    /// The edition creates customers; set before Initialize.
    void setCustomerAdministration(bool on) { m_customerAdministration = on; }

    void Initialize() override;

    QLabel *lblHeading = nullptr;
    QTableView *CustomerDetails = nullptr;
    QTableView *CountryGrid = nullptr;
    QPushButton *btnAddCustomer = nullptr;
    QPushButton *btnAddRegion = nullptr;
    QPushButton *btnLoadPicture = nullptr;
    QPushButton *btnClearPicture = nullptr;

    ParametersModel *parametersModel() const { return m_parameters; }
    RegionGridModel *regionModel() const { return m_regions; }

    /// Focuses a region of the grid by its id; false when it is not listed.
    bool focusRegion(int regionId);
    /// Stores a picture file in the focused picture row.
    bool loadPictureFile(const QString &path);

public slots:
    void btnAddCustomerClick();
    void btnLoadPictureClick();
    void btnClearPictureClick();
    /// Posts the parameters row when it is being edited.
    void postParameters();
    /// Posts the focused region when it is being edited.
    void postRegion();

private:
    void build();
    void regionFocused(const QModelIndex &current);
    void updatePictureButtons();
    QString focusedPictureColumn() const;
    void writePicture(const QString &column, const QByteArray &bytes);

    data::TMainData &m_md;
    std::unique_ptr<CustomerLogic> m_logic;
    bool m_customerAdministration = false;
    ParametersModel *m_parameters = nullptr;
    RegionGridModel *m_regions = nullptr;
    QMetaObject::Connection m_focusWatch;
};

} // namespace catalogue
