#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <functional>

namespace velmor::test
{
/** True when two colours agree channel by channel (alpha included) within a tolerance, so that
    the renderer's rounding of blended colours does not fail a check. */
inline bool coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto close = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs (int (a) - int (b)) <= tolerance; };
    return close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed())
           && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue());
}

/** How many pixels of an area of the image satisfy a test. */
inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++count;

    return count;
}

inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
{
    return countPixels (image, image.getBounds(), test);
}

/** A pixel that is mostly the given colour: opaque enough and close in hue, as the inside of a
    glyph or a thin stroke is, even where anti-aliasing has softened it. */
inline bool isStronglyColour (juce::Colour pixel, juce::Colour colour, int tolerance = 40)
{
    return pixel.getAlpha() > 150 && std::abs (int (pixel.getRed()) - int (colour.getRed())) <= tolerance
           && std::abs (int (pixel.getGreen()) - int (colour.getGreen())) <= tolerance
           && std::abs (int (pixel.getBlue()) - int (colour.getBlue())) <= tolerance;
}
} // namespace velmor::test
