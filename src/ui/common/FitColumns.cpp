/*
 * Sizes a table's columns from their captions, sampled cell texts, fixed widths and footer texts.
 * fit() measures every shown column into m_widths and sums them into m_needed. spread() then sets
 * the sections, adding any spare viewport width to the rest column. Model signals, Show, font and
 * style changes go through refitSoon, which queues at most one fit per event-loop pass. A viewport
 * resize only calls spread, because the measured widths still hold.
 */
#include "ui/common/FitColumns.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace ui {

namespace {

/// Room beside a text, so that it does not touch the grid line.
constexpr int Padding = 8;
constexpr int MeasuredRows = 50;

} // namespace

FitColumns::FitColumns(QTableView *view, int restColumn, int restMinimum)
    : QObject(view)
    , m_view(view)
    , m_rest(restColumn)
    , m_restMinimum(restMinimum)
{
    QHeaderView *header = view->horizontalHeader();
    // No stretch and interactive sections, so the header leaves the widths to spread(), which
    // gives spare room to the rest column rather than the last one.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The first rows tell the widths; a long list is never read through.
    header->setResizeContentsPrecision(MeasuredRows);
    // Cells stay on one line, matching widths measured for unwrapped text.
    view->setWordWrap(false);
    // The viewport's resizes drive spread(); the view's Show and any of the three widgets' font or
    // style changes queue a refit.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    header->installEventFilter(this);
    // Only the model set at construction is connected; its signals each queue one refit.
    if (QAbstractItemModel *model = view->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &FitColumns::refitSoon);
        connect(model, &QAbstractItemModel::layoutChanged, this, &FitColumns::refitSoon);
        connect(model, &QAbstractItemModel::rowsInserted, this, &FitColumns::refitSoon);
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                    // A picture arriving, or a change in fixed columns, moves no width.
                    if (roles == QList<int>{Qt::DecorationRole})
                        return;
                    // A single non-fixed column in the changed range is enough to queue a refit.
                    for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
                        if (!m_fixed.contains(c)) {
                            refitSoon();
                            return;
                        }
                    }
                });
    }
    // Fitted at once so the columns have widths before the first show; Show refits again later.
    fit();
}

void FitColumns::setHoldWidth(bool hold)
{
    // Each setter refits at once, so several setters in a row measure several times.
    m_hold = hold;
    fit();
}

void FitColumns::setRestColumn(int column)
{
    m_rest = column;
    fit();
}

void FitColumns::setRestMinimum(int width)
{
    m_restMinimum = width;
    fit();
}

void FitColumns::setRestCap(int characters)
{
    m_restCap = characters;
    fit();
}

void FitColumns::setFixedColumn(int column, int width)
{
    m_fixed.insert(column, width);
    fit();
}

void FitColumns::setColumnText(int column, const QString &text)
{
    m_texts.insert(column, text);
    fit();
}

void FitColumns::refitSoon()
{
    // Coalesces a burst of signals into one fit on the next event-loop pass; fit() clears the
    // flag.
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // A direct fit() in between has cleared the flag, so this queued call then does nothing.
        if (m_pending)
            fit();
    });
}

void FitColumns::fit()
{
    // Measured now: a refit still queued would measure the same again.
    m_pending = false;
    // With the view destroyed (the QPointer is null) or without a model, the widths stay as last
    // set.
    if (!m_view || !m_view->model())
        return;
    QHeaderView *header = m_view->horizontalHeader();
    const QAbstractItemView *asView = m_view;  // its row measure is public there
    const int columns = m_view->model()->columnCount();
    // Hidden columns stay 0 and add nothing to m_needed.
    m_widths = QList<int>(columns, 0);
    m_needed = 0;
    // The caption in the header's own (themed) font, bold as a themed header
    // may draw it, whatever its style sheet tells.
    QFont captionFont = header->font();
    captionFont.setBold(true);
    const QFontMetrics headerFont(captionFont);
    const auto caption = [&](int c) {
        const QString text = m_view->model()->headerData(c, Qt::Horizontal).toString();
        // For example, a caption 60 px wide in bold needs 76, unless the header's own hint is
        // larger.
        return std::max(header->sectionSizeHint(c), headerFont.horizontalAdvance(text) + 2 * Padding);
    };
    for (int c = 0; c < columns; ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        // Order decides: a fixed width wins even for the rest column; a rest minimum (>= 0)
        // overrides any cap; with a cap only, texts count up to it: cap 20, average character 7
        // px, texts needing 300 px give min(308, 148) = 148, still at least the caption.
        if (m_fixed.contains(c))
            m_widths[c] = m_fixed.value(c);
        else if (c == m_rest && m_restMinimum >= 0)
            m_widths[c] = std::max(m_restMinimum, caption(c));
        else if (c == m_rest && m_restCap >= 0)
            m_widths[c] = std::max(caption(c), std::min(asView->sizeHintForColumn(c) + Padding,
                                                                  m_restCap * m_view->fontMetrics().averageCharWidth()
                                                                      + Padding));
        else
            m_widths[c] = std::max(caption(c), asView->sizeHintForColumn(c) + Padding);
        // A footer text can widen any column, fixed or rest columns included.
        if (m_texts.contains(c))
            m_widths[c] = std::max(m_widths.at(c), m_view->fontMetrics().horizontalAdvance(m_texts.value(c)) + 2 * Padding);
        m_needed += m_widths[c];
    }
    if (m_hold) {
        // Both frame edges and a vertical bar's width are reserved, whether or not the bar shows.
        const int frame = 2 * m_view->frameWidth();
        const int bar = m_view->verticalScrollBar()->sizeHint().width();
        // Only ever wider: the layout does not jump from row to row.
        m_view->setMinimumWidth(std::max(m_view->minimumWidth(), m_needed + frame + bar));
    }
    spread();
}

void FitColumns::spread()
{
    if (!m_view || m_widths.isEmpty())
        return;
    QHeaderView *header = m_view->horizontalHeader();
    // The viewport's width excludes the frame and any visible scroll bar.
    const int room = m_view->viewport()->width();
    for (int c = 0; c < m_widths.size(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        int width = m_widths.at(c);
        // Spare room goes to the rest column alone: room 500, needed 420 and a rest width of 150
        // give 230. When room is short the sections overflow and the grid scrolls sideways.
        if (c == m_rest)
            width += std::max(0, room - m_needed);
        if (header->sectionSize(c) != width)
            header->resizeSection(c, width);
    }
}

bool FitColumns::eventFilter(QObject *watched, QEvent *event)
{
    // A viewport resize changes only the spare room, so the widths are not measured again.
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::Resize)
        spread();
    else if (m_view && watched == m_view && event->type() == QEvent::Show)
        refitSoon();
    else if (m_view && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        refitSoon();  // a theme applied after the columns were fitted
    // Nothing is consumed; every event goes on to the watched widget.
    return QObject::eventFilter(watched, event);
}

} // namespace ui
