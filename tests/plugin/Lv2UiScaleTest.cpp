// The built LV2's editor as an LV2 host shows it: in a window of the host's (ui:parent), told the
// display scale (the ui:scaleFactor option, at instantiation and later through the options
// interface) and asked to size that window (ui:resize). Needs an X display: the host matrix
// (scripts/test-hosts.sh) runs it under Xvfb; without one it is skipped.
#include <cstdlib>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <juce_core/juce_core.h>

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

    const auto config = juce::File::createTempFile ("klev-config");
    ASSERT_TRUE (config.getChildFile ("Tarnwick").createDirectory());
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    Lv2HostFeatures host;
    auto* world = lilv_world_new();
    const auto bundlePath = juce::File (KLEV_LV2_PATH).getFullPathName() + "/";
    auto* bundleUri = lilv_new_file_uri (world, nullptr, bundlePath.toRawUTF8());
    lilv_world_load_bundle (world, bundleUri);
    auto* pluginUri = lilv_new_uri (world, JucePlugin_LV2URI);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    ASSERT_NE (plugin, nullptr);
    auto* instance = lilv_plugin_instantiate (plugin, 48000.0, host.list());
    ASSERT_NE (instance, nullptr);

    // The editor lives in the plug-in's binary (ui.ttl), already loaded by lilv.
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

    const struct
    {
        const char* choice;
        double width, height;
    } sizes[] = {{"100", 676, 534}, {"85", 575, 458}, {"75", 507, 407}};
    for (const auto& size : sizes)
    {
        ASSERT_TRUE (config.getChildFile ("Tarnwick/window-size.txt").replaceWithText (size.choice));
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

        // Up and back down on one open editor, as when its window moves between screens.
        for (const float hostScale : {1.0f, 1.5f, 2.0f, 1.5f, 1.0f})
        {
            SCOPED_TRACE (std::string (size.choice) + " % at host scale " + std::to_string (hostScale));
            scale = hostScale;
            optionsInterface->set (handle, options);
            EXPECT_NEAR (asked.width, size.width * hostScale, 1.0);
            EXPECT_NEAR (asked.height, size.height * hostScale, 1.0);
        }
        ui->cleanup (handle);
    }

    XDestroyWindow (display, window);
    XCloseDisplay (display);
    lilv_instance_free (instance);
    lilv_node_free (pluginUri);
    lilv_node_free (bundleUri);
    lilv_world_free (world);
    config.deleteRecursively();
}
