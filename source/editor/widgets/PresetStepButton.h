#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmor::ui
{
/** The chevron at either end of the preset strip: a plain momentary button that fires onClick
    and never toggles. */
class PresetStepButton : public juce::Button
{
public:
    enum class Direction
    {
        previous = 0,
        next = 1
    };

    PresetStepButton (Direction directionToStep, juce::Colour arrowColourToUse, juce::Colour focusColourToUse);
    ~PresetStepButton() override;

    /** Everything paintButton draws, with the keyboard focus passed in rather than looked up,
        so each look can be drawn without a window on screen to hold the focus. */
    void drawState (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown,
                    bool showFocus) const;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    Direction direction;
    juce::Colour arrowColour;
    juce::Colour focusColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStepButton)
};
} // namespace velmor::ui
