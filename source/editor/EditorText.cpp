#include "editor/EditorText.h"

juce::String velmor::ui::frequencyText (double hz)
{
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, hz < 10000.0 ? 1 : 0) + " kHz";

    return juce::String (juce::roundToInt (hz)) + " Hz";
}

juce::String velmor::ui::percentageText (double value)
{
    return juce::String (juce::roundToInt (value * 100.0)) + " %";
}
