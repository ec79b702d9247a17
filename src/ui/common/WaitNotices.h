#pragma once

#include "ui/common/ThemeValues.h"

#include <QDialog>

class QLabel;

namespace ui {

class GradientPanel;

/// "One moment.. preparing": shown by the report screens around long
/// exports. One instance lives for the whole run.
class TdlgPatience : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 500;
    static constexpr int DesignHeight = 219;

    explicit TdlgPatience(const ThemeValues &theme, QWidget *parent = nullptr);

    /// Shows the notice over `owner`'s window without waiting, painted at
    /// once so that it is seen before the long work starts.
    void showOver(QWidget *owner);

    GradientPanel *Panel = nullptr;
    QLabel *lblPreparing = nullptr;
    QLabel *lblSeconds = nullptr;
};

/// The notice of the run: created on first use (the start-up creates it,
/// after the main window), destroyed when the application goes.
TdlgPatience *dlgPatience();

/// "Please be patient while your order is being processed....": shows
/// itself, painted, when created; the order writing holds it while it writes.
class TdlgProcessing : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 660;
    static constexpr int DesignHeight = 136;

    explicit TdlgProcessing(QWidget *owner, const ThemeValues &theme);

    GradientPanel *Panel = nullptr;
    QLabel *InfoLabel = nullptr;
};

/// Shows a notice without blocking and paints it before returning.
void showPainted(QWidget *notice);

} // namespace ui
