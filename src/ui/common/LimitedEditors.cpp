#include "ui/common/LimitedEditors.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

namespace ui {

QLabel *wrappedLabel(const QString &text, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

QLineEdit *limitedLine(QWidget *parent, const QString &name, int width)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(name);
    e->setMaxLength(width);
    return e;
}

QPlainTextEdit *limitedMemo(QWidget *parent, const QString &name, int width, int maximumHeight)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setAccessibleName(name);
    m->setTabChangesFocus(true);
    m->setMaximumHeight(maximumHeight);
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [m, width] {
        const QString text = m->toPlainText();
        if (text.size() <= width)
            return;
        const QSignalBlocker block(m);
        m->setPlainText(text.left(width));
        m->moveCursor(QTextCursor::End);
    });
    return m;
}

} // namespace ui
