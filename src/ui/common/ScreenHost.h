#pragma once

#include "ui/common/FormatSettings.h"

#include <QList>
#include <QPixmap>
#include <QString>

class QObject;
class QWidget;

namespace ui {

class TfrmQelFrame;

/// What a work screen asks of the window that holds its tab: the selected
/// region, the tabs, and the values the start-up set. The main window
/// implements it; a test gives a screen a small host of its own.
class ScreenHost
{
public:
    virtual ~ScreenHost() = default;

    /// The selected region or customer: 0 all, -1 the user's several
    /// regions, else one region (customer).
    virtual int Region() const = 0;
    /// The selector's text.
    virtual QString regionText() const = 0;

    /// Clicks a menu item by its name (Addresses2, Quicklists1, ...), which
    /// opens or activates its tab; a disabled item does nothing.
    virtual void clickMenuItem(const QString &name) = 0;
    /// The frames of the open tabs, in tab order.
    virtual QList<TfrmQelFrame *> tabFrames() const = 0;
    /// Activates the first tab whose key equals `key`; false when none.
    virtual bool ExistTab(const QString &key) = 0;
    /// Closes the active tab when its frame allows.
    virtual void Fk5Execute(QObject *sender = nullptr) = 0;

    virtual const FormatSettings &FMT() const = 0;
    /// Money as the checkout grid shows it: "€ 1,234.50" and "€ -1,234.50".
    virtual QString currencyText(double value) const = 0;
    /// The "no picture" placeholder of this edition.
    virtual QPixmap noProductPicture() const = 0;
    /// The edition asks for an order type at checkout in some regions.
    virtual bool orderTypeRegions() const = 0;
};

/// The host of the window that holds `widget`; nullptr while the widget is
/// not on a host's tab (a screen shown on its own).
ScreenHost *hostOf(const QWidget *widget);
/// The program's host, also for a screen that is not on its tab yet;
/// nullptr when there is none.
ScreenHost *programHost();

} // namespace ui
