#pragma once

#include "CommandLine.h"
#include "HostPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace velmor::host
{

/** The sequence of block sizes a run uses: one fixed size, a list cycled through, or sizes
    drawn at random from 1 to the largest block. */
class BlockSchedule
{
public:
    explicit BlockSchedule (const HostOptions& options);

    int largestBlock() const noexcept { return largest; }
    int next() noexcept;

private:
    std::vector<int> sizes;
    bool random;
    int largest;
    size_t position = 0;
    juce::Random generator;
};

/** Prepares the instance for the options' rate, largest block and a playing transport; an LV2
    instance then gets the options' parameter assignments again (preparing it loses them). The
    play head stays owned by the caller and must outlive every processBlock. */
void prepareInstance (juce::AudioPluginInstance& instance, juce::AudioPlayHead& playHead, const HostOptions& options);

struct RenderResult
{
    juce::AudioBuffer<float> output;
    int numBlocks = 0;
};

/** Processes input through the prepared instance block by block and returns what came out of
    its outputs; the transport moves on by each block's length. */
RenderResult render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                     BlockSchedule& schedule, HostPlayHead& playHead);

struct TimingResult
{
    std::vector<double> passSeconds; // processing time of each timed pass
    juce::int64 framesPerPass = 0;
    int channels = 0;
};

/** Processes input once to warm up, then times `repeats` passes over it, counting only the time
    spent inside processBlock. */
TimingResult timeProcessing (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                             BlockSchedule& schedule, HostPlayHead& playHead, int repeats);

} // namespace velmor::host
