// What a block does to the sound: echo timing, feedback and its limiter, the soft clip
// on the lines, the three routings, stereo width, the mix law, output gain and ducking.

#include "EngineFixture.h"

#include <cmath>
#include <string>
#include <vector>

using namespace velmor;
using namespace velmor::test;

//==============================================================================
TEST (SignalPath, ImpulseReturnsExactlyOnceAfterTheDelay)
{
    // Each expected sample is sampleRate × delayMs / 1000, e.g. 44100 × 10 / 1000 = 441.
    struct Case
    {
        double sampleRate;
        double delayMs;
        int expectedSample;
    };

    const Case cases[] {
        { 48000.0, 10.0, 480 },
        { 44100.0, 10.0, 441 },
        { 48000.0, 1.0, 48 }, // the shortest delay
        { 48000.0, 250.0, 12000 },
        { 8000.0, 10.0, 80 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.delayMs << " ms at " << c.sampleRate << " Hz");

        auto s = basicSettings();
        s.delayMs = c.delayMs;

        DelayEngine engine;
        prepareWith (engine, s, c.sampleRate);

        // The 500 samples after the expected echo leave room to catch a late or repeated echo.
        auto buffer = makeImpulse (2, c.expectedSample + 500);
        engine.process (buffer);

        // The expected list holds only the echo and no dry impulse at sample 0, so these settings
        // output the wet signal alone at full level.
        EXPECT_TRUE (isExactly (buffer, 0, { { c.expectedSample, 1.0f } }));
        EXPECT_TRUE (isExactly (buffer, 1, { { c.expectedSample, 1.0f } }));
    }
}

TEST (SignalPath, FeedbackRepeatsTheEchoScaledByTheFeedbackEachDelay)
{
    // limiterRuns says whether the limiter's envelope must have moved away from zero after the
    // block.
    struct Case
    {
        float feedback;
        bool limiterRuns;
    };

    // At 0.9995 and above the repeats take the clean path, which neither limits nor
    // moves the limiter's envelope; below it an echo of 1 is too quiet to be limited.
    const Case cases[] {
        { 0.5f, true },
        { 0.25f, true },
        { 0.999f, true },
        { 0.9995f, false },
        { 1.0f, false },
    };

    constexpr int delay = 480; // 10 ms at 48 kHz
    constexpr int repeats = 8;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "feedback " << c.feedback);

        auto s = basicSettings();
        s.feedback = c.feedback;

        DelayEngine engine;
        prepareWith (engine, s);

        // Eight echoes at 480-sample spacing end at 3840; the extra 100 samples check nothing
        // follows early.
        auto buffer = makeImpulse (2, delay * repeats + 100);
        engine.process (buffer);

        std::vector<std::pair<int, float>> echoes;
        float level = 1.0f;

        // Echo k lands at k × 480 with level feedback^(k − 1); at 0.5 that gives 1, 0.5, 0.25 and
        // so on.
        for (int k = 1; k <= repeats; ++k)
        {
            echoes.push_back ({ k * delay, level });
            level *= c.feedback;
        }

        EXPECT_TRUE (isExactly (buffer, 0, echoes));
        EXPECT_TRUE (isExactly (buffer, 1, echoes));

        // A positive envelope proves the limiter path ran even though it left the echoes
        // unchanged; exactly zero proves the clean path skipped it.
        if (c.limiterRuns)
            EXPECT_GT (engine.getLimiterEnvelope (0), 0.0f);
        else
            EXPECT_EQ (engine.getLimiterEnvelope (0), 0.0f);
    }
}

TEST (SignalPath, FullFeedbackRepeatsBypassTheCharacterStage)
{
    auto s = basicSettings();
    s.character = velmor::Character::tape;
    s.characterAmount = 1.0f;

    // The first echo is the impulse of 1 saturated once at full character amount.
    const auto firstEcho = DelayEngine::saturateTape (1.0f, 1.0f);

    struct Case
    {
        float feedback;
        float expectedSecondEcho;
    };

    // Full feedback recirculates the unsaturated echo, so every repeat is saturated
    // once; below 0.9995 the saturated echo is fed back and saturated again.
    const Case cases[] {
        { 1.0f, firstEcho },
        { 0.9f, DelayEngine::saturateTape (0.9f * firstEcho, 1.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "feedback " << c.feedback);

        s.feedback = c.feedback;

        DelayEngine engine;
        prepareWith (engine, s);

        auto buffer = makeImpulse (2, 1500);
        engine.process (buffer);

        // Every case shares the same first echo, since nothing has recirculated yet at sample 480.
        EXPECT_FLOAT_EQ (buffer.getSample (0, 480), firstEcho);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 960), c.expectedSecondEcho);
        EXPECT_FLOAT_EQ (buffer.getSample (1, 960), c.expectedSecondEcho);
    }
}

TEST (SignalPath, EveryValueWrittenToTheLinesIsSoftClipped)
{
    struct Case
    {
        float written;
        float stored;
    };

    // Pairs of written and stored values: up to a magnitude of 1.25 the value passes unchanged,
    // beyond it the stored value grows more slowly than the input.
    const Case cases[] {
        { 1.0f, 1.0f },
        { 1.25f, 1.25f }, // the knee: still unchanged
        { -1.25f, -1.25f },
        { 2.0f, 1.625f },
        { -3.0f, -1.775f },
        { 1000.0f, DelayEngine::softClip (1000.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "impulse of " << c.written);

        DelayEngine engine;
        prepareWith (engine, basicSettings());

        auto buffer = makeImpulse (2, 600, c.written);
        engine.process (buffer);

        for (int ch = 0; ch < 2; ++ch)
        {
            // The impulse sits at input sample 0, so its clipped value is the first sample of each
            // line.
            const auto stored = engine.getDelayLine (ch)[0];
            EXPECT_FLOAT_EQ (stored, c.stored);
            // Even an input of 1000 stays below 2 once stored.
            EXPECT_LT (std::abs (stored), 2.0f);
            // The echo equals the stored sample exactly, so the output reads the clipped value
            // without further change.
            EXPECT_EQ (buffer.getSample (ch, 480), stored);
        }
    }
}

TEST (SignalPath, LimiterHoldsASustainedLoudEchoToOnePointFiveInTheFeedback)
{
    // A 100 ms burst at 3.0 is stored as softClip (3.0) = 1.775 and comes back as a
    // sustained 100 ms echo above the 1.5 limit, long enough for the 2 ms attack to settle.
    constexpr int delay = 4800;
    constexpr float feedback = 0.9f;

    auto s = basicSettings();
    s.delayMs = 100.0;
    s.feedback = feedback;

    DelayEngine engine;
    prepareWith (engine, s);

    // One channel, eight delays long (38400 samples), gives room for the burst and several limited
    // repeats.
    auto buffer = makeSilence (1, delay * 8);

    for (int i = 0; i < delay; ++i)
        buffer.setSample (0, i, 3.0f);

    std::vector<float> envelope (static_cast<size_t> (buffer.getNumSamples()));
    // The callback records the limiter envelope at every sample index, so each echo can be checked
    // against the gain that applied to it.
    processWatching (engine, buffer, [&] (int i) { envelope[static_cast<size_t> (i)] = engine.getLimiterEnvelope (0); });

    const auto echo = [&buffer] (int i) { return buffer.getSample (0, i); };

    // The first echo is exactly the stored 1.775, because limiting acts only on what is fed back.
    for (int i = delay; i < 2 * delay; ++i)
        ASSERT_FLOAT_EQ (echo (i), 1.775f) << "first echo, sample " << i;

    // Settled: the feedback sees 1.775 × 1.5 / 1.775, so the next echo is softClip (0.9 × 1.5)
    // where an unlimited loop would give softClip (0.9 × 1.775).
    EXPECT_NEAR (echo (3 * delay - 1), DelayEngine::softClip (feedback * 1.5f), 1.0e-4f);
    // The limited echo must sit more than 0.1 below what an unlimited loop would give.
    EXPECT_LT (echo (3 * delay - 1), DelayEngine::softClip (feedback * 1.775f) - 0.1f);

    // Sample by sample: scaled by 1.5 / envelope while the envelope is above 1.5, which the
    // 400 ms release keeps it for a while after the loud passage, and unscaled below.
    int scaledSamples = 0, unscaledSamples = 0;

    // For every sample from the first echo up to seven delays, the echo one delay later must equal
    // the soft-clipped, fed-back and limited value.
    for (int i = delay; i < 7 * delay; ++i)
    {
        // e.g. an envelope of 1.775 gives a gain of 1.5 / 1.775 ≈ 0.845, and an envelope of 1.5 or
        // below gives 1.
        const auto gain = envelope[static_cast<size_t> (i)] > 1.5f ? 1.5f / envelope[static_cast<size_t> (i)] : 1.0f;
        const auto expected = DelayEngine::softClip ((echo (i) * feedback) * gain);

        ASSERT_NEAR (echo (i + delay), expected, 1.0e-6f) << "sample " << i + delay << ", envelope " << envelope[static_cast<size_t> (i)];

        if (gain < 1.0f)
            ++scaledSamples;
        else
            ++unscaledSamples;
    }

    // At the start of the second echo the envelope is still above 1.5 although the echo there is
    // quieter.
    EXPECT_GT (envelope[static_cast<size_t> (3 * delay)], 1.5f) << "quieter second echo still limited by the release";
    // More than two delays' worth of samples must be scaled, and some must fall back to unscaled.
    EXPECT_GT (scaledSamples, 2 * delay);
    EXPECT_GT (unscaledSamples, 0);
}

//==============================================================================
TEST (SignalPath, PingPongAlternatesEchoesBetweenTheChannels)
{
    auto s = basicSettings();
    s.routing = velmor::Routing::pingPong;
    s.feedback = 0.5f;

    DelayEngine engine;
    prepareWith (engine, s);

    // Left input only: half of it enters the right line, and each line feeds the other.
    auto buffer = makeSilence (2, 480 * 5 + 100);
    buffer.setSample (0, 0, 1.0f);
    engine.process (buffer);

    // Traced: the right line echoes 0.5 at 480, feeds left for 0.25 at 960, back to right 0.125 at
    // 1440, left 0.0625 at 1920, right 0.03125 at 2400; the next left echo at 2880 lies past the
    // 2500-sample buffer.
    EXPECT_TRUE (isExactly (buffer, 0, { { 960, 0.25f }, { 1920, 0.0625f } }));
    EXPECT_TRUE (isExactly (buffer, 1, { { 480, 0.5f }, { 1440, 0.125f }, { 2400, 0.03125f } }));
}

TEST (SignalPath, PingPongInMonoBehavesAsStereo)
{
    auto pingPong = basicSettings();
    pingPong.feedback = 0.5f;
    pingPong.routing = velmor::Routing::pingPong;

    auto stereo = pingPong;
    stereo.routing = velmor::Routing::stereo;

    DelayEngine pingPongEngine, stereoEngine;
    prepareWith (pingPongEngine, pingPong);
    prepareWith (stereoEngine, stereo);

    auto pingPongOutput = makeNoise (1, 3000);
    auto stereoOutput = pingPongOutput;
    pingPongEngine.process (pingPongOutput);
    stereoEngine.process (stereoOutput);

    // With one channel, ping-pong must match stereo routing sample for sample.
    EXPECT_TRUE (sameSamples (pingPongOutput, stereoOutput));

    auto impulse = makeImpulse (1, 1500);
    DelayEngine fresh;
    prepareWith (fresh, pingPong);
    fresh.process (impulse);

    // In mono the first echo is the full impulse of 1, not the half that ping-pong sends across in
    // stereo.
    EXPECT_TRUE (isExactly (impulse, 0, { { 480, 1.0f }, { 960, 0.5f }, { 1440, 0.25f } }));
}

TEST (SignalPath, RightEchoFollowsRightDelayOnlyInDual)
{
    struct Case
    {
        int routing;
        int expectedRightSample;
    };

    // delayMs 10 = 480 samples, rightDelayMs 20 = 960 samples.
    const Case cases[] {
        { 0, 480 }, // Stereo
        { 1, 960 }, // Dual
        { 9, 480 }, // unknown: Stereo
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "routing " << c.routing);

        auto s = basicSettings();
        s.rightDelayMs = 20.0;
        s.routing = c.routing;

        DelayEngine engine;
        prepareWith (engine, s);

        auto buffer = makeImpulse (2, 1500);
        engine.process (buffer);

        EXPECT_TRUE (isExactly (buffer, 0, { { 480, 1.0f } }));
        // Only Dual moves the right echo to 960; the left always follows delayMs at 480.
        EXPECT_TRUE (isExactly (buffer, 1, { { c.expectedRightSample, 1.0f } }));
    }
}

TEST (SignalPath, WidthScalesTheSideOfTheEchoesOnly)
{
    struct Case
    {
        float width;
        float left;
        float right;
    };

    // An echo of 1 on the left and 0 on the right: mid 0.5, side 0.5.
    const Case cases[] {
        { 0.0f, 0.5f, 0.5f }, // mono echoes
        { 0.5f, 0.75f, 0.25f },
        { 1.0f, 1.0f, 0.0f },  // unchanged
        { 2.0f, 1.5f, -0.5f }, // doubled side
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "width " << c.width);

        auto s = basicSettings();
        s.width = c.width;
        s.mix = 0.5f;

        DelayEngine engine;
        prepareWith (engine, s);

        auto buffer = makeSilence (2, 600);
        buffer.setSample (0, 0, 1.0f);
        engine.process (buffer);

        // The dry impulse is left where it was; only the echo is widened.
        const auto equalPower = 0.70710677f;
        EXPECT_FLOAT_EQ (buffer.getSample (0, 0), equalPower);
        EXPECT_EQ (buffer.getSample (1, 0), 0.0f);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 480), c.left * equalPower);
        // A tolerance is used on the right because the mid-side arithmetic can leave a rounding
        // residue where the exact result is zero.
        EXPECT_NEAR (buffer.getSample (1, 480), c.right * equalPower, 1.0e-7f);
    }
}

TEST (SignalPath, MixFollowsAnEqualPowerLaw)
{
    struct Case
    {
        float mix;
        float dryGain;
        float wetGain;
    };

    // Dry gain is cos(mix × π/2) and wet sin(mix × π/2); at 0.25 that is cos(π/8) = 0.9238795 and
    // sin(π/8) = 0.38268343.
    const Case cases[] {
        { 0.0f, 1.0f, 0.0f },
        { 0.25f, 0.9238795f, 0.38268343f },
        { 0.5f, 0.70710677f, 0.70710677f },
        { 0.75f, 0.38268343f, 0.9238795f },
        { 1.0f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mix " << c.mix);

        auto s = basicSettings();
        s.mix = c.mix;

        DelayEngine engine;
        prepareWith (engine, s);

        auto buffer = makeImpulse (2, 600);
        engine.process (buffer);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 0), c.dryGain);
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 480), c.wetGain);
        }
    }
}

// With every other control pushed far from neutral, mix 0 must still return the input bit for bit
// for each character and channel count.
TEST (SignalPath, MixZeroPassesTheInputExactlyWhateverElseIsSet)
{
    auto s = basicSettings();
    s.mix = 0.0f;
    s.feedback = 0.8f;
    s.width = 2.0f;
    s.duck = 1.0f;
    s.modDepth = 1.0f;
    s.highPass = 500.0f;
    s.lowPass = 2000.0f;

    for (const auto character : { velmor::Character::clean, velmor::Character::tape, velmor::Character::lofi })
    {
        for (const auto channels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << "character " << character << ", " << channels << " channel(s)");

            s.character = character;

            DelayEngine engine;
            prepareWith (engine, s);

            auto buffer = makeNoise (channels, 4000, 0.9f);
            const auto input = buffer;
            engine.process (buffer);

            EXPECT_TRUE (sameSamples (buffer, input));
        }
    }
}

TEST (SignalPath, OutputGainScalesDryAndWetWithSilenceAtMinusOneHundredDecibels)
{
    struct Case
    {
        float decibels;
        double gain;
    };

    // Gain is 10^(dB / 20): 12 dB gives 10^0.6 ≈ 3.98 and −99.9 dB gives 10^−4.995, while −100 dB
    // must be exact silence.
    const Case cases[] {
        { 0.0f, 1.0 },
        { 12.0f, std::pow (10.0, 0.6) },
        { -20.0f, 0.1 },
        { -99.9f, std::pow (10.0, -4.995) },
        { -100.0f, 0.0 },
    };

    for (const auto& c : cases)
    {
        for (const auto mix : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << c.decibels << " dB, mix " << mix);

            auto s = basicSettings();
            s.outputGain = c.decibels;
            s.mix = mix;

            DelayEngine engine;
            prepareWith (engine, s);

            auto buffer = makeImpulse (2, 600);
            engine.process (buffer);

            // At mix 0 the only sound is the dry impulse at sample 0; at mix 1 it is the echo at
            // 480.
            const auto expectedSample = mix == 0.0f ? 0 : 480;

            for (int ch = 0; ch < 2; ++ch)
            {
                if (c.gain == 0.0)
                {
                    EXPECT_TRUE (isExactly (buffer, ch, {}));
                }
                else
                {
                    // The tolerance is relative, 1e-5 of the expected gain, so it scales with the
                    // +12 dB case.
                    EXPECT_NEAR (buffer.getSample (ch, expectedSample), c.gain, c.gain * 1.0e-5);
                    // Zeroing the checked sample and then requiring an empty list proves no other
                    // sample is non-zero.
                    buffer.setSample (ch, expectedSample, 0.0f);
                    EXPECT_TRUE (isExactly (buffer, ch, {}));
                }
            }
        }
    }
}

//==============================================================================
TEST (SignalPath, DuckingScalesTheEchoesByTheInputLevel)
{
    struct Case
    {
        float duck;
        bool rightInputOnly;
        float echoGain;
    };

    // A steady full-scale input holds the envelope at 1: the gain is 1 / (1 + 10 × duck).
    // The envelope follows the louder channel, so a right-only input ducks both echoes.
    const Case cases[] {
        { 0.0f, false, 1.0f },
        { 0.5f, false, 1.0f / 6.0f },
        { 1.0f, false, 1.0f / 11.0f },
        { 1.0f, true, 1.0f / 11.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "duck " << c.duck << (c.rightInputOnly ? ", right input only" : ""));

        auto s = basicSettings();
        s.duck = c.duck;

        DelayEngine engine;
        prepareWith (engine, s);

        // 24000 samples is 0.5 s at 48 kHz, long enough for the 5 ms attack to settle the envelope
        // at 1.
        auto buffer = makeConstant (2, 24000, 1.0f); // 0.5 s

        // Silencing the left channel leaves the right as the only input.
        if (c.rightInputOnly)
            buffer.clear (0, 0, buffer.getNumSamples());

        engine.process (buffer);

        EXPECT_NEAR (engine.getDuckEnvelope(), 1.0f, 1.0e-5f);
        // With the left input cleared, the left echo is silence; the right echo is still ducked.
        EXPECT_NEAR (buffer.getSample (0, 23999), c.rightInputOnly ? 0.0f : c.echoGain, 1.0e-5f);
        EXPECT_NEAR (buffer.getSample (1, 23999), c.echoGain, 1.0e-5f);
    }
}

TEST (SignalPath, DuckingLeavesTheFeedbackAlone)
{
    auto plain = basicSettings();
    plain.feedback = 0.7f;
    plain.delayMs = 30.0;

    auto ducked = plain;
    ducked.duck = 1.0f;

    DelayEngine plainEngine, duckedEngine;
    prepareWith (plainEngine, plain);
    prepareWith (duckedEngine, ducked);

    auto plainOutput = makeNoise (2, 10000, 0.8f);
    auto duckedOutput = plainOutput;
    plainEngine.process (plainOutput);
    duckedEngine.process (duckedOutput);

    // Ducking must change the output while leaving both lines identical, so it acts only after the
    // lines.
    EXPECT_FALSE (sameSamples (duckedOutput, plainOutput));
    EXPECT_EQ (duckedEngine.getDelayLine (0), plainEngine.getDelayLine (0));
    EXPECT_EQ (duckedEngine.getDelayLine (1), plainEngine.getDelayLine (1));
}

TEST (SignalPath, EnvelopesFollowWithTheirAttackAndReleaseTimes)
{
    struct Case
    {
        const char* envelope;
        double sampleRate;
        int lag;              // samples before the envelope sees the step
        double attackSamples; // time constants, in samples
        double releaseSamples;
    };

    // The ducking envelope follows the input (5 ms / 250 ms); the limiter's follows the
    // echo, one 10 ms delay later (2 ms / 400 ms).
    const Case cases[] {
        { "duck", 48000.0, 0, 240.0, 12000.0 },
        { "duck", 44100.0, 0, 220.5, 11025.0 },
        { "limiter", 48000.0, 480, 96.0, 19200.0 },
        { "limiter", 44100.0, 441, 88.2, 17640.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.envelope << " at " << c.sampleRate << " Hz");

        const bool isDuck = std::string (c.envelope) == "duck";

        DelayEngine engine;
        prepareWith (engine, basicSettings(), c.sampleRate);

        const auto attackSteps = static_cast<int> (std::round (c.attackSamples));
        const auto releaseSteps = static_cast<int> (std::round (c.releaseSamples));
        // The input stays on for the lag plus 30 attack constants, so the envelope ends within
        // e^−30 of 1.
        const auto onSamples = c.lag + 30 * attackSteps;

        // After the step the buffer runs for the lag plus one release constant, so its last sample
        // is one time constant into the release.
        auto buffer = makeSilence (2, onSamples + c.lag + releaseSteps);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < onSamples; ++i)
                buffer.setSample (ch, i, 1.0f);

        std::vector<float> envelope (static_cast<size_t> (buffer.getNumSamples()));
        processWatching (engine, buffer, [&] (int i) {
            envelope[static_cast<size_t> (i)] = isDuck ? engine.getDuckEnvelope() : engine.getLimiterEnvelope (0);
        });

        // A one-pole follower after n samples reaches 1 − e^(−n/τ), about 0.632 at n = τ; index
        // lag + attackSteps − 1 is the attackSteps-th sample it has seen.
        const auto afterAttack = envelope[static_cast<size_t> (c.lag + attackSteps - 1)];
        // The rounded step count is used, so at 44.1 kHz the limiter is checked against e^(−88 /
        // 88.2) rather than e^−1.
        EXPECT_NEAR (afterAttack, 1.0 - std::exp (-attackSteps / c.attackSamples), 2.0e-4);

        // The last sample before the envelope sees silence, one lag after the input stops.
        const auto releaseStart = envelope[static_cast<size_t> (onSamples + c.lag - 1)];
        const auto afterRelease = envelope.back();
        EXPECT_NEAR (releaseStart, 1.0f, 1.0e-5f);
        // After releaseSteps more samples the envelope should have fallen to about e^−1 of where
        // it started.
        EXPECT_NEAR (afterRelease, releaseStart * std::exp (-releaseSteps / c.releaseSamples), 5.0e-4);
    }
}
