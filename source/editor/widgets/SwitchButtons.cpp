#include "editor/widgets/SwitchButtons.h"

#include "editor/EditorPalette.h"

using Editor = VelmorDelayAudioProcessorEditor;

//==============================================================================
Editor::BypassButton::BypassButton (VelmorLookAndFeel& lookAndFeelToUse) :
    lookAndFeel (lookAndFeelToUse)
{
    setName ("Bypass");
    setTitle ("Bypass delay processing");
    setTooltip ("Bypass the delay while preserving a click-free transition");
    setWantsKeyboardFocus (true);
}

Editor::BypassButton::~BypassButton() = default;

void Editor::BypassButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const int w = getWidth();
    const int h = getHeight();

    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        g.setColour (palette::line.withAlpha (shouldDrawButtonAsDown ? 0.55f : 0.30f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);
    }

    g.setFont (lookAndFeel.semibold (15.0f));
    g.setColour (palette::text);
    g.drawText ("BYPASS", 0, 0, w - 25, h, juce::Justification::centredRight, true);

    const bool on = getToggleState();
    const juce::Rectangle<float> dot (static_cast<float> (w - 14), static_cast<float> (h / 2 - 5), 10.0f, 10.0f);

    g.setColour (on ? palette::copper : palette::secondary);
    g.fillEllipse (dot);

    // A lone muted dot reads as a smudge on the light background; the ring makes it a lamp
    // that is switched off.
    if (! on)
    {
        g.setColour (palette::text.withAlpha (0.5f));
        g.drawEllipse (dot, 1.0f);
    }
}

//==============================================================================
Editor::SyncButton::SyncButton (VelmorLookAndFeel&)
{
    setName ("Tempo sync");
    setTitle ("Tempo sync");
    setTooltip ("Lock delay time to the host tempo");
    setWantsKeyboardFocus (true);
}

Editor::SyncButton::~SyncButton() = default;

void Editor::SyncButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> r (bounds.getX() + 1.0f, bounds.getY() + 1.0f,
                                    juce::jmax (0.0f, bounds.getWidth() - 2.0f),
                                    juce::jmax (0.0f, bounds.getHeight() - 2.0f));
    const float corner = r.getHeight() * 0.5f;
    const bool on = getToggleState();

    g.setColour (on ? palette::tealFill : palette::ivoryShade);
    g.fillRoundedRectangle (r, corner);

    g.setColour (on ? palette::teal : palette::line);
    g.drawRoundedRectangle (r, corner, 1.0f);

    const float knobRadius = r.getHeight() * 0.37f;
    const float knobX = on ? r.getRight() - 2.0f * knobRadius - 4.0f : r.getX() + 4.0f;

    g.setColour (palette::ivoryLight.withAlpha (shouldDrawButtonAsDown ? 0.75f : 1.0f));
    g.fillEllipse (knobX, r.getY() + corner - knobRadius, 2.0f * knobRadius, 2.0f * knobRadius);

    if (shouldDrawButtonAsHighlighted)
    {
        // The ring reuses the track's corner; being more than half the ring's height, it is
        // clamped by JUCE, so the ring stays a pill.
        g.setColour (juce::Colours::white.withAlpha (0.15f));
        g.drawRoundedRectangle (r.reduced (2.0f), corner, 1.0f);
    }
}

//==============================================================================
Editor::AdvancedButton::AdvancedButton (VelmorLookAndFeel& lookAndFeelToUse) :
    juce::Button ("Advanced controls"),
    lookAndFeel (lookAndFeelToUse)
{
    setName ("Advanced controls");
    setTitle ("Advanced controls");
    setTooltip ("Show stereo width, output level, and tempo sync controls");
    setWantsKeyboardFocus (true);
}

Editor::AdvancedButton::~AdvancedButton() = default;

void Editor::AdvancedButton::setOpen (bool shouldBeOpen)
{
    open = shouldBeOpen;
    repaint();
}

void Editor::AdvancedButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const int w = getWidth();
    const int h = getHeight();

    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        g.setColour (palette::line.withAlpha (shouldDrawButtonAsDown ? 0.55f : 0.25f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    }

    // The button text keeps the long descriptive name; the drawn caption is the short one.
    g.setFont (lookAndFeel.semibold (15.0f).withExtraKerningFactor (0.06f));
    g.setColour (palette::text);
    g.drawText ("ADVANCED", 0, 0, w - 24, h, juce::Justification::centredRight, true);

    const auto cx = static_cast<float> (w - 12);
    const float cy = 0.5f * static_cast<float> (h);
    const float tipOffset = open ? -2.5f : 2.5f;

    juce::Path chevron;
    chevron.startNewSubPath (cx - 5.0f, cy - tipOffset);
    chevron.lineTo (cx, cy + tipOffset);
    chevron.lineTo (cx + 5.0f, cy - tipOffset);

    g.strokePath (chevron, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
