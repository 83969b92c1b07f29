/*
 * Turns the setup requested on the command line into changes on a loaded instance. applySetup
 * loads a saved state, then switches program, then applies each assignment in command-line order,
 * so each later step overrides what an earlier one set. Parameters are looked up by findParameter:
 * first by exact id, then by the id JUCE's VST3 client derives from the key, then by name ignoring
 * case. assign parses text through the parameter's own getValueForText unless the value is already
 * normalised. Every failure a user can fix is thrown as HostError.
 */
#include "InstanceSetup.h"

#include <iostream>
#include <limits>

namespace velmor::host
{

namespace
{
    bool isChoiceLike (const juce::AudioProcessorParameter& parameter)
    {
        // Stepped parameters with fewer than 1000 steps (an eight-entry choice, say) get the
        // misspelling check; parameters reporting more steps are treated as continuous, where the
        // displayed text rarely matches the typed text exactly.
        return parameter.getNumSteps() < 1000;
    }

    void assign (juce::AudioPluginInstance& instance, const ParameterAssignment& assignment)
    {
        auto* parameter = findParameter (instance, assignment.key);

        if (parameter == nullptr)
            throw HostError ("unknown parameter '" + assignment.key.toStdString() + "' (velmor_host params lists them)");

        // A normalised value is passed on as parsed, with no clamping here; "--set-normalised mix
        // 0.25" sends 0.25. Otherwise the parameter turns its own display text into a normalised
        // value.
        const auto normalised = assignment.normalised ? static_cast<float> (assignment.value.getDoubleValue())
                                                      : parameter->getValueForText (assignment.value);

        // Wrapping the set in a gesture makes it look like a complete user edit to anything
        // listening for parameter changes.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();

        // A misspelt choice ("1/8D") would silently land on some other entry; say so.
        if (! assignment.normalised && isChoiceLike (*parameter)
            && ! parameter->getCurrentValueAsText().equalsIgnoreCase (assignment.value.trim()))
        {
            // Only a warning: the value the plug-in chose stays set and the run goes on. The name
            // is cut to 64 characters.
            std::cerr << "velmor_host: warning: '" << assignment.value << "' set " << parameter->getName (64)
                      << " to '" << parameter->getCurrentValueAsText() << "'" << std::endl;
        }
    }
} // namespace

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& key)
{
    const auto& parameters = instance.getParameters();

    const auto idOf = [] (juce::AudioProcessorParameter* parameter) {
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            return withId->getParameterID();

        return juce::String();
    };

    // Exact id matches win over everything else, so a parameter whose name equals another's id
    // cannot shadow it.
    for (auto* parameter : parameters)
        if (idOf (parameter) == key)
            return parameter;

    // A hosted VST3 parameter may carry an id derived from the plug-in's string id; converting the
    // key the same way lets a user pass the string id either way.
    const auto vst3Id = juce::String (juce::VST3ClientExtensions::convertJuceParameterId (key, true));

    for (auto* parameter : parameters)
        if (idOf (parameter) == vst3Id)
            return parameter;

    // Names are tried last and ignore case; when two parameters share a name, the first in the
    // instance's order wins.
    for (auto* parameter : parameters)
        if (parameter->getName (1024).equalsIgnoreCase (key))
            return parameter;

    return nullptr;
}

int findProgram (juce::AudioPluginInstance& instance, const juce::String& indexOrName)
{
    const auto numPrograms = instance.getNumPrograms();
    const auto trimmed = indexOrName.trim();

    // Only a key made entirely of digits counts as an index, so "-1" or "2a" are looked up as
    // names.
    if (trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789"))
    {
        const auto index = trimmed.getIntValue();
        // An index past the end gives -1 rather than being clamped: "3" on a plug-in with 2
        // programs is not found.
        return index < numPrograms ? index : -1;
    }

    // The first program whose name matches, ignoring case, is chosen.
    for (int index = 0; index < numPrograms; ++index)
        if (instance.getProgramName (index).equalsIgnoreCase (trimmed))
            return index;

    return -1;
}

void applySetup (juce::AudioPluginInstance& instance, const HostOptions& options)
{
    // The state goes in first so that the program and the assignments after it override whatever
    // it restored.
    if (options.stateToLoad != juce::File())
        loadState (instance, options.stateToLoad);

    if (options.program.has_value())
    {
        const auto index = findProgram (instance, *options.program);

        if (index < 0)
            throw HostError ("no program '" + options.program->toStdString() + "' (the plug-in has "
                             + std::to_string (instance.getNumPrograms()) + "; velmor_host programs lists them)");

        // A program chosen here replaces parameter values from the state; assignments below still
        // apply on top.
        instance.setCurrentProgram (index);
    }

    applyAssignments (instance, options);
}

void applyAssignments (juce::AudioPluginInstance& instance, const HostOptions& options)
{
    for (const auto& assignment : options.assignments)
        assign (instance, assignment);
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

void loadState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock state;

    // An empty file is accepted without reading and hands the plug-in an empty state; only a
    // missing file or a failed read of a non-empty one is an error.
    if (! file.existsAsFile() || (file.getSize() > 0 && ! file.loadFileAsData (state)))
        throw HostError ("cannot read the state file '" + file.getFullPathName().toStdString() + "'");

    // setStateInformation takes its size as an int, so a larger block cannot be passed on.
    if (state.getSize() > static_cast<size_t> (std::numeric_limits<int>::max()))
        throw HostError ("the state file '" + file.getFullPathName().toStdString() + "' is too large");

    instance.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

} // namespace velmor::host
