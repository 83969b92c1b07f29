#pragma once

#include <juce_core/juce_core.h>

#include <iterator>

namespace velmor
{
// The choices of "division" and "rightDivision", and how long each one is.
inline const juce::StringArray divisionNames { "1/32", "1/16 T", "1/16", "1/8 T", "1/8", "1/8 D",
                                               "1/4 T", "1/4", "1/4 D", "1/2", "1/2 D", "1/1" };

// Length of each entry of divisionNames in quarter notes. The list runs by note value, not by
// length: "1/8 D" (0.75) comes before "1/4 T" (2/3).
inline constexpr double divisionMultipliersInQuarterNotes[] { 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.5, 0.75,
                                                              2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0 };
inline constexpr int numDivisions = static_cast<int> (std::size (divisionMultipliersInQuarterNotes));
} // namespace velmor
