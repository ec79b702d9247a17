#pragma once

#include "ui/common/QelFrame.h"

#include <QHash>
#include <QIdentityProxyModel>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace data {
class TMainData;
}

namespace requests {

/// The request list's six columns over the rows of dbProductRequests: the
/// requester by name and the status by its text. Read-only.
class ProductRequestListModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    enum Column { IdColumn, SkuColumn, NameColumn, UserColumn, DateColumn, StatusColumn, ColumnCount };

    explicit ProductRequestListModel(QObject *parent = nullptr);

    void setUserNames(const QHash<int, QString> &names);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QHash<int, QString> m_userNames;
};

/// The work tab listing the requests for new products; it opens a request
/// to view, edit or decide it, or starts a new one.
class TfrmProductRequests : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    explicit TfrmProductRequests(QWidget *parent = nullptr);
    TfrmProductRequests(data::TMainData &md, QWidget *parent = nullptr);

    void Initialize() override;

    /// Opens the request dialog (0: a new request); the dialog by default.
    using RequestOpener = std::function<void(QWidget *owner, int requestId)>;
    void setRequestOpener(RequestOpener opener) { m_opener = std::move(opener); }

    /// The focused request's id; 0 when the list is empty.
    int focusedRequestId() const;

    QLabel *lblSearch = nullptr;
    QLineEdit *NameEdit = nullptr;
    QLabel *lblDoubleClick = nullptr;
    QTableView *ProductRequestView = nullptr;
    QPushButton *btnCreateRequest = nullptr;
    QPushButton *btnEditRequest = nullptr;

public slots:
    void NameEditPropertiesChange();
    void NameEditEnter();
    void btnCreateRequestClick();
    void btnEditRequestClick();
    void ProductRequestViewCellDblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void applyFilter();
    void openRequest(int requestId);

    data::TMainData &m_md;
    ProductRequestListModel *m_model = nullptr;
    QString m_role;
    int m_userId = 0;
    RequestOpener m_opener;
};

} // namespace requests
