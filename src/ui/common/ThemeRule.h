#pragma once

#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeValues.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QStyledItemDelegate>

#include <optional>

class QAbstractButton;
class QAbstractItemView;
class QWidget;

namespace ui {

/// The start and stop colours of a gradient panel of the given kind.
std::pair<QColor, QColor> gradientColors(const ThemeValues &theme, GradientKind kind);

/// The theme rule: a frame or dialog calls it once when it opens, before it
/// is shown. Buttons get the button colours (normal, hot, text, hot text)
/// and the shop font; text controls the shop font; grids the row styles;
/// lists marked with the property "ownerDrawn" the owner-drawn colours;
/// gradient panels the colours of `panels` (left alone without it: the main
/// window paints the panels of work frames itself).
void applyTheme(QWidget *root, const ThemeValues &theme, std::optional<GradientKind> panels = std::nullopt);

/// Gives every gradient panel under `root` the colours of a kind.
void paintGradients(QWidget *root, const ThemeValues &theme, GradientKind kind);

void applyButtonTheme(QAbstractButton *button, const ThemeValues &theme);
void applyGridTheme(QAbstractItemView *grid, const ThemeValues &theme);

/// Background and text of one item of an owner-drawn list.
struct ItemColors {
    QColor background;
    QColor text;
};
ItemColors ownerDrawnItemColors(const ThemeValues &theme, int index, bool focused);
/// Background and text of one grid row (not selected).
ItemColors gridRowColors(const ThemeValues &theme, int row);

/// Paints grid rows and owner-drawn list items in the theme's colours. A
/// grid cell of one line of text is drawn here as the style would draw it,
/// its text laid out once (the style lays it out four or five times per
/// cell); any other cell goes to the style.
class ThemedItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Mode { Grid, OwnerDrawnList };
    ThemedItemDelegate(const ThemeValues &theme, Mode mode, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setTheme(const ThemeValues &theme);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    /// What a grid row of one parity draws with, made once from the view's
    /// font and palette rather than for every cell.
    struct RowLook {
        ItemColors colors;
        QBrush background;
        QFont baseFont;
        QFont font;
        qint64 basePalette = 0;
        QPalette palette;
        bool fontMade = false;
        bool paletteMade = false;
    };

    ThemeValues m_theme;
    Mode m_mode;
    mutable RowLook m_rows[2];
};

} // namespace ui
