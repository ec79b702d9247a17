/*
 * Keeps the main window's work tabs in a QTabWidget, using only the widget's own state: each
 * page's objectName holds its key and each caption is "&N title". TabUnique adds a page at the end
 * with the next number. closeActive lets the active frame refuse, then removes and deletes the
 * page and calls renumber, which strips the old prefix with tabTitle and writes positions 1, 2, 3
 * afresh.
 */
#include "app/TabManager.h"

#include "ui/common/QelFrame.h"

#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace app {

QString tabCaption(int position, const QString &title)
{
    // Example: position 3 and "Orders" give "&3 Orders".
    return QStringLiteral("&%1 ").arg(position) + title;
}

QString tabTitle(const QString &caption)
{
    // Anchored, so only a leading prefix goes: "&3 Orders" gives "Orders", "&12 Stock" gives
    // "Stock", and "Orders" comes back unchanged.
    static const QRegularExpression prefix(QStringLiteral("^&\\d+ "));
    const QRegularExpressionMatch m = prefix.match(caption);
    return m.hasMatch() ? caption.mid(m.capturedLength()) : caption;
}

TabManager::TabManager(QTabWidget *pageControl, QObject *parent)
    : QObject(parent)
    , m_pages(pageControl)
{
}

int TabManager::count() const
{
    return m_pages->count();
}

ui::TfrmQelFrame *TabManager::frameAt(int index) const
{
    QWidget *page = m_pages->widget(index);
    // Only direct children of the page are searched, so a frame nested deeper is not found. An
    // index of -1, which is what an empty control reports as current, gives no page and so
    // nullptr.
    return page ? page->findChild<ui::TfrmQelFrame *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ui::TfrmQelFrame *TabManager::activeFrame() const
{
    return frameAt(m_pages->currentIndex());
}

bool TabManager::ExistTab(const QString &key)
{
    for (int i = 0; i < m_pages->count(); ++i) {
        // Keys are the objectNames that TabUnique sets, compared exactly; the first match is
        // activated as a side effect.
        if (m_pages->widget(i)->objectName() == key) {
            m_pages->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void TabManager::TabUnique(const QString &title, const QString &key, ui::TfrmQelFrame *frame, QWidget *page)
{
    m_pages->show();
    page->setObjectName(key);
    // Reparenting hides a widget, which is why the frame is shown again after the tab is added.
    if (frame->parentWidget() != page)
        frame->setParent(page);
    // A page that already has a layout is used as it is, and the frame is not added to that
    // layout.
    if (!page->layout()) {
        auto *fill = new QVBoxLayout(page);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(frame);
    }
    // The number is taken before the page is added: with two tabs the new one is captioned "&3
    // title", which matches its last position.
    const int index = m_pages->addTab(page, tabCaption(m_pages->count() + 1, title));
    m_pages->setCurrentIndex(index);
    frame->show();
}

bool TabManager::closeActive(QObject *sender)
{
    const int index = m_pages->currentIndex();
    if (index < 0)
        return false;
    if (ui::TfrmQelFrame *frame = activeFrame()) {
        bool allow = true;
        // The frame can veto the close by clearing allow.
        frame->TabSheetClosing(sender, allow);
        if (!allow)
            return false;
    }
    // Only the tab to the left; closing the first leaves the choice to the page control.
    if (index > 0)
        m_pages->setCurrentIndex(index - 1);
    QWidget *page = m_pages->widget(index);
    m_pages->removeTab(index);
    // removeTab does not destroy the page, so it is deleted here, and the frame goes with it as
    // its child.
    delete page;
    // Closes the gap in the numbering: closing "&2 B" among A, B, C leaves "&1 A" and "&2 C".
    if (m_pages->count() > 0)
        renumber();
    else
        m_pages->hide();
    return true;
}

void TabManager::renumber()
{
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabText(i, tabCaption(i + 1, tabTitle(m_pages->tabText(i))));
}

} // namespace app
