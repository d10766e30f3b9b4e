/*
 * Saves and restores the processor's state through its binary block: four magic bytes, a length,
 * XML text and a closing zero. save and xmlText lead from a processor to that text, while
 * paramsXml and envelope lead from handwritten text back to a block. A refused block shows as
 * parameters that did not move, so those tests start from values the text would change. The last
 * tests follow the preset session, which travels in the same block as a child of the root.
 */
#include "state/StateText.h"
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
juce::MemoryBlock save (SaturationProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Skips the 8 header bytes and leaves out the closing zero, hence the 9 taken off the size. The
// block must hold at least those 9 bytes, as nothing is checked here.
juce::String xmlText (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

/** A block in the plug-in's envelope around any text, for feeding restores. */
juce::MemoryBlock envelope (const juce::String& text, int lengthField = -1)
{
    // writeInt stores the low byte first, so 0x21324356 lands as 56 43 32 21 in hex, which reads
    // "VC2!".
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto utf8 = text.toUTF8();
    // Counted in UTF-8 bytes and not in characters: an accented letter such as "é" adds two.
    const auto length = (int) std::strlen (utf8.getAddress());
    // Only a negative argument means the true length, so a test can also write 0 or a length far
    // beyond the text.
    out.writeInt (lengthField >= 0 ? lengthField : length);
    out.write (utf8.getAddress(), (size_t) length);
    // The closing zero is not part of the length field, which is why a whole block is the length
    // plus 9 bytes.
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String paramsXml (const juce::String& root, const juce::String& children)
{
    // The declaration is followed by one space and no line break, the same layout that a saved
    // block has.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + children + "</" + root + ">";
}

// Keyed by id and read in full, so that comparing two maps covers every parameter of hostOrder at
// once. The comparison is exact, without a tolerance.
std::map<juce::String, float> snapshot (SaturationProcessor& p)
{
    std::map<juce::String, float> values;
    for (const auto* id : ParamID::hostOrder)
        values[id] = get (p, id);
    return values;
}

/** The drive of a fresh instance after restoring a block around the text (9 dB when refused). */
float driveAfterRestoring (const juce::String& text)
{
    SaturationProcessor p;
    const auto block = envelope (text);
    p.setStateInformation (block.getData(), (int) block.getSize());
    // The texts passed in ask for 30 dB, so an accepted block (30) and a refused one (9) cannot be
    // confused.
    return get (p, ParamID::drive);
}

// Every value differs from its default and already lies on its parameter's step (27.3 on tenths,
// -42 on whole numbers). A value that was not restored therefore shows, and snapping alters
// nothing in a round trip.
void setNonDefaults (SaturationProcessor& p)
{
    set (p, ParamID::bypass, 1.0f);
    set (p, ParamID::type, 3.0f);
    set (p, ParamID::drive, 27.3f);
    set (p, ParamID::tone, -42.0f);
    set (p, ParamID::flutter, 66.0f);
    set (p, ParamID::autogain, 0.0f);
    set (p, ParamID::mix, 35.0f);
    set (p, ParamID::out, -7.5f);
}
} // namespace

TEST (State, freshInstanceWritesTheDocumentedBlock)
{
    SaturationProcessor p;
    const auto block = save (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // Must hold before the checks below, which read the length at offset 4 and the last byte and
    // subtract 9 from the size.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (bytes + 4), (int) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlText (block);
    EXPECT_FALSE (text.containsChar ('\n'));
    // The children stand in alphabetical order of their ids, not in host order, and whole numbers
    // keep one decimal. The entire text is compared, so a change in order, spacing or number
    // format fails here.
    EXPECT_EQ (text,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KlevSaturation>"
               "<PARAM id=\"autogain\" value=\"1.0\"/><PARAM id=\"bypass\" value=\"0.0\"/>"
               "<PARAM id=\"drive\" value=\"9.0\"/><PARAM id=\"flutter\" value=\"0.0\"/>"
               "<PARAM id=\"mix\" value=\"100.0\"/><PARAM id=\"out\" value=\"0.0\"/>"
               "<PARAM id=\"tone\" value=\"0.0\"/><PARAM id=\"type\" value=\"0.0\"/></KlevSaturation>");
}

TEST (State, roundTripRestoresEveryValue)
{
    SaturationProcessor source;
    setNonDefaults (source);
    const auto block = save (source);

    SaturationProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (snapshot (target), snapshot (source));
    // The values alone would not reveal a different order of children or another way of writing a
    // number; comparing the saved text does.
    EXPECT_EQ (xmlText (save (target)), xmlText (block));
}

TEST (State, theQualityIsSavedOnlyWhenNotFourTimesAndRestoredWithTheBlock)
{
    // At 4x the block is byte for byte what every earlier release wrote; 8x and 16x add one
    // attribute to the root. A block without it, from any release, plays at 4x.
    SaturationProcessor fresh;
    const auto plain = save (fresh);

    SaturationProcessor source;
    setNonDefaults (source);
    // Taken before the quality is touched and compared again after 16x and back to 4x: returning
    // to 4x must remove the attribute, not write it with the value 4.
    const auto before = save (source);
    source.setOversampling (Oversampling::x16);
    const auto at16 = save (source);
    EXPECT_TRUE (xmlText (at16).contains ("<KlevSaturation oversampling=\"16\">")) << xmlText (at16);

    SaturationProcessor target;
    target.setStateInformation (at16.getData(), (int) at16.getSize());
    EXPECT_EQ (target.getOversampling(), Oversampling::x16);
    // The processor and its engine each report a quality, so both are checked after every restore:
    // the setting that will be saved and the one that renders must agree.
    EXPECT_EQ (target.getEngine().getOversampling(), Oversampling::x16);
    EXPECT_EQ (snapshot (target), snapshot (source));

    // The target is still at 16x here, so a missing attribute has to reset the quality. A missing
    // parameter is treated differently: it keeps its current value.
    target.setStateInformation (plain.getData(), (int) plain.getSize());
    EXPECT_EQ (target.getOversampling(), Oversampling::x4);
    EXPECT_EQ (target.getEngine().getOversampling(), Oversampling::x4);

    source.setOversampling (Oversampling::x4);
    EXPECT_EQ (save (source), before);

    // A value this build does not write plays at 4x and is saved back as it came.
    const auto unknown =
        envelope ("<KlevSaturation oversampling=\"32\"><PARAM id=\"drive\" value=\"20\"/></KlevSaturation>");
    target.setStateInformation (unknown.getData(), (int) unknown.getSize());
    EXPECT_EQ (target.getOversampling(), Oversampling::x4);
    EXPECT_EQ (target.getEngine().getOversampling(), Oversampling::x4);
    EXPECT_TRUE (xmlText (save (target)).contains ("oversampling=\"32\""));
}

TEST (State, partialAndOddValuesRestoreAsDocumented)
{
    struct Case
    {
        const char* what;
        juce::String children;
        std::map<juce::String, float> expectedChanges; // from the non-default starting values
    };
    const Case cases[] = {
        {"only drive given: others keep their current values",
         "<PARAM id=\"drive\" value=\"20\"/>",
         {{"drive", 20.0f}}},
        {"drive without a value resets to its default", "<PARAM id=\"drive\"/>", {{"drive", 9.0f}}},
        {"out above range is clamped", "<PARAM id=\"out\" value=\"50\"/>", {{"out", 12.0f}}},
        {"tone is snapped to its step", "<PARAM id=\"tone\" value=\"3.14\"/>", {{"tone", 3.0f}}},
        {"a value that is no number reads as 0", "<PARAM id=\"drive\" value=\"abc\"/>", {{"drive", 0.0f}}},
        {"NaN reads as 0", "<PARAM id=\"mix\" value=\"nan\"/>", {{"mix", 0.0f}}},
        {"unknown ids are kept but change nothing", "<PARAM id=\"unknown\" value=\"5\"/>", {}},
    };

    for (const auto& c : cases)
    {
        SaturationProcessor p;
        setNonDefaults (p);
        // Starts from the full set of current values and overwrites only those the case names, so
        // the loop at the end also proves that the other parameters stayed where they were.
        auto expected = snapshot (p);
        for (const auto& [id, value] : c.expectedChanges)
            expected[id] = value;

        const auto block = envelope (paramsXml ("KlevSaturation", c.children));
        p.setStateInformation (block.getData(), (int) block.getSize());

        for (const auto& [id, value] : expected)
            EXPECT_NEAR (get (p, id.toRawUTF8()), value, 1.0e-4f) << c.what << ": " << id;
    }
}

TEST (State, restoredTreeKeepsItsOrderAndUnknownChildren)
{
    SaturationProcessor p;
    const auto block = envelope (paramsXml ("KlevSaturation",
                                            "<PARAM id=\"type\" value=\"1\"/><PARAM id=\"zzz\" value=\"5\"/>"
                                            "<PARAM id=\"drive\" value=\"12\"/>"));
    p.setStateInformation (block.getData(), (int) block.getSize());

    const auto text = xmlText (save (p));
    // indexOf gives -1 for text it cannot find. With the first position required to be at least 0
    // and each one larger than the last, the chain below fails if any id is missing. The given
    // children keep their order, and autogain and out, which the block lacks, come after them.
    const auto type = text.indexOf ("id=\"type\""), unknown = text.indexOf ("id=\"zzz\""),
               drive = text.indexOf ("id=\"drive\""), autogain = text.indexOf ("id=\"autogain\""),
               out = text.indexOf ("id=\"out\"");
    EXPECT_TRUE (type >= 0 && type < unknown && unknown < drive && drive < autogain && autogain < out)
        << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"zzz\" value=\"5\"/>")) << text;
}

TEST (State, rootTagIsMatchedIgnoringCase)
{
    SaturationProcessor p;
    const auto block = envelope (paramsXml ("klevsaturation", "<PARAM id=\"drive\" value=\"30\"/>"));
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (get (p, ParamID::drive), 30.0f);
}

TEST (State, malformedBlocksAreIgnored)
{
    // Valid text asking for 30 dB, so that the cases built on it can only be refused because of
    // their envelope. The instance starts at 27.3 dB, where a block taken by mistake would show.
    const auto good = paramsXml ("KlevSaturation", "<PARAM id=\"drive\" value=\"30\"/>");
    auto wrongMagic = envelope (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    const auto truncated = [&]
    {
        auto b = envelope (good);
        // Leaves the magic and the length field intact but no text behind them, although the
        // length still promises some.
        b.setSize (8);
        return b;
    }();

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    const Case cases[] = {
        {"wrong magic", wrongMagic},
        {"only 8 bytes", truncated},
        {"zero length field", envelope (good, 0)},
        {"not XML", envelope ("this is not xml at all")},
        {"another root tag", envelope (paramsXml ("OtherPlugin", "<PARAM id=\"drive\" value=\"30\"/>"))},
        {"empty", juce::MemoryBlock()},
    };

    for (const auto& c : cases)
    {
        SaturationProcessor p;
        setNonDefaults (p);
        const auto before = snapshot (p);
        // The text is compared too, because a refused block could leave something in the saved
        // tree without moving a parameter.
        const auto savedBefore = xmlText (save (p));
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (snapshot (p), before) << c.what;
        EXPECT_EQ (xmlText (save (p)), savedBefore) << c.what;
    }

    SaturationProcessor p;
    // A null pointer with a size above zero: the size alone must not lead to a read.
    p.setStateInformation (nullptr, 100);
    EXPECT_FLOAT_EQ (get (p, ParamID::drive), 9.0f);
}

TEST (State, lengthFieldLargerThanTheDataIsCutToTheData)
{
    SaturationProcessor p;
    // The field claims 100,000 bytes where the text has little more than a hundred. The restore
    // has to stop at the data it was given and still use the complete document found there.
    const auto block = envelope (paramsXml ("KlevSaturation", "<PARAM id=\"drive\" value=\"30\"/>"), 100000);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (get (p, ParamID::drive), 30.0f);
}

TEST (State, noRestoreLeavesANonFiniteParameter)
{
    // The framework attaches a parameter to any child whose "id" names it, whatever its tag.
    for (const auto* tag : {"PARAM", "OTHER", "param"})
    {
        // The last two exceed the range of a double, which ends near 1.8e308, so a plain
        // conversion would turn them into infinities without the text ever saying "inf".
        for (const auto* text : {"nan", "NaN", "inf", "-inf", "1e400", "-1e400"})
        {
            SaturationProcessor p;
            juce::String children;
            // Gives every parameter the same bad value in one block, so each of the 18 pairs of
            // tag and text covers all of them.
            for (const auto* id : ParamID::hostOrder)
                children << "<" << tag << " id=\"" << id << "\" value=\"" << text << "\"/>";
            const auto block = envelope (paramsXml ("KlevSaturation", children));
            p.setStateInformation (block.getData(), (int) block.getSize());

            for (const auto* id : ParamID::hostOrder)
                EXPECT_TRUE (std::isfinite (get (p, id))) << tag << " " << id << "=" << text;

            // Prepared after the restore, so the engine starts from the restored values. One that
            // was not finite would spread into the samples checked below, even if the parameter
            // itself read back as a number.
            p.prepareToPlay (48000.0, 256);
            const auto output = process (p, noise (2048, 0.5f, 3), 256);
            for (const auto x : output.left)
                ASSERT_TRUE (std::isfinite (x)) << tag << " value " << text;
        }
    }

    SaturationProcessor p;
    const auto block = envelope (paramsXml ("KlevSaturation", "<OTHER id=\"drive\" value=\"nan\"/>"));
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (get (p, ParamID::drive), 0.0f) << "not a number reads as 0, whatever the tag";
}

TEST (State, processingInstructionsInsideTheDocumentAreRefused)
{
    // JUCE's parser never returns from some of these ("<n><?x?>a"): they must not reach it.
    const char* const refused[] = {
        "<n><?x?>a",
        "<h><?"
        "?>>", // split so it is no trigraph
        "<KlevSaturation><?x?>a<PARAM id=\"drive\" value=\"30\"/></KlevSaturation>",
        "<?xml version=\"1.0\"?> <KlevSaturation><PARAM id=\"drive\" value=\"30\"/><?pi?></KlevSaturation>",
        "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><KlevSaturation><PARAM id=\"drive\" "
        "value=\"30\"/></KlevSaturation>",
    };
    // The first two texts have another root and would change nothing even if they were parsed; for
    // them the point is that the restore returns at all. The others hold a complete drive element,
    // so they would move the drive from 27.3 to 30 dB if taken. In the last one it is the second
    // declaration that counts as an instruction inside the document.
    for (const auto* text : refused)
    {
        SaturationProcessor p;
        setNonDefaults (p);
        const auto before = snapshot (p);
        const auto block = envelope (text);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (snapshot (p), before) << text;
    }

    // A declaration at the start, with or without white space before it, or none at all: accepted.
    for (const auto* text :
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KlevSaturation><PARAM id=\"drive\" "
          "value=\"30\"/></KlevSaturation>",
          "  \n<?xml version=\"1.0\"?><KlevSaturation><PARAM id=\"drive\" value=\"30\"/></KlevSaturation>",
          "<KlevSaturation><PARAM id=\"drive\" value=\"30\"/></KlevSaturation>"})
    {
        SaturationProcessor p;
        const auto block = envelope (text);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (get (p, ParamID::drive), 30.0f) << text;
    }
}

TEST (State, anAttributeGivenTwiceMakesTheBlockMalformed)
{
    // JUCE turns "base64:value" into "value", so that spelling repeats it too.
    const auto zero = juce::MemoryBlock ("0", 1).toBase64Encoding();
    // The third case repeats "a" with another attribute in between, on an element no parameter
    // uses. The check therefore has to compare all names of a tag, not just neighbours, and a
    // repeat anywhere refuses the whole block, including its valid drive of 30 dB.
    for (const auto& children :
         {juce::String ("<PARAM id=\"autogain\" value=\"0\" value=\"1\"/>"),
          "<PARAM id=\"autogain\" value=\"1\" base64:value=\"" + zero + "\"/>",
          juce::String ("<PARAM id=\"drive\" value=\"30\"><X a=\"1\" b=\"2\" a=\"3\"/></PARAM>")})
    {
        SaturationProcessor p;
        setNonDefaults (p);
        const auto before = snapshot (p);
        const auto block = envelope (paramsXml ("KlevSaturation", children));
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (snapshot (p), before) << children;
    }
}

TEST (State, deeplyNestedElementsAreRefusedBeforeTheRecursiveParser)
{
    // JUCE's XML parser recurses once per nesting level; a crafted project must not exhaust the stack.
    SaturationProcessor p;
    setNonDefaults (p);
    const auto before = snapshot (p);
    // Well over a thousand elements are opened and none is closed, so whoever reads this meets the
    // depth before any end tag.
    const auto block = envelope ("<KlevSaturation>" + juce::String::repeatedString ("<a>", 1100));
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (snapshot (p), before);
}

TEST (State, valuesReadAsTheirLeadingDecimalNumber)
{
    // No expected value is 9, the default, so a block that was refused cannot pass for one that
    // was read. The long exponents do not fit a 32-bit integer: the positive one ends at the upper
    // limit of 36, the negative number at 0, and the tiny one is 0 anyway. "0x10" gives 0 because
    // reading stops at the "x".
    const struct
    {
        const char* text;
        float drive;
    } cases[] = {
        {"20", 20.0f},
        {" 20.5", 20.5f},
        {"+12", 12.0f},
        {"12abc", 12.0f},
        {"abc", 0.0f},
        {"", 0.0f},
        {"1e1", 10.0f},
        {"1e99999999999", 36.0f},
        {"-1e99999999999", 0.0f},
        {"1e-99999999999", 0.0f},
        {"0x10", 0.0f},
        {"nan", 0.0f},
        {"inf", 0.0f},
    };
    for (const auto& c : cases)
    {
        SaturationProcessor p;
        const auto block = envelope (
            paramsXml ("KlevSaturation", juce::String ("<PARAM id=\"drive\" value=\"") + c.text + "\"/>"));
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (get (p, ParamID::drive), c.drive) << '"' << c.text << '"';
    }
}

TEST (State, characterReferencesMustBeComplete)
{
    // The accepted row has both forms, decimal and hexadecimal, each naming "A". The refused ones
    // lack the semicolon at the very end of the text, have no digits, have a digit that is not
    // hexadecimal, or give a number far above 1,114,111, the last Unicode code point.
    const struct
    {
        const char* text;
        bool accepted;
    } cases[] = {
        {"<KlevSaturation a=\"&#65;&#x41;\"><PARAM id=\"drive\" value=\"30\"/></KlevSaturation>", true},
        {"<KlevSaturation><PARAM id=\"drive\" value=\"30\"/></KlevSaturation>&#x4", false},
        {"<KlevSaturation a=\"&#x;\"><PARAM id=\"drive\" value=\"30\"/></KlevSaturation>", false},
        {"<KlevSaturation a=\"&#xZ;\"><PARAM id=\"drive\" value=\"30\"/></KlevSaturation>", false},
        {"<KlevSaturation a=\"&#123456789012345;\"><PARAM id=\"drive\" value=\"30\"/></KlevSaturation>",
         false},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (driveAfterRestoring (c.text), c.accepted ? 30.0f : 9.0f) << c.text;
}

TEST (State, shapesNoSavedBlockHasAreRefusedBeforeTheParser)
{
    // JUCE's parser and tree cost more than linear time on these (many attributes, values built
    // from many references, entities that expand each other), and a host restores on its
    // message thread.
    const auto drive = juce::String ("<PARAM id=\"drive\" value=\"30\"/>");
    // Puts the attributes into the root tag and the extra text after the drive element. Each text
    // thus carries a valid 30 dB, and only the shape around it decides the outcome.
    const auto withRoot = [&] (const juce::String& attributes, const juce::String& extra = {})
    { return "<KlevSaturation " + attributes + ">" + drive + extra + "</KlevSaturation>"; };

    juce::String manyAttributes;
    // Each name is different (a0, a1 and so on), so this is refused for the number of attributes
    // and not for a repeated one.
    for (int i = 0; i < 600; ++i)
        manyAttributes << "a" << i << "=\"\" ";

    // Each entity repeats the one before it ten times: "a" stands for 10 characters, "b" for 100
    // and "c" for 1,000. That shows the growth while staying small.
    const auto laughs = juce::String ("<?xml version=\"1.0\"?><!DOCTYPE KlevSaturation [ "
                                      "<!ENTITY a \"aaaaaaaaaa\"> "
                                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"> "
                                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"> ]>")
                        + withRoot ("x=\"&c;\"");

    // The accepted shape uses the five entities XML predefines and both kinds of character
    // reference; "&nbsp;" is not among the five. The two sizes lie on either side of 65,536 bytes:
    // the tags add 64 bytes to the spaces, so 65,000 of them make 65,064, while 70,000 are too
    // many.
    const struct
    {
        const char* what;
        juce::String text;
        bool accepted;
    } cases[] = {
        {"a saved block's shape", withRoot ("a=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x41;\""), true},
        {"600 attributes on one tag", withRoot (manyAttributes), false},
        {"300 character references",
         withRoot ("a=\"" + juce::String::repeatedString ("&#49;", 300) + "\""),
         false},
        {"entities defined in a DOCTYPE", laughs, false},
        {"a named entity of its own", withRoot ("a=\"&nbsp;\""), false},
        {"a comment", withRoot ("", "<!-- saved by hand -->"), false},
        {"a CDATA section", withRoot ("", "<![CDATA[x]]>"), false},
        {"more than 64 KiB", withRoot ("", juce::String::repeatedString (" ", 70000)), false},
        {"just under 64 KiB", withRoot ("", juce::String::repeatedString (" ", 65000)), true},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (driveAfterRestoring (c.text), c.accepted ? 30.0f : 9.0f) << c.what;
}

TEST (State, aBlockIsTakenOnlyIfWhatItSavesBackIsTakenToo)
{
    // JUCE's writer escapes most characters ("&#18;", "&#233;"): a project must not save a state
    // that it cannot reopen, so the restored tree's own block must pass the same checks.
    const struct
    {
        // Neither child contains a reference when it arrives; they appear on saving. The 100
        // letters become 100 references, which are accepted, but the 300 control characters would
        // become 300, a number the restore refuses. Checking only the incoming text would miss
        // that.
        const char* what;
        juce::String unknownChild;
        bool accepted;
    } cases[] = {
        {"100 accented letters",
         "<X a=\"" + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 100) + "\"/>",
         true},
        {"300 control characters", "<X a=\"" + juce::String::repeatedString ("\x12", 300) + "\"/>", false},
    };
    for (const auto& c : cases)
    {
        SaturationProcessor p;
        const auto block =
            envelope (paramsXml ("KlevSaturation", "<PARAM id=\"drive\" value=\"30\"/>" + c.unknownChild));
        p.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_FLOAT_EQ (get (p, ParamID::drive), c.accepted ? 30.0f : 9.0f) << c.what;

        SaturationProcessor reopened;
        // Saved by the instance that has just restored the block, so this is JUCE's escaped form
        // of the text and not the form that was fed in.
        const auto saved = save (p);
        reopened.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_FLOAT_EQ (get (reopened, ParamID::drive), get (p, ParamID::drive)) << c.what;
    }
}

TEST (State, unclosedTagsAndDeepNestingAreRefusedBeforeTheParser)
{
    // JUCE's parser rescans the rest of the text once per open element for an end tag that never
    // closes (about 0.1 s for 64 KiB under 1,000 open elements), and recurses once per level. Its
    // verdict on these would be the same (no restore): what matters is that it never sees them.
    const auto drive = juce::String ("<PARAM id=\"drive\" value=\"30\"/>");
    const auto withRoot = [&] (const juce::String& children)
    { return "<KlevSaturation>" + drive + children + "</KlevSaturation>"; };
    // Balanced on purpose: each element is closed again, so depth is the only thing that can be
    // wrong with the result.
    const auto nested = [] (int levels)
    { return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels); };

    // Each refused text is meant to break one rule alone. The long end tag sits under 7 open
    // elements and below 64 KiB, so neither depth nor size explains its refusal. The quoted case
    // needs a scan that follows both kinds of quotes, or the ">" in a value would end the tag
    // early. With the root counted, nested (7) makes 8 levels and nested (8) makes 9, which puts
    // the limit between them.
    const struct
    {
        const char* what;
        juce::String text;
        bool safe;
    } cases[] = {
        {"a saved block's shape", withRoot (""), true},
        {"an end tag never closed, deep inside",
         "<KlevSaturation>" + juce::String::repeatedString ("<a>", 6) + "</"
             + juce::String::repeatedString ("x", 60000),
         false},
        {"an end tag closed only after the next tag", withRoot ("<a></a <b/>"), false},
        {"a start tag never closed", withRoot ("") + "<a b=\"1\"", false},
        {"a \"<\" inside an attribute", "<KlevSaturation a=\"<\">" + drive + "</KlevSaturation>", false},
        {"\">\", \"/\" and \"=\" inside quoted attributes",
         withRoot ("<a v=\"x/>\" w='=>'></a><b v=\"/\"/>"),
         true},
        {"a quote never closed", withRoot ("<a v=\"x></a>"), false},
        {"an end tag with nothing open", withRoot ("</a>"), false},
        {"elements 8 deep, the root among them", withRoot (nested (7)), true},
        {"elements 9 deep", withRoot (nested (8)), false},
    };
    for (const auto& c : cases)
    {
        // Asked directly because the drive cannot tell who refused: it stays at 9 dB whether this
        // check or the parser turned the text down. The length is in bytes, not characters.
        EXPECT_EQ (StateText::isSafeToParse (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()), c.safe)
            << c.what;
        EXPECT_FLOAT_EQ (driveAfterRestoring (c.text), c.safe ? 30.0f : 9.0f) << c.what;
    }
}

TEST (State, thePresetBarsNameAndSlotsAreSavedWithTheInstance)
{
    SaturationProcessor saved;
    set (saved, ParamID::drive, 20.0f);
    // Records the current values, with the drive at 20 dB, as what "Mine" means. Later changes are
    // measured against them.
    saved.presetSession.nameCurrentValues ("Mine");
    set (saved, ParamID::drive, 25.0f); // A: "Mine", modified
    saved.presetSession.switchSlot();   // B starts as a copy of A
    // Changes slot B alone, so the slots now differ: A has 25 dB and a mix of 100, B has 25 dB and
    // a mix of 50. B is the active one when the block is saved.
    set (saved, ParamID::mix, 50.0f);
    const auto block = save (saved);
    EXPECT_TRUE (xmlText (block).contains ("<PRESET_BAR preset=\"Mine\" slot=\"B\">")) << xmlText (block);

    SaturationProcessor reopened;
    reopened.setStateInformation (block.getData(), (int) block.getSize());
    auto& session = reopened.presetSession;
    EXPECT_EQ (session.getPresetName(), "Mine");
    // Slots count from 0 here, while the saved text uses letters: 1 is B and 0 is A.
    EXPECT_EQ (session.getActiveSlot(), 1);
    EXPECT_TRUE (session.isModified());
    EXPECT_FLOAT_EQ (get (reopened, ParamID::mix), 50.0f);
    EXPECT_FALSE (session.getHistory().canUndo()); // the history stays with the instance that made it

    // Brings up the slot that was not active when saving. Its values can only have come from the
    // block, as this instance never set them.
    session.switchSlot();
    EXPECT_EQ (session.getActiveSlot(), 0);
    EXPECT_FLOAT_EQ (get (reopened, ParamID::drive), 25.0f);
    EXPECT_FLOAT_EQ (get (reopened, ParamID::mix), 100.0f);
    // The drive was the one value in slot A that differed from the preset, so setting it back to
    // 20 dB must clear the modified state.
    set (reopened, ParamID::drive, 20.0f);
    EXPECT_FALSE (session.isModified()) << "the preset's own values came back with it";

    // The preset bar never stays in the parameters' tree: saving again writes it once.
    const auto text = xmlText (save (reopened));
    // The first and the last place found are the same only if there is no second copy.
    EXPECT_EQ (text.indexOf ("<PRESET_BAR "), text.lastIndexOf ("<PRESET_BAR ")) << text;
}

TEST (State, aBlockWithoutThePresetBarLoadsWithNoPresetNameAndSlotA)
{
    SaturationProcessor p;
    // Gives the instance a name and slot B beforehand, so the restore has to clear both instead of
    // merely leaving a fresh session alone.
    p.presetSession.nameCurrentValues ("Mine");
    p.presetSession.switchSlot();
    SaturationProcessor older; // what every block saved before the bar existed looks like
    setNonDefaults (older);
    const auto block = save (older);
    // The rest of the test relies on this: a session that was never named or switched adds nothing
    // to the block.
    ASSERT_FALSE (xmlText (block).contains ("PRESET_BAR"));

    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.presetSession.getPresetName(), "");
    EXPECT_EQ (p.presetSession.getActiveSlot(), 0);
    EXPECT_EQ (snapshot (p), snapshot (older));
    // Holds only if the name and the slot were really reset, since either of them would add the
    // bar to the saved text.
    EXPECT_EQ (save (p), block) << "saved back byte for byte";
}

TEST (State, damagedPresetBarValuesAreClampedOrLeftAsTheyAre)
{
    SaturationProcessor p;
    // These two values are in place before the restore because the stored slot gives both an
    // unusable number. The output differs from its default of 0, so keeping -5 is distinct from
    // falling back to the default.
    set (p, ParamID::drive, 12.0f);
    set (p, ParamID::out, -5.0f);
    // Slot B is active, so OTHER_SLOT describes slot A. It mixes a value that is no number, one
    // below the range, an id no parameter has and one too large for a double.
    const auto block = envelope (paramsXml (
        "KlevSaturation",
        "<PARAM id=\"drive\" value=\"12\"/>"
        "<PRESET_BAR preset=\"Line&#10;break\" slot=\"B\"><OTHER_SLOT><VALUE id=\"drive\" value=\"nan\"/>"
        "<VALUE id=\"mix\" value=\"-1e9\"/><VALUE id=\"nothing\" value=\"3\"/><VALUE id=\"out\" "
        "value=\"1e999\"/>"
        "</OTHER_SLOT></PRESET_BAR>"));
    p.setStateInformation (block.getData(), (int) block.getSize());
    // The parser turns "&#10;" into a real line break, which the session drops from the name
    // without putting a space in its place.
    EXPECT_EQ (p.presetSession.getPresetName(), "Linebreak");
    EXPECT_EQ (p.presetSession.getActiveSlot(), 1);

    // The damaged values belong to the inactive slot, so they reach the parameters only with this
    // switch.
    p.presetSession.switchSlot();
    EXPECT_FLOAT_EQ (get (p, ParamID::drive), 12.0f) << "not a number: the current value stays";
    EXPECT_FLOAT_EQ (get (p, ParamID::mix), 0.0f) << "clamped to the range";
    EXPECT_FLOAT_EQ (get (p, ParamID::out), -5.0f) << "infinite: the current value stays";
}
