#pragma once

#include "ui/common/ThemeValues.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace ui {

class GradientPanel;

/// The shop's pop-up question: a question and up to four answer buttons
/// (no result, no click action).
class TdlgPopUp : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 479;
    static constexpr int DesignHeight = 363;

    TdlgPopUp(QWidget *owner, const ThemeValues &theme);

    /// Fills the label with the question and captions each button whose
    /// answer text is not empty.
    void prepare(const QString &question, const QStringList &answers);

    GradientPanel *Panel = nullptr;
    QLabel *lblDisplay = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *cxButton2 = nullptr;
    QPushButton *cxButton3 = nullptr;
    QPushButton *cxButton4 = nullptr;

private:
    ThemeValues m_theme;
};

/// Prepares the pop-up question from the current parameters row
/// (popupvraag, optie1 to optie4) and frees it again: it is never shown.
void ShowPopUpDialog(QWidget *owner);

} // namespace ui
