#pragma once

#include <QObject>
#include <QString>

class QTabWidget;
class QWidget;

namespace ui {
class TfrmQelFrame;
}

namespace app {

/// "&" + position + blank + title: the "&" makes the digit the tab's
/// accelerator, so Alt and the number select it.
QString tabCaption(int position, const QString &title);
/// The title of a caption made by tabCaption (the caption itself when it
/// has no such prefix).
QString tabTitle(const QString &caption);

/// The work tabs of the main window's page control: at most one per key,
/// numbered from 1, each holding exactly one frame.
class TabManager : public QObject
{
    Q_OBJECT

public:
    explicit TabManager(QTabWidget *pageControl, QObject *parent = nullptr);

    QTabWidget *pageControl() const { return m_pages; }
    int count() const;
    /// The frame of the active tab; nullptr without tabs.
    ui::TfrmQelFrame *activeFrame() const;
    ui::TfrmQelFrame *frameAt(int index) const;

    /// Activates the first tab whose key equals `key`; false when none.
    bool ExistTab(const QString &key);
    /// Shows the page control, adds `page` as its last tab under `key` with
    /// the numbered caption, lets the frame fill it and activates it.
    void TabUnique(const QString &title, const QString &key, ui::TfrmQelFrame *frame, QWidget *page);

    /// Closes the active tab when its frame allows: the tab before it
    /// becomes active (unless it was the first), the page goes with its
    /// frame, the captions are renumbered and an empty page control hides.
    /// False when nothing closed.
    bool closeActive(QObject *sender);

private:
    void renumber();

    QTabWidget *m_pages;
};

} // namespace app
