#include "PluginProcessor.h"

#include "engine/DelayChoices.h"
#include "processor/NoteDivisions.h"
#include "processor/ParameterIDs.h"

namespace ids = velmor::ids;
using velmor::divisionNames;

namespace
{
constexpr int parameterVersion = 1;

/** A switch that reads back as exactly 0 or 1, whatever normalised value a host stored in it. */
class CanonicalBoolParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

    // get() applies the 0.5 threshold to the stored value (a NaN reads as off).
    float getValue() const override
    {
        return get() ? 1.0f : 0.0f;
    }
};

juce::AudioParameterFloatAttributes percentageAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("%")
        .withStringFromValueFunction ([] (float value, int) { return juce::String (juce::roundToInt (value * 100.0f)); })
        .withValueFromStringFunction ([] (const juce::String& text) { return text.getFloatValue() * 0.01f; });
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VelmorDelayAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto id = [] (const char* name) { return juce::ParameterID { name, parameterVersion }; };

    const auto skewedRange = [] (float start, float end, float interval, float centre) {
        juce::NormalisableRange<float> range (start, end, interval);
        range.setSkewForCentre (centre);
        return range;
    };

    const auto linearRange = [] (float start, float end, float interval) { return juce::NormalisableRange<float> (start, end, interval); };

    const auto labelled = [] (const char* label) { return juce::AudioParameterFloatAttributes().withLabel (label); };

    layout.add (std::make_unique<CanonicalBoolParameter> (id (ids::sync), "Sync", true));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::delayMs), "Delay Time", skewedRange (1.0f, 2000.0f, 0.1f, 250.0f), 375.0f, labelled ("ms")));
    layout.add (std::make_unique<juce::AudioParameterChoice> (id (ids::division), "Note Division", divisionNames, 5));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::rightDelayMs), "Right Delay Time", skewedRange (1.0f, 2000.0f, 0.1f, 250.0f), 500.0f, labelled ("ms")));
    layout.add (std::make_unique<juce::AudioParameterChoice> (id (ids::rightDivision), "Right Note Division", divisionNames, 7));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::feedback), "Feedback", linearRange (0.0f, 1.0f, 0.001f), 0.38f, percentageAttributes()));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::mix), "Mix", linearRange (0.0f, 1.0f, 0.001f), 0.42f, percentageAttributes()));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::highPass), "High-Pass", skewedRange (20.0f, 2000.0f, 1.0f, 200.0f), 120.0f, labelled ("Hz")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::lowPass), "Low-Pass", skewedRange (1000.0f, 20000.0f, 1.0f, 7000.0f), 8000.0f, labelled ("Hz")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::modRate), "Modulation Rate", skewedRange (0.05f, 10.0f, 0.01f, 1.0f), 0.35f, labelled ("Hz")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::modDepth), "Modulation Depth", linearRange (0.0f, 1.0f, 0.001f), 0.24f, percentageAttributes()));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::duck), "Duck", linearRange (0.0f, 1.0f, 0.001f), 0.32f, percentageAttributes()));
    layout.add (std::make_unique<juce::AudioParameterChoice> (id (ids::character), "Character", juce::StringArray { "Clean", "Tape", "LoFi" }, velmor::Character::tape));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::characterAmount), "Character Amount", linearRange (0.0f, 1.0f, 0.001f), 0.5f, percentageAttributes()));
    layout.add (std::make_unique<juce::AudioParameterChoice> (id (ids::routing), "Routing", juce::StringArray { "Stereo", "Dual", "Ping-Pong" }, velmor::Routing::stereo));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::width), "Stereo Width", linearRange (0.0f, 2.0f, 0.001f), 1.0f, percentageAttributes()));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids::outputGain), "Output Gain", linearRange (-18.0f, 12.0f, 0.1f), 0.0f, labelled ("dB")));
    layout.add (std::make_unique<CanonicalBoolParameter> (id (ids::bypass), "Bypass", false));

    return layout;
}
