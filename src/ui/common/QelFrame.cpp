/*
 * Implements the base work-screen frame. The constructor builds the Back button, and resizeEvent
 * and showEvent keep it pinned to the bottom-right corner. Its click posts a close-tab event to
 * the holding window instead of closing anything itself. The function-key hooks and Initialize do
 * nothing here, and TabSheetClosing always allows closing, so each screen overrides only what it
 * needs. Data errors thrown by screen handlers or grid models are caught by guarded and reported
 * through showError.
 */
#include "ui/common/QelFrame.h"

#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "ui/common/Dialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

namespace ui {

namespace {
constexpr int Margin = 8;
}

TfrmQelFrame::TfrmQelFrame(QWidget *parent)
    : QFrame(parent)
{
    // This is the design size; when the tab gives the frame another size, resizeEvent moves the
    // Back button to the new corner.
    resize(1020, 730);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    setFont(f);

    btnSluiten = new QPushButton(QStringLiteral("Back (F5)"), this);
    btnSluiten->setObjectName(QStringLiteral("btnSluiten"));
    btnSluiten->setFixedSize(75, 25);
    connect(btnSluiten, &QPushButton::clicked, this, &TfrmQelFrame::btnSluitenClick);
    // Places the button for the design size at once, before any resize or show event arrives.
    placeBackButton();
}

void TfrmQelFrame::btnSluitenClick()
{
    QWidget *holder = parentWidget();
    // A frame without a parent has no holding window to ask, so the click does nothing.
    if (!holder)
        return;
    // The event is posted to the top-level window, so this handler returns before the window acts
    // on the request.
    QCoreApplication::postEvent(holder->window(), new CloseTabEvent);
}

void TfrmQelFrame::TabSheetClosing(QObject *, bool &AllowChange)
{
    // The base never refuses; a frame keeps its tab open only by overriding this and setting
    // AllowChange to false.
    AllowChange = true;
}

void TfrmQelFrame::ActionFk1(QObject *) {}
void TfrmQelFrame::ActionFk2(QObject *) {}
void TfrmQelFrame::ActionFk3(QObject *) {}
void TfrmQelFrame::ActionFk4(QObject *) {}
void TfrmQelFrame::ActionFk6(QObject *) {}
void TfrmQelFrame::ActionFk7(QObject *) {}
void TfrmQelFrame::ActionFk8(QObject *) {}
void TfrmQelFrame::ActionFk9(QObject *) {}
void TfrmQelFrame::ActionFk10(QObject *) {}
void TfrmQelFrame::ActionFk11(QObject *) {}
void TfrmQelFrame::ActionFk12(QObject *) {}
void TfrmQelFrame::ActionSk1(QObject *) {}
void TfrmQelFrame::ActionSk2(QObject *) {}
void TfrmQelFrame::ActionSk3(QObject *) {}
void TfrmQelFrame::ActionSk8(QObject *) {}
void TfrmQelFrame::Initialize() {}

bool TfrmQelFrame::guarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const data::DataError &e) {
        showError(e.message());
        return false;
    }
}

void TfrmQelFrame::guardModel(data::DatasetModel *model)
{
    // Shared data sources outlive the screen that shows them.
    model->setGuard([frame = QPointer<TfrmQelFrame>(this)](const std::function<void()> &action) {
        // The QPointer becomes null once the frame is deleted. The action then still runs, but a
        // data error is only turned into false, because there is no screen left to show it on.
        if (frame)
            return frame->guarded(action);
        try {
            action();
            return true;
        } catch (const data::DataError &) {
            return false;
        }
    });
}

void TfrmQelFrame::showError(const QString &text)
{
    ShowMessageDialog(this, text);
}

void TfrmQelFrame::drawNow()
{
    // A hidden frame has nothing to draw, so no queued events are delivered for it.
    if (!isVisible())
        return;
    // Qt queues these when widgets are shown or change size; the window is
    // drawn once they are done, so nothing queued draws it a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void TfrmQelFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeBackButton();
}

void TfrmQelFrame::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    placeBackButton();  // above the panel a screen may have added after it
}

void TfrmQelFrame::placeBackButton()
{
    // With the design size of 1020×730 and the 75×25 button, this gives the position (1020-75-8,
    // 730-25-8) = (937, 697).
    btnSluiten->move(width() - btnSluiten->width() - Margin, height() - btnSluiten->height() - Margin);
    // Raised so that children added after the button, such as a screen's panels, do not cover it.
    btnSluiten->raise();
}

} // namespace ui
