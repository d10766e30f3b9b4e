#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

/** What the host-scale tests drive in every format: the user's size choice (written to the
    per-user file the editor reads) and the host's display scales, up and back down on one open
    editor, as when its window moves between screens. The window is the size wrapper's at that
    choice times the host's scale, within a pixel of rounding. */
namespace host_scale
{
struct UserSize
{
    const char* choice;   // the file's content
    double width, height; // the size wrapper at that choice, host scale 1
};

inline constexpr UserSize userSizes[] = {{"100", 676, 534}, {"85", 575, 458}, {"75", 507, 407}};
inline constexpr float hostScales[] = {1.0f, 1.5f, 2.0f, 1.5f, 1.0f};
inline constexpr double tolerancePixels = 1.0;

/** Points the per-user configuration (XDG_CONFIG_HOME) at a scratch folder while it lives. */
class ScratchConfig
{
public:
    ScratchConfig()
    {
        if (const auto* value = std::getenv ("XDG_CONFIG_HOME"))
            previous = value;
        folder.getChildFile ("Tarnwick").createDirectory();
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchConfig()
    {
        if (previous.has_value())
            setenv ("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }

    ScratchConfig (const ScratchConfig&) = delete;
    ScratchConfig& operator= (const ScratchConfig&) = delete;

    bool choose (const UserSize& size) const
    {
        return folder.getChildFile ("Tarnwick/window-size.txt").replaceWithText (size.choice);
    }

private:
    juce::File folder = juce::File::createTempFile ("klev-config");
    std::optional<std::string> previous;
};

inline std::string describe (const UserSize& size, float hostScale)
{
    return std::string (size.choice) + " % at host scale " + std::to_string (hostScale);
}
} // namespace host_scale
