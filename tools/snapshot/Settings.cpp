#include "Settings.h"

#include "editor/EditorPalette.h"

#include <cmath>

namespace velmor::snapshot
{
namespace
{
    struct NamedColour
    {
        const char* name;
        juce::Colour colour;
    };

    const NamedColour namedColours[] {
        { "copper", palette::copper },
        { "teal", palette::teal },
        { "copperFill", palette::copperFill },
        { "tealFill", palette::tealFill },
        { "ivoryLight", palette::ivoryLight },
        { "ivoryShade", palette::ivoryShade },
        { "ivory", palette::ivory },
        { "text", palette::text },
        { "line", palette::line },
        { "secondary", palette::secondary },
        { "meter", palette::meter },
        { "canvas", velmor::colour::canvas },
        { "surface", velmor::colour::surface },
        { "ink", velmor::colour::ink },
        { "vermilion", velmor::colour::vermilion },
        { "cobalt", velmor::colour::cobalt },
        { "telemetry", velmor::colour::telemetry },
        { "black", juce::Colours::black },
        { "white", juce::Colours::white },
        { "transparent", juce::Colours::transparentBlack },
    };
} // namespace

Settings::Settings (const juce::StringArray& assignments)
{
    for (const auto& assignment : assignments)
    {
        const auto equals = assignment.indexOfChar ('=');

        if (equals < 1)
            throw UsageError ("expected key=value, got \"" + assignment.toStdString() + "\"");

        set (assignment.substring (0, equals).trim(), assignment.substring (equals + 1).trim());
    }
}

void Settings::set (const juce::String& key, const juce::String& value)
{
    entries[key] = Entry { value, false };
}

bool Settings::has (const juce::String& key) const
{
    return entries.count (key) > 0;
}

const juce::String* Settings::find (const juce::String& key)
{
    const auto found = entries.find (key);

    if (found == entries.end())
        return nullptr;

    found->second.read = true;
    return &found->second.value;
}

void Settings::fail (const juce::String& key, const juce::String& expected) const
{
    const auto found = entries.find (key);
    const auto given = found != entries.end() ? found->second.value : juce::String();
    throw UsageError ((key + "=" + given + ": expected " + expected).toStdString());
}

juce::String Settings::text (const juce::String& key, const juce::String& fallback)
{
    const auto* value = find (key);
    return value != nullptr ? *value : fallback;
}

double Settings::number (const juce::String& key, double fallback, double minimum, double maximum)
{
    const auto* value = find (key);

    if (value == nullptr)
        return fallback;

    const auto trimmed = value->trim();
    const auto parsed = trimmed.getDoubleValue();

    // getDoubleValue reads "abc" as 0; only accept text that really is a number.
    if (! trimmed.containsOnly ("0123456789+-.eE") || trimmed.isEmpty() || ! std::isfinite (parsed)
        || parsed < minimum || parsed > maximum)
        fail (key, "a number from " + juce::String (minimum) + " to " + juce::String (maximum));

    return parsed;
}

int Settings::integer (const juce::String& key, int fallback, int minimum, int maximum)
{
    const auto* value = find (key);

    if (value == nullptr)
        return fallback;

    const auto trimmed = value->trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789-") || trimmed.getLargeIntValue() < minimum
        || trimmed.getLargeIntValue() > maximum)
        fail (key, "a whole number from " + juce::String (minimum) + " to " + juce::String (maximum));

    return trimmed.getIntValue();
}

bool Settings::flag (const juce::String& key, bool fallback)
{
    const auto* value = find (key);

    if (value == nullptr)
        return fallback;

    for (const auto* yes : { "on", "true", "yes", "1" })
        if (value->equalsIgnoreCase (yes))
            return true;

    for (const auto* no : { "off", "false", "no", "0" })
        if (value->equalsIgnoreCase (no))
            return false;

    fail (key, "on or off");
}

int Settings::choice (const juce::String& key, const juce::StringArray& options, int fallback)
{
    const auto* value = find (key);

    if (value == nullptr)
        return fallback;

    const auto index = options.indexOf (*value, true);

    if (index < 0)
        fail (key, "one of " + options.joinIntoString (", "));

    return index;
}

juce::Colour Settings::colour (const juce::String& key, juce::Colour fallback)
{
    const auto* value = find (key);

    if (value == nullptr)
        return fallback;

    for (const auto& named : namedColours)
        if (value->equalsIgnoreCase (named.name))
            return named.colour;

    if (value->length() == 8 && value->containsOnly ("0123456789abcdefABCDEF"))
        return juce::Colour::fromString (*value);

    juce::StringArray names;

    for (const auto& named : namedColours)
        names.add (named.name);

    fail (key, "a colour name (" + names.joinIntoString (", ") + ") or eight hex digits AARRGGBB");
}

juce::StringArray Settings::unreadKeys() const
{
    juce::StringArray keys;

    for (const auto& [key, entry] : entries)
        if (! entry.read)
            keys.add (key);

    return keys;
}

juce::StringArray Settings::describe() const
{
    juce::StringArray assignments;

    for (const auto& [key, entry] : entries)
        assignments.add (key + "=" + entry.value);

    return assignments;
}
} // namespace velmor::snapshot
