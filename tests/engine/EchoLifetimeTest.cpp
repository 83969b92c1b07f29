// How long an echo lives: every repeat of a burst dies away once the feedback lets it, even
// through LoFi's quantiser, and no read ever brings back audio older than the longest delay.

#include "EngineFixture.h"
#include "ReferenceDelay.h"

#include <cmath>

using namespace velmor;
using namespace velmor::test;

namespace
{

/** The echo tried by hand: a free 375 ms delay, the default tone and ducking, no modulation. */
DelaySettings echoSettings (int character, float amount, float feedback)
{
    DelaySettings s;
    s.delayMs = 375.0;
    s.character = character;
    s.characterAmount = amount;
    s.feedback = feedback;
    s.modDepth = 0.0f;
    return s;
}

/** The tail the host is told for a 375 ms echo: repeats until 60 dB down. */
double reportedTailSeconds (float feedback)
{
    return std::ceil (std::log (0.001) / std::log (static_cast<double> (feedback))) * 0.375;
}

/** The loudest output sample, `seconds` after a 0.2 s burst of 700 Hz at 0.5, over one second. */
float peakOneSecondFrom (DelayEngine& engine, double seconds)
{
    constexpr int blockSize = 4096;
    const auto start = static_cast<int> (seconds * rate48k);
    const auto end = start + static_cast<int> (rate48k);
    const auto burstLength = static_cast<int> (0.2 * rate48k);
    float peak = 0.0f;

    for (int first = 0; first < end; first += blockSize)
    {
        auto block = makeSilence (2, blockSize);

        for (int i = 0; i < blockSize && first + i < burstLength; ++i)
            for (int channel = 0; channel < 2; ++channel)
                block.setSample (channel, i, 0.5f * std::sin (6.2831853f * 700.0f * static_cast<float> (first + i) / 48000.0f));

        engine.process (block);

        for (int i = std::max (0, start - first); i < blockSize && first + i < end; ++i)
            for (int channel = 0; channel < 2; ++channel)
                peak = std::max (peak, std::abs (block.getSample (channel, i)));
    }

    return peak;
}

} // namespace

TEST (EchoLifetime, LoFiEchoesDieAwayLikeAnyOtherBelowTheFrozenLoop)
{
    struct Case
    {
        const char* what;
        int character;
        float amount;
        float feedback;
        int routing = 0;
        float modDepth = 0.0f;
    };

    const Case cases[] {
        { "LoFi 20 %, feedback 70 %", velmor::Character::lofi, 0.2f, 0.7f },
        { "LoFi 20 %, feedback 80 %", velmor::Character::lofi, 0.2f, 0.8f },
        { "LoFi 20 %, feedback 90 %", velmor::Character::lofi, 0.2f, 0.9f },
        { "LoFi 50 %, feedback 70 %", velmor::Character::lofi, 0.5f, 0.7f },
        { "LoFi 50 %, feedback 80 %", velmor::Character::lofi, 0.5f, 0.8f },
        { "LoFi 50 %, feedback 90 %", velmor::Character::lofi, 0.5f, 0.9f },
        { "LoFi 100 %, feedback 70 %", velmor::Character::lofi, 1.0f, 0.7f },
        { "LoFi 100 %, feedback 80 %", velmor::Character::lofi, 1.0f, 0.8f },
        { "LoFi 100 %, feedback 90 %", velmor::Character::lofi, 1.0f, 0.9f },
        { "LoFi 100 %, feedback 90 %, Dual", velmor::Character::lofi, 1.0f, 0.9f, velmor::Routing::dual },
        { "LoFi 100 %, feedback 90 %, Ping-Pong", velmor::Character::lofi, 1.0f, 0.9f, velmor::Routing::pingPong },
        { "LoFi 100 %, feedback 80 %, default modulation", velmor::Character::lofi, 1.0f, 0.8f, velmor::Routing::stereo, 0.24f },
        { "Clean, feedback 90 %", velmor::Character::clean, 0.5f, 0.9f },
        { "Tape 100 %, feedback 90 %, Ping-Pong", velmor::Character::tape, 1.0f, 0.9f, velmor::Routing::pingPong },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto settings = echoSettings (c.character, c.amount, c.feedback);
        settings.routing = c.routing;
        settings.modDepth = c.modDepth;

        DelayEngine engine;
        prepareWith (engine, settings);

        EXPECT_LT (peakOneSecondFrom (engine, reportedTailSeconds (c.feedback) + 20.0), 1.0e-6f);
    }
}

TEST (EchoLifetime, LoFiRoundsTowardZeroOnlyWhileItsOutputFeedsBack)
{
    struct Case
    {
        float feedback;
        float input;
        float expected; // at full amount: 64 levels per unit
    };

    const Case cases[] {
        { 0.5f, 0.5f / 64.0f, 0.0f }, // would round up to 1/64 and hold there
        { 0.5f, 1.9f / 64.0f, 1.0f / 64.0f },
        { 0.5f, -1.9f / 64.0f, -1.0f / 64.0f },
        { 0.5f, 2.5f / 64.0f, 2.0f / 64.0f },
        { 0.5f, 2.0f, 1.5f },
        { 0.9994f, 0.99f / 64.0f, 0.0f },
        { 0.0f, 0.5f / 64.0f, 1.0f / 64.0f },    // nothing goes back into the lines
        { 0.9995f, 0.5f / 64.0f, 1.0f / 64.0f }, // the frozen loop skips the character stage
        { 1.0f, -2.5f / 64.0f, -3.0f / 64.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "feedback " << c.feedback << ", input " << c.input);

        auto settings = basicSettings();
        settings.character = velmor::Character::lofi;
        settings.feedback = c.feedback;

        DelayEngine engine;
        prepareWith (engine, settings);

        EXPECT_EQ (engine.applyCharacter (0, c.input, 1.0f), c.expected);
        EXPECT_EQ (engine.getHeldSample (0), c.expected);
        EXPECT_EQ (engine.getHoldCounter (0), 7); // the hold does not change
    }
}

TEST (EchoLifetime, FirstLoFiEchoStaysWithinOneLevelOfRoundingToTheNearest)
{
    // A plain computation of the whole delay that rounds every LoFi value to the nearest level,
    // as the quantiser always did, against the engine: the first echo of a noise burst moves by
    // at most one level (1/64 at full amount), the way the quantiser now rounds.
    auto settings = basicSettings();
    settings.character = velmor::Character::lofi;
    settings.characterAmount = 1.0f;
    settings.feedback = 0.6f;

    DelayEngine engine;
    prepareWith (engine, settings);

    ReferenceDelay nearest;
    nearest.lofiAlwaysRoundsToTheNearestLevel = true;
    nearest.prepare (rate48k);
    nearest.setSettings (settings, true);

    // One delay (10 ms) of noise, then silence until its second echo would start.
    auto output = makeNoise (2, 480);
    output.setSize (2, 960, true, true);
    juce::AudioBuffer<float> rounded;
    rounded.makeCopyOf (output);

    engine.process (output);
    nearest.process (rounded);

    int changed = 0;

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 480; i < output.getNumSamples(); ++i)
        {
            const auto difference = std::abs (output.getSample (channel, i) - rounded.getSample (channel, i));
            ASSERT_LE (difference, 1.0f / 64.0f + 1.0e-6f) << "channel " << channel << ", sample " << i;
            changed += difference > 1.0e-6f ? 1 : 0;
        }
    }

    EXPECT_GT (changed, 0);
}

TEST (EchoLifetime, ShortModulatedDelaysNeverReadAudioFromALineLengthAgo)
{
    // Two inputs that differ only in their first second. Reads closer than two samples once
    // reached the slot about to be written, still holding audio from one line length (16.1 s)
    // earlier, so the first second came back after 16.1 s. With the filters, ducking and
    // feedback off, nothing else can carry the difference beyond the first second plus the
    // longest read (1 ms plus 12 ms of modulation, plus the interpolation's reach).
    constexpr double rate = 8000.0;
    constexpr int firstSecond = 8000;
    constexpr int reach = 8 + 96 + 3;
    constexpr int length = 17 * 8000;

    for (const int routing : { velmor::Routing::stereo, velmor::Routing::dual, velmor::Routing::pingPong })
    {
        SCOPED_TRACE (testing::Message() << "routing " << routing);

        auto settings = basicSettings();
        settings.delayMs = 1.0;
        settings.rightDelayMs = 1.0;
        settings.modDepth = 1.0f;
        settings.modRate = 10.0f;
        settings.routing = routing;

        auto withBurst = makeNoise (2, length, 0.5f);
        auto withoutBurst = makeSilence (2, length);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = firstSecond; i < length; ++i)
            {
                const auto tone = 0.25f * std::sin (6.2831853f * 300.0f * static_cast<float> (i) / 8000.0f);
                withBurst.setSample (channel, i, tone);
                withoutBurst.setSample (channel, i, tone);
            }
        }

        auto inSmallBlocks = withBurst;

        for (auto* buffer : { &withBurst, &withoutBurst })
        {
            DelayEngine engine;
            prepareWith (engine, settings, rate);
            processInBlocks (engine, *buffer, 512);
        }

        DelayEngine engine;
        prepareWith (engine, settings, rate);
        processInBlocks (engine, inSmallBlocks, 37);
        EXPECT_TRUE (sameSamples (inSmallBlocks, withBurst)) << "the block size changed the output";

        for (int channel = 0; channel < 2; ++channel)
            for (int i = firstSecond + reach; i < length; ++i)
                ASSERT_EQ (withBurst.getSample (channel, i), withoutBurst.getSample (channel, i))
                    << "channel " << channel << ", sample " << i << " (" << i / rate << " s)";
    }
}
