/*
 * Pins down the saved-state format and how a restore treats odd or damaged documents. Helpers read
 * the little-endian length field, parse a saved block back to XML through JUCE and find a PARAM
 * child by id. Other helpers build near misses of a valid block by changing one byte, rewriting
 * the length field or cutting it short. The tests check the layout of a saved block, exact round
 * trips into a second instance, clamping of the preset index and of parameter values, and which
 * blocks are ignored. They also check that the next save carries what the processor holds,
 * including content it does not know.
 */
#include "ProcessorFixture.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>

using velmor::test::makeStateBlock;
using velmor::test::makeStateXml;
using velmor::test::parameterIDs;
using velmor::test::ProcessorTest;
using velmor::test::TestPlayHead;

namespace
{
// Assembles four bytes from offset, lowest first. For example, bytes 10 02 00 00 give 0x210, or
// 528. offset + 4 must lie within the block.
std::uint32_t readLittleEndian (const juce::MemoryBlock& block, size_t offset)
{
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData()) + offset;
    return static_cast<std::uint32_t> (bytes[0]) | static_cast<std::uint32_t> (bytes[1]) << 8
           | static_cast<std::uint32_t> (bytes[2]) << 16 | static_cast<std::uint32_t> (bytes[3]) << 24;
}

// Gives nullptr when JUCE cannot read the block as an XML state.
std::unique_ptr<juce::XmlElement> parseSavedState (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

// Searches only direct PARAM children and returns the first with the id, or nullptr. Callers that
// dereference the result rely on the id being present.
juce::XmlElement* findParam (juce::XmlElement& root, const juce::String& id)
{
    for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;

    return nullptr;
}

/** A state block with one byte changed: a quick way to make a near miss of a valid block. */
juce::MemoryBlock withByte (juce::MemoryBlock block, size_t offset, std::uint8_t value)
{
    // The block is taken by value, so the caller's block stays intact and calls can be nested to
    // change several bytes. offset must lie inside the block.
    static_cast<std::uint8_t*> (block.getData())[offset] = value;
    return block;
}

// Rewrites bytes 4 to 7, lowest byte first. For example, 0x80000000 becomes 00 00 00 80, which
// reads as negative when taken as signed.
juce::MemoryBlock withLengthField (juce::MemoryBlock block, std::uint32_t length)
{
    auto* bytes = static_cast<std::uint8_t*> (block.getData());

    for (size_t i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<std::uint8_t> (length >> (8 * i));

    return block;
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t count)
{
    // Keeps at most count bytes; asking for more than the block holds gives a copy of all of it.
    return juce::MemoryBlock (block.getData(), std::min (count, block.getSize()));
}
} // namespace

//==============================================================================
TEST_F (ProcessorTest, SavedStateIsMagicLengthAndOneLineOfParameterXml)
{
    // Preset 3 gives the factoryPreset attribute below a non-zero value to check.
    processor.applyFactoryPreset (3);
    const auto block = saveState();
    // More than nine bytes means the header, the closing zero and at least one byte of text.
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    const auto length = readLittleEndian (block, 4);
    // The length counts only the text: 4 magic bytes, 4 length bytes and the closing zero make up
    // the other 9.
    ASSERT_EQ (length, block.getSize() - 9) << "length field, then the text, then one zero byte";
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (length));
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    // containsAnyOf treats its argument as a set of characters, so either a carriage return or a
    // newline fails.
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    // factoryPreset must be the root's only attribute.
    ASSERT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getAttributeName (0), "factoryPreset");
    EXPECT_EQ (xml->getIntAttribute ("factoryPreset", -1), 3);

    std::set<juce::String> ids;

    // Every child must be a PARAM with a unique id and a value within 1e-4 relative of the live
    // raw value. The set comparison after the loop then demands exactly the known IDs, none
    // missing and none extra.
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        const auto id = child->getStringAttribute ("id");
        EXPECT_TRUE (ids.insert (id).second) << "duplicate " << id;
        ASSERT_TRUE (child->hasAttribute ("value")) << id;
        EXPECT_NEAR (child->getDoubleAttribute ("value"), raw (id.toRawUTF8()), 1.0e-4 * std::max (1.0f, raw (id.toRawUTF8()))) << id;
    }

    EXPECT_EQ (ids, std::set<juce::String> (parameterIDs.begin(), parameterIDs.end()));

    // The preset index only travels in the saved copy, never in the live tree.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("factoryPreset"));
}

TEST_F (ProcessorTest, SwitchesAreSavedAsExactlyZeroOrOne)
{
    // setValueNotifyingHost takes normalised values. The saved text must still read exactly 1 for
    // 0.7 and 0 for 0.3, not the fraction.
    parameter ("bypass").setValueNotifyingHost (0.7f);
    parameter ("sync").setValueNotifyingHost (0.3f);

    const auto xml = parseSavedState (saveState());
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (findParam (*xml, "bypass")->getDoubleAttribute ("value", -1.0), 1.0);
    EXPECT_EQ (findParam (*xml, "sync")->getDoubleAttribute ("value", -1.0), 0.0);
}

TEST_F (ProcessorTest, SaveAndRestoreGiveBackTheSameValuesAndProgram)
{
    // Edits go on top of preset 4, so the saved values differ from both the preset and the
    // defaults while the program stays 4.
    processor.applyFactoryPreset (4);
    setPlain ({ { "delayMs", 1234.5f }, { "feedback", 0.777f }, { "modRate", 3.21f }, { "outputGain", -7.3f }, { "character", static_cast<float> (velmor::Character::clean) }, { "bypass", 1.0f } });
    const auto saved = saveState();

    VelmorDelayAudioProcessor other;
    other.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    EXPECT_EQ (other.getCurrentProgram(), 4);

    for (const auto* id : parameterIDs)
        EXPECT_EQ (other.parameters.getRawParameterValue (id)->load(), raw (id)) << id;

    juce::MemoryBlock savedAgain;
    other.getStateInformation (savedAgain);
    // Byte-for-byte equality: the second instance must write the same text and the same length
    // field.
    EXPECT_EQ (savedAgain, saved) << "a restored state saves to the same bytes";
}

//==============================================================================
TEST_F (ProcessorTest, RestoredPresetIndexIsClampedToTheList)
{
    // Indexes above the list end at 4, negatives end at 0, and a missing, empty or non-numeric
    // attribute gives 0.
    const struct
    {
        const char* attribute; // nullptr: no attribute
        int expectedProgram;
    } cases[] {
        { "2", 2 },
        { "4", 4 },
        { "9", 4 },
        { "-3", 0 },
        { nullptr, 0 },
        { "abc", 0 },
        { "", 0 },
    };

    for (const auto& c : cases)
    {
        // Each case starts from program 1, so a restore that left the program alone shows as 1.
        processor.applyFactoryPreset (1);

        std::map<juce::String, juce::String> root;

        if (c.attribute != nullptr)
            root["factoryPreset"] = c.attribute;

        restoreXml (makeStateXml ({}, root));

        EXPECT_EQ (processor.getCurrentProgram(), c.expectedProgram) << (c.attribute != nullptr ? c.attribute : "missing");
        // The restored index must not end up as a property of the live tree, just as a saved one
        // does not.
        EXPECT_FALSE (processor.parameters.state.hasProperty ("factoryPreset"));
    }
}

TEST_F (ProcessorTest, RestoredPresetIndexIsRecordedNotLoaded)
{
    // feedback is moved off its default first, so a restore that left it alone would show 0.9
    // rather than 0.38.
    setPlain ("feedback", 0.9f);
    restoreXml (makeStateXml ({}, { { "factoryPreset", "2" } }));

    EXPECT_EQ (processor.getCurrentProgram(), 2);

    // The parameters come from the document: defaults, not "Tape Slap" (sync off, 110 ms).
    EXPECT_EQ (raw ("sync"), 1.0f);
    EXPECT_NEAR (raw ("delayMs"), 375.0f, 1.0e-3f);
    EXPECT_NEAR (raw ("feedback"), 0.38f, 1.0e-6f);
    // The delay cache must follow the restored 375 ms at once, without processing a block.
    EXPECT_EQ (processor.getCurrentDelayMilliseconds(), 375.0);
}

TEST_F (ProcessorTest, RootTagMatchesInAnyLetterCaseAndNothingElse)
{
    const struct
    {
        const char* rootTag;
        bool restored;
    } cases[] {
        { "PARAMETERS", true },
        { "parameters", true },
        { "Parameters", true },
        { "PARAMETER", false },
        { "PARAMETERSX", false },
        { "STATE", false },
        { "PARAM", false },
    };

    for (const auto& c : cases)
    {
        processor.applyFactoryPreset (0);
        // Each case restores sync 0, 1234 ms and program 3 under a different root tag. A restored
        // case shows those values; a rejected one keeps preset 0, which the expectations show as
        // sync on, 375 ms and program 0.
        restoreXml (makeStateXml ({ { "sync", "0" }, { "delayMs", "1234" } }, { { "factoryPreset", "3" } }, c.rootTag));

        EXPECT_EQ (raw ("sync"), c.restored ? 0.0f : 1.0f) << c.rootTag;
        EXPECT_NEAR (raw ("delayMs"), c.restored ? 1234.0f : 375.0f, 1.0e-3f) << c.rootTag;
        EXPECT_EQ (processor.getCurrentProgram(), c.restored ? 3 : 0) << c.rootTag;
        EXPECT_EQ (processor.getCurrentDelayMilliseconds(), c.restored ? 1234.0 : 375.0) << c.rootTag;
    }
}

TEST_F (ProcessorTest, BlocksThatAreNotAStateBlockChangeNothing)
{
    // Restoring this block intact would change sync, the delay and the program, so a damaged case
    // that slips through would show.
    const auto valid = makeStateBlock (makeStateXml ({ { "sync", "0" }, { "delayMs", "1234" } }, { { "factoryPreset", "3" } }));
    const auto validSize = static_cast<std::uint32_t> (valid.getSize());

    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] {
        { "an empty block", {} },
        { "one byte", firstBytes (valid, 1) },
        { "the 8-byte header alone", firstBytes (valid, 8) },
        { "another magic number", withByte (valid, 0, 0x57) },
        { "the magic number big-endian", withByte (withByte (withByte (withByte (valid, 0, 0x21), 1, 0x32), 2, 0x43), 3, 0x56) },
        { "a zero length", withLengthField (valid, 0) },
        { "a negative length", withLengthField (valid, 0x80000000u) },
        { "a length of -1", withLengthField (valid, 0xffffffffu) },
        { "a length that cuts the XML short", withLengthField (valid, validSize / 2) },
        { "text that is not XML", makeStateBlock ("velmor delay, but not XML") },
        { "an empty document", makeStateBlock ("") },
        { "a root element with no end", makeStateBlock ("<PARAMETERS factoryPreset=\"3\"><PARAM id=\"sync\" value=\"0\"/>") },
    };

    for (const auto& c : cases)
    {
        // Each case starts from preset 0 and compares every raw value before and after the
        // restore, so any change at all fails.
        processor.applyFactoryPreset (0);
        const auto before = rawValues();

        restoreState (c.block);

        EXPECT_EQ (rawValues(), before) << c.what;
        EXPECT_EQ (processor.getCurrentProgram(), 0) << c.what;
        EXPECT_EQ (processor.getCurrentDelayMilliseconds(), 375.0) << c.what;
    }

    // The loop's last case left preset 0, so the expectations below hold only if none of these
    // three calls changed anything.
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (valid.getData(), -1);
    processor.setStateInformation (valid.getData(), std::numeric_limits<int>::min());
    EXPECT_EQ (processor.getCurrentProgram(), 0) << "no data, or a negative size";
    EXPECT_EQ (raw ("sync"), 1.0f) << "no data, or a negative size";
}

TEST_F (ProcessorTest, TextIsReadUpToItsLengthFieldOrTheEndOfTheBlock)
{
    const auto valid = makeStateBlock (makeStateXml ({ { "delayMs", "1234" } }, { { "factoryPreset", "3" } }));

    // JUCE's VST3 client strips its own trailer, but stray bytes after the text must not matter.
    auto withTrailer = valid;
    // 19 bytes, the 15 letters and four zero bytes, appended after the block's closing zero.
    withTrailer.append ("JUCEPrivateData\0\0\0\0", 19);

    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] {
        { "bytes after the text", withTrailer },
        { "a length field beyond the end of the block", withLengthField (valid, 0x7fffffffu) },
        { "no closing zero byte", firstBytes (valid, valid.getSize() - 1) },
    };

    for (const auto& c : cases)
    {
        // In each case the text must still be read: up to its length field, or up to the end of
        // the block when the field claims more or the zero byte is gone.
        processor.applyFactoryPreset (0);
        restoreState (c.block);

        EXPECT_NEAR (raw ("delayMs"), 1234.0f, 1.0e-3f) << c.what;
        EXPECT_EQ (processor.getCurrentProgram(), 3) << c.what;
    }
}

TEST_F (ProcessorTest, RestoredSwitchIsOnFromHalfUpAndOffWhenMissingOrNotANumber)
{
    const struct
    {
        const char* value; // empty: no "value" attribute
        float expected;
    } cases[] {
        { "0.49", 0.0f },
        { "0.5", 1.0f },
        { "0.7", 1.0f },
        { "1", 1.0f },
        { "0", 0.0f },
        { "-1", 0.0f },
        { "", 0.0f },
        { "abc", 0.0f },
        { "nan", 0.0f },
        { "inf", 1.0f },
        { "-inf", 0.0f },
    };

    for (const char* id : { "sync", "bypass" })
    {
        for (const auto& c : cases)
        {
            // Start from the other position, so a restore that did nothing shows.
            setPlain (id, 1.0f - c.expected);
            restoreXml (makeStateXml ({ { id, c.value } }));

            EXPECT_EQ (raw (id), c.expected) << id << " restored from \"" << c.value << '"';
        }
    }
}

TEST_F (ProcessorTest, RestoreShowsTheRestoredDelayTimesAtOnceAtTheLastTempo)
{
    // Here division 7 reads as 1/4 and rightDivision 9 as 1/2. At 120 BPM a quarter lasts 60000 /
    // 120 = 500 ms, and a half lasts 1000 ms.
    restoreXml (makeStateXml ({ { "sync", "1" }, { "division", "7" }, { "rightDivision", "9" } }));
    EXPECT_EQ (processor.getCurrentDelayMilliseconds(), 500.0) << "1/4 at 120 BPM, before any block";
    EXPECT_EQ (processor.getCurrentRightDelayMilliseconds(), 1000.0) << "1/2 at 120 BPM";

    restoreXml (makeStateXml ({ { "sync", "0" }, { "delayMs", "1234" }, { "rightDelayMs", "55.5" } }));
    EXPECT_NEAR (processor.getCurrentDelayMilliseconds(), 1234.0, 1.0e-3);
    EXPECT_NEAR (processor.getCurrentRightDelayMilliseconds(), 55.5, 1.0e-3);

    TestPlayHead playHead;
    playHead.bpm = 90.0;
    processor.setPlayHead (&playHead);
    prepare();
    // prepare has read the play head's 90 BPM. The head is detached before the restore, so only
    // the remembered tempo can give 60000 / 90 ≈ 666.67 ms.
    processor.setPlayHead (nullptr);

    // The restore uses the tempo of the last block or prepare, and leaves that tempo alone.
    restoreXml (makeStateXml ({ { "sync", "1" }, { "division", "7" } }));
    EXPECT_NEAR (processor.getCurrentDelayMilliseconds(), 60000.0 / 90.0, 1.0e-9) << "1/4 at 90 BPM";
    EXPECT_EQ (processor.getTempoBpm(), 90.0);
}

TEST_F (ProcessorTest, NotANumberInTheStateFallsBackToTheDefault)
{
    const struct
    {
        const char* id;
        const char* value;
        float displaced;
        float expected;
    } cases[] {
        { "feedback", "nan", 0.9f, 0.38f },
        { "feedback", "NaN", 0.9f, 0.38f },
        { "delayMs", "-nan", 1500.0f, 375.0f },
        { "division", "nan", 0.0f, 5.0f },
        { "lowPass", "nan", 1000.0f, 8000.0f },
        { "width", "nan", 0.0f, 1.0f },
        { "outputGain", "nan", 6.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        setPlain (c.id, c.displaced);
        restoreXml (makeStateXml ({ { c.id, c.value } }));

        // getValue is the normalised value; it must be finite as well as the raw one.
        EXPECT_TRUE (std::isfinite (parameter (c.id).getValue())) << c.id << " from \"" << c.value << '"';
        EXPECT_NEAR (raw (c.id), c.expected, 1.0e-4f * std::max (1.0f, c.expected)) << c.id << " from \"" << c.value << '"';
    }

    EXPECT_TRUE (velmor::test::everyParameterIsInRange (processor));
}

TEST_F (ProcessorTest, OutOfRangeAndNonNumericValuesEndInsideTheRange)
{
    const struct
    {
        const char* id;
        const char* value;
        float expected;
    } cases[] {
        { "delayMs", "inf", 2000.0f },
        { "delayMs", "-inf", 1.0f },
        { "delayMs", "1e39", 2000.0f },
        { "delayMs", "1e300", 2000.0f },
        { "delayMs", "-5", 1.0f },
        { "delayMs", "abc", 1.0f },
        { "division", "99", 11.0f },
        { "division", "-4", 0.0f },
        { "division", "5.4", 5.0f },
        { "routing", "7", 2.0f },
        { "character", "-1e20", 0.0f },
        { "outputGain", "100", 12.0f },
        { "feedback", "1.5", 1.0f },
        { "modRate", "0", 0.05f },
    };

    for (const auto& c : cases)
    {
        restoreXml (makeStateXml ({ { c.id, c.value } }));
        EXPECT_NEAR (raw (c.id), c.expected, 1.0e-4f * std::max (1.0f, std::abs (c.expected))) << c.id << " from \"" << c.value << '"';
        EXPECT_TRUE (velmor::test::everyParameterIsInRange (processor)) << c.id << " from \"" << c.value << '"';
    }
}

TEST_F (ProcessorTest, StateThatLeftParametersOutSavesEveryValueItHolds)
{
    // A partial document, such as one from a version with fewer parameters: what it leaves
    // out takes the parameter's default, sync on included, and the next save must carry each
    // parameter's value, or a reload into an instance in another state would not give back
    // what this one holds.
    setPlain ({ { "sync", 0.0f }, { "mix", 0.8f } });
    restoreXml (R"(<PARAMETERS factoryPreset="0"><PARAM id="delayMs" value="100"/></PARAMETERS>)");
    ASSERT_EQ (raw ("sync"), 1.0f);
    ASSERT_NEAR (raw ("mix"), parameter ("mix").convertFrom0to1 (parameter ("mix").getDefaultValue()), 1.0e-6f);
    ASSERT_NEAR (raw ("delayMs"), 100.0f, 1.0e-4f);

    const auto saved = saveState();
    const auto xml = parseSavedState (saved);
    ASSERT_NE (xml, nullptr);

    for (const auto* id : parameterIDs)
    {
        const auto* param = findParam (*xml, id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_TRUE (param->hasAttribute ("value")) << id << " is saved without its value";

        if (param->hasAttribute ("value"))
        {
            EXPECT_NEAR (param->getDoubleAttribute ("value"), raw (id), 1.0e-4 * std::max (1.0f, raw (id))) << id;
        }
    }

    VelmorDelayAudioProcessor other;
    // other starts from preset 4, so a parameter that the save left out would reload with preset
    // 4's value and miss the comparison.
    other.applyFactoryPreset (4);
    other.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    for (const auto* id : parameterIDs)
        EXPECT_NEAR (other.parameters.getRawParameterValue (id)->load(), raw (id), 1.0e-5f * std::max (1.0f, raw (id)))
            << id << " reloads differently";
}

TEST_F (ProcessorTest, SavedStateCarriesTheLiveValueNotTheRestoredText)
{
    // A value text with a stray byte that is not UTF-8 ("0.\xb555"): read as a number it is
    // 0, which the range lifts to 0.05 Hz, the value modRate already holds. If the save writes
    // the restored text back instead of that value, the next reader may take it for 0.555.
    setPlain ("modRate", 0.05f);
    saveState();

    // The X is a marker. The byte after the leading zero and the point is replaced with 0xb5, and
    // makeStateBlockFromBytes frames the raw bytes as they are.
    auto text = makeStateXml ({ { "modRate", "0.X55" } }).toStdString();
    text[text.find ("0.X55") + 2] = '\xb5';

    restoreState (velmor::test::makeStateBlockFromBytes (text));
    // The restore itself must land on 0.05 Hz before the save is checked.
    ASSERT_NEAR (raw ("modRate"), 0.05f, 1.0e-6f);

    const auto saved = saveState();
    VelmorDelayAudioProcessor other;
    other.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    // A second instance must read 0.05 from the text this save wrote.
    EXPECT_NEAR (other.parameters.getRawParameterValue ("modRate")->load(), 0.05f, 1.0e-6f);
}

TEST_F (ProcessorTest, TextEndingPartWayThroughACharacterIsReadWithinTheBlock)
{
    // The last byte starts a multi-byte UTF-8 character that never comes. Reading it must not
    // run past the end of the text into whatever memory follows (AddressSanitizer reports it).
    const std::string head = R"(<PARAMETERS factoryPreset="3"><PARAM id="delayMs" value="1234"/>)";

    const struct
    {
        const char* what;
        std::string text;
    } cases[] {
        { "text ending on a two-byte lead", head + "x\xc1" },
        { "text ending on a three-byte lead", head + "x\xe2" },
        { "text ending after one of three bytes", head + "x\xe2\x82" },
        { "text ending on a four-byte lead", head + "x\xf0\x9f\x98" },
        { "text ending on a byte no character starts with", head + "x\xfd" },
        { "an attribute value ending on a lead", R"(<PARAMETERS factoryPreset="3"><PARAM id="delayMs" value="12)" + std::string ("\xe2") },
        { "a tag name ending on a lead", "<PARAMETERS\xc3" },
    };

    for (const auto& c : cases)
    {
        processor.applyFactoryPreset (0);
        restoreState (velmor::test::makeStateBlockFromBytes (c.text));

        // Only ranges and a valid program are checked; whether the document is restored at all is
        // left open.
        EXPECT_TRUE (velmor::test::everyParameterIsInRange (processor)) << c.what;
        EXPECT_TRUE (juce::isPositiveAndBelow (processor.getCurrentProgram(), 5)) << c.what;
    }
}

TEST_F (ProcessorTest, StateWithDoubledAttributesSavesWhatItRestored)
{
    // Not well-formed XML, but a damaged document may carry it: whichever value the parameter
    // takes, the next save must carry that same value, or a host's save and reload would not
    // give back what it had.
    const char* const documents[] {
        R"(<PARAMETERS factoryPreset="1"><PARAM id="sync" value="1" value="0"/><PARAM id="delayMs" value="100" value="200"/></PARAMETERS>)",
        R"(<PARAMETERS factoryPreset="1" factoryPreset="4"><PARAM id="bypass" value="0" value="1"/><PARAM id="mix" id="mix" value="0.9"/></PARAMETERS>)",
        R"(<PARAMETERS><PARAM id="delayMs" value="100"/><PARAM id="delayMs" value="200"/><PARAM id="sync" value="0"/><PARAM id="sync" value="1"/></PARAMETERS>)",
    };

    for (const auto* document : documents)
    {
        restoreXml (document);
        // These record what this document produced, whichever duplicate won. A fresh second
        // instance must reach the same values and program from the save.
        const auto restored = rawValues();
        const auto program = processor.getCurrentProgram();

        VelmorDelayAudioProcessor other;
        const auto saved = saveState();
        other.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

        // Within a float's rounding: JUCE skips a restored value that is approximately equal to
        // the one a parameter already holds.
        for (const auto* id : parameterIDs)
            EXPECT_NEAR (other.parameters.getRawParameterValue (id)->load(), restored.at (id), 1.0e-5f * std::max (1.0f, std::abs (restored.at (id))))
                << id << " after restoring " << document;

        EXPECT_EQ (other.getCurrentProgram(), program) << document;
    }
}

TEST_F (ProcessorTest, TextBetweenParametersDoesNotStopTheRestore)
{
    // A processing instruction followed by text once sent JUCE's reader round in circles.
    const char* const documents[] {
        R"(<PARAMETERS factoryPreset="3"><?b?>c<PARAM id="delayMs" value="1234"/></PARAMETERS>)",
        R"(<PARAMETERS factoryPreset="3">some text<PARAM id="delayMs" value="1234"/>more</PARAMETERS>)",
        R"(<PARAMETERS factoryPreset="3"><!-- a comment -->c<PARAM id="delayMs" value="1234"/></PARAMETERS>)",
    };

    for (const auto* document : documents)
    {
        processor.applyFactoryPreset (0);
        // Only checks that the restore returns with values in range and a valid program; the
        // delayMs value is not checked.
        restoreXml (document);
        EXPECT_TRUE (velmor::test::everyParameterIsInRange (processor)) << document;
        EXPECT_TRUE (juce::isPositiveAndBelow (processor.getCurrentProgram(), 5)) << document;
    }
}

TEST_F (ProcessorTest, UnknownContentOfARestoredStateIsKeptForTheNextSave)
{
    // savedBy is an attribute the processor does not read. Together with the futureKnob PARAM
    // below, it must pass through a restore and the next save unchanged.
    auto xml = juce::parseXML (makeStateXml ({}, { { "factoryPreset", "1" }, { "savedBy", "a later version" } }));
    ASSERT_NE (xml, nullptr);
    auto* future = xml->createNewChildElement ("PARAM");
    future->setAttribute ("id", "futureKnob");
    future->setAttribute ("value", 3.5);

    restoreXml (xml->toString());
    const auto saved = parseSavedState (saveState());
    ASSERT_NE (saved, nullptr);

    EXPECT_EQ (saved->getStringAttribute ("savedBy"), "a later version");
    EXPECT_EQ (saved->getIntAttribute ("factoryPreset"), 1);
    ASSERT_NE (findParam (*saved, "futureKnob"), nullptr);
    EXPECT_EQ (findParam (*saved, "futureKnob")->getDoubleAttribute ("value"), 3.5);
    // 19 children in all, the unknown PARAM among them.
    EXPECT_EQ (saved->getNumChildElements(), 19);
}
