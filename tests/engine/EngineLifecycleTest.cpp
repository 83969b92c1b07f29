// How the engine is set up and driven between blocks: prepare, reset, setSettings,
// the stored clamps, the coefficients derived from the settings and the ramp lengths.

#include "EngineFixture.h"

#include <cmath>
#include <functional>

using namespace velmor;
using namespace velmor::test;

namespace
{

/** Settings that differ from basicSettings() in every smoothed value, so that a
    non-snapping change starts every glide and every ramp at once.
*/
DelaySettings everythingChanged()
{
    // Starting from basicSettings leaves any unlisted field as it is, and each listed value
    // differs from basicSettings, so a non-snapping setSettings gives both delay glides and every
    // smoother a new target at once, as the non-snapping test below checks.
    auto s = basicSettings();
    s.delayMs = 250.0;
    s.rightDelayMs = 300.0;
    s.feedback = 0.6f;
    s.mix = 0.4f;
    s.highPass = 300.0f;
    s.lowPass = 4000.0f;
    s.modRate = 2.0f;
    s.modDepth = 0.5f;
    s.duck = 0.3f;
    s.characterAmount = 0.8f;
    s.width = 1.6f;
    s.outputGain = -6.0f;
    s.character = velmor::Character::tape;
    s.routing = velmor::Routing::dual;
    // Bypass on gives the bypass smoother a target of 1, which the snapping test below reads back
    // directly.
    s.bypass = true;
    return s;
}

} // namespace

//==============================================================================
TEST (EngineLifecycle, ConstructedEngineIsUnpreparedAndProcessesNothing)
{
    // Never prepared: the delay lines stay empty, the rate defaults to 48 kHz and the delays start
    // at their defaults.
    DelayEngine engine;

    EXPECT_TRUE (engine.getDelayLine (0).empty());
    EXPECT_TRUE (engine.getDelayLine (1).empty());
    EXPECT_EQ (engine.getSampleRate(), 48000.0);

    // 18000 and 24000 samples at 48 kHz: the default 375 ms and 500 ms.
    EXPECT_EQ (engine.getCurrentDelayMilliseconds(), 375.0);
    EXPECT_EQ (engine.getCurrentRightDelayMilliseconds(), 500.0);

    auto buffer = makeNoise (2, 256);
    const auto input = buffer;
    // The snapshot is taken before processing, so the comparison below shows that process changed
    // no state at all.
    const EngineSnapshot before (engine);

    // With empty lines nothing can be written or read, so the buffer must come back as the
    // unchanged input.
    engine.process (buffer);

    EXPECT_TRUE (sameSamples (buffer, input));
    EXPECT_TRUE (sameState (EngineSnapshot (engine), before));
}

TEST (EngineLifecycle, UnpreparedEngineTakesSettingsAtFortyEightKilohertzAndJumpsItsSmoothers)
{
    DelayEngine engine;
    auto s = basicSettings();
    s.mix = 0.3f;
    s.feedback = 0.7f;

    // Not snapping, yet the next checks expect jumps: with no prepare each ramp has 0 steps, so
    // the smoothers land on their targets at once.
    engine.setSettings (s, false);

    // Without prepare every ramp has 0 steps, so even a non-snapping change jumps.
    EXPECT_EQ (engine.getSmoother (mixSmoother).getCurrentValue(), 0.3f);
    EXPECT_EQ (engine.getSmoother (feedbackSmoother).getCurrentValue(), 0.7f);

    for (int i = 0; i < DelayEngine::numSmoothers; ++i)
        EXPECT_FALSE (engine.getSmoother (i).isSmoothing()) << smootherName (i);

    // 10 ms at the default 48 kHz; a non-snapping change moves only the targets.
    EXPECT_EQ (engine.getTargetDelaySamples (0), 480.0);
    // The delay glide is not a ramp, so without a snap the current delay keeps the default 18000
    // samples while only the target moves to 480.
    EXPECT_EQ (engine.getCurrentDelaySamples (0), 18000.0);

    // reset moves the current delay onto its target (480 samples, 10 ms), while the lines stay
    // empty because prepare never ran.
    engine.reset();

    EXPECT_TRUE (engine.getDelayLine (0).empty());
    EXPECT_EQ (engine.getCurrentDelaySamples (0), 480.0);
    EXPECT_EQ (engine.getCurrentDelayMilliseconds(), 10.0);
}

//==============================================================================
TEST (EngineLifecycle, LinesHoldSixteenPointOneSecondsRoundedUpWithAnEightKilohertzFloor)
{
    struct Case
    {
        double requestedRate;
        double effectiveRate;
        size_t lineLength;
    };

    // Line length is 16.1 s × rate rounded up. 16.1 is stored a little above its decimal value, so
    // even exact products such as 8000 × 16.1 = 128800 round up to one more sample. Rates below 8
    // kHz, zero, negative and NaN all fall back to 8 kHz.
    const Case cases[] {
        { 48000.0, 48000.0, 772801 }, // 48000 × 16.1 lies just above 772800
        { 44100.0, 44100.0, 710011 },
        { 96000.0, 96000.0, 1545601 },
        { 8000.0, 8000.0, 128801 },
        { 4000.0, 8000.0, 128801 },
        { 0.0, 8000.0, 128801 },
        { -1.0, 8000.0, 128801 },
        { std::numeric_limits<double>::quiet_NaN(), 8000.0, 128801 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "prepared at " << c.requestedRate << " Hz");

        DelayEngine engine;
        engine.prepare (c.requestedRate, 512, 2);

        EXPECT_EQ (engine.getSampleRate(), c.effectiveRate);
        EXPECT_EQ (engine.getDelayLine (0).size(), c.lineLength);
        EXPECT_EQ (engine.getDelayLine (1).size(), c.lineLength);
        // A fresh prepare always starts writing at slot 0 of both lines.
        EXPECT_EQ (engine.getWritePosition(), 0);
    }
}

TEST (EngineLifecycle, RampLengthsAreWholeStepsOfTheirTimesAtTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        // One step count per smoother, in index order, so the array size follows
        // DelayEngine::numSmoothers.
        int steps[DelayEngine::numSmoothers];
    };

    // Feedback, mix, width and gain ramp over 10 ms, bypass 5 ms, character amount 20 ms,
    // modulation 50 ms, ducking and the four tone values 30 ms; 220.5 steps round down.
    const Case cases[] {
        { 48000.0, { 480, 480, 480, 480, 240, 960, 2400, 2400, 1440, 1440, 1440, 1440, 1440 } },
        { 44100.0, { 441, 441, 441, 441, 220, 882, 2205, 2205, 1323, 1323, 1323, 1323, 1323 } },
    };

    for (const auto& c : cases)
    {
        DelayEngine engine;
        // The steps come from prepare at this rate; for example 30 ms at 44.1 kHz is 0.03 × 44100
        // = 1323 steps.
        prepareWith (engine, basicSettings(), c.sampleRate);

        for (int i = 0; i < DelayEngine::numSmoothers; ++i)
            EXPECT_EQ (rampLength (engine.getSmoother (i)), c.steps[i])
                << smootherName (i) << " at " << c.sampleRate << " Hz";
    }
}

TEST (EngineLifecycle, GlideUsesSixtyMillisecondTimeConstantAndVelocityFourMilliseconds)
{
    DelayEngine engine;
    engine.prepare (48000.0, 512, 2);

    // One-pole coefficients 1 − exp(−1 / (rate × time)): at 48 kHz, 60 ms gives 1 − exp(−1/2880) ≈
    // 3.4716e-4 and 4 ms gives 1 − exp(−1/192) ≈ 5.1948e-3.
    EXPECT_NEAR (engine.getGlideCoefficient(), 3.4716e-4, 5.0e-9);
    EXPECT_NEAR (engine.getVelocityCoefficient(), 5.1948e-3, 5.0e-8);

    EXPECT_DOUBLE_EQ (engine.getGlideCoefficient(), 1.0 - std::exp (-1.0 / (48000.0 * 0.06)));
    EXPECT_DOUBLE_EQ (engine.getVelocityCoefficient(), 1.0 - std::exp (-1.0 / (48000.0 * 0.004)));

    // Preparing again must recompute both coefficients for the new rate, not keep the 48 kHz
    // values.
    engine.prepare (44100.0, 512, 2);

    EXPECT_DOUBLE_EQ (engine.getGlideCoefficient(), 1.0 - std::exp (-1.0 / (44100.0 * 0.06)));
    EXPECT_DOUBLE_EQ (engine.getVelocityCoefficient(), 1.0 - std::exp (-1.0 / (44100.0 * 0.004)));
}

//==============================================================================
TEST (EngineLifecycle, SetSettingsClampsEachRangedFieldAndLeavesTheOthersAlone)
{
    struct Case
    {
        const char* description;
        // Each case pairs a change to one field with a getter for the stored value. Returning
        // every field as a double lets floats, doubles and ints share one expected column.
        std::function<void (DelaySettings&)> change;
        std::function<double (const DelaySettings&)> stored;
        double expected;
    };

    // Ranges enforced: delays 1 to 16000 ms, feedback, mix, modulation depth, ducking and
    // character amount 0 to 1, high-pass 20 to 2000 Hz, low-pass 1000 to 20000 Hz, modulation rate
    // 0.05 to 10 Hz, width 0 to 2. Output gain, character and routing are stored as given.
    const Case cases[] {
        { "delayMs 0.5", [] (auto& s) { s.delayMs = 0.5; }, [] (auto& s) { return s.delayMs; }, 1.0 },
        { "delayMs 20000", [] (auto& s) { s.delayMs = 20000.0; }, [] (auto& s) { return s.delayMs; }, 16000.0 },
        { "delayMs 1234.5", [] (auto& s) { s.delayMs = 1234.5; }, [] (auto& s) { return s.delayMs; }, 1234.5 },
        { "rightDelayMs 0.5", [] (auto& s) { s.rightDelayMs = 0.5; }, [] (auto& s) { return s.rightDelayMs; }, 1.0 },
        { "rightDelayMs 20000", [] (auto& s) { s.rightDelayMs = 20000.0; }, [] (auto& s) { return s.rightDelayMs; }, 16000.0 },
        { "feedback -0.5", [] (auto& s) { s.feedback = -0.5f; }, [] (auto& s) { return s.feedback; }, 0.0 },
        { "feedback 1.5", [] (auto& s) { s.feedback = 1.5f; }, [] (auto& s) { return s.feedback; }, 1.0 },
        { "mix -1", [] (auto& s) { s.mix = -1.0f; }, [] (auto& s) { return s.mix; }, 0.0 },
        { "mix 2", [] (auto& s) { s.mix = 2.0f; }, [] (auto& s) { return s.mix; }, 1.0 },
        { "highPass 5", [] (auto& s) { s.highPass = 5.0f; }, [] (auto& s) { return s.highPass; }, 20.0 },
        { "highPass 5000", [] (auto& s) { s.highPass = 5000.0f; }, [] (auto& s) { return s.highPass; }, 2000.0 },
        { "lowPass 100", [] (auto& s) { s.lowPass = 100.0f; }, [] (auto& s) { return s.lowPass; }, 1000.0 },
        { "lowPass 30000", [] (auto& s) { s.lowPass = 30000.0f; }, [] (auto& s) { return s.lowPass; }, 20000.0 },
        { "modRate 0", [] (auto& s) { s.modRate = 0.0f; }, [] (auto& s) { return s.modRate; }, static_cast<double> (0.05f) },
        { "modRate 50", [] (auto& s) { s.modRate = 50.0f; }, [] (auto& s) { return s.modRate; }, 10.0 },
        { "modDepth -1", [] (auto& s) { s.modDepth = -1.0f; }, [] (auto& s) { return s.modDepth; }, 0.0 },
        { "modDepth 2", [] (auto& s) { s.modDepth = 2.0f; }, [] (auto& s) { return s.modDepth; }, 1.0 },
        { "duck -1", [] (auto& s) { s.duck = -1.0f; }, [] (auto& s) { return s.duck; }, 0.0 },
        { "duck 2", [] (auto& s) { s.duck = 2.0f; }, [] (auto& s) { return s.duck; }, 1.0 },
        { "characterAmount -1", [] (auto& s) { s.characterAmount = -1.0f; }, [] (auto& s) { return s.characterAmount; }, 0.0 },
        { "characterAmount 2", [] (auto& s) { s.characterAmount = 2.0f; }, [] (auto& s) { return s.characterAmount; }, 1.0 },
        { "width -1", [] (auto& s) { s.width = -1.0f; }, [] (auto& s) { return s.width; }, 0.0 },
        { "width 3", [] (auto& s) { s.width = 3.0f; }, [] (auto& s) { return s.width; }, 2.0 },
        { "outputGain +40 is not clamped", [] (auto& s) { s.outputGain = 40.0f; }, [] (auto& s) { return s.outputGain; }, 40.0 },
        { "outputGain -200 is not clamped", [] (auto& s) { s.outputGain = -200.0f; }, [] (auto& s) { return s.outputGain; }, -200.0 },
        { "character 7 is not validated", [] (auto& s) { s.character = 7; }, [] (auto& s) { return s.character; }, 7.0 },
        { "routing -1 is not validated", [] (auto& s) { s.routing = -1; }, [] (auto& s) { return s.routing; }, -1.0 },
        { "a NaN mix passes the clamp", [] (auto& s) { s.mix = notANumber; }, [] (auto& s) { return s.mix; }, static_cast<double> (notANumber) },
        { "a NaN width passes the clamp", [] (auto& s) { s.width = notANumber; }, [] (auto& s) { return s.width; }, static_cast<double> (notANumber) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        // Both paths must store the same value, so the clamp cannot depend on whether the change
        // snaps.
        for (const auto snap : { true, false })
        {
            DelayEngine engine;
            engine.prepare (48000.0, 512, 2);

            auto s = basicSettings();
            c.change (s);
            engine.setSettings (s, snap);

            const auto stored = c.stored (engine.getSettings());

            // A NaN compares false with both bounds, so it can come through a clamp unchanged. NaN
            // never equals itself, so NaN cases are checked with isnan instead of equality.
            if (std::isnan (c.expected))
                EXPECT_TRUE (std::isnan (stored)) << "stored " << stored;
            else
                EXPECT_EQ (stored, c.expected);
        }
    }
}

TEST (EngineLifecycle, RightDelayFollowsRightDelayMsOnlyInDual)
{
    struct Case
    {
        int routing;
        double expectedRightSamples;
    };

    // delayMs 10 = 480 samples, rightDelayMs 20 = 960 samples at 48 kHz.
    const Case cases[] {
        { 0, 480.0 }, // Stereo
        { 1, 960.0 }, // Dual
        { 2, 480.0 }, // Ping-Pong
        { 5, 480.0 }, // unknown routings behave as Stereo
        { -1, 480.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "routing " << c.routing);

        auto s = basicSettings();
        s.delayMs = 10.0;
        s.rightDelayMs = 20.0;
        // Only Dual (1) reads rightDelayMs. Every other value, known or not, gives the right line
        // the left delay.
        s.routing = c.routing;

        DelayEngine engine;
        prepareWith (engine, s);

        EXPECT_EQ (engine.getTargetDelaySamples (0), 480.0);
        EXPECT_EQ (engine.getCurrentDelaySamples (0), 480.0);
        EXPECT_EQ (engine.getTargetDelaySamples (1), c.expectedRightSamples);
        EXPECT_EQ (engine.getCurrentDelaySamples (1), c.expectedRightSamples);
        EXPECT_EQ (engine.getCurrentDelayMilliseconds(), 10.0);
        // At 48 kHz one millisecond is 48 samples, so 960 samples read back as 20 ms.
        EXPECT_EQ (engine.getCurrentRightDelayMilliseconds(), c.expectedRightSamples / 48.0);
    }
}

TEST (EngineLifecycle, OutputGainBecomesLinearWithSilenceAtAndBelowMinusOneHundredDecibels)
{
    struct Case
    {
        float decibels;
        double expectedGain;
    };

    // Linear gain is 10^(dB / 20): 12 dB gives 10^0.6 ≈ 3.98 and −6 dB gives 10^−0.3 ≈ 0.501.
    // Anything at or below −100 dB, and NaN, becomes exactly 0.
    const Case cases[] {
        { 0.0f, 1.0 },
        { 12.0f, std::pow (10.0, 0.6) },
        { -6.0f, std::pow (10.0, -0.3) },
        { -99.9f, std::pow (10.0, -4.995) }, // the quietest gain that is not silence
        { -100.0f, 0.0 },
        { -150.0f, 0.0 },
        { notANumber, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "outputGain " << c.decibels << " dB");

        auto s = basicSettings();
        s.outputGain = c.decibels;

        DelayEngine engine;
        prepareWith (engine, s);

        // prepareWith leaves no ramp running, so current and target must both already hold the
        // converted gain.
        const auto& gain = engine.getSmoother (outputGainSmoother);

        // Single-precision arithmetic: within a few parts per million of the exact power of ten.
        const auto tolerance = c.expectedGain * 1.0e-5;
        EXPECT_NEAR (gain.getTargetValue(), c.expectedGain, tolerance);
        EXPECT_NEAR (gain.getCurrentValue(), c.expectedGain, tolerance);
    }
}

//==============================================================================
TEST (EngineLifecycle, ToneFiltersSwitchOffAtTheEdgesOfTheirRanges)
{
    struct Case
    {
        double sampleRate;
        float highPass;
        float lowPass;
        float expectedHighPassMix;
        float expectedLowPassMix;
    };

    // The high-pass switches off only at its 20 Hz floor. The low-pass switches off at the top of
    // the range: at 48 kHz between 19998 and 19999 Hz, and at 32 kHz and 8 kHz once the cutoff
    // reaches 0.49 × rate.
    const Case cases[] {
        { 48000.0, 20.0f, 8000.0f, 0.0f, 1.0f },
        { 48000.0, 5.0f, 8000.0f, 0.0f, 1.0f }, // clamped up to 20
        { 48000.0, 20.01f, 8000.0f, 1.0f, 1.0f },
        { 48000.0, 2000.0f, 19998.0f, 1.0f, 1.0f },
        { 48000.0, 120.0f, 19999.0f, 1.0f, 0.0f },
        { 48000.0, 120.0f, 20000.0f, 1.0f, 0.0f },
        { 44100.0, 120.0f, 19998.0f, 1.0f, 1.0f }, // 0.49 × 44100 = 21609 lies above the range
        { 32000.0, 120.0f, 15679.0f, 1.0f, 1.0f },
        { 32000.0, 120.0f, 15680.0f, 1.0f, 0.0f }, // 0.49 × 32000
        { 8000.0, 120.0f, 3919.0f, 1.0f, 1.0f },
        { 8000.0, 120.0f, 3920.0f, 1.0f, 0.0f }, // 0.49 × 8000
        { 8000.0, 120.0f, 5000.0f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, highPass " << c.highPass << ", lowPass " << c.lowPass);

        auto s = basicSettings();
        s.highPass = c.highPass;
        s.lowPass = c.lowPass;

        DelayEngine engine;
        prepareWith (engine, s, c.sampleRate);

        // The mixes are exactly 0 or 1, and their smoothers must already sit on those values after
        // preparation.
        EXPECT_EQ (engine.getHighPassMix(), c.expectedHighPassMix);
        EXPECT_EQ (engine.getLowPassMix(), c.expectedLowPassMix);
        EXPECT_EQ (engine.getSmoother (highPassMixSmoother).getCurrentValue(), c.expectedHighPassMix);
        EXPECT_EQ (engine.getSmoother (lowPassMixSmoother).getCurrentValue(), c.expectedLowPassMix);
    }
}

TEST (EngineLifecycle, ToneCoefficientsAreOnePoleCornersEvenWhenTheFilterIsOff)
{
    struct Case
    {
        double sampleRate;
        float highPass;
        float lowPass;
    };

    // The coefficient is 1 − exp(−2π f / rate). For example, 120 Hz at 48 kHz is 1 −
    // exp(−0.015708) ≈ 0.015585.
    const Case cases[] {
        { 48000.0, 120.0f, 8000.0f },
        { 48000.0, 20.0f, 20000.0f }, // both filters off, coefficients still computed
        { 44100.0, 2000.0f, 1000.0f },
        { 8000.0, 300.0f, 3000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, highPass " << c.highPass << ", lowPass " << c.lowPass);

        auto s = basicSettings();
        s.highPass = c.highPass;
        s.lowPass = c.lowPass;

        DelayEngine engine;
        prepareWith (engine, s, c.sampleRate);

        // Computed in float with 2π as a float constant, so EXPECT_FLOAT_EQ gives a few units of
        // rounding room.
        const auto fs = static_cast<float> (c.sampleRate);
        const auto expectedHighPass = 1.0f - std::exp (c.highPass * -6.2831855f / fs);
        const auto expectedLowPass = 1.0f - std::exp (c.lowPass * -6.2831855f / fs);

        EXPECT_FLOAT_EQ (engine.getHighPassCoefficient(), expectedHighPass);
        EXPECT_FLOAT_EQ (engine.getLowPassCoefficient(), expectedLowPass);
        // The coefficient smoothers must hold the same value as the stored coefficients, even for
        // a filter whose mix is 0.
        EXPECT_EQ (engine.getSmoother (highPassCoefficientSmoother).getCurrentValue(), engine.getHighPassCoefficient());
        EXPECT_EQ (engine.getSmoother (lowPassCoefficientSmoother).getCurrentValue(), engine.getLowPassCoefficient());
    }
}

//==============================================================================
TEST (EngineLifecycle, SnappingSettingsLeaveNothingToGlideOrRamp)
{
    DelayEngine engine;
    prepareWith (engine, basicSettings());

    const auto s = everythingChanged();
    // Snapping places every value on its target at once, so the 3000 samples of processing below
    // must move nothing.
    engine.setSettings (s, true);

    auto buffer = makeNoise (2, 3000);
    engine.process (buffer);

    // 250 ms and 300 ms at 48 kHz, reached at once and held.
    EXPECT_EQ (engine.getCurrentDelaySamples (0), 12000.0);
    EXPECT_EQ (engine.getCurrentDelaySamples (1), 14400.0);
    // A velocity of zero shows the glide is at rest, not just passing through the target.
    EXPECT_EQ (engine.getDelayVelocity (0), 0.0);
    EXPECT_EQ (engine.getDelayVelocity (1), 0.0);

    for (int i = 0; i < DelayEngine::numSmoothers; ++i)
    {
        const auto& smoother = engine.getSmoother (i);
        EXPECT_FALSE (smoother.isSmoothing()) << smootherName (i);
        EXPECT_EQ (smoother.getCurrentValue(), smoother.getTargetValue()) << smootherName (i);
    }

    EXPECT_EQ (engine.getSmoother (mixSmoother).getCurrentValue(), 0.4f);
    EXPECT_EQ (engine.getSmoother (bypassSmoother).getCurrentValue(), 1.0f);
}

TEST (EngineLifecycle, NonSnappingSettingsGlideTheDelaysAndRampEverySmootherOverItsFullLength)
{
    DelayEngine engine;
    prepareWith (engine, basicSettings());

    int expectedSteps[DelayEngine::numSmoothers];

    for (int i = 0; i < DelayEngine::numSmoothers; ++i)
        expectedSteps[i] = rampLength (engine.getSmoother (i));

    // Full ramp lengths are recorded before the change, so the check below can prove every ramp
    // restarted from its full length.
    engine.setSettings (everythingChanged(), false);

    // Not snapping: both lines stay on the old 10 ms (480 samples) until audio is processed.
    EXPECT_EQ (engine.getCurrentDelaySamples (0), 480.0);
    EXPECT_EQ (engine.getCurrentDelaySamples (1), 480.0);
    EXPECT_EQ (engine.getTargetDelaySamples (0), 12000.0);
    EXPECT_EQ (engine.getTargetDelaySamples (1), 14400.0);
    EXPECT_EQ (engine.getCurrentDelayMilliseconds(), 10.0);
    EXPECT_EQ (engine.getCurrentRightDelayMilliseconds(), 10.0);

    for (int i = 0; i < DelayEngine::numSmoothers; ++i)
    {
        EXPECT_TRUE (engine.getSmoother (i).isSmoothing()) << smootherName (i);
        EXPECT_EQ (remainingSteps (engine.getSmoother (i)), expectedSteps[i]) << smootherName (i);
    }

    auto buffer = makeNoise (2, 1);
    // One sample moves each glide strictly between the old and new delay, and the reported
    // milliseconds follow the current samples, not the target.
    engine.process (buffer);

    EXPECT_GT (engine.getCurrentDelaySamples (0), 480.0);
    EXPECT_LT (engine.getCurrentDelaySamples (0), 12000.0);
    EXPECT_GT (engine.getCurrentDelaySamples (1), 480.0);
    EXPECT_EQ (engine.getCurrentDelayMilliseconds(), engine.getCurrentDelaySamples (0) / 48.0);
    EXPECT_EQ (engine.getCurrentRightDelayMilliseconds(), engine.getCurrentDelaySamples (1) / 48.0);

    // The longest ramp is 2400 steps (50 ms): after it every smoother sits on its target.
    buffer = makeNoise (2, 2400);
    // Together with the one sample above this makes 2401 steps, enough for the 2400-step ramps.
    // The delay glides are not checked here, since they approach their targets gradually.
    engine.process (buffer);

    for (int i = 0; i < DelayEngine::numSmoothers; ++i)
    {
        const auto& smoother = engine.getSmoother (i);
        EXPECT_FALSE (smoother.isSmoothing()) << smootherName (i);
        EXPECT_EQ (smoother.getCurrentValue(), smoother.getTargetValue()) << smootherName (i);
    }
}

TEST (EngineLifecycle, RepeatingTheSameSettingsDoesNotRestartRampsOrGlides)
{
    DelayEngine engine;
    prepareWith (engine, basicSettings());

    const auto s = everythingChanged();
    // The 100 samples processed next leave every ramp and glide part-way, so a restart would
    // change the remaining steps and show up in the snapshot.
    engine.setSettings (s, false);

    auto buffer = makeNoise (2, 100);
    engine.process (buffer);

    const EngineSnapshot before (engine);
    engine.setSettings (s, false);

    EXPECT_TRUE (sameState (EngineSnapshot (engine), before));
}

TEST (EngineLifecycle, SettingsChangesNeverTouchTheAudioState)
{
    auto s = everythingChanged();
    s.character = velmor::Character::lofi;
    s.bypass = false;

    DelayEngine engine;
    prepareWith (engine, s);

    // Past the 250 ms delay, so that echoes have reached the limiter.
    auto buffer = makeNoise (2, 16000, 1.5f);
    engine.process (buffer);

    ASSERT_NE (engine.getLimiterEnvelope (0), 0.0f);
    ASSERT_NE (engine.getDuckEnvelope(), 0.0f);

    const EngineSnapshot before (engine);

    for (const auto snap : { false, true })
    {
        SCOPED_TRACE (snap ? "snapping" : "not snapping");

        // Both paths are tried on the same engine, each compared with the state taken before
        // either change.
        engine.setSettings (basicSettings(), snap);
        const EngineSnapshot after (engine);

        EXPECT_EQ (after.leftLine, before.leftLine);
        EXPECT_EQ (after.rightLine, before.rightLine);
        EXPECT_EQ (after.writePosition, before.writePosition);
        EXPECT_EQ (after.lfoPhase, before.lfoPhase);
        EXPECT_EQ (after.duckEnvelope, before.duckEnvelope);

        // LoFi hold state and limiter envelopes are kept per channel and must survive the change
        // on both.
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (after.limiterEnvelope[ch], before.limiterEnvelope[ch]);
            EXPECT_EQ (after.heldSample[ch], before.heldSample[ch]);
            EXPECT_EQ (after.holdCounter[ch], before.holdCounter[ch]);
        }
    }
}

//==============================================================================
TEST (EngineLifecycle, ResetAndPrepareReturnToTheFreshlyPreparedState)
{
    // Filters on, LoFi holding, feedback and ducking running: every piece of audio
    // state is dirty before the operation under test.
    auto dirty = everythingChanged();
    dirty.character = velmor::Character::lofi;
    dirty.bypass = false;
    dirty.routing = velmor::Routing::pingPong;

    // last differs from dirty in delay, feedback and mix, so the fresh engine below can only match
    // if the operation adopted last's targets.
    auto last = dirty;
    last.delayMs = 20.0;
    last.feedback = 0.5f;
    last.mix = 0.7f;

    struct Case
    {
        const char* description;
        std::function<void (DelayEngine&)> operation;
    };

    const Case cases[] {
        { "reset", [] (DelayEngine& e) { e.reset(); } },
        { "prepare again at the same rate", [] (DelayEngine& e) { e.prepare (48000.0, 256, 2); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        DelayEngine engine;
        prepareWith (engine, dirty);

        // 20711 samples leave the 6-sample LoFi hold of amount 0.8 part-way through.
        auto noise = makeNoise (2, 20011, 1.0f);
        engine.process (noise);
        // Not snapping, so glides and ramps toward last are still running when the operation is
        // applied.
        engine.setSettings (last, false);
        noise = makeNoise (2, 700, 1.0f, 99);
        engine.process (noise);

        // These asserts prove the LoFi hold, limiter, ducking and LFO are all dirty. Otherwise the
        // state comparison could pass without clearing anything.
        ASSERT_NE (engine.getHoldCounter (0), 0);
        ASSERT_NE (engine.getLimiterEnvelope (1), 0.0f); // Ping-Pong: the right line echoes first
        ASSERT_NE (engine.getDuckEnvelope(), 0.0f);
        ASSERT_NE (engine.getLfoPhase(), 0.0);

        // The prepare case uses block size 256 rather than prepareWith's, so matching the fresh
        // engine also shows the block size leaves no trace in the state.
        c.operation (engine);

        DelayEngine fresh;
        prepareWith (fresh, last);

        // prepareWith snaps, so matching it means the operation also placed every smoother and
        // delay on its target.
        EXPECT_TRUE (sameState (EngineSnapshot (engine), EngineSnapshot (fresh)));

        auto output = makeNoise (2, 4000, 1.0f, 7);
        auto expected = output;
        // The same seeded noise through both engines checks that processing matches too, beyond
        // the state the snapshot covers.
        engine.process (output);
        fresh.process (expected);

        EXPECT_TRUE (sameSamples (output, expected));
    }
}

TEST (EngineLifecycle, PrepareAtANewRateKeepsTheSettingsAndRescalesTheDelays)
{
    auto s = basicSettings();
    s.delayMs = 10.0;
    s.rightDelayMs = 20.0;
    s.routing = velmor::Routing::dual;
    s.mix = 0.3f;

    DelayEngine engine;
    prepareWith (engine, s, 48000.0);
    // Re-preparing without new settings must keep the stored milliseconds and convert them at 44.1
    // kHz.
    engine.prepare (44100.0, 512, 2);

    EXPECT_EQ (engine.getSettings().delayMs, 10.0);
    EXPECT_EQ (engine.getSettings().rightDelayMs, 20.0);
    EXPECT_EQ (engine.getSettings().mix, 0.3f);

    // 10 ms and 20 ms at 44.1 kHz, snapped at once.
    EXPECT_EQ (engine.getCurrentDelaySamples (0), 441.0);
    // 20 ms in Dual is 0.02 × 44100 = 882 samples, snapped rather than glided from the 48 kHz
    // value.
    EXPECT_EQ (engine.getCurrentDelaySamples (1), 882.0);
    EXPECT_EQ (engine.getCurrentDelayMilliseconds(), 10.0);
    EXPECT_EQ (engine.getCurrentRightDelayMilliseconds(), 20.0);
    EXPECT_EQ (engine.getSmoother (mixSmoother).getCurrentValue(), 0.3f);
    EXPECT_FALSE (engine.getSmoother (mixSmoother).isSmoothing());
    // 10 ms at 44.1 kHz: the mix ramp is rebuilt at 441 steps.
    EXPECT_EQ (rampLength (engine.getSmoother (mixSmoother)), 441);

    s.mix = 1.0f;
    // Full mix, snapped, so the output below is the delayed signal only, with nothing ramping.
    engine.setSettings (s, true);

    auto buffer = makeImpulse (2, 1000);
    engine.process (buffer);

    // An impulse of exactly 1.0 at samples 441 and 882 shows each line reads at the new
    // whole-sample delay.
    EXPECT_TRUE (isExactly (buffer, 0, { { 441, 1.0f } }));
    EXPECT_TRUE (isExactly (buffer, 1, { { 882, 1.0f } }));
}
