#pragma once

#include <array>
#include <functional>
#include <limits>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "klev/NativeWindow.h"
#include "klev/PresetBar.h"
#include "klev/StripLook.h"

namespace klev
{
/** The per-user file remembering the window size: "Tarnwick/window-size.txt" under the user's
    application-data folder ("Library/Application Support/Tarnwick" on macOS, "$XDG_CONFIG_HOME"
    or "~/.config" on Linux, "%APPDATA%" on Windows). Creates nothing. */
juce::File uiScaleFile();

/** The scale a file's text asks for: "85" gives 0.85, "75" gives 0.75, anything else 1.0. Reads the
    leading integer as C's atoi does, after trimming white space ("85%" and " 85\n" are 85). */
float scaleFromText (const juce::String& text);

/** The scale a file's raw bytes ask for: anything but valid UTF-8 text gives 1.0. A leading
    byte-order mark is skipped. */
float scaleFromFileContent (const void* data, size_t size);

/** A setting of a few values shown in the editor's strip, left of the size button: a button
    showing the current value's label, which steps to the next value on each click. */
struct StripChoice
{
    juce::StringArray labels;
    juce::String tooltip;
    std::function<int()> current;     // the index shown; asked again while the editor is open
    std::function<void (int)> choose; // a click's new index
};

/** Shows a wrapped editor at 100 %, 85 % or 75 % of its own size under a 26 px strip holding a
    size button. Each click steps to the next size and remembers it for the user; editors opened
    later start at that size. The wrapped editor keeps laying itself out in its own coordinates
    (the scaling is a component transform) and may resize itself: the wrapper follows. The strip
    can hold one choice beside the size button (setStripChoice) and a preset bar at its left.

    The size multiplies with the desktop's scale: the one the host tells (setScaleFactor), else
    the desktop's own (klev::desktopScale), which the editor applies itself, sharp. The standalone
    app sets it for all its windows (JUCE's global scale), and its window can be resized, keeping
    the editor's proportions. A host whose window is larger by its own scale (a Qt host sizes it at
    its ratio) gets the whole editor, strip and panel, scaled to fill it. A host that keeps its
    window when a smaller size is chosen gets the editor at that size, centred in it.

    Inside a host the keyboard stays the host's (HostKeyboard): the editor takes it only while a
    text field is edited. The standalone app's window is the editor's own, so there the strip's
    keys (the preset bar's shortcuts) work. While the window cannot be seen (the host minimised or
    hid it), the wrapped editor is made invisible, so its timers draw nothing. */
class ScaledEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int stripHeight = 26;

    /** Takes ownership of inner. */
    ScaledEditor (juce::AudioProcessor& processor, juce::AudioProcessorEditor* inner);
    ~ScaledEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    /** The host's scale: the desktop's own is applied only while the host tells none (or 1). */
    void setScaleFactor (float newScale) override;

    /** Draws at this desktop scale when the host tells none, instead of the desktop's own: for
        tools and tests. */
    void setDesktopScale (float newScale);

    /** Lays out and resizes for the current scale. */
    void apply();

    /** Shows the editor at 1.0, 0.85 or 0.75 (anything else counts as 1.0) without remembering
        it for the user: for tools that render the editor. */
    void setScale (float newScale);

    float getScale() const noexcept { return scale; }

    /** The scale the panel is drawn at: the chosen one, times the desktop's, times what fills a
        window the host made larger by its own scale (in the host's coordinates). */
    float getShownScale() const noexcept { return shownScale; }
    juce::AudioProcessorEditor& getInner() noexcept { return *inner; }
    juce::TextButton& getSizeButton() noexcept { return sizeButton; }

    /** Shows the choice's button left of the size button; it follows the current value (which
        may change elsewhere, a restored state say) while the editor is open. */
    void setStripChoice (StripChoice newChoice);
    juce::TextButton& getChoiceButton() noexcept { return choiceButton; }

    /** Shows a preset bar at the strip's left, as wide as it asks or as the strip leaves it. */
    void setPresetBar (std::unique_ptr<PresetBar> bar);
    PresetBar* getPresetBar() noexcept { return presetBar.get(); }

    bool keyPressed (const juce::KeyPress& key) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** Shows the choice's current value now (the editor also does so a few times a second). */
    void refreshChoice();

    /** Shows the wrapped editor while the window can be seen, hides it while it cannot, and in a
        host that kept its window larger than the editor asked, grows to fill it: scaled by the
        ratio the host's window had when the editor opened, centred (the timer asks a few times a
        second). */
    void followHostWindow();

    /** Whether the keys typed into the host's window reach this editor: in the standalone app. */
    bool takesKeys() const noexcept { return hostKeyboard == nullptr; }

private:
    void cycleScale();
    void layOut();
    juce::Point<int> wantedSize() const; // at the chosen size, before the desktop's scale
    float appliedDesktopScale() const noexcept;
    void keepTheAppsWindowInShape();
    void timerCallback() override;

    StripLook stripLook; // first in, last out: every child below draws with it
    std::unique_ptr<juce::AudioProcessorEditor> inner;
    juce::TextButton sizeButton;
    StripChoice choice;
    juce::TextButton choiceButton;
    std::unique_ptr<PresetBar> presetBar;
    // A plug-in has no application window to own one, so the editor shows its own tips. It asks
    // the window system where the pointer is several times a second, so it lives only while the
    // pointer is over the editor.
    std::unique_ptr<juce::TooltipWindow> tooltips;
    std::unique_ptr<HostKeyboard> hostKeyboard;
    float scale = 1.0f, shownScale = 1.0f;
    float fill = 1.0f;      // how much larger (or smaller) the window is than the size at 1x
    float desktop = 1.0f;   // the desktop's scale, applied while the host tells none
    float hostScale = 1.0f; // what the host told through setScaleFactor
    float hostRatio = 1.0f; // how much larger than asked the host made its window when it opened
    float fillLimit = std::numeric_limits<float>::max(); // in a host: its scale times the desktop's
    juce::uint32 lastSizeRequest = 0; // when the size button last asked for a size (ms counter)
    bool applying = false;
    std::array<int, 6> sizeHints{}; // what the app's window manager was last told (keepTheAppsWindowInShape)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledEditor)
};
} // namespace klev
