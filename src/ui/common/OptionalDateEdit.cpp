#include "ui/common/OptionalDateEdit.h"

#include "ui/common/ThemeRule.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace ui {

namespace {

/// The first day a box can hold; it stands for "no date".
const QDate NoDate(1900, 1, 1);

} // namespace

OptionalDateEdit::OptionalDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setMinimumDate(NoDate);
    setSpecialValueText(QStringLiteral(" "));
    setDate(NoDate);
}

void OptionalDateEdit::buildCalendar()
{
    if (m_calendar)
        return;
    m_calendar = new QCalendarWidget(this);
    m_calendar->installEventFilter(this);
    setCalendarWidget(m_calendar);
    if (m_popupTheme)
        applyTheme(m_calendar, *m_popupTheme);
}

void OptionalDateEdit::setPopupTheme(const ThemeValues &theme)
{
    m_popupTheme = theme;
    if (m_calendar)
        applyTheme(m_calendar, theme);
}

void OptionalDateEdit::mousePressEvent(QMouseEvent *event)
{
    // The arrow pops the calendar up; it is built first, once.
    buildCalendar();
    QDateEdit::mousePressEvent(event);
}

QDate OptionalDateEdit::today() const
{
    return m_today ? m_today() : QDate::currentDate();
}

void OptionalDateEdit::stepBy(int steps)
{
    if (isEmpty()) {
        setDate(today());
        return;
    }
    QDateEdit::stepBy(steps);
}

QAbstractSpinBox::StepEnabled OptionalDateEdit::stepEnabled() const
{
    if (isEmpty())
        return StepUpEnabled | StepDownEnabled;
    return QDateEdit::stepEnabled();
}

void OptionalDateEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool digit = typed.size() == 1 && typed.at(0).isDigit();
    // A full section moves on by itself; the separator typed after it must
    // not skip the next one.
    if (m_sectionFilled && typed.size() == 1 && QStringLiteral("-/. ").contains(typed.at(0))) {
        m_sectionFilled = false;
        event->accept();
        return;
    }
    // The blank text takes no digits: a typed date overwrites today's,
    // section by section from the day.
    if (digit && isEmpty() && !isReadOnly()) {
        setDate(today());
        setSelectedSection(sectionAt(0));
    }
    const Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    m_sectionFilled = digit && currentSection() != before;
}

bool OptionalDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched == m_calendar && isEmpty()) {
        // Shown without a selection signal, so opening alone sets no date.
        QCalendarWidget *calendar = m_calendar;
        const QSignalBlocker block(calendar);
        const QDate day = today();
        calendar->setSelectedDate(day);
        calendar->setCurrentPage(day.year(), day.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

} // namespace ui
