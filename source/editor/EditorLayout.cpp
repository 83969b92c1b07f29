#include "PluginEditor.h"

#include "editor/widgets/EditorWidgets.h"
#include "PluginProcessor.h"
#include "processor/ParameterIDs.h"

namespace ids = velmor::ids;

namespace
{
/** Places a rectangle of the 1280-unit design canvas at the window's scale. Each value is
    rounded on its own, so edges follow position plus size rather than the design edges. */
juce::Rectangle<int> scaledBounds (float s, float x, float y, float w, float h)
{
    return { juce::roundToInt (x * s), juce::roundToInt (y * s), juce::roundToInt (w * s), juce::roundToInt (h * s) };
}
} // namespace

void VelmorDelayAudioProcessorEditor::resized()
{
    const float s = static_cast<float> (getWidth()) / 1280.0f;
    const bool dual = juce::roundToInt (delayProcessor.parameters.getRawParameterValue (ids::routing)->load()) == velmor::Routing::dual;

    presetSelector->setBounds (scaledBounds (s, 444, 19, 393, 50));
    abSelector->setBounds (scaledBounds (s, 922, 21, 101, 47));
    copyButton->setBounds (scaledBounds (s, 1034, 24, 105, 40));
    bypassButton->setBounds (scaledBounds (s, 1150, 24, 93, 38));
    inputMeter->setBounds (scaledBounds (s, 28, 190, 90, 193));
    outputMeter->setBounds (scaledBounds (s, 1162, 190, 90, 193));
    feedbackSlider->setBounds (scaledBounds (s, 190, 198, 174, 174));

    if (dual)
    {
        delayMsSlider->setBounds (scaledBounds (s, 474, 165, 178, 178));
        divisionSlider->setBounds (delayMsSlider->getBounds());
        rightDelayMsSlider->setBounds (scaledBounds (s, 628, 165, 178, 178));
        rightDivisionSlider->setBounds (rightDelayMsSlider->getBounds());
        leftTimeReadout->setBounds (scaledBounds (s, 507, 198, 112, 112));
        rightTimeReadout->setBounds (scaledBounds (s, 661, 198, 112, 112));
    }
    else
    {
        delayMsSlider->setBounds (scaledBounds (s, 501, 143, 278, 270));
        divisionSlider->setBounds (delayMsSlider->getBounds());
        rightDelayMsSlider->setBounds ({});
        rightDivisionSlider->setBounds ({});
        leftTimeReadout->setBounds (scaledBounds (s, 554, 194, 172, 172));
        rightTimeReadout->setBounds ({});
    }

    mixSlider->setBounds (scaledBounds (s, 910, 198, 174, 174));
    highPassSlider->setBounds (scaledBounds (s, 328, 556, 88, 88));
    lowPassSlider->setBounds (scaledBounds (s, 460, 556, 88, 88));
    modRateSlider->setBounds (scaledBounds (s, 606, 556, 88, 88));
    modDepthSlider->setBounds (scaledBounds (s, 735, 556, 88, 88));
    duckSlider->setBounds (scaledBounds (s, 885, 556, 88, 88));
    characterAmountSlider->setBounds (scaledBounds (s, 112, 546, 78, 78));
    characterSelector->setBounds (scaledBounds (s, 39, 651, 227, 40));
    routingSelector->setBounds (scaledBounds (s, 1025, 598, 215, 48));
    tapButton->setBounds (scaledBounds (s, 589, 422, 101, 42));
    syncButton->setBounds (scaledBounds (s, 705, 435, 84, 29));
    advancedButton->setBounds (scaledBounds (s, 563, 739, 137, 42));
    advancedPanel->setBounds (scaledBounds (s, 20, 504, 1240, 215));
}
