#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmor::host
{

/** Finds a parameter by its id, its name (any letter case), or the string id from which JUCE's
    VST3 client derives a parameter's VST3 id. Returns null when none matches. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& key);

/** Finds a program by index or by name (any letter case); -1 when there is none. */
int findProgram (juce::AudioPluginInstance& instance, const juce::String& indexOrName);

/** Brings a fresh instance to the state the options ask for: the saved state, then the program,
    then each parameter assignment in order. Throws HostError. */
void applySetup (juce::AudioPluginInstance& instance, const HostOptions& options);

/** Only the parameter assignments of applySetup, in order. Throws HostError. */
void applyAssignments (juce::AudioPluginInstance& instance, const HostOptions& options);

/** The instance's state as getStateInformation gives it. */
juce::MemoryBlock saveState (juce::AudioPluginInstance& instance);

/** Restores a state file with setStateInformation. Throws HostError when the file is unreadable. */
void loadState (juce::AudioPluginInstance& instance, const juce::File& file);

} // namespace velmor::host
