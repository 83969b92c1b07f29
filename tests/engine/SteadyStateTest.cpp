// Once every ramp and glide has landed, the engine works through several frames at a time
// wherever the reads keep clear of the samples being written, and one frame at a time where
// they do not: close behind the write, and where the reads wrap round the end of the line.
// Both ways must give the same samples, and both must agree with the plain computation.

#include "EngineFixture.h"
#include "ReferenceDelay.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace velmor;
using namespace velmor::test;

namespace
{
struct SteadyCase
{
    const char* description;
    int channels;
    std::function<void (DelaySettings&)> change;
};

/** At 8 kHz the line holds 128801 samples, so this many cross its end with room to spare. */
constexpr double lowRate = 8000.0;
constexpr int pastTheLineEnd = 135000;

DelaySettings steadySettings()
{
    auto s = basicSettings();
    s.feedback = 0.6f;
    s.mix = 0.7f;
    s.highPass = 300.0f;
    s.lowPass = 2500.0f;
    s.modRate = 1.3f;
    s.duck = 0.5f;
    s.width = 0.6f;
    s.characterAmount = 0.7f;
    return s;
}

const SteadyCase steadyCases[] {
    { "Tape, Ping-Pong, modulated, reads wrapping round the line's end", 2,
      [] (auto& s) { s.character = velmor::Character::tape; s.routing = velmor::Routing::pingPong; s.delayMs = 250.0; s.modDepth = 0.6f; } },
    { "LoFi, Dual, delays far apart", 2,
      [] (auto& s) { s.character = velmor::Character::lofi; s.routing = velmor::Routing::dual; s.delayMs = 40.0; s.rightDelayMs = 900.0; s.modDepth = 0.2f; } },
    { "Tape in mono, reads a few samples behind the write", 1,
      [] (auto& s) { s.character = velmor::Character::tape; s.delayMs = 1.5; s.modDepth = 0.05f; } },
    { "Clean, frozen loop, eight samples long", 2,
      [] (auto& s) { s.character = velmor::Character::clean; s.feedback = 1.0f; s.delayMs = 1.0; s.modDepth = 0.0f; } },
    { "Tape, limiter working, bypassed", 2,
      [] (auto& s) { s.character = velmor::Character::tape; s.feedback = 0.97f; s.delayMs = 20.0; s.modDepth = 0.3f; s.bypass = true; } },
    { "Tape, reads swinging to the shortest delay", 2,
      [] (auto& s) { s.character = velmor::Character::tape; s.delayMs = 1.0; s.modDepth = 0.1f; } },
};

DelaySettings settingsFor (const SteadyCase& c)
{
    auto s = steadySettings();
    c.change (s);
    return s;
}
} // namespace

TEST (SteadyState, OutputDoesNotDependOnTheBlockSize)
{
    for (const auto& c : steadyCases)
    {
        SCOPED_TRACE (c.description);
        const auto settings = settingsFor (c);
        const auto input = makeNoise (c.channels, pastTheLineEnd, 0.9f);

        const auto render = [&] (int blockSize) {
            DelayEngine engine;
            prepareWith (engine, settings, lowRate);

            auto output = input;
            processInBlocks (engine, output, blockSize, &settings);
            return output;
        };

        const auto whole = render (pastTheLineEnd);

        // Blocks of 1 and 3 never fill a group of four frames; 509 starts every block at a new offset.
        for (const auto blockSize : { 1, 3, 7, 64, 509 })
            EXPECT_TRUE (sameSamples (render (blockSize), whole)) << "blocks of " << blockSize;
    }
}

TEST (SteadyState, AgreesWithThePlainComputationAcrossTheLineEndAndCloseBehindTheWrite)
{
    constexpr int blockSize = 97;

    for (const auto& c : steadyCases)
    {
        SCOPED_TRACE (c.description);
        const auto settings = settingsFor (c);

        DelayEngine engine;
        prepareWith (engine, settings, lowRate);

        ReferenceDelay reference;
        reference.setSettings (settings, true);
        reference.prepare (lowRate);

        auto fast = makeNoise (c.channels, pastTheLineEnd, 0.9f);
        auto plain = fast;
        float largestDifference = 0.0f;

        for (int start = 0; start < pastTheLineEnd; start += blockSize)
        {
            const int length = std::min (blockSize, pastTheLineEnd - start);
            juce::AudioBuffer<float> fastBlock (fast.getArrayOfWritePointers(), c.channels, start, length);
            juce::AudioBuffer<float> plainBlock (plain.getArrayOfWritePointers(), c.channels, start, length);

            engine.setSettings (settings, false);
            reference.setSettings (settings, false);
            engine.process (fastBlock);
            reference.process (plainBlock);
        }

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < pastTheLineEnd; ++i)
                largestDifference = std::max (largestDifference, std::abs (fast.getSample (ch, i) - plain.getSample (ch, i)));

        EXPECT_LE (largestDifference, 1.0e-6f);
    }
}

TEST (SteadyState, MonoBlocksLeaveTheRightChannelsStateForTheNextStereoBlock)
{
    // Mono runs only the left filters and hold state; stereo blocks after it must pick the
    // right channel up where the last stereo block left it.
    auto settings = steadySettings();
    settings.character = velmor::Character::lofi;
    settings.characterAmount = 0.3f;
    settings.delayMs = 20.0;
    settings.modDepth = 0.3f;

    DelayEngine engine;
    prepareWith (engine, settings);

    ReferenceDelay reference;
    reference.setSettings (settings, true);
    reference.prepare (rate48k);

    constexpr int blockSize = 256;
    float largestDifference = 0.0f;

    for (int block = 0; block < 180; ++block)
    {
        const int channels = (block / 60) == 1 ? 1 : 2; // stereo, then mono, then stereo again
        auto fast = makeNoise (channels, blockSize, 0.9f, 77 + block);
        auto plain = fast;

        engine.setSettings (settings, false);
        reference.setSettings (settings, false);
        engine.process (fast);
        reference.process (plain);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                largestDifference = std::max (largestDifference, std::abs (fast.getSample (ch, i) - plain.getSample (ch, i)));
    }

    EXPECT_LE (largestDifference, 1.0e-6f);
}
