// The built LV2's editor as an LV2 host shows it: in a window of the host's (ui:parent), told the
// display scale (the ui:scaleFactor option, at instantiation and later through the options
// interface) and asked to size that window (ui:resize). Needs an X display: the host matrix
// (scripts/test-hosts.sh) runs it under Xvfb; without one it is skipped.
#include <cstdlib>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <juce_core/juce_core.h>

#include "tests/plugin/HostScaleCases.h"
#include "tests/plugin/Lv2BuiltBundle.h"
#include "tests/plugin/Lv2HostFeatures.h"

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>

namespace
{
/** The size the editor last asked the host's window to take. */
struct WindowSize
{
    int width = 0, height = 0;
};

int recordResize (LV2UI_Feature_Handle handle, int width, int height)
{
    *static_cast<WindowSize*> (handle) = {width, height};
    return 0;
}
} // namespace

TEST (Lv2UiScale, theEditorTakesTheHostsScaleTimesTheUsersSize)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (scripts/test-hosts.sh runs it under Xvfb)";

    const host_scale::ScratchConfig config;
    Lv2HostFeatures host;
    const Lv2BuiltBundle bundle;
    ASSERT_NE (bundle.plugin, nullptr);
    auto* instance = lilv_plugin_instantiate (bundle.plugin, 48000.0, host.list());
    ASSERT_NE (instance, nullptr);

    // The editor lives in the plug-in's binary (ui.ttl), already loaded by lilv.
    const auto bundlePath = Lv2BuiltBundle::path();
    auto* library = dlopen ((bundlePath + "libKlev Saturation.so").toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE (library, nullptr);
    const auto describe = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    ASSERT_NE (describe, nullptr);
    const auto* ui = describe (0);
    ASSERT_NE (ui, nullptr);

    // The host's window, a plain X11 one. Like GTK hosts, this one lets X errors pass: with no
    // window manager (Xvfb) JUCE asks for a window-manager property that does not exist.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1600, 1200, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);

    for (const auto& size : host_scale::userSizes)
    {
        ASSERT_TRUE (config.choose (size));
        WindowSize asked;
        float scale = 1.0f;
        LV2_Options_Option options[2]{};
        options[0] = {LV2_OPTIONS_INSTANCE,
                      0,
                      host.map (LV2_UI__scaleFactor),
                      sizeof (float),
                      host.map (LV2_ATOM__Float),
                      &scale};
        LV2UI_Resize resize{&asked, recordResize};
        const LV2_Feature access{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance)};
        const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*> (window)};
        const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
        const LV2_Feature mapFeature{LV2_URID__map, host.mapFeature()};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
        const LV2_Feature* features[]{&access,
                                      &parent,
                                      &resizeFeature,
                                      &mapFeature,
                                      &optionsFeature,
                                      nullptr};

        LV2UI_Widget widget = nullptr;
        auto* handle = ui->instantiate (
            ui,
            JucePlugin_LV2URI,
            bundlePath.toRawUTF8(),
            [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
            nullptr,
            &widget,
            features);
        ASSERT_NE (handle, nullptr);
        const auto* optionsInterface =
            static_cast<const LV2_Options_Interface*> (ui->extension_data (LV2_OPTIONS__interface));
        ASSERT_NE (optionsInterface, nullptr);

        for (const auto hostScale : host_scale::hostScales)
        {
            SCOPED_TRACE (host_scale::describe (size, hostScale));
            scale = hostScale;
            optionsInterface->set (handle, options);
            EXPECT_NEAR (asked.width, size.width * hostScale, host_scale::tolerancePixels);
            EXPECT_NEAR (asked.height, size.height * hostScale, host_scale::tolerancePixels);
        }
        ui->cleanup (handle);
    }

    XDestroyWindow (display, window);
    XCloseDisplay (display);
    lilv_instance_free (instance);
}
