#include "processor/SavedState.h"

#include "processor/ParameterIDs.h"

#include <cmath>

namespace velmor::savedstate
{
namespace
{
    const juce::Identifier factoryPresetAttribute { "factoryPreset" };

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
} // namespace

//==============================================================================
void write (juce::AudioProcessorValueTreeState& parameters, int factoryPreset, juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    canonicaliseSwitchValues (state);
    state.setProperty (factoryPresetAttribute, factoryPreset, nullptr);

    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

std::optional<int> restore (juce::AudioProcessorValueTreeState& parameters,
                            const juce::Array<juce::AudioProcessorParameter*>& processorParameters,
                            const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || isNestedTooDeeply (data, sizeInBytes))
        return std::nullopt;

    const auto safeBlock = withCompleteCharacters (data, sizeInBytes);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (safeBlock.getData(), static_cast<int> (safeBlock.getSize()));

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return std::nullopt;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return std::nullopt;

    const int preset = tree.getProperty (factoryPresetAttribute, 0);
    tree.removeProperty (factoryPresetAttribute, nullptr);
    canonicaliseSwitchValues (tree);
    discardNotANumberValues (tree);
    removeShadowedParameterChildren (tree, parameters);
    parameters.replaceState (tree);
    writeLiveValuesIntoState (parameters, processorParameters);
    return preset;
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
} // namespace velmor::savedstate
