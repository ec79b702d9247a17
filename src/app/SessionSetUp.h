#pragma once

#include "app/EditionSettings.h"
#include "app/RoleTable.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QTimer;
class QWidget;

namespace data {
class TMainData;
}

namespace app {

/// The main window's caption before a user is known, after the login title.
QString designCaption();
/// The plain message for a blocked account (the program then ends with 1).
QString blockedAccountText();
/// Added to the caption when the edition runs on the demonstration database.
QString demoCaptionSuffix();
/// The plain message when the parameters cannot be read.
QString parametersInactiveText();

/// Pseudo entries of the region/customer selector.
QString allRegionsEntry(bool customerMode);
QString multipleRegionsEntry(bool customerMode);

/// One region (customer) as the selector lists it.
struct RegionEntry {
    int id = 0;
    QString name;
};

/// The selector's entries and the selected region for a user.
struct SelectorResult {
    QStringList entries;
    int Region = 0;  ///< the home region: 0 all, -1 several, else one
    /// The region the region dataset is narrowed to; none: all rows.
    std::optional<int> countryFilter;
    QString text() const { return entries.value(0); }
};

/// Entries from the regions in name order, the user's home region and the
/// comma list of further regions (`more_country`, "0" for none).
SelectorResult buildSelector(const QList<RegionEntry> &regionsByName, int homeRegion,
                             const QString &moreCountry, bool customerMode);

/// What the session caption is made of.
struct CaptionParts {
    QString loginTitle;
    QString name;
    QString function;
    bool functionTwice = false;  ///< the role table repeats the role
    bool demo = false;
    QString selectorText;
    bool customerMode = false;
};

/// The main window's caption at the end of the session set-up.
QString sessionCaption(const CaptionParts &parts);

/// What the user's option flags do at login.
struct OptionEffects {
    QString flags;               ///< as they are after the login
    bool writeDefault = false;   ///< NULL: the default is written to the user's row
    bool menuBarHidden = false;
    bool tabHeadersHidden = false;
};

/// `opties` as stored (a null QVariant for NULL) and the role.
OptionEffects optionEffects(const QVariant &opties, const QString &role);

/// A main window button and the parameter columns of its two pictures.
struct PictureSlot {
    QString button;
    QString normalColumn;
    QString hotColumn;
    bool hotClearsCaption = true;
};

/// The buttons in the order their pictures load.
const QList<PictureSlot> &buttonPictureTable();

/// One picture for a button, in the order they are to be loaded.
struct ButtonPicture {
    QString button;
    bool hot = false;
    QByteArray picture;  ///< BMP bytes; empty gives an empty picture
    bool operator==(const ButtonPicture &o) const
    {
        return button == o.button && hot == o.hot && picture == o.picture;
    }
};

/// The pictures of a parameters row that hold data, by the table's order,
/// and the buttons whose caption each load empties.
QList<ButtonPicture> picturesFromRow(const QHash<QString, QByteArray> &row, QStringList *captionsEmptied);

/// The picture columns the set-up reads.
QStringList pictureColumns();

/// Everything the session set-up decides for the main window.
struct SessionResult {
    QString caption;
    QStringList selectorEntries;
    QString selectorText;
    int Region = 0;
    bool menuBarHidden = false;
    bool tabHeadersHidden = false;
    std::optional<int> titleStartLeft;  ///< left of the title label, when the edition moves it
    /// Products button first (from the first parameters row, empty or not),
    /// then every picture of the parameters row that holds data.
    QList<ButtonPicture> pictures;
    QStringList captionsEmptied;  ///< buttons whose caption becomes empty
    RoleEffects roles;
    bool optiesWritten = false;
};

/// What the set-up needs besides the data module.
struct SessionInputs {
    EditionSettings edition;
    QString loginTitle;
    QTimer *keepAlive = nullptr;  ///< switched on first
};

/// The session set-up for the user in qryUsers: refuses a blocked account
/// (message, exit code 1), opens and positions the parameters, reads the
/// button pictures, builds the selector, narrows the region dataset, opens
/// the quicklists and writes the default option flags. Database failures
/// throw data::DataError.
SessionResult runSessionSetUp(data::TMainData &data, const SessionInputs &inputs);

/// Applies what goes by control name: the role table's shown, hidden and
/// disabled actions and buttons, and the emptied button captions. Returns
/// the names not found under the window.
QStringList applyNamedParts(QWidget &mainWindow, const SessionResult &result);

} // namespace app
