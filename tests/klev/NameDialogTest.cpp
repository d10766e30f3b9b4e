// The name dialog inside the editor: a refused name keeps the dialog open with the text as typed
// and the reason shown; a taken one closes it once; Cancel and Escape never offer the text.
#include <gtest/gtest.h>

#include "klev/NameDialog.h"

namespace
{
struct Answers
{
    juce::StringArray offered;
    juce::String refusal; // what the next offer gets: empty takes the name
    int closed = 0;
};

std::unique_ptr<klev::NameDialog> openDialog (Answers& answers)
{
    auto dialog = std::make_unique<klev::NameDialog> ("Save the settings as a preset",
                                                      "Drum Bus Glue",
                                                      [&answers] (const juce::String& name)
                                                      {
                                                          answers.offered.add (name);
                                                          return answers.refusal;
                                                      });
    dialog->onClose = [&answers] { ++answers.closed; };
    dialog->setBounds (0, 0, 676, 534);
    dialog->setVisible (true);
    return dialog;
}

/** The text field tells its changes and keys through the message loop. */
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace

TEST (NameDialog, aRefusedNameStaysAsTypedWithItsReasonAndATakenOneCloses)
{
    Answers answers;
    auto dialog = openDialog (answers);
    EXPECT_EQ (dialog->field.getText(), "Drum Bus Glue") << "the suggestion";

    answers.refusal = "\"Drum Bus Glue\" is a factory preset's name";
    dialog->field.setText ("Drum Bus Glue", true);
    dialog->submit();
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (dialog->reasonLabel.getText(), answers.refusal);
    EXPECT_EQ (answers.closed, 0);

    dialog->field.setText ("My Glue", true);
    deliverMessages();
    EXPECT_TRUE (dialog->reasonLabel.getText().isEmpty()) << "the reason goes once the text changes";
    answers.refusal = {};
    dialog->okButton.triggerClick();
    deliverMessages();
    EXPECT_EQ (answers.offered, juce::StringArray ({"Drum Bus Glue", "My Glue"}));
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_EQ (answers.closed, 1);
}

TEST (NameDialog, cancelAndEscapeCloseWithoutOfferingTheName)
{
    for (const auto viaEscape : {false, true})
    {
        Answers answers;
        auto dialog = openDialog (answers);
        dialog->field.setText ("Half typed", true);
        if (viaEscape)
            dialog->field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            dialog->cancel();
        deliverMessages();
        EXPECT_TRUE (answers.offered.isEmpty()) << viaEscape;
        EXPECT_EQ (answers.closed, 1) << viaEscape;
        EXPECT_FALSE (dialog->isVisible()) << viaEscape;
    }
}

TEST (NameDialog, returnInTheFieldOffersWhatWasTyped)
{
    Answers answers;
    auto dialog = openDialog (answers);
    dialog->field.setText ("Typed Name", true);
    dialog->field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    deliverMessages();
    EXPECT_EQ (answers.offered, juce::StringArray ({"Typed Name"}));
    EXPECT_EQ (answers.closed, 1);
}
