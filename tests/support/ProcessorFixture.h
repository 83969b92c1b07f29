#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace velmor::test
{
/** A tap clock the test moves by hand, for VelmorDelayAudioProcessor::setTapClock. */
inline std::atomic<std::int64_t> handTapClockNanoseconds { 1000000000 };

inline std::int64_t readHandTapClock()
{
    return handTapClockNanoseconds.load();
}

/** The 18 parameter IDs in the order the host lists them. */
inline constexpr std::array<const char*, 18> parameterIDs {
    "sync", "delayMs", "division", "rightDelayMs", "rightDivision", "feedback", "mix", "highPass",
    "lowPass", "modRate", "modDepth", "duck", "character", "characterAmount", "routing", "width",
    "outputGain", "bypass"
};

/** A host transport whose answers the test sets: no position at all, a position without a
    tempo, or any tempo, sane or not. Atomic, so a test may change it while another thread
    runs blocks. */
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! givesPosition.load (std::memory_order_relaxed))
            return {};

        PositionInfo position;

        if (givesTempo.load (std::memory_order_relaxed))
            position.setBpm (bpm.load (std::memory_order_relaxed));

        return position;
    }

    std::atomic<bool> givesPosition { true };
    std::atomic<bool> givesTempo { true };
    std::atomic<double> bpm { 120.0 };
};

/** Wraps XML text in the block layout that getStateInformation writes: magic, length, text and
    a closing zero byte. The text need not be well-formed, so malformed documents can be built
    too. */
inline juce::MemoryBlock makeStateBlock (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    const auto utf8 = xmlText.toRawUTF8();
    const auto length = xmlText.getNumBytesAsUTF8();

    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (length));
    out.write (utf8, length);
    out.writeByte (0);
    out.flush();
    return block;
}

/** The same block layout around raw bytes, which need not even be valid UTF-8. */
inline juce::MemoryBlock makeStateBlockFromBytes (const std::string& bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);

    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (bytes.size()));
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    out.flush();
    return block;
}

/** A state document holding every parameter at its default, with the given "value" texts
    overriding the defaults (an empty text leaves the attribute out) and the given root
    attributes added. */
inline juce::String makeStateXml (const std::map<juce::String, juce::String>& values,
                                  const std::map<juce::String, juce::String>& rootAttributes = {},
                                  const juce::String& rootTag = "PARAMETERS")
{
    static const std::map<juce::String, juce::String> defaults {
        { "sync", "1" }, { "delayMs", "375" }, { "division", "5" }, { "rightDelayMs", "500" }, { "rightDivision", "7" }, { "feedback", "0.38" }, { "mix", "0.42" }, { "highPass", "120" }, { "lowPass", "8000" }, { "modRate", "0.35" }, { "modDepth", "0.24" }, { "duck", "0.32" }, { "character", "1" }, { "characterAmount", "0.5" }, { "routing", "0" }, { "width", "1" }, { "outputGain", "0" }, { "bypass", "0" }
    };

    juce::XmlElement root (rootTag);

    for (const auto& [name, value] : rootAttributes)
        root.setAttribute (name, value);

    for (const auto* id : parameterIDs)
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);

        const auto overridden = values.find (id);
        const auto value = overridden != values.end() ? overridden->second : defaults.at (id);

        if (value.isNotEmpty())
            child->setAttribute ("value", value);
    }

    return root.toString (juce::XmlElement::TextFormat().singleLine());
}

/** Says whether every parameter holds a value that a host could have set through its range:
    the normalised value finite and in [0, 1], the raw value JUCE's tree hands the processor
    within the range, switches exactly 0 or 1, choices a whole index into their list. */
inline ::testing::AssertionResult everyParameterIsInRange (VelmorDelayAudioProcessor& processor)
{
    for (const auto* id : parameterIDs)
    {
        auto* parameter = processor.parameters.getParameter (id);

        if (parameter == nullptr)
            return ::testing::AssertionFailure() << "no parameter " << id;

        const float normalised = parameter->getValue();
        const float raw = processor.parameters.getRawParameterValue (id)->load();
        const auto& range = parameter->getNormalisableRange();

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return ::testing::AssertionFailure() << id << " has normalised value " << normalised;

        if (! std::isfinite (raw) || raw < range.start || raw > range.end)
            return ::testing::AssertionFailure() << id << " has raw value " << raw << ", outside "
                                                 << range.start << " … " << range.end;

        if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr && raw != 0.0f && raw != 1.0f)
            return ::testing::AssertionFailure() << "switch " << id << " has raw value " << raw;

        if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr && raw != std::round (raw))
            return ::testing::AssertionFailure() << "choice " << id << " has raw value " << raw;
    }

    return ::testing::AssertionSuccess();
}

/** A processor in a JUCE environment, with the small vocabulary its tests share. */
class ProcessorTest : public ::testing::Test
{
protected:
    /** What JUCE's VST3 client does on activation: set the layout, record the rate and block
        size with the processor, then prepare it with the same two values. */
    void prepare (double sampleRate = 48000.0, int maximumBlockSize = 512,
                  const juce::AudioChannelSet& channels = juce::AudioChannelSet::stereo())
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channels);
        layout.outputBuses.add (channels);
        ASSERT_TRUE (processor.setBusesLayout (layout));

        processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        processor.prepareToPlay (sampleRate, maximumBlockSize);
    }

    /** One block of numSamples on every channel of the current layout, each sample set to level. */
    juce::AudioBuffer<float> processSamples (int numSamples, float level = 0.0f)
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), numSamples);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), level, numSamples);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    }

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* found = processor.parameters.getParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    /** The value the processor reads for a parameter, in its own units. */
    float raw (const char* id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    /** Sets a parameter from a plain value the way a host's automation does. */
    void setPlain (const char* id, float plainValue)
    {
        auto& target = parameter (id);
        target.setValueNotifyingHost (target.convertTo0to1 (plainValue));
    }

    void setPlain (std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
            setPlain (id, value);
    }

    std::map<juce::String, float> rawValues() const
    {
        std::map<juce::String, float> values;

        for (const auto* id : parameterIDs)
            values[id] = raw (id);

        return values;
    }

    juce::MemoryBlock saveState()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void restoreState (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    void restoreXml (const juce::String& xmlText)
    {
        restoreState (makeStateBlock (xmlText));
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VelmorDelayAudioProcessor processor;
};

} // namespace velmor::test
