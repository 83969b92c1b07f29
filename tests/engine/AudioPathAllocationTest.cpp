#include "DelayEngine.h"
#include "HeapCallCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <new>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 4096;

/** Every character and routing (plus values outside both enumerations), with and without
    bypass and modulation, followed by each continuous field pushed to its bounds, far past
    them and to non-finite values. Delay times jump between entries so the glide keeps moving.
*/
std::vector<velmor::DelaySettings> makeSettingsSweep()
{
    std::vector<velmor::DelaySettings> sweep;

    for (int character : { 0, 1, 2, 3 })
        for (int routing : { 0, 1, 2, -1 })
            for (bool bypass : { false, true })
            {
                velmor::DelaySettings settings;
                settings.character = character;
                settings.routing = routing;
                settings.bypass = bypass;
                settings.modDepth = (character + routing) % 2 == 0 ? 0.0f : 0.8f;
                settings.feedback = bypass ? 1.0f : 0.9f;
                settings.delayMs = 1.0 + 997.0 * character + 31.0 * routing;
                settings.rightDelayMs = 16000.0 - 113.0 * character;
                sweep.push_back (settings);
            }

    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    for (auto field : { &velmor::DelaySettings::feedback, &velmor::DelaySettings::mix,
                        &velmor::DelaySettings::highPass, &velmor::DelaySettings::lowPass,
                        &velmor::DelaySettings::modRate, &velmor::DelaySettings::modDepth,
                        &velmor::DelaySettings::duck, &velmor::DelaySettings::characterAmount,
                        &velmor::DelaySettings::width, &velmor::DelaySettings::outputGain })
    {
        for (float value : { 0.0f, 1.0f, 0.9995f, -1.0e6f, 1.0e6f, inf, -inf, nan })
        {
            velmor::DelaySettings settings;
            settings.character = static_cast<int> (sweep.size() % 3);
            settings.routing = static_cast<int> ((sweep.size() / 3) % 3);
            settings.*field = value;
            sweep.push_back (settings);
        }
    }

    for (auto field : { &velmor::DelaySettings::delayMs, &velmor::DelaySettings::rightDelayMs })
    {
        for (double value : { 0.0, 16000.0, 1.0e12, -1.0, static_cast<double> (inf), static_cast<double> (nan) })
        {
            velmor::DelaySettings settings;
            settings.routing = velmor::Routing::dual;
            settings.modDepth = 1.0f;
            settings.*field = value;
            sweep.push_back (settings);
        }
    }

    return sweep;
}

/** Edge sizes first (including an empty block), then sizes spread over the whole range. */
std::vector<int> makeBlockSizes (int count)
{
    std::vector<int> sizes { 1, 2, 3, 0, 4096, 4095, 512, 480, 1, 64, 0, 2048, 127 };
    juce::Random random (0x51ee);

    while (static_cast<int> (sizes.size()) < count)
        sizes.push_back (random.nextInt (maxBlockSize + 1));

    return sizes;
}
} // namespace

TEST (AudioPathAllocation, CounterSeesPrepareAndMallocBasedAllocations)
{
    // Without these controls a broken counter would let the main test pass vacuously.
    velmor::DelayEngine engine;
    const auto prepareEngine = [&] {
        engine.prepare (sampleRate, 512, 2);
    };
    EXPECT_GT (countHeapCalls (prepareEngine), 0u);

#if VELMOR_COUNTS_MALLOC
    juce::AudioBuffer<float> buffer;
    const auto sizeBuffer = [&] {
        buffer.setSize (2, 256);
    };
    EXPECT_GT (countHeapCalls (sizeBuffer), 0u);
#endif
}

TEST (AudioPathAllocation, ResetSetSettingsAndProcessNeverTouchTheHeap)
{
    velmor::DelayEngine engine;
    engine.prepare (sampleRate, maxBlockSize, 2);

    // Everything the loop needs is built here, before any counting starts.
    const auto sweep = makeSettingsSweep();
    const std::vector<int> layouts { 2, 1, 3 };
    const auto blockSizes = makeBlockSizes (static_cast<int> (sweep.size() * layouts.size()));

    juce::AudioBuffer<float> storage (3, maxBlockSize);
    juce::Random random (0xa11c);

    std::size_t totalCalls = 0;
    int firstOffendingStep = -1;
    int step = 0;
    std::size_t samplesSinceReset = 0;

    for (const auto& settings : sweep)
    {
        for (int channels : layouts)
        {
            const int numSamples = blockSizes[static_cast<std::size_t> (step)];

            for (int channel = 0; channel < storage.getNumChannels(); ++channel)
                for (int i = 0; i < numSamples; ++i)
                    storage.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels, numSamples);
            auto withBypassFlipped = settings;
            withBypassFlipped.bypass = ! settings.bypass;

            const auto runBlocks = [&] {
                if (step % 11 == 0)
                    engine.reset();

                engine.setSettings (settings, step % 5 == 0);
                engine.process (block);

                // A second block in the same call pattern as the host, with bypass crossfading.
                engine.setSettings (withBypassFlipped, false);
                engine.process (block);
            };

            const auto calls = countHeapCalls (runBlocks);

            samplesSinceReset = (step % 11 == 0 ? 0 : samplesSinceReset) + 2 * static_cast<std::size_t> (numSamples);

            if (calls > 0 && firstOffendingStep < 0)
                firstOffendingStep = step;

            totalCalls += calls;
            ++step;
        }
    }

    EXPECT_EQ (totalCalls, 0u) << "first heap call at step " << firstOffendingStep << " of " << step;

    // The counted blocks must really have run, or the zero above would prove nothing.
    EXPECT_EQ (static_cast<std::size_t> (engine.getWritePosition()), samplesSinceReset % engine.getDelayLine (0).size());
}
