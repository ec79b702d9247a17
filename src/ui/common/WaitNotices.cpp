/*
 * Builds and shows two frameless wait notices, each a filling gradient panel with bold, centred
 * labels, themed and then given fixed panel colours. The patience notice is one shared instance
 * held in a guarded static pointer, built on first request from the current theme and deleted by a
 * post routine at application shutdown. The processing notice shows itself from its constructor.
 * Both reach the screen through showPainted, which paints before it returns, so the notice is
 * visible while the caller's long work blocks the event loop.
 */
#include "ui/common/WaitNotices.h"

#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace ui {

namespace {

QPointer<TdlgPatience> &patience()
{
    // A QPointer, so if the notice is deleted elsewhere it reads null and the next dlgPatience
    // call builds a fresh one.
    static QPointer<TdlgPatience> p;
    return p;
}

void destroyPatience()
{
    delete patience().data();
}

QLabel *noticeLabel(const QString &name, const QString &text, int pixels, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

void showPainted(QWidget *notice)
{
    notice->show();
    notice->raise();
    // repaint paints now instead of scheduling an update, which the busy caller would not let run.
    notice->repaint();
    // Let the window system put it on the screen; input waits for the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TdlgPatience::TdlgPatience(const ThemeValues &theme, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("dlgPatience"));
    setFixedSize(DesignWidth, DesignHeight);
    Panel = addFillingPanel(this);
    auto *layout = new QVBoxLayout(Panel);
    lblPreparing = noticeLabel(QStringLiteral("lblPreparing"), QStringLiteral("One moment..  preparing....."), 24, Panel);
    lblSeconds = noticeLabel(QStringLiteral("lblSeconds"), QStringLiteral("(60 seconds)"), 16, Panel);
    layout->addStretch(1);
    layout->addWidget(lblPreparing);
    layout->addWidget(lblSeconds);
    layout->addStretch(1);
    applyTheme(this, theme);
    // Shown without a theme step for its panel: the design colours stay.
    Panel->setColors(QColor(0xFF, 0xFF, 0xFF), QColor(0xD8, 0xD8, 0xD8));
}

void TdlgPatience::showOver(QWidget *owner)
{
    centreOnOwner(this, owner);
    showPainted(this);
}

TdlgPatience *dlgPatience()
{
    if (!patience()) {
        // No parent, so it is tied to no one screen; showOver places it over its owner each time
        // it is shown.
        patience() = new TdlgPatience(currentTheme());
        qAddPostRoutine(destroyPatience);
    }
    return patience();
}

TdlgProcessing::TdlgProcessing(QWidget *owner, const ThemeValues &theme)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgProcessing"));
    setFixedSize(DesignWidth, DesignHeight);
    Panel = addFillingPanel(this);
    auto *layout = new QVBoxLayout(Panel);
    InfoLabel = noticeLabel(QStringLiteral("InfoLabel"),
                            QStringLiteral("Please be patient while your order is being processed...."), 16, Panel);
    layout->addWidget(InfoLabel);
    applyTheme(this, theme);
    // Its panel keeps the colours it was designed with.
    Panel->setColors(QColor(0xFF, 0xF8, 0xE1), QColor(0xF0, 0xB4, 0x00));
    centreOnOwner(this, owner);
    showPainted(this);
}

} // namespace ui
