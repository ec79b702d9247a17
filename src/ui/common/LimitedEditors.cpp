#include "ui/common/LimitedEditors.h"

#include "data/CharacterText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>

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
    limitCharacters(e, width);
    return e;
}

void limitCharacters(QLineEdit *edit, int width)
{
    // The editor's own limit counts UTF-16 units and cuts through a
    // character; twice the width in units holds any `width` characters, and
    // the cut below is made on whole characters.
    edit->setMaxLength(std::max(width, 0) * 2);
    edit->setProperty("characterLimit", width);
    // A line break, pasted or put in by an accessibility tool, would be
    // stored inside a one-line value, shown as a blank and printed as a
    // break: the editor holds one line, a break becoming a blank.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, width] {
        const QString text = edit->text();
        const QString line = data::oneLine(text);
        if (line == text && data::characterCount(text) <= width)
            return;
        const int cursor = edit->cursorPosition();
        const QString cut = data::leftCharacters(line, width);
        edit->setText(cut);
        edit->setCursorPosition(std::min(cursor, int(cut.size())));
    });
}

int characterLimit(const QLineEdit *edit)
{
    const QVariant limit = edit->property("characterLimit");
    return limit.isValid() ? limit.toInt() : edit->maxLength();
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
        if (data::characterCount(text) <= width)
            return;
        const QSignalBlocker block(m);
        m->setPlainText(data::leftCharacters(text, width));
        m->moveCursor(QTextCursor::End);
    });
    return m;
}

} // namespace ui
