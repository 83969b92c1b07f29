/*
 * Implements the delay processor. It holds its parameters in a value tree, caches their raw
 * atomics once, and on every block turns them and the host tempo into DelaySettings for the
 * engine. Around each engine call it measures peak levels before and after into four decibel
 * atomics that the editor reads. It also publishes the current delay times, serves the factory
 * presets as host programs, handles tap tempo and reports a tail length derived from feedback.
 * Tempo, delay times and meters are relaxed atomics shared between the audio thread and the UI.
 */
#include "PluginProcessor.h"

#include "engine/ClampValue.h"
#include "PluginEditor.h"
#include "processor/FactoryPresets.h"
#include "processor/NoteDivisions.h"
#include "processor/ParameterIDs.h"
#include "processor/SavedState.h"

#include <chrono>
#include <cmath>

namespace ids = velmor::ids;
using velmor::clampValue;
using velmor::divisionMultipliersInQuarterNotes;
using velmor::numDivisions;

namespace
{

// The lowest level a meter shows, and the value a meter is reset to.
constexpr float meterFloorDecibels = -100.0f;

// A missing parameter reads as 0, so callers never have to check for null.
float readValue (const std::atomic<float>* value)
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

bool readSwitch (const std::atomic<float>* value)
{
    // Values of 0.5 and above count as on.
    return readValue (value) >= 0.5f;
}

int readChoice (const std::atomic<float>* value, int numChoices)
{
    // Rounds the value, then clamps it into the valid choices. With 3 choices, 3.7 rounds to 4 and
    // is clamped to 2.
    return clampValue (juce::roundToInt (readValue (value)), 0, numChoices - 1);
}

float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int numSamples)
{
    // The largest absolute sample in the channel.
    return buffer.getMagnitude (channel, 0, numSamples);
}

std::int64_t steadyClockNanoseconds()
{
    // The default tap clock, in nanoseconds of a monotonic clock.
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

//==============================================================================
VelmorDelayAudioProcessor::VelmorDelayAudioProcessor() :
    AudioProcessor (BusesProperties()
                        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameters (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout()),
    tapClock (steadyClockNanoseconds)
{
    // The pointers are looked up by ID once here, so the per-block reads need no string lookups.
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

    velmor::savedstate::startRawValuesAtExactDefaults (parameters, getParameters());
}

VelmorDelayAudioProcessor::~VelmorDelayAudioProcessor() = default;

const juce::String VelmorDelayAudioProcessor::getName() const
{
    return "Velmor Delay";
}

//==============================================================================
void VelmorDelayAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Tempo is read first, so a synced delay time is already correct before the first block. The
    // delay times are published for the readouts and for getTailLengthSeconds.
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
    // Clears the meters along with the engine, so stale levels do not linger after a reset.
    engine.reset();
    resetMeters();
}

void VelmorDelayAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    // The processor neither takes nor makes MIDI.
    midiMessages.clear();

    const int numSamples = buffer.getNumSamples();
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();

    // Output channels that have no matching input are cleared before the engine sees them.
    for (int channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numSamples < 1 || outs < 1)
        return;

    const float inputLeft = peakOf (buffer, 0, numSamples);
    // A mono input feeds the right meter with the left peak.
    const float inputRight = ins >= 2 ? peakOf (buffer, 1, numSamples) : inputLeft;
    updateMeter (inputMeterLeft, inputLeft, numSamples);
    updateMeter (inputMeterRight, inputRight, numSamples);

    // The tempo is refreshed each block, so synced times follow host tempo changes.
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
    // Without a playhead or a valid tempo, 120 BPM is used. A host value is held to the range 20
    // to 999, so 10 becomes 20 and 1200 becomes 999.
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
        // A quarter note lasts 60000 / bpm milliseconds, which is 500 ms at 120 BPM, and 500 ms is
        // also the fallback. The division multiplier scales it, and the result is held between 1
        // and 16000 ms.
        const double quarterNote = (std::isfinite (bpm) && bpm > 0.0) ? 60000.0 / bpm : 500.0;
        return clampValue (quarterNote * divisionMultipliersInQuarterNotes[index], 1.0, 16000.0);
    }

    // A free time is held between 1 and 2000 ms, and a missing parameter gives 1 ms.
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
    // A snapshot of every cached parameter, with the choices clamped to their valid counts.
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
    // Silence and non-finite peaks read as the floor. Otherwise the peak is converted to decibels,
    // so 0.5 gives about -6.02 dB.
    float target = meterFloorDecibels;

    if (peak > 0.0f && std::isfinite (peak))
        target = std::max (20.0f * std::log10 (peak), meterFloorDecibels);

    const double recordedRate = getSampleRate();
    const double rate = recordedRate > 0.0 ? recordedRate : 48000.0;

    // Meters jump up to a new peak at once and fall back at 18 dB per second of audio.
    const float fall = 18.0f * static_cast<float> (numSamples / rate);
    // A block of 512 samples at 48 kHz lets the meter fall by about 0.19 dB, so a meter at 0 dB
    // with a target of -20 dB stores -0.19 dB.
    const float decayed = std::max (meter.load (std::memory_order_relaxed) - fall, meterFloorDecibels);
    meter.store (std::max (decayed, target), std::memory_order_relaxed);
}

void VelmorDelayAudioProcessor::resetMeters()
{
    // Puts all four meters at the floor.
    for (auto* meter : { &inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight })
        meter->store (meterFloorDecibels, std::memory_order_relaxed);
}

//==============================================================================
double VelmorDelayAudioProcessor::getTailLengthSeconds() const
{
    // In dual routing the tail follows the longer of the two published delay times.
    const auto feedback = static_cast<double> (clampValue (readValue (feedbackValue), 0.0f, 1.0f));
    double milliseconds = currentDelayMilliseconds.load (std::memory_order_relaxed);

    if (routingValue != nullptr && juce::roundToInt (readValue (routingValue)) == velmor::Routing::dual)
        milliseconds = std::max (milliseconds, currentRightDelayMilliseconds.load (std::memory_order_relaxed));

    const double delaySeconds = milliseconds * 0.001;

    // Near-zero feedback gives a single echo, so the tail is one delay time.
    if (feedback <= 0.0001)
        return delaySeconds;

    if (feedback >= 0.9995)
        return 600.0; // the loop never dies away: a long, finite tail rather than an endless one

    // Echoes until the repeats have fallen by 60 dB (ln 0.001 over ln feedback).
    const double repeats = std::ceil (-6.907755278982137 / std::log (feedback));
    // At feedback 0.5, ln 0.5 is about -0.693, giving ceil(9.97) = 10 repeats. A 500 ms delay then
    // yields a 5 s tail, and any tail is held between one delay time and 60 s.
    return clampValue (repeats * delaySeconds, delaySeconds, 60.0);
}

// These three match the clearing of MIDI in processBlock.
bool VelmorDelayAudioProcessor::acceptsMidi() const { return false; }
bool VelmorDelayAudioProcessor::producesMidi() const { return false; }
bool VelmorDelayAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* VelmorDelayAudioProcessor::getBypassParameter() const
{
    // Exposing the bypass parameter lets the host's bypass drive the same parameter as the
    // editor's button.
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
    // Only mono or stereo layouts are accepted, with the input matching the output. Mono in with
    // stereo out is rejected.
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
juce::StringArray VelmorDelayAudioProcessor::getFactoryPresetNames() const
{
    // The order of factoryPresets defines the indexes used by applyFactoryPreset and by the host's
    // programs.
    juce::StringArray names;

    for (const auto& preset : velmor::factoryPresets)
        names.add (preset.name);

    return names;
}

int VelmorDelayAudioProcessor::getNumPrograms()
{
    // Builds the name list again on each call.
    return getFactoryPresetNames().size();
}

int VelmorDelayAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

void VelmorDelayAudioProcessor::setCurrentProgram (int index)
{
    // A program change from the host applies the preset with the same index.
    applyFactoryPreset (index);
}

const juce::String VelmorDelayAudioProcessor::getProgramName (int index)
{
    const auto names = getFactoryPresetNames();
    // An out-of-range index gives an empty name.
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

void VelmorDelayAudioProcessor::changeProgramName (int, const juce::String&)
{
    // Factory names are fixed.
}

void VelmorDelayAudioProcessor::setParameterPlainValue (const char* parameterID, float plainValue)
{
    // The plain value is converted to the normalised range before it is sent. An unknown ID is
    // ignored.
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
    // An out-of-range index changes nothing. A valid preset sets only the parameters it lists, and
    // all other parameters keep their values.
    if (! juce::isPositiveAndBelow (index, velmor::numFactoryPresets))
        return;

    for (const auto& [parameterID, value] : velmor::factoryPresets[index].values)
        setParameterPlainValue (parameterID, value);

    currentProgram = index;

    const double bpm = tempoBpm.load (std::memory_order_relaxed);
    // Uses the last known tempo, so the readouts show the preset's times before the next block.
    currentDelayMilliseconds.store (calculateDelayMilliseconds (bpm), std::memory_order_relaxed);
    currentRightDelayMilliseconds.store (calculateRightDelayMilliseconds (bpm), std::memory_order_relaxed);
}

//==============================================================================
void VelmorDelayAudioProcessor::setTapClock (TapClock newClock) noexcept
{
    // Passing null restores the monotonic default, so tapClock is never left null.
    tapClock = newClock != nullptr ? newClock : steadyClockNanoseconds;
}

void VelmorDelayAudioProcessor::tapTempo()
{
    const std::int64_t now = tapClock();
    // The exchange stores each tap as the new previous tap, even one that is rejected below. A
    // stored time below 1 counts as no earlier tap, and a clock that did not advance is ignored.
    const std::int64_t previous = lastTapTime.exchange (now, std::memory_order_relaxed);

    if (previous < 1 || now <= previous)
        return;

    // Converts nanoseconds to milliseconds, so taps 0.5 s apart give 500 ms.
    const double intervalMilliseconds = static_cast<double> (now - previous) / 1000000.0;

    // Anything outside 80 ms to 2 s is a stray tap, not a tempo; it still starts a new pair.
    if (intervalMilliseconds > 2000.0 || intervalMilliseconds < 80.0)
        return;

    const auto interval = static_cast<float> (intervalMilliseconds);
    // Sync is switched off first, so the tapped free time takes effect instead of a division.
    setParameterPlainValue (ids::sync, 0.0f);
    setParameterPlainValue (ids::delayMs, interval);
    // Published at once, so the readouts show the tap before the next block.
    currentDelayMilliseconds.store (static_cast<double> (interval), std::memory_order_relaxed);
}

double VelmorDelayAudioProcessor::getCurrentDelayMilliseconds() const
{
    // The value last stored by prepareToPlay, processBlock, applyFactoryPreset,
    // setStateInformation or tapTempo.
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
    // The saved data holds the parameters together with the current program index.
    velmor::savedstate::write (parameters, currentProgram, destData);
}

void VelmorDelayAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // An empty result returns without touching the program or the published delay times.
    const auto preset = velmor::savedstate::restore (parameters, getParameters(), data, sizeInBytes);

    if (! preset.has_value())
        return;

    // The program index is held to the range of factory presets, and the delay times are
    // recomputed from the restored parameters.
    currentProgram = clampValue (*preset, 0, velmor::numFactoryPresets - 1);

    const double bpm = tempoBpm.load (std::memory_order_relaxed);
    currentDelayMilliseconds.store (calculateDelayMilliseconds (bpm), std::memory_order_relaxed);
    currentRightDelayMilliseconds.store (calculateRightDelayMilliseconds (bpm), std::memory_order_relaxed);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The entry point the framework calls to create each plug-in instance.
    return new VelmorDelayAudioProcessor();
}
