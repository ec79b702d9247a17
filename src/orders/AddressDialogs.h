#pragma once

#include "orders/AddressLogic.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTableWidget;

namespace data {
class Dataset;
class DatasetModel;
class TMainData;
}

namespace ui {
class GradientPanel;
}

namespace orders {

/// Shows chosen fields of a dataset, in the given order and with the given
/// captions, read-only; it follows the dataset's rows as its source does.
class FieldColumnsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// fields: (field name, caption) in display order.
    FieldColumnsModel(data::Dataset *dataset, const QList<std::pair<QString, QString>> &fields,
                      QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QPointer<data::Dataset> m_dataset;
    QList<std::pair<QString, QString>> m_fields;
};

/// The address editor: a new delivery address or the current one.
class TdlgNewAddress : public QDialog
{
    Q_OBJECT

public:
    TdlgNewAddress(QWidget *owner, const QList<std::pair<QString, QString>> &countries);

    ui::GradientPanel *Panel = nullptr;
    QLabel *cxLabel1 = nullptr;
    QLineEdit *GridRef = nullptr;
    QLineEdit *GridCompany = nullptr;
    QLineEdit *GridTitle = nullptr;
    QLineEdit *GridLastName = nullptr;
    QLineEdit *GridFirstName = nullptr;
    QLineEdit *GridMiddleName = nullptr;
    QLineEdit *GridAddress1 = nullptr;
    QLineEdit *GridAddress2 = nullptr;
    QLineEdit *GridZip = nullptr;
    QLineEdit *GridCity = nullptr;
    QComboBox *GridCountry = nullptr;
    QLineEdit *GridPhone = nullptr;
    QLineEdit *GridFax = nullptr;
    QLineEdit *GridEmail = nullptr;
    QLineEdit *GridVat = nullptr;
    QPlainTextEdit *GridSenderComment = nullptr;
    QCheckBox *cxCheckBox1 = nullptr;
    QLabel *lblMandatory = nullptr;
    QLabel *lblOneMandatory = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *cxButton2 = nullptr;

    AddressValues values() const;
    void setValues(const AddressValues &values);

    /// Runs when "Save" passed its checks; returns the message when the
    /// address could not be written (the dialog stays open then).
    std::function<QString(const AddressValues &)> save;

public slots:
    void cxButton1Click();

private:
    QLineEdit *line(const QString &name, const QString &column);
};

/// The choice of an outside warehouse as delivery address.
class TdlgExternalWareHouse : public QDialog
{
    Q_OBJECT

public:
    TdlgExternalWareHouse(QWidget *owner, AddressLogic &logic);

    ui::GradientPanel *Panel = nullptr;
    QLabel *lblWarehouseAddress = nullptr;
    QTableWidget *AddressGrid = nullptr;
    QLabel *lblExternalWarehouses = nullptr;
    QTableView *ExternalView = nullptr;
    QPushButton *btnShip = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *cxButton1 = nullptr;

    /// The focused region and its address once confirmed.
    int chosenRegion() const { return m_region; }
    QString chosenAddress() const { return m_addressId; }

    /// Reads the regions and focuses the first.
    void loadRegions();

public slots:
    void ExternalViewFocusedRecordChanged();
    void btnShipClick();
    void btnCancelClick();
    void cxButton1Click();

private:
    void showAddress(const QVariantMap &row);
    void addressEdited(int row);

    AddressLogic &m_logic;
    QStandardItemModel *m_regions = nullptr;
    int m_region = 0;
    QString m_addressId;
    bool m_loading = false;
};

/// The copy of the listed addresses to another user.
class TdlgCopyAddresses : public QDialog
{
    Q_OBJECT

public:
    TdlgCopyAddresses(QWidget *owner, AddressLogic &logic, data::TMainData &md);

    QLabel *lblUsers = nullptr;
    QTableView *UserView = nullptr;
    QLabel *lblAddresses = nullptr;
    QTableView *AddressView = nullptr;
    QLabel *lblNote = nullptr;
    QPushButton *cxButton2 = nullptr;
    QPushButton *cxButton1 = nullptr;

public slots:
    void cxButton2Click();

private:
    AddressLogic &m_logic;
    data::TMainData &m_md;
};

/// The countries of the look-up (country_3_code, country_name), by name.
QList<std::pair<QString, QString>> shipCountries(data::TMainData &md);

/// IsNew 1 writes a new address when it is saved; 0 edits the current row
/// of dbAddress. Afterwards dbAddress stands on the saved address. Returns
/// 1 after "Save", 2 after "Cancel / Undo".
int EditDeliveryAddress(QWidget *owner, AddressLogic &logic, data::TMainData &md, int IsNew);

/// True when the user confirms an outside warehouse; dbAddress then lists
/// that warehouse's address and stands on it. Otherwise it lists `region`
/// again.
bool ChooseExternalWarehouse(QWidget *owner, AddressLogic &logic, data::TMainData &md, int region);

/// Copies the rows listed in dbAddress to a user chosen in the dialog.
void ShowCopyAddresses(QWidget *owner, AddressLogic &logic, data::TMainData &md);

} // namespace orders
