// How process() treats the host's blocks: bypass, non-finite audio and settings, mono and
// wider buffers, empty and early blocks, independence from the block size, the write
// index, the delay glide, the LFO and the interpolated reads.

#include "EngineFixture.h"

#include <cmath>
#include <functional>
#include <vector>

using namespace velmor;
using namespace velmor::test;

namespace
{

constexpr double twoPi = 6.283185307179586;

/** A coloured, moving setting: every stage of the path has something to do. */
DelaySettings busySettings()
{
    auto s = basicSettings();
    s.delayMs = 40.0;
    s.rightDelayMs = 55.0;
    s.feedback = 0.7f;
    s.mix = 0.6f;
    s.highPass = 150.0f;
    s.lowPass = 6000.0f;
    s.modRate = 1.3f;
    s.modDepth = 0.4f;
    s.duck = 0.4f;
    s.characterAmount = 0.6f;
    s.width = 1.4f;
    s.outputGain = -3.0f;
    s.character = velmor::Character::tape;
    return s;
}

} // namespace

//==============================================================================
TEST (BlockProcessing, BypassCrossfadesToTheExactInputOverFiveMilliseconds)
{
    auto s = basicSettings();
    s.feedback = 0.5f;

    DelayEngine engine;
    prepareWith (engine, s);

    auto warmUp = makeNoise (2, 2000);
    engine.process (warmUp);

    s.bypass = true;
    engine.setSettings (s, false);

    auto buffer = makeNoise (2, 2000, 0.5f, 77);
    const auto input = buffer;
    engine.process (buffer);

    // 5 ms = 240 samples at 48 kHz: a crossfade first, then the input sample for sample.
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NE (buffer.getSample (ch, 100), input.getSample (ch, 100));

        for (int i = 240; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST (BlockProcessing, BypassKeepsTheLinesEnvelopesAndGlidesRunning)
{
    auto s = basicSettings();
    s.bypass = true;
    s.feedback = 0.5f;
    s.duck = 0.5f;

    DelayEngine engine;
    prepareWith (engine, s);

    auto buffer = makeNoise (2, 2000);
    const auto input = buffer;
    engine.process (buffer);

    EXPECT_TRUE (sameSamples (buffer, input));
    EXPECT_EQ (engine.getWritePosition(), 2000);
    EXPECT_GT (engine.getDuckEnvelope(), 0.0f);
    EXPECT_GT (engine.getLimiterEnvelope (0), 0.0f);
    EXPECT_GT (engine.getLfoPhase(), 0.0);

    // Nothing has come back yet in the first 10 ms, so the line holds the input itself.
    for (int i = 0; i < 480; ++i)
        ASSERT_EQ (engine.getDelayLine (0)[static_cast<size_t> (i)], input.getSample (0, i)) << "sample " << i;

    s.delayMs = 20.0;
    engine.setSettings (s, false);
    engine.process (buffer);

    EXPECT_GT (engine.getCurrentDelaySamples (0), 480.0);

    // Leaving bypass plays the echoes of what went in while bypassed.
    s.bypass = false;
    s.feedback = 0.0f;
    s.duck = 0.0f;
    s.delayMs = 10.0;
    engine.setSettings (s, true);

    auto silence = makeSilence (2, 480);
    engine.process (silence);

    // Samples 3520 to 3999 went in bypassed; 480 samples later they come out as echoes
    // (through the mid/side sum, hence not to the last bit).
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR (silence.getSample (0, i), engine.getDelayLine (0)[static_cast<size_t> (3520 + i)], 1.0e-6f) << "sample " << i;
}

TEST (BlockProcessing, NonFiniteInputLeavesAsSilence)
{
    struct Case
    {
        const char* description;
        float mix;
        float feedback;
        bool bypass;
    };

    const Case cases[] {
        { "dry", 0.0f, 0.0f, false },
        { "bypassed", 1.0f, 0.5f, true },
        { "mixed with feedback", 0.5f, 0.5f, false },
    };

    const int badSamples[] { 10, 20, 30 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        auto s = basicSettings();
        s.mix = c.mix;
        s.feedback = c.feedback;
        s.bypass = c.bypass;

        DelayEngine engine;
        prepareWith (engine, s);

        auto buffer = makeNoise (2, 1500);

        for (int ch = 0; ch < 2; ++ch)
        {
            buffer.setSample (ch, badSamples[0], notANumber);
            buffer.setSample (ch, badSamples[1], infinity);
            buffer.setSample (ch, badSamples[2], -infinity);
        }

        const auto input = buffer;
        engine.process (buffer);

        EXPECT_TRUE (allFinite (buffer));

        for (int ch = 0; ch < 2; ++ch)
        {
            for (const auto i : badSamples)
            {
                EXPECT_EQ (buffer.getSample (ch, i), 0.0f) << "sample " << i;
                EXPECT_EQ (engine.getDelayLine (ch)[static_cast<size_t> (i)], 0.0f) << "sample " << i;
            }

            if (c.mix == 0.0f || c.bypass)
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    if (std::isfinite (input.getSample (ch, i)))
                    {
                        ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "sample " << i;
                    }
                }
            }
        }
    }
}

TEST (BlockProcessing, NonFiniteSettingsNeverReachTheOutputOrTheLines)
{
    struct Case
    {
        const char* field;
        std::function<void (DelaySettings&, float)> change;
    };

    const Case cases[] {
        { "delayMs", [] (auto& s, float v) { s.delayMs = v; } },
        { "rightDelayMs", [] (auto& s, float v) { s.rightDelayMs = v; s.routing = velmor::Routing::dual; } },
        { "feedback", [] (auto& s, float v) { s.feedback = v; } },
        { "mix", [] (auto& s, float v) { s.mix = v; } },
        { "highPass", [] (auto& s, float v) { s.highPass = v; } },
        { "lowPass", [] (auto& s, float v) { s.lowPass = v; } },
        { "modRate", [] (auto& s, float v) { s.modRate = v; } },
        { "modDepth", [] (auto& s, float v) { s.modDepth = v; } },
        { "duck", [] (auto& s, float v) { s.duck = v; } },
        { "characterAmount", [] (auto& s, float v) { s.characterAmount = v; } },
        { "width", [] (auto& s, float v) { s.width = v; } },
        { "outputGain", [] (auto& s, float v) { s.outputGain = v; } },
    };

    for (const auto& c : cases)
    {
        for (const auto value : { notANumber, infinity })
        {
            for (const auto snap : { true, false })
            {
                SCOPED_TRACE (testing::Message() << c.field << " = " << value << (snap ? ", snapped" : ", ramped"));

                auto s = busySettings();
                DelayEngine engine;
                prepareWith (engine, s);

                c.change (s, value);
                engine.setSettings (s, snap);

                auto buffer = makeNoise (2, 3000, 0.9f);
                engine.process (buffer);

                EXPECT_TRUE (allFinite (buffer));
                EXPECT_TRUE (std::all_of (engine.getDelayLine (0).begin(), engine.getDelayLine (0).end(),
                                          [] (float x) { return std::isfinite (x); }));
                EXPECT_TRUE (std::all_of (engine.getDelayLine (1).begin(), engine.getDelayLine (1).end(),
                                          [] (float x) { return std::isfinite (x); }));
            }
        }
    }
}

//==============================================================================
TEST (BlockProcessing, MonoBlockUsesChannelZeroAndStillWritesTheRightLine)
{
    for (const auto width : { 0.0f, 1.0f, 2.0f })
    {
        SCOPED_TRACE (testing::Message() << "width " << width);

        auto s = basicSettings();
        s.width = width;

        DelayEngine engine;
        prepareWith (engine, s);

        auto buffer = makeImpulse (1, 1000);
        engine.process (buffer);

        EXPECT_TRUE (isExactly (buffer, 0, { { 480, 1.0f } }));
        EXPECT_EQ (engine.getDelayLine (0)[0], 1.0f);
        EXPECT_EQ (engine.getDelayLine (1)[0], 1.0f);
    }
}

TEST (BlockProcessing, MonoBlocksAdvanceEveryGlideAndSmootherOncePerSample)
{
    constexpr int numSamples = 300;

    auto changed = busySettings();
    changed.delayMs = 120.0;
    changed.rightDelayMs = 80.0;
    changed.routing = velmor::Routing::dual;
    changed.bypass = true;

    std::vector<EngineSnapshot> results;

    for (const auto channels : { 2, 1 })
    {
        SCOPED_TRACE (testing::Message() << channels << " channel(s)");

        DelayEngine engine;
        prepareWith (engine, basicSettings());
        engine.setSettings (changed, false);

        std::vector<juce::SmoothedValue<float>> expected;

        for (int i = 0; i < DelayEngine::numSmoothers; ++i)
        {
            expected.push_back (engine.getSmoother (i));

            for (int step = 0; step < numSamples; ++step)
                expected.back().getNextValue();
        }

        auto buffer = makeNoise (channels, numSamples);
        engine.process (buffer);

        for (int i = 0; i < DelayEngine::numSmoothers; ++i)
        {
            EXPECT_EQ (engine.getSmoother (i).getCurrentValue(), expected[static_cast<size_t> (i)].getCurrentValue()) << smootherName (i);
            EXPECT_EQ (remainingSteps (engine.getSmoother (i)), remainingSteps (expected[static_cast<size_t> (i)])) << smootherName (i);
        }

        results.emplace_back (engine);
    }

    const auto& stereo = results[0];
    const auto& mono = results[1];

    EXPECT_EQ (mono.currentDelay[0], stereo.currentDelay[0]);
    EXPECT_EQ (mono.currentDelay[1], stereo.currentDelay[1]);
    EXPECT_EQ (mono.velocity[1], stereo.velocity[1]);
    EXPECT_GT (mono.currentDelay[1], 480.0);
    EXPECT_EQ (mono.lfoPhase, stereo.lfoPhase);
    EXPECT_EQ (mono.writePosition, stereo.writePosition);
}

TEST (BlockProcessing, ChannelsAboveTheFirstTwoAreLeftUntouched)
{
    DelayEngine wide, stereo;
    prepareWith (wide, busySettings());
    prepareWith (stereo, busySettings());

    auto wideBuffer = makeNoise (4, 3000);
    const auto wideInput = wideBuffer;

    juce::AudioBuffer<float> stereoBuffer (2, 3000);
    stereoBuffer.copyFrom (0, 0, wideBuffer, 0, 0, 3000);
    stereoBuffer.copyFrom (1, 0, wideBuffer, 1, 0, 3000);

    wide.process (wideBuffer);
    stereo.process (stereoBuffer);

    for (int ch = 2; ch < 4; ++ch)
        EXPECT_EQ (channelData (wideBuffer, ch), channelData (wideInput, ch)) << "channel " << ch;

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (channelData (wideBuffer, ch), channelData (stereoBuffer, ch)) << "channel " << ch;
}

TEST (BlockProcessing, EmptyBlockLeavesTheBufferAndEveryStateUntouched)
{
    for (const auto channels : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << channels << " channel(s)");

        auto s = busySettings();
        s.character = velmor::Character::lofi;

        DelayEngine engine;
        prepareWith (engine, s);

        auto warmUp = makeNoise (2, 1000);
        engine.process (warmUp);
        engine.setSettings (busySettings(), false); // mid-glide and mid-ramp

        auto storage = makeNoise (channels, 16);
        const auto untouched = storage;
        juce::AudioBuffer<float> empty (storage.getArrayOfWritePointers(), channels, 0, 0);

        const EngineSnapshot before (engine);
        engine.process (empty);

        EXPECT_TRUE (sameState (EngineSnapshot (engine), before));
        EXPECT_TRUE (sameSamples (storage, untouched));
    }
}

TEST (BlockProcessing, OutputDoesNotDependOnTheBlockSize)
{
    struct Case
    {
        const char* description;
        int channels;
        std::function<void (DelaySettings&)> change;
    };

    const Case cases[] {
        { "Tape, Stereo", 2, [] (auto&) {} },
        { "LoFi, Ping-Pong, near the limiter", 2, [] (auto& s) { s.character = velmor::Character::lofi; s.routing = velmor::Routing::pingPong; s.feedback = 0.95f; } },
        { "Clean, Dual, full feedback, into bypass", 2, [] (auto& s) { s.character = velmor::Character::clean; s.routing = velmor::Routing::dual; s.feedback = 1.0f; s.bypass = true; } },
        { "LoFi in mono", 1, [] (auto& s) { s.character = velmor::Character::lofi; s.characterAmount = 0.9f; } },
    };

    // The ramps and glides start with the first block; the same settings are then
    // repeated every block, as the processor does.
    constexpr int numSamples = 24000; // 0.5 s at 48 kHz

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        auto settings = busySettings();
        settings.delayMs = 70.0;
        settings.rightDelayMs = 33.3;
        settings.modDepth = 0.8f;
        settings.highPass = 400.0f;
        settings.lowPass = 3000.0f;
        settings.mix = 0.8f;
        settings.width = 0.3f;
        settings.duck = 0.8f;
        c.change (settings);

        const auto input = makeNoise (c.channels, numSamples, 0.9f);

        const auto render = [&] (int blockSize) {
            DelayEngine engine;
            prepareWith (engine, busySettings());

            auto output = input;
            processInBlocks (engine, output, blockSize, &settings);
            return output;
        };

        const auto reference = render (numSamples);

        for (const auto blockSize : { 1, 7, 64, 4096 })
            EXPECT_TRUE (sameSamples (render (blockSize), reference)) << "blocks of " << blockSize;
    }
}

TEST (BlockProcessing, WritePositionWrapsAtTheLineLengthWithoutDisturbingTheEcho)
{
    // At 8 kHz the line holds 128801 samples and 10 ms is 80 samples.
    constexpr int lineLength = 128801;

    DelayEngine engine;
    prepareWith (engine, basicSettings(), 8000.0);
    ASSERT_EQ (engine.getDelayLine (0).size(), static_cast<size_t> (lineLength));

    auto buffer = makeSilence (2, lineLength + 200);

    for (int ch = 0; ch < 2; ++ch)
        buffer.setSample (ch, lineLength - 40, 1.0f);

    processInBlocks (engine, buffer, 512);

    EXPECT_EQ (engine.getWritePosition(), 200);
    EXPECT_TRUE (isExactly (buffer, 0, { { lineLength + 40, 1.0f } }));
    EXPECT_TRUE (isExactly (buffer, 1, { { lineLength + 40, 1.0f } }));
}

//==============================================================================
TEST (BlockProcessing, DelayGlideNeverOvershootsAndLandsExactlyOnTheTarget)
{
    struct Case
    {
        double fromMs;
        double toMs;
        bool reachesTopSpeed;
    };

    // Fractional targets (x.01 ms = n + 0.48 samples) tell a cubic read from a linear one.
    const Case cases[] {
        { 10.01, 500.01, true }, // 480.48 to 24000.48 samples
        { 500.01, 10.01, true },
        { 1.0, 2000.01, true },
        { 100.0, 100.51, false }, // a small step of 24.48 samples
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fromMs << " ms to " << c.toMs << " ms");

        auto s = basicSettings();
        s.delayMs = c.fromMs;

        DelayEngine engine;
        prepareWith (engine, s);

        const auto warmUp = makeNoise (1, 100000, 0.5f, 3);
        auto scratch = warmUp;
        engine.process (scratch);

        s.delayMs = c.toMs;
        engine.setSettings (s, false);

        const auto target = engine.getTargetDelaySamples (0);
        const auto upward = target > engine.getCurrentDelaySamples (0);

        auto buffer = makeNoise (1, 10 * 48000, 0.5f, 4);
        auto previous = engine.getCurrentDelaySamples (0);
        auto landedAt = -1;
        auto peakSpeed = 0.0;
        auto cubicReadsThatDifferFromLinear = 0;

        processWatching (engine, buffer, [&] (int i) {
            const auto current = engine.getCurrentDelaySamples (0);
            const auto velocity = engine.getDelayVelocity (0);
            peakSpeed = std::max (peakSpeed, std::abs (velocity));

            ASSERT_LE (std::abs (velocity), 3.0) << "sample " << i;

            if (upward)
            {
                ASSERT_LE (current, target) << "sample " << i;
                ASSERT_GE (current, previous) << "sample " << i;
            }
            else
            {
                ASSERT_GE (current, target) << "sample " << i;
                ASSERT_LE (current, previous) << "sample " << i;
            }

            if (landedAt < 0 && current == target)
                landedAt = i;

            if (landedAt >= 0)
            {
                ASSERT_EQ (current, target) << "left the target again at sample " << i;
                ASSERT_EQ (velocity, 0.0);
            }

            // The write index has moved on by one since this sample's read.
            const auto output = buffer.getSample (0, i);
            const auto cubic = engine.readDelaySample (0, current + 1.0, true);
            const auto linear = engine.readDelaySample (0, current + 1.0, false);
            const auto moving = std::abs (velocity) > 1.0e-7;

            ASSERT_NEAR (output, moving ? cubic : linear, 1.0e-5f) << "sample " << i << (moving ? ", moving" : ", still");

            if (moving && std::abs (cubic - linear) > 1.0e-3f)
                ++cubicReadsThatDifferFromLinear;

            previous = current;
        });

        ASSERT_GE (landedAt, 0) << "never landed";
        EXPECT_GT (cubicReadsThatDifferFromLinear, 1000);

        // Once landed on a fractional delay, the read is linear.
        const auto last = buffer.getNumSamples() - 1;
        EXPECT_NE (engine.readDelaySample (0, target + 1.0, true), engine.readDelaySample (0, target + 1.0, false));
        EXPECT_FLOAT_EQ (buffer.getSample (0, last), engine.readDelaySample (0, target + 1.0, false));

        if (c.reachesTopSpeed)
            EXPECT_GT (peakSpeed, 2.99) << "3 samples per sample is the speed limit, not a lower one";
        else
            EXPECT_LT (peakSpeed, 1.0);
    }
}

TEST (BlockProcessing, GlideLandsOnATargetMovedJustAheadOfIt)
{
    struct Case
    {
        double fromMs;
        double toMs;
        double newTargetAhead; // samples beyond the present delay, in the direction of travel
    };

    const Case cases[] {
        { 10.0, 500.0, 10.0 },
        { 500.0, 10.0, -10.0 },
        { 10.0, 500.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fromMs << " ms to " << c.toMs << " ms, then "
                                         << c.newTargetAhead << " samples from where it is");

        auto s = basicSettings();
        s.delayMs = c.fromMs;

        DelayEngine engine;
        prepareWith (engine, s);

        s.delayMs = c.toMs;
        engine.setSettings (s, false);

        // 3000 samples in, the glide runs at close to its 3 samples per sample.
        auto buffer = makeNoise (1, 3000);
        engine.process (buffer);
        ASSERT_GT (std::abs (engine.getDelayVelocity (0)), 2.9);

        s.delayMs = (engine.getCurrentDelaySamples (0) + c.newTargetAhead) / 48.0;
        engine.setSettings (s, false);

        const auto target = engine.getTargetDelaySamples (0);
        const auto upward = c.newTargetAhead > 0.0;
        auto landedAt = -1;

        buffer = makeNoise (1, 200, 0.5f, 5);
        processWatching (engine, buffer, [&] (int i) {
            const auto current = engine.getCurrentDelaySamples (0);

            if (upward)
            {
                ASSERT_LE (current, target) << "sample " << i;
            }
            else
            {
                ASSERT_GE (current, target) << "sample " << i;
            }

            if (landedAt < 0 && current == target)
                landedAt = i;
        });

        // At about 3 samples per sample the target is a few samples away at most.
        EXPECT_GE (landedAt, 0);
        EXPECT_LE (landedAt, 5);
        EXPECT_EQ (engine.getCurrentDelaySamples (0), target);
        EXPECT_EQ (engine.getDelayVelocity (0), 0.0);
    }
}

TEST (BlockProcessing, ModulatedReadsAreCubicAtAnyDepth)
{
    struct Case
    {
        float modDepth;
        double swing; // samples: 48000 × depth × 12 ms
    };

    const Case cases[] {
        { 0.001f, 0.576 },
        { 0.3f, 172.8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "modDepth " << c.modDepth);

        auto s = basicSettings();
        s.delayMs = 10.0;
        s.modRate = 5.0f;
        s.modDepth = c.modDepth;

        DelayEngine engine;
        prepareWith (engine, s);

        auto warmUp = makeNoise (1, 2000);
        engine.process (warmUp);

        auto buffer = makeNoise (1, 4000, 0.5f, 11);
        auto phase = engine.getLfoPhase();
        auto readsThatDifferFromLinear = 0;

        processWatching (engine, buffer, [&] (int i) {
            // The write index has moved on by one since this sample's read.
            const auto position = 480.0 + c.swing * std::sin (phase) + 1.0;
            const auto cubic = engine.readDelaySample (0, position, true);
            const auto linear = engine.readDelaySample (0, position, false);

            ASSERT_NEAR (buffer.getSample (0, i), cubic, 1.0e-5f) << "sample " << i;

            if (std::abs (cubic - linear) > 1.0e-4f)
                ++readsThatDifferFromLinear;

            phase = engine.getLfoPhase();
        });

        EXPECT_GT (readsThatDifferFromLinear, 1000);
    }
}

TEST (BlockProcessing, LfoPhaseStaysInOneTurnAndWrapsOncePerCycle)
{
    struct Case
    {
        double sampleRate;
        float modRate;
        int samplesPerCycle;
    };

    const Case cases[] {
        { 48000.0, 1.0f, 48000 },
        { 48000.0, 10.0f, 4800 },
        { 44100.0, 2.0f, 22050 },
    };

    constexpr int cycles = 5;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.modRate << " Hz at " << c.sampleRate << " Hz");

        auto s = basicSettings();
        s.modRate = c.modRate;

        DelayEngine engine;
        prepareWith (engine, s, c.sampleRate);

        auto buffer = makeSilence (1, cycles * c.samplesPerCycle + 10);
        auto previous = engine.getLfoPhase();
        std::vector<int> wraps;

        processWatching (engine, buffer, [&] (int i) {
            const auto phase = engine.getLfoPhase();
            ASSERT_GE (phase, 0.0) << "sample " << i;
            ASSERT_LT (phase, twoPi) << "sample " << i;

            if (phase < previous)
                wraps.push_back (i);

            previous = phase;
        });

        ASSERT_EQ (static_cast<int> (wraps.size()), cycles);

        for (size_t k = 0; k < wraps.size(); ++k)
            EXPECT_NEAR (wraps[k] + 1, static_cast<int> (k + 1) * c.samplesPerCycle, 1) << "wrap " << k;
    }
}

TEST (BlockProcessing, ModulationSwingsReadsTwelveMillisecondsAtFullDepthWithinTheLine)
{
    struct Case
    {
        const char* description;
        double sampleRate;
        double delayMs;
        float modRate;
        float modDepth;
        int firstChecked;
        int numChecked;
    };

    const Case cases[] {
        { "100 ms, full depth", 48000.0, 100.0, 1.0f, 1.0f, 6000, 48000 },
        { "50 ms, half depth", 44100.0, 50.0, 3.0f, 0.5f, 3000, 14700 },
        { "1 ms, clamped to the previous sample", 48000.0, 1.0, 10.0f, 1.0f, 1000, 9600 },
        { "16000 ms, full depth", 48000.0, 16000.0, 10.0f, 1.0f, 768700, 9600 },
        { "16000 ms at 8 kHz, full depth", 8000.0, 16000.0, 10.0f, 1.0f, 128200, 1600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        auto s = basicSettings();
        s.delayMs = c.delayMs;
        s.modRate = c.modRate;
        s.modDepth = c.modDepth;

        DelayEngine engine;
        prepareWith (engine, s, c.sampleRate);

        const auto lineLength = static_cast<double> (engine.getDelayLine (0).size());
        const auto centre = c.sampleRate * c.delayMs / 1000.0;
        const auto depth = c.sampleRate * static_cast<double> (c.modDepth) * 0.012;
        const auto increment = static_cast<double> (c.modRate) * twoPi / c.sampleRate;

        // A ramp through 0 where the checked reads land: what a read returns tells where it
        // read, and near 0 the single-precision samples resolve a small fraction of a sample.
        const auto numSamples = c.firstChecked + c.numChecked;
        const auto zeroAt = c.firstChecked + c.numChecked / 2 - static_cast<int> (centre);
        const auto slope = std::ldexp (1.0f, -17);

        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, static_cast<float> (i - zeroAt) * slope);

        processInBlocks (engine, buffer, 4096);

        for (int i = c.firstChecked; i < numSamples; ++i)
        {
            const auto phase = std::fmod (static_cast<double> (i) * increment, twoPi);
            const double expected[] { juce::jlimit (1.0, lineLength - 2.0, centre + depth * std::sin (phase)),
                                      juce::jlimit (1.0, lineLength - 2.0, centre + depth * std::cos (phase)) };

            for (int ch = 0; ch < 2; ++ch)
            {
                // Between 1 and 2 samples the cubic reaches into the slot about to be written.
                if (expected[ch] > 1.0 && expected[ch] < 3.0)
                    continue;

                const auto readFrom = zeroAt + static_cast<double> (buffer.getSample (ch, i) / slope);
                ASSERT_NEAR (i - readFrom, expected[ch], 0.05) << "channel " << ch << " sample " << i;
            }
        }
    }
}

//==============================================================================
TEST (BlockProcessing, ReadsInterpolateBetweenSamplesWrittenWholeDelaysAgo)
{
    DelayEngine engine;
    prepareWith (engine, basicSettings());

    // 100 samples of (i + 1) / 1024: the write index is now 100 and slot 100 still holds 0.
    auto ramp = makeSilence (1, 100);

    for (int i = 0; i < 100; ++i)
        ramp.setSample (0, i, static_cast<float> (i + 1) / 1024.0f);

    engine.process (ramp);
    ASSERT_EQ (engine.getWritePosition(), 100);

    struct Case
    {
        double delay;
        bool cubic;
        float expected;
    };

    const Case cases[] {
        { 1.0, false, 100.0f / 1024.0f }, // the shortest position: the previous sample
        { 1.0, true, 100.0f / 1024.0f },
        { 3.0, false, 98.0f / 1024.0f },
        { 2.5, false, 98.5f / 1024.0f },
        { 2.5, true, 98.5f / 1024.0f }, // a cubic through a straight line stays on it
        { 100.0, true, 1.0f / 1024.0f },
        { 150.0, false, 0.0f },         // wraps to the never-written end of the line
        { 1.5, true, 99.5f / 1024.0f }, // linear: a cubic's fourth point would be the unwritten slot 100
        { 1.999, true, 99.001f / 1024.0f },
        { 2.0, true, 99.0f / 1024.0f },
        { std::numeric_limits<double>::quiet_NaN(), true, 0.0f },
        { std::numeric_limits<double>::infinity(), false, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (engine.readDelaySample (0, c.delay, c.cubic), c.expected)
            << "delay " << c.delay << (c.cubic ? ", cubic" : ", linear");

    DelayEngine unprepared;
    EXPECT_EQ (unprepared.readDelaySample (0, 10.0, true), 0.0f);
    EXPECT_EQ (unprepared.readDelaySample (1, 10.0, false), 0.0f);
}
