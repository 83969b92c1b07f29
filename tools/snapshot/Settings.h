#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <stdexcept>

namespace velmor::snapshot
{
/** A mistake in what the tool was asked to do: a bad option, key or value. The message is what
    the user sees. */
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** The key=value state of one snapshot. Builders read the keys they know; whatever nobody read
    is reported afterwards, so a misspelt key fails loudly instead of drawing the default. */
class Settings
{
public:
    Settings() = default;

    /** From "key=value" texts, as given after --set. */
    explicit Settings (const juce::StringArray& assignments);

    void set (const juce::String& key, const juce::String& value);

    juce::String text (const juce::String& key, const juce::String& fallback);
    double number (const juce::String& key, double fallback, double minimum, double maximum);
    int integer (const juce::String& key, int fallback, int minimum, int maximum);
    bool flag (const juce::String& key, bool fallback);

    /** One of the given words (case-insensitive); answers its index. */
    int choice (const juce::String& key, const juce::StringArray& options, int fallback);

    /** A role colour's name (copper, teal, ...), a palette hue's name (vermilion, cobalt, ...),
        or eight hex digits in the order alpha, red, green, blue. */
    juce::Colour colour (const juce::String& key, juce::Colour fallback);

    bool has (const juce::String& key) const;
    juce::StringArray unreadKeys() const;
    juce::StringArray describe() const;

private:
    const juce::String* find (const juce::String& key);
    [[noreturn]] void fail (const juce::String& key, const juce::String& expected) const;

    struct Entry
    {
        juce::String value;
        bool read = false;
    };

    std::map<juce::String, Entry> entries;
};
} // namespace velmor::snapshot
