/*
 * Tests the processor's fixed identity and its per-block behaviour through the ProcessorTest
 * fixture. Covered are names and buses, accepted layouts, MIDI discarding, bypass, level meters,
 * host tempo handling, synced and free delay times, and tail length. Most tests set plain
 * parameter values with setPlain, run short blocks with processSamples, and then read the
 * processor's atomics and getters. MeterTest zeroes the mix so the output meters can be held to
 * the same numbers as the input meters. Tests that attach a local TestPlayHead detach it before
 * returning.
 */
#include "ProcessorFixture.h"

#include <cmath>
#include <limits>
#include <vector>

using velmor::test::ProcessorTest;
using velmor::test::TestPlayHead;

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

/** The length of a division at a tempo, the way a musician would work it out. */
double millisecondsAt (double bpm, double quarterNotes)
{
    // For example, 120 BPM and 0.75 quarter notes give 500 × 0.75 = 375 ms.
    return 60000.0 / bpm * quarterNotes;
}

// An empty vector leaves that side with no bus at all, which the last two layout cases depend on.
juce::AudioProcessor::BusesLayout layoutOf (std::vector<juce::AudioChannelSet> inputs,
                                            std::vector<juce::AudioChannelSet> outputs)
{
    juce::AudioProcessor::BusesLayout layout;

    for (const auto& set : inputs)
        layout.inputBuses.add (set);

    for (const auto& set : outputs)
        layout.outputBuses.add (set);

    return layout;
}
} // namespace

//==============================================================================
TEST_F (ProcessorTest, PresentsItselfAsAStereoEffectWithNoMidi)
{
    EXPECT_EQ (processor.getName(), "Velmor Delay");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);

    for (const bool isInput : { true, false })
    {
        const auto* bus = processor.getBus (isInput, 0);
        EXPECT_EQ (bus->getName(), isInput ? "Input" : "Output");
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (bus->isEnabledByDefault());
    }
}

TEST_F (ProcessorTest, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();
    const auto surround = juce::AudioChannelSet::create5point1();

    const struct
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    } cases[] {
        { "mono in, mono out", layoutOf ({ mono }, { mono }), true },
        { "stereo in, stereo out", layoutOf ({ stereo }, { stereo }), true },
        { "mono in, stereo out", layoutOf ({ mono }, { stereo }), false },
        { "stereo in, mono out", layoutOf ({ stereo }, { mono }), false },
        { "5.1 in, 5.1 out", layoutOf ({ surround }, { surround }), false },
        { "LCR in, LCR out", layoutOf ({ juce::AudioChannelSet::createLCR() }, { juce::AudioChannelSet::createLCR() }), false },
        { "stereo in, 5.1 out", layoutOf ({ stereo }, { surround }), false },
        { "stereo in, disabled out", layoutOf ({ stereo }, { disabled }), false },
        { "disabled in, disabled out", layoutOf ({ disabled }, { disabled }), false },
        { "disabled in, stereo out", layoutOf ({ disabled }, { stereo }), false },
        { "no input bus, stereo out", layoutOf ({}, { stereo }), false },
        { "no buses at all", layoutOf ({}, {}), false },
    };

    // Only mono to mono and stereo to stereo are accepted. Every other layout is rejected,
    // including one with a disabled or missing bus.
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST_F (ProcessorTest, DiscardsIncomingMidiEvenInAnEmptyBlock)
{
    prepare();

    // The empty block checks that MIDI is cleared even when there are no samples to process.
    for (const int numSamples : { 512, 0 })
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);

        processor.processBlock (buffer, midi);

        EXPECT_TRUE (midi.isEmpty()) << numSamples << "-sample block";
    }
}

TEST_F (ProcessorTest, BypassParameterIsTheBypassSwitchAndPassesTheInputOnceFaded)
{
    ASSERT_NE (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));

    prepare();
    juce::Random random (0xb1a5);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    const auto fillWithNoise = [&] {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, random.nextFloat() - 0.5f);
    };

    // Echoes in the lines first, so a bypass that merely muted the wet path would still differ.
    for (int block = 0; block < 20; ++block)
    {
        fillWithNoise();
        processor.processBlock (buffer, midi);
    }

    // Bypass is switched on only after twenty blocks have filled the delay lines with echoes.
    setPlain ("bypass", 1.0f);

    // The engine crossfades over 5 ms (240 samples at 48 kHz); one 512-sample block covers it.
    fillWithNoise();
    processor.processBlock (buffer, midi);

    fillWithNoise();
    // The input is copied before processing, so the output can be compared sample by sample.
    // ASSERT_EQ demands exact equality and stops at the first mismatch instead of reporting up to
    // 1024 failures.
    const juce::AudioBuffer<float> input (buffer);
    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i)) << "channel " << channel << ", sample " << i;
}

//==============================================================================
// Mix at 0 makes the output the input, so the output meters can be checked with the same
// numbers as the input meters.
class MeterTest : public ProcessorTest
{
protected:
    // The mix is set before each test calls prepare, so every meter test runs fully dry.
    void SetUp() override
    {
        setPlain ("mix", 0.0f);
    }

    // A tolerance of 0 demands exact values, which the tests use for the 0 dB peak and the -100 dB
    // floor.
    void expectAllMeters (float decibels, float tolerance, const char* when)
    {
        EXPECT_NEAR (processor.inputMeterLeft.load(), decibels, tolerance) << when;
        EXPECT_NEAR (processor.inputMeterRight.load(), decibels, tolerance) << when;
        EXPECT_NEAR (processor.outputMeterLeft.load(), decibels, tolerance) << when;
        EXPECT_NEAR (processor.outputMeterRight.load(), decibels, tolerance) << when;
    }
};

TEST_F (MeterTest, RiseToAPeakAtOnceAndFallEighteenDecibelsPerSecond)
{
    prepare (48000.0, 480);

    processSamples (480, 1.0f);
    expectAllMeters (0.0f, 0.0f, "after a full-scale block");

    processSamples (480, 0.0f);
    // 480 samples at 48 kHz is 10 ms, and at 18 dB per second the meter falls 0.18 dB.
    expectAllMeters (-0.18f, 1.0e-5f, "after 10 ms of silence at 48 kHz");

    // A quieter block (0.5 is -6 dB) does not pull the meter down faster than its fall.
    processSamples (480, 0.5f);
    // The block's -6 dB peak is below the falling meter, so the meter falls another 0.18 dB
    // instead of jumping down to -6.
    expectAllMeters (-0.36f, 1.0e-5f, "after a block peaking at 0.5");
}

TEST_F (MeterTest, FallFromZeroDecibelsToTheFloorInAboutFivePointSixSeconds)
{
    prepare (48000.0, 480);
    processSamples (480, 1.0f);

    // Each 480-sample block is 10 ms, so 100 blocks make a second. For example, 5.5 s gives
    // roundToInt (550.0), which is 550 blocks.
    const auto silence = [this] (double seconds) {
        for (int block = 0; block < juce::roundToInt (seconds * 100.0); ++block)
            processSamples (480, 0.0f);
    };

    silence (5.5);
    EXPECT_GT (processor.inputMeterLeft.load(), -100.0f) << "still falling after 5.5 s";
    // 5.5 s at 18 dB per second is a 99 dB fall from 0 dB, leaving the meter at -99.
    EXPECT_NEAR (processor.inputMeterLeft.load(), -99.0f, 0.01f);

    silence (0.1);
    // Another 0.1 s would reach -100.8, but the meter stops at the -100 dB floor. From 0 dB the
    // floor takes 100 / 18, about 5.56 s.
    expectAllMeters (-100.0f, 0.0f, "at the floor after 5.6 s");

    silence (2.0);
    expectAllMeters (-100.0f, 0.0f, "staying at the floor");
}

TEST_F (MeterTest, FallByTheRecordedSampleRateOr48kHzBeforeAnyIsRecorded)
{
    const struct
    {
        const char* what;
        double recordedRate;
        int silentSamples;
    } cases[] {
        { "10 ms at 96 kHz", 96000.0, 960 },
        { "10 ms at 44.1 kHz", 44100.0, 441 },
        { "480 samples with no rate recorded, taken as 48 kHz", 0.0, 480 },
    };

    for (const auto& c : cases)
    {
        VelmorDelayAudioProcessor fresh;
        fresh.parameters.getParameter ("mix")->setValueNotifyingHost (0.0f);

        // A rate of 0 skips prepare entirely, so the processor has no sample rate recorded and
        // must assume 48 kHz.
        if (c.recordedRate > 0.0)
        {
            fresh.setRateAndBufferSizeDetails (c.recordedRate, 1024);
            fresh.prepareToPlay (c.recordedRate, 1024);
        }

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> loud (2, 64);
        loud.clear();
        // The single-sample peaks give 0 dB on both sides. The right one is negative, which shows
        // the meter reads magnitude.
        loud.setSample (0, 10, 1.0f);
        loud.setSample (1, 20, -1.0f);
        fresh.processBlock (loud, midi);

        juce::AudioBuffer<float> silent (2, c.silentSamples);
        silent.clear();
        fresh.processBlock (silent, midi);

        // Each case is 10 ms of silence at its own rate, so each gives the same 0.18 dB fall.
        EXPECT_NEAR (fresh.inputMeterLeft.load(), -0.18f, 1.0e-5f) << c.what;
        EXPECT_NEAR (fresh.inputMeterRight.load(), -0.18f, 1.0e-5f) << c.what;
    }
}

TEST_F (MeterTest, TreatNonFiniteSamplesAsSilence)
{
    prepare (48000.0, 480);

    for (const float poison : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN() })
    {
        processSamples (480, 1.0f);
        processSamples (480, poison);

        // The engine turns the poisoned input into silence, so every meter just falls.
        expectAllMeters (-0.18f, 1.0e-5f, "after a block of non-finite samples");
    }
}

TEST_F (MeterTest, MonoLayoutShowsTheLeftLevelsOnTheRightMeters)
{
    prepare (48000.0, 480, juce::AudioChannelSet::mono());

    processSamples (480, 0.5f);
    // 20 × log10 (0.5) is -6.0206 dB.
    EXPECT_NEAR (processor.inputMeterLeft.load(), -6.0206f, 1.0e-3f);
    EXPECT_EQ (processor.inputMeterRight.load(), processor.inputMeterLeft.load());
    EXPECT_EQ (processor.outputMeterRight.load(), processor.outputMeterLeft.load());

    processSamples (480, 0.0f);
    EXPECT_EQ (processor.inputMeterRight.load(), processor.inputMeterLeft.load());
    EXPECT_EQ (processor.outputMeterRight.load(), processor.outputMeterLeft.load());
}

TEST_F (MeterTest, DropToTheFloorOnPrepareAndResetButHoldThroughRelease)
{
    prepare (48000.0, 480);
    expectAllMeters (-100.0f, 0.0f, "after prepare");

    processSamples (480, 1.0f);
    // A second prepare drops the meters to the floor, just as the first one did.
    processor.prepareToPlay (48000.0, 480);
    expectAllMeters (-100.0f, 0.0f, "after a second prepare");

    processSamples (480, 1.0f);
    processor.reset();
    expectAllMeters (-100.0f, 0.0f, "after reset");

    processSamples (480, 1.0f);
    processor.releaseResources();
    // releaseResources leaves the 0 dB peak from the last block in place.
    expectAllMeters (0.0f, 0.0f, "after releaseResources");
}

TEST_F (ProcessorTest, EmptyBlockLeavesMetersTempoAndDelayTimesAlone)
{
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    prepare();
    processSamples (480, 0.5f);

    const float meters[] { processor.inputMeterLeft.load(), processor.inputMeterRight.load(),
                           processor.outputMeterLeft.load(), processor.outputMeterRight.load() };

    // A tempo and a time the empty block must not pick up.
    playHead.bpm = 90.0;
    // At 90 BPM this division would give 666.67 ms. The values below are still the 120 BPM ones,
    // so the empty block read neither the tempo nor the division.
    setPlain ("division", 7.0f);

    processSamples (0);

    EXPECT_EQ (processor.getTempoBpm(), 120.0);
    // These are the default times at 120 BPM: 0.75 quarter notes on the left and one quarter note
    // on the right.
    EXPECT_EQ (processor.getCurrentDelayMilliseconds(), 375.0);
    EXPECT_EQ (processor.getCurrentRightDelayMilliseconds(), 500.0);
    EXPECT_EQ (processor.inputMeterLeft.load(), meters[0]);
    EXPECT_EQ (processor.inputMeterRight.load(), meters[1]);
    EXPECT_EQ (processor.outputMeterLeft.load(), meters[2]);
    EXPECT_EQ (processor.outputMeterRight.load(), meters[3]);

    processor.setPlayHead (nullptr);
}

//==============================================================================
TEST_F (ProcessorTest, HostTempoFallsBackTo120AndIsClampedTo20To999)
{
    prepare();

    TestPlayHead playHead;
    TestPlayHead silentPlayHead;
    silentPlayHead.givesPosition = false;
    TestPlayHead playHeadWithoutTempo;
    playHeadWithoutTempo.givesTempo = false;

    const struct
    {
        const char* what;
        juce::AudioPlayHead* host;
        double hostBpm;
        double expectedBpm;
    } cases[] {
        { "no play head", nullptr, 0.0, 120.0 },
        { "a play head with no position", &silentPlayHead, 0.0, 120.0 },
        { "a position with no tempo", &playHeadWithoutTempo, 0.0, 120.0 },
        { "0 BPM", &playHead, 0.0, 120.0 },
        { "-10 BPM", &playHead, -10.0, 120.0 },
        { "NaN BPM", &playHead, notANumber, 120.0 },
        { "+inf BPM", &playHead, infinity, 120.0 },
        { "-inf BPM", &playHead, -infinity, 120.0 },
        { "5 BPM, raised to 20", &playHead, 5.0, 20.0 },
        { "1e-300 BPM, raised to 20", &playHead, 1.0e-300, 20.0 },
        { "20 BPM", &playHead, 20.0, 20.0 },
        { "93.5 BPM", &playHead, 93.5, 93.5 },
        { "999 BPM", &playHead, 999.0, 999.0 },
        { "1500 BPM, lowered to 999", &playHead, 1500.0, 999.0 },
    };

    // 60 BPM differs from the 120 fallback, so each case can show that the tempo was really
    // rewritten.
    TestPlayHead previousHost;
    previousHost.bpm = 60.0;

    for (const auto& c : cases)
    {
        // Start each case from another tempo, so a fallback cannot pass by leaving a stale value.
        processor.setPlayHead (&previousHost);
        processSamples (64);
        // ASSERT stops the loop if the reset to 60 BPM fails, because every later case would then
        // mean nothing.
        ASSERT_EQ (processor.getTempoBpm(), 60.0);

        playHead.bpm = c.hostBpm;
        processor.setPlayHead (c.host);
        processSamples (64);

        // Missing, non-finite and non-positive tempos fall back to 120 BPM. Finite positive tempos
        // are clamped to the range 20 to 999.
        EXPECT_EQ (processor.getTempoBpm(), c.expectedBpm) << c.what;
    }

    processor.setPlayHead (nullptr);
}

TEST_F (ProcessorTest, SyncedDelayIsTheDivisionAtTheHostTempoAndFreeDelayIsTheKnob)
{
    prepare();
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);

    const struct
    {
        const char* what;
        bool sync;
        double hostBpm;
        int division, rightDivision;
        float delayMs, rightDelayMs;
        double expectedMs, expectedRightMs;
    } cases[] {
        { "375 ms at 120 BPM with 1/8 D, 500 ms with 1/4", true, 120.0, 5, 7, 800.0f, 900.0f, 375.0, 500.0 },
        { "12000 ms at 20 BPM with 1/1, the longest synced time", true, 20.0, 11, 0, 800.0f, 900.0f, 12000.0, 375.0 },
        { "about 7.51 ms at 999 BPM with 1/32", true, 999.0, 0, 1, 800.0f, 900.0f, millisecondsAt (999.0, 0.125), millisecondsAt (999.0, 1.0 / 6.0) },
        { "host at 5 BPM counts as 20 BPM", true, 5.0, 7, 9, 800.0f, 900.0f, 3000.0, 6000.0 },
        { "host at 1500 BPM counts as 999 BPM", true, 1500.0, 11, 10, 800.0f, 900.0f, millisecondsAt (999.0, 4.0), millisecondsAt (999.0, 3.0) },
        { "host with no tempo counts as 120 BPM", true, notANumber, 8, 3, 800.0f, 900.0f, 750.0, millisecondsAt (120.0, 1.0 / 3.0) },
        { "free 2000 ms whatever the tempo", false, 60.0, 11, 11, 2000.0f, 1.0f, 2000.0, 1.0 },
        { "free 1 ms, the shortest", false, 999.0, 0, 0, 1.0f, 1234.5f, 1.0, 1234.5 },
    };

    for (const auto& c : cases)
    {
        playHead.bpm = c.hostBpm;
        setPlain ({ { "sync", c.sync ? 1.0f : 0.0f },
                    { "division", static_cast<float> (c.division) },
                    { "rightDivision", static_cast<float> (c.rightDivision) },
                    { "delayMs", c.delayMs },
                    { "rightDelayMs", c.rightDelayMs } });
        processSamples (64);

        // The tolerance is relative, so the 1 ms and 12000 ms cases are held to the same
        // precision.
        EXPECT_NEAR (processor.getCurrentDelayMilliseconds(), c.expectedMs, 1.0e-6 * c.expectedMs) << c.what;
        EXPECT_NEAR (processor.getCurrentRightDelayMilliseconds(), c.expectedRightMs, 1.0e-6 * c.expectedRightMs) << c.what;
    }

    processor.setPlayHead (nullptr);
}

TEST_F (ProcessorTest, EveryDivisionHasItsNoteLengthAt120Bpm)
{
    // In list order, which runs by note value: 1/8 D (375 ms) comes before the shorter 1/4 T.
    const double expectedMs[] { 62.5, 250.0 / 3.0, 125.0, 500.0 / 3.0, 250.0, 375.0,
                                1000.0 / 3.0, 500.0, 750.0, 1000.0, 1500.0, 2000.0 };

    prepare();

    for (int index = 0; index < 12; ++index)
    {
        // The right division runs in reverse, so both sides cover all twelve divisions in the same
        // pass.
        setPlain ({ { "division", static_cast<float> (index) }, { "rightDivision", static_cast<float> (11 - index) } });
        processSamples (32);

        EXPECT_NEAR (processor.getCurrentDelayMilliseconds(), expectedMs[index], 1.0e-9) << "division " << index;
        EXPECT_NEAR (processor.getCurrentRightDelayMilliseconds(), expectedMs[11 - index], 1.0e-9) << "right division " << 11 - index;
    }
}

TEST_F (ProcessorTest, PrepareTakesTheHostTempoAndShowsItsDelayTimesAtOnce)
{
    TestPlayHead playHead;
    playHead.bpm = 90.0;
    processor.setPlayHead (&playHead);
    // Division 7 is one quarter note. It is set before prepare, so prepare itself must read the
    // play head and compute the times.
    setPlain ("division", 7.0f);

    prepare();

    EXPECT_EQ (processor.getTempoBpm(), 90.0);
    EXPECT_NEAR (processor.getCurrentDelayMilliseconds(), millisecondsAt (90.0, 1.0), 1.0e-9) << "1/4 at 90 BPM";
    EXPECT_NEAR (processor.getCurrentRightDelayMilliseconds(), millisecondsAt (90.0, 1.0), 1.0e-9) << "1/4 at 90 BPM";

    processor.setPlayHead (nullptr);
}

//==============================================================================
TEST_F (ProcessorTest, TailLastsUntilTheRepeatsHaveFallenBySixtyDecibels)
{
    // Before any block the tail uses the cached 375 ms: 8 repeats at feedback 0.38.
    EXPECT_NEAR (processor.getTailLengthSeconds(), 3.0, 1.0e-12);

    prepare();
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);

    // These are the routing indices used below.
    constexpr int stereo = 0, dual = 1, pingPong = 2;

    const struct
    {
        const char* what;
        float feedback;
        float delayMs, rightDelayMs;
        int routing;
        double expectedSeconds;
    } cases[] {
        { "feedback 0.5 at 500 ms: 10 repeats", 0.5f, 500.0f, 500.0f, stereo, 5.0 },
        { "feedback 0.9 at 1000 ms: 66 repeats, capped at 60 s", 0.9f, 1000.0f, 1000.0f, stereo, 60.0 },
        { "feedback 1.0 never dies away: 600 s", 1.0f, 500.0f, 500.0f, stereo, 600.0 },
        { "feedback 0: one delay time", 0.0f, 700.0f, 700.0f, stereo, 0.7 },
        { "feedback 0.999 at 1 ms: 6905 repeats", 0.999f, 1.0f, 1.0f, stereo, 6.905 },
        { "Dual with a longer right time uses the right time", 0.5f, 500.0f, 1500.0f, dual, 15.0 },
        { "Dual with a shorter right time keeps the main time", 0.5f, 800.0f, 300.0f, dual, 8.0 },
        { "Ping-Pong ignores the longer right time", 0.5f, 500.0f, 1500.0f, pingPong, 5.0 },
        { "Stereo ignores the longer right time", 0.5f, 500.0f, 1500.0f, stereo, 5.0 },
    };

    for (const auto& c : cases)
    {
        setPlain ({ { "sync", 0.0f },
                    { "feedback", c.feedback },
                    { "delayMs", c.delayMs },
                    { "rightDelayMs", c.rightDelayMs },
                    { "routing", static_cast<float> (c.routing) } });
        processSamples (64);

        EXPECT_NEAR (processor.getTailLengthSeconds(), c.expectedSeconds, 1.0e-6 * c.expectedSeconds) << c.what;
    }

    // The tail follows the tempo-synced time of the last block: 1/4 at 60 BPM is 1000 ms.
    playHead.bpm = 60.0;
    setPlain ({ { "sync", 1.0f }, { "division", 7.0f }, { "feedback", 0.5f }, { "routing", static_cast<float> (stereo) } });
    processSamples (64);
    // 10 repeats of 1000 ms give 10 s.
    EXPECT_NEAR (processor.getTailLengthSeconds(), 10.0, 1.0e-9) << "feedback 0.5 with 1/4 at 60 BPM";

    processor.setPlayHead (nullptr);
}
