#pragma once

#include "CommandLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmor::host
{

/** The input a render or a timing run feeds the plug-in: numChannels channels at sampleRate,
    followed by the requested tail of silence. A WAV file's channels are spread over the
    plug-in's inputs (its last channel repeats when it has fewer). Throws HostError. */
juce::AudioBuffer<float> makeSignal (const SignalOptions& signal, double sampleRate, int numChannels, double defaultSeconds);

/** Writes buffer as a 32-bit float WAV. Throws HostError. */
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

} // namespace velmor::host
