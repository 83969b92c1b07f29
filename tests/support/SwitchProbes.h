#pragma once

#include "MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmor::test
{
/** Delivers every message already waiting on the message queue, then returns. */
inline void dispatchPendingMessages()
{
    // A bound, so that a component that keeps posting to itself cannot hang the test.
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** The columns of an area of an image that hold at least one pixel passing a test; empty when
    none does. */
inline juce::Range<int> columnsMatching (const juce::Image& image, juce::Rectangle<int> area,
                                         const std::function<bool (juce::Colour)>& test)
{
    area = area.getIntersection (image.getBounds());
    int first = -1, last = -1;

    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (test (image.getPixelAt (x, y)))
            {
                if (first < 0)
                    first = x;

                last = x;
                break;
            }

    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}
} // namespace velmor::test
