// The size wrapper: its three sizes, the size button, the per-user file, and following an editor
// that resizes itself. Every test points XDG_CONFIG_HOME at a scratch folder of its own.
#include <cstdlib>

#include <gtest/gtest.h>

#include "klev/Palette.h"
#include "klev/ScaledEditor.h"
#include "tests/TestHelpers.h"

namespace
{
/** A scratch configuration folder for one test, removed afterwards. */
class ScaledEditorTest : public ::testing::Test
{
protected:
    // The folder exists before the variable points at it, and the variable is set before a test
    // body opens an editor. The fixture's members, the processor among them, are constructed
    // earlier, so the scratch folder counts for what is looked up from here on.
    void SetUp() override
    {
        previous = std::getenv ("XDG_CONFIG_HOME");
        scratch = juce::File::createTempFile ("klev-config");
        ASSERT_TRUE (scratch.createDirectory());
        setenv ("XDG_CONFIG_HOME", scratch.getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override
    {
        if (previous.has_value())
            setenv ("XDG_CONFIG_HOME", previous->c_str(), 1);
        scratch.deleteRecursively();
    }

    // Built from scratch rather than through uiScaleFile(), so the tests compare the program's
    // path with one worked out independently. It names the path and touches nothing on disk.
    juce::File scaleFile() const { return scratch.getChildFile ("Tarnwick/window-size.txt"); }

    // ASSERT_TRUE leaves just this helper, not the calling test, and needs a void return type. The
    // null line ending keeps the text as given: " 85\n" reaches the disk with its single \n.
    void writeScaleFile (const juce::String& text) const
    {
        ASSERT_TRUE (scaleFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (scaleFile().replaceWithText (text, false, false, nullptr));
    }

    // createEditor makes a new editor with each call, where createEditorIfNeeded would hand back
    // the one already open; a test can so open a second editor beside the first. The caller owns
    // the result, which must go before the fixture's processor does.
    std::unique_ptr<klev::ScaledEditor> openEditor()
    {
        auto* editor = dynamic_cast<klev::ScaledEditor*> (processor.createEditor());
        return std::unique_ptr<klev::ScaledEditor> (editor);
    }

    std::optional<std::string> previous;
    juce::File scratch;
    SaturationProcessor processor;
};

/** An editor that can change its own size, like a panel growing an extra meter. */
class ResizingEditor final : public juce::AudioProcessorEditor
{
public:
    explicit ResizingEditor (juce::AudioProcessor& p)
        : juce::AudioProcessorEditor (p)
    {
        setSize (400, 300);
    }
};
} // namespace

TEST_F (ScaledEditorTest, scaleFileSitsInTheUsersConfigurationFolder)
{
    EXPECT_EQ (klev::uiScaleFile(), scaleFile());
    EXPECT_FALSE (scaleFile().getParentDirectory().exists()) << "asking for the file creates nothing";
}

TEST_F (ScaledEditorTest, savedTextChoosesTheStartingScale)
{
    // The cases fit a reading of the leading whole number after white space: "85%" and "+85" count
    // as 85, "0.85" as 0 and "850" as 850. Numbers other than 85 and 75 give full size, and so do
    // empty text, words and a number too long for an integer.
    const struct
    {
        const char* text;
        float scale;
    } cases[] = {
        {"85", 0.85f},
        {" 85\n", 0.85f},
        {"85%", 0.85f},
        {"75", 0.75f},
        {"\t75 ", 0.75f},
        {"100", 1.0f},
        {"90", 1.0f},
        {"0", 1.0f},
        {"abc", 1.0f},
        {"0.85", 1.0f},
        {"", 1.0f},
        {"-85", 1.0f},
        {"+85", 0.85f},
        {"850", 1.0f},
        {"99999999999999999999999", 1.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (klev::scaleFromText (c.text), c.scale) << '"' << c.text << '"';

        writeScaleFile (c.text);
        const auto editor = openEditor();
        EXPECT_FLOAT_EQ (editor->getScale(), c.scale) << '"' << c.text << '"';
    }

    scaleFile().deleteFile();
    EXPECT_FLOAT_EQ (openEditor()->getScale(), 1.0f) << "missing file";
}

TEST_F (ScaledEditorTest, fileBytesWithAByteOrderMark)
{
    // Saved as "UTF-8 with BOM" by a text editor: one leading mark is skipped, as JUCE's own text
    // loading does.
    const std::string bom = "\xef\xbb\xbf";
    // One mark is dropped; a second stays in the text ahead of the digits, so no size is
    // recognised and 1.0 results. Bytes that are not UTF-8 spoil the whole content: "85\xff" gives
    // 1.0 although it begins with a known size, while a valid mark after "85" is ignored like the
    // percent sign in "85%".
    const struct
    {
        std::string bytes;
        float scale;
    } cases[] = {
        {bom + "85", 0.85f},
        {bom + "75\r\n", 0.75f},
        {bom + " 85", 0.85f},
        {bom, 1.0f},
        {bom + bom + "85", 1.0f},
        {bom.substr (0, 2) + "85", 1.0f}, // a cut mark is not UTF-8
        {"85" + bom, 0.85f},
        {bom + "85\xff", 1.0f},
    };
    for (const auto& c : cases)
    {
        const auto what = juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
        EXPECT_FLOAT_EQ (klev::scaleFromFileContent (c.bytes.data(), c.bytes.size()), c.scale) << what;

        ASSERT_TRUE (scaleFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (scaleFile().replaceWithData (c.bytes.data(), c.bytes.size()));
        EXPECT_FLOAT_EQ (openEditor()->getScale(), c.scale) << what;
    }
}

TEST_F (ScaledEditorTest, threeSizesAroundTheSameEditor)
{
    // The scale applies to the 676 x 508 editor and not to the 26 px strip. At 85 %: 676 * 0.85 =
    // 574.6, rounded to 575, and 508 * 0.85 = 431.8, rounded to 432, plus 26 makes 458.
    const struct
    {
        const char* text;
        int width, height;
        const char* button;
    } cases[] = {{"100", 676, 534, "100%"}, {"85", 575, 458, "85%"}, {"75", 507, 407, "75%"}};

    for (const auto& c : cases)
    {
        writeScaleFile (c.text);
        const auto editor = openEditor();
        EXPECT_EQ (editor->getWidth(), c.width) << c.text;
        EXPECT_EQ (editor->getHeight(), c.height) << c.text;
        EXPECT_EQ (editor->getSizeButton().getButtonText(), c.button);
        EXPECT_EQ (editor->getSizeButton().getBounds(), juce::Rectangle<int> (c.width - 50, 4, 44, 18));
        // A JUCE component's bounds leave out its own transform, so the inner editor can keep 676
        // x 508 here and still appear smaller in the converted area below.
        EXPECT_EQ (editor->getInner().getBounds(), juce::Rectangle<int> (0, 0, 676, 508))
            << "laid out unscaled";

        // The wrapped editor is drawn, and hit, below the 26 px strip at the chosen scale.
        const auto shown = editor->getLocalArea (&editor->getInner(), editor->getInner().getLocalBounds());
        EXPECT_EQ (shown.getY(), 26);
        EXPECT_NEAR (shown.getWidth(), c.width, 1);
        EXPECT_EQ (editor->getSizeButton().getTooltip(), "Window size");
    }
}

TEST_F (ScaledEditorTest, sizeButtonTooltipShowsInsideTheEditor)
{
    // A plug-in window has no application-wide tooltip window: the editor must bring its own.
    writeScaleFile ("75");
    // 75 % gives the smallest of the three windows, 507 x 407, where a tip beside the right-hand
    // button has the least room.
    const auto editor = openEditor();
    // It comes with the pointer (and goes with it: it asks where the pointer is, all the time).
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // Called directly, as the test moves no real pointer; the event carries little more than the
    // constructor demands, with the editor as both the event's component and its originator.
    editor->mouseEnter (juce::MouseEvent (mouse,
                                          {},
                                          {},
                                          1.0f,
                                          0.0f,
                                          0.0f,
                                          0.0f,
                                          0.0f,
                                          editor.get(),
                                          editor.get(),
                                          {},
                                          {},
                                          {},
                                          0,
                                          false));
    std::vector<juce::TooltipWindow*> tooltipWindows;
    for (auto* child : editor->getChildren())
        if (auto* window = dynamic_cast<juce::TooltipWindow*> (child))
            tooltipWindows.push_back (window);
    ASSERT_EQ (tooltipWindows.size(), 1u);
    auto& tooltips = *tooltipWindows[0];
    EXPECT_FALSE (tooltips.isVisible()) << "hidden until the pointer rests on something";
    EXPECT_EQ (editor->getIndexOfChildComponent (&tooltips), editor->getNumChildComponents() - 1)
        << "in front of the wrapped editor and the button";

    auto& button = editor->getSizeButton();
    EXPECT_EQ (button.getTooltip(), "Window size");
    // displayTip takes a screen position, hence getScreenBounds. Showing the tip by hand avoids
    // waiting for the delay that normally precedes it.
    tooltips.displayTip (button.getScreenBounds().getBottomLeft(), button.getTooltip());
    EXPECT_TRUE (tooltips.isVisible());
    EXPECT_EQ (tooltips.getParentComponent(), editor.get());
    EXPECT_TRUE (editor->getLocalBounds().contains (tooltips.getBounds())) << tooltips.getBounds().toString();
    tooltips.hideTip();
}

TEST_F (ScaledEditorTest, clicksCycleTheSizeAndRememberIt)
{
    const auto editor = openEditor();
    ASSERT_FALSE (scaleFile().exists());

    // Starting from 100 % with no file, the order is 85, 75, 100 and round again; the fourth click
    // shows that the cycle closes.
    const struct
    {
        const char* file;
        int width;
    } steps[] = {{"85", 575}, {"75", 507}, {"100", 676}, {"85", 575}};
    for (const auto& step : steps)
    {
        // The handler is invoked straight away, where triggerClick would post a message for the
        // message loop to deliver.
        editor->getSizeButton().onClick();
        EXPECT_EQ (scaleFile().loadFileAsString(), step.file);
        // loadFileAsString drops a byte order mark, so the size on disk is what would reveal one.
        EXPECT_EQ (scaleFile().getSize(), (juce::int64) std::strlen (step.file)) << "no BOM, no line break";
        EXPECT_EQ (editor->getSizeButton().getButtonText(), juce::String (step.file) + "%");
        EXPECT_EQ (editor->getWidth(), step.width);
        EXPECT_EQ (openEditor()->getWidth(), step.width) << "an editor opened later starts at this size";
    }
    EXPECT_EQ (
        scaleFile()
            .getParentDirectory()
            .findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no)
            .size(),
        1)
        << "no temporary files left behind";
}

TEST_F (ScaledEditorTest, unwritableFolderStillRescalesTheOpenEditor)
{
    // The configuration "folder" is a file, so nothing can be created below it (even as root).
    const auto blocker = scratch.getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("keep"));
    // Replaces the value from SetUp. The size file would now be
    // not-a-folder/Tarnwick/window-size.txt, a path below a plain file. The blocker lies inside
    // scratch, so TearDown removes it as well.
    setenv ("XDG_CONFIG_HOME", blocker.getFullPathName().toRawUTF8(), 1);

    const auto editor = openEditor();
    EXPECT_FLOAT_EQ (editor->getScale(), 1.0f);
    editor->getSizeButton().onClick();
    EXPECT_FLOAT_EQ (editor->getScale(), 0.85f);
    EXPECT_EQ (editor->getWidth(), 575);
    EXPECT_EQ (blocker.loadFileAsString(), "keep");
    EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (ScaledEditorTest, followsTheWrappedEditorsOwnResizing)
{
    writeScaleFile ("75");
    klev::ScaledEditor wrapper (processor, new ResizingEditor (processor));
    EXPECT_EQ (wrapper.getBounds(), juce::Rectangle<int> (0, 0, 300, 251));

    // Just the inner editor is told its new size and the wrapper has to notice: 480 * 0.75 = 360
    // wide, 360 * 0.75 + 26 = 296 high, and the button moves to 360 - 50 = 310.
    wrapper.getInner().setSize (480, 360);
    EXPECT_EQ (wrapper.getBounds(), juce::Rectangle<int> (0, 0, 360, 296));
    EXPECT_EQ (wrapper.getSizeButton().getBounds(), juce::Rectangle<int> (310, 4, 44, 18));

    wrapper.getSizeButton().onClick(); // to 100 %
    EXPECT_EQ (wrapper.getBounds(), juce::Rectangle<int> (0, 0, 480, 386));
}

TEST_F (ScaledEditorTest, headerStripAndHairline)
{
    const auto editor = openEditor();
    editor->getInner().setVisible (false); // the wrapper's own painting only
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto hairline = klev::kBg.overlaidWith (klev::kCream.withAlpha ((juce::uint8) 0x0f));
    // Left edge, middle and last column of a 676 px window: the line must span the full width. Row
    // 25 is the last one of the strip, with background above it and, since the inner editor is
    // hidden, below.
    for (const auto x : {0, 300, 675})
    {
        EXPECT_EQ (image.getPixelAt (x, 24), klev::kBg) << x;
        const auto shown = image.getPixelAt (x, 25);
        EXPECT_LE (std::abs (shown.getGreen() - hairline.getGreen()), 1) << x; // blending rounds
        // Without this, a line too faint or missing could pass inside the one-step tolerance.
        EXPECT_NE (shown, klev::kBg) << x;
        EXPECT_EQ (image.getPixelAt (x, 26), klev::kBg) << x;
    }
}

TEST_F (ScaledEditorTest, aStripChoiceSitsLeftOfTheSizeButtonStepsOnClickAndFollowsItsValue)
{
    klev::ScaledEditor wrapper (processor, new ResizingEditor (processor));
    EXPECT_FALSE (wrapper.getChoiceButton().isVisible()); // none until one is set

    int value = 2;
    std::vector<int> chosen;
    // The two callbacks read and write the test's own value; the label comes from it, 2 giving
    // "c".
    wrapper.setStripChoice ({{"a", "b", "c"},
                             "What it sets",
                             [&] { return value; },
                             [&] (int index)
                             {
                                 chosen.push_back (index);
                                 value = index;
                             }});
    const auto size = wrapper.getSizeButton().getBounds();
    EXPECT_TRUE (wrapper.getChoiceButton().isVisible());
    EXPECT_EQ (wrapper.getChoiceButton().getBounds(), size.translated (-48, 0));
    EXPECT_EQ (wrapper.getChoiceButton().getButtonText(), "c");
    EXPECT_EQ (wrapper.getChoiceButton().getTooltip(), "What it sets");

    wrapper.getChoiceButton().onClick();
    wrapper.getChoiceButton().onClick();
    // From 2 the first click wraps to 0; the setter stores that, so the second click reads 0 and
    // goes to 1.
    EXPECT_EQ (chosen, (std::vector<int>{0, 1}));
    EXPECT_EQ (wrapper.getChoiceButton().getButtonText(), "b");

    value = 0; // changed elsewhere
    wrapper.refreshChoice();
    EXPECT_EQ (wrapper.getChoiceButton().getButtonText(), "a");
    EXPECT_EQ (wrapper.getSizeButton().getBounds(), size); // the size button keeps its place
}

TEST_F (ScaledEditorTest, aWindowTheHostKeepsAtAnotherSizeIsFilledByTheWholeEditor)
{
    // LV2 hosts keep their window when the size button shrinks the editor, and a host scaling for
    // the desktop gives twice the size asked for: strip and panel together fill what is given,
    // centred, so the strip's buttons stay at the top right and nothing is left empty.
    const struct
    {
        float scale;
        int width, height;
    } cases[] = {
        {0.85f, 676, 534}, // the host did not shrink
        {0.75f, 676, 534},
        {1.0f, 1352, 1068}, // twice the size, for a desktop at 2x
        {1.0f, 800, 534},   // wider: centred
        {1.0f, 576, 534},   // narrower: the width decides
        {0.85f, 575, 458},  // the host followed
    };
    for (const auto& c : cases)
    {
        const auto editor = openEditor();
        editor->setScale (c.scale);
        const auto wanted = editor->getBounds();
        editor->setSize (c.width, c.height);
        // The smaller ratio wins so that both directions fit. For 0.85 in 676 x 534: 676 / 575 =
        // 1.176 and 534 / 458 = 1.166, so fill is 1.166 and the shown scale 0.85 * 1.166 = 0.991.
        const auto fill = std::min ((float) c.width / (float) wanted.getWidth(),
                                    (float) c.height / (float) wanted.getHeight());
        EXPECT_NEAR (editor->getShownScale(), c.scale * fill, 1.0e-4f) << c.width << "x" << c.height;

        const auto panel =
            editor->getLocalArea (&editor->getInner(), editor->getInner().getLocalBounds()).toFloat();
        const auto button = editor->getSizeButton().getBoundsInParent().toFloat();
        const auto all = panel.getUnion (button);
        EXPECT_NEAR (all.getCentreX(), (float) c.width * 0.5f, 0.5f) << c.width << "x" << c.height;
        // The union begins at the button, which sits 4 px down in the strip before scaling.
        EXPECT_NEAR (all.getY(), 0.0f, 4.0f * fill + 0.5f);
        EXPECT_LE (panel.getBottom(), (float) c.height + 0.5f);
        EXPECT_TRUE (all.getWidth() >= (float) c.width - 1.0f || panel.getBottom() >= (float) c.height - 1.0f)
            << "fills one way at least: " << c.width << "x" << c.height;
        EXPECT_NEAR (panel.getY(), 26.0f * fill, 1.0f) << "the strip above it grows with it";
        EXPECT_NEAR (button.getWidth(), 44.0f * fill, 2.0f); // whole pixels, rounded outwards
    }
}

TEST_F (ScaledEditorTest, theDesktopsScaleMultipliesTheSizeUntilTheHostTellsItsOwn)
{
    const auto editor = openEditor();
    const auto natural = editor->getBounds();
    editor->setDesktopScale (2.0f);
    EXPECT_EQ (editor->getWidth(), natural.getWidth() * 2);
    EXPECT_EQ (editor->getHeight(), natural.getHeight() * 2);
    EXPECT_FLOAT_EQ (editor->getShownScale(), 2.0f) << "drawn at 2x, not upscaled";
    const auto button = editor->getSizeButton().getBoundsInParent();
    // The button's 6 px right margin, doubled.
    EXPECT_EQ (button.getRight(), editor->getWidth() - 12) << "the strip scales with it";

    editor->setScale (0.85f); // the two multiply
    // Rounding comes before doubling: 574.6 becomes 575, then 1150, where doubling first would
    // give 1149.
    EXPECT_EQ (editor->getWidth(), juce::roundToInt (natural.getWidth() * 0.85f) * 2);
    EXPECT_FLOAT_EQ (editor->getShownScale(), 1.7f);

    editor->setScale (1.0f);
    editor->setScaleFactor (1.5f); // the host's scale, applied by the host's transform instead
    EXPECT_EQ (editor->getBounds(), natural);
    EXPECT_FLOAT_EQ (editor->getShownScale(), 1.0f);
    editor->setScaleFactor (1.0f);
    // A host factor of 1 counts as no scale of its own, so the desktop's 2 applies again.
    EXPECT_EQ (editor->getWidth(), natural.getWidth() * 2);
}
