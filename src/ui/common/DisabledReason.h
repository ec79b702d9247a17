#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;

namespace ui {

/// Lets a disabled button say why it is disabled: a click on it hands the
/// reason to `tell`, and the reason is its tool tip. An enabled button
/// (or one without a reason) behaves as usual.
class DisabledReason : public QObject
{
    Q_OBJECT

public:
    DisabledReason(QAbstractButton *button, std::function<void(const QString &)> tell);

    /// Enables the button when `reason` is empty, otherwise disables it with that reason.
    void setReason(const QString &reason);
    QString reason() const { return m_reason; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *m_button;
    std::function<void(const QString &)> m_tell;
    QString m_reason;
};

} // namespace ui
