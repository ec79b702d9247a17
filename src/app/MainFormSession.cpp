// The main window takes over what the session set-up decided for the
// logged-in user.
#include "app/MainForm.h"

#include "app/PictureButton.h"
#include "app/SessionSetUp.h"

#include <QComboBox>
#include <QLabel>

namespace app {

QStringList TMainForm::applySession(const SessionResult &result)
{
    setWindowTitle(result.caption);

    // Filled and positioned by program: the selector's change runs only on
    // the user's own choice, so Region keeps the home region (-1 included).
    m_regionSelected->clear();
    m_regionSelected->addItems(result.selectorEntries);
    if (!result.selectorEntries.isEmpty())
        m_regionSelected->setCurrentIndex(0);
    setRegion(result.Region);

    setMainMenuVisible(!result.menuBarHidden);
    setTabHeadersVisible(!result.tabHeadersHidden);
    if (result.titleStartLeft)
        m_lblProgram->move(*result.titleStartLeft, m_lblProgram->y());

    QStringList missing;
    // In the set-up's order: the Products button's first load may be empty
    // and must come before the parameters row's own pictures.
    for (const ButtonPicture &p : result.pictures) {
        PictureButton *button = pictureButton(p.button);
        if (!button) {
            if (!missing.contains(p.button))
                missing << p.button;
            continue;
        }
        if (p.hot)
            button->setHotPicture(p.picture);
        else
            button->setPicture(p.picture);
    }

    for (const QString &name : applyNamedParts(*this, result)) {
        if (!missing.contains(name))
            missing << name;
    }
    // A button the role table hid stays hidden when a narrow window, which
    // hid it first, grows again.
    for (const QString &name : result.roles.hidden)
        m_layoutHidden.remove(name);
    return missing;
}

} // namespace app
