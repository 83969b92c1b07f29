#pragma once

#include "editor/widgets/RotarySlider.h"

namespace velmor::ui
{
/** The advanced panel's value texts: the stereo width (0 to 2) as a percentage, and the output
    gain in decibels with one decimal. */
juce::String formatWidthPercentage (double width);
juce::String formatOutputGainDecibels (double decibels);
} // namespace velmor::ui

/** The card that replaces the lower row of controls while the advanced view is open: the
    stereo-width and output-gain knobs under their headings, each with its value beneath.
    The editor owns both knobs and outlives the panel; the panel only shows them. */
class VelmorDelayAudioProcessorEditor::AdvancedPanel : public juce::Component
{
public:
    AdvancedPanel (VelmorLookAndFeel& lookAndFeelToUse, RotarySlider& width, RotarySlider& outputGain);
    ~AdvancedPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    VelmorLookAndFeel& lookAndFeel;
    RotarySlider& widthKnob;
    RotarySlider& outputGainKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedPanel)
};
