#include "editor/widgets/AdvancedPanel.h"

#include "editor/EditorPalette.h"

#include <cmath>

namespace velmor::ui
{
juce::String formatWidthPercentage (double width)
{
    auto percent = width * 100.0;

    // The text keeps up to six significant digits, which would turn a stray residue next to
    // zero into "1e-05 %" or a negative zero into "-0 %".
    if (std::abs (percent) < 1.0e-4)
        percent = 0.0;

    return juce::String (percent, 0) + " %";
}

juce::String formatOutputGainDecibels (double decibels)
{
    auto text = juce::String (decibels, 1);

    // Anything that rounds to zero is unity gain and must not read as "-0.0 dB".
    if (text == "-0.0")
        text = "0.0";

    return text + " dB";
}
} // namespace velmor::ui

using Editor = VelmorDelayAudioProcessorEditor;

Editor::AdvancedPanel::AdvancedPanel (VelmorLookAndFeel& lookAndFeelToUse, RotarySlider& width, RotarySlider& outputGain) :
    lookAndFeel (lookAndFeelToUse),
    widthKnob (width),
    outputGainKnob (outputGain)
{
    addAndMakeVisible (widthKnob);
    addAndMakeVisible (outputGainKnob);

    setName ("Advanced delay controls");
    setTitle ("Advanced delay controls");
    setAccessible (true);
}

Editor::AdvancedPanel::~AdvancedPanel() = default;

void Editor::AdvancedPanel::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto r = getLocalBounds().toFloat().reduced (4.0f);
    constexpr float corner = 14.0f;

    g.setColour (juce::Colours::black.withAlpha (0.13f));
    g.fillRoundedRectangle (r.translated (0.0f, 3.0f), corner);

    g.setGradientFill (juce::ColourGradient (palette::ivoryLight, r.getX(), r.getY(),
                                             palette::ivoryShade, r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);

    g.setColour (palette::line);
    g.drawRoundedRectangle (r, corner, 1.0f);

    const int mid = w / 2;
    g.drawVerticalLine (mid, 20.0f, static_cast<float> (h - 18));

    g.setFont (lookAndFeel.semibold (16.0f).withExtraKerningFactor (0.05f));
    g.setColour (palette::text);
    g.drawText ("WIDTH", 0, 6, mid, 21, juce::Justification::centred, true);
    g.drawText ("OUTPUT", mid, 6, mid, 21, juce::Justification::centred, true);

    // Read at paint time: the editor repaints the panel on its timer, so the texts follow the
    // knobs without the panel listening to them.
    g.setFont (lookAndFeel.regular (14.0f));
    g.setColour (palette::teal);
    g.drawText (velmor::ui::formatWidthPercentage (widthKnob.getValue()), 0, h - 28, mid, 19, juce::Justification::centred, true);
    g.drawText (velmor::ui::formatOutputGainDecibels (outputGainKnob.getValue()), mid, h - 28, mid, 19, juce::Justification::centred, true);
}

void Editor::AdvancedPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Short panels keep a knob that is still usable and let it overflow, rather than shrink
    // it below that.
    const int knobSize = h < 92 ? 42 : juce::jmin (h, 138) - 50;
    const int top = juce::jmax ((h - knobSize) / 2, 24);

    widthKnob.setBounds (w / 4 - knobSize / 2, top, knobSize, knobSize);
    outputGainKnob.setBounds (w / 4 + w / 2 - knobSize / 2, top, knobSize, knobSize);
}
