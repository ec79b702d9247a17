/*
 * Builds the product menu and turns the person's choice into a menu code.
 * ProductMenuInput::fromSession gathers the reservations flag, the user's role and a deferred
 * pending-requests query from the session data. TdlgProductOptions places its buttons at fixed
 * positions, and each button closes the dialog with its own modal result. ChooseProductOption
 * either runs the dialog or clicks a visible button for a scripted answer. productMenuResult then
 * maps the modal result to the caller's code.
 */
#include "ui/common/ProductMenu.h"

#include "data/DataError.h"
#include "data/MainData.h"
#include "data/PendingRequests.h"
#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QAction>
#include <QPushButton>

namespace ui {

namespace {

// Button geometry in pixels: each menu button sits ButtonStep below the previous one, so button n
// (from 0) has its top at 16 + 62·n, and the fifth is at 264.
constexpr int ButtonLeft = 25;
constexpr int ButtonTop = 16;
constexpr int ButtonWidth = 385;
constexpr int ButtonHeight = 49;
constexpr int ButtonStep = 62;

// Exact, case-sensitive role names; any other role never sees the requests button.
bool showsRequests(const QString &role)
{
    return role == QLatin1String("Shopper Requests") || role == QLatin1String("Manager")
        || role == QLatin1String("Kesto Management") || role == QLatin1String("Shop Administrator");
}

} // namespace

ProductMenuInput ProductMenuInput::fromSession(data::TMainData &mainData, bool productRequestsInMenu)
{
    ProductMenuInput in;
    in.productRequestsInMenu = productRequestsInMenu;
    data::Dataset *parameters = mainData.dbParameters;
    // Reservations is read only when the row exists and has that field, and only the text "J" sets
    // it; otherwise the default stays.
    if (parameters->isOpen() && !parameters->isEmpty() && parameters->hasField(QStringLiteral("Reservations")))
        in.reservations = parameters->value(QStringLiteral("Reservations")).toString() == QLatin1String("J");
    data::Dataset *user = mainData.qryUsers;
    if (user->isOpen() && !user->isEmpty()) {
        in.role = user->value(QStringLiteral("function")).toString();
        const QVariant userId = user->value(QStringLiteral("id"));
        // The lambda keeps a reference to mainData and runs the query only when called, from the
        // dialog constructor for the "Shopper Requests" role, so mainData must outlive the input.
        in.pendingRequests = [&mainData, userId] { return data::pendingProductRequests(mainData, userId); };
    }
    return in;
}

// Buttons close with 1 products, 3 stock, 2 ranking, 5 order detail, 6 requests and 4 back,
// renumbered here; Stock Report closes with 3 and yields 2. Back, 0 and any other value yield 0.
int productMenuResult(int modalResult)
{
    switch (modalResult) {
    case 1:
        return 1;
    case 3:
        return 2;
    case 2:
        return 3;
    case 5:
        return 4;
    case 6:
        return 5;
    default:
        return 0;
    }
}

TdlgProductOptions::TdlgProductOptions(QWidget *owner, const ProductMenuInput &in, const ThemeValues &theme)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_requestCommand(in.productRequestCommand)
{
    setObjectName(QStringLiteral("dlgProductOptions"));
    Panel = addDialogPanel(this);

    // slot counts every button made by menuButton, hidden ones included, so the requests button
    // keeps the fifth position whether or not it is shown.
    int slot = 0;
    auto menuButton = [&](const char *name, const QString &caption, int modalResult) {
        auto *button = new QPushButton(caption, Panel);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(ButtonLeft, ButtonTop + slot++ * ButtonStep, ButtonWidth, ButtonHeight);
        // A modal result of 0 wires nothing, leaving the requests button to its own handler below.
        if (modalResult > 0)
            connect(button, &QPushButton::clicked, this, [this, modalResult] { done(modalResult); });
        return button;
    };
    btnProducts = menuButton("btnProducts", QStringLiteral("Product Details"), 1);
    btnStockReport = menuButton("btnStockReport", QStringLiteral("Stock Report"), 3);
    cxButton1 = menuButton("cxButton1", QStringLiteral("Product Ranking Report"), 2);
    btnProductOrderDetail = menuButton("btnProductOrderDetail", QStringLiteral("Product-Order Detail Report"), 5);
    btnProductRequests = menuButton("btnProductRequests", QStringLiteral("New Product (SKU) requests and statuses"), 0);
    btnProductRequests->hide();
    // The request command, when set, runs before the dialog closes with 6.
    connect(btnProductRequests, &QPushButton::clicked, this, [this] {
        if (m_requestCommand)
            m_requestCommand();
        done(6);
    });

    cxButton2 = new QPushButton(QStringLiteral("Back (F5)"), Panel);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(4); });
    // Escape and F5 both trigger Back's click, which closes the dialog with 4.
    auto *back = new QAction(this);
    back->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_F5)});
    connect(back, &QAction::triggered, cxButton2, &QPushButton::click);
    addAction(back);

    if (in.reservations)
        btnProductOrderDetail->setText(QStringLiteral("Product-Order/Reservation Detail Report"));

    // The dialog grows only when the menu is configured for requests and the role is one that
    // showsRequests accepts.
    int height = DesignHeight;
    if (in.productRequestsInMenu && showsRequests(in.role)) {
        height = HeightWithRequests;
        btnProductRequests->show();
        if (in.role == QLatin1String("Shopper Requests") && in.pendingRequests) {
            try {
                // With zero pending requests the caption becomes the plain request; a DataError is
                // shown to the owner and the longer caption stays.
                if (in.pendingRequests() == 0)
                    btnProductRequests->setText(QStringLiteral("New Product (SKU) Request"));
            } catch (const data::DataError &e) {
                ShowMessageDialog(owner, e.message());
            }
        }
    }

    setFixedSize(DesignWidth, height);
    Panel->setGeometry(rect());
    // Back is pinned 12 pixels in from the bottom-right corner, so it follows whichever height was
    // chosen.
    cxButton2->setGeometry(DesignWidth - 75 - 12, height - 25 - 12, 75, 25);
    applyTheme(this, theme, GradientKind::Ordinary);
}

// The list follows the top-to-bottom order with Back last; scripted answers index into it.
QList<QPushButton *> TdlgProductOptions::visibleButtons() const
{
    QList<QPushButton *> shown;
    for (QPushButton *button :
         {btnProducts, btnStockReport, cxButton1, btnProductOrderDetail, btnProductRequests, cxButton2}) {
        if (!button->isHidden())
            shown << button;
    }
    return shown;
}

void TdlgProductOptions::showEvent(QShowEvent *event)
{
    centreOnOwner(this, parentWidget());
    QDialog::showEvent(event);
    btnProducts->setFocus();
}

int ChooseProductOption(QWidget *owner, const ProductMenuInput &in)
{
    TdlgProductOptions dialog(owner, in, currentTheme());
    const QList<QPushButton *> buttons = dialog.visibleButtons();
    platform::Prompt prompt;
    prompt.kind = QStringLiteral("productMenu");
    for (QPushButton *button : buttons)
        prompt.choices << button->text();
    // An answer within range clicks that visible button, which calls done; any other answer closes
    // with 0. Either way, result() then holds the modal result without exec ever running.
    if (const auto answer = platform::scriptedAnswer(prompt)) {
        if (*answer >= 0 && *answer < buttons.size())
            buttons.at(*answer)->click();
        else
            dialog.done(0);
        return productMenuResult(dialog.result());
    }
    return productMenuResult(dialog.exec());
}

} // namespace ui
