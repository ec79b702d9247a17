#pragma once

#include "catalogue/SkuWidth.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class Connection;
}

namespace ui {
class GradientPanel;
}

namespace catalogue {

/// Characters a SKU needs at least.
constexpr int SkuMinimumLength = 3;

/// A proposed automatic SKU ("Z" and five digits) and the counter stored
/// with it; sku is empty and message tells why when none could be proposed.
struct AutoSku {
    QString sku;
    int counter = 0;
    QString message;
    bool ok() const { return !sku.isEmpty(); }
};

/// The automatic code of a counter value: "Z" and its last five digits.
QString autoSkuCode(int counter);

/// Proposes the first free automatic SKU from the counter `NEXTSKU` of the
/// parameters row `parametersId` on, at most once round all 100,000 codes,
/// and stores the counter of the proposal at once (before it is accepted:
/// a proposal that is not used stays free and is offered again).
AutoSku NextAutoSku(data::Connection &connection, int parametersId);
/// The same for the current parameters row of the data module.
AutoSku NextAutoSku();

/// Whether any product row (any region, active or not) has the SKU; nullopt
/// when the check could not be made, with the reason in `error`.
std::optional<bool> skuExists(data::Connection &connection, const QString &sku, QString *error = nullptr);

/// Why the new-SKU dialog refuses a (trimmed) SKU, empty when it accepts it:
/// existence first, then the length, then control characters.
QString newSkuRefusal(data::Connection &connection, const QString &sku);

QString skuExistsDialogText();
QString skuTooShortDialogText();

/// Asks for the SKU of a product request that is being approved.
class TdlgNewSKU : public QDialog
{
    Q_OBJECT

public:
    TdlgNewSKU(data::Connection &connection, QWidget *owner = nullptr);

    ui::GradientPanel *Panel = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblSku = nullptr;
    QLineEdit *SKUEdit = nullptr;
    QPushButton *btnCreate = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    /// "Create SKU": trims the box and closes with OK when the SKU is free
    /// and long enough; otherwise says why and stays open.
    void btnCreateClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    data::Connection &m_connection;
    QWidget *m_owner;
};

/// Shows the new-SKU dialog with the proposal in its box; the accepted SKU,
/// or empty when it was cancelled.
QString ExecuteNewSKU(QWidget *owner, data::Connection &connection, const QString &proposedSku);
/// The same on the data module's connection.
QString ExecuteNewSKU(QWidget *owner, const QString &proposedSku);

} // namespace catalogue
