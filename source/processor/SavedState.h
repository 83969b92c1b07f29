#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** The plug-in's saved state: the parameter tree as XML, with the index of the factory preset
    last applied as the root's "factoryPreset" attribute, in JUCE's binary XML block.

    A saved state is outside input (a host hands back whatever bytes it kept), so restoring
    takes nothing on trust: documents nested deeper than a state ever is are refused before
    JUCE parses them, characters cut short are made safe for JUCE's reader, switches come back
    as exactly 0 or 1, a value that is not a number falls back to the parameter's default, and
    afterwards the tree holds exactly what each parameter holds, so the next save reloads as
    this instance. */
namespace velmor::savedstate
{
/** Replaces destData with the state of `parameters` and the preset index. */
void write (juce::AudioProcessorValueTreeState& parameters, int factoryPreset, juce::MemoryBlock& destData);

/** Restores `parameters` from a block that write() made, and gives the preset index it holds
    (0 when it holds none, unclamped). Unusable data changes nothing and gives no index. */
std::optional<int> restore (juce::AudioProcessorValueTreeState& parameters,
                            const juce::Array<juce::AudioProcessorParameter*>& processorParameters,
                            const void* data, int sizeInBytes);

/** For a new instance: every raw value, and the tree a state is saved from, at exactly its
    parameter's default. */
void startRawValuesAtExactDefaults (juce::AudioProcessorValueTreeState& parameters,
                                    const juce::Array<juce::AudioProcessorParameter*>& processorParameters);
} // namespace velmor::savedstate
