#include "editor/widgets/TimeReadout.h"

#include "editor/EditorPalette.h"
#include "PluginProcessor.h"
#include "processor/ParameterIDs.h"

namespace ids = velmor::ids;

using TimeReadout = VelmorDelayAudioProcessorEditor::TimeReadout;

TimeReadout::TimeReadout (VelmorLookAndFeel& lookAndFeelToUse, VelmorDelayAudioProcessor& processorToShow, bool showsRightDelay) :
    lookAndFeel (lookAndFeelToUse),
    processor (processorToShow),
    isRight (showsRightDelay)
{
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

TimeReadout::Texts TimeReadout::getTexts() const
{
    auto& state = processor.parameters;
    Texts texts;

    // The layout always has "sync" and "routing".
    const bool syncOn = state.getRawParameterValue (ids::sync)->load() >= 0.5f;
    texts.dual = juce::roundToInt (state.getRawParameterValue (ids::routing)->load()) == velmor::Routing::dual;

    if (syncOn)
    {
        if (auto* division = state.getParameter (isRight ? ids::rightDivision : ids::division))
            texts.main = division->getCurrentValueAsText();
    }
    else if (auto* delayMs = state.getRawParameterValue (isRight ? ids::rightDelayMs : ids::delayMs))
    {
        texts.main = juce::String (juce::roundToInt (delayMs->load()));
    }

    if (texts.dual)
        texts.tag = isRight ? "R" : "L";

    const double effectiveMs = isRight ? processor.getCurrentRightDelayMilliseconds()
                                       : processor.getCurrentDelayMilliseconds();
    texts.sub = juce::String (juce::roundToInt (effectiveMs)) + " ms";
    return texts;
}

void TimeReadout::paint (juce::Graphics& g)
{
    const auto texts = getTexts();
    const auto face = getLocalBounds().toFloat().reduced (2.0f);
    const auto accent = isRight ? palette::teal : palette::copper;
    const int width = getWidth();

    g.setGradientFill (juce::ColourGradient (juce::Colour::fromRGB (43, 44, 43), face.getCentreX(), face.getY(),
                                             juce::Colour::fromRGB (23, 25, 24), face.getCentreX(), face.getBottom(), false));
    g.fillEllipse (face);

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (face, 2.0f);

    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawEllipse (face.reduced (4.0f), 1.0f);

    if (texts.dual)
    {
        g.setFont (lookAndFeel.semibold (14.0f).withExtraKerningFactor (0.08f));
        g.setColour (accent);
        g.drawText (texts.tag, 0, 12, width, 18, juce::Justification::centred, true);
    }

    // Long division names are squeezed before they are cut.
    g.setFont (lookAndFeel.semibold (texts.dual ? 31.0f : 52.0f));
    g.setColour (accent);

    if (texts.dual)
        g.drawFittedText (texts.main, 0, 29, width, 43, juce::Justification::centred, 1, 0.72f);
    else
        g.drawFittedText (texts.main, 0, 38, width, 66, juce::Justification::centred, 1, 0.72f);

    g.setFont (lookAndFeel.regular (texts.dual ? 17.0f : 22.0f));
    g.setColour (palette::ivoryLight);

    if (texts.dual)
        g.drawText (texts.sub, 0, 70, width, 25, juce::Justification::centred, true);
    else
        g.drawText (texts.sub, 0, 105, width, 35, juce::Justification::centred, true);
}
