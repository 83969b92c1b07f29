// Rendering through the host: the synced echo follows the play head's tempo, and the output
// does not depend on how the host cuts the audio into blocks.

#include "HostHarness.h"

using namespace velmor::host::test;

namespace
{
using HostRendering = HostHarnessTest;
} // namespace

TEST_F (HostRendering, SyncedEchoFollowsThePlayHeadTempo)
{
    struct Case
    {
        const char* what;
        juce::StringArray options;
        double seconds;
        int echoSample; // at 48 kHz
    };

    const Case cases[] {
        { "120 BPM, 1/8 D: 375 ms", { "--tempo", "120" }, 0.5, 18000 },
        { "no tempo from the host: 120 BPM", {}, 0.5, 18000 },
        { "20 BPM, 1/1: 12000 ms, the longest", { "--tempo", "20", "--set", "division=1/1" }, 12.1, 576000 },
        { "5 BPM is taken as 20, 1/4: 3000 ms", { "--tempo", "5", "--set", "division=1/4" }, 3.1, 144000 },
        { "sync off: the free 250 ms whatever the tempo", { "--tempo", "60", "--set", "sync=Off", "--set", "delayMs=250" }, 0.3, 12000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto output = renderToBuffer ("echo", joined (joined (c.options, cleanEchoSettings()),
                                                            { "--seconds", juce::String (c.seconds) }));
        ASSERT_EQ (output.getNumChannels(), 2);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (firstSampleAbove (output, channel, 0.01f), c.echoSample) << "channel " << channel;
    }
}

TEST_F (HostRendering, SyncedTimeGlidesFromActivationToTheHostTempo)
{
    // A VST3 host activates the plug-in before its first process call has told it the tempo, so
    // activation sets the 120 BPM times (1/4: 500 ms) and the first blocks glide to 100 BPM
    // (600 ms). An impulse at the very start meets the glide just short of its target; one that
    // comes a second later meets the settled 600 ms exactly.
    juce::AudioBuffer<float> input (2, 48000 + 28800 + 4800);
    input.clear();
    input.setSample (0, 0, 1.0f);
    input.setSample (1, 0, 1.0f);
    input.setSample (0, 48000, 1.0f);
    input.setSample (1, 48000, 1.0f);

    const auto inputFile = scratchFile ("impulses.wav");
    writeWav (inputFile, input);

    auto output = renderToBuffer ("glide", joined ({ "--tempo", "100", "--set", "division=1/4", "--in", inputFile.getFullPathName() },
                                                   cleanEchoSettings()));
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE ("channel " + juce::String (channel));
        const auto firstEcho = firstSampleAbove (output, channel, 0.01f);
        EXPECT_NEAR (firstEcho, 28800, 1);

        juce::AudioBuffer<float> afterFirstEcho (output.getArrayOfWritePointers(), 2, 48000, output.getNumSamples() - 48000);
        EXPECT_EQ (firstSampleAbove (afterFirstEcho, channel, 0.01f), 28800);
    }
}

TEST_F (HostRendering, TailFollowsTheSyncedTimeOfTheLastBlock)
{
    // At 20 BPM on 1/1 the echo is 12 s; 8 repeats of it exceed the 60 s cap.
    juce::var summary;
    renderToBuffer ("slow", { "--tempo", "20", "--set", "division=1/1", "--seconds", "0.1" }, &summary);
    EXPECT_NEAR (static_cast<double> (summary["tailSeconds"]), 60.0, 1.0e-9);
    EXPECT_EQ (static_cast<juce::int64> (summary["tailSamples"]), 2880000);

    // At 240 BPM 1/8 D is 187.5 ms: 8 repeats make 1.5 s.
    renderToBuffer ("fast", { "--tempo", "240", "--seconds", "0.1" }, &summary);
    EXPECT_NEAR (static_cast<double> (summary["tailSeconds"]), 1.5, 1.0e-9);
    EXPECT_EQ (static_cast<juce::int64> (summary["tailSamples"]), 72000);
}

TEST_F (HostRendering, OutputDoesNotDependOnBlockSizes)
{
    for (const auto* program : { "Studio Default", "Ping-Pong Wash", "Lo-Fi Drift" })
    {
        SCOPED_TRACE (program);
        const juce::StringArray common { "--program", program, "--tempo", "120", "--signal", "noise", "--seconds", "1.5" };
        const auto reference = renderToBuffer ("fixed", joined (common, { "--block", "512" }));
        ASSERT_GT (reference.getMagnitude (0, reference.getNumSamples()), 0.1f);

        const juce::StringArray schedules[] {
            { "--block", "1024" },
            { "--block", "64" },
            { "--block-sizes", "1,37,512,128,300" },
            { "--random-blocks", "--block", "700" },
        };

        for (const auto& schedule : schedules)
        {
            SCOPED_TRACE (schedule.joinIntoString (" "));
            EXPECT_TRUE (identical (renderToBuffer ("varied", joined (common, schedule)), reference));
        }
    }
}

TEST_F (HostRendering, BypassPassesAFilesInputThroughUnchanged)
{
    juce::AudioBuffer<float> input (2, 24000);
    juce::Random random (7);

    for (int channel = 0; channel < 2; ++channel)
        for (int index = 0; index < input.getNumSamples(); ++index)
            input.setSample (channel, index, random.nextFloat() - 0.5f);

    const auto inputFile = scratchFile ("noise.wav");
    writeWav (inputFile, input);

    // Bypassed from the start, the engine's crossfade already rests on the dry signal.
    const auto output = renderToBuffer ("bypassed", { "--set", "bypass=On", "--in", inputFile.getFullPathName() });
    ASSERT_EQ (output.getNumChannels(), 2);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
        for (int index = 0; index < input.getNumSamples(); ++index)
            ASSERT_NEAR (output.getSample (channel, index), input.getSample (channel, index), 1.0e-6f)
                << "channel " << channel << ", sample " << index;
}

TEST_F (HostRendering, FreeRunningDefaultEchoesLandWholeOnTheirSamples)
{
    // The default free times, 375 ms and 500 ms (Dual gives the right channel its own), at
    // 48 kHz: each echo of the impulse is one sample of full level, not split between two.
    const auto output = renderToBuffer ("default-times", joined (cleanEchoSettings(), { "--set", "sync=Off", "--set", "routing=Dual",
                                                                                        "--set", "character=Clean", "--seconds", "0.6" }));
    ASSERT_EQ (output.getNumChannels(), 2);

    const struct
    {
        int channel, echoSample;
    } echoes[] { { 0, 18000 }, { 1, 24000 } };

    for (const auto& echo : echoes)
    {
        SCOPED_TRACE (testing::Message() << "channel " << echo.channel);
        EXPECT_EQ (output.getSample (echo.channel, echo.echoSample), 1.0f);
        EXPECT_EQ (output.getSample (echo.channel, echo.echoSample - 1), 0.0f);
        EXPECT_EQ (output.getSample (echo.channel, echo.echoSample + 1), 0.0f);
    }
}

TEST_F (HostRendering, LoFiEchoesAreSilentTwentySecondsAfterTheReportedTail)
{
    // A 0.2 s burst into LoFi at full amount with 80 % feedback: the host is told a tail of
    // 31 repeats of 375 ms; twenty seconds after that nothing may be left of the burst.
    juce::var summary;
    const auto output = renderToBuffer ("lofi-tail", { "--set", "sync=Off", "--set", "delayMs=375", "--set", "character=LoFi", "--set", "characterAmount=100", "--set", "feedback=80", "--set", "modDepth=0", "--signal", "sine", "--frequency", "700", "--amplitude", "0.5", "--seconds", "0.2", "--tail", "32.7" },
                                        &summary);
    ASSERT_NEAR (static_cast<double> (summary["tailSeconds"]), 11.625, 1.0e-9);
    ASSERT_EQ (output.getNumSamples(), 32 * 48000 + 43200);

    const auto start = static_cast<int> ((11.625 + 20.0) * 48000.0) + 9600; // after the burst's own length
    const auto span = output.getNumSamples() - start;

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_LT (output.getMagnitude (channel, start, span), 1.0e-6f) << "channel " << channel;
}
