#pragma once

#include <juce_core/juce_core.h>

namespace velmor::ui
{
/** A filter frequency as the window's captions show it: whole hertz below 1 kHz, one decimal of
    kHz below 10 kHz, and no trailing zeros above ("120 Hz", "8.0 kHz", "12.5 kHz", "20 kHz"). */
juce::String frequencyText (double hz);

/** A 0-to-1 amount as a whole percentage: "38 %". */
juce::String percentageText (double value);
} // namespace velmor::ui
