#pragma once

#include "reports/ReportGridModel.h"
#include "reports/Top10Logic.h"
#include "ui/common/QelFrame.h"

#include <QDateTime>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace data {
class TMainData;
}

namespace reports {

class ReportOutput;

/// What a report screen reads of its surroundings: the clock and the money
/// format. The program leaves them as they are; tests set their own.
struct ReportSession {
    std::function<QDateTime()> now;
    std::function<QString(double)> money;
};

/// The product ranking tab: the shipped lines of a recent period summed per
/// SKU for all regions, the user's regions or one region, sorted by a chain
/// of keys, with the focused product's picture and sheet and the ranking
/// e-mailed as a workbook.
class TfrmTop10 : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    static QString key() { return QStringLiteral("Top10"); }
    static QString title() { return QStringLiteral("Top 10 Products"); }

    explicit TfrmTop10(QWidget *parent = nullptr);
    TfrmTop10(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmTop10() override;

    /// Set before Initialize.
    void setSession(ReportSession session) { m_session = std::move(session); }

    void Initialize() override;

    /// The ranking's logic; null before Initialize.
    Top10Logic *logic() const { return m_logic.get(); }
    ReportGridModel *model() const { return m_model; }
    /// The e-mail of the grid.
    ReportOutput *output() const { return m_output; }

    QLabel *lblTitle = nullptr;
    QLabel *lblPeriod = nullptr;
    QComboBox *PeriodEdit = nullptr;
    QLabel *lblOrder = nullptr;
    QComboBox *OrderEdit = nullptr;
    QLabel *lblRegion = nullptr;
    QComboBox *RegionBox = nullptr;
    QLabel *ProductPicture = nullptr;
    QPushButton *btnEmail = nullptr;
    QTableView *Top10View = nullptr;

    /// The region, period and sort texts joined as the e-mail names them.
    QString reportTitle() const;

public slots:
    void PeriodEditChange();
    void OrderEditChange();
    void RegionBoxChange();
    void Top10ViewFocusedRecordChanged();
    void ProductPictureClick();
    void btnEmailClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void layOut();
    void focusFirstRow();
    QString focusedSku() const;

    data::TMainData &m_md;
    ReportSession m_session;
    std::unique_ptr<Top10Logic> m_logic;
    ReportGridModel *m_model = nullptr;
    ReportOutput *m_output = nullptr;
    QString m_pictureSku;
    bool m_drawBeforePicture = false;  ///< a new read's first row: its rows are drawn while its picture is read
};

} // namespace reports
