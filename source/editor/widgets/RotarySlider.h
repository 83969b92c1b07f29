#pragma once

#include "editor/VelmorLookAndFeel.h"

/** Every knob of the window. The look-and-feel draws it; the knob only tells it, through the
    component properties "hero" and "accent", how large to draw it and in which colour. */
class VelmorDelayAudioProcessorEditor::RotarySlider : public juce::Slider
{
public:
    RotarySlider (VelmorLookAndFeel& lookAndFeelToUse, bool hero, juce::Colour accent);
    ~RotarySlider() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotarySlider)
};
