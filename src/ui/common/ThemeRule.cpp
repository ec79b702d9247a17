/*
 * Applies a ThemeValues theme to a tree of widgets. applyTheme walks the root and all its
 * descendants once. Buttons get a palette, the shop font and a generated style sheet with hot and
 * disabled rules. Grids get a palette, a ThemedItemDelegate and a header style, and text controls
 * get the shop font. The gradient panels can be coloured last. ThemedItemDelegate colours rows by
 * parity, or the focused item of an owner-drawn list in the hot colours. In grid mode it caches a
 * palette and font per parity and paints plain one-line cells itself. Invalid theme colours are
 * skipped throughout, so the widget keeps its own.
 */
#include "ui/common/ThemeRule.h"

#include "ui/common/OptionalDateEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>

namespace ui {

namespace {

void setFontName(QWidget *widget, const QString &name)
{
    if (name.isEmpty())
        return;
    QFont font = widget->font();
    // The family list is replaced by this single name, so no earlier fallback family remains.
    font.setFamilies({name});
    widget->setFont(font);
}

void setColor(QPalette &palette, QPalette::ColorRole role, const QColor &color)
{
    if (!color.isValid())
        return;
    // Only Active and Inactive are set, so the Disabled group keeps the widget's own colour for
    // that role.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, role, color);
}

QString cssColor(const QColor &c)
{
    // The "#rrggbb" form that style sheets take; any alpha is dropped.
    return c.name(QColor::HexRgb);
}

bool isTextControl(QWidget *w)
{
    // Decides which other widgets get the shop font in applyTheme. QListView also covers
    // QListWidget.
    return qobject_cast<QLabel *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)
        || qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
        || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QListView *>(w);
}

/// Marks a button "hot" while the mouse is over it, so that its style sheet
/// shows the hot colours.
class HotTracker : public QObject
{
public:
    // The tracker is parented to the button, so it is deleted with it.
    explicit HotTracker(QAbstractButton *button)
        : QObject(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Style sheets read dynamic properties only when a widget is polished, so unpolish and
        // polish make the [hot="true"] rule take effect. update then repaints with it.
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            auto *w = static_cast<QWidget *>(watched);
            w->setProperty("hot", event->type() == QEvent::Enter);
            w->style()->unpolish(w);
            w->style()->polish(w);
            w->update();
        }
        // Returns false so the button still receives its Enter and Leave events.
        return false;
    }
};

} // namespace

std::pair<QColor, QColor> gradientColors(const ThemeValues &theme, GradientKind kind)
{
    switch (kind) {
    case GradientKind::Warning:
        return {theme.ColorWarningGradientStart.toQColor(), theme.ColorWarningGradientStop.toQColor()};
    case GradientKind::Status:
        // The status gradient starts at its own colour but ends at the ordinary stop colour.
        return {theme.ColorStatusStart.toQColor(), theme.ColorGradientStop.toQColor()};
    case GradientKind::Login:
        // The same colour at both ends gives a flat fill.
        return {theme.ColorSplash.toQColor(), theme.ColorSplash.toQColor()};
    case GradientKind::Ordinary:
        break;
    }
    return {theme.ColorGradientStart.toQColor(), theme.ColorGradientStop.toQColor()};
}

void paintGradients(QWidget *root, const ThemeValues &theme, GradientKind kind)
{
    const auto [start, stop] = gradientColors(theme, kind);
    // findChildren is recursive but leaves out the root itself, so a root that is a panel is added
    // in front.
    QList<GradientPanel *> panels = root->findChildren<GradientPanel *>();
    if (auto *self = qobject_cast<GradientPanel *>(root))
        panels.prepend(self);
    for (GradientPanel *panel : std::as_const(panels))
        panel->setColors(start, stop);
}

void applyButtonTheme(QAbstractButton *button, const ThemeValues &theme)
{
    const QColor normal = theme.ColorButton.toQColor();
    const QColor hot = theme.ColorButtonHot.toQColor();
    const QColor text = theme.ColorButtonText.toQColor();
    const QColor hotText = theme.ColorButtonHotText.toQColor();
    QPalette palette = button->palette();
    setColor(palette, QPalette::Button, normal);
    setColor(palette, QPalette::ButtonText, text);
    button->setPalette(palette);
    setFontName(button, theme.ShopFont);
    // Stored as dynamic properties on the button; nothing in this file reads them back.
    button->setProperty("hotColor", hot);
    button->setProperty("hotTextColor", hotText);

    // The hot state needs a style sheet; the other states keep their design.
    button->setProperty("hot", button->underMouse());
    // The rules name the button's runtime class, for example QPushButton or QToolButton.
    const QString type = QString::fromLatin1(button->metaObject()->className());
    QString normalRule;
    QString hotRule;
    if (normal.isValid())
        normalRule += QStringLiteral("background-color: %1; border: 1px solid %2; padding: 2px 6px;")
                          .arg(cssColor(normal), cssColor(normal.darker(140)));
    if (text.isValid())
        normalRule += QStringLiteral(" color: %1;").arg(cssColor(text));
    if (hot.isValid())
        hotRule += QStringLiteral("background-color: %1; border: 1px solid %2;").arg(cssColor(hot), cssColor(hot.darker(140)));
    if (hotText.isValid())
        hotRule += QStringLiteral(" color: %1;").arg(cssColor(hotText));
    // A disabled button must not look like one that works: faded colours.
    QString disabledRule;
    if (normal.isValid()) {
        // Mixes 45% of the button colour with 55% of a light grey at 0.85. A pure blue (0, 0, 1)
        // becomes (0.4675, 0.4675, 0.9175), about (119, 119, 234).
        const QColor faded = QColor::fromRgbF(0.45f * normal.redF() + 0.55f * 0.85f, 0.45f * normal.greenF() + 0.55f * 0.85f,
                                              0.45f * normal.blueF() + 0.55f * 0.85f);
        disabledRule += QStringLiteral("background-color: %1; border: 1px solid %2;").arg(cssColor(faded), cssColor(faded.darker(120)));
        // The text grey is chosen against the faded fill: dark grey on a light fill, light grey on
        // a dark one. A black button fades to lightness about 119, which takes the light grey.
        const QColor fadedText = faded.lightness() > 128 ? QColor(0x70, 0x70, 0x70) : QColor(0xC8, 0xC8, 0xC8);
        disabledRule += QStringLiteral(" color: %1;").arg(cssColor(fadedText));
    }
    QString sheet;
    // With no valid button colours the sheet is empty, and setStyleSheet then clears any sheet an
    // earlier theme set.
    if (!normalRule.isEmpty())
        sheet += QStringLiteral("%1 { %2 }\n").arg(type, normalRule);
    if (!hotRule.isEmpty())
        sheet += QStringLiteral("%1[hot=\"true\"] { %2 }\n").arg(type, hotRule);
    if (!disabledRule.isEmpty())
        sheet += QStringLiteral("%1:disabled { %2 }\n").arg(type, disabledRule);
    button->setStyleSheet(sheet);
    // The theme can be applied to the same button again; the check keeps it to one tracker.
    if (!button->findChild<HotTracker *>(QString(), Qt::FindDirectChildrenOnly))
        new HotTracker(button);
}

ItemColors gridRowColors(const ThemeValues &theme, int row)
{
    // Row 0 counts as even, so rows 0, 2, 4 take theme.Even and rows 1, 3, 5 take theme.Odd.
    const ThemeStyle &style = row % 2 == 0 ? theme.Even : theme.Odd;
    return {style.color.toQColor(), style.textColor.toQColor()};
}

namespace {
void applyStyleFont(QFont &font, const ThemeStyle &style)
{
    if (!style.fontName.isEmpty())
        font.setFamilies({style.fontName});
    if (style.fontPixels > 0)
        font.setPixelSize(style.fontPixels);
}
} // namespace

ItemColors ownerDrawnItemColors(const ThemeValues &theme, int index, bool focused)
{
    // Focus wins over parity: the focused item shows the hot colours on any row.
    if (focused)
        return {theme.ColorButtonHot.toQColor(), theme.ColorButtonHotText.toQColor()};
    return gridRowColors(theme, index);
}

ThemedItemDelegate::ThemedItemDelegate(const ThemeValues &theme, Mode mode, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_mode(mode)
{
    setTheme(theme);
}

void ThemedItemDelegate::setTheme(const ThemeValues &theme)
{
    m_theme = theme;
    for (int parity = 0; parity < 2; ++parity) {
        RowLook &look = m_rows[parity];
        // Each parity look is reset, so the palette and font caches are rebuilt from the new theme
        // at the next paint.
        look = RowLook();
        look.colors = gridRowColors(m_theme, parity);
        // The background brush is kept only for a valid colour; otherwise initStyleOption leaves
        // the view's own background.
        if (look.colors.background.isValid())
            look.background = look.colors.background;
    }
}

void ThemedItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Owner-drawn lists build their colours per item, with no caching, and keep the base class's
    // painting.
    if (m_mode == Mode::OwnerDrawnList) {
        const bool focused = option->state & QStyle::State_HasFocus;
        const ItemColors colors = ownerDrawnItemColors(m_theme, index.row(), focused);
        if (colors.background.isValid())
            option->backgroundBrush = colors.background;
        if (colors.text.isValid())
            option->palette.setColor(QPalette::Text, colors.text);
        if (focused) {
            // The focused item shows in the hot colours whether selected or not.
            option->palette.setColor(QPalette::Highlight, colors.background);
            option->palette.setColor(QPalette::HighlightedText, colors.text);
        }
        return;
    }
    // Every cell of a row parity gets the same colours and font: made once
    // from the view's palette and font, shared by the cells after.
    const int parity = index.row() % 2 == 0 ? 0 : 1;
    RowLook &look = m_rows[parity];
    if (look.colors.background.isValid())
        option->backgroundBrush = look.background;
    if (look.colors.text.isValid()) {
        // The palette's cache key changes whenever the view's palette changes, for instance after
        // applyGridTheme sets a new one. The cached palette is then rebuilt from it.
        const qint64 key = option->palette.cacheKey();
        if (!look.paletteMade || look.basePalette != key) {
            look.basePalette = key;
            look.palette = option->palette;
            look.palette.setColor(QPalette::Text, look.colors.text);
            look.paletteMade = true;
        }
        option->palette = look.palette;
    }
    // The resolve mask is compared too, so a font equal to the cached one but with different
    // attributes set still rebuilds the cache.
    if (!look.fontMade || look.baseFont != option->font || look.baseFont.resolveMask() != option->font.resolveMask()) {
        look.baseFont = option->font;
        look.font = option->font;
        applyStyleFont(look.font, parity == 0 ? m_theme.Even : m_theme.Odd);
        look.fontMade = true;
    }
    option->font = look.font;
}

void ThemedItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only Grid mode paints by itself; an owner-drawn list has its colours from initStyleOption
    // and draws the usual way.
    if (m_mode != Mode::Grid) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool oneLine = !opt.text.contains(QLatin1Char('\n')) && !opt.text.contains(QChar::LineSeparator);
    // The own path handles only plain single-line, left-to-right text. Multi-line text,
    // right-to-left cells, cells being edited and cells with a check box or icon are left to the
    // base class.
    if (!oneLine || opt.direction != Qt::LeftToRight || (opt.state & QStyle::State_Editing)
        || (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();

    // The text in one line, in the cell less the style's margins.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    QTextLine line;
    // Used twice at most: once for the full text and again for the elided text when it does not
    // fit.
    const auto layOutLine = [&] {
        layout.beginLayout();
        line = layout.createLine();
        line.setLineWidth(textRect.width());
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
    };
    if (!opt.text.isEmpty()) {
        layout.setTextOption(textOption);
        layOutLine();
        if (line.naturalTextWidth() > textRect.width()) {
            // A wrapping cell breaks a text too long for one line: the style's.
            if (opt.features & QStyleOptionViewItem::WrapText) {
                QStyledItemDelegate::paint(painter, option, index);
                return;
            }
            // Cut to the cell width with the cell's elide mode, so the end, start or middle gives
            // way to an ellipsis.
            const QString elided = QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, textRect.width());
            layout.setText(elided);
            layOutLine();
        }
    }

    painter->save();
    // The clip keeps the fill and the text inside this cell.
    painter->setClipRect(opt.rect);

    // The background: the selection, else the row's own colour.
    QPalette::ColorGroup group = (widget ? widget->isEnabled() : (opt.state & QStyle::State_Enabled))
                                     ? QPalette::Normal
                                     : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const bool selected = opt.state & QStyle::State_Selected;
    // When the style highlights the whole row, the selection colour fills the cell; otherwise the
    // row's parity background does.
    if (selected && style->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &opt, widget)) {
        painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));
    } else if (opt.backgroundBrush.style() != Qt::NoBrush) {
        const QPointF origin = painter->brushOrigin();
        painter->setBrushOrigin(opt.rect.topLeft());
        painter->fillRect(opt.rect, opt.backgroundBrush);
        painter->setBrushOrigin(origin);
    }
    if (selected)  // the text's rect, which is the whole cell
        painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));

    // The text: one line, elided when it does not fit, aligned in the cell.
    if (!opt.text.isEmpty()) {
        QPalette::ColorGroup textGroup = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (textGroup == QPalette::Normal && !(opt.state & QStyle::State_Active))
            textGroup = QPalette::Inactive;
        // Selected cells use the highlighted text colour of the same group.
        painter->setPen(opt.palette.color(textGroup, selected ? QPalette::HighlightedText : QPalette::Text));
        // alignedRect supplies only the vertical position. The horizontal alignment comes from the
        // text option, which lays the line out across the full width, so x is the text rect's left
        // edge.
        const QRect layoutRect = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                                     QSize(textRect.width(), int(line.height())), textRect);
        layout.draw(painter, QPointF(textRect.x(), layoutRect.top()));
    }

    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        // Marked as an item focus frame, so the style draws it as for keyboard focus.
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup focusGroup =
            (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        // The focus frame's background is the highlight on a selected cell and the window colour
        // otherwise.
        focus.backgroundColor = opt.palette.color(focusGroup, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

void applyGridTheme(QAbstractItemView *grid, const ThemeValues &theme)
{
    QPalette palette = grid->palette();
    setColor(palette, QPalette::Base, theme.BackGround.color.toQColor());
    // Selection colours come from the theme's Selectie style; the row colours come from the
    // delegate.
    setColor(palette, QPalette::Highlight, theme.Selectie.color.toQColor());
    setColor(palette, QPalette::HighlightedText, theme.Selectie.textColor.toQColor());
    grid->setPalette(palette);
    // The viewport paints the area behind the rows, so it needs the palette as well as the view.
    grid->viewport()->setPalette(palette);
    grid->setAlternatingRowColors(false);  // the delegate paints even and odd rows
    // A grid delegate of the theme's own kind (a screen's, set before) takes
    // the new colours; any other gives way to one.
    auto *themed = qobject_cast<ThemedItemDelegate *>(grid->itemDelegate());
    if (themed && themed->mode() == ThemedItemDelegate::Mode::Grid) {
        themed->setTheme(theme);
        // Only the colours changed, not the data, so the viewport is repainted directly.
        grid->viewport()->update();
    } else {
        // The new delegate is parented to the grid.
        grid->setItemDelegate(new ThemedItemDelegate(theme, ThemedItemDelegate::Mode::Grid, grid));
    }

    QHeaderView *header = nullptr;
    if (auto *table = qobject_cast<QTableView *>(grid))
        header = table->horizontalHeader();
    else if (auto *tree = qobject_cast<QTreeView *>(grid))
        header = tree->header();
    if (header) {
        QString rule;
        if (theme.Header.color.toQColor().isValid())
            rule += QStringLiteral("background-color: %1;").arg(cssColor(theme.Header.color.toQColor()));
        if (theme.Header.textColor.toQColor().isValid())
            rule += QStringLiteral(" color: %1;").arg(cssColor(theme.Header.textColor.toQColor()));
        // With neither header colour valid, the rule is empty and the section style keeps no
        // earlier theme's colours.
        header->setStyleSheet(QStringLiteral("QHeaderView::section { %1 }").arg(rule));
        QFont font = header->font();
        applyStyleFont(font, theme.Header);
        header->setFont(font);
    }
}

void applyTheme(QWidget *root, const ThemeValues &theme, std::optional<GradientKind> panels)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // The root is themed first, then every descendant, since findChildren searches recursively.
    widgets.prepend(root);
    for (QWidget *w : std::as_const(widgets)) {
        if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w)) {
            // Both button kinds share QAbstractButton, which applyButtonTheme works on.
            applyButtonTheme(static_cast<QAbstractButton *>(w), theme);
        } else if (qobject_cast<QTableView *>(w) || qobject_cast<QTreeView *>(w)) {
            // Only table and tree views count as grids; a list view is handled below as a text
            // control.
            applyGridTheme(static_cast<QAbstractItemView *>(w), theme);
        } else if (isTextControl(w)) {
            setFontName(w, theme.ShopFont);
            // A date edit among the text controls also gets its popup themed.
            if (auto *date = qobject_cast<OptionalDateEdit *>(w))
                date->setPopupTheme(theme);
            if (auto *list = qobject_cast<QListView *>(w); list && list->property("ownerDrawn").toBool()) {
                // Each call sets a fresh delegate for a list marked ownerDrawn, built from the
                // current theme.
                list->setItemDelegate(
                    new ThemedItemDelegate(theme, ThemedItemDelegate::Mode::OwnerDrawnList, list));
            }
        }
    }
    // Without a gradient kind, the panels keep whatever colours they had.
    if (panels)
        paintGradients(root, theme, *panels);
}

} // namespace ui
