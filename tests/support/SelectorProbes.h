#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace velmor::test
{
/** Counts a component's repaint requests while it lives. JUCE hands every repaint of a visible
    component to its cached image first, so a stand-in image sees them without a window. The
    stand-in also replaces the component's painting, so take snapshots only once it is gone. */
class RepaintCounter
{
public:
    explicit RepaintCounter (juce::Component& componentToWatch) :
        component (componentToWatch)
    {
        component.setVisible (true);
        component.setCachedComponentImage (new Probe (repaints));
        // Installing the stand-in repaints once by itself.
        repaints = 0;
    }

    ~RepaintCounter() { component.setCachedComponentImage (nullptr); }

    int count() const noexcept { return repaints; }
    void reset() noexcept { repaints = 0; }

private:
    struct Probe : public juce::CachedComponentImage
    {
        explicit Probe (int& counter) :
            repaintCount (counter)
        {
        }

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            ++repaintCount;
            return true;
        }
        bool invalidate (const juce::Rectangle<int>&) override
        {
            ++repaintCount;
            return true;
        }
        void releaseResources() override {}

        int& repaintCount;
    };

    juce::Component& component;
    int repaints = 0;

    JUCE_DECLARE_NON_COPYABLE (RepaintCounter)
};

/** Compares two colours channel by channel (alpha included) within a tolerance, which covers
    the rounding of translucent pixels stored premultiplied. */
inline ::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto off = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs (static_cast<int> (a) - static_cast<int> (b)) > tolerance; };

    if (off (actual.getAlpha(), expected.getAlpha()) || off (actual.getRed(), expected.getRed())
        || off (actual.getGreen(), expected.getGreen()) || off (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                             << expected.toDisplayString (true);

    return ::testing::AssertionSuccess();
}

/** True when some pixel of the area passes the test: for text, whose glyphs land on different
    pixels with every font, only the presence of a colour in its box is certain. */
inline bool anyPixelIn (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                return true;

    return false;
}

/** A glyph pixel of this colour: opaque stems come out within a small distance of it. */
inline std::function<bool (juce::Colour)> closeTo (juce::Colour colour, int tolerance = 24)
{
    return [colour, tolerance] (juce::Colour c) { return static_cast<bool> (coloursMatch (c, colour, tolerance)); };
}
} // namespace velmor::test
