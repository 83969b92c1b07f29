// What a VST3 host learns about the plug-in before it plays a note: identity, buses and the
// layouts it may propose, MIDI, editor, latency and the tail it should keep rendering.

#include "HostHarness.h"

using namespace velmor::host::test;

namespace
{
using HostDescription = HostHarnessTest;

// Searches the description's layouts array for the entry with this input and output; it returns a
// void var when there is no match or no array, which the caller's isObject check rejects.
juce::var layoutCheck (const juce::var& description, const juce::String& input, const juce::String& output)
{
    if (const auto* layouts = description["layouts"].getArray())
        for (const auto& layout : *layouts)
            if (layout["input"].toString() == input && layout["output"].toString() == output)
                return layout;

    return {};
}
} // namespace

TEST_F (HostDescription, IdentityIsTheProducts)
{
    // Runs the harness's describe command with no options and reads back its parsed JSON.
    const auto description = runJson ({ "describe" }, {});

    EXPECT_EQ (description["name"].toString(), "Velmor Delay");
    EXPECT_EQ (description["vendor"].toString(), "Velmor Audio");
    EXPECT_EQ (description["version"].toString(), "0.2.0");
    EXPECT_EQ (description["category"].toString(), "Fx");
    EXPECT_EQ (description["format"].toString(), "VST3");
    // Each flag is a juce::var cast to bool, so a missing key reads as false as well.
    EXPECT_FALSE (static_cast<bool> (description["isInstrument"]));

    EXPECT_FALSE (static_cast<bool> (description["acceptsMidi"]));
    EXPECT_FALSE (static_cast<bool> (description["producesMidi"]));
    EXPECT_FALSE (static_cast<bool> (description["isMidiEffect"]));
    EXPECT_TRUE (static_cast<bool> (description["hasEditor"]));
    EXPECT_EQ (static_cast<int> (description["latencySamples"]), 0);
}

TEST_F (HostDescription, BusesAreOneStereoInputAndOneStereoOutput)
{
    const auto description = runJson ({ "describe" }, {});

    EXPECT_EQ (description["defaultLayout"].toString(), "stereo/stereo");

    // Each pair gives a key in the description and the bus name expected under it.
    for (const auto& [key, name] : { std::pair { "inputBuses", "Input" }, std::pair { "outputBuses", "Output" } })
    {
        SCOPED_TRACE (key);
        const auto* buses = description[key].getArray();
        ASSERT_NE (buses, nullptr);
        // Exactly one bus in each direction.
        ASSERT_EQ (buses->size(), 1);
        EXPECT_EQ ((*buses)[0]["name"].toString(), name);
        EXPECT_EQ ((*buses)[0]["layout"].toString(), "stereo");
        EXPECT_TRUE (static_cast<bool> ((*buses)[0]["enabledByDefault"]));
    }
}

TEST_F (HostDescription, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    struct Case
    {
        const char* input;
        const char* output;
        bool accepted;
    };

    // Only layouts whose input and output channel counts match are accepted.
    const Case cases[] {
        { "mono", "mono", true },
        { "stereo", "stereo", true },
        { "mono", "stereo", false },
        { "stereo", "mono", false },
    };

    const auto description = runJson ({ "describe" }, {});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " in, " + c.output + " out");
        const auto check = layoutCheck (description, c.input, c.output);
        // ASSERT stops the case before reading accepted from an entry that is not there.
        ASSERT_TRUE (check.isObject());
        EXPECT_EQ (static_cast<bool> (check["accepted"]), c.accepted);
    }
}

TEST_F (HostDescription, MonoInstanceRunsMonoAndEchoes)
{
    const auto description = runJson ({ "describe" }, { "--channels", "1" });
    EXPECT_EQ (description["layout"].toString(), "mono/mono");

    // 375 ms ("1/8 D" at 120 BPM) at 48 kHz, on the one channel there is.
    const auto output = renderToBuffer ("mono", joined ({ "--channels", "1", "--tempo", "120", "--seconds", "0.5" }, cleanEchoSettings()));
    ASSERT_EQ (output.getNumChannels(), 1);
    // 375 ms at 48 kHz is 18000 samples; the first sample above 0.01 on the only channel must be
    // exactly there.
    EXPECT_EQ (firstSampleAbove (output, 0, 0.01f), 18000);
}

TEST_F (HostDescription, RefusedLayoutIsAnError)
{
    // Six channels is a layout the plug-in refuses, so the run must exit with code 1 and say so in
    // its output.
    const auto run = runHarness ({ "describe" }, { "--channels", "6" });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("refuses")) << run.output;
}

TEST_F (HostDescription, TailCoversTheEchoesUntilTheyFallBySixtyDecibels)
{
    struct Case
    {
        const char* what;
        juce::StringArray options;
        double seconds;
        juce::int64 samples;
    };

    // The tail covers the repeats until they fall 60 dB: at 50 %, 0.5^9 ≈ 0.002 is still above
    // 0.001 while 0.5^10 ≈ 0.00098 is below, so 10 × 0.5 s = 5 s; at 90 %, 66 s is capped at 60 s.
    const Case cases[] {
        { "defaults: 8 repeats of 375 ms", {}, 3.0, 144000 },
        { "defaults at 44.1 kHz", { "--rate", "44100" }, 3.0, 132300 },
        { "feedback 50 % at 500 ms: 10 repeats", { "--set", "sync=Off", "--set", "delayMs=500", "--set", "feedback=50" }, 5.0, 240000 },
        { "feedback 90 % at 1000 ms: 66 repeats, capped", { "--set", "sync=Off", "--set", "delayMs=1000", "--set", "feedback=90" }, 60.0, 2880000 },
        { "feedback 100 %: the long finite tail", { "--set", "feedback=100" }, 600.0, 28800000 },
        { "feedback 0: one delay time", { "--set", "feedback=0" }, 0.375, 18000 },
        { "Dual uses the longer right time", { "--set", "sync=Off", "--set", "delayMs=200", "--set", "rightDelayMs=800", "--set", "routing=Dual", "--set", "feedback=50" }, 8.0, 384000 },
        { "Ping-Pong ignores the right time", { "--set", "sync=Off", "--set", "delayMs=200", "--set", "rightDelayMs=800", "--set", "routing=Ping-Pong", "--set", "feedback=50" }, 2.0, 96000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto description = runJson ({ "describe" }, c.options);
        EXPECT_NEAR (static_cast<double> (description["tailSeconds"]), c.seconds, 1.0e-9);
        // Samples are seconds × rate, e.g. 3 × 44100 = 132300, and must match exactly.
        EXPECT_EQ (static_cast<juce::int64> (description["tailSamples"]), c.samples);
    }
}
