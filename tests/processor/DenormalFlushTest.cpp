// Echoes that fade through the smallest floats: the audio path must flush them to zero rather
// than hand subnormal numbers to the host (or spend the time computing with them).

#include "ProcessorFixture.h"

#include <cmath>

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

void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextFloat() - 0.5f);
}
} // namespace

TEST (DenormalFlush, TheFixtureReachesSubnormalLevelsWhenNothingFlushes)
{
    // The control for the test below: the engine alone, run without the processor's flush,
    // does produce subnormal samples from this noise and silence.
    velmor::DelayEngine engine;
    engine.prepare (rate, blockSize, 2);
    engine.setSettings (velmor::DelaySettings {}, true);

    juce::Random random (7);
    juce::AudioBuffer<float> block (2, blockSize);
    int subnormals = 0;

    for (int index = 0; index < noiseBlocks + silenceBlocks; ++index)
    {
        if (index < noiseBlocks)
            fillWithNoise (block, random);
        else
            block.clear();

        engine.process (block);
        subnormals += countSubnormals (block);
    }

    EXPECT_GT (subnormals, 1000);
}

TEST_F (ProcessorTest, NoSubnormalSampleLeavesThePluginWhileEchoesFadeAway)
{
    for (int preset = 0; preset < processor.getNumPrograms(); ++preset)
    {
        SCOPED_TRACE (processor.getProgramName (preset));
        processor.applyFactoryPreset (preset);
        prepare (rate, blockSize);

        juce::Random random (7);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int subnormals = 0;

        for (int index = 0; index < noiseBlocks + silenceBlocks; ++index)
        {
            if (index < noiseBlocks)
                fillWithNoise (block, random);
            else
                block.clear();

            processor.processBlock (block, midi);
            subnormals += countSubnormals (block);
        }

        EXPECT_EQ (subnormals, 0);
    }
}
