#pragma once

#include "app/TabManager.h"
#include "ui/common/QelFrame.h"
#include "ui/common/ScreenHost.h"

#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace testing {

/// A window that holds work tabs as the main window does and gives its
/// screens the host values a test sets; menu items clicked are recorded.
class TestHost : public QWidget, public ui::ScreenHost
{
public:
    int region = 0;
    QString selectorText;
    bool orderTypes = false;
    ui::FormatSettings format;
    QPixmap placeholder;
    QStringList clicked;

    TestHost()
        : m_pages(new QTabWidget(this))
        , m_tabs(m_pages)
    {
        (new QVBoxLayout(this))->addWidget(m_pages);
    }

    QTabWidget *pages() const { return m_pages; }
    /// Puts `frame` on a new tab under `key`; the frame's page is made here.
    template <typename Frame, typename... Args>
    Frame *open(const QString &key, Args &&...args)
    {
        auto *page = new QWidget;
        auto *frame = new Frame(std::forward<Args>(args)..., page);
        m_tabs.TabUnique(key, key, frame, page);
        return frame;
    }

    int Region() const override { return region; }
    QString regionText() const override { return selectorText; }
    void clickMenuItem(const QString &name) override { clicked << name; }
    QList<ui::TfrmQelFrame *> tabFrames() const override
    {
        QList<ui::TfrmQelFrame *> frames;
        for (int i = 0; i < m_tabs.count(); ++i)
            frames << m_tabs.frameAt(i);
        return frames;
    }
    bool ExistTab(const QString &key) override { return m_tabs.ExistTab(key); }
    void Fk5Execute(QObject *) override { m_tabs.closeActive(this); }
    const ui::FormatSettings &FMT() const override { return format; }
    QString currencyText(double value) const override
    {
        return QStringLiteral("\u20AC ") + format.locale.toString(value, 'f', 2);
    }
    QPixmap noProductPicture() const override { return placeholder; }
    bool orderTypeRegions() const override { return orderTypes; }

private:
    QTabWidget *m_pages;
    app::TabManager m_tabs;
};

} // namespace testing
