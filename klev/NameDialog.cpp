/*
 * Asks for a name over a filled backdrop and stays open until the owner's tryName accepts one or
 * the user cancels. OK and Return lead to submit(), Cancel and Escape to cancel(); both ways end
 * in close(), which takes effect once and reports through onClose. A refusal keeps the dialog open
 * with its reason beneath the field, cleared as soon as the text is edited.
 */
#include "klev/NameDialog.h"

#include "klev/Palette.h"

namespace klev
{
NameDialog::NameDialog (const juce::String& title, const juce::String& suggestion, TryName tryNameToUse)
    : tryName (std::move (tryNameToUse))
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, kCream);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    reasonLabel.setColour (juce::Label::textColourId, kOrange);
    reasonLabel.setJustificationType (juce::Justification::centredLeft);
    reasonLabel.setMinimumHorizontalScale (0.7f);

    field.setText (suggestion, false);
    field.setColour (juce::TextEditor::backgroundColourId, kBg);
    field.setColour (juce::TextEditor::textColourId, kCream);
    field.setColour (juce::TextEditor::outlineColourId, kCream.withAlpha ((juce::uint8) 0x40));
    field.setColour (juce::TextEditor::focusedOutlineColourId, kCyan);
    field.setSelectAllWhenFocused (true);
    field.onReturnKey = [this] { submit(); };
    field.onEscapeKey = [this] { cancel(); };
    field.onTextChange = [this] { reasonLabel.setText ({}, juce::dontSendNotification); };

    for (auto* button : {&okButton, &cancelButton})
    {
        button->setColour (juce::TextButton::buttonColourId, kPanel);
        button->setColour (juce::TextButton::textColourOffId, kCream);
        // Clicking a button leaves the keyboard with the field, so Return and Escape go on
        // working.
        button->setWantsKeyboardFocus (false);
    }
    okButton.onClick = [this] { submit(); };
    cancelButton.onClick = [this] { cancel(); };

    for (auto* child :
         std::initializer_list<juce::Component*>{&titleLabel, &field, &reasonLabel, &okButton, &cancelButton})
        addAndMakeVisible (child);
    setWantsKeyboardFocus (false);
}

NameDialog::~NameDialog() = default;

void NameDialog::submit()
{
    if (closed)
        return;
    // An empty reason means the name was accepted; with no tryName any name is.
    const auto reason = tryName ? tryName (field.getText()) : juce::String();
    if (reason.isNotEmpty())
    {
        reasonLabel.setText (reason, juce::dontSendNotification);
        // The label squeezes a long reason to no less than 70 % of its width, so the tooltip
        // carries the whole text.
        reasonLabel.setTooltip (reason);
        field.grabKeyboardFocus();
        return;
    }
    close();
}

void NameDialog::cancel()
{
    close();
}

void NameDialog::close()
{
    if (closed)
        return;
    // Set before focus is given up and onClose runs, so a call that leads back here finds the
    // dialog already closed.
    closed = true;
    // Let go of the keyboard first, so whoever gets it back is asked with no field focused.
    field.giveAwayKeyboardFocus();
    setVisible (false);
    // Moved into a local so it outlives the dialog if the callback deletes it; nothing here
    // touches a member afterwards.
    if (auto callback = std::move (onClose))
        callback();
}

void NameDialog::paint (juce::Graphics& g)
{
    g.fillAll (kBg);
    const auto box = getLocalBounds().withSizeKeepingCentre (boxWidth, boxHeight).toFloat();
    g.setColour (kPanel);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (kCream.withAlpha ((juce::uint8) 0x30));
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);
}

void NameDialog::resized()
{
    // The same centred box that paint() fills, so the two must change together.
    auto box = getLocalBounds().withSizeKeepingCentre (boxWidth, boxHeight).reduced (12, 10);
    titleLabel.setBounds (box.removeFromTop (20));
    box.removeFromTop (4);
    field.setBounds (box.removeFromTop (24));
    reasonLabel.setBounds (box.removeFromTop (20));
    auto buttons = box.removeFromBottom (22);
    cancelButton.setBounds (buttons.removeFromRight (72));
    buttons.removeFromRight (8);
    okButton.setBounds (buttons.removeFromRight (72));
}
} // namespace klev
