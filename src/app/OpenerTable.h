#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace ui {
class TfrmQelFrame;
}

namespace app {

/// Creates a screen's frame on its new tab page (the page is owner and parent).
using FrameFactory = std::function<ui::TfrmQelFrame *(QWidget *page)>;
/// Work done before a tab opens (opening a dataset, for instance); false
/// stops the opener after the user has been told why.
using OpenerPreparation = std::function<bool(QWidget *owner)>;

/// How one command opens its work tab. steps orders T (put the frame on its
/// tab), G (paint the frame's panel with the theme gradient) and I (call the
/// frame's Initialize).
struct ScreenOpener {
    QString command;  ///< objectName of the menu item, e.g. "Users1"
    QString key;      ///< tab key: at most one tab per key
    QString title;
    QString steps = QStringLiteral("TGI");
    FrameFactory create;  ///< empty while the screen does not exist yet
    OpenerPreparation prepare;
};

/// The opener of a command (with or without a factory); nothing for a
/// command that opens no tab.
std::optional<ScreenOpener> screenOpener(const QString &command);
/// Every command that opens a tab, in menu order.
QList<ScreenOpener> screenOpeners();

/// Gives an existing opener its frame factory: the one line a new screen adds.
void setScreenFactory(const QString &command, FrameFactory factory);
/// Adds or replaces a whole opener (tests use their own frames and titles).
void registerScreen(const ScreenOpener &opener);
/// Puts the table back as the program has it.
void resetScreenOpeners();

} // namespace app
