/*
 * Watches one button's events. While the button is disabled and has a non-empty reason, a left
 * release inside it calls the tell callback and is swallowed. setReason keeps the stored reason,
 * enabled state and tool tip in step.
 */
#include "ui/common/DisabledReason.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>

namespace ui {

// Parented to the button, so Qt deletes it together with the button.
DisabledReason::DisabledReason(QAbstractButton *button, std::function<void(const QString &)> tell)
    : QObject(button), m_button(button), m_tell(std::move(tell))
{
    button->installEventFilter(this);
}

void DisabledReason::setReason(const QString &reason)
{
    m_reason = reason;
    m_button->setEnabled(reason.isEmpty());
    m_button->setToolTip(reason);
}

bool DisabledReason::eventFilter(QObject *watched, QEvent *event)
{
    // The rect check means a press dragged off the button tells nothing, as an ordinary click
    // would be cancelled.
    if (watched == m_button && !m_button->isEnabled() && !m_reason.isEmpty()
        && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && m_button->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        m_tell(m_reason);  // as an enabled button would run its click here
        // Returning true stops the release from reaching the button.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
