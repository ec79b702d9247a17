#pragma once

#include <QEvent>
#include <QFrame>

#include <functional>

class QPushButton;

namespace data {
class DatasetModel;
}

namespace ui {

/// Asks the main window to close its active work tab (window message 8000,
/// both parameters 0). Always posted, never sent, so a frame may ask for
/// its own closing from inside its handlers.
class CloseTabEvent : public QEvent
{
public:
    static constexpr QEvent::Type WM_CLOSETAB = QEvent::Type(8000);
    CloseTabEvent()
        : QEvent(WM_CLOSETAB)
    {
    }
};

/// The base of every work screen (work tab): the Back button and the
/// operations the main window calls on the frame of its active tab.
class TfrmQelFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TfrmQelFrame(QWidget *parent = nullptr);

    /// "Back (F5)", kept at the bottom right corner.
    QPushButton *btnSluiten = nullptr;

    /// Asked before the tab closes; a frame that sets AllowChange to false
    /// keeps its tab open.
    virtual void TabSheetClosing(QObject *Sender, bool &AllowChange);
    virtual void ActionFk1(QObject *Sender);
    virtual void ActionFk2(QObject *Sender);
    virtual void ActionFk3(QObject *Sender);
    virtual void ActionFk4(QObject *Sender);
    virtual void ActionFk6(QObject *Sender);
    virtual void ActionFk7(QObject *Sender);
    virtual void ActionFk8(QObject *Sender);
    virtual void ActionFk9(QObject *Sender);
    virtual void ActionFk10(QObject *Sender);
    virtual void ActionFk11(QObject *Sender);
    virtual void ActionFk12(QObject *Sender);
    virtual void ActionSk1(QObject *Sender);
    virtual void ActionSk2(QObject *Sender);
    virtual void ActionSk3(QObject *Sender);
    virtual void ActionSk8(QObject *Sender);

    /// Called once by the main window right after it created the frame on
    /// its tab; each work frame does its opening work here.
    virtual void Initialize();

    /// Runs a handler of the screen so that a data error never escapes into
    /// Qt: it is shown to the user (showError) and false returned.
    bool guarded(const std::function<void()> &handler);
    /// Makes a grid's data source report its failed edits and posts here.
    void guardModel(data::DatasetModel *model);

public slots:
    /// Posts the close-tab request to the window that holds the frame.
    void btnSluitenClick();

protected:
    /// How the screen tells a failure: the message dialog.
    virtual void showError(const QString &text);
    /// Draws the window now, with the layout and the redrawing that showing
    /// this screen has queued: a screen draws itself while the server still
    /// works on a read it sent ahead, and after its rows only what changed
    /// is drawn again. Runs no other queued work.
    void drawNow();

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeBackButton();
};

} // namespace ui
