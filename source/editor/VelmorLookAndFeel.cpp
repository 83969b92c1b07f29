#include "editor/VelmorLookAndFeel.h"

#include "DelayAssets.h"
#include "editor/EditorPalette.h"

#include <cmath>

namespace velmor::ui
{
KnobGeometry KnobGeometry::forArea (float x, float y, float width, float height, bool isHero)
{
    KnobGeometry k;
    k.hero = isHero;
    k.diameter = std::min (width, height) - (isHero ? 8.0f : 5.0f);
    k.radius = k.diameter / 2.0f;
    k.centreX = x + width / 2.0f;
    k.centreY = y + height / 2.0f;
    k.compact = ! isHero && k.diameter < 110.0f;

    const float r = k.radius;
    k.bodyRimThickness = isHero ? 2.0f : 1.2f;
    k.numTicks = isHero ? 33 : (k.compact ? 11 : 15);
    k.tickInner = (isHero ? 0.80f : 0.86f) * r;
    k.tickOuter = 0.91f * r;
    k.arcRadius = 0.97f * r;
    k.trackThickness = isHero ? 2.4f : 1.8f;
    k.valueArcThickness = isHero ? 3.0f : 2.2f;
    k.capRadius = (isHero ? 0.78f : (k.compact ? 0.68f : 0.77f)) * r;
    k.capRimThickness = isHero ? 2.2f : 1.4f;
    k.pointerStart = (isHero ? 0.16f : 0.18f) * k.capRadius;
    k.pointerEnd = (isHero ? 0.56f : 0.68f) * k.capRadius;
    k.pointerThickness = isHero ? 3.0f : (k.compact ? 2.5f : 3.2f);
    return k;
}
} // namespace velmor::ui

namespace
{
juce::Point<float> pointOnKnob (const velmor::ui::KnobGeometry& k, float angle, float distance)
{
    return { k.centreX + distance * std::sin (angle), k.centreY - distance * std::cos (angle) };
}

juce::Path arcPath (const velmor::ui::KnobGeometry& k, float fromAngle, float toAngle)
{
    juce::Path arc;
    arc.addCentredArc (k.centreX, k.centreY, k.arcRadius, k.arcRadius, 0.0f, fromAngle, toAngle, true);
    return arc;
}
} // namespace

using LookAndFeel = VelmorDelayAudioProcessorEditor::VelmorLookAndFeel;

LookAndFeel::VelmorLookAndFeel() :
    regularTypeface (juce::Typeface::createSystemTypefaceFor (DelayAssets::BarlowCondensedRegular_ttf,
                                                              static_cast<size_t> (DelayAssets::BarlowCondensedRegular_ttfSize))),
    semiboldTypeface (juce::Typeface::createSystemTypefaceFor (DelayAssets::BarlowCondensedSemiBold_ttf,
                                                               static_cast<size_t> (DelayAssets::BarlowCondensedSemiBold_ttfSize))),
    logo (juce::Drawable::createFromImageData (DelayAssets::velmorlockupdark_svg,
                                               static_cast<size_t> (DelayAssets::velmorlockupdark_svgSize)))
{
}

LookAndFeel::~VelmorLookAndFeel() = default;

juce::Font LookAndFeel::regular (float height) const
{
    return juce::Font (juce::FontOptions (regularTypeface).withHeight (height));
}

juce::Font LookAndFeel::semibold (float height) const
{
    return juce::Font (juce::FontOptions (semiboldTypeface).withHeight (height));
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 9.0f;
    auto bounds = button.getLocalBounds().toFloat();
    const auto r = bounds.withSizeKeepingCentre (std::max (0.0f, bounds.getWidth() - 2.0f),
                                                 std::max (0.0f, bounds.getHeight() - 2.0f));

    g.setColour (juce::Colours::black.withAlpha (0.1f));
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f), cornerSize);

    g.setColour (shouldDrawButtonAsDown ? palette::ivoryShade : palette::ivoryLight);
    g.fillRoundedRectangle (r, cornerSize);

    g.setColour (palette::copper.withAlpha (shouldDrawButtonAsHighlighted ? 0.82f : 0.68f));
    g.drawRoundedRectangle (r, cornerSize, 1.2f);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto& properties = slider.getProperties();
    const bool hero = properties.getWithDefault ("hero", false);
    const auto accentValue = static_cast<juce::int64> (properties.getWithDefault ("accent", static_cast<juce::int64> (palette::teal.getARGB())));
    const juce::Colour accent (static_cast<juce::uint32> (accentValue));

    const auto k = velmor::ui::KnobGeometry::forArea (static_cast<float> (x), static_cast<float> (y),
                                                      static_cast<float> (width), static_cast<float> (height), hero);
    // An area smaller than the inset leaves no body; its negative diameter would draw the knob
    // turned inside out, beyond the area.
    if (! (k.diameter > 0.0f))
        return;

    const float cx = k.centreX, cy = k.centreY, r = k.radius, d = k.diameter, ir = k.capRadius;
    const float valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (juce::Colours::black.withAlpha (0.12f));
    g.fillEllipse (cx - r + 1.5f, cy - r + 4.0f, d, d);

    juce::ColourGradient body (juce::Colour::fromRGB (76, 77, 74), cx, cy - r, palette::knobEdge, cx, cy + r, false);
    body.addColour (0.45, juce::Colour::fromRGB (38, 40, 39));
    g.setGradientFill (body);
    g.fillEllipse (cx - r, cy - r, d, d);

    g.setColour (palette::knobEdge.withAlpha (0.85f));
    g.drawEllipse (cx - r, cy - r, d, d, k.bodyRimThickness);

    for (int i = 0; i < k.numTicks; ++i)
    {
        const float angle = rotaryStartAngle + (static_cast<float> (i) / static_cast<float> (k.numTicks - 1)) * (rotaryEndAngle - rotaryStartAngle);
        const bool major = i % 4 == 0;

        g.setColour (palette::pointer.withAlpha (major ? 0.58f : 0.28f));
        g.drawLine (juce::Line<float> (pointOnKnob (k, angle, k.tickInner), pointOnKnob (k, angle, k.tickOuter)), major ? 1.4f : 0.8f);
    }

    g.setColour (palette::muted.withAlpha (0.43f));
    g.strokePath (arcPath (k, rotaryStartAngle, rotaryEndAngle),
                  juce::PathStrokeType (k.trackThickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    if (sliderPosProportional > velmor::ui::minimumValueArcPosition)
    {
        g.setColour (accent);
        g.strokePath (arcPath (k, rotaryStartAngle, valueAngle),
                      juce::PathStrokeType (k.valueArcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    juce::ColourGradient cap (juce::Colour::fromRGB (61, 63, 61), cx - 0.45f * ir, cy - ir,
                              juce::Colour::fromRGB (27, 29, 28), cx + 0.35f * ir, cy + ir, false);
    cap.addColour (0.46, palette::knob);
    g.setGradientFill (cap);
    g.fillEllipse (cx - ir, cy - ir, 2.0f * ir, 2.0f * ir);

    g.setColour (juce::Colours::black.withAlpha (0.88f));
    g.drawEllipse (cx - ir, cy - ir, 2.0f * ir, 2.0f * ir, k.capRimThickness);

    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawEllipse (cx - ir + 3.0f, cy - ir + 3.0f, 2.0f * ir - 6.0f, 2.0f * ir - 6.0f, 1.0f);

    g.setColour (palette::pointer);
    g.drawLine (juce::Line<float> (pointOnKnob (k, valueAngle, k.pointerStart), pointOnKnob (k, valueAngle, k.pointerEnd)), k.pointerThickness);
}
