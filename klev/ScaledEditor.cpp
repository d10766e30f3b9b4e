#include "klev/ScaledEditor.h"

#include "klev/DesktopScale.h"
#include "klev/Palette.h"
#include "klev/Utf8.h"
#include "klev/WindowSizeHints.h"

namespace klev
{
juce::File uiScaleFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_LINUX || JUCE_BSD
    // JUCE's folder is always ~/.config; the XDG rule lets the user move it.
    if (const auto* configHome = std::getenv ("XDG_CONFIG_HOME");
        configHome != nullptr && juce::File::isAbsolutePath (configHome))
        folder = juce::File (configHome);
#endif
#if JUCE_MAC
    // On macOS JUCE's folder is ~/Library, one level above the place for application data.
    folder = folder.getChildFile ("Application Support");
#endif
    return folder.getChildFile ("Tarnwick").getChildFile ("window-size.txt");
}

// Only the leading number counts, so "85%" gives 0.85. Empty text reads as 0 and, like any number
// other than 85 or 75, gives full size.
float scaleFromText (const juce::String& text)
{
    // atoi's reading, without its undefined behaviour on overflow.
    const auto percent = std::strtol (text.trim().toRawUTF8(), nullptr, 10);
    if (percent == 85)
        return 0.85f;
    if (percent == 75)
        return 0.75f;
    return 1.0f;
}

float scaleFromFileContent (const void* data, size_t size)
{
    const auto* text = static_cast<const char*> (data);
    // Capped at 1 MiB so that the size fits an int. The length is passed along throughout because
    // the data need not end in a zero byte.
    auto length = static_cast<int> (std::min<size_t> (size, 1 << 20));
    if (text == nullptr || ! isValidUtf8 (text, static_cast<size_t> (length)))
        return 1.0f;
    // Text editors on Windows save "UTF-8" with a byte-order mark; JUCE's own loading skips it too.
    if (length >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        length -= 3;
    }
    return scaleFromText (juce::String::fromUTF8 (text, length));
}

namespace
{
float readSavedScale()
{
    // Only the leading number counts, so a few kilobytes are plenty, whatever sits in the file.
    constexpr ssize_t enough = 4096;
    juce::FileInputStream stream (uiScaleFile());
    if (! stream.openedOk())
        return 1.0f;
    juce::MemoryBlock head;
    stream.readIntoMemoryBlock (head, enough);
    return scaleFromFileContent (head.getData(), head.getSize());
}

/** Scales every window of the standalone app (the editor's, its menus, dialogs and tips) by what
    the desktop asks beyond JUCE's own reading of it (XSETTINGS' window scale only). */
void scaleTheAppForTheDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    const auto* main = desktop.getDisplays().getPrimaryDisplay();
    const auto jucesOwn = main != nullptr ? main->scale / (double) desktop.getGlobalScaleFactor() : 1.0;
    desktop.setGlobalScaleFactor ((float) std::max (1.0, desktopScale (readDesktopSettings()) / jucesOwn));
}

/** Best effort: a folder or file that cannot be written leaves the old file as it was. */
void saveScale (float scale)
{
    const auto file = uiScaleFile();
    if (file.getParentDirectory().createDirectory().failed())
        return;
    // replaceWithText writes a temporary file beside the target, then renames it over the target.
    file.replaceWithText (juce::String (juce::roundToInt (scale * 100.0f)), false, false, nullptr);
}
} // namespace

ScaledEditor::ScaledEditor (juce::AudioProcessor& processorToShow, juce::AudioProcessorEditor* innerEditor)
    : juce::AudioProcessorEditor (processorToShow)
    , inner (innerEditor)
{
    setLookAndFeel (&stripLook);
    addAndMakeVisible (*inner);
    if (processorToShow.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        setWantsKeyboardFocus (true);
        scaleTheAppForTheDesktop();
        setResizable (true, false); // before the app's window asks
    }
    else
    {
        hostKeyboard = std::make_unique<HostKeyboard> (*this);
        desktop = desktopScale (readDesktopSettings());
    }

    sizeButton.setColour (juce::TextButton::buttonColourId, kPanel);
    sizeButton.setColour (juce::TextButton::textColourOffId, kCream.withAlpha ((juce::uint8) 0xb2));
    sizeButton.setTooltip ("Window size");
    sizeButton.onClick = [this] { cycleScale(); };
    addAndMakeVisible (sizeButton);
    addMouseListener (this, true);
    for (auto* button : {&sizeButton, &choiceButton})
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
    }

    scale = readSavedScale();
    apply();
    startTimerHz (4);
}

ScaledEditor::~ScaledEditor()
{
    hostKeyboard.reset();
    setLookAndFeel (nullptr);
}

void ScaledEditor::timerCallback()
{
    refreshChoice();
    followHostWindow();
}

void ScaledEditor::followHostWindow()
{
    auto* peer = getPeer();
    // Only a window on the desktop can be hidden from view; one being painted off screen (the
    // picture tools, the tests) is always drawn.
    const auto seen = peer == nullptr || NativeWindow::isOnScreen (*this);
    if (inner->isVisible() != seen)
        inner->setVisible (seen);
    if (presetBar != nullptr && presetBar->isVisible() != seen)
        presetBar->setVisible (seen);
    if (! seen)
        tooltips.reset();

    // Hosts on GTK and Qt keep their window when the editor asks for a smaller one, and a Qt host
    // makes it larger by its own scale: take the whole window; the panel fills it at that scale,
    // or at the size chosen, centred. A host that does follow gets a second to do so.
    const auto settling =
        lastSizeRequest != 0 && juce::Time::getMillisecondCounter() - lastSizeRequest < 1000;
    if (isResizable())
        keepTheAppsWindowInShape();
    if (peer == nullptr || ! seen || settling || takesKeys())
        return;
    const auto host = NativeWindow::hostWindowSize (*this);
    auto& top = peer->getComponent();
    const auto scaleFactor = (float) peer->getPlatformScaleFactor();
    const auto own = (top.getLocalBounds().toFloat() * scaleFactor).toNearestInt();
    const auto asked = wantedSize().toFloat() * appliedDesktopScale() * hostScale * scaleFactor;
    if (host.isEmpty() || asked.x <= 0.0f || asked.y <= 0.0f)
        return;
    if (lastSizeRequest == 0) // the host's own scale, until a size is chosen here
        hostRatio =
            std::max (1.0f, std::min ((float) host.getWidth() / asked.x, (float) host.getHeight() / asked.y));
    if (const auto limit = appliedDesktopScale() * hostRatio; ! juce::approximatelyEqual (limit, fillLimit))
    {
        fillLimit = limit;
        resized();
        repaint();
    }
    if (host.getWidth() > own.getWidth() || host.getHeight() > own.getHeight())
        top.setSize (juce::roundToInt ((float) host.getWidth() / scaleFactor),
                     juce::roundToInt ((float) host.getHeight() / scaleFactor));
}

void ScaledEditor::setStripChoice (StripChoice newChoice)
{
    choice = std::move (newChoice);
    choiceButton.setColour (juce::TextButton::buttonColourId, kPanel);
    choiceButton.setColour (juce::TextButton::textColourOffId, kCream.withAlpha ((juce::uint8) 0xb2));
    choiceButton.setTooltip (choice.tooltip);
    choiceButton.onClick = [this]
    {
        if (choice.labels.isEmpty() || ! choice.current || ! choice.choose)
            return;
        choice.choose ((choice.current() + 1) % choice.labels.size());
        refreshChoice();
    };
    addAndMakeVisible (choiceButton);
    refreshChoice();
    resized();
}

void ScaledEditor::setPresetBar (std::unique_ptr<PresetBar> bar)
{
    presetBar = std::move (bar);
    presetBar->setShortcutsShown (takesKeys());
    presetBar->onPopupClosed = [this]
    {
        if (hostKeyboard != nullptr)
            hostKeyboard->giveBackSoon();
    };
    addAndMakeVisible (*presetBar);
    apply();
}

void ScaledEditor::mouseEnter (const juce::MouseEvent&)
{
    if (tooltips == nullptr)
        tooltips = std::make_unique<juce::TooltipWindow> (this);
}

void ScaledEditor::mouseExit (const juce::MouseEvent&)
{
    // Moving between the editor's own parts leaves one and enters the next: only leaving it all counts.
    if (! isMouseOver (true))
        tooltips.reset();
}

bool ScaledEditor::keyPressed (const juce::KeyPress& key)
{
    return presetBar != nullptr && presetBar->keyPressed (key);
}

void ScaledEditor::refreshChoice()
{
    if (choice.labels.isEmpty() || ! choice.current)
        return;
    // An index outside the labels shows the nearest one: -1 shows the first.
    const auto text = choice.labels[juce::jlimit (0, choice.labels.size() - 1, choice.current())];
    if (text != choiceButton.getButtonText())
        choiceButton.setButtonText (text); // repaints itself only when the text changes
}

void ScaledEditor::cycleScale()
{
    scale = scale > 0.9f ? 0.85f : (scale > 0.8f ? 0.75f : 1.0f);
    saveScale (scale);
    lastSizeRequest = juce::Time::getMillisecondCounter();
    apply();
}

void ScaledEditor::setScale (float newScale)
{
    scale = juce::approximatelyEqual (newScale, 0.85f) || juce::approximatelyEqual (newScale, 0.75f)
                ? newScale
                : 1.0f;
    apply();
}

void ScaledEditor::setScaleFactor (float newScale)
{
    const auto before = appliedDesktopScale();
    hostScale = newScale;
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    if (juce::approximatelyEqual (before, appliedDesktopScale()))
        return;
    apply();
    // The wrappers set the editor back to its old size after telling the scale: size it again
    // once they are done.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<ScaledEditor> (this)]
        {
            if (safe != nullptr)
                safe->apply();
        });
}

void ScaledEditor::setDesktopScale (float newScale)
{
    desktop = newScale;
    apply();
}

float ScaledEditor::appliedDesktopScale() const noexcept
{
    return juce::approximatelyEqual (hostScale, 1.0f) ? desktop : 1.0f;
}

void ScaledEditor::apply()
{
    const juce::ScopedValueSetter<bool> guard (applying, true);

    const auto text = juce::String (juce::roundToInt (scale * 100.0f)) + "%";
    if (text != sizeButton.getButtonText())
        sizeButton.setButtonText (text); // repaints itself only when the text changes

    const auto wanted = wantedSize();
    if (isResizable())
    {
        // The app's window keeps the editor's proportions, and its text readable.
        getConstrainer()->setFixedAspectRatio ((double) wanted.x / (double) wanted.y);
        const auto smallest = juce::Point<float> ((float) inner->getWidth() * 0.75f,
                                                  (float) inner->getHeight() * 0.75f + stripHeight);
        setResizeLimits (juce::roundToInt (smallest.x),
                         juce::roundToInt (smallest.y),
                         wanted.x * 4,
                         wanted.y * 4);
    }
    const auto factor = appliedDesktopScale();
    setSize (juce::roundToInt ((float) wanted.x * factor), juce::roundToInt ((float) wanted.y * factor));
    layOut(); // also when the size stayed: the scale inside it has changed
    sizeButton.toFront (false);
    choiceButton.toFront (false);
    if (presetBar != nullptr)
        presetBar->toFront (false);
}

void ScaledEditor::paint (juce::Graphics& g)
{
    g.fillAll (kBg);
    g.setColour (kCream.withAlpha ((juce::uint8) 0x0f));
    g.fillRect (juce::Rectangle<float> (0.0f, (float) (stripHeight - 1) * fill, (float) getWidth(), fill));
}

void ScaledEditor::resized()
{
    const juce::ScopedValueSetter<bool> guard (applying, true);
    layOut();
}

void ScaledEditor::keepTheAppsWindowInShape()
{
    // JUCE hands its border's drags to the window manager, which knows nothing of the editor's
    // limits unless told: its smallest size and its proportions, JUCE's bar and border aside.
    auto* window = getTopLevelComponent();
    auto* peer = window->getPeer();
    if (window == this || peer == nullptr || getConstrainer() == nullptr)
        return;
    const auto toPhysical = window->getDesktopScaleFactor() * (float) peer->getPlatformScaleFactor();
    const auto editorArea = window->getLocalArea (this, getLocalBounds());
    const auto base = (juce::Point<float> ((float) (window->getWidth() - editorArea.getWidth()),
                                           (float) (window->getHeight() - editorArea.getHeight()))
                       * toPhysical)
                          .roundToInt();
    const auto smallest = (juce::Point<float> ((float) getConstrainer()->getMinimumWidth(),
                                               (float) getConstrainer()->getMinimumHeight())
                           * toPhysical)
                              .roundToInt();
    const std::array hints{smallest.x + base.x,
                           smallest.y + base.y,
                           base.x,
                           base.y,
                           wantedSize().x,
                           wantedSize().y};
    if (hints == sizeHints)
        return;
    sizeHints = hints;
    setWindowSizeHints (*window, {hints[0], hints[1]}, base, wantedSize());
}

juce::Point<int> ScaledEditor::wantedSize() const
{
    return {juce::roundToInt ((float) inner->getWidth() * scale),
            juce::roundToInt ((float) inner->getHeight() * scale) + stripHeight};
}

void ScaledEditor::layOut()
{
    // Everything is laid out at the size chosen, then the whole of it (strip and panel) is
    // scaled to fill the window (the desktop's scale, the host's, the app's window resized), up to
    // what the host's scale allows, and centred.
    const auto wanted = wantedSize();
    fill = 1.0f;
    if (getLocalBounds().getBottomRight() != wanted && wanted.x > 0 && wanted.y > 0
        && ! getLocalBounds().isEmpty())
        fill = std::min (
            {(float) getWidth() / (float) wanted.x, (float) getHeight() / (float) wanted.y, fillLimit});
    shownScale = scale * fill;
    const auto place = juce::AffineTransform::scale (fill).translated (
        std::max (0.0f, ((float) getWidth() - (float) wanted.x * fill) * 0.5f),
        fill < fillLimit ? 0.0f : std::max (0.0f, ((float) getHeight() - (float) wanted.y * fill) * 0.5f));

    inner->setTopLeftPosition (0, 0);
    inner->setTransform (
        juce::AffineTransform::scale (scale).translated (0.0f, (float) stripHeight).followedBy (place));

    sizeButton.setBounds (wanted.x - 50, 4, 44, 18);
    choiceButton.setBounds (sizeButton.getBounds().translated (-48, 0));
    std::vector<juce::Component*> strip{&sizeButton, &choiceButton};
    if (presetBar != nullptr)
    {
        presetBar->setScale (scale);
        const auto right = (choiceButton.isVisible() ? choiceButton : sizeButton).getX() - 8;
        presetBar->setBounds (6,
                              4,
                              juce::jmax (0, juce::jmin (presetBar->getPreferredWidth(), right - 6)),
                              18);
        strip.push_back (presetBar.get());
    }
    for (auto* part : strip)
        part->setTransform (place);
}

void ScaledEditor::childBoundsChanged (juce::Component* child)
{
    // Reacts when the inner editor resizes itself, so the window follows it; changes made by
    // apply() are ignored.
    if (child == inner.get() && ! applying)
        apply();
}
} // namespace klev
