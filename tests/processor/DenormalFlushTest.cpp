// Echoes that fade through the smallest floats: the audio path must flush them to zero rather
// than hand subnormal numbers to the host (or spend the time computing with them).

#include "ProcessorFixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

using velmor::test::ProcessorTest;

namespace
{
// The engine's lowest rate keeps 40 s of audio cheap; the echoes fade over the same seconds.
constexpr double rate = 8000.0;
constexpr int blockSize = 512;
constexpr int noiseBlocks = 16;    // about 1 s of noise
constexpr int silenceBlocks = 640; // about 41 s of silence: long enough for Studio Default's echoes to reach 1e-38

int countSubnormals (const juce::AudioBuffer<float>& buffer)
{
    int count = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            count += std::fpclassify (buffer.getSample (channel, i)) == FP_SUBNORMAL ? 1 : 0;

    return count;
}

/** Runs about 1 s of seeded noise and then 41 s of silence, block by block, through process
    (which works on the block in place) and counts the subnormal samples that come out. */
template <typename Process>
int subnormalsWhileEchoesFade (Process&& process)
{
    juce::Random random (7);
    juce::AudioBuffer<float> block (2, blockSize);
    int subnormals = 0;

    for (int index = 0; index < noiseBlocks + silenceBlocks; ++index)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (channel, i, index < noiseBlocks ? random.nextFloat() - 0.5f : 0.0f);

        process (block);
        subnormals += countSubnormals (block);
    }

    return subnormals;
}

int countSubnormals (const std::vector<float>& line)
{
    return static_cast<int> (std::count_if (line.begin(), line.end(), [] (float x) { return std::fpclassify (x) == FP_SUBNORMAL; }));
}
} // namespace

TEST (DenormalFlush, TheEngineMakesSubnormalsUnlessTheyAreFlushed)
{
    // The control for the processor's test below: the engine alone, with nothing flushing, does
    // produce subnormal samples from this noise and silence and keeps them in its lines; under
    // flush-to-zero, as the processor runs it, neither its output nor its lines hold any.
    for (const bool flushed : { false, true })
    {
        SCOPED_TRACE (flushed ? "flushed" : "not flushed");
        velmor::DelayEngine engine;
        engine.prepare (rate, blockSize, 2);
        engine.setSettings (velmor::DelaySettings {}, true);

        const auto process = [&engine, flushed] (juce::AudioBuffer<float>& block) {
            if (flushed)
            {
                const juce::ScopedNoDenormals noDenormals;
                engine.process (block);
            }
            else
            {
                engine.process (block);
            }
        };

        const int subnormalsOut = subnormalsWhileEchoesFade (process);
        const int subnormalsKept = countSubnormals (engine.getDelayLine (0)) + countSubnormals (engine.getDelayLine (1));

        if (flushed)
        {
            EXPECT_EQ (subnormalsOut, 0);
            EXPECT_EQ (subnormalsKept, 0);
        }
        else
        {
            EXPECT_GT (subnormalsOut, 1000);
            EXPECT_GT (subnormalsKept, 0);
        }
    }
}

TEST_F (ProcessorTest, NoSubnormalSampleLeavesThePluginWhileEchoesFadeAway)
{
    for (int preset = 0; preset < processor.getNumPrograms(); ++preset)
    {
        SCOPED_TRACE (processor.getProgramName (preset));
        processor.applyFactoryPreset (preset);
        prepare (rate, blockSize);

        juce::MidiBuffer midi;
        EXPECT_EQ (subnormalsWhileEchoesFade ([&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); }), 0);
    }
}
