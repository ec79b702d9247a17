/*
 * Proposes and checks SKUs for new products, and shows the small dialog that asks for one.
 * NextAutoSku locks the NEXTSKU counter inside a transaction, reads every Z-code in use once,
 * walks forward from the counter to the first free code, stores that counter value and commits;
 * the overload without arguments takes the parameters row from the data module. newSkuRefusal
 * checks a SKU against the database and the length and character rules. TdlgNewSKU's Create button
 * runs it on the trimmed text and stays open until no refusal is left. ExecuteNewSKU fills the box
 * with a proposal and returns the accepted text.
 */
#include "catalogue/NewSkuDialog.h"

#include "data/Connection.h"
#include "data/ErrorText.h"
#include "data/MainData.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/LimitedEditors.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace catalogue {

namespace {

// One code for each value of five digits: Z00000 to Z99999.
constexpr int AutoSkuCodes = 100000;

/// An automatic code as a product row's SKU compares to it: the column's
/// collation ignores letter case and trailing blanks.
QString comparableCode(QString sku)
{
    // Only trailing spaces are chopped, and the rest is upper-cased. "z00012  " therefore becomes
    // "Z00012", which is the form autoSkuCode produces.
    while (sku.endsWith(QLatin1Char(' ')))
        sku.chop(1);
    return sku.toUpper();
}

} // namespace

QString autoSkuCode(int counter)
{
    // The double modulo keeps negative counters in range. In C++, -1 % 100000 is -1; adding 100000
    // gives 99999, and 99999 % 100000 stays 99999, so the code is "Z99999". A counter of 100123
    // gives "Z00123".
    const int code = ((counter % AutoSkuCodes) + AutoSkuCodes) % AutoSkuCodes;
    return QStringLiteral("Z%1").arg(code, 5, 10, QLatin1Char('0'));
}

AutoSku NextAutoSku(data::Connection &connection, int parametersId)
{
    AutoSku result;
    // Each early return below leaves without calling commit on this unit.
    data::Transaction unit(connection);
    // FOR UPDATE keeps the counter row locked until the unit ends. A second caller therefore waits
    // and then reads the counter this call stores.
    auto counter = connection.run(QStringLiteral("SELECT NEXTSKU FROM jos_qel_parameters WHERE ID = :id FOR UPDATE"),
                                  {{QStringLiteral("id"), parametersId}});
    if (!counter.ok) {
        result.message = QStringLiteral("The SKU counter could not be read: %1").arg(data::plainErrorText(counter.error));
        return result;
    }
    // No row has this id. The overload without arguments passes 0 when the data module has no
    // current parameters row.
    if (!counter.query.next()) {
        result.message = QStringLiteral("This region has no parameters, so no SKU can be proposed.");
        return result;
    }
    const int start = counter.query.value(0).toInt();

    // The codes in use, read once; the search below then runs in memory.
    auto used = connection.run(
        QStringLiteral("SELECT DISTINCT product_sku FROM jos_vm_product WHERE product_sku LIKE 'Z_____%'"));
    if (!used.ok) {
        result.message = QStringLiteral("The SKUs in use could not be read: %1").arg(data::plainErrorText(used.error));
        return result;
    }
    QSet<QString> inUse;
    while (used.query.next())
        inUse.insert(comparableCode(used.query.value(0).toString()));

    // The loop takes at most 100000 steps, so each code is tried once. For example, with start
    // 99998 and both Z99998 and Z99999 in use, step 2 gives n = 100000 and the candidate Z00000. n
    // itself, not its last five digits, is what gets stored.
    for (int step = 0; step < AutoSkuCodes; ++step) {
        const int n = start + step;
        const QString candidate = autoSkuCode(n);
        if (inUse.contains(candidate))
            continue;
        // The counter stores the proposal's own value, not the next one. The next call therefore
        // starts at this same code and offers it again unless a product row has taken it by then.
        auto store = connection.run(QStringLiteral("UPDATE jos_qel_parameters SET NEXTSKU = :n WHERE ID = :id"),
                                    {{QStringLiteral("n"), n}, {QStringLiteral("id"), parametersId}},
                                    data::StatementKind::Write);
        if (!store.ok) {
            result.message = QStringLiteral("The SKU counter could not be stored: %1").arg(data::plainErrorText(store.error));
            return result;
        }
        switch (unit.commit()) {
        case data::CommitOutcome::Stored:
            break;
        case data::CommitOutcome::Unknown:
            // The counter may have moved on; that only skips a code.
            result.message = QStringLiteral("The connection to the database was lost while the SKU counter was "
                                            "being stored, so no SKU is proposed. Please try again.");
            return result;
        case data::CommitOutcome::NotStored:
            result.message = QStringLiteral("The SKU counter could not be stored: %1")
                                 .arg(data::plainErrorText(connection.lastError()));
            return result;
        }
        // sku and counter are set only after the commit is known to be stored, so ok() is true
        // only in that case.
        result.sku = candidate;
        result.counter = n;
        return result;
    }
    result.message = QStringLiteral("Every automatic SKU from Z00000 to Z99999 is in use already. "
                                    "Please give the new product a SKU of your own.");
    return result;
}

AutoSku NextAutoSku()
{
    data::TMainData &md = data::MainData();
    const data::Dataset *parameters = md.dbParameters;
    // When the dataset is closed or has no current row, the id is 0.
    const int id = parameters->isOpen() && parameters->recNo() >= 0 ? parameters->value(QStringLiteral("ID")).toInt()
                                                                     : 0;
    return NextAutoSku(*md.MyConnection, id);
}

std::optional<bool> skuExists(data::Connection &connection, const QString &sku, QString *error)
{
    // The SKU is compared as given, by the column's own comparison, and no region or status
    // condition is applied. LIMIT 1 is enough because only the presence of a row matters.
    auto r = connection.run(QStringLiteral("SELECT 1 FROM jos_vm_product WHERE product_sku = :sku LIMIT 1"),
                            {{QStringLiteral("sku"), sku}});
    if (!r.ok) {
        if (error)
            *error = QStringLiteral("The SKU could not be checked: %1").arg(data::plainErrorText(r.error));
        return std::nullopt;
    }
    return r.query.next();
}

QString skuExistsDialogText()
{
    return QStringLiteral("Sorry that SKU already exists...");
}

QString skuTooShortDialogText()
{
    return QStringLiteral("Sorry minimum SKU length 3 characters...");
}

// The database is asked first, even for a SKU that is too short. A failed check returns only its
// error text. For example, a free "AB" gets the too-short text, while an "AB" that already exists
// gets the exists text.
QString newSkuRefusal(data::Connection &connection, const QString &sku)
{
    QString error;
    const std::optional<bool> exists = skuExists(connection, sku, &error);
    if (!exists)
        return error;
    if (*exists)
        return skuExistsDialogText();
    if (sku.size() < SkuMinimumLength)
        return skuTooShortDialogText();
    if (skuHasControlCharacters(sku))
        return skuControlCharactersText();
    return QString();
}

TdlgNewSKU::TdlgNewSKU(data::Connection &connection, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_connection(connection)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("dlgNewSKU"));
    setWindowTitle(QStringLiteral("New SKU Creation :"));
    Panel = ui::addFillingPanel(this);

    lblTitle = new QLabel(QStringLiteral("New SKU Creation :"), Panel);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 4);
    lblTitle->setFont(titleFont);
    lblSku = new QLabel(QStringLiteral("New SKU :"), Panel);
    lblSku->setObjectName(QStringLiteral("lblSku"));
    // The box is limited to SkuWidth characters.
    SKUEdit = ui::limitedLine(Panel, QStringLiteral("SKUEdit"), SkuWidth);
    lblSku->setBuddy(SKUEdit);
    btnCreate = new QPushButton(QStringLiteral("Create SKU"), Panel);
    btnCreate->setObjectName(QStringLiteral("btnCreate"));
    // As the default button, Create is clicked by Enter in the SKU box.
    btnCreate->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("cancel"), Panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCreate, &QPushButton::clicked, this, &TdlgNewSKU::btnCreateClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(lblTitle);
    auto *row = new QHBoxLayout;
    row->addWidget(lblSku);
    row->addWidget(SKUEdit, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCreate);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(420, 150);

    const ui::ThemeValues &theme = ui::currentTheme();
    ui::applyTheme(this, theme, ui::GradientKind::Warning);
}

void TdlgNewSKU::btnCreateClick()
{
    // The trimmed text is written back into the box, so ExecuteNewSKU, which reads the box after
    // accept, returns it trimmed.
    const QString sku = SKUEdit->text().trimmed();
    SKUEdit->setText(sku);
    const QString refusal = newSkuRefusal(m_connection, sku);
    if (!refusal.isEmpty()) {
        ui::ShowMessageDialog(this, refusal);
        return;
    }
    accept();
}

void TdlgNewSKU::showEvent(QShowEvent *event)
{
    // Centring is done before the base show event, while the dialog is not yet shown.
    ui::centreOnOwner(this, m_owner);
    QDialog::showEvent(event);
}

// Returns the box text only when btnCreateClick accepted the dialog. Cancel or closing the dialog
// gives an empty string.
QString ExecuteNewSKU(QWidget *owner, data::Connection &connection, const QString &proposedSku)
{
    TdlgNewSKU dialog(connection, owner);
    dialog.SKUEdit->setText(proposedSku);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.SKUEdit->text();
}

QString ExecuteNewSKU(QWidget *owner, const QString &proposedSku)
{
    return ExecuteNewSKU(owner, *data::MainData().MyConnection, proposedSku);
}

} // namespace catalogue
