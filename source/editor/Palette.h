#pragma once

#include <juce_graphics/juce_graphics.h>

/** The product's colours by hue. Editor code reads them through the role names in
    EditorPalette.h, so a hue can be moved to another role without touching drawing code. */
namespace velmor::colour
{
inline const juce::Colour canvas = juce::Colour::fromString ("fff4f1ea");
inline const juce::Colour surface = juce::Colour::fromString ("fffaf8f2");
inline const juce::Colour ink = juce::Colour::fromString ("ff111111");
inline const juce::Colour display = juce::Colour::fromString ("ff272928");
inline const juce::Colour grid = juce::Colour::fromString ("ffd8d2c8");
inline const juce::Colour muted = juce::Colour::fromString ("ff89847c");
inline const juce::Colour accessibleMuted = juce::Colour::fromString ("ff625f59");
inline const juce::Colour cobalt = juce::Colour::fromString ("ff174bff");
inline const juce::Colour cobaltOnDark = juce::Colour::fromString ("ff6f8fff");
inline const juce::Colour vermilion = juce::Colour::fromString ("ffff3d00");
inline const juce::Colour vermilionTextOnLight = juce::Colour::fromString ("ffc52f00");
inline const juce::Colour vermilionTextOnDark = juce::Colour::fromString ("ffff5c26");
inline const juce::Colour sunlight = juce::Colour::fromString ("ffffd34d");
inline const juce::Colour telemetry = juce::Colour::fromString ("ff55a8b4");
inline const juce::Colour success = juce::Colour::fromString ("ff83a84e");
} // namespace velmor::colour
