#pragma once

#include "reports/ProductOrderDetailLogic.h"
#include "reports/ReportGridModel.h"
#include "reports/Top10Frame.h"
#include "ui/common/QelFrame.h"

#include <memory>

class QCompleter;
class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;
class QTableView;

namespace ui {
class OptionalDateEdit;
}

namespace reports {

/// The product-order detail tab: for one SKU the order lines that ordered
/// it in a period and region, its reservations where the region keeps them,
/// or its inbound stock movements; printed or saved as a workbook or PDF.
class TfrmProductOrderDetail : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    static QString key() { return QStringLiteral("ProductOrderDetail"); }
    static QString title() { return QStringLiteral("ProductOrderDetail"); }

    explicit TfrmProductOrderDetail(QWidget *parent = nullptr);
    TfrmProductOrderDetail(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmProductOrderDetail() override;

    /// Set before Initialize.
    void setSession(ReportSession session) { m_session = std::move(session); }

    void Initialize() override;

    ProductOrderDetailLogic *logic() const { return m_logic.get(); }
    ReportGridModel *orderModel() const { return m_orderModel; }
    ReportGridModel *inboundModel() const { return m_inboundModel; }
    /// Print, workbook and PDF of the grid shown.
    ReportOutput *output() const { return m_output; }

    DetailMode mode() const { return m_mode; }
    bool inboundShown() const { return m_inbound; }

    QLabel *lblTitle = nullptr;
    QLineEdit *SKUEdit = nullptr;
    QCompleter *SKUList = nullptr;
    QLabel *lblSKU = nullptr;
    QLabel *lblStartDate = nullptr;
    ui::OptionalDateEdit *StartDate = nullptr;
    QLabel *lblEndDate = nullptr;
    ui::OptionalDateEdit *EndDate = nullptr;
    QPushButton *btnThisMonth = nullptr;
    QPushButton *btnLastMonth = nullptr;
    QPushButton *btnThisYear = nullptr;
    QPushButton *btnLastYear = nullptr;
    QPushButton *btnSinceStart = nullptr;
    QLabel *lblRegion = nullptr;
    QComboBox *RegionBox = nullptr;
    QPushButton *btnReservations = nullptr;
    QPushButton *btnInbound = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnExcel = nullptr;
    QPushButton *btnPdf = nullptr;
    QTableView *ProductView = nullptr;
    QLabel *lblTotal = nullptr;
    QTableView *InboundView = nullptr;

    /// The period the date boxes hold.
    DatePeriod period() const;
    /// "Save to Excel"'s proposed name and "Save to PDF"'s title, by the mode.
    QString proposedExcelName() const;
    QString proposedPdfTitle() const;

public slots:
    void SKUEditEnter();
    void SKUEditCloseUp(const QString &sku);
    void StartDateChange();
    void EndDateChange();
    void btnThisMonthClick();
    void btnLastMonthClick();
    void btnThisYearClick();
    void btnLastYearClick();
    void btnSinceStartClick();
    void RegionBoxChange();
    void btnReservationsClick();
    void btnInboundClick();
    void btnPrintClick();
    void btnExcelClick();
    void btnPdfClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void layOut();
    /// Every change of SKU, dates, region or mode.
    void update();
    void readInbound();
    /// Drops the SKU list down: every SKU for an empty box or the shown
    /// one, else the matches of what the box holds.
    void openSkuList(bool clicked = false);
    /// The box back on the SKU the list shows, after its list closed or it
    /// was left without a choice.
    void putBackShownSku();
    /// The box's grey text: the SKU the grid shows while the box is empty.
    void showShownSku();
    /// The SKU list tall enough for its captions and the rows it shows.
    void fitSkuList();
    void setPeriod(const DatePeriod &period);
    void showTotal();
    QDate today() const;
    RegionBoxEntry chosenRegion() const;

    data::TMainData &m_md;
    ReportSession m_session;
    std::unique_ptr<ProductOrderDetailLogic> m_logic;
    ReportGridModel *m_orderModel = nullptr;
    ReportGridModel *m_inboundModel = nullptr;
    ReportGridModel *m_skuModel = nullptr;
    ReportOutput *m_output = nullptr;
    DetailMode m_mode = DetailMode::Orders;
    bool m_inbound = false;
    bool m_filling = false;
    bool m_enteredByMouse = false;
    int m_inboundRun = 0;
    qint64 m_total = 0;
};

} // namespace reports
