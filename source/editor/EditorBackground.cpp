#include "PluginEditor.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"
#include "editor/widgets/EditorWidgets.h"
#include "PluginProcessor.h"
#include "processor/ParameterIDs.h"

namespace ids = velmor::ids;

namespace
{
using LookAndFeel = VelmorDelayAudioProcessorEditor::VelmorLookAndFeel;

void drawHeading (juce::Graphics& g, const LookAndFeel& lookAndFeel, const juce::String& text, juce::Rectangle<int> area)
{
    g.setFont (lookAndFeel.semibold (18.0f).withExtraKerningFactor (0.06f));
    g.setColour (palette::text);
    g.drawFittedText (text, area, juce::Justification::centred, 1, 0.8f);
}

void drawCaption (juce::Graphics& g, const LookAndFeel& lookAndFeel, const juce::String& label, const juce::String& value, int centreX)
{
    g.setFont (lookAndFeel.semibold (15.0f).withExtraKerningFactor (0.035f));
    g.setColour (palette::text);
    g.drawText (label, centreX - 55, 646, 110, 23, juce::Justification::centred, true);

    g.setFont (lookAndFeel.regular (16.0f));
    g.setColour (palette::teal);
    g.drawText (value, centreX - 65, 671, 130, 23, juce::Justification::centred, true);
}

void drawSignalRow (juce::Graphics& g, const LookAndFeel& lookAndFeel)
{
    g.setColour (palette::secondary.withAlpha (0.62f));
    g.drawLine (371.0f, 282.0f, 406.0f, 282.0f, 1.4f);
    g.drawLine (433.0f, 282.0f, 507.0f, 282.0f, 1.1f);
    g.drawLine (773.0f, 282.0f, 842.0f, 282.0f, 1.1f);
    g.drawLine (869.0f, 282.0f, 901.0f, 282.0f, 1.4f);

    g.setColour (palette::copper);
    g.drawEllipse (410.0f, 273.0f, 18.0f, 18.0f, 2.2f);

    for (const float x : { 440.0f, 454.5f, 469.0f, 483.5f, 498.0f })
        g.fillEllipse (x, 279.0f, 6.0f, 6.0f);

    g.setColour (palette::teal);

    for (const float x : { 773.0f, 787.5f, 802.0f, 816.5f, 831.0f })
        g.fillEllipse (x, 279.0f, 6.0f, 6.0f);

    g.drawEllipse (847.0f, 273.0f, 18.0f, 18.0f, 2.2f);

    g.setFont (lookAndFeel.semibold (11.0f));
    g.setColour (palette::copper);
    g.drawText ("L", 409, 249, 18, 16, juce::Justification::centred, true);
    g.setColour (palette::teal);
    g.drawText ("R", 810, 249, 18, 16, juce::Justification::centred, true);

    juce::Path arrow;
    arrow.startNewSubPath (886.0f, 276.0f);
    arrow.lineTo (894.0f, 282.0f);
    arrow.lineTo (886.0f, 288.0f);
    g.setColour (palette::secondary.withAlpha (0.66f));
    g.strokePath (arrow, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawRoutingDiagram (juce::Graphics& g, const LookAndFeel& lookAndFeel, int routing)
{
    g.setFont (lookAndFeel.semibold (10.0f));
    g.setColour (palette::teal);
    g.drawText ("L", 1028, 554, 14, 14, juce::Justification::centred, true);
    g.drawText ("R", 1028, 574, 14, 14, juce::Justification::centred, true);
    g.drawText ("L", 1218, 554, 14, 14, juce::Justification::centred, true);
    g.drawText ("R", 1218, 574, 14, 14, juce::Justification::centred, true);

    const bool crossed = routing == velmor::Routing::pingPong;

    g.setColour (palette::teal.withAlpha (0.75f));
    g.drawLine (1043.0f, 560.0f, 1217.0f, crossed ? 580.0f : 560.0f, 1.4f);
    g.drawLine (1043.0f, 580.0f, 1217.0f, crossed ? 560.0f : 580.0f, 1.4f);
}
} // namespace

void VelmorDelayAudioProcessorEditor::paint (juce::Graphics& g)
{
    using velmor::ui::frequencyText;
    using velmor::ui::percentageText;

    const auto& fonts = *editorLookAndFeel;

    juce::ColourGradient background (palette::ivoryLight, 0.0f, 0.0f, palette::ivoryShade, 0.0f, static_cast<float> (getHeight()), false);
    background.addColour (0.42, palette::ivory);
    g.setGradientFill (background);
    g.fillAll();

    g.addTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / 1280.0f));

    g.setColour (juce::Colours::white.withAlpha (0.34f));
    g.fillRect (0, 0, 1280, 82);
    g.fillRect (0, 722, 1280, 75);

    g.setColour (palette::line);

    for (const int y : { 82, 484, 722 })
        g.drawHorizontalLine (y, 0.0f, 1280.0f);

    g.setColour (juce::Colours::white.withAlpha (0.52f));
    g.drawHorizontalLine (83, 0.0f, 1280.0f);

    if (fonts.logo != nullptr)
        fonts.logo->drawWithin (g, { 42.0f, 18.0f, 166.0f, 46.0f },
                                juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize,
                                1.0f);

    g.setColour (palette::line);
    g.drawVerticalLine (239, 32.0f, 57.0f);

    g.setFont (fonts.semibold (28.0f).withExtraKerningFactor (0.1f));
    g.setColour (palette::copper);
    g.drawText ("DELAY", 270, 23, 115, 39, juce::Justification::centredLeft, true);

    g.setColour (palette::line);
    g.drawVerticalLine (1104, 32.0f, 57.0f);

    drawHeading (g, fonts, "FEEDBACK", { 199, 150, 157, 31 });
    drawHeading (g, fonts, lastRouting == velmor::Routing::dual ? "DUAL TIME" : "TIME", { 555, 101, 170, 31 });
    drawHeading (g, fonts, "MIX", { 926, 150, 142, 31 });

    drawSignalRow (g, fonts);

    g.setFont (fonts.regular (21.0f));
    g.setColour (palette::text);
    g.drawText (percentageText (feedbackSlider->getValue()), 217, 378, 120, 30, juce::Justification::centred, true);
    g.drawText (percentageText (mixSlider->getValue()), 936, 378, 122, 30, juce::Justification::centred, true);

    g.setFont (fonts.semibold (12.0f).withExtraKerningFactor (0.05f));
    g.drawText (lastSync ? "SYNC: HOST" : "SYNC: FREE", 698, 413, 98, 18, juce::Justification::centred, true);

    if (! advancedVisible)
    {
        g.setColour (palette::line);

        for (const int x : { 297, 578, 856, 1002 })
            g.drawVerticalLine (x, 519.0f, 693.0f);

        drawHeading (g, fonts, "CHARACTER", { 55, 509, 194, 36 });
        drawHeading (g, fonts, "TONE", { 371, 509, 129, 36 });
        drawHeading (g, fonts, "MOD", { 644, 509, 144, 36 });
        drawHeading (g, fonts, "DUCK", { 873, 509, 112, 36 });
        drawHeading (g, fonts, "ROUTING", { 1044, 509, 180, 36 });

        g.setFont (fonts.semibold (13.0f).withExtraKerningFactor (0.04f));
        g.setColour (palette::copper);
        g.drawText ("AMOUNT  " + percentageText (characterAmountSlider->getValue()), 75, 626, 152, 20, juce::Justification::centred, true);

        g.setColour (palette::teal);
        g.fillEllipse (925.5f, 548.0f, 6.0f, 6.0f);

        drawRoutingDiagram (g, fonts, juce::roundToInt (delayProcessor.parameters.getRawParameterValue (ids::routing)->load()));

        drawCaption (g, fonts, "HPF", frequencyText (highPassSlider->getValue()), 372);
        drawCaption (g, fonts, "LPF", frequencyText (lowPassSlider->getValue()), 504);
        drawCaption (g, fonts, "RATE", juce::String (modRateSlider->getValue(), 2) + " Hz", 650);
        drawCaption (g, fonts, "DEPTH", percentageText (modDepthSlider->getValue()), 779);
        drawCaption (g, fonts, {}, percentageText (duckSlider->getValue()), 929);
    }

    g.setColour (palette::line.withAlpha (0.85f));
    g.drawRoundedRectangle (0.5f, 0.5f, 1279.0f, 796.0f, 10.0f, 1.0f);
}
