// The per-sample sound stages on their own: the tone filters, the soft clip, the Tape
// curve and the character stage with its LoFi sample-and-hold.

#include "EngineFixture.h"

#include <cmath>
#include <vector>

using namespace velmor;
using namespace velmor::test;

namespace
{

using FilterState = DelayEngine::FilterState;

/** 1 − e^(−2π f / fs): the one-pole coefficient of a corner at f Hz. */
float onePole (float frequency, float sampleRate = 48000.0f)
{
    // The constant is −2π, so at the default 48 kHz a 120 Hz corner gives 1 − e^(−0.0157), about
    // 0.0156, and 1000 Hz gives about 0.1227.
    return 1.0f - std::exp (frequency * -6.2831855f / sampleRate);
}

/** Stores `character` and lands the feedback at once; the hold state is left as it is. With no
    feedback (the default here) the stage's output never goes back into the lines. */
void setCharacter (DelayEngine& engine, int character, float feedback = 0.0f)
{
    // Starting from basicSettings means only the character and the feedback differ between calls,
    // so any change in a test comes from those two fields.
    auto s = basicSettings();
    s.character = character;
    s.feedback = feedback;
    engine.setSettings (s, true);
}

/** The LoFi quantiser at full amount: 64 steps per unit, halves away from zero. */
float quantiseAtFullAmount (float x)
{
    // Out-of-range inputs are clamped to ±1.5 before scaling, so 2.0 gives 96/64 = 1.5. std::round
    // sends halves away from zero, so 0.3 (19.2 steps) gives 19/64 and 0.5/64 gives 1/64.
    return std::round (juce::jlimit (-1.5f, 1.5f, x) * 64.0f) / 64.0f;
}

} // namespace

//==============================================================================
TEST (ToneStage, WithBothFiltersOffTheInputPassesExactlyWhileTheStatesRun)
{
    FilterState state;
    const auto hpC = onePole (120.0f);
    const auto lpC = onePole (8000.0f);

    const auto noise = makeNoise (1, 500);

    for (int i = 0; i < noise.getNumSamples(); ++i)
    {
        const auto x = noise.getSample (0, i);
        // The exact comparison requires zero mixes to return the input bit for bit, not merely
        // something close to it.
        ASSERT_EQ (DelayEngine::applyTone (state, x, hpC, lpC, 0.0f, 0.0f), x) << "sample " << i;
    }

    // The states must have moved off zero even though neither filter was heard, which the next
    // test relies on when a filter is switched on.
    EXPECT_NE (state.hpState, 0.0f);
    EXPECT_NE (state.lpState, 0.0f);
}

TEST (ToneStage, SwitchingAFilterOnContinuesFromItsRunningState)
{
    const auto hpC = onePole (120.0f);
    const auto lpC = onePole (1000.0f);

    // One second of a constant 1 with both filters off warms both states up to 1.
    FilterState warm;

    // After 48000 samples at 120 Hz, (1 − c)^48000 is about e^(−754), so both states sit on the
    // constant to within float rounding.
    for (int i = 0; i < 48000; ++i)
        DelayEngine::applyTone (warm, 1.0f, hpC, lpC, 0.0f, 0.0f);

    // A cold high-pass would give about 1 − c ≈ 0.984 on its first sample; near 0 shows the
    // running state was used.
    EXPECT_NEAR (DelayEngine::applyTone (warm, 1.0f, hpC, lpC, 1.0f, 0.0f), 0.0f, 1.0e-5f)
        << "a warm high-pass has already removed the constant";

    // A separate warm state keeps the low-pass check independent of the extra sample the high-pass
    // check just processed.
    FilterState warmLowPass;

    for (int i = 0; i < 48000; ++i)
        DelayEngine::applyTone (warmLowPass, 1.0f, hpC, lpC, 0.0f, 0.0f);

    EXPECT_NEAR (DelayEngine::applyTone (warmLowPass, 1.0f, hpC, lpC, 0.0f, 1.0f), 1.0f, 1.0e-5f)
        << "a warm low-pass has already settled on the constant";
}

TEST (ToneStage, EachFilterAloneIsAOnePoleStepResponse)
{
    struct Case
    {
        const char* description;
        float highPassMix;
        float lowPassMix;
        float corner;
    };

    const Case cases[] {
        { "high-pass at 120 Hz", 1.0f, 0.0f, 120.0f },
        { "high-pass at 2000 Hz", 1.0f, 0.0f, 2000.0f },
        { "low-pass at 1000 Hz", 0.0f, 1.0f, 1000.0f },
        { "low-pass at 8000 Hz", 0.0f, 1.0f, 8000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        const auto coefficient = onePole (c.corner);
        const bool highPass = c.highPassMix > 0.0f;

        FilterState state;
        // The high-pass output only falls from 1 and the low-pass output only rises from 0, so the
        // monotonic check starts from those bounds.
        float previous = highPass ? 1.0f : 0.0f;

        // A constant 1: the high-pass decays as (1 − c)^(n + 1), the low-pass rises as 1 − (1 − c)^(n + 1).
        for (int n = 0; n < 48000; ++n)
        {
            const auto y = DelayEngine::applyTone (state, 1.0f, coefficient, coefficient, c.highPassMix, c.lowPassMix);
            // Computed in double so that pow's own rounding stays well inside the tolerance. At
            // 1000 Hz the first sample (n = 0) is 0.8773 for the high-pass and 0.1227 for the
            // low-pass.
            const auto decay = static_cast<float> (std::pow (1.0 - static_cast<double> (coefficient), n + 1));

            ASSERT_NEAR (y, highPass ? decay : 1.0f - decay, 1.0e-4f) << "sample " << n;
            // Each step response must be monotonic, with no overshoot or ringing.
            ASSERT_TRUE (highPass ? y <= previous : y >= previous) << "sample " << n;
            ASSERT_TRUE (y >= 0.0f && y <= 1.0f) << "sample " << n;
            previous = y;
        }

        // After one second the high-pass has decayed to 0 and the low-pass has reached 1.
        EXPECT_NEAR (previous, highPass ? 0.0f : 1.0f, 1.0e-5f);
    }
}

TEST (ToneStage, EnablesCrossfadeBetweenTheInputAndTheFilteredSignal)
{
    struct Case
    {
        float highPassMix;
        float lowPassMix;
    };

    // Each case turns on only one filter, so the crossfade amount is simply the non-zero mix.
    const Case cases[] { { 0.5f, 0.0f }, { 0.25f, 0.0f }, { 0.0f, 0.5f }, { 0.0f, 0.75f } };

    const auto hpC = onePole (300.0f);
    const auto lpC = onePole (3000.0f);
    const auto noise = makeNoise (1, 200);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "hpMix " << c.highPassMix << ", lpMix " << c.lowPassMix);

        FilterState off, on, partial;
        const auto onHighPass = c.highPassMix > 0.0f ? 1.0f : 0.0f;
        const auto onLowPass = c.lowPassMix > 0.0f ? 1.0f : 0.0f;
        const auto amount = std::max (c.highPassMix, c.lowPassMix);

        for (int i = 0; i < noise.getNumSamples(); ++i)
        {
            const auto x = noise.getSample (0, i);

            // Run all three from one common state, so that only the enable differs.
            on = off;
            partial = off;

            const auto dry = DelayEngine::applyTone (off, x, hpC, lpC, 0.0f, 0.0f);
            const auto filtered = DelayEngine::applyTone (on, x, hpC, lpC, onHighPass, onLowPass);
            const auto mixed = DelayEngine::applyTone (partial, x, hpC, lpC, c.highPassMix, c.lowPassMix);

            // The mix is a linear crossfade. With amount 0.25, dry 0.4 and filtered 0.2, the
            // expected result is 0.4 + 0.25 × (0.2 − 0.4) = 0.35.
            ASSERT_NEAR (mixed, dry + amount * (filtered - dry), 1.0e-6f) << "sample " << i;
        }
    }
}

TEST (ToneStage, HighPassFeedsTheLowPass)
{
    const auto hpC = onePole (400.0f);
    const auto lpC = onePole (2500.0f);
    const auto noise = makeNoise (1, 1000);

    FilterState both, highPassOnly, lowPassOnly;

    for (int i = 0; i < noise.getNumSamples(); ++i)
    {
        const auto x = noise.getSample (0, i);
        const auto series = DelayEngine::applyTone (both, x, hpC, lpC, 1.0f, 1.0f);
        const auto highPassed = DelayEngine::applyTone (highPassOnly, x, hpC, lpC, 1.0f, 0.0f);
        // The high-passed output is fed through a state of its own with only the low-pass enabled;
        // matching the combined run shows the two filters sit in series, high-pass first.
        const auto thenLowPassed = DelayEngine::applyTone (lowPassOnly, highPassed, hpC, lpC, 0.0f, 1.0f);

        ASSERT_FLOAT_EQ (series, thenLowPassed) << "sample " << i;
    }
}

//==============================================================================
TEST (SoftClip, PassesUpToOnePointTwoFiveThenBendsTowardTwo)
{
    struct Case
    {
        float input;
        float expected;
    };

    // The cases fit y = 1.25 + 0.75·e/(e + 0.75) with e = |x| − 1.25, so the output approaches 2
    // but never reaches it. For example, x = 4.25 gives e = 3 and y = 1.25 + 2.25/3.75 = 1.85.
    const Case cases[] {
        { 0.0f, 0.0f },
        { 0.5f, 0.5f },
        { 1.0f, 1.0f },
        { 1.25f, 1.25f },
        { -1.25f, -1.25f },
        { 1.3f, 1.296875f }, // e = 0.05: 1.25 + 0.75 × 0.05 / 0.8
        { 2.0f, 1.625f },    // e = 0.75: halfway from the knee to the ceiling
        { -2.0f, -1.625f },
        { -3.0f, -1.775f },
        { 4.25f, 1.85f }, // e = 3
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (DelayEngine::softClip (c.input), c.expected) << "input " << c.input;
}

TEST (SoftClip, IsContinuousOddRisingAndNeverReachesTwo)
{
    // Slope 1 on both sides of the knee.
    EXPECT_NEAR (DelayEngine::softClip (1.2501f), 1.2501f, 1.0e-6f);

    // Fine steps around the knee, then growing ones out to a million.
    std::vector<float> inputs;

    // About a thousand inputs lie below 10, densely covering the knee at 1.25. Accumulated float
    // error in x does not matter here, because only ordering and sign are checked.
    for (float x = 0.0f; x <= 10.0f; x += 0.01f)
        inputs.push_back (x);

    // Multiplying by 1.1 reaches a million in about 121 steps, which tests the ceiling far out
    // without a huge loop.
    for (float x = 10.0f; x <= 1.0e6f; x *= 1.1f)
        inputs.push_back (x);

    float previous = 0.0f;

    for (const auto x : inputs)
    {
        const auto y = DelayEngine::softClip (x);
        // At a million the curve is within about 6e-7 of 2, yet it must stay strictly below.
        ASSERT_LT (y, 2.0f) << "input " << x;
        ASSERT_GE (y, previous) << "input " << x;
        // Oddness is checked exactly, so negative inputs must mirror positive ones bit for bit.
        ASSERT_EQ (DelayEngine::softClip (-x), -y) << "input " << x;
        previous = y;
    }
}

//==============================================================================
TEST (TapeSaturation, ZeroNegativeOrNonFiniteDriveLeavesTheSampleUnchanged)
{
    const float drives[] { 0.0f, -1.0f, notANumber, infinity, -infinity };
    const float inputs[] { 0.7f, -3.0f, 100.0f, 1.0e-3f, notANumber, infinity };

    for (const auto drive : drives)
    {
        for (const auto x : inputs)
        {
            const auto y = DelayEngine::saturateTape (x, drive);

            // NaN never compares equal to itself, so it gets a separate check instead of
            // EXPECT_EQ.
            if (std::isnan (x))
            {
                EXPECT_TRUE (std::isnan (y)) << "drive " << drive;
            }
            else
            {
                // An infinite input also passes through unchanged here, unlike at a valid drive,
                // where a non-finite result becomes 0.
                EXPECT_EQ (y, x) << "input " << x << ", drive " << drive;
            }
        }
    }
}

TEST (TapeSaturation, DriveAboveOneActsAsOne)
{
    // Drive is clamped at 1, so even 1e9 must give bit-identical results to a drive of 1.
    for (const auto drive : { 1.0001f, 2.0f, 1.0e9f })
        for (const auto x : { -10.0f, -0.5f, 0.3f, 1.0f, 10.0f })
            EXPECT_EQ (DelayEngine::saturateTape (x, drive), DelayEngine::saturateTape (x, 1.0f))
                << "input " << x << ", drive " << drive;
}

TEST (TapeSaturation, KeepsSmallSignalsAtUnityAndCeilsOnlyAtFullDrive)
{
    struct Case
    {
        float input;
        float drive;
        float expected;
        float tolerance;
    };

    // At full drive the cases match tanh(4x)/4: 0.5 gives tanh(2)/4 ≈ 0.241 and 10 gives almost
    // exactly 0.25. The slope at zero is 1, as the small-signal cases require at every drive.
    const Case cases[] {
        { 10.0f, 1.0f, 0.25f, 1.0e-3f }, // tanh (4x) / 4 approaches 0.25
        { -10.0f, 1.0f, -0.25f, 1.0e-3f },
        { 0.5f, 1.0f, static_cast<float> (std::tanh (2.0) / 4.0), 1.0e-6f },
        { 100.0f, 0.5f, 35.3f, 0.05f }, // below full drive there is no ceiling
        { -100.0f, 0.5f, -35.3f, 0.05f },
        { 1.0e-3f, 1.0e-3f, 1.0e-3f, 1.0e-7f }, // unity gain for small signals...
        { 1.0e-3f, 0.1f, 1.0e-3f, 1.0e-7f },
        { 1.0e-3f, 0.25f, 1.0e-3f, 1.0e-7f },
        { 1.0e-3f, 0.5f, 1.0e-3f, 1.0e-7f },
        { 1.0e-3f, 0.75f, 1.0e-3f, 1.0e-7f },
        { 1.0e-3f, 1.0f, 1.0e-3f, 1.0e-7f }, // ...at every drive
        { -1.0e-3f, 0.6f, -1.0e-3f, 1.0e-7f },
        { infinity, 0.5f, 0.0f, 0.0f }, // a non-finite result becomes 0
        { -infinity, 1.0f, 0.0f, 0.0f },
        { notANumber, 0.5f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (DelayEngine::saturateTape (c.input, c.drive), c.expected, c.tolerance)
            << "input " << c.input << ", drive " << c.drive;
}

TEST (TapeSaturation, IsOddAndRisingAtEveryDrive)
{
    for (const auto drive : { 0.1f, 0.5f, 0.9f, 1.0f })
    {
        // Seeding with the value at −20 makes the first comparison in the loop trivially pass.
        float previous = DelayEngine::saturateTape (-20.0f, drive);

        for (float x = -20.0f; x <= 20.0f; x += 0.01f)
        {
            const auto y = DelayEngine::saturateTape (x, drive);
            // Near the ceiling the curve is flat to within rounding.
            ASSERT_GE (y, previous - 1.0e-6f) << "input " << x << ", drive " << drive;
            // Exact equality, so the curve must be computed symmetrically rather than only
            // approximately odd.
            ASSERT_EQ (DelayEngine::saturateTape (-x, drive), -y) << "input " << x << ", drive " << drive;
            previous = y;
        }
    }
}

//==============================================================================
TEST (CharacterStage, CleanTapeAndZeroAmountResetTheHoldStateAndOthersFreezeIt)
{
    struct Case
    {
        int character;
        float amount;
        float expectedFor03; // the result for an input of 0.3
        bool resetsHold;
    };

    // Character 0 returns the input, 1 saturates with the amount as drive, and 2 is LoFi. A zero,
    // negative or NaN amount returns the input and resets the hold even for character 2, and for 3
    // as well.
    const Case cases[] {
        { 0, 0.5f, 0.3f, true },
        { 1, 0.7f, DelayEngine::saturateTape (0.3f, 0.7f), true },
        { 1, 2.0f, DelayEngine::saturateTape (0.3f, 1.0f), true }, // the amount is clamped to 1
        { 1, 0.0f, 0.3f, true },
        { 2, 0.0f, 0.3f, true },
        { 2, -1.0f, 0.3f, true },
        { 2, notANumber, 0.3f, true },
        { 3, 0.0f, 0.3f, true },
        { 3, 0.5f, 0.3f, false }, // unknown characters change nothing
        { -1, 0.5f, 0.3f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "character " << c.character << ", amount " << c.amount);

        DelayEngine engine;
        // Two channels are prepared so that the per-channel hold state exists for channel 0.
        engine.prepare (48000.0, 512, 2);

        // Leave channel 0 in the middle of a LoFi hold first.
        setCharacter (engine, 2);
        // A first LoFi call at full amount computes a fresh value and sets the counter to hold −
        // 1, which is 7 for the eight-sample hold.
        const auto held = engine.applyCharacter (0, 0.8f, 1.0f);
        ASSERT_EQ (engine.getHoldCounter (0), 7);

        // setCharacter leaves the hold state alone, so only applyCharacter can change it in this
        // step.
        setCharacter (engine, c.character);
        EXPECT_FLOAT_EQ (engine.applyCharacter (0, 0.3f, c.amount), c.expectedFor03);

        if (c.resetsHold)
        {
            EXPECT_EQ (engine.getHoldCounter (0), 0);
            // A reset stores the current input as the held sample and zeroes the counter.
            EXPECT_EQ (engine.getHeldSample (0), 0.3f);
        }
        else
        {
            EXPECT_EQ (engine.getHoldCounter (0), 7);
            EXPECT_EQ (engine.getHeldSample (0), held);
        }
    }
}

TEST (CharacterStage, LoFiAtFullAmountHoldsSixtyFourthsForEightSamples)
{
    DelayEngine engine;
    engine.prepare (48000.0, 512, 2);
    setCharacter (engine, 2);

    // A rising ramp that moves more than one step of 1/64 in 8 samples.
    std::vector<float> outputs;

    // At 0.003 per sample, a run of 8 moves 0.024, more than one step of 0.015625. The ramp stays
    // inside ±1.4, so the ±1.5 clamp is never reached.
    for (float x = -1.4f; x <= 1.4f; x += 0.003f)
        outputs.push_back (engine.applyCharacter (0, x, 1.0f));

    float x = -1.4f;

    for (size_t i = 0; i < outputs.size(); ++i, x += 0.003f)
    {
        // A fresh engine computes a new value on sample 0, so runs begin at every multiple of 8.
        const auto runStart = i - i % 8;
        ASSERT_EQ (outputs[i], outputs[runStart]) << "sample " << i;

        if (i == runStart)
        {
            // x is advanced by the same float additions as in the first loop, so it equals the
            // input that produced this run's value exactly.
            ASSERT_EQ (outputs[i], quantiseAtFullAmount (x)) << "sample " << i;
            ASSERT_EQ (outputs[i] * 64.0f, std::round (outputs[i] * 64.0f)) << "sample " << i;

            if (i > 0)
            {
                // Because the ramp moves more than one step per run, each new run must hold a
                // different level than the last.
                ASSERT_NE (outputs[i], outputs[i - 1]) << "sample " << i;
            }
        }
    }
}

TEST (CharacterStage, LoFiQuantisesWithHalvesAwayFromZeroWithinOnePointFive)
{
    struct Case
    {
        float input;
        float expected;
    };

    const Case cases[] {
        { 2.0f, 1.5f },
        { -2.0f, -1.5f },
        { 1.5f, 1.5f },
        { 0.5f / 64.0f, 1.0f / 64.0f },
        { -0.5f / 64.0f, -1.0f / 64.0f },
        { 2.5f / 64.0f, 3.0f / 64.0f }, // not to the even 2/64
        { -2.5f / 64.0f, -3.0f / 64.0f },
        { 0.49f / 64.0f, 0.0f },
        { 0.3f, 19.0f / 64.0f }, // 19.2 steps
    };

    for (const auto& c : cases)
    {
        // A fresh engine per case guarantees that the call computes a new value rather than
        // returning one still held.
        DelayEngine engine;
        engine.prepare (48000.0, 512, 2);
        setCharacter (engine, 2);

        EXPECT_EQ (engine.applyCharacter (0, c.input, 1.0f), c.expected) << "input " << c.input;
        // The held sample is the quantised value, not the raw input.
        EXPECT_EQ (engine.getHeldSample (0), c.expected) << "input " << c.input;
    }
}

TEST (CharacterStage, LoFiStepAndHoldGrowCoarserWithTheAmount)
{
    struct Case
    {
        float amount;
        float levels; // steps per unit; 0 where the count is not a whole power of two
        int hold;     // samples each value is returned
    };

    // Higher amounts give fewer levels and longer holds: 4096, 512, 128 and 64 steps per unit,
    // held for 2, 3, 5 and 8 samples.
    const Case cases[] {
        { 1.0e-6f, 0.0f, 1 }, // just above 0: about 65536 levels, nothing held
        { 0.25f, 4096.0f, 2 },
        { 0.5f, 512.0f, 3 },
        { 0.75f, 128.0f, 5 }, // 5.125 rounds to 5
        { 1.0f, 64.0f, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "amount " << c.amount);

        DelayEngine engine;
        engine.prepare (48000.0, 512, 2);
        setCharacter (engine, 2);

        // Inputs 0.01 apart: every newly held value differs from the last at any amount.
        std::vector<float> inputs, outputs;

        // Inputs run from 0.1 to 0.49. Each step of 0.01 is larger than even the coarsest level of
        // 1/64, so consecutive held values always differ.
        for (int i = 0; i < 40; ++i)
        {
            inputs.push_back (0.1f + 0.01f * static_cast<float> (i));
            outputs.push_back (engine.applyCharacter (0, inputs.back(), c.amount));

            if (i == 0)
            {
                // The counter after the first call is hold − 1. At 1e-6 that is 0, so every sample
                // is computed afresh.
                EXPECT_EQ (engine.getHoldCounter (0), c.hold - 1);
            }
        }

        for (size_t i = 0; i < outputs.size(); ++i)
        {
            const auto runStart = i - i % static_cast<size_t> (c.hold);
            EXPECT_EQ (outputs[i], outputs[runStart]) << "sample " << i;

            if (i == runStart && i > 0)
            {
                EXPECT_NE (outputs[i], outputs[i - 1]) << "sample " << i;
            }

            if (i == runStart)
            {
                // The step at 1e-6 is taken as 1/65536, and the 1% slack covers its
                // non-power-of-two count and float rounding.
                const auto step = c.levels > 0.0f ? 1.0f / c.levels : 1.0f / 65536.0f;
                EXPECT_LE (std::abs (outputs[i] - inputs[i]), 0.5f * step * 1.01f) << "sample " << i;

                if (c.levels > 0.0f)
                {
                    // The output must be a whole multiple of 1/levels, for example 19/64 at full
                    // amount.
                    EXPECT_EQ (outputs[i] * c.levels, std::round (outputs[i] * c.levels)) << "sample " << i;
                }
            }
        }
    }
}

TEST (CharacterStage, EachChannelHoldsOnItsOwn)
{
    DelayEngine engine;
    engine.prepare (48000.0, 512, 2);
    setCharacter (engine, 2);

    const auto left = engine.applyCharacter (0, 0.3f, 1.0f);
    // The second call on channel 0 returns the held 19/64 and counts its hold down from 7 to 6.
    engine.applyCharacter (0, 0.9f, 1.0f);

    // Channel 1 has never been processed, so it still has a zero counter and a zero held sample.
    EXPECT_EQ (engine.getHoldCounter (1), 0);
    EXPECT_EQ (engine.getHeldSample (1), 0.0f);

    // Channel 1 computes its own fresh value, 0.9 × 64 = 57.6, giving 58/64, without touching
    // channel 0.
    EXPECT_EQ (engine.applyCharacter (1, 0.9f, 1.0f), quantiseAtFullAmount (0.9f));
    EXPECT_EQ (engine.getHoldCounter (0), 6);
    EXPECT_EQ (engine.getHeldSample (0), left);
}

TEST (CharacterStage, LeavingLoFiMidHoldStartsAFreshValueOnReturn)
{
    // Both clean (0) and tape (1) reset the hold, so either detour must end the held run.
    for (const auto detour : { 0, 1 })
    {
        SCOPED_TRACE (testing::Message() << "detour through character " << detour);

        DelayEngine engine;
        engine.prepare (48000.0, 512, 2);

        setCharacter (engine, 2);
        EXPECT_EQ (engine.applyCharacter (0, 0.3f, 1.0f), 19.0f / 64.0f);
        EXPECT_EQ (engine.applyCharacter (0, 0.7f, 1.0f), 19.0f / 64.0f); // still held

        setCharacter (engine, detour);
        // The detour's output is discarded; the call only serves to reset channel 0's hold.
        engine.applyCharacter (0, 0.5f, 1.0f);

        setCharacter (engine, 2);
        // Without the reset, the counter would still be 6 and 19/64 would be returned. Instead 0.7
        // × 64 = 44.8 rounds to 45/64.
        EXPECT_EQ (engine.applyCharacter (0, 0.7f, 1.0f), 45.0f / 64.0f); // 44.8 steps, computed afresh
        // The fresh value starts a new eight-sample hold.
        EXPECT_EQ (engine.getHoldCounter (0), 7);
    }
}
