#pragma once

#include "PluginLoading.h"
#include "Rendering.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace velmor::host
{

/** Whether the plug-in accepted one proposed main-bus layout. */
struct LayoutCheck
{
    juce::AudioChannelSet input, output;
    bool accepted = false;
};

/** Tries the common main-bus layouts on an instance that has not been prepared yet; the
    instance keeps its own layout. */
std::vector<LayoutCheck> checkCommonLayouts (juce::AudioPluginInstance& instance);

/** Every report is a tree of juce::var: printed either as JSON or as readable text. */
juce::var describePlugin (const LoadedPlugin& plugin, const juce::String& defaultLayout,
                          const std::vector<LayoutCheck>& layouts, double sampleRate);
juce::var listParameters (juce::AudioPluginInstance& instance);
juce::var listPrograms (juce::AudioPluginInstance& instance);
juce::var summariseRender (juce::AudioPluginInstance& instance, const RenderResult& result,
                           const juce::File& output, double sampleRate);
juce::var summariseTiming (const LoadedPlugin& plugin, const TimingResult& timing, double sampleRate, int blockSize);

juce::String mainLayoutOf (const juce::AudioProcessor& processor);

void printReport (const juce::var& report, bool json);

} // namespace velmor::host
