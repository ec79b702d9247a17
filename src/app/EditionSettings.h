#pragma once

#include "app/Theme.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

/// One edition's row of settings: everything that differs between the firms
/// that run the program. Read from the editions file (editions.ini): a group
/// per edition code with keys named as these members, a [default] group that
/// fills whatever a row leaves out, and a [general] group for values shared
/// by all editions. Passwords and the scrambling key are kept sealed in the
/// file; here they are clear, in memory only.
struct EditionSettings {
    QString Code;
    QStringList FileAliases;
    QString Title;
    std::optional<int> TitleFontSize;
    int TitleShift = 0;
    std::optional<int> TitleStartLeft;
    QString LoginTitle;
    std::optional<int> LoginTitleSize;
    QString LoginPicture;
    QString Theme;  ///< family name, empty for none
    QString ShopFontName;
    QString UpdateUrl;
    QByteArray UpdatePublicKey;  ///< Ed25519 key that signs this edition's updates
    QString CoverPictureAddress;
    /// Scheme and host of each carrier's public tracking page.
    QString BpostTrackingAddress = QStringLiteral("https://track.bpost.cloud");
    QString DpdTrackingAddress = QStringLiteral("https://www.dpd.com");
    QString UpsTrackingAddress = QStringLiteral("https://wwwapps.ups.com");
    QString DbServer;
    QString DbServerInternal;
    QString DbServerExternal;
    QString OfficeNetworkPrefix;
    int DbPort = 3306;
    /// A local socket used instead of TCP when the host is "localhost"
    /// (a private server on this machine); empty for TCP.
    QString DbSocket;
    QString DbName;
    QString DbUser;
    QString DbPassword;
    QString DebugDbServer;
    QString DebugDbUser;
    QString DebugDbPassword;

    bool CustomerMode = false;
    bool PerCustomerCatalogue = false;
    bool CustomerAdministration = false;
    bool HidePrinterButton = false;
    bool DemoDatabase = false;
    bool ExternalStockShipping = false;
    bool ExternalWarehouseTransfer = false;
    bool HideSenderComment = false;
    bool AltNoProductPicture = false;
    bool StoreNoProductPicture = false;
    bool ShowReservedStock = false;
    bool ExtendedStockPivot = false;
    bool RegionStockPivot = false;
    bool OrderTypeRegions = false;
    bool AutoSkuNumbering = false;
    bool ProductRequestsInMenu = false;
    bool CoverDownload = false;
    bool ExternalPendingOrders = false;

    /// The family, the row's single colour overrides and its font.
    RowTheme theme;

    bool hasDebugConnection() const { return !DebugDbServer.isEmpty(); }
};

/// Values of the [general] group, the same for every edition.
struct EditionGeneral {
    QString FallbackDbServer;
    QString VigenereKey;  ///< clear in memory; sealed in the file
};

/// The outcome of reading the editions file for one program name.
struct EditionsLoad {
    QString fileName;
    QString error;  ///< a message for the user, naming the file; empty on success
    EditionSettings row;
    EditionGeneral general;
    bool ok() const { return error.isEmpty(); }
};

/// The edition code of a program path: the file name without its folder,
/// lower-cased, cut before the first ".exe" when it has one.
QString editionCodeFromProgramName(const QString &programPath);

/// The editions file: $OVREL_EDITIONS_FILE when set; else the first that
/// exists of editions.ini beside the program, in the user's configuration
/// folder (ovrelshop/editions.ini) and /etc/ovrelshop/editions.ini. Empty
/// when none exists; searched receives the places looked at.
QString findEditionsFile(QStringList *searched = nullptr);

/// The row for the code taken from the program's file name (an alias
/// becomes its row's code), merged over the default row.
EditionsLoad loadEditionSettings(const QString &fileName, const QString &fileCode);

} // namespace app
