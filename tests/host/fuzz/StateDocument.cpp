/*
 * Holds a state document as separate parts so that each can be damaged alone, and renders them in
 * order. The order is prolog, the outer wrappers, the root with its attributes, the children with
 * the inserted markup at insertedBefore, the closing tag, the closing wrappers and the epilogue.
 * The helpers edit attribute lists by name. makeValidDocumentModel fills in a factory preset and
 * one PARAM per table entry, in table order.
 */
#include "StateDocument.h"

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace velmor::host::test
{
namespace
{

    // Values are written between double quotes exactly as given. Escaping is left to callers, so
    // unescaped values can produce broken markup on purpose.
    std::string renderAttributes (const std::vector<XmlAttribute>& attributes)
    {
        std::string text;

        for (const auto& attribute : attributes)
            text += " " + attribute.name + "=\"" + attribute.value + "\"";

        return text;
    }

} // namespace

std::string StateDocument::render() const
{
    auto text = prolog + outerOpen + "<" + rootTag + renderAttributes (rootAttributes) + ">";

    // The loop runs one step past the last child so that inserted markup can follow every child.
    // With 18 children, insertedBefore 18 places it after the last one. A larger insertedBefore
    // drops it altogether.
    for (size_t i = 0; i <= children.size(); ++i)
    {
        if (i == insertedBefore)
            text += inserted;

        if (i < children.size())
            text += renderChild (children[i]);
    }

    return text + "</" + rootTag + ">" + outerClose + epilogue;
}

// Replaces only '&', '<' and '"' with entities; every other byte passes through unchanged.
std::string escapeForAttribute (const std::string& text)
{
    std::string escaped;

    for (auto c : text)
    {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '"')
            escaped += "&quot;";
        else
            escaped += c;
    }

    return escaped;
}

std::string renderChild (const XmlChild& child)
{
    const auto open = "<" + child.tag + renderAttributes (child.attributes);
    // A child with no inner text is written as a self-closing element.
    return child.inner.empty() ? open + "/>" : open + ">" + child.inner + "</" + child.tag + ">";
}

// Replaces the value of the first attribute with that name, leaving any later duplicates alone.
// Otherwise it appends a new attribute.
void setAttribute (std::vector<XmlAttribute>& attributes, const std::string& name, const std::string& value)
{
    for (auto& attribute : attributes)
    {
        if (attribute.name == name)
        {
            attribute.value = value;
            return;
        }
    }

    attributes.push_back ({ name, value });
}

void removeAttribute (std::vector<XmlAttribute>& attributes, const std::string& name)
{
    // Removes every attribute with that name, duplicates included.
    attributes.erase (std::remove_if (attributes.begin(), attributes.end(), [&name] (const XmlAttribute& a) { return a.name == name; }),
                      attributes.end());
}

StateDocument makeValidDocumentModel (FuzzRandom& random)
{
    StateDocument document;
    document.rootAttributes.push_back ({ "factoryPreset", std::to_string (random.below (numFactoryPresets)) });

    for (const auto& parameter : parameterTable)
    {
        // Continuous values are drawn from the range and formatted as a juce::String. Choice and
        // toggle values are whole numbers drawn with between over the start and end of the range,
        // for example 0 to 11 for division.
        const auto value = parameter.kind == ParameterInfo::continuous
                               ? juce::String (random.uniform (parameter.start, parameter.end)).toStdString()
                               : std::to_string (random.between (static_cast<size_t> (parameter.start), static_cast<size_t> (parameter.end)));

        document.children.push_back ({ "PARAM", { { "id", parameter.id }, { "value", value } }, {} });
    }

    return document;
}

} // namespace velmor::host::test
