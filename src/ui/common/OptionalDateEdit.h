#pragma once

#include "ui/common/ThemeValues.h"

#include <QDateEdit>

#include <functional>
#include <optional>

class QCalendarWidget;

namespace ui {

/// A date box that may hold no date: its first day stands for "none", shown
/// blank. Typing, stepping or the calendar start from today, not from that day.
/// Its calendar is built when it first pops up (a mouse press on the arrow),
/// not with the box: most boxes are never opened.
class OptionalDateEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit OptionalDateEdit(QWidget *parent = nullptr);

    bool isEmpty() const { return date() == minimumDate(); }
    void setTodayFunction(std::function<QDate()> today) { m_today = std::move(today); }

    void stepBy(int steps) override;

    /// The theme the calendar gets when it is built (now, if it already is).
    void setPopupTheme(const ThemeValues &theme);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    StepEnabled stepEnabled() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDate today() const;
    void buildCalendar();

    std::function<QDate()> m_today;
    QCalendarWidget *m_calendar = nullptr;
    std::optional<ThemeValues> m_popupTheme;
    bool m_sectionFilled = false;
};

} // namespace ui
