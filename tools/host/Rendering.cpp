#include "Rendering.h"

#include "InstanceSetup.h"

#include <algorithm>
#include <chrono>

namespace velmor::host
{

BlockSchedule::BlockSchedule (const HostOptions& options) :
    sizes (options.blockSizes.empty() ? std::vector<int> { options.blockSize } : options.blockSizes),
    random (options.randomBlocks),
    largest (options.randomBlocks ? options.blockSize : *std::max_element (sizes.begin(), sizes.end())),
    generator (options.signal.seed)
{
}

int BlockSchedule::next() noexcept
{
    if (random)
        return 1 + generator.nextInt (largest);

    const auto size = sizes[position];
    position = (position + 1) % sizes.size();
    return size;
}

void prepareInstance (juce::AudioPluginInstance& instance, juce::AudioPlayHead& playHead, const HostOptions& options)
{
    const BlockSchedule schedule (options);
    instance.setPlayHead (&playHead);
    instance.setNonRealtime (false);
    instance.prepareToPlay (options.sampleRate, schedule.largestBlock());

    // JUCE's LV2 host builds a new plug-in instance in prepareToPlay from a state read off the
    // control ports, and parameter values reach those ports only in processBlock: whatever
    // --set changed before this point is lost. Setting it again hands it to the first block.
    if (instance.getPluginDescription().pluginFormatName == "LV2")
        applyAssignments (instance, options);
}

namespace
{
    /** Feeds one stretch of input to the instance in blocks, calling process for each block with
        the block's buffer; the buffers are set up once so the loop itself allocates nothing. */
    template <typename ProcessBlock>
    void runBlocks (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                    BlockSchedule& schedule, HostPlayHead& playHead, ProcessBlock&& process)
    {
        const auto numChannels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        juce::AudioBuffer<float> work (std::max (numChannels, 1), schedule.largestBlock());
        juce::MidiBuffer midi;
        midi.ensureSize (256);

        for (int start = 0; start < input.getNumSamples();)
        {
            const auto numSamples = std::min (schedule.next(), input.getNumSamples() - start);
            work.clear();

            for (int channel = 0; channel < std::min (instance.getTotalNumInputChannels(), input.getNumChannels()); ++channel)
                work.copyFrom (channel, 0, input, channel, start, numSamples);

            juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), numChannels, numSamples);
            midi.clear();
            process (block, midi, start);
            playHead.advance (numSamples);
            start += numSamples;
        }
    }
} // namespace

RenderResult render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                     BlockSchedule& schedule, HostPlayHead& playHead)
{
    RenderResult result;
    result.output.setSize (instance.getTotalNumOutputChannels(), input.getNumSamples());
    result.output.clear();

    runBlocks (instance, input, schedule, playHead, [&] (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi, int start) {
        instance.processBlock (block, midi);

        for (int channel = 0; channel < result.output.getNumChannels(); ++channel)
            result.output.copyFrom (channel, start, block, channel, 0, block.getNumSamples());

        ++result.numBlocks; });

    return result;
}

TimingResult timeProcessing (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                             BlockSchedule& schedule, HostPlayHead& playHead, int repeats)
{
    using Clock = std::chrono::steady_clock;

    TimingResult result;
    result.framesPerPass = input.getNumSamples();
    result.channels = instance.getTotalNumOutputChannels();

    for (int pass = 0; pass <= repeats; ++pass)
    {
        Clock::duration elapsed {};

        runBlocks (instance, input, schedule, playHead, [&] (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi, int) {
            const auto before = Clock::now();
            instance.processBlock (block, midi);
            elapsed += Clock::now() - before; });

        // The first pass only warms caches, branch predictors and the plug-in's own state.
        if (pass > 0)
            result.passSeconds.push_back (std::chrono::duration<double> (elapsed).count());
    }

    return result;
}

} // namespace velmor::host
