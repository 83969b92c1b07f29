/*
 * Checks the editor's look-and-feel: its embedded typefaces and logo, the KnobGeometry sizes
 * derived from a knob's area, and its painting of rotary knobs and text button backgrounds. Knobs
 * are drawn through drawRotarySlider with a plain juce::Slider whose hero and accent properties
 * are set or left out, so the defaults are exercised by leaving them out. KnobGeometry::forArea is
 * then reused to find where the pointer, arc and body should land. Text buttons are drawn at 4x
 * scale into transparent images. Each check compares exact pixels or colours within a small
 * tolerance.
 */
#include "WidgetFixture.h"

#include "DelayAssets.h"
#include "editor/EditorPalette.h"
#include "WidgetPixels.h"

#include <cmath>
#include <optional>

using velmor::test::WidgetTest;
using velmor::ui::KnobGeometry;

TEST_F (WidgetTest, BothTypefacesLoadFromTheEmbeddedFontsAndTheLogoParses)
{
    // ASSERT stops the test before the dereferences below could run on a null typeface.
    ASSERT_NE (lookAndFeel.regularTypeface, nullptr);
    ASSERT_NE (lookAndFeel.semiboldTypeface, nullptr);
    EXPECT_EQ (lookAndFeel.regularTypeface->getName(), "Barlow Condensed");
    // The semibold face's name only has to begin with the family name.
    EXPECT_TRUE (lookAndFeel.semiboldTypeface->getName().startsWith ("Barlow Condensed"));

    ASSERT_NE (lookAndFeel.logo, nullptr);
    // JUCE fits the artwork's own bounds into the logo box, so the artwork must fill the
    // 2560 x 710 document or the lockup would come out shifted and stretched.
    const auto logoBounds = lookAndFeel.logo->getDrawableBounds();
    EXPECT_NEAR (logoBounds.getX(), 0.0f, 8.0f);
    EXPECT_NEAR (logoBounds.getY(), 0.0f, 8.0f);
    EXPECT_NEAR (logoBounds.getWidth(), 2560.0f, 8.0f);
    EXPECT_NEAR (logoBounds.getHeight(), 710.0f, 8.0f);
}

//==============================================================================
namespace
{
// The same sweep the knob widget sets, so these drawings match what a knob would paint.
constexpr float knobStartAngle = juce::MathConstants<float>::pi * 1.22f;
constexpr float knobEndAngle = juce::MathConstants<float>::pi * 2.78f;

// One row of expected geometry. tickOuter and arcRadius have no field because the test derives
// them from the radius.
struct KnobGeometryCase
{
    const char* name;
    float x, y, width, height;
    bool hero;
    bool compact;
    float diameter, centreX, centreY;
    int numTicks;
    float tickInner, capRadius, pointerStart, pointerEnd, pointerThickness;
};

/** Draws a knob through the look-and-feel into a transparent image of the area's size, with a
    slider that carries the given properties (none when the var is void). */
juce::Image drawKnob (VelmorDelayAudioProcessorEditor::VelmorLookAndFeel& lookAndFeel, int width, int height, float position,
                      juce::var hero = {}, juce::var accent = {})
{
    // A bare slider carrying only the properties set below.
    juce::Slider slider;

    // A void var leaves the property out, which exercises the look-and-feel's default.
    if (! hero.isVoid())
        slider.getProperties().set ("hero", hero);

    if (! accent.isVoid())
        slider.getProperties().set ("accent", accent);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    lookAndFeel.drawRotarySlider (g, 0, 0, width, height, position, knobStartAngle, knobEndAngle, slider);
    return image;
}

juce::var argbOf (juce::Colour colour)
{
    // Widened to int64 as the knob widget stores it, so opaque colours stay positive.
    return static_cast<juce::int64> (colour.getARGB());
}
} // namespace

TEST (KnobGeometry, SizesHeroNormalAndCompactKnobsFromTheirArea)
{
    // The rows follow fixed fractions of the radius r. The diameter is the smaller side less 5
    // (less 8 for hero), and the centre is the area's middle. Normal knobs have tickInner 0.86 r
    // and cap 0.77 r; compact knobs have tickInner 0.86 r and cap 0.68 r; hero knobs have
    // tickInner 0.8 r and cap 0.78 r. The pointer runs from 0.18 to 0.68 of the cap radius (0.16
    // to 0.56 for hero). A normal knob turns compact below a diameter of 110, and a hero knob
    // never does.
    const KnobGeometryCase cases[] {
        { "normal 174 x 174", 0, 0, 174, 174, false, false, 169, 87, 87, 15, 72.67f, 65.065f, 11.7117f, 44.2442f, 3.2f },
        { "compact 88 x 88", 0, 0, 88, 88, false, true, 83, 44, 44, 11, 35.69f, 28.22f, 5.0796f, 19.1896f, 2.5f },
        { "hero 278 x 270", 0, 0, 278, 270, true, false, 262, 139, 135, 33, 104.8f, 102.18f, 16.3488f, 57.2208f, 3.0f },
        { "115 x 115, d = 110, not yet compact", 0, 0, 115, 115, false, false, 110, 57.5f, 57.5f, 15, 47.3f, 42.35f, 7.623f, 28.798f, 3.2f },
        { "114 x 114, d = 109, compact", 0, 0, 114, 114, false, true, 109, 57, 57, 11, 46.87f, 37.06f, 6.6708f, 25.2008f, 2.5f },
        { "small hero keeps hero sizes", 0, 0, 100, 100, true, false, 92, 50, 50, 33, 36.8f, 35.88f, 5.7408f, 20.0928f, 3.0f },
        { "wide area centres on the smaller side", 10, 20, 200, 120, false, false, 115, 110, 80, 15, 49.45f, 44.275f, 7.9695f, 30.107f, 3.2f },
        { "tall area centres on the smaller side", 5, 7, 60, 140, false, true, 55, 35, 77, 11, 23.65f, 18.7f, 3.366f, 12.716f, 2.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto k = KnobGeometry::forArea (c.x, c.y, c.width, c.height, c.hero);
        const float r = c.diameter / 2.0f;

        EXPECT_EQ (k.hero, c.hero);
        EXPECT_EQ (k.compact, c.compact);
        EXPECT_FLOAT_EQ (k.diameter, c.diameter);
        EXPECT_FLOAT_EQ (k.radius, r);
        EXPECT_FLOAT_EQ (k.centreX, c.centreX);
        EXPECT_FLOAT_EQ (k.centreY, c.centreY);
        EXPECT_EQ (k.numTicks, c.numTicks);
        EXPECT_NEAR (k.tickInner, c.tickInner, 1.0e-3f);
        EXPECT_NEAR (k.tickOuter, 0.91f * r, 1.0e-3f);
        EXPECT_NEAR (k.arcRadius, 0.97f * r, 1.0e-3f);
        EXPECT_NEAR (k.capRadius, c.capRadius, 1.0e-3f);
        EXPECT_NEAR (k.pointerStart, c.pointerStart, 1.0e-3f);
        EXPECT_NEAR (k.pointerEnd, c.pointerEnd, 1.0e-3f);
        EXPECT_FLOAT_EQ (k.pointerThickness, c.pointerThickness);
        EXPECT_FLOAT_EQ (k.bodyRimThickness, c.hero ? 2.0f : 1.2f);
        EXPECT_FLOAT_EQ (k.trackThickness, c.hero ? 2.4f : 1.8f);
        EXPECT_FLOAT_EQ (k.valueArcThickness, c.hero ? 3.0f : 2.2f);
        EXPECT_FLOAT_EQ (k.capRimThickness, c.hero ? 2.2f : 1.4f);
    }
}

TEST (KnobGeometry, WorkedExampleOfA174KnobPlacesTicksArcsAndPointer)
{
    const auto k = KnobGeometry::forArea (0.0f, 0.0f, 174.0f, 174.0f, false);

    // 174 less the 5-unit inset is 169, so r = 84.5. tickOuter is 0.91 r = 76.895, arcRadius is
    // 0.97 r = 81.965 and the cap is 0.77 r = 65.065. The pointer runs from 0.18 to 0.68 of the
    // cap, 11.71 to 44.24.
    EXPECT_FLOAT_EQ (k.radius, 84.5f);
    EXPECT_NEAR (k.tickInner, 72.67f, 1.0e-3f);
    EXPECT_NEAR (k.tickOuter, 76.895f, 1.0e-3f);
    EXPECT_NEAR (k.arcRadius, 81.965f, 1.0e-3f);
    EXPECT_NEAR (k.capRadius, 65.065f, 1.0e-3f);
    EXPECT_NEAR (k.pointerStart, 11.71f, 0.01f);
    EXPECT_NEAR (k.pointerEnd, 44.24f, 0.01f);
}

TEST_F (WidgetTest, KnobPointerIsDrawnOpaqueInTheSurfaceColourAtTheValueAngle)
{
    // Half way along the sweep the pointer stands straight up; its middle is fully covered.
    struct Case
    {
        const char* name;
        int width, height;
        juce::var hero;
    };

    const Case cases[] { { "normal", 174, 174, false }, { "compact", 88, 88, false }, { "hero", 278, 270, true }, { "no properties", 174, 174, {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = drawKnob (lookAndFeel, c.width, c.height, 0.5f, c.hero);
        // A void hero is treated as a non-hero knob, matching the look-and-feel's default.
        const auto k = KnobGeometry::forArea (0.0f, 0.0f, float (c.width), float (c.height), c.hero.isVoid() ? false : bool (c.hero));
        // At position 0.5 the angle is the sweep's midpoint, 2π, so the pointer stands straight up
        // from the centre. For 174 x 174 the probe is x 86 and y round (87 - 27.98) = 59.
        const int pointerX = static_cast<int> (k.centreX) - 1;
        const int pointerY = juce::roundToInt (k.centreY - (k.pointerStart + k.pointerEnd) / 2.0f);

        EXPECT_EQ (image.getPixelAt (pointerX, pointerY).getARGB(), palette::pointer.getARGB());

        // At the start of the sweep the same spot shows the cap instead.
        const auto atMinimum = drawKnob (lookAndFeel, c.width, c.height, 0.0f, c.hero);
        // At position 0 the pointer is turned away, so the spot must change colour yet stay
        // opaque, since it lies inside the cap.
        EXPECT_NE (atMinimum.getPixelAt (pointerX, pointerY).getARGB(), palette::pointer.getARGB());
        EXPECT_EQ (atMinimum.getPixelAt (pointerX, pointerY).getAlpha(), 255);
    }
}

TEST_F (WidgetTest, ValueArcIsLeftOutUpToTheThresholdAndDrawnJustAboveIt)
{
    // A green accent: nothing else of the knob has a green cast, so any greenish pixel is arc.
    const auto accent = juce::Colour (0xff00ff00);
    const auto isArcPixel = [] (juce::Colour pixel) { return pixel.getAlpha() > 0 && int (pixel.getGreen()) - std::max (int (pixel.getRed()), int (pixel.getBlue())) > 60; };

    for (const bool hero : { false, true })
    {
        SCOPED_TRACE (hero ? "hero" : "normal");
        const int size = hero ? 278 : 174;

        // Positions 0 and 0.002 must draw no arc and 0.0021 must draw one, which puts the
        // threshold between 0.002 and 0.0021.
        EXPECT_EQ (velmor::test::countPixels (drawKnob (lookAndFeel, size, size, 0.0f, hero, argbOf (accent)), isArcPixel), 0);
        EXPECT_EQ (velmor::test::countPixels (drawKnob (lookAndFeel, size, size, 0.002f, hero, argbOf (accent)), isArcPixel), 0);

        const auto justAbove = drawKnob (lookAndFeel, size, size, 0.0021f, hero, argbOf (accent));
        const auto k = KnobGeometry::forArea (0.0f, 0.0f, float (size), float (size), hero);
        // Angles run clockwise from straight up, so x adds the sine and y subtracts the cosine.
        // For the 174 knob the start is about (34.8, 150.2).
        const auto start = juce::Point<float> (k.centreX + k.arcRadius * std::sin (knobStartAngle),
                                               k.centreY - k.arcRadius * std::cos (knobStartAngle));
        const auto nearStart = juce::Rectangle<int> (8, 8).withCentre (start.roundToInt());

        EXPECT_GT (velmor::test::countPixels (justAbove, nearStart, isArcPixel), 0);
        // At 0.0021 the arc covers about 0.84 pixels of a 174 knob's arc circle, so every arc
        // pixel in the image must fall in the 8 x 8 box around the start.
        EXPECT_EQ (velmor::test::countPixels (justAbove, isArcPixel), velmor::test::countPixels (justAbove, nearStart, isArcPixel));
    }
}

TEST_F (WidgetTest, ValueArcTakesTheAccentPropertyOrCobaltWhenItIsAbsent)
{
    // At the top of a 174 knob the 2.2-thick arc runs horizontally through rows 4 and 5 in full.
    struct Case
    {
        const char* name;
        juce::var accent;
        juce::Colour expected;
    };

    const auto translucent = velmor::colour::vermilion.withAlpha (0.5f);
    const Case cases[] {
        { "vermilion", argbOf (velmor::colour::vermilion), velmor::colour::vermilion },
        { "cobalt", argbOf (velmor::colour::cobalt), velmor::colour::cobalt },
        { "absent", {}, velmor::colour::cobalt },
        { "translucent, kept as given", argbOf (translucent), translucent },
    };

    // Drawn at position 0, where no arc appears, so this image shows what lies under the arc's top
    // pixel.
    const auto background = drawKnob (lookAndFeel, 174, 174, 0.0f, false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // At 0.6 the arc runs past the top of the sweep, so pixel (87, 5) lies on it. The void
        // hero gives normal geometry.
        const auto image = drawKnob (lookAndFeel, 174, 174, 0.6f, {}, c.accent);
        const auto under = background.getPixelAt (87, 5);
        // An opaque accent replaces the pixel outright. A translucent accent is expected blended
        // over the background, so its alpha must be kept as given.
        const auto expected = c.expected.isOpaque() ? c.expected : under.overlaidWith (c.expected);

        EXPECT_TRUE (velmor::test::coloursMatch (image.getPixelAt (87, 5), expected))
            << image.getPixelAt (87, 5).toDisplayString (true) << " vs " << expected.toDisplayString (true);
    }
}

TEST_F (WidgetTest, AKnobWithoutRoomForItsInsetDrawsNothingAndASmallOneStaysInItsArea)
{
    // The body is the area less an inset (5 units, 8 for the hero knob). Without room for it a
    // negative diameter would draw a knob turned inside out, beyond the area.
    struct Case
    {
        int size;
        bool hero;
        bool drawn;
    };

    // With an inset of 5, a normal knob needs more than 5 pixels (8 leaves a diameter of 3). A
    // hero knob, with an inset of 8, needs more than 8 (12 leaves 4).
    const Case cases[] { { 0, false, false }, { 3, false, false }, { 5, false, false }, { 8, false, true }, { 16, false, true }, { 0, true, false }, { 3, true, false }, { 8, true, false }, { 12, true, true }, { 16, true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hero ? "hero " : "knob ") + juce::String (c.size));
        juce::Slider slider;
        slider.getProperties().set ("hero", c.hero);

        // The area sits inside a larger picture, so that whatever lands outside it is seen.
        juce::Image image (juce::Image::ARGB, 60, 60, true);
        {
            juce::Graphics g (image);
            // Drawing at (20, 20) in a 60 x 60 image leaves a margin on every side in which stray
            // pixels show up.
            lookAndFeel.drawRotarySlider (g, 20, 20, c.size, c.size, 0.5f, knobStartAngle, knobEndAngle, slider);
        }

        const juce::Rectangle<int> area (20, 20, c.size, c.size);
        // The spill allowed for the shadow: 1 pixel left, 2 right and 4 below.
        const auto areaWithShadow = area.withTrimmedLeft (-1).withTrimmedRight (-2).withTrimmedBottom (-4);
        const auto isDrawn = [] (juce::Colour pixel) { return pixel.getAlpha() > 0; };

        EXPECT_EQ (velmor::test::countPixels (image, isDrawn), velmor::test::countPixels (image, areaWithShadow, isDrawn));
        EXPECT_EQ (velmor::test::countPixels (image, isDrawn) > 0, c.drawn);

        if (c.drawn)
        {
            EXPECT_EQ (image.getPixelAt (area.getCentreX(), area.getCentreY()).getAlpha(), 255); // the body
        }
    }
}

//==============================================================================
namespace
{
/** A text button that uses the look-and-feel, painted at 4x so that its 1.2-unit outline covers
    whole pixels. */
juce::Image paintTextButton (VelmorDelayAudioProcessorEditor::VelmorLookAndFeel& lookAndFeel, bool highlighted, bool down,
                             std::optional<juce::Colour> backgroundColour = {})
{
    juce::TextButton button;
    // The button uses the look-and-feel for its colours and is released from it before it is
    // destroyed.
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 100, 40);

    if (backgroundColour.has_value())
    {
        button.setColour (juce::TextButton::buttonColourId, *backgroundColour);
        button.setColour (juce::TextButton::buttonOnColourId, *backgroundColour);
    }

    // 400 x 160 is the 100 x 40 button at 4x, so pixel (200, 80) is its centre.
    juce::Image image (juce::Image::ARGB, 400, 160, true);
    {
        // The Graphics lives in its own scope and is gone before the image is read.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (4.0f));
        lookAndFeel.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), highlighted, down);
    }

    button.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST_F (WidgetTest, TextButtonBackgroundShowsItsFaceAndACopperOutlineForEachState)
{
    struct Case
    {
        const char* name;
        bool highlighted, down;
        juce::Colour face;
        float outlineAlpha;
    };

    // Being down picks the shade face and being highlighted picks the stronger outline alpha; the
    // two states act independently of each other.
    const Case cases[] {
        { "idle", false, false, palette::ivoryLight, 0.68f },
        { "hovered", true, false, palette::ivoryLight, 0.82f },
        { "pressed and hovered", true, true, palette::ivoryShade, 0.82f },
        { "pressed, not hovered", false, true, palette::ivoryShade, 0.68f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = paintTextButton (lookAndFeel, c.highlighted, c.down);

        EXPECT_EQ (image.getPixelAt (200, 80).getARGB(), c.face.getARGB());

        // Unit 1.0 to 1.25 below the top: the inner half of the outline, over the face.
        const auto expectedOutline = c.face.overlaidWith (palette::copper.withAlpha (c.outlineAlpha));
        EXPECT_TRUE (velmor::test::coloursMatch (image.getPixelAt (200, 4), expectedOutline))
            << image.getPixelAt (200, 4).toDisplayString (true) << " vs " << expectedOutline.toDisplayString (true);

        // Outside the rounded rectangle only the faint shadow, nothing at the very corner.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }
}

TEST_F (WidgetTest, TextButtonBackgroundIgnoresTheButtonColours)
{
    for (const bool down : { false, true })
    {
        const auto plain = paintTextButton (lookAndFeel, false, down);
        const auto red = paintTextButton (lookAndFeel, false, down, juce::Colours::red);

        // Samples every third pixel each way; the first difference from the red-coloured button
        // stops the test and reports its position.
        for (int y = 0; y < plain.getHeight(); y += 3)
            for (int x = 0; x < plain.getWidth(); x += 3)
                ASSERT_EQ (plain.getPixelAt (x, y).getARGB(), red.getPixelAt (x, y).getARGB()) << x << ", " << y;
    }
}
