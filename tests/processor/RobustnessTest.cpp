/*
 * Stresses the delay processor with damaged state blocks and hostile audio conditions, and checks
 * that it stays usable. StateFuzzer takes blocks saved from the five factory presets and derives
 * thirteen kinds of damage from them. Some kinds work on the bytes of the block; others work on
 * the XML text that makeStateBlock wraps. Its fixed-seed generator makes every run produce the
 * same cases. The first test feeds those cases to the fixture's processor and checks parameter
 * ranges, the delay, program and tail caches, a save-and-reload into a second instance and, now
 * and then, finite audio. The other tests restore a very deeply nested document in a child
 * process, push non-finite and huge samples through every character and routing, and run every
 * sample rate with changing blocks, tempos and presets.
 */
#include "ProcessorFixture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using velmor::test::everyParameterIsInRange;
using velmor::test::makeStateBlock;
using velmor::test::makeStateXml;
using velmor::test::parameterIDs;
using velmor::test::ProcessorTest;
using velmor::test::TestPlayHead;

namespace
{
// Values a damaged or hostile document might carry, as text, the way they arrive from XML.
const char* const hostileValues[] {
    "nan",
    "NaN",
    "-nan",
    "inf",
    "-inf",
    "INF",
    "Infinity",
    "1e39",
    "-1e39",
    "1e308",
    "-1e308",
    "1e-320",
    "-0",
    "0",
    "1",
    "0.5",
    "99999999999999999999",
    "-2147483649",
    "2147483648",
    "abc",
    "",
    " ",
    "0x1F",
    "1,5",
    "base64:AAAA",
    "  12  ",
    "1e",
    "--5",
    "+-3",
    "5.5",
    "11.5",
    "0.4999999",
    "1.0000001",
};

// Derives damaged state blocks from a set of valid ones. make picks the kind of damage. The
// byte-level kinds copy one of the bases and alter it; the text kinds build a document and wrap it
// with makeStateBlock. Every choice comes from one seeded generator, so the n-th call gives the
// same block on every run, as long as the calls keep their order.
class StateFuzzer
{
public:
    // The vector must hold at least one block, and each block at least nine bytes. flipBits,
    // wrongMagic, setLength and oddLengthField index into a copy without checking its size.
    explicit StateFuzzer (std::vector<juce::MemoryBlock> validBlocks) :
        bases (std::move (validBlocks))
    {
    }

    // Number of damage kinds. make and kindName take 0 to numKinds - 1, and the first test cycles
    // the case number through them.
    static constexpr int numKinds = 13;

    // Defined for kind 0 to numKinds - 1, in the same order as the cases of make, so a failure
    // message names the damage that was applied.
    static const char* kindName (int kind)
    {
        static const char* const names[numKinds] {
            "bit flips", "truncation", "inserted bytes", "wrong magic", "odd length field", "not XML",
            "hostile values", "unknown and missing PARAMs", "deep nesting", "duplicated PARAMs",
            "random bytes", "random bytes behind the magic", "damaged XML text"
        };
        return names[kind];
    }

    // Kinds 0 to 4 and 11 damage the binary block itself. Kinds 5 to 9 and 12 frame bad text in a
    // well-formed block. Kind 10 is bytes with no structure at all. Any kind above 11 falls into
    // the damaged-text default.
    juce::MemoryBlock make (int kind)
    {
        switch (kind)
        {
            case 0:
                return flipBits();
            case 1:
                return truncate();
            case 2:
                return insertBytes();
            case 3:
                return wrongMagic();
            case 4:
                return oddLengthField();
            case 5:
                // Printable text of 0 to 199 characters in an intact frame, so only the XML reader
                // sees the damage.
                return makeStateBlock (randomText (random.nextInt (200)));
            case 6:
                return makeStateBlock (hostileDocument());
            case 7:
                return makeStateBlock (unknownAndMissingDocument());
            case 8:
                return makeStateBlock (deeplyNestedDocument());
            case 9:
                return makeStateBlock (duplicatedDocument());
            case 10:
                return randomBytes (random.nextInt (600));
            case 11:
                return randomBytesBehindMagic();
            default:
                return makeStateBlock (damagedText());
        }
    }

private:
    // Picks one base uniformly. The reference points into bases, so each damaging method copies it
    // with auto before changing anything.
    const juce::MemoryBlock& anyBase() { return bases[static_cast<size_t> (random.nextInt (static_cast<int> (bases.size())))]; }

    std::uint8_t* bytesOf (juce::MemoryBlock& block) { return static_cast<std::uint8_t*> (block.getData()); }

    const char* anyHostileValue() { return hostileValues[random.nextInt (static_cast<int> (std::size (hostileValues)))]; }

    const char* anyID() { return parameterIDs[static_cast<size_t> (random.nextInt (static_cast<int> (parameterIDs.size())))]; }

    // Writes length little-endian into bytes 4 to 7, the length field of a state block. For
    // example, 0x12345678 becomes 78 56 34 12. The block must hold at least eight bytes.
    void setLength (juce::MemoryBlock& block, std::uint32_t length)
    {
        for (size_t i = 0; i < 4; ++i)
            bytesOf (block)[4 + i] = static_cast<std::uint8_t> (length >> (8 * i));
    }

    // Makes one to eight flips, each toggling a single bit at a random offset. Two flips may land
    // on the same bit and cancel, so the result can equal the base.
    juce::MemoryBlock flipBits()
    {
        auto block = anyBase();

        for (int flips = 1 + random.nextInt (8); --flips >= 0;)
            bytesOf (block)[random.nextInt (static_cast<int> (block.getSize()))] ^= static_cast<std::uint8_t> (1 << random.nextInt (8));

        return block;
    }

    // Keeps a prefix of 0 to size bytes inclusive. An empty block, a cut inside the header and the
    // untouched base are all possible outcomes.
    juce::MemoryBlock truncate()
    {
        const auto& base = anyBase();
        return juce::MemoryBlock (base.getData(), static_cast<size_t> (random.nextInt (static_cast<int> (base.getSize()) + 1)));
    }

    // Inserts one to sixteen random bytes, never more than the local array holds, at any offset
    // from 0 to the end. The bytes can land before the magic, inside the length field, in the text
    // or after the closing zero.
    juce::MemoryBlock insertBytes()
    {
        auto block = anyBase();
        std::uint8_t inserted[16];
        const int count = 1 + random.nextInt (16);

        for (int i = 0; i < count; ++i)
            inserted[i] = static_cast<std::uint8_t> (random.nextInt (256));

        block.insert (inserted, static_cast<size_t> (count), static_cast<size_t> (random.nextInt (static_cast<int> (block.getSize()) + 1)));
        return block;
    }

    // XOR with 1 to 255 is never zero, so exactly one of the four magic bytes always changes.
    juce::MemoryBlock wrongMagic()
    {
        auto block = anyBase();
        bytesOf (block)[random.nextInt (4)] ^= static_cast<std::uint8_t> (1 + random.nextInt (255));
        return block;
    }

    // A saved block is 4 magic bytes, 4 length bytes, the text and one zero byte, so size - 9 is
    // the true text length. The choices mix extremes that read as zero, tiny, negative or huge,
    // off-by-one values, half, double and one arbitrary value. For example, a 509-byte block gives
    // actual 500 and the near choices 501, 499, 250 and 1000.
    juce::MemoryBlock oddLengthField()
    {
        auto block = anyBase();
        const auto actual = static_cast<std::uint32_t> (block.getSize() - 9);
        const std::uint32_t choices[] { 0u, 1u, 0xffffffffu, 0x80000000u, 0x7fffffffu, actual + 1u, actual - 1u,
                                        actual / 2u, actual * 2u, static_cast<std::uint32_t> (random.nextInt()) };
        setLength (block, choices[random.nextInt (static_cast<int> (std::size (choices)))]);
        return block;
    }

    // Uses characters 32 to 126, the printable ASCII range. The text can hold XML punctuation such
    // as angle brackets and quotes, but no control bytes.
    juce::String randomText (int length)
    {
        juce::String text;

        for (int i = 0; i < length; ++i)
            text << juce::String::charToString (static_cast<juce::juce_wchar> (32 + random.nextInt (95)));

        return text;
    }

    // Values are keyed by ID, so an ID drawn twice keeps its last value and each ID appears at
    // most once. About half the values come from hostileValues; the rest are finite numbers
    // between -20000 and 20000. The root's factoryPreset is left out half the time, and is
    // otherwise hostile text or any int.
    juce::String hostileDocument()
    {
        std::map<juce::String, juce::String> values;

        for (int count = 1 + random.nextInt (18); --count >= 0;)
            values[anyID()] = random.nextBool() ? anyHostileValue() : juce::String (random.nextDouble() * 40000.0 - 20000.0);

        std::map<juce::String, juce::String> root;

        if (random.nextBool())
            root["factoryPreset"] = random.nextBool() ? anyHostileValue() : juce::String (random.nextInt());

        return makeStateXml (values, root);
    }

    // Starts from makeStateXml's document with no explicit values and removes up to 18 random
    // children, stopping early once none are left. It then appends up to five PARAM or SOMETHING
    // elements. Each has an unknown id, a known ID in upper case, a known ID or no id, and half of
    // them get a hostile value.
    juce::String unknownAndMissingDocument()
    {
        auto xml = juce::parseXML (makeStateXml ({}));

        for (int removals = random.nextInt (19); --removals >= 0 && xml->getNumChildElements() > 0;)
            xml->removeChildElement (xml->getChildElement (random.nextInt (xml->getNumChildElements())), true);

        for (int additions = random.nextInt (6); --additions >= 0;)
        {
            auto* child = xml->createNewChildElement (random.nextBool() ? "PARAM" : "SOMETHING");

            switch (random.nextInt (4))
            {
                case 0:
                    child->setAttribute ("id", "unknownKnob");
                    break;
                case 1:
                    child->setAttribute ("id", juce::String (anyID()).toUpperCase());
                    break;
                case 2:
                    child->setAttribute ("id", anyID());
                    break; // known id, possibly no value
                default:
                    break; // no id at all
            }

            if (random.nextBool())
                child->setAttribute ("value", anyHostileValue());
        }

        return xml->toString();
    }

    juce::String deeplyNestedDocument()
    {
        // Seeding one PARAM guarantees the root has a child, so the next line always has one to
        // pick.
        auto xml = juce::parseXML (makeStateXml ({ { anyID(), anyHostileValue() } }));
        auto* parent = xml->getChildElement (random.nextInt (xml->getNumChildElements()));

        // Builds a chain 1 to 300 levels deep, each element a child of the one before. About half
        // the levels carry a known id and a hostile value, so PARAM-like elements appear below the
        // top level.
        for (int depth = 1 + random.nextInt (300); --depth >= 0;)
        {
            parent = parent->createNewChildElement (random.nextBool() ? "PARAM" : "N");

            if (random.nextBool())
            {
                parent->setAttribute ("id", anyID());
                parent->setAttribute ("value", anyHostileValue());
            }
        }

        return xml->toString();
    }

    // Appends 1 to 30 PARAM elements after the document's own. IDs are drawn with repetition, so
    // one ID can carry several conflicting hostile values.
    juce::String duplicatedDocument()
    {
        auto xml = juce::parseXML (makeStateXml ({}));

        for (int copies = 1 + random.nextInt (30); --copies >= 0;)
        {
            auto* child = xml->createNewChildElement ("PARAM");
            child->setAttribute ("id", anyID());
            child->setAttribute ("value", anyHostileValue());
        }

        return xml->toString();
    }

    // Size 0 gives an empty block; any other size is filled from the seeded generator.
    juce::MemoryBlock randomBytes (int size)
    {
        juce::MemoryBlock block (static_cast<size_t> (size));
        random.fillBitsRandomly (block.getData(), block.getSize());
        return block;
    }

    // Makes at least nine bytes, so a header and a closing byte fit, with the magic number of a
    // saved block in front. Half the time the length field says size - 8, one more than a saved
    // block of that size carries, so the text seems to run over the final byte. Otherwise the
    // length bytes stay random.
    juce::MemoryBlock randomBytesBehindMagic()
    {
        auto block = randomBytes (9 + random.nextInt (600));
        const std::uint8_t magic[] { 0x56, 0x43, 0x32, 0x21 };
        std::memcpy (block.getData(), magic, 4);

        if (random.nextBool())
            setLength (block, static_cast<std::uint32_t> (block.getSize() - 8));

        return block;
    }

    // Starts from a small well-formed document and applies one to six edits at random offsets. An
    // edit swaps in one punctuation character, NUL or 0xff; inserts a processing instruction,
    // comment, CDATA section, bare text or entity, some cut short; or doubles an attribute. Each
    // edit works on the text the earlier ones left.
    juce::String damagedText()
    {
        auto text = makeStateXml ({ { anyID(), anyHostileValue() } }, { { "factoryPreset", "2" } });
        const char damage[] { '<', '>', '"', '/', '=', '&', ' ', '\0', 'x', '\xff' };
        const char* const insertions[] { "<?p?>x", "<?p", "<!-- c -->x", "<![CDATA[x]]>", "text", "&amp;", "&#0;", "&bogus;" };

        for (int edits = 1 + random.nextInt (6); --edits >= 0;)
        {
            const int at = random.nextInt (text.length());

            switch (random.nextInt (3))
            {
                case 0:
                    // The cast through unsigned char keeps 0xff as character 255. A plain char may
                    // be signed and would widen to a negative value.
                    text = text.replaceSection (at, 1, juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (damage[random.nextInt (10)]))));
                    break;
                case 1:
                    text = text.replaceSection (at, 0, insertions[random.nextInt (static_cast<int> (std::size (insertions)))]);
                    break;
                default:
                {
                    // The same attribute twice in one element.
                    const auto attribute = random.nextBool() ? juce::String (" value=\"") + anyHostileValue() + "\""
                                                             : juce::String (" id=\"") + anyID() + "\"";
                    // The first slash at or after the position either ends a self-closing element
                    // or starts an end tag, and the attribute goes just before it. indexOfChar
                    // gives -1 when no slash is left; the check skips that case and position 0.
                    const int tagEnd = text.indexOfChar (at, '/');

                    if (tagEnd > 0)
                        text = text.replaceSection (tagEnd, 0, attribute);

                    break;
                }
            }
        }

        return text;
    }

    // Blocks the damage is derived from. The methods copy them before any change, so they stay
    // valid for the whole run.
    std::vector<juce::MemoryBlock> bases;
    // A fixed seed makes each run produce the same cases, so a failure reported by case number
    // reproduces.
    juce::Random random { 0x5eedf00d };
};

/** What a failing case looked like, for the failure message. */
std::string preview (const juce::MemoryBlock& block)
{
    // A block of eight bytes or fewer holds no text, so it is shown as base64. Longer blocks show
    // up to 600 bytes from offset 8 as UTF-8, whatever the length field says.
    if (block.getSize() <= 8)
        return block.toBase64Encoding().toStdString();

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                              static_cast<int> (std::min<size_t> (block.getSize() - 8, 600)));
    return text.toStdString();
}

::testing::AssertionResult everythingIsFinite (const juce::AudioBuffer<float>& buffer)
{
    // Stops at the first non-finite sample and reports its channel, index and value.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return ::testing::AssertionFailure() << "sample " << i << " of channel " << channel << " is " << buffer.getSample (channel, i);

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult cachesAreSane (VelmorDelayAudioProcessor& processor)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, also
    // fails. The bounds are delays of 1 to 16000 ms, programs 0 to 4, and a tail above 0 and at
    // most 600 s.
    for (const double milliseconds : { processor.getCurrentDelayMilliseconds(), processor.getCurrentRightDelayMilliseconds() })
        if (! (milliseconds >= 1.0 && milliseconds <= 16000.0))
            return ::testing::AssertionFailure() << "a delay time of " << milliseconds << " ms";

    if (! juce::isPositiveAndBelow (processor.getCurrentProgram(), 5))
        return ::testing::AssertionFailure() << "program " << processor.getCurrentProgram();

    const auto tail = processor.getTailLengthSeconds();

    if (! (tail > 0.0 && tail <= 600.0))
        return ::testing::AssertionFailure() << "a tail of " << tail << " s";

    return ::testing::AssertionSuccess();
}

// Fills each sample with uniform noise in [-level, level), since nextFloat lies in [0, 1).
void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float level = 1.0f)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, level * (2.0f * random.nextFloat() - 1.0f));
}
} // namespace

//==============================================================================
TEST_F (ProcessorTest, DamagedOrHostileStateNeverLeavesAParameterOutOfRange)
{
    // Each base block is the saved state of one factory preset, 0 to 4, so byte-level damage
    // starts from real saved blocks.
    prepare();

    std::vector<juce::MemoryBlock> validBlocks;

    for (int preset = 0; preset < 5; ++preset)
    {
        processor.applyFactoryPreset (preset);
        validBlocks.push_back (saveState());
    }

    StateFuzzer fuzzer (validBlocks);
    // This generator drives the noise and the periodic resets. It is separate from the fuzzer's
    // own, so the sequence of cases does not depend on how often audio runs.
    juce::Random random (0xa0d10);

    // Whatever a restore made of the damage, saving it and loading that into another instance
    // must give the same values: that is all a host relies on when it saves and reloads.
    VelmorDelayAudioProcessor mirror;
    // Round-trip mismatches are counted, and only the first is described, in the message at the
    // end.
    int roundTripFailures = 0;
    std::ostringstream firstRoundTripFailure;

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // 6000 = 13 × 461 + 7, so kinds 0 to 6 run 462 times each and kinds 7 to 12 run 461 times
    // each.
    constexpr int numCases = 6000;

    for (int caseNumber = 0; caseNumber < numCases; ++caseNumber)
    {
        const int kind = caseNumber % StateFuzzer::numKinds;
        const auto block = fuzzer.make (kind);

        // The processor is not reset between cases. Each restore lands on whatever the previous
        // case left, except after the periodic reset below.
        restoreState (block);

        // An ASSERT ends the test at the first failure, naming the case, its kind and the block's
        // text, so the case can be rebuilt.
        ASSERT_TRUE (everyParameterIsInRange (processor)) << "case " << caseNumber << ", " << StateFuzzer::kindName (kind) << ": " << preview (block);
        ASSERT_TRUE (cachesAreSane (processor)) << "case " << caseNumber << ", " << StateFuzzer::kindName (kind) << ": " << preview (block);

        // Within a float's rounding: JUCE leaves a fresh parameter at its unsnapped default
        // (375.00003 ms) and skips a restored value that is approximately equal to it. A
        // mismatch is tallied rather than fatal, so the range checks still see every case.
        const auto saved = saveState();
        // The mirror keeps its state from case to case, so each reload lands on the previous
        // reload rather than on defaults.
        mirror.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

        for (const auto* id : parameterIDs)
        {
            const float reloaded = mirror.parameters.getRawParameterValue (id)->load();

            // The tolerance is relative, 1e-5 with a floor of 1. At 375 ms the allowance is
            // 0.00375, which covers the 375.00003 default; near zero it is 0.00001 absolute.
            if (std::abs (reloaded - raw (id)) > 1.0e-5f * std::max (1.0f, std::abs (raw (id))))
            {
                if (roundTripFailures++ == 0)
                    firstRoundTripFailure << id << " is " << raw (id) << " but reloads as " << reloaded << " after case "
                                          << caseNumber << ", " << StateFuzzer::kindName (kind) << ": " << preview (block);
                // One mismatched ID is enough, so a case counts once however many IDs differ.
                break;
            }
        }

        // The program index, unlike the parameter values, must match exactly.
        ASSERT_EQ (mirror.getCurrentProgram(), processor.getCurrentProgram()) << "case " << caseNumber;

        // Every 25th case (0, 25, 50 and so on) also runs one block of full-scale noise, so a
        // state that restores in range but breaks the audio still fails.
        if (caseNumber % 25 == 0)
        {
            fillWithNoise (buffer, random);
            processor.processBlock (buffer, midi);
            ASSERT_TRUE (everythingIsFinite (buffer)) << "after case " << caseNumber << ", " << StateFuzzer::kindName (kind);
        }

        // Now and then start again from a sound state, so damage does not only pile up.
        if (caseNumber % 100 == 99)
            restoreState (validBlocks[static_cast<size_t> (random.nextInt (5))]);
    }

    // Non-fatal, so the preset round trip below still runs.
    EXPECT_EQ (roundTripFailures, 0) << "cases whose saved state reloads differently; the first: " << firstRoundTripFailure.str();

    // The processor must still round-trip its own state after all that.
    processor.applyFactoryPreset (4);
    const auto saved = saveState();
    // Switching to preset 0 first means the restore must move the program and values back. The
    // expectations are preset 4's program and its feedback of 0.64.
    processor.applyFactoryPreset (0);
    restoreState (saved);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_NEAR (raw ("feedback"), 0.64f, 1.0e-6f);
}

// JUCE's XML reader recurses once per level of nesting, so nesting alone can use up the stack
// of the thread that restores the state. A host document of a few hundred kilobytes must not
// take the host down with it. The restore runs in a child process, so a crash fails this test
// alone.
TEST_F (ProcessorTest, DeeplyNestedStateDoesNotCrash)
{
#if defined(__SANITIZE_THREAD__)
    // This is about one thread's stack, not about races; under ThreadSanitizer a reader without
    // a depth limit does not overflow but runs for many minutes in gigabytes of memory.
    GTEST_SKIP() << "single-threaded crash test, left to the other builds";
#endif

    // The threadsafe style re-runs the test binary in the child up to this statement, instead of
    // forking the running process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Each level adds the 3-byte open tag and the 4-byte close tag, so 50000 levels add 350000
    // bytes.
    constexpr int depth = 50000; // about 350 kB of text
    juce::String text ("<PARAMETERS factoryPreset=\"3\"><PARAM id=\"sync\" value=\"0\"/>");
    text << juce::String::repeatedString ("<N>", depth) << juce::String::repeatedString ("</N>", depth) << "</PARAMETERS>";
    const auto block = makeStateBlock (text);

    // The child exits with 0 only if the restore returned and left every parameter in range, and
    // with 1 if a range is wrong. A crash from stack exhaustion matches neither. The empty pattern
    // accepts any output on stderr.
    EXPECT_EXIT (
        {
            restoreState (block);
            std::exit (everyParameterIsInRange (processor) ? 0 : 1);
        },
        ::testing::ExitedWithCode (0),
        "");
}

TEST_F (ProcessorTest, NonFiniteAndHugeInputComesOutFinite)
{
    // Samples that appear among ordinary noise: NaN, both infinities, huge finite values, the
    // largest float and the smallest subnormal.
    const float poison[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f,
                           std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min() };

    prepare();
    juce::Random random (0xdead);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int character = 0; character < velmor::Character::count; ++character)
    {
        for (int routing = 0; routing < velmor::Routing::count; ++routing)
        {
            // Every character and routing pair runs with feedback at 1, mix at 0.8 and full
            // modulation depth, so whatever enters the delay line keeps coming back.
            setPlain ({ { "character", static_cast<float> (character) }, { "routing", static_cast<float> (routing) }, { "feedback", 1.0f }, { "mix", 0.8f }, { "modDepth", 1.0f } });

            for (int block = 0; block < 8; ++block)
            {
                fillWithNoise (buffer, random);

                // Twenty poison samples per block overwrite the noise at random channels and
                // indices. Positions can repeat, so fewer may remain.
                for (int hits = 0; hits < 20; ++hits)
                    buffer.setSample (random.nextInt (2), random.nextInt (512), poison[random.nextInt (static_cast<int> (std::size (poison)))]);

                processor.processBlock (buffer, midi);

                ASSERT_TRUE (everythingIsFinite (buffer)) << "character " << character << ", routing " << routing << ", block " << block;

                // The level meters must stay finite too, not only the output samples.
                for (const auto* meter : { &processor.inputMeterLeft, &processor.inputMeterRight, &processor.outputMeterLeft, &processor.outputMeterRight })
                    ASSERT_TRUE (std::isfinite (meter->load()));
            }
        }
    }
}

TEST_F (ProcessorTest, AnySampleRateAndChangingBlockSizesProcessSafely)
{
    TestPlayHead playHead;
    // Tempo comes from this play head. It lives on the stack, so the pointer is cleared at the end
    // of the test.
    processor.setPlayHead (&playHead);

    const double sampleRates[] { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
    // Includes 0, NaN and values far outside musical use, which the tempo-dependent delay times
    // must survive.
    const double tempos[] { 120.0, 20.0, 999.0, 5.0, 1500.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 87.3 };
    const int maximumBlockSizes[] { 8192, 1, 37, 512 };

    juce::Random random (0xb10c5);
    juce::MidiBuffer midi;
    int step = 0;

    for (const double rate : sampleRates)
    {
        const int maximumBlockSize = maximumBlockSizes[step % 4];
        // step counts blocks over all rates, 40 per rate, so it is 40·k at the start of rate k.
        // 40·k % 3 == 2 for k = 2, 5 and 8, which gives mono at 22050, 48000 and 176400 Hz.
        const auto channels = step % 3 == 2 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        prepare (rate, maximumBlockSize, channels);

        // Storage is allocated once per rate at the maximum block size. Each block below views its
        // first numSamples samples without allocating.
        juce::AudioBuffer<float> storage (channels.size(), maximumBlockSize);

        for (int block = 0; block < 40; ++block, ++step)
        {
            // Between blocks, as a host and a user would: automation, presets, bypass, tempo.
            switch (random.nextInt (4))
            {
                case 0:
                    for (int changes = 1 + random.nextInt (5); --changes >= 0;)
                        processor.getParameters()[random.nextInt (18)]->setValueNotifyingHost (random.nextFloat());
                    break;
                case 1:
                    processor.applyFactoryPreset (random.nextInt (5));
                    break;
                case 2:
                    setPlain ("bypass", raw ("bypass") > 0.5f ? 0.0f : 1.0f);
                    break;
                default:
                    playHead.bpm = tempos[random.nextInt (static_cast<int> (std::size (tempos)))];
                    break;
            }

            // The first block of each rate uses the full size that prepare announced; later blocks
            // pick 1 up to the maximum.
            const int numSamples = block == 0 ? maximumBlockSize : 1 + random.nextInt (maximumBlockSize);
            juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), storage.getNumChannels(), numSamples);
            fillWithNoise (buffer, random);

            processor.processBlock (buffer, midi);

            ASSERT_TRUE (everythingIsFinite (buffer)) << rate << " Hz, block " << block << " of " << numSamples << " samples";
            ASSERT_TRUE (std::isfinite (processor.outputMeterLeft.load()) && std::isfinite (processor.outputMeterRight.load()));
            ASSERT_TRUE (cachesAreSane (processor)) << rate << " Hz, block " << block;
        }
    }

    processor.setPlayHead (nullptr);
}
