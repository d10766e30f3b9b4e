// The panel framework on its own small parameter set: parsing, widget kinds and layout.
#include <gtest/gtest.h>

#include "tests/PanelFixture.h"

using namespace panel_test;

namespace
{
struct Cell
{
    int x, y, height;
};
} // namespace

// Each spec list builds a panel, and the expected numbers follow from a few sums. Width is 260 +
// 104 × columns; height is the stacked rows plus 56 px, but at least 220. A normal row takes 126
// px, a tall one 210 and a section title 30. Seven cells in four columns need two rows, so 2 × 126
// + 56 = 308, while a single row gives 182 and is raised to 220.
TEST (EditorLayout, specListsGiveColumnsCellsSectionsAndSize)
{
    struct Case
    {
        const char* what;
        juce::StringArray specs;
        int columns, width, height;
        // One entry per control, not per cell: a spacer takes a column but makes no control, so
        // the control after "gain" and "_" stands at x 208.
        std::vector<Cell> cells;
        // A section that follows cells starts 10 px below their last row: one row puts it at 126 +
        // 10 = 136 and the next cells at 136 + 30 = 166.
        std::vector<int> sectionYs;
    };
    const Case cases[] = {
        {"empty list", {}, 1, 364, 220, {}, {}},
        {"power toggle plus seven cells",
         {"!bypass", "=four", "gain", "width", "amount", "sw", "mix", "out"},
         4,
         676,
         308,
         {{0, 0, 122},
          {104, 0, 122},
          {208, 0, 122},
          {312, 0, 122},
          {0, 126, 122},
          {104, 126, 122},
          {208, 126, 122}},
         {}},
        {"section first: no gap",
         {"#Top", "gain", "width"},
         2,
         468,
         220,
         {{0, 30, 122}, {104, 30, 122}},
         {0}},
        {"section after a partial row finishes it",
         {"gain", "width", "#Next", "mix"},
         3,
         572,
         348,
         {{0, 0, 122}, {104, 0, 122}, {0, 166, 122}},
         {136}},
        {"section after a wrapped row adds no extra row",
         {"gain", "width", "#Next"},
         2,
         468,
         222,
         {{0, 0, 122}, {104, 0, 122}},
         {136}},
        {"five cells in four columns: two full rows",
         {"gain", "width", "amount", "mix", "out"},
         4,
         676,
         308,
         {{0, 0, 122}, {104, 0, 122}, {208, 0, 122}, {312, 0, 122}, {0, 126, 122}},
         {}},
        {"a tall cell makes its row 210 px",
         {"gain", "|width", "mix"},
         3,
         572,
         266,
         {{0, 0, 122}, {104, 0, 206}, {208, 0, 122}},
         {}},
        {"a group adds 7 px",
         {"[gain", "width]", "amount", "mix", "out"},
         4,
         676,
         315,
         {{0, 0, 122}, {104, 0, 122}, {208, 0, 122}, {312, 0, 122}, {0, 126, 122}},
         {}},
        {"spacers take cells, reset buttons too",
         {"gain", "_", "*Reset:gain", "mix"},
         4,
         676,
         220,
         {{0, 0, 122}, {208, 0, 122}, {312, 0, 122}},
         {}},
        {"tall two-choice toggle", {"|sw"}, 1, 364, 266, {{0, 0, 206}}, {}},
    };

    for (const auto& c : cases)
    {
        Panel panel (c.specs);
        auto& e = *panel.editor;
        EXPECT_EQ (e.columns, c.columns) << c.what;
        EXPECT_EQ (e.getWidth(), c.width) << c.what;
        EXPECT_EQ (e.getHeight(), c.height) << c.what;
        ASSERT_EQ (e.controls.size(), (int) c.cells.size()) << c.what;
        for (size_t i = 0; i < c.cells.size(); ++i)
        {
            EXPECT_EQ (e.controls[(int) i]->x, c.cells[i].x) << c.what << " cell " << i;
            EXPECT_EQ (e.controls[(int) i]->y, c.cells[i].y) << c.what << " cell " << i;
            EXPECT_EQ (e.controls[(int) i]->height, c.cells[i].height) << c.what << " cell " << i;
        }
        ASSERT_EQ (e.sections.size(), c.sectionYs.size()) << c.what;
        for (size_t i = 0; i < c.sectionYs.size(); ++i)
            EXPECT_EQ (e.sections[i].y, c.sectionYs[i]) << c.what;
    }
}

// The widget depends on the parameter as well as the prefix: plain "sw" is a button and plain
// "mode" a combo box, while "=" turns the first into a combo box and "~" the second into a button.
// Eleven specs give ten controls, so the indices below count controls: "?out", the eleventh spec,
// is controls[9].
TEST (EditorLayout, eachSpecFormGetsItsWidget)
{
    Panel panel (
        {"=sw", "sw", "~mode", "mode", "~tri", "gain", "|width", "amount>link", "mix>", "=~sw", "?out"});
    auto& e = *panel.editor;

    ASSERT_EQ (e.controls.size(), 10); // "=~sw" looks up "~sw", which is no parameter
    // Whatever has neither a combo box nor a slider counts as a button. "+box" marks a visible
    // value box, which "amount>link" gives up for its linked button; "mix>" names no linked
    // parameter and keeps the box.
    auto kind = [&] (int i)
    {
        const auto* c = e.controls[i];
        if (c->combo != nullptr)
            return juce::String ("combo");
        if (c->slider != nullptr)
            return juce::String (c->slider->getSliderStyle() == juce::Slider::LinearVertical ? "fader"
                                                                                             : "knob")
                   + (c->slider->getTextBoxPosition() == juce::Slider::NoTextBox ? "" : "+box")
                   + (c->hasLinkedButton ? "+linked" : "");
        return juce::String ("button");
    };
    const char* expected[] = {"combo",
                              "button",
                              "button",
                              "combo",
                              "button",
                              "knob+box",
                              "fader+box",
                              "knob+linked",
                              "knob+box",
                              "knob+box"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (kind (i), expected[i]) << e.controls[i]->paramID;

    EXPECT_EQ (e.controls[0]->combo->getNumItems(), 2);
    EXPECT_EQ (e.controls[0]->label.getText(), "Switch");
    EXPECT_EQ (e.controls[7]->linkedParam, e.state.getParameter ("link"));
    EXPECT_TRUE (e.controls[9]->dormant);
    // JUCE keeps a component's alpha in 8 bits, so 0.38 comes back as the nearest 1/255 step; the
    // tolerance is half such a step.
    EXPECT_NEAR (e.controls[9]->slider->getAlpha(), 0.38f, 0.5f / 255.0f);
    EXPECT_NEAR (e.controls[9]->label.getAlpha(), 0.55f, 0.5f / 255.0f);
    EXPECT_FALSE (interceptsClicks (*e.controls[9]->slider));
}

// A group is the first and last index into controls, both inclusive, so "[gain]" gives {0, 0}. A
// closing bracket without an opening one makes no group, nor do brackets around no control at all.
TEST (EditorLayout, bracketGroups)
{
    struct Case
    {
        juce::StringArray specs;
        std::vector<std::pair<int, int>> groups;
        // One flag per control. A reset button stays ungrouped even inside a group's range: in the
        // fourth case the spacer makes no control, so the group is {0, 2}, yet flag 1 is false.
        std::vector<bool> grouped;
    };
    const Case cases[] = {
        {{"[gain]", "mix"}, {{0, 0}}, {true, false}},
        {{"[gain", "sw", "inv]", "mix"}, {{0, 2}}, {true, true, true, false}},
        {{"gain]", "mix"}, {}, {false, false}},
        {{"[gain", "_", "*R:gain", "mix]", "out"}, {{0, 2}}, {true, false, true, false}},
        // Specs naming no parameter leave an empty cell, but their brackets still count.
        {{"[gain", "nothing]", "sw", "mix"}, {{0, 0}}, {true, false, false}},
        {{"[nothing", "sw", "inv]", "mix"}, {{0, 1}}, {true, true, false}},
        {{"[nothing]", "sw"}, {}, {false}},
    };
    for (const auto& c : cases)
    {
        Panel panel (c.specs);
        EXPECT_EQ (panel.editor->groups, c.groups) << c.specs.joinIntoString (" ");
        for (size_t i = 0; i < c.grouped.size(); ++i)
            EXPECT_EQ (panel.editor->controls[(int) i]->grouped, c.grouped[i])
                << c.specs.joinIntoString (" ") << " " << i;
    }
}

// Cells start at x 190 and y 48. Of the two "!" specs the later one names the power button, and
// neither takes a cell, so four columns remain and the panel is 676 × 220.
TEST (EditorLayout, resizedPlacesHeaderMetersAndWidgets)
{
    Panel panel ({"!link", "!bypass", "gain", "sw", "=four", "mix>link"});
    auto& e = *panel.editor;
    EXPECT_EQ (e.powerButton->getBounds(), juce::Rectangle<int> (104 * 4 + 84, 11, 98, 24));
    EXPECT_TRUE (e.powerButton->getProperties().contains ("klevPower"));
    EXPECT_EQ (e.powerButton->getButtonText(), "BYPASS");

    EXPECT_EQ (e.meterArea, juce::Rectangle<int> (676 - 70 + 24, 48 + 18, 22, 220 - 48 - 44));
    EXPECT_EQ (e.controls[0]->slider->getBounds(), juce::Rectangle<int> (190, 48 + 18, 104, 104));
    // A toggle's button sits 56..84 px below the cell top, its label 34..52 px.
    EXPECT_EQ (e.controls[1]->button->getBounds(), juce::Rectangle<int> (190 + 104 + 6, 48 + 56, 92, 28));
    EXPECT_EQ (e.controls[1]->label.getBounds(), juce::Rectangle<int> (190 + 104, 48 + 34, 104, 18));
    // The combo box is centred in the 104 px square a knob would fill: 39 + 26 / 2 = 52.
    EXPECT_EQ (e.controls[2]->combo->getBounds(), juce::Rectangle<int> (190 + 208 + 6, 48 + 18 + 39, 92, 26));
    EXPECT_EQ (e.controls[3]->button->getBounds(),
               juce::Rectangle<int> (190 + 312 + 14, 48 + 18 + 84, 76, 20));

    klev::Editor::Meter first, second;
    e.meters = {first, second};
    e.comboExtraWidth = {{"four", 30}};
    // Applies the meters and widths set above. Each meter takes 76 px, counted from the right edge
    // with the last one outermost, so two of them shift meterArea left by 152 px, from 630 to 478.
    e.relayout();
    EXPECT_EQ (e.meters[1].bar, juce::Rectangle<int> (676 - 76 + 27, 66, 22, 128));
    EXPECT_EQ (e.meters[0].bar, juce::Rectangle<int> (676 - 152 + 27, 66, 22, 128));
    EXPECT_EQ (e.meterArea.getX(), 676 - 152 - 70 + 24);
    // The extra width grows to the left and the right edge stays at 496: 404 + 92 before, 374 +
    // 122 now.
    EXPECT_EQ (e.controls[2]->combo->getBounds(),
               juce::Rectangle<int> (190 + 208 + 6 - 30, 48 + 18 + 39, 122, 26));
}
