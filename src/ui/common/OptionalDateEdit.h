#pragma once

#include <QDateEdit>

#include <functional>

namespace ui {

/// A date box that may hold no date: its first day stands for "none", shown
/// blank. Typing, stepping or the calendar start from today, not from that day.
class OptionalDateEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit OptionalDateEdit(QWidget *parent = nullptr);

    bool isEmpty() const { return date() == minimumDate(); }
    void setTodayFunction(std::function<QDate()> today) { m_today = std::move(today); }

    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    StepEnabled stepEnabled() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDate today() const;

    std::function<QDate()> m_today;
    bool m_sectionFilled = false;
};

} // namespace ui
