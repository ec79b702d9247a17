#pragma once

#include "catalogue/RegionListFilter.h"
#include "reports/StockListLogic.h"
#include "ui/common/QelFrame.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace data {
class TMainData;
}

namespace ui {
class FitColumns;
}

namespace reports {

class ReportOutput;
class StockListModel;

/// What the stock list reads of the main window and the edition.
struct StockListSession {
    int selectedRegion = 0;  ///< the main window's region: 0 all
    bool regionStockPivot = false;
    bool extendedStockPivot = false;
};

/// The stock report tab: one row per SKU with its stock over the user's
/// regions, in the view the edition chooses, with the region list, the two
/// switches, a delayed search, the picture of the focused SKU and the
/// list's print, files and e-mails.
class TfrmStockList : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    explicit TfrmStockList(QWidget *parent = nullptr);
    TfrmStockList(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmStockList() override;

    void setSessionSource(std::function<StockListSession()> source) { m_sessionSource = std::move(source); }
    void Initialize() override;

    static constexpr int SearchDelayMs = 500;
    static constexpr int RegionDelayMs = 1500;

    QTableView *StockView = nullptr;
    QTableView *ExtendedStockView = nullptr;
    QTableView *OvrelView = nullptr;
    QListWidget *RegionCheck = nullptr;
    QPushButton *btnAll = nullptr;
    QPushButton *btnNone = nullptr;
    QPushButton *btnPublished = nullptr;
    QPushButton *btnOutOfStock = nullptr;
    QLineEdit *SearchEdit = nullptr;
    QPushButton *ProductPicture = nullptr;
    QPushButton *btnClipboard = nullptr;
    QLabel *lblRowHeight = nullptr;
    QSpinBox *RowHeight = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnSaveExcel = nullptr;
    QPushButton *btnSavePDF = nullptr;
    QPushButton *btnEmailExcel = nullptr;
    QPushButton *btnEmailPDF = nullptr;
    QLabel *lblFooter = nullptr;
    QTimer *SearchTimer = nullptr;
    QTimer *RegionTimer = nullptr;

    /// The view chosen when the tab opened, its grid and rows.
    StockViewKind view() const { return m_view; }
    QTableView *shownGrid() const;
    StockListModel *model() const { return m_model; }
    ReportOutput *output() const { return m_output; }
    /// `Region`: the home region, or -1 for several.
    int Region() const { return m_region; }
    const QList<StockRegion> &dbRegions() const { return m_regions; }
    bool RegionTimerBusy() const { return m_regionTimerBusy; }
    /// The rows the grid shows now (first, last); (-1, -1) when none.
    std::pair<int, int> visibleRows() const;

public slots:
    void SearchTimerTimer();
    void RegionTimerTimer();
    void btnAllClick();
    void btnNoneClick();
    void btnPublishedClick();
    void btnOutOfStockClick();
    void btnClipboardClick();
    void ProductPictureClick();
    void btnPrintClick();
    void btnSaveExcelClick();
    void btnSavePDFClick();
    void btnEmailExcelClick();
    void btnEmailPDFClick();

private:
    void build();
    QTableView *makeGrid(const QString &name);
    void buttonFilter();
    void apply(const StockCondition &condition);
    StockSwitches switches() const;
    void rowsRead();
    void focusedRowChanged();
    void loadVisiblePictures();
    void showFooter();
    void regionItemChanged(QListWidgetItem *item);
    QString focusedSku() const;

    data::TMainData &m_md;
    std::function<StockListSession()> m_sessionSource;
    StockListSession m_session;
    std::unique_ptr<StockListLogic> m_logic;
    StockListModel *m_model = nullptr;
    ReportOutput *m_output = nullptr;
    ui::FitColumns *m_columns = nullptr;
    StockViewKind m_view = StockViewKind::Plain;
    int m_region = 0;
    catalogue::RegionListFilter m_regionList = catalogue::RegionListFilter::build(0, QString(), QString());
    QList<StockRegion> m_regions;
    bool m_regionTimerBusy = false;
    bool m_focusPictureLater = false;  ///< new rows: the focused row's picture follows their drawing
    bool m_focusPictureDue = false;
};

} // namespace reports
