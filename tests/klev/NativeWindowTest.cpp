// What the editor asks the X server about other clients' windows, on an X display of the tests'
// own (tests/klev/on-x-display.sh): a window gone by the time a request about it arrives must not
// reach the host's own X error handler, which in GTK hosts ends the host.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <gtest/gtest.h>

#include "klev/NativeWindow.h"

namespace
{
int errorsSeen = 0;

int countError (::Display*, XErrorEvent*)
{
    ++errorsSeen;
    return 0;
}
} // namespace

TEST (NativeWindow, requestsAboutAWindowThatIsGoneRaiseNoErrorForTheHost)
{
    if (std::getenv ("DISPLAY") == nullptr || std::getenv ("KLEV_OWN_X_DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display of its own (tests/klev/on-x-display.sh)";

    juce::Component editor;
    editor.setBounds (100, 100, 400, 300);
    editor.addToDesktop (0);
    editor.setVisible (true);
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (! klev::NativeWindow::isOnScreen (editor) && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (klev::NativeWindow::isOnScreen (editor));
    klev::NativeWindow::takeFocus (editor);

    // A host's window that has just been destroyed: an id the server has never given out.
    constexpr juce::uint64 gone = 0x1ffffff;
    auto* x = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto hostsHandler = x->xSetErrorHandler (countError);
    errorsSeen = 0;
    EXPECT_FALSE (klev::NativeWindow::giveFocusBack (editor, gone));
    juce::Component dialog;
    dialog.addToDesktop (0);
    klev::NativeWindow::makeDialogFor (dialog, editor);
    x->xSync (display, False);
    EXPECT_EQ (errorsSeen, 0);
    x->xSetErrorHandler (hostsHandler);
    editor.removeFromDesktop();
    dialog.removeFromDesktop();
}
