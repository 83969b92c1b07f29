#include "editor/widgets/RotarySlider.h"

using RotarySlider = VelmorDelayAudioProcessorEditor::RotarySlider;

RotarySlider::RotarySlider (VelmorLookAndFeel& lookAndFeelToUse, bool hero, juce::Colour accent)
{
    setLookAndFeel (&lookAndFeelToUse);
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // A 280.8 degree sweep, its gap centred at the bottom.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.22f, juce::MathConstants<float>::pi * 2.78f, true);

    // The large delay-time knobs carry the finest settings, so they take a longer drag.
    setMouseDragSensitivity (hero ? 360 : 220);

    getProperties().set ("hero", hero);
    getProperties().set ("accent", static_cast<juce::int64> (accent.getARGB()));

    setWantsKeyboardFocus (true);
}

RotarySlider::~RotarySlider()
{
    // The editor owns the look-and-feel and may destroy it right after its knobs; the Slider base
    // must not be left holding a pointer to it.
    setLookAndFeel (nullptr);
}
