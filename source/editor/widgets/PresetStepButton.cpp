#include "editor/widgets/PresetStepButton.h"

namespace velmor::ui
{
namespace
{
    juce::String textFor (PresetStepButton::Direction direction)
    {
        return direction == PresetStepButton::Direction::previous ? "Previous preset" : "Next preset";
    }
} // namespace

PresetStepButton::PresetStepButton (Direction directionToStep, juce::Colour arrowColourToUse, juce::Colour focusColourToUse) :
    juce::Button (textFor (directionToStep)),
    direction (directionToStep),
    arrowColour (arrowColourToUse),
    focusColour (focusColourToUse)
{
    setName (getButtonText());
    setTitle (getButtonText());
    setAccessible (true);
    setWantsKeyboardFocus (true);
}

PresetStepButton::~PresetStepButton() = default;

void PresetStepButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    drawState (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, hasKeyboardFocus (true));
}

void PresetStepButton::drawState (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown,
                                  bool showFocus) const
{
    const auto b = getLocalBounds().toFloat();

    // The whole square, not clipped to the strip's rounded end: at 6 to 10 % white the corners
    // that fall outside the pill hardly show on the light window behind it.
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        g.setColour (juce::Colours::white.withAlpha (shouldDrawButtonAsDown ? 0.10f : 0.06f));
        g.fillRect (b);
    }

    const auto cx = b.getX() + b.getWidth() * 0.5f;
    const auto cy = b.getY() + b.getHeight() * 0.5f;
    const auto s = direction == Direction::previous ? -1.0f : 1.0f;

    juce::Path chevron;
    chevron.startNewSubPath (cx - 3.0f * s, cy - 5.0f);
    chevron.lineTo (cx + 2.0f * s, cy);
    chevron.lineTo (cx - 3.0f * s, cy + 5.0f);

    g.setColour (arrowColour.withMultipliedAlpha (isEnabled() ? 1.0f : 0.35f));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (showFocus)
    {
        g.setColour (focusColour.withAlpha (0.9f));
        g.drawRect (b.reduced (2.0f), 1.3f);
    }
}
} // namespace velmor::ui
