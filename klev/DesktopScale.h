#pragma once

#include <juce_core/juce_core.h>

namespace klev
{
/** What an X11 desktop publishes about its scale, read as GTK and Qt read it. Empty or zero when
    the desktop does not say. */
struct DesktopSettings
{
    juce::String resources;            // the X resources (RESOURCE_MANAGER on the root window)
    int xsettingsDpi = 0;              // XSETTINGS Xft/DPI, in 1024ths of a dot per inch
    int xsettingsWindowScale = 0;      // XSETTINGS Gdk/WindowScalingFactor
    juce::String gdkScale;             // GDK_SCALE
    juce::String qtScaleFactor;        // QT_SCALE_FACTOR
    juce::String qtScreenScaleFactors; // QT_SCREEN_SCALE_FACTORS: "2;1" or "DP-1=2;HDMI-1=1"
    bool qtInProcess = false;          // a Qt host, which scales its windows for the desktop itself
    bool gtkInProcess = false;         // a GTK 3 host, which scales its windows by the window scale
};

/** The scale the desktop asks windows to be drawn at: the largest of GTK's window scale
    (GDK_SCALE, else Gdk/WindowScalingFactor), the fonts' DPI over 96 (Xft/DPI, else the Xft.dpi
    resource) and Qt's (the first screen's factor times QT_SCALE_FACTOR), in quarter steps from 1
    to 4. What a host's toolkit already does is left out, as it sizes its window around the editor
    at that ratio and the editor fills the window: inside a Qt host it is 1; inside a GTK host, what
    the fonts' DPI asks beyond GTK's window scale. */
float desktopScale (const DesktopSettings& settings);

/** The scale a "Xft.dpi" line of X resources asks for, before rounding (0 without one). */
double scaleFromResources (const juce::String& resources);

/** This process's desktop settings: the X display's (through JUCE's connection, when open) and the
    environment's. */
DesktopSettings readDesktopSettings();
} // namespace klev
