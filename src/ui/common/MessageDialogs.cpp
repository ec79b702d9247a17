/*
 * Builds two frameless themed dialogs, a one-button message and a yes/no question, and places
 * their widgets by hand. Widths come from per-character design formulas scaled to the theme's DPI,
 * widened to the measured text and captions, then narrowed to the screen. Heights come from the
 * text wrapped at the chosen label width. The free functions compute the sizes from numbers alone.
 * The constructors measure and lay out, and showEvent centres each dialog on its owner and focuses
 * its first button.
 */
#include "ui/common/MessageDialogs.h"

#include "ui/common/DialogFrame.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>

namespace ui {

namespace {

// Button heights and the gap below text and buttons, in pixels, not scaled to DPI.
constexpr int MessageButtonWidth = 75;
constexpr int MessageButtonHeight = 25;
constexpr int YesNoButtonHeight = 31;
constexpr int BottomGap = 12;

/// Room the text takes in one unwrapped block (its widest line).
QSize textExtent(const QFont &font, const QString &text)
{
    // A 100000-pixel box lets nothing wrap: the widest line and the height of all lines.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignCenter, text).size();
}

int wrappedHeight(const QFont &font, const QString &text, int width, Qt::Alignment alignment)
{
    // The width is kept at least 1, so a zero or negative label width still yields a height.
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, std::max(width, 1), 100000), int(alignment) | Qt::TextWordWrap, text)
        .height();
}

/// The widest a dialog may become on the owner's screen.
int screenWidth(QWidget *owner)
{
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // Without a screen this gives 0, which the sizing functions read as no cap.
    return screen ? screen->availableGeometry().width() : 0;
}

/// The label that shows the text: centred and wrapped, in Tahoma.
QLabel *newDisplayLabel(GradientPanel *panel, int pixels, bool bold)
{
    auto *label = new QLabel(panel);
    label->setObjectName(QStringLiteral("lblDisplay"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    if (bold)
        font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

int scaledToDpi(int designPixels, int dpi)
{
    // Rounded half away from zero, as the sizes were always rounded.
    const long long product = static_cast<long long>(designPixels) * dpi;
    // The product is taken in long long so that it cannot overflow int, and adding 48 (half of 96)
    // rounds halves up: 10 px at 120 dpi gives 1248 / 96 = 13, and -10 gives -13.
    return static_cast<int>(product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96));
}

int messageDialogWidth(int textLength, int dpi, int textPixels, int buttonPixels, int maxWidth)
{
    // At 8 px per character plus 12 at design size, 20 characters give 172 at 96 dpi and 215 at
    // 120.
    int width = scaledToDpi(8 * textLength + 12, dpi);
    // A zero or negative measurement is skipped.
    if (textPixels > 0)
        width = std::max(width, textPixels + 2 * DialogMargin);
    if (buttonPixels > 0)
        width = std::max(width, buttonPixels + 2 * DialogMargin);
    // The cap comes last and beats text and button widths; a capped text then wraps, and a
    // maxWidth of 0 means no cap.
    if (maxWidth > 0)
        width = std::min(width, maxWidth);
    return width;
}

YesNoSizing yesNoSizing(const YesNoMeasure &m, int dpi, int maxWidth)
{
    YesNoSizing s;
    // Each button is 11 px per caption character plus 15, scaled, or the measured caption plus
    // padding, whichever is wider.
    s.yesWidth = std::max(scaledToDpi(11 * m.yesLength + 15, dpi), m.yesPixels + ButtonPadding);
    s.noWidth = std::max(scaledToDpi(11 * m.noLength + 15, dpi), m.noPixels + ButtonPadding);
    const int buttons = s.yesWidth + YesNoButtonGap + s.noWidth;
    // The dialog is the widest of 9 px per text character scaled, the text within margins, and
    // both buttons with their gap within margins.
    s.dialogWidth = std::max({scaledToDpi(9 * m.textLength, dpi), m.textPixels + 2 * DialogMargin,
                              buttons + 2 * DialogMargin});
    if (maxWidth > 0)
        s.dialogWidth = std::min(s.dialogWidth, maxWidth);
    // The label's own formula (11 per character) is wider than the dialog's;
    // it is kept inside the dialog so that no text is cut off at its edges.
    s.labelWidth = std::min(scaledToDpi(11 * m.textLength, dpi), s.dialogWidth - 2 * DialogMargin);
    // The label is at least as wide as the measured text, yet never wider than the inner width.
    s.labelWidth = std::max(s.labelWidth, std::min(m.textPixels, s.dialogWidth - 2 * DialogMargin));
    return s;
}

QString displayText(const QString &text)
{
    QString shown = text;
    // CRLF is replaced first so that it becomes one break, then a lone CR: "a\r\nb\rc" gives
    // "a\nb\nc".
    return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

void centreOnOwner(QWidget *dialog, QWidget *owner)
{
    QRect area;
    // The owner's whole window, frame included, while it shows; otherwise the owner's or the
    // primary screen's available area. With neither, the dialog stays where it is.
    if (owner && owner->window()->isVisible())
        area = owner->window()->frameGeometry();
    else if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// --- TdlgMessage -------------------------------------------------------------

TdlgMessage::TdlgMessage(QWidget *owner, const QString &text, const ThemeValues &theme)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgMessage"));
    // The panel is placed by hand, covering the dialog once its size is fixed below.
    Panel = addDialogPanel(this);

    lblDisplay = newDisplayLabel(Panel, 13, true);

    RzButton1 = new QPushButton(QStringLiteral("OK"), Panel);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    // Being the default button, it is clicked by Enter.
    RzButton1->setDefault(true);
    connect(RzButton1, &QPushButton::clicked, this, &QDialog::accept);

    // Themed before any measuring, so every font read below is the one the dialog shows with.
    applyTheme(this, theme, GradientKind::Warning);

    const QString shown = displayText(text);
    lblDisplay->setText(shown);
    const QSize extent = textExtent(lblDisplay->font(), shown);
    // At least 75 px, or the caption plus padding.
    const int buttonWidth = std::max(MessageButtonWidth,
                                     QFontMetrics(RzButton1->font()).horizontalAdvance(RzButton1->text()) + ButtonPadding);
    // The length is that of the text before line breaks were normalized, in UTF-16 units.
    const int width = messageDialogWidth(int(text.size()), theme.DPISize, extent.width(), buttonWidth,
                                         screenWidth(owner));
    const int labelWidth = width - 2 * DialogMargin;
    // The label gets the whole inner width, and its height is the text wrapped at that width.
    const int labelHeight = wrappedHeight(lblDisplay->font(), shown, labelWidth, Qt::AlignCenter);
    // At least DesignHeight; otherwise the top margin, text, gap, button and bottom gap.
    const int height = std::max(DesignHeight,
                                DialogMargin + labelHeight + BottomGap + MessageButtonHeight + BottomGap);
    setFixedSize(width, height);
    Panel->setGeometry(rect());
    const int buttonTop = height - MessageButtonHeight - BottomGap;
    // The label runs from the top margin down to a gap above the buttons, its text centred in that
    // band.
    lblDisplay->setGeometry(DialogMargin, DialogMargin, labelWidth, buttonTop - BottomGap - DialogMargin);
    RzButton1->setGeometry((width - buttonWidth) / 2, buttonTop, buttonWidth, MessageButtonHeight);
}

void TdlgMessage::showEvent(QShowEvent *event)
{
    // Centred when shown, once its size is fixed and the owner's position is current.
    centreOnOwner(this, parentWidget());
    QDialog::showEvent(event);
    // Focus is set after the base showEvent, once the dialog is visible.
    RzButton1->setFocus();
}

// --- TdlgYesNo ---------------------------------------------------------------

TdlgYesNo::TdlgYesNo(QWidget *owner, const QString &text, int defaultNo, const QString &yesCaption,
                     const QString &noCaption, const ThemeValues &theme)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgYesNo"));
    Panel = addDialogPanel(this);

    // Unlike the message's 13 px bold, the question is 21 px regular.
    lblDisplay = newDisplayLabel(Panel, 21, false);

    // The tab order follows the order of creation (setTabOrder cannot swap
    // two neighbours in this Qt version): with DefaultNo = 1 the second
    // button comes first.
    auto makeButton = [this](const QString &caption, const char *name) {
        auto *button = new QPushButton(caption, Panel);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    const QString first = yesCaption.isEmpty() ? QStringLiteral("&Yes") : yesCaption;
    const QString second = noCaption.isEmpty() ? QStringLiteral("&No") : noCaption;
    if (defaultNo == 1) {
        cxButton2 = makeButton(second, "cxButton2");
        cxButton1 = makeButton(first, "cxButton1");
    } else {
        cxButton1 = makeButton(first, "cxButton1");
        cxButton2 = makeButton(second, "cxButton2");
    }
    // cxButton1 accepts whichever was created first, so only the yes caption answers true.
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);

    applyTheme(this, theme, GradientKind::Warning);

    // The same button is default for Enter and takes the first focus in showEvent.
    m_firstFocus = defaultNo == 1 ? cxButton2 : cxButton1;
    m_firstFocus->setDefault(true);

    const QString shown = displayText(text);
    lblDisplay->setText(shown);
    auto captionPixels = [](QPushButton *b) {
        QString plain = b->text();
        // Removes mnemonic markers: "&Yes" gives "Yes" and "&&" gives "&". The lengths below still
        // count the "&".
        plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        return QFontMetrics(b->font()).horizontalAdvance(plain);
    };
    YesNoMeasure measure;
    measure.textLength = int(text.size());
    measure.textPixels = textExtent(lblDisplay->font(), shown).width();
    measure.yesLength = int(cxButton1->text().size());
    measure.yesPixels = captionPixels(cxButton1);
    measure.noLength = int(cxButton2->text().size());
    measure.noPixels = captionPixels(cxButton2);
    // Lengths are UTF-16 units of the raw text and captions; the pixel widths are measured in the
    // themed fonts.
    const YesNoSizing sizing = yesNoSizing(measure, theme.DPISize, screenWidth(owner));

    const int labelHeight = wrappedHeight(lblDisplay->font(), shown, sizing.labelWidth, Qt::AlignCenter);
    const int height = std::max(DesignHeight,
                                DialogMargin + labelHeight + BottomGap + YesNoButtonHeight + BottomGap);
    setFixedSize(sizing.dialogWidth, height);
    Panel->setGeometry(rect());
    const int buttonTop = height - YesNoButtonHeight - BottomGap;
    // Centred, since the label may be narrower than the inner width.
    lblDisplay->setGeometry((sizing.dialogWidth - sizing.labelWidth) / 2, DialogMargin, sizing.labelWidth,
                            buttonTop - BottomGap - DialogMargin);
    // Both buttons and their gap are centred as one row, cxButton1 on the left whatever the tab
    // order.
    const int left = (sizing.dialogWidth - (sizing.yesWidth + YesNoButtonGap + sizing.noWidth)) / 2;
    cxButton1->setGeometry(left, buttonTop, sizing.yesWidth, YesNoButtonHeight);
    cxButton2->setGeometry(left + sizing.yesWidth + YesNoButtonGap, buttonTop, sizing.noWidth, YesNoButtonHeight);
}

void TdlgYesNo::showEvent(QShowEvent *event)
{
    centreOnOwner(this, parentWidget());
    QDialog::showEvent(event);
    // Focus goes to the default button whatever the tab order puts first.
    m_firstFocus->setFocus();
}

} // namespace ui
