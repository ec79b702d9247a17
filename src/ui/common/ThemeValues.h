#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

namespace ui {

/// A colour as the edition settings and the per-user store keep it: a 32-bit
/// Windows colour value (blue * 65536 + green * 256 + red for a plain colour;
/// a set top byte names a system colour, 536870912 the "leave the control its
/// own colour" default).
struct WinColor {
    static constexpr std::uint32_t Default = 536870912u;        ///< clDefault
    static constexpr std::uint32_t SystemWindow = 0xFF000005u;  ///< clWindow
    static constexpr std::uint32_t System3DLight = 0xFF000016u; ///< cl3DLight

    std::uint32_t value = 0;

    static WinColor rgb(int r, int g, int b)
    {
        return WinColor{std::uint32_t(b) * 65536u + std::uint32_t(g) * 256u + std::uint32_t(r)};
    }
    static WinColor fromHex(const char *hashRrggbb);  ///< "#RRGGBB"

    bool isDefault() const { return value == Default; }
    bool isSystem() const { return (value & 0xFF000000u) != 0 && !isDefault(); }
    /// The colour to paint with; an invalid QColor for the default colour.
    QColor toQColor() const;
    bool operator==(const WinColor &) const = default;
};

/// One shared style of grids and controls: colour, text colour, font.
struct ThemeStyle {
    WinColor color{WinColor::Default};
    WinColor textColor{0};  ///< black
    QString fontName = QStringLiteral("Tahoma");
    int fontPixels = 11;
    bool operator==(const ThemeStyle &) const = default;
};

/// The theme the main window holds and every frame and dialog copies into its
/// controls when it opens.
struct ThemeValues {
    WinColor ColorGradientStart{0};
    WinColor ColorGradientStop{0};
    WinColor ColorWarningGradientStart{0};
    WinColor ColorWarningGradientStop{0};
    WinColor ColorStatusStart{0};
    WinColor ColorStatusStop{0};
    WinColor ColorBack{0};
    WinColor ColorButton{0};
    WinColor ColorButtonHot{0};
    WinColor ColorButtonHotText{0};
    WinColor ColorButtonText{0};
    WinColor ColorSplash{0};
    QString ShopFont = QStringLiteral("Comic Sans MS");
    int DPISize = 96;

    ThemeStyle Header;
    ThemeStyle BackGround;
    ThemeStyle Odd;
    ThemeStyle Even;
    ThemeStyle Selectie;
    ThemeStyle OddGroot;
    ThemeStyle HeaderGroot;
    ThemeStyle ShopCaption;
    ThemeStyle Speciaal;
    ThemeStyle Focus;
    ThemeStyle ButtonColor;

    bool operator==(const ThemeValues &) const = default;
};

} // namespace ui
