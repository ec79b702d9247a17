#pragma once

#include "ui/common/ThemeValues.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace ui {

class GradientPanel;

/// The selector's entries that the region chooser offers: the leading
/// pseudo entries go, checked in this order on the first entry each time:
/// "All Regions", "Multiple Regions", "All Customers", "Multiple Customers".
/// `removed` receives how many went, so a row maps back to the selector.
QStringList regionChoices(const QStringList &selectorEntries, int *removed = nullptr);

/// "First please choose a region :" with a list of the regions.
class TdlgRegion : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 496;
    static constexpr int DesignHeight = 505;
    static constexpr int ItemHeight = 25;

    TdlgRegion(QWidget *owner, const QStringList &regions, const ThemeValues &theme);

    /// The selected row, -1 when none is selected.
    int selectedRow() const;

    GradientPanel *Panel = nullptr;
    QLabel *cxLabel1 = nullptr;
    QListWidget *Regions = nullptr;
    QLabel *cxLabel2 = nullptr;
    QPushButton *cxButton1 = nullptr;  ///< "OK"
    QPushButton *cxButton2 = nullptr;  ///< "Cancel"

protected:
    void showEvent(QShowEvent *event) override;
};

/// Makes the user pick one region (or customer) of `selector`. On OK (or a
/// double-click) with a region selected the selector shows it and
/// `regionChange` runs once (the selector's own change signals are held
/// back meanwhile); Cancel or nothing selected changes nothing. Scripted as
/// prompt kind "region": the choices are the listed regions, the answer a
/// row or -1.
void ShowRegionDialog(QComboBox *selector, std::function<void()> regionChange, QWidget *owner);

} // namespace ui
