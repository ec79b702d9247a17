#pragma once

#include "ui/common/ThemeValues.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace ui {

class GradientPanel;

/// A design size in pixels at the screen's DPI: design * dpi / 96, rounded.
int scaledToDpi(int designPixels, int dpi);

/// Side margin of the message and question dialogs, in pixels.
constexpr int DialogMargin = 8;

/// The message dialog's width: (8 per character + 12) scaled, but never so
/// narrow that the text (textPixels wide) or the button row (buttonPixels)
/// is clipped. maxWidth > 0 caps the result (the screen); the text then wraps.
int messageDialogWidth(int textLength, int dpi, int textPixels = 0, int buttonPixels = 0, int maxWidth = 0);

/// What the question dialog's sizing needs to know: the characters of the
/// text and captions as the formulas count them, and the pixels they take in
/// their fonts.
struct YesNoMeasure {
    int textLength = 0;
    int textPixels = 0;
    int yesLength = 0;
    int yesPixels = 0;
    int noLength = 0;
    int noPixels = 0;
};

struct YesNoSizing {
    int dialogWidth = 0;
    int labelWidth = 0;
    int yesWidth = 0;
    int noWidth = 0;
};

/// Gap between the two question buttons.
constexpr int YesNoButtonGap = 16;
/// Room a button needs around its caption.
constexpr int ButtonPadding = 16;

/// The question dialog's widths: buttons (11 per character + 15) scaled, the
/// dialog 9 per character scaled; each at least as wide as its content, and
/// the label always inside the dialog. maxWidth > 0 caps the dialog.
YesNoSizing yesNoSizing(const YesNoMeasure &measure, int dpi, int maxWidth = 0);

/// The themed message: text and one OK button that answers Enter and Escape.
class TdlgMessage : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 716;
    static constexpr int DesignHeight = 117;

    TdlgMessage(QWidget *owner, const QString &text, const ThemeValues &theme);

    GradientPanel *Panel = nullptr;
    QLabel *lblDisplay = nullptr;
    QPushButton *RzButton1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

/// The themed yes/no question. Accepted (modal result OK) only through the
/// first button.
class TdlgYesNo : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 619;
    static constexpr int DesignHeight = 215;

    /// Empty captions keep "&Yes" and "&No"; defaultNo = 1 focuses the
    /// second button first.
    TdlgYesNo(QWidget *owner, const QString &text, int defaultNo, const QString &yesCaption,
              const QString &noCaption, const ThemeValues &theme);

    GradientPanel *Panel = nullptr;
    QLabel *lblDisplay = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *cxButton2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_firstFocus = nullptr;
};

/// Places a borderless dialog over the centre of its owner's window (the
/// screen's centre without an owner).
void centreOnOwner(QWidget *dialog, QWidget *owner);

/// Messages join their lines with carriage returns, which a label does not
/// break on.
QString displayText(const QString &text);

} // namespace ui
