/*
 * Pins the parameter layout to layoutTable: host order, IDs, names, labels, JUCE classes, ranges,
 * skews and defaults. It also checks the exact defaults in a saved state, text in both directions,
 * and how the two switches round stored values. Parameters are reached through the fixture's
 * parameter(), and the values the processor reads through raw().
 */
#include "ProcessorFixture.h"

#include <limits>

using velmor::test::parameterIDs;
using velmor::test::ProcessorTest;

namespace
{
enum class Kind
{
    floating,
    choice,
    toggle
};

// This is the step count a continuous parameter reports, INT_MAX, which is JUCE's default for a
// parameter with no steps.
constexpr int continuous = 2147483647;

// Each row gives the plain range (start, end, interval, skew), the plain default, the unit label
// and the step count that one parameter must report.
struct ParameterRow
{
    const char* id;
    Kind kind;
    const char* name;
    float start, end, interval, skew;
    float defaultValue;
    const char* label;
    int numSteps;
};

// Skews are ln 0.5 / ln ((centre - start) / (end - start)) in single precision: the centre of
// each skewed range sits at half travel.
const ParameterRow layoutTable[] {
    { "sync", Kind::toggle, "Sync", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, "", 2 },
    { "delayMs", Kind::floating, "Delay Time", 1.0f, 2000.0f, 0.1f, 0.33277199f, 375.0f, "ms", continuous },
    { "division", Kind::choice, "Note Division", 0.0f, 11.0f, 1.0f, 1.0f, 5.0f, "", 12 },
    { "rightDelayMs", Kind::floating, "Right Delay Time", 1.0f, 2000.0f, 0.1f, 0.33277199f, 500.0f, "ms", continuous },
    { "rightDivision", Kind::choice, "Right Note Division", 0.0f, 11.0f, 1.0f, 1.0f, 7.0f, "", 12 },
    { "feedback", Kind::floating, "Feedback", 0.0f, 1.0f, 0.001f, 1.0f, 0.38f, "%", continuous },
    { "mix", Kind::floating, "Mix", 0.0f, 1.0f, 0.001f, 1.0f, 0.42f, "%", continuous },
    { "highPass", Kind::floating, "High-Pass", 20.0f, 2000.0f, 1.0f, 0.28906482f, 120.0f, "Hz", continuous },
    { "lowPass", Kind::floating, "Low-Pass", 1000.0f, 20000.0f, 1.0f, 0.60133553f, 8000.0f, "Hz", continuous },
    { "modRate", Kind::floating, "Modulation Rate", 0.05f, 10.0f, 0.01f, 0.29509869f, 0.35f, "Hz", continuous },
    { "modDepth", Kind::floating, "Modulation Depth", 0.0f, 1.0f, 0.001f, 1.0f, 0.24f, "%", continuous },
    { "duck", Kind::floating, "Duck", 0.0f, 1.0f, 0.001f, 1.0f, 0.32f, "%", continuous },
    { "character", Kind::choice, "Character", 0.0f, 2.0f, 1.0f, 1.0f, 1.0f, "", 3 },
    { "characterAmount", Kind::floating, "Character Amount", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f, "%", continuous },
    { "routing", Kind::choice, "Routing", 0.0f, 2.0f, 1.0f, 1.0f, 0.0f, "", 3 },
    { "width", Kind::floating, "Stereo Width", 0.0f, 2.0f, 0.001f, 1.0f, 1.0f, "%", continuous },
    { "outputGain", Kind::floating, "Output Gain", -18.0f, 12.0f, 0.1f, 1.0f, 0.0f, "dB", continuous },
    { "bypass", Kind::toggle, "Bypass", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "", 2 },
};
} // namespace

// The rows must be in host order, because parameter i is checked against layoutTable[i]. The size
// is asserted first so that the 18-row table is never indexed past its end.
TEST_F (ProcessorTest, ListsEighteenParametersInHostOrderWithVersionHintOne)
{
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 18);

    for (int index = 0; index < list.size(); ++index)
    {
        const auto& row = layoutTable[index];
        // The ASSERT ends the test before a null pointer from a failed cast could be dereferenced.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (list[index]);
        ASSERT_NE (ranged, nullptr) << "parameter " << index;

        // This checks the fixture's shared ID list against the processor too, so the table, the
        // list and the plug-in cannot drift apart.
        EXPECT_EQ (ranged->paramID, parameterIDs[static_cast<size_t> (index)]) << "parameter " << index;
        EXPECT_EQ (ranged->paramID, row.id);
        EXPECT_EQ (ranged->getParameterIndex(), index) << row.id;
        EXPECT_EQ (ranged->getVersionHint(), 1) << row.id;
        EXPECT_EQ (ranged->getName (100), row.name) << row.id;
        EXPECT_EQ (ranged->getLabel(), row.label) << row.id;
        EXPECT_EQ (ranged->getNumSteps(), row.numSteps) << row.id;
        EXPECT_TRUE (ranged->isAutomatable()) << row.id;
        EXPECT_FALSE (ranged->isMetaParameter()) << row.id;
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter) << row.id;

        // The kind fixes the concrete JUCE class: float, choice or bool.
        switch (row.kind)
        {
            case Kind::floating:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr) << row.id;
                break;
            case Kind::choice:
                EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr) << row.id;
                break;
            case Kind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr) << row.id;
                break;
        }
    }
}

TEST_F (ProcessorTest, RangesStepsAndDefaultsFollowTheLayoutTable)
{
    for (const auto& row : layoutTable)
    {
        auto& p = parameter (row.id);
        const auto& range = p.getNormalisableRange();

        // Exact equality is used for the end points, and float equality for interval and skew,
        // which are derived values.
        EXPECT_EQ (range.start, row.start) << row.id;
        EXPECT_EQ (range.end, row.end) << row.id;
        EXPECT_FLOAT_EQ (range.interval, row.interval) << row.id;
        EXPECT_FLOAT_EQ (range.skew, row.skew) << row.id;
        EXPECT_FALSE (range.symmetricSkew) << row.id;

        // The tolerance is relative for large defaults: 8000 Hz allows 0.8, while 0.38 allows
        // 1e-4.
        const float tolerance = 1.0e-4f * std::max (1.0f, std::abs (row.defaultValue));
        // The default is checked two ways: through the normalised round trip, and as the raw value
        // the processor reads before anything is set.
        EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), row.defaultValue, tolerance) << row.id;
        EXPECT_NEAR (raw (row.id), row.defaultValue, tolerance) << row.id << " as the processor first reads it";
    }
}

TEST_F (ProcessorTest, AFreshInstanceHoldsAndSavesEveryDefaultExactly)
{
    // Not the default sent through the normalised range and back (375.0000305 ms), which put
    // the default echo between two samples.
    const auto block = saveState();
    // getXmlFromBinary returns null unless the block holds XML in JUCE's binary wrapper, so the
    // ASSERT also checks the state's format.
    const auto saved = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (saved, nullptr);

    // Exact equality here: the raw value and the saved "value" attribute of each child with a
    // matching "id" must both be the table default itself.
    for (const auto& row : layoutTable)
    {
        EXPECT_EQ (raw (row.id), row.defaultValue) << row.id;
        const auto* child = saved->getChildByAttribute ("id", row.id);
        ASSERT_NE (child, nullptr) << row.id;
        EXPECT_EQ (static_cast<float> (child->getDoubleAttribute ("value")), row.defaultValue) << row.id;
    }

    // Exact equality again, so any rounding between the stored defaults and the delay the
    // processor reports would fail here.
    EXPECT_EQ (processor.getCurrentDelayMilliseconds(), 375.0);
    EXPECT_EQ (processor.getCurrentRightDelayMilliseconds(), 500.0);
}

// Worked example for delayMs: (250 − 1) / 1999 ≈ 0.1246, and ln 0.5 / ln 0.1246 ≈ 0.3328, which is
// the table's skew. Both directions are checked, with relative tolerance on the plain side.
TEST_F (ProcessorTest, SkewedRangesHaveTheirCentreAtHalfTravel)
{
    const struct
    {
        const char* id;
        float centre;
    } cases[] {
        { "delayMs", 250.0f },
        { "rightDelayMs", 250.0f },
        { "highPass", 200.0f },
        { "lowPass", 7000.0f },
        { "modRate", 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto& range = parameter (c.id).getNormalisableRange();
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.centre, 1.0e-5f * c.centre) << c.id;
        EXPECT_NEAR (range.convertTo0to1 (c.centre), 0.5f, 1.0e-5f) << c.id;
    }
}

TEST_F (ProcessorTest, ValuesReadAsTheirHostTexts)
{
    const struct
    {
        const char* id;
        float plainValue;
        int maximumLength;
        const char* expected;
    } cases[] {
        { "feedback", 0.38f, 0, "38" },
        { "feedback", 0.125f, 0, "12" }, // 12.5 rounds to the even neighbour
        { "feedback", 0.386f, 0, "39" }, // rounded, not cut: 38.6
        { "feedback", 0.875f, 0, "88" }, // 87.5 (just above after the step): up, not cut
        { "mix", 0.625f, 0, "62" },      // 62.5: to the even neighbour, not up
        { "duck", 0.999f, 0, "100" },
        { "width", 0.004f, 0, "0" }, // 0.4
        { "mix", 1.0f, 0, "100" },
        { "mix", 1.0f, 2, "100" }, // a percentage is never cut short
        { "width", 2.0f, 0, "200" },
        { "width", 1.0f, 0, "100" },
        { "width", 0.0f, 0, "0" },
        { "delayMs", 1.0f, 0, "1.0" },
        { "delayMs", 375.0f, 0, "375.0" },
        { "delayMs", 2000.0f, 0, "2000.0" },
        { "rightDelayMs", 523.5f, 0, "523.5" },
        { "highPass", 20.0f, 0, "20" },
        { "lowPass", 8000.0f, 0, "8000" },
        { "modRate", 10.0f, 0, "10.00" },
        { "modRate", 0.35f, 0, "0.35" },
        { "outputGain", -18.0f, 0, "-18.0" },
        { "outputGain", 0.0f, 0, "0.0" },
        { "division", 5.0f, 0, "1/8 D" },
        { "division", 6.0f, 0, "1/4 T" },
        { "rightDivision", 0.0f, 0, "1/32" },
        { "rightDivision", 11.0f, 0, "1/1" },
        { "character", 2.0f, 0, "LoFi" },
        { "routing", 2.0f, 0, "Ping-Pong" },
        { "sync", 1.0f, 0, "On" },
        { "bypass", 0.0f, 0, "Off" },
    };

    // Each case goes plain → normalised → text, so snapping to the interval happens before
    // formatting. Percent parameters print plain × 100, so 0.38 reads "38". delayMs and outputGain
    // keep one decimal, modRate two, and the filters none.
    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plainValue), c.maximumLength), c.expected)
            << c.id << " at " << c.plainValue << " with maximum length " << c.maximumLength;
    }

    // The choice order is the stored index, so division's default of 5 reads "1/8 D" and
    // rightDivision's 11 reads "1/1".
    const juce::StringArray divisions { "1/32", "1/16 T", "1/16", "1/8 T", "1/8", "1/8 D",
                                        "1/4 T", "1/4", "1/4 D", "1/2", "1/2 D", "1/1" };

    for (const char* id : { "division", "rightDivision" })
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter (id)).choices, divisions) << id;

    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter ("character")).choices,
               juce::StringArray ({ "Clean", "Tape", "LoFi" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter ("routing")).choices,
               juce::StringArray ({ "Stereo", "Dual", "Ping-Pong" }));
}

// Typed text is parsed into the plain range and clamped: width "250" gives 2.0 and outputGain
// "-30" gives −18. Unparsable or empty text lands on the range start, 0.0 for feedback, and
// delayMs "0" clamps to 1.
TEST_F (ProcessorTest, TypedTextsSetTheValueTheyNameWithinTheRange)
{
    const struct
    {
        const char* id;
        const char* typed;
        float expected;
    } cases[] {
        { "feedback", "38", 0.38f },
        { "feedback", "38%", 0.38f },
        { "feedback", "38 %", 0.38f },
        { "feedback", "  38", 0.38f },
        { "feedback", "abc", 0.0f },
        { "feedback", "", 0.0f },
        { "mix", "1e2", 1.0f },
        { "width", "150", 1.5f },
        { "width", "250", 2.0f },
        { "width", "-5", 0.0f },
        { "delayMs", "375 ms", 375.0f },
        { "delayMs", "0", 1.0f },
        { "outputGain", "-30", -18.0f },
        { "modRate", "1", 1.0f },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (c.id);
        // The tolerance scales with the expected value, with a floor of 1e-5 for small values.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.typed)), c.expected, 1.0e-5f * std::max (1.0f, std::abs (c.expected)))
            << c.id << " typed as \"" << c.typed << '"';
    }
}

// Stored values round at 0.5, so 0.4999 reads 0 and 0.5 reads 1. NaN reads as off.
TEST_F (ProcessorTest, SwitchesReadBackAsExactlyZeroOrOne)
{
    const struct
    {
        float stored;
        float expected;
    } cases[] {
        { 0.0f, 0.0f },
        { 0.3f, 0.0f },
        { 0.4999f, 0.0f },
        { 0.5f, 1.0f },
        { 0.7f, 1.0f },
        { 1.0f, 1.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };

    for (const char* id : { "sync", "bypass" })
    {
        auto& p = parameter (id);

        for (const auto& c : cases)
        {
            // setValue stores without notifying anyone, which shows what getValue itself does with
            // the stored number.
            p.setValue (c.stored);
            EXPECT_EQ (p.getValue(), c.expected) << id << " stored as " << c.stored;

            // The raw value the processor and the saved state read must be a clean 0 or 1 too.
            p.setValueNotifyingHost (1.0f - c.expected);
            // Setting the opposite value first means this call always changes the switch, so the
            // raw value cannot be left over from the previous case.
            p.setValueNotifyingHost (c.stored);
            EXPECT_EQ (raw (id), c.expected) << id << " set by the host to " << c.stored;
        }
    }
}
