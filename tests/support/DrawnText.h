#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>

namespace testing {

/// A caption as Qt draws it where '&' marks a shortcut: the mark is not
/// drawn, "&&" draws one '&'.
inline QString withoutMnemonics(const QString &caption)
{
    QString drawn;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            if (++i == caption.size())
                break;
        }
        drawn += caption.at(i);
    }
    return drawn;
}

/// A caption whose '&' Qt reads as a shortcut mark.
struct Caption {
    QString owner;
    QString text;  ///< as given to the widget
    QString drawn;
};

/// Every caption under `root` (itself included) that Qt draws with
/// shortcut marks: buttons, group boxes, tabs, menus and labels with a buddy.
inline QList<Caption> mnemonicCaptions(QWidget *root)
{
    QList<Caption> found;
    auto add = [&](const QObject *owner, const QString &text) {
        if (!text.isEmpty())
            found.append({owner->objectName(), text, withoutMnemonics(text)});
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(b, b->text());
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            add(g, g->title());
        else if (auto *t = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                add(t, t->tabText(i));
        else if (auto *l = qobject_cast<QLabel *>(w)) {
            const bool rich = l->textFormat() == Qt::RichText
                              || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
            if (l->buddy() && !rich)
                add(l, l->text());
        }
        if (qobject_cast<QMenuBar *>(w) || qobject_cast<QMenu *>(w))
            for (const QAction *a : w->actions())
                add(a, a->text());
    }
    return found;
}

/// The text a label draws: rich text as read, plain text with its shortcut
/// marks taken out when it has a buddy.
inline QString drawnText(const QLabel *label)
{
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        QTextDocument doc;
        doc.setHtml(label->text());
        return doc.toPlainText();
    }
    return label->buddy() ? withoutMnemonics(label->text()) : label->text();
}

/// Captions under `root` that lose an '&' meant as text: a shortcut mark is
/// an '&' before a letter or digit, any other single '&' is swallowed.
inline QStringList swallowedAmpersands(QWidget *root)
{
    QStringList lost;
    for (const Caption &c : mnemonicCaptions(root)) {
        for (qsizetype i = 0; i < c.text.size(); ++i) {
            if (c.text.at(i) != u'&')
                continue;
            if (i + 1 < c.text.size() && c.text.at(i + 1) == u'&') {
                ++i;
                continue;
            }
            if (i + 1 == c.text.size() || !c.text.at(i + 1).isLetterOrNumber()) {
                lost << QStringLiteral("%1: \"%2\" drawn as \"%3\"").arg(c.owner, c.text, c.drawn);
                break;
            }
        }
    }
    return lost;
}

} // namespace testing
