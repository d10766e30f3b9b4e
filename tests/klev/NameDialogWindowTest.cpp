// The name dialog's own window on a real X display with a window manager, as inside a host: the
// editor is a child window of a "host" top window. The dialog is a modal dialog of that window,
// centred over the editor at the editor's scale; the keys typed (through the X server, as a user
// types) go to its field and none to the host; Escape hands the keyboard back to the host.
// tests/klev/on-x-display.sh gives ctest such a display; without one these are skipped.
#include <gtest/gtest.h>

#include "klev/NameDialogWindow.h"

namespace
{
/** Only on a display of the tests' own: they type through the X server, which on a desktop would
    type into the user's windows. */
bool hasDisplay()
{
    return std::getenv ("DISPLAY") != nullptr && std::getenv ("KLEV_OWN_X_DISPLAY") != nullptr;
}

/** Runs the message loop until done() holds, for up to a few seconds. */
template <typename Done>
bool pumpUntil (Done done, int milliseconds = 8000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return true;
}

/** Runs a command (xdotool, xprop) while the message loop goes on, and returns what it printed. */
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return "(could not start " + command[0] + ")";
    pumpUntil ([&process] { return ! process.isRunning(); }, 20000);
    return process.readAllProcessOutput();
}

juce::String windowId (const juce::Component& component)
{
    return "0x" + juce::String::toHexString ((juce::pointer_sized_int) component.getWindowHandle());
}

/** A host's top window, counting the keys it gets. */
struct HostWindow final : juce::Component
{
    HostWindow()
    {
        setName ("Test host");
        setWantsKeyboardFocus (true);
        setBounds (200, 150, 900, 700);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }
    ~HostWindow() override { removeFromDesktop(); }

    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    int keys = 0;
};

/** The plug-in's editor: a child window of the host's, with its content scaled as a host's
    scale would. */
struct Editor final : juce::Component
{
    Editor (HostWindow& host, float scale)
    {
        setBounds (0, 0, juce::roundToInt (676 * scale), juce::roundToInt (534 * scale));
        content.setBounds (0, 0, 676, 534);
        content.setTransform (juce::AffineTransform::scale (scale));
        addAndMakeVisible (content);
        addToDesktop (0, host.getWindowHandle());
        setVisible (true);
    }
    ~Editor() override { removeFromDesktop(); }

    juce::Component content;
};

struct Answers
{
    juce::StringArray offered;
    int closed = 0;
};

struct Open
{
    HostWindow host;
    Editor editor;
    Answers answers;
    std::unique_ptr<klev::NameDialogWindow> dialog;

    explicit Open (float scale)
        : editor (host, scale)
    {
        pumpUntil ([this] { return host.getPeer()->isFocused(); });
        dialog = std::make_unique<klev::NameDialogWindow> (editor.content,
                                                           "Save the settings as a preset",
                                                           "Drum Bus Glue",
                                                           [this] (const juce::String& name)
                                                           {
                                                               answers.offered.add (name);
                                                               return juce::String();
                                                           });
        dialog->onClose = [this] { ++answers.closed; };
    }

    bool fieldHasKeyboard()
    {
        return pumpUntil ([this] { return dialog->getDialog().field.hasKeyboardFocus (false); });
    }
};
} // namespace

TEST (NameDialogWindow, isAModalDialogOfTheHostsWindowAtTheEditorsScale)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tests/klev/on-x-display.sh)";

    for (const auto scale : {1.0f, 2.0f})
    {
        Open open (scale);
        auto* window = open.dialog->getDialogWindow();
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (open.fieldHasKeyboard())
            << "the window manager gave the dialog the keyboard, at " << scale;

        const auto properties = run (
            {"xprop", "-id", windowId (*window), "WM_TRANSIENT_FOR", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"});
        EXPECT_TRUE (properties.contains ("window id # " + windowId (open.host))) << properties;
        EXPECT_TRUE (properties.contains ("_NET_WM_WINDOW_TYPE_DIALOG")) << properties;
        EXPECT_TRUE (properties.contains ("_NET_WM_STATE_MODAL")) << properties;

        const auto bounds = window->getScreenBounds();
        EXPECT_EQ (bounds.getWidth(), juce::roundToInt (klev::NameDialog::boxWidth * scale));
        EXPECT_EQ (bounds.getHeight(), juce::roundToInt (klev::NameDialog::boxHeight * scale));
        EXPECT_LE (bounds.getCentre().getDistanceFrom (open.editor.getScreenBounds().getCentre()), 2)
            << scale;
        EXPECT_EQ (open.host.keys, 0);
    }
}

TEST (NameDialogWindow, typedKeysGoToTheFieldAndNoneToTheHost)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tests/klev/on-x-display.sh)";

    Open open (1.0f);
    ASSERT_TRUE (open.fieldHasKeyboard());
    run ({"xdotool", "type", "--delay", "15", "My Glue 2"});
    run ({"xdotool", "key", "Return"});
    ASSERT_TRUE (pumpUntil ([&open] { return open.answers.closed == 1; }));
    EXPECT_EQ (open.answers.offered, juce::StringArray ({"My Glue 2"})) << "the suggestion replaced";
    EXPECT_EQ (open.host.keys, 0);
    EXPECT_FALSE (open.dialog->isVisible()) << "the cover goes with the dialog";
}

TEST (NameDialogWindow, escapeCancelsAndTheKeyboardGoesBackToTheHost)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tests/klev/on-x-display.sh)";

    Open open (1.0f);
    ASSERT_TRUE (open.fieldHasKeyboard());
    run ({"xdotool", "type", "--delay", "15", "Half"});
    run ({"xdotool", "key", "Escape"});
    ASSERT_TRUE (pumpUntil ([&open] { return open.answers.closed == 1; }));
    EXPECT_TRUE (open.answers.offered.isEmpty());
    EXPECT_TRUE (pumpUntil ([&open] { return open.host.getPeer()->isFocused(); }))
        << "the host has the keyboard again";
    run ({"xdotool", "key", "space"});
    EXPECT_TRUE (pumpUntil ([&open] { return open.host.keys == 1; })) << "and its keys";
}
