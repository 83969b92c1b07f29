/*
 * Checks a saved state from the outside in. It checks the total size, the trailer, the magic
 * number, the length field, the zero byte, whether the XML parses, the root tag, factoryPreset,
 * and finally the child for each parameter in the table. The first failed check ends the read with
 * its message. factoryPreset is filled in only once its own check has passed.
 */
#include "SavedStateReader.h"

#include "ParameterTable.h"
#include "StateFormat.h"

#include <cmath>
#include <cstddef>

namespace velmor::host::test
{

SavedState readBackSavedState (const Bytes& saved)
{
    SavedState result;

    // Records the message and returns the result as it stands, so factoryPreset stays at -1 unless
    // the preset check had already passed.
    const auto fail = [&result] (const std::string& problem) {
        result.problem = problem;
        return result;
    };

    // The smallest acceptable state has empty text: an 8-byte header, 1 zero byte and the 31-byte
    // trailer, 40 bytes in all.
    if (saved.size() < blockHeaderSize + 1 + trailerSize)
        return fail ("only " + std::to_string (saved.size()) + " bytes");

    const Bytes trailer (saved.end() - static_cast<std::ptrdiff_t> (trailerSize), saved.end());

    if (trailer != makeTrailer())
        return fail ("the trailer is not 8 zero bytes, a zero size and \"JUCEPrivateData\"");

    if (readLittleEndian (saved, 0, 4) != xmlBlockMagic)
        return fail ("the block does not start with the XML magic number");

    const auto textLength = readLittleEndian (saved, 4, 4);

    // The length field must account for every byte. For example, 100 bytes of text require a state
    // of exactly 8 + 100 + 1 + 31 = 140 bytes.
    if (textLength + blockHeaderSize + 1 + trailerSize != saved.size())
        return fail ("the length field says " + std::to_string (textLength) + " for a block of " + std::to_string (saved.size()) + " bytes");

    const auto* text = reinterpret_cast<const char*> (saved.data() + blockHeaderSize);

    if (saved[blockHeaderSize + textLength] != 0)
        return fail ("the XML text is not followed by a zero byte");

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (textLength)));

    if (xml == nullptr)
        return fail ("the XML text does not parse");

    if (! xml->hasTagName ("PARAMETERS"))
        return fail ("the root element is <" + xml->getTagName().toStdString() + ">");

    const auto preset = xml->getStringAttribute ("factoryPreset");

    // The preset must be non-empty, made only of digits, and within 0 to numFactoryPresets - 1.
    // "03" passes as 3, while "-1", "5" and " 2" fail.
    if (! preset.containsOnly ("0123456789") || preset.isEmpty() || ! juce::isPositiveAndBelow (preset.getIntValue(), numFactoryPresets))
        return fail ("factoryPreset is \"" + preset.toStdString() + "\"");

    result.factoryPreset = preset.getIntValue();

    for (const auto& parameter : parameterTable)
    {
        // The parameter tree follows the last child that carries the ID.
        const juce::XmlElement* connected = nullptr;

        // Every child is scanned without stopping at a match, so the last matching child wins. For
        // toggles, every child with that id is checked, including earlier ones. A missing value
        // reads as -1 and so fails the check.
        for (auto* child : xml->getChildIterator())
        {
            const auto id = child->getStringAttribute ("id");

            if (id == parameter.id)
                connected = child;

            if (parameter.kind == ParameterInfo::toggle && id == parameter.id)
            {
                const auto value = child->getDoubleAttribute ("value", -1.0);

                if (! juce::exactlyEqual (value, 0.0) && ! juce::exactlyEqual (value, 1.0))
                    return fail (std::string (parameter.id) + " is saved as \"" + child->getStringAttribute ("value").toStdString() + "\", not 0 or 1");
            }
        }

        if (connected == nullptr)
            return fail (std::string ("no child for ") + parameter.id);

        // The connected child may lack a value attribute. Only NaN is rejected here; out-of-range
        // values are not.
        if (connected->hasAttribute ("value"))
        {
            const auto value = connected->getDoubleAttribute ("value");

            if (std::isnan (value))
                return fail (std::string (parameter.id) + " is saved as NaN");
        }
    }

    return result;
}

} // namespace velmor::host::test
