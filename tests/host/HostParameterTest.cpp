// The parameter list a VST3 host sees: order, ids, names, labels, defaults, steps and flags,
// and the text forms going both ways through the host's string calls.

#include "HostHarness.h"

using namespace velmor::host::test;

namespace
{
using HostParameters = HostHarnessTest;

/** Where value sits between start and end, for a range whose centre maps to 0.5 (skew computed
    in single precision, as the plug-in's ranges do). */
float skewedPosition (float start, float end, float centre, float value)
{
    // p is the centre's fraction of the range, and skew = log 0.5 / log p makes p^skew exactly
    // 0.5, so value == centre maps to the middle. For Delay Time (1 to 2000, centre 250), p =
    // 249/1999 ≈ 0.125 and skew ≈ 0.33. The 375 ms default then lands near 0.57.
    const auto skew = std::log (0.5f) / std::log ((centre - start) / (end - start));
    return std::pow ((value - start) / (end - start), skew);
}

// Each row describes one plug-in parameter as a fresh instance should report it. The default's
// normalised value and text are checked against both the reported default and the current value.
struct ParameterRow
{
    const char* id;
    const char* name;
    const char* label;
    float defaultValue; // normalised
    const char* defaultText;
    int steps;
};

// This is the largest 32-bit int, the steps figure expected for continuous parameters. Any row
// with a different count is expected to be reported as discrete.
constexpr int continuous = 2147483647;

const std::vector<ParameterRow>& expectedParameters()
{
    // Row order is host index order, since row i is compared with list entry i. Divisions sit at
    // index / 11, so 5/11 is "1/8 D" and 7/11 is "1/4". Output Gain spans -18 to 12 dB, so 0.6 is
    // -18 + 0.6 × 30 = 0.0 dB.
    static const std::vector<ParameterRow> rows {
        { "sync", "Sync", "", 1.0f, "On", 2 },
        { "delayMs", "Delay Time", "ms", skewedPosition (1.0f, 2000.0f, 250.0f, 375.0f), "375.0", continuous },
        { "division", "Note Division", "", 5.0f / 11.0f, "1/8 D", 12 },
        { "rightDelayMs", "Right Delay Time", "ms", skewedPosition (1.0f, 2000.0f, 250.0f, 500.0f), "500.0", continuous },
        { "rightDivision", "Right Note Division", "", 7.0f / 11.0f, "1/4", 12 },
        { "feedback", "Feedback", "%", 0.38f, "38", continuous },
        { "mix", "Mix", "%", 0.42f, "42", continuous },
        { "highPass", "High-Pass", "Hz", skewedPosition (20.0f, 2000.0f, 200.0f, 120.0f), "120", continuous },
        { "lowPass", "Low-Pass", "Hz", skewedPosition (1000.0f, 20000.0f, 7000.0f, 8000.0f), "8000", continuous },
        { "modRate", "Modulation Rate", "Hz", skewedPosition (0.05f, 10.0f, 1.0f, 0.35f), "0.35", continuous },
        { "modDepth", "Modulation Depth", "%", 0.24f, "24", continuous },
        { "duck", "Duck", "%", 0.32f, "32", continuous },
        { "character", "Character", "", 0.5f, "Tape", 3 },
        { "characterAmount", "Character Amount", "%", 0.5f, "50", continuous },
        { "routing", "Routing", "", 0.0f, "Stereo", 3 },
        { "width", "Stereo Width", "%", 0.5f, "100", continuous },
        { "outputGain", "Output Gain", "dB", 0.6f, "0.0", continuous },
        { "bypass", "Bypass", "", 0.0f, "Off", 2 },
    };

    return rows;
}

/** The VST3 id JUCE's client gives a parameter with this string id. */
juce::String vst3IdOf (const char* id)
{
    // Expected ids come from the same JUCE conversion, so the test follows JUCE's id scheme rather
    // than fixed numbers.
    return juce::String (juce::VST3ClientExtensions::convertJuceParameterId (id, true));
}
} // namespace

TEST_F (HostParameters, EighteenParametersInOrderThenProgram)
{
    const auto list = parameterList ({});
    const auto& rows = expectedParameters();
    // The list holds one entry more than the eighteen rows: the Program parameter, which is
    // reported last.
    ASSERT_EQ (list.size(), static_cast<int> (rows.size()) + 1);

    for (size_t index = 0; index < rows.size(); ++index)
    {
        const auto& row = rows[index];
        const auto& parameter = list[static_cast<int> (index)];
        SCOPED_TRACE (row.id);

        // No options are passed, so every value and text must still equal its default.
        EXPECT_EQ (static_cast<int> (parameter["index"]), static_cast<int> (index));
        EXPECT_EQ (parameter["id"].toString(), vst3IdOf (row.id));
        EXPECT_EQ (parameter["name"].toString(), row.name);
        EXPECT_EQ (parameter["label"].toString(), row.label);
        EXPECT_NEAR (static_cast<double> (parameter["default"]), row.defaultValue, 1.0e-6);
        EXPECT_EQ (parameter["defaultText"].toString(), row.defaultText);
        EXPECT_NEAR (static_cast<double> (parameter["value"]), row.defaultValue, 1.0e-6);
        EXPECT_EQ (parameter["text"].toString(), row.defaultText);
        EXPECT_EQ (static_cast<int> (parameter["steps"]), row.steps);
        // A parameter counts as discrete exactly when its step count differs from the continuous
        // figure.
        EXPECT_EQ (static_cast<bool> (parameter["discrete"]), row.steps != continuous);
        EXPECT_TRUE (static_cast<bool> (parameter["automatable"]));
        EXPECT_FALSE (static_cast<bool> (parameter["meta"]));
        // Only the bypass row may carry the bypass flag. Every parameter must be automatable and
        // none may be meta.
        EXPECT_EQ (static_cast<bool> (parameter["bypass"]), juce::String (row.id) == "bypass");
    }

    // Program is the final entry and starts on "Studio Default". It is never flagged as bypass.
    const auto& program = list.getLast();
    EXPECT_EQ (program["name"].toString(), "Program");
    EXPECT_EQ (static_cast<int> (program["steps"]), 5);
    EXPECT_EQ (program["text"].toString(), "Studio Default");
    EXPECT_FALSE (static_cast<bool> (program["bypass"]));
}

// Normalised 0.5 must show each skewed range's centre: 250 ms for both delay times, 200 Hz, 7000
// Hz and 1.00 Hz. Each appears in its own decimal format, which confirms the centre-at-half rule
// of skewedPosition.
TEST_F (HostParameters, DelayTimeSkewPutsTwoHundredAndFiftyMillisecondsAtTheMiddle)
{
    const auto list = parameterList ({ "--set-normalised", "delayMs=0.5", "--set-normalised", "rightDelayMs=0.5",
                                       "--set-normalised", "highPass=0.5", "--set-normalised", "lowPass=0.5",
                                       "--set-normalised", "modRate=0.5" });

    EXPECT_EQ (parameterNamed (list, "Delay Time")["text"].toString(), "250.0");
    EXPECT_EQ (parameterNamed (list, "Right Delay Time")["text"].toString(), "250.0");
    EXPECT_EQ (parameterNamed (list, "High-Pass")["text"].toString(), "200");
    EXPECT_EQ (parameterNamed (list, "Low-Pass")["text"].toString(), "7000");
    EXPECT_EQ (parameterNamed (list, "Modulation Rate")["text"].toString(), "1.00");
}

TEST_F (HostParameters, PercentTextIsTheSnappedValueTimesAHundredRoundedHalfToEven)
{
    // The value snaps to its 0.001 step first; the text is then value × 100 in single precision,
    // rounded with halves to the even neighbour. Where the snapped value lies just above an
    // exact half (0.005 → 0.50000006), the text rounds up.
    struct Case
    {
        const char* normalised;
        const char* text;
    };

    const Case cases[] {
        { "0.38", "38" },
        { "0.125", "12" }, // 12.5 exactly: down to even
        { "0.025", "2" },  // 2.5 exactly: down to even
        { "0.045", "4" },  // 4.5 exactly: down to even
        { "0.505", "50" }, // 50.5 exactly: down to even
        { "0.015", "2" },  // 1.5 exactly: up to even
        { "0.035", "4" },  // 3.5 exactly: up to even
        { "0.135", "14" }, // 13.500001
        { "0.145", "15" }, // 14.500001
        { "0.005", "1" },  // 0.50000006
        { "0.285", "29" }, // 28.500002
        { "0.995", "100" },
        { "1", "100" },
        { "0", "0" },
    };

    // Each case starts a separate harness process, so no value carries over from one case to the
    // next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("feedback at ") + c.normalised);
        const auto list = parameterList ({ "--set-normalised", juce::String ("feedback=") + c.normalised });
        EXPECT_EQ (parameterNamed (list, "Feedback")["text"].toString(), c.text);
    }
}

// Typed text goes through the host's text-to-value call and is read back through value-to-string,
// so each case checks both directions. Values are clamped to the range; Stereo Width spans 0 to
// 200, which puts 150 at 0.75.
TEST_F (HostParameters, TypedTextSetsTheValue)
{
    struct Case
    {
        const char* name;
        const char* typed;
        float normalised;
        const char* readBack;
    };

    const Case cases[] {
        { "Feedback", "38", 0.38f, "38" },
        { "Feedback", "38%", 0.38f, "38" },
        { "Feedback", "38 %", 0.38f, "38" },
        { "Feedback", "abc", 0.0f, "0" }, // no leading number reads as 0
        { "Stereo Width", "150", 0.75f, "150" },
        { "Stereo Width", "250", 1.0f, "200" }, // clamped to the range
        { "Stereo Width", "-5", 0.0f, "0" },
        { "Mix", "100", 1.0f, "100" },
        { "Delay Time", "1", 0.0f, "1.0" },
        { "Delay Time", "2000", 1.0f, "2000.0" },
        { "Delay Time", "523.46", skewedPosition (1.0f, 2000.0f, 250.0f, 523.5f), "523.5" }, // snapped to 0.1 ms
        { "High-Pass", "20", 0.0f, "20" },
        { "Modulation Rate", "10", 1.0f, "10.00" },
        { "Output Gain", "-18", 0.0f, "-18.0" },
        { "Output Gain", "12", 1.0f, "12.0" },
        { "Sync", "Off", 0.0f, "Off" },
        { "Bypass", "On", 1.0f, "On" },
        { "Character", "LoFi", 1.0f, "LoFi" },
        { "Routing", "Ping-Pong", 1.0f, "Ping-Pong" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " typed as '" + c.typed + "'");
        const auto list = parameterList ({ "--set", juce::String (c.name) + "=" + c.typed });
        const auto parameter = parameterNamed (list, c.name);
        // The expected normalised value for the skewed Delay Time case is computed with
        // skewedPosition from the snapped 523.5 ms, not from the typed 523.46.
        EXPECT_NEAR (static_cast<double> (parameter["value"]), c.normalised, 2.0e-6);
        EXPECT_EQ (parameter["text"].toString(), c.readBack);
    }
}

// Both division parameters share these twelve labels in choice order. Label i must read back as
// normalised i / 11, running from 0 for "1/32" to 1 for "1/1".
TEST_F (HostParameters, EveryDivisionReadsBackByItsLabel)
{
    const char* const labels[] { "1/32", "1/16 T", "1/16", "1/8 T", "1/8", "1/8 D",
                                 "1/4 T", "1/4", "1/4 D", "1/2", "1/2 D", "1/1" };

    for (int index = 0; index < 12; ++index)
    {
        SCOPED_TRACE (labels[index]);
        const auto list = parameterList ({ "--set", juce::String ("division=") + labels[index],
                                           "--set", juce::String ("rightDivision=") + labels[index] });

        // Both parameters are set in the same run, so each one is checked against the same label
        // and value.
        for (const auto* name : { "Note Division", "Right Note Division" })
        {
            const auto parameter = parameterNamed (list, name);
            EXPECT_EQ (parameter["text"].toString(), labels[index]);
            EXPECT_NEAR (static_cast<double> (parameter["value"]), index / 11.0, 1.0e-6);
        }
    }
}

TEST_F (HostParameters, SwitchesReadBackOnOrOffWhateverTheHostStores)
{
    struct Case
    {
        const char* normalised;
        const char* text;
    };

    // Switches flip at exactly 0.5: 0.49 reads Off and 0.5 reads On, for Sync and Bypass alike.
    const Case cases[] { { "0", "Off" }, { "0.3", "Off" }, { "0.49", "Off" }, { "0.5", "On" }, { "0.7", "On" }, { "1", "On" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.normalised);
        const auto list = parameterList ({ "--set-normalised", juce::String ("sync=") + c.normalised,
                                           "--set-normalised", juce::String ("bypass=") + c.normalised });
        EXPECT_EQ (parameterNamed (list, "Sync")["text"].toString(), c.text);
        EXPECT_EQ (parameterNamed (list, "Bypass")["text"].toString(), c.text);
    }
}
