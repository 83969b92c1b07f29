#pragma once

#include "PluginEditor.h"

namespace velmor::ui
{
/** Everything that sizes a knob, worked out from its rotary area and whether it is a hero knob.
    Distances are from the knob's centre; ticks, track and pointer are drawn from these. */
struct KnobGeometry
{
    bool hero = false;
    bool compact = false;
    float diameter = 0.0f, radius = 0.0f;
    float centreX = 0.0f, centreY = 0.0f;
    float bodyRimThickness = 0.0f;
    int numTicks = 0;
    float tickInner = 0.0f, tickOuter = 0.0f;
    float arcRadius = 0.0f;
    float trackThickness = 0.0f, valueArcThickness = 0.0f;
    float capRadius = 0.0f, capRimThickness = 0.0f;
    float pointerStart = 0.0f, pointerEnd = 0.0f, pointerThickness = 0.0f;

    static KnobGeometry forArea (float x, float y, float width, float height, bool isHero);
};

/** The value arc is left out up to this slider position, so a knob at its minimum shows no
    stub of colour. */
constexpr float minimumValueArcPosition = 0.002f;
} // namespace velmor::ui

/** Fonts, logo and the two things the editor draws through JUCE's look-and-feel: text-button
    backgrounds and rotary knobs. Everything else stays LookAndFeel_V4's. */
class VelmorDelayAudioProcessorEditor::VelmorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VelmorLookAndFeel();
    ~VelmorLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    juce::Font regular (float height) const;
    juce::Font semibold (float height) const;

    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr semiboldTypeface;
    std::unique_ptr<juce::Drawable> logo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorLookAndFeel)
};
