// The desktop's scale as GTK and Qt read it from an X11 desktop: the X resources, XSETTINGS and
// the environment, in quarter steps.
#include <gtest/gtest.h>

#include "klev/DesktopScale.h"

namespace
{
// Fills in the X resources alone and leaves every other field at its default, so a scale other
// than 1x in these rows can come only from the text.
klev::DesktopSettings withResources (const char* text)
{
    klev::DesktopSettings settings;
    settings.resources = text;
    return settings;
}
} // namespace

TEST (DesktopScale, eachWayADesktopSaysItsScale)
{
    // Used by two rows, on its own and inside a GTK host, so both start from the same desktop.
    const auto gnomeAt2x = []
    {
        klev::DesktopSettings s;
        s.xsettingsWindowScale = 2;
        // XSETTINGS carries the DPI in 1024ths, so this is 192 DPI, or 192 / 96 = 2x.
        s.xsettingsDpi = 192 * 1024; // GNOME's DPI holds its window scale
        s.resources = "Xft.dpi:\t192\n";
        return s;
    }();
    // The pointer to member lets one helper set whichever string field a row names, with the rest
    // at their defaults.
    const auto withVariable = [] (juce::String klev::DesktopSettings::*variable, const char* value)
    {
        klev::DesktopSettings s;
        s.*variable = value;
        return s;
    };
    // DPI rows expect DPI / 96 in quarter steps, held between 1x and 4x: 120 gives 1.25, 100 gives
    // 1.04 and settles at 1, 72 gives 0.75 and is raised to 1, 960 gives 10 and is cut to 4.
    const struct
    {
        const char* what;
        klev::DesktopSettings settings;
        float scale;
    } cases[] = {
        {"nothing said", {}, 1.0f},
        {"Xft.dpi 96", withResources ("Xft.dpi: 96"), 1.0f},
        {"Xft.dpi 192 among other resources",
         withResources ("Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting: 1\n"),
         2.0f},
        {"Xft.dpi 144", withResources ("Xft.dpi: 144"), 1.5f},
        {"Xft.dpi 120", withResources ("Xft.dpi: 120"), 1.25f},
        {"a screen's own 100 DPI stays 1x", withResources ("Xft.dpi: 100"), 1.0f},
        {"below 96 is never smaller", withResources ("Xft.dpi: 72"), 1.0f},
        {"beyond reason is 4x at most", withResources ("Xft.dpi: 960"), 4.0f},
        {"a resource named alike is not it", withResources ("Xft.dpiX: 192\nXTerm*Xft.dpi: 192"), 1.0f},
        {"text for a DPI", withResources ("Xft.dpi: large"), 1.0f},
        {"GNOME at 2x: window scale and DPI both 2, not 4", gnomeAt2x, 2.0f},
        {"XSETTINGS DPI before the resource",
         []
         {
             // The resource alone would give 1x; 144 / 96 from XSETTINGS gives the 1.5x expected.
             auto s = withResources ("Xft.dpi: 96");
             s.xsettingsDpi = 144 * 1024;
             return s;
         }(),
         1.5f},
        {"GDK_SCALE", withVariable (&klev::DesktopSettings::gdkScale, "2"), 2.0f},
        {"GDK_SCALE is whole", withVariable (&klev::DesktopSettings::gdkScale, "2.5"), 2.0f},
        {"GDK_SCALE of 0 or text", withVariable (&klev::DesktopSettings::gdkScale, "x"), 1.0f},
        {"QT_SCALE_FACTOR", withVariable (&klev::DesktopSettings::qtScaleFactor, "1.5"), 1.5f},
        {"QT_SCREEN_SCALE_FACTORS, by number",
         withVariable (&klev::DesktopSettings::qtScreenScaleFactors, "2;1"),
         2.0f},
        {"QT_SCREEN_SCALE_FACTORS, by name",
         withVariable (&klev::DesktopSettings::qtScreenScaleFactors, "DP-1=1.75;HDMI-1=1"),
         1.75f},
        {"Qt's two factors multiply",
         []
         {
             // 2 * 1.5 = 3; taking only the larger factor would give 2.
             klev::DesktopSettings s;
             s.qtScaleFactor = "2";
             s.qtScreenScaleFactors = "1.5";
             return s;
         }(),
         3.0f},
        {"a Qt host scales its own windows",
         []
         {
             // Either setting alone would give 2x, yet with Qt in the process neither may count.
             auto s = withResources ("Xft.dpi: 192");
             s.qtScaleFactor = "2";
             s.qtInProcess = true;
             return s;
         }(),
         1.0f},
        {"a GTK host scales its windows by GDK_SCALE",
         []
         {
             klev::DesktopSettings s;
             s.gdkScale = "2";
             s.gtkInProcess = true;
             return s;
         }(),
         1.0f},
        {"in a GTK host at 2x, GNOME's DPI is its window scale",
         [=]
         {
             // The DPI's 2x is already covered by the window scale of 2, which leaves 1x for the
             // editor.
             auto s = gnomeAt2x;
             s.gtkInProcess = true;
             return s;
         }(),
         1.0f},
        {"in a GTK host at 1x, the fonts' DPI is the editor's",
         []
         {
             // No window scale is set here, so nothing accounts for 192 / 96 and the full 2x
             // remains.
             auto s = withResources ("Xft.dpi: 192");
             s.gtkInProcess = true;
             return s;
         }(),
         2.0f},
        {"the largest way counts",
         []
         {
             // 1.5x from the DPI and 2x from GDK_SCALE: the larger is expected, not their product
             // of 3.
             auto s = withResources ("Xft.dpi: 144");
             s.gdkScale = "2";
             return s;
         }(),
         2.0f},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the label tells
    // which row failed.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (klev::desktopScale (c.settings), c.scale) << c.what;
}
