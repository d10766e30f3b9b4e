#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace klev
{
/** Asks for a name inside the editor, over whatever it covers: a title, a text field holding the
    suggestion (selected, so typing replaces it), a line for why a name was refused, OK and Cancel.

    It lives in the editor's own window rather than in a window of its own, so the keyboard it
    takes is the editor's window's, which the host gave it, and the field has the keyboard as soon
    as the dialog shows. Return is OK and Escape is Cancel. A refused name keeps the dialog open with
    the text as typed and the reason under it. */
class NameDialog final : public juce::Component
{
public:
    /** Returns an empty string when it took the name, or why it did not. */
    using TryName = std::function<juce::String (const juce::String& name)>;

    NameDialog (const juce::String& title, const juce::String& suggestion, TryName tryName);
    ~NameDialog() override;

    /** Called once when the dialog has closed (taken or cancelled), before it is deleted. */
    std::function<void()> onClose;

    /** Covers the parent, takes the keyboard for its field and deletes itself when it closes. */
    static NameDialog& showOver (juce::Component& parent,
                                 const juce::String& title,
                                 const juce::String& suggestion,
                                 TryName tryName);

    void submit();
    void cancel();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentSizeChanged() override;
    void focusField();
    void mouseDown (const juce::MouseEvent&) override {} // the panel under it stays still

    juce::Label titleLabel, reasonLabel;
    juce::TextEditor field;
    juce::TextButton okButton{"OK"}, cancelButton{"Cancel"};

    static constexpr int boxWidth = 300, boxHeight = 118;

private:
    void close();

    TryName tryName;
    bool selfDeleting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameDialog)
};
} // namespace klev
