// Turns what an X11 desktop publishes about its scale into one drawing factor. readDesktopSettings
// gathers raw values from the environment, the loaded libraries and the X display, and
// desktopScale reduces them to a number without touching the system itself. A source that says
// nothing stays empty or zero, which the calculation takes as no request, so the result falls back
// to 1.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1 // JUCE's X11 connection and XSETTINGS, for this file only

#include "klev/DesktopScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace klev
{
namespace
{
/** The number a variable holds, or 0 when it holds none (unset, empty, text). */
double numberIn (const juce::String& text)
{
    // A sign, an exponent or a unit makes the whole text count as 0, so "-2" and "2x" are both
    // ignored.
    const auto trimmed = text.trim();
    return trimmed.containsOnly ("0123456789.") && trimmed.isNotEmpty() ? trimmed.getDoubleValue() : 0.0;
}

double qtScale (const DesktopSettings& settings)
{
    // Qt multiplies the screen's factor with the global one; either alone counts too.
    const auto firstScreen = settings.qtScreenScaleFactors.upToFirstOccurrenceOf (";", false, false)
                                 .fromLastOccurrenceOf ("=", false, false);
    // "DP-1=2;HDMI-1=1" is cut to "DP-1=2" and then to "2"; a plain "2;1" has no "=" and gives "2"
    // as well.
    const auto screen = numberIn (firstScreen);
    const auto global = numberIn (settings.qtScaleFactor);
    if (screen <= 0.0 && global <= 0.0)
        return 0.0;
    return (screen > 0.0 ? screen : 1.0) * (global > 0.0 ? global : 1.0);
}
} // namespace

double scaleFromResources (const juce::String& resources)
{
    // The first line with exactly this key decides, even if its value is no number; "Xft.dpi: 144"
    // gives 1.5.
    for (const auto& line : juce::StringArray::fromLines (resources))
        if (line.upToFirstOccurrenceOf (":", false, false).trim() == "Xft.dpi")
            return numberIn (line.fromFirstOccurrenceOf (":", false, false)) / 96.0;
    return 0.0;
}

float desktopScale (const DesktopSettings& settings)
{
    if (settings.qtInProcess)
        return 1.0f;
    const auto gdk = numberIn (settings.gdkScale);
    // A GDK_SCALE of 2.5 counts as 2; one below 1 or unset leaves the choice to XSETTINGS, which
    // may be 0.
    const auto windowScale = gdk >= 1.0 ? std::floor (gdk) : (double) settings.xsettingsWindowScale;
    // GNOME's Xft/DPI already holds its window scale (192 at 2x), so the largest counts, not a product.
    const auto dpiScale = settings.xsettingsDpi > 0 ? settings.xsettingsDpi / 1024.0 / 96.0
                                                    : scaleFromResources (settings.resources);
    // In a GTK host, 192 DPI at window scale 2 leaves 2 / 2 = 1. The inner max keeps an unset
    // window scale of 0 from dividing.
    const auto largest = settings.gtkInProcess
                             ? std::max ({1.0, dpiScale / std::max (1.0, windowScale), qtScale (settings)})
                             : std::max ({1.0, windowScale, dpiScale, qtScale (settings)});
    // Quarter steps: 144 DPI is 1.5, and a DPI a little above 96 (100, a screen's true one) stays 1.
    return (float) juce::jlimit (1.0, 4.0, std::round (largest * 4.0) / 4.0);
}

DesktopSettings readDesktopSettings()
{
    DesktopSettings settings;
    settings.gdkScale = juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {});
    settings.qtScaleFactor = juce::SystemStats::getEnvironmentVariable ("QT_SCALE_FACTOR", {});
    settings.qtScreenScaleFactors = juce::SystemStats::getEnvironmentVariable ("QT_SCREEN_SCALE_FACTORS", {});
#if JUCE_LINUX || JUCE_BSD
    const auto loaded = [] (const char* library)
    {
        // A successful query still takes a reference on the library, so the handle is closed
        // again.
        auto* handle = dlopen (library, RTLD_LAZY | RTLD_NOLOAD); // only asks: loads nothing
        if (handle != nullptr)
            dlclose (handle);
        return handle != nullptr;
    };
    settings.qtInProcess = loaded ("libQt6Core.so.6") || loaded ("libQt5Core.so.5");
    settings.gtkInProcess = loaded ("libgtk-3.so.0");

    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display =
        windowSystem != nullptr && windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
    // Without a display, the environment's values and the host flags still go back to the caller.
    if (display == nullptr)
        return settings;
    if (auto* xsettings = windowSystem->getXSettings())
    {
        if (const auto dpi = xsettings->getSetting ("Xft/DPI"); dpi.isValid())
            settings.xsettingsDpi = dpi.integerValue;
        if (const auto scale =
                xsettings->getSetting (juce::XWindowSystem::getWindowScalingFactorSettingName());
            scale.isValid())
            settings.xsettingsWindowScale = scale.integerValue;
    }
    // Held until the function returns, so it covers the property read and the copy of its data.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    const auto root = x->xRootWindow (display, x->xDefaultScreen (display));
    if (const auto resources = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "RESOURCE_MANAGER");
        resources != None)
    {
        juce::XWindowSystemUtilities::GetXProperty
            property (display, root, resources, 0, 65536, false, XA_STRING);
        // Format 8 means the items are bytes, so numItems is the text's length in bytes.
        if (property.success && property.data != nullptr && property.actualFormat == 8)
            settings.resources =
                juce::String::fromUTF8 ((const char*) property.data, (int) property.numItems);
    }
#endif
    return settings;
}
} // namespace klev
