#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "engine/ClampValue.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterIDs.h"

#include <chrono>
#include <cmath>
#include <iterator>

namespace ids = velmor::ids;
using velmor::clampValue;

namespace
{
const juce::StringArray divisionNames { "1/32", "1/16 T", "1/16", "1/8 T", "1/8", "1/8 D",
                                        "1/4 T", "1/4", "1/4 D", "1/2", "1/2 D", "1/1" };

// Length of each entry of divisionNames in quarter notes. The list runs by note value, not by
// length: "1/8 D" (0.75) comes before "1/4 T" (2/3).
constexpr double divisionMultipliersInQuarterNotes[] { 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.5, 0.75,
                                                       2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0 };
constexpr int numDivisions = static_cast<int> (std::size (divisionMultipliersInQuarterNotes));

constexpr int parameterVersion = 1;
constexpr float meterFloorDecibels = -100.0f;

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

float readValue (const std::atomic<float>* value)
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

bool readSwitch (const std::atomic<float>* value)
{
    return readValue (value) >= 0.5f;
}

int readChoice (const std::atomic<float>* value, int numChoices)
{
    return clampValue (juce::roundToInt (readValue (value)), 0, numChoices - 1);
}

float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int numSamples)
{
    return buffer.getMagnitude (channel, 0, numSamples);
}

void canonicaliseSwitchValues (juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        const auto id = child.getProperty ("id").toString();

        if (id == ids::sync || id == ids::bypass)
        {
            const auto value = static_cast<float> (child.getProperty ("value", 0.0));
            child.setProperty ("value", value >= 0.5f ? 1.0 : 0.0, nullptr);
        }
    }
}

// A NaN would pass every clamp in JUCE's parameter ranges and leave the parameter itself NaN;
// such a value falls back to the parameter's default instead.
void discardNotANumberValues (juce::ValueTree& tree)
{
    for (auto child : tree)
        if (child.hasProperty ("value") && std::isnan (static_cast<double> (child.getProperty ("value"))))
            child.removeProperty ("value", nullptr);
}

// JUCE connects each parameter to the last child carrying its ID and ignores earlier ones, but
// saves them all; a later reader could take a dead copy for the value. Only the live one stays.
void removeShadowedParameterChildren (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state)
{
    juce::StringArray seen;

    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto id = tree.getChild (i).getProperty ("id").toString();

        if (state.getParameter (id) == nullptr)
            continue;

        if (seen.contains (id))
            tree.removeChild (i, nullptr);
        else
            seen.add (id);
    }
}

// JUCE writes a parameter's value into its child only when a restore changes the parameter, so
// text it rounded, clamped or could not read, and children it had to add for missing
// parameters, would be saved as they came and reload differently. Writing what each parameter
// now holds makes the next save give back exactly this instance.
void writeLiveValuesIntoState (juce::AudioProcessorValueTreeState& state, const juce::Array<juce::AudioProcessorParameter*>& params)
{
    for (auto* param : params)
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            auto child = state.state.getChildWithProperty ("id", ranged->paramID);

            if (child.isValid())
                child.setProperty ("value", static_cast<double> (state.getRawParameterValue (ranged->paramID)->load()), nullptr);
        }
    }
}

// JUCE's parameter tree starts each raw value from the default sent through the normalised range
// and back without snapping, which turns a default of 375 ms into 375.0000305: the default echo
// then falls between two samples, and saved states carry the odd value. The parameters themselves
// hold their defaults exactly; the raw values, and the tree a state is saved from, start there too.
void startRawValuesAtExactDefaults (juce::AudioProcessorValueTreeState& state, const juce::Array<juce::AudioProcessorParameter*>& params)
{
    for (auto* param : params)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);

        if (ranged == nullptr)
            continue;

        float exactDefault = 0.0f;

        if (auto* floating = dynamic_cast<juce::AudioParameterFloat*> (ranged))
            exactDefault = floating->get();
        else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
            exactDefault = static_cast<float> (choice->getIndex());
        else if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (ranged))
            exactDefault = toggle->get() ? 1.0f : 0.0f;
        else
            continue;

        state.getRawParameterValue (ranged->paramID)->store (exactDefault);
    }

    writeLiveValuesIntoState (state, params);
}

// JUCE's UTF-8 reader steps over a lead byte's continuation bytes without looking at them, so
// a character cut short (at the end of the text or before other bytes) makes it read past the
// end of the buffer. Such a lead byte becomes '?' before JUCE sees the text.
void replaceIncompleteCharacters (char* text, size_t numBytes)
{
    for (size_t i = 0; i < numBytes; ++i)
    {
        const auto lead = static_cast<unsigned char> (text[i]);

        if (lead < 0xc0)
            continue;

        const size_t numContinuations = lead >= 0xf0 ? 3 : (lead >= 0xe0 ? 2 : 1);
        bool complete = i + numContinuations < numBytes;

        for (size_t k = 1; complete && k <= numContinuations; ++k)
            complete = (static_cast<unsigned char> (text[i + k]) & 0xc0) == 0x80;

        if (complete)
            i += numContinuations;
        else
            text[i] = '?';
    }
}

/** The state block with its text made safe for JUCE's reader: the 8-byte header, then the text
    up to its length field or the end of the block. */
juce::MemoryBlock withCompleteCharacters (const void* data, int sizeInBytes)
{
    juce::MemoryBlock copy (data, static_cast<size_t> (sizeInBytes));

    if (sizeInBytes > 8)
    {
        const auto lengthField = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (copy.getData(), 4)));
        const auto textLength = static_cast<size_t> (juce::jlimit (0, sizeInBytes - 8, lengthField));
        replaceIncompleteCharacters (static_cast<char*> (copy.getData()) + 8, textLength);
    }

    return copy;
}

// JUCE's XML reader and value trees recurse once per level of nesting, so a hostile document
// nested tens of thousands deep would exhaust the stack. A real state is two levels deep; any
// block that opens more than maxStateNesting elements without closing them is not ours.
constexpr int maxStateNesting = 64;

bool isNestedTooDeeply (const void* data, int sizeInBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    int depth = 0;

    for (int i = 0; i + 1 < sizeInBytes; ++i)
    {
        if (bytes[i] == '<')
        {
            const char next = bytes[i + 1];

            if (next == '/')
                --depth;
            else if (next != '?' && next != '!' && ++depth > maxStateNesting)
                return true;
        }
        else if (bytes[i] == '/' && bytes[i + 1] == '>')
        {
            --depth;
        }
    }

    return false;
}

std::int64_t steadyClockNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

//==============================================================================
VelmorDelayAudioProcessor::VelmorDelayAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout()),
      tapClock (steadyClockNanoseconds)
{
    syncValue = parameters.getRawParameterValue (ids::sync);
    delayMsValue = parameters.getRawParameterValue (ids::delayMs);
    divisionValue = parameters.getRawParameterValue (ids::division);
    rightDelayMsValue = parameters.getRawParameterValue (ids::rightDelayMs);
    rightDivisionValue = parameters.getRawParameterValue (ids::rightDivision);
    feedbackValue = parameters.getRawParameterValue (ids::feedback);
    mixValue = parameters.getRawParameterValue (ids::mix);
    highPassValue = parameters.getRawParameterValue (ids::highPass);
    lowPassValue = parameters.getRawParameterValue (ids::lowPass);
    modRateValue = parameters.getRawParameterValue (ids::modRate);
    modDepthValue = parameters.getRawParameterValue (ids::modDepth);
    duckValue = parameters.getRawParameterValue (ids::duck);
    characterValue = parameters.getRawParameterValue (ids::character);
    characterAmountValue = parameters.getRawParameterValue (ids::characterAmount);
    routingValue = parameters.getRawParameterValue (ids::routing);
    widthValue = parameters.getRawParameterValue (ids::width);
    outputGainValue = parameters.getRawParameterValue (ids::outputGain);
    bypassValue = parameters.getRawParameterValue (ids::bypass);

    startRawValuesAtExactDefaults (parameters, getParameters());
}

VelmorDelayAudioProcessor::~VelmorDelayAudioProcessor() = default;

const juce::String VelmorDelayAudioProcessor::getName() const
{
    return "Velmor Delay";
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout VelmorDelayAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto id = [] (const char* name) { return juce::ParameterID { name, parameterVersion }; };

    const auto skewedRange = [] (float start, float end, float interval, float centre)
    {
        juce::NormalisableRange<float> range (start, end, interval);
        range.setSkewForCentre (centre);
        return range;
    };

    const auto linearRange = [] (float start, float end, float interval)
    { return juce::NormalisableRange<float> (start, end, interval); };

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

//==============================================================================
void VelmorDelayAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate, samplesPerBlock, getTotalNumOutputChannels());
    readHostTempo();

    const auto settings = makeDelaySettings (tempoBpm.load (std::memory_order_relaxed));
    currentDelayMilliseconds.store (settings.delayMs, std::memory_order_relaxed);
    currentRightDelayMilliseconds.store (settings.rightDelayMs, std::memory_order_relaxed);
    engine.setSettings (settings, true);
    resetMeters();
}

void VelmorDelayAudioProcessor::releaseResources()
{
    engine.reset();
}

void VelmorDelayAudioProcessor::reset()
{
    engine.reset();
    resetMeters();
}

void VelmorDelayAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    midiMessages.clear();

    const int numSamples = buffer.getNumSamples();
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();

    for (int channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numSamples < 1 || outs < 1)
        return;

    const float inputLeft = peakOf (buffer, 0, numSamples);
    const float inputRight = ins >= 2 ? peakOf (buffer, 1, numSamples) : inputLeft;
    updateMeter (inputMeterLeft, inputLeft, numSamples);
    updateMeter (inputMeterRight, inputRight, numSamples);

    readHostTempo();
    const auto settings = makeDelaySettings (tempoBpm.load (std::memory_order_relaxed));
    currentDelayMilliseconds.store (settings.delayMs, std::memory_order_relaxed);
    currentRightDelayMilliseconds.store (settings.rightDelayMs, std::memory_order_relaxed);

    engine.setSettings (settings, false);
    engine.process (buffer);

    const float outputLeft = peakOf (buffer, 0, numSamples);
    const float outputRight = outs >= 2 ? peakOf (buffer, 1, numSamples) : outputLeft;
    updateMeter (outputMeterLeft, outputLeft, numSamples);
    updateMeter (outputMeterRight, outputRight, numSamples);
}

//==============================================================================
void VelmorDelayAudioProcessor::readHostTempo()
{
    double tempo = 120.0;

    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto bpm = position->getBpm())
                if (std::isfinite (*bpm) && *bpm > 0.0)
                    tempo = *bpm < 20.0 ? 20.0 : std::min (*bpm, 999.0);

    tempoBpm.store (tempo, std::memory_order_relaxed);
}

double VelmorDelayAudioProcessor::calculateSyncedOrFreeMilliseconds (double bpm, const std::atomic<float>* division,
                                                                    const std::atomic<float>* freeTime) const
{
    if (readSwitch (syncValue))
    {
        const int index = readChoice (division, numDivisions);
        const double quarterNote = (std::isfinite (bpm) && bpm > 0.0) ? 60000.0 / bpm : 500.0;
        return clampValue (quarterNote * divisionMultipliersInQuarterNotes[index], 1.0, 16000.0);
    }

    return clampValue (static_cast<double> (freeTime != nullptr ? readValue (freeTime) : 1.0f), 1.0, 2000.0);
}

double VelmorDelayAudioProcessor::calculateDelayMilliseconds (double bpm) const
{
    return calculateSyncedOrFreeMilliseconds (bpm, divisionValue, delayMsValue);
}

double VelmorDelayAudioProcessor::calculateRightDelayMilliseconds (double bpm) const
{
    return calculateSyncedOrFreeMilliseconds (bpm, rightDivisionValue, rightDelayMsValue);
}

velmor::DelaySettings VelmorDelayAudioProcessor::makeDelaySettings (double bpm) const
{
    velmor::DelaySettings settings;
    settings.delayMs = calculateDelayMilliseconds (bpm);
    settings.rightDelayMs = calculateRightDelayMilliseconds (bpm);
    settings.feedback = readValue (feedbackValue);
    settings.mix = readValue (mixValue);
    settings.highPass = readValue (highPassValue);
    settings.lowPass = readValue (lowPassValue);
    settings.modRate = readValue (modRateValue);
    settings.modDepth = readValue (modDepthValue);
    settings.duck = readValue (duckValue);
    settings.characterAmount = readValue (characterAmountValue);
    settings.width = readValue (widthValue);
    settings.outputGain = readValue (outputGainValue);
    settings.character = readChoice (characterValue, velmor::Character::count);
    settings.routing = readChoice (routingValue, velmor::Routing::count);
    settings.bypass = readSwitch (bypassValue);
    return settings;
}

//==============================================================================
void VelmorDelayAudioProcessor::updateMeter (std::atomic<float>& meter, float peak, int numSamples) const
{
    float target = meterFloorDecibels;

    if (peak > 0.0f && std::isfinite (peak))
        target = std::max (20.0f * std::log10 (peak), meterFloorDecibels);

    const double recordedRate = getSampleRate();
    const double rate = recordedRate > 0.0 ? recordedRate : 48000.0;

    // Meters jump up to a new peak at once and fall back at 18 dB per second of audio.
    const float fall = 18.0f * static_cast<float> (numSamples / rate);
    const float decayed = std::max (meter.load (std::memory_order_relaxed) - fall, meterFloorDecibels);
    meter.store (std::max (decayed, target), std::memory_order_relaxed);
}

void VelmorDelayAudioProcessor::resetMeters()
{
    for (auto* meter : { &inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight })
        meter->store (meterFloorDecibels, std::memory_order_relaxed);
}

//==============================================================================
double VelmorDelayAudioProcessor::getTailLengthSeconds() const
{
    const auto feedback = static_cast<double> (clampValue (readValue (feedbackValue), 0.0f, 1.0f));
    double milliseconds = currentDelayMilliseconds.load (std::memory_order_relaxed);

    if (routingValue != nullptr && juce::roundToInt (readValue (routingValue)) == velmor::Routing::dual)
        milliseconds = std::max (milliseconds, currentRightDelayMilliseconds.load (std::memory_order_relaxed));

    const double delaySeconds = milliseconds * 0.001;

    if (feedback <= 0.0001)
        return delaySeconds;

    if (feedback >= 0.9995)
        return 600.0; // the loop never dies away: a long, finite tail rather than an endless one

    // Echoes until the repeats have fallen by 60 dB (ln 0.001 over ln feedback).
    const double repeats = std::ceil (-6.907755278982137 / std::log (feedback));
    return clampValue (repeats * delaySeconds, delaySeconds, 60.0);
}

bool VelmorDelayAudioProcessor::acceptsMidi() const { return false; }
bool VelmorDelayAudioProcessor::producesMidi() const { return false; }
bool VelmorDelayAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* VelmorDelayAudioProcessor::getBypassParameter() const
{
    return parameters.getParameter (ids::bypass);
}

juce::AudioProcessorEditor* VelmorDelayAudioProcessor::createEditor()
{
    return new VelmorDelayAudioProcessorEditor (*this);
}

bool VelmorDelayAudioProcessor::hasEditor() const
{
    return true;
}

bool VelmorDelayAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
juce::StringArray VelmorDelayAudioProcessor::getFactoryPresetNames() const
{
    juce::StringArray names;

    for (const auto& preset : velmor::factoryPresets)
        names.add (preset.name);

    return names;
}

int VelmorDelayAudioProcessor::getNumPrograms()
{
    return getFactoryPresetNames().size();
}

int VelmorDelayAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

void VelmorDelayAudioProcessor::setCurrentProgram (int index)
{
    applyFactoryPreset (index);
}

const juce::String VelmorDelayAudioProcessor::getProgramName (int index)
{
    const auto names = getFactoryPresetNames();
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

void VelmorDelayAudioProcessor::changeProgramName (int, const juce::String&)
{
    // Factory names are fixed.
}

void VelmorDelayAudioProcessor::setParameterPlainValue (const char* parameterID, float plainValue)
{
    if (auto* parameter = parameters.getParameter (parameterID))
    {
        // One gesture per parameter, so the host records the change like a user's edit.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
}

void VelmorDelayAudioProcessor::applyFactoryPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, velmor::numFactoryPresets))
        return;

    for (const auto& [parameterID, value] : velmor::factoryPresets[index].values)
        setParameterPlainValue (parameterID, value);

    currentProgram = index;

    const double bpm = tempoBpm.load (std::memory_order_relaxed);
    currentDelayMilliseconds.store (calculateDelayMilliseconds (bpm), std::memory_order_relaxed);
    currentRightDelayMilliseconds.store (calculateRightDelayMilliseconds (bpm), std::memory_order_relaxed);
}

//==============================================================================
void VelmorDelayAudioProcessor::setTapClock (TapClock newClock) noexcept
{
    tapClock = newClock != nullptr ? newClock : steadyClockNanoseconds;
}

void VelmorDelayAudioProcessor::tapTempo()
{
    const std::int64_t now = tapClock();
    const std::int64_t previous = lastTapTime.exchange (now, std::memory_order_relaxed);

    if (previous < 1 || now <= previous)
        return;

    const double intervalMilliseconds = static_cast<double> (now - previous) / 1000000.0;

    // Anything outside 80 ms to 2 s is a stray tap, not a tempo; it still starts a new pair.
    if (intervalMilliseconds > 2000.0 || intervalMilliseconds < 80.0)
        return;

    const auto interval = static_cast<float> (intervalMilliseconds);
    setParameterPlainValue (ids::sync, 0.0f);
    setParameterPlainValue (ids::delayMs, interval);
    currentDelayMilliseconds.store (static_cast<double> (interval), std::memory_order_relaxed);
}

double VelmorDelayAudioProcessor::getCurrentDelayMilliseconds() const
{
    return currentDelayMilliseconds.load (std::memory_order_relaxed);
}

double VelmorDelayAudioProcessor::getCurrentRightDelayMilliseconds() const
{
    return currentRightDelayMilliseconds.load (std::memory_order_relaxed);
}

double VelmorDelayAudioProcessor::getTempoBpm() const
{
    return tempoBpm.load (std::memory_order_relaxed);
}

//==============================================================================
void VelmorDelayAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    canonicaliseSwitchValues (state);
    state.setProperty ("factoryPreset", currentProgram, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmorDelayAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || isNestedTooDeeply (data, sizeInBytes))
        return;

    const auto safeBlock = withCompleteCharacters (data, sizeInBytes);
    const auto xml = getXmlFromBinary (safeBlock.getData(), static_cast<int> (safeBlock.getSize()));

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    const int preset = tree.getProperty ("factoryPreset", 0);
    tree.removeProperty ("factoryPreset", nullptr);
    canonicaliseSwitchValues (tree);
    discardNotANumberValues (tree);
    removeShadowedParameterChildren (tree, parameters);
    parameters.replaceState (tree);
    writeLiveValuesIntoState (parameters, getParameters());

    currentProgram = clampValue (preset, 0, getFactoryPresetNames().size() - 1);

    const double bpm = tempoBpm.load (std::memory_order_relaxed);
    currentDelayMilliseconds.store (calculateDelayMilliseconds (bpm), std::memory_order_relaxed);
    currentRightDelayMilliseconds.store (calculateRightDelayMilliseconds (bpm), std::memory_order_relaxed);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmorDelayAudioProcessor();
}
