#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velmor::host
{

/** One hosted plug-in: the format that found it, its description and the live instance. The
    format manager outlives the instance, as JUCE's hosting code requires. */
struct LoadedPlugin
{
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** Finds and instantiates a .vst3 bundle, an LV2 bundle folder or an LV2 URI. Must run on the
    message thread. Throws HostError when nothing loadable is there. */
std::unique_ptr<LoadedPlugin> loadPlugin (const juce::String& pluginPathOrUri, double sampleRate, int blockSize);

/** The channel set a bus gets for n channels: mono, stereo, or n discrete channels. */
juce::AudioChannelSet channelSetFor (int numChannels);

/** Short readable name of a channel set: "disabled", "mono", "stereo", or JUCE's description. */
juce::String describeChannelSet (const juce::AudioChannelSet& set);

/** Puts n channels on the main input (when there is one) and the main output. Throws HostError
    when the plug-in refuses the layout. Call before preparing. */
void applyChannelCount (juce::AudioPluginInstance& instance, int numChannels);

/** The name of the plug-in's program list where the format has one (VST3 units), else empty. */
juce::String getProgramListName (juce::AudioPluginInstance& instance);

} // namespace velmor::host
