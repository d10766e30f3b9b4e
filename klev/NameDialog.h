#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace klev
{
/** The box that asks for a name: a title, a text field holding the suggestion (selected, so typing
    replaces it), a line for why a name was refused, OK and Cancel. Return is OK and Escape is
    Cancel. A refused name keeps the box open with the text as typed and the reason under it.
    NameDialogWindow shows it in a window of its own. */
class NameDialog final : public juce::Component
{
public:
    /** Returns an empty string when it took the name, or why it did not. */
    using TryName = std::function<juce::String (const juce::String& name)>;

    NameDialog (const juce::String& title, const juce::String& suggestion, TryName tryName);
    ~NameDialog() override;

    /** Called once when the box has closed (taken or cancelled); it is hidden by then. */
    std::function<void()> onClose;

    void submit();
    void cancel();
    bool isClosed() const noexcept { return closed; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label titleLabel, reasonLabel;
    juce::TextEditor field;
    juce::TextButton okButton{"OK"}, cancelButton{"Cancel"};

    static constexpr int boxWidth = 300, boxHeight = 118;

private:
    void close();

    TryName tryName;
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameDialog)
};
} // namespace klev
