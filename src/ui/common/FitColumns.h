#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QTableView;

namespace ui {

/// Gives a grid's columns the room their texts need (caption and rows) and
/// the rest of the width to one text column, which keeps at least its own
/// minimum; only when even that does not fit does the grid scroll sideways.
/// Refits when the rows are read again or the grid changes width.
class FitColumns : public QObject
{
    Q_OBJECT

public:
    /// `restMinimum` < 0: the rest column keeps the width its texts need.
    FitColumns(QTableView *view, int restColumn, int restMinimum = -1);

    /// With `hold`, the grid asks its layout for the width all its shown
    /// columns need, so a neighbour gives way before the rest column does.
    void setHoldWidth(bool hold);
    void setRestColumn(int column);
    int restColumn() const { return m_rest; }
    void setRestMinimum(int width);
    /// The most the rest column claims for its texts (without a minimum of
    /// its own), in average characters of the grid's font: longer texts give
    /// way with "…" unless the grid has room.
    void setRestCap(int characters);
    /// A column of a set width, never measured (a picture column).
    void setFixedColumn(int column, int width);
    /// A further text the column must hold whole (its footer).
    void setColumnText(int column, const QString &text);
    /// Measures the texts again and lays the columns out (after a column was shown or hidden).
    void fit();
    /// The width the shown columns need, the rest column at its minimum.
    int neededWidth() const { return m_needed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refitSoon();
    void spread();

    QPointer<QTableView> m_view;
    int m_rest;
    int m_restMinimum;
    int m_restCap = -1;
    bool m_hold = false;
    bool m_pending = false;
    int m_needed = 0;
    QList<int> m_widths;
    QHash<int, int> m_fixed;
    QHash<int, QString> m_texts;
};

} // namespace ui
