/*
 * Checks the stereo level meter. It covers how a decibel level maps to lit segments and the
 * colours of lit and unlit segments. It also covers where bars, scale labels, ticks and channel
 * letters go on each scale side, and how the drawing scales to the bounds. Finally it checks that
 * the meter ignores the mouse and is hidden from accessibility. Pixel probes rely on
 * segmentCentre, which turns a segment index into a point in meter units. The fixture builds a
 * fresh meter for each paint, reading two atomics that the fixture owns.
 */
#include "WidgetFixture.h"

#include "editor/EditorPalette.h"
#include "editor/widgets/LevelMeter.h"
#include "WidgetPixels.h"

#include <atomic>
#include <limits>

using velmor::test::WidgetTest;
using LevelMeter = VelmorDelayAudioProcessorEditor::LevelMeter;

namespace
{
// The grey of an unlit segment, compared exactly against the probed pixels.
const auto unlitSegment = juce::Colour::fromRGB (65, 68, 65);

/** The middle of segment i (0 at the bottom) of a bar at x, in meter units: a point that the
    7-unit-high segment covers whole pixels around at scale 1. */
juce::Point<int> segmentCentre (float barX, int segment)
{
    // Segment 17, the top one, starts at unit 26, and each lower segment starts 8.5 units further
    // down, so segment 0 starts at 26 + 17 × 8.5 = 170.5. The probe sits 3 units into the segment
    // and 6 across the bar, so segment 17 of a bar at 42 is probed at (48, 29).
    const float y = 26.0f + static_cast<float> (17 - segment) * 8.5f;
    return { static_cast<int> (barX) + 6, static_cast<int> (y + 3.0f) };
}

struct MeterFixture : WidgetTest
{
    juce::Image paint (float left, float right, bool scaleOnLeft, int width = 90, int height = 193)
    {
        // The levels are stored before the meter is built, so its first paint reads them.
        leftLevel = left;
        rightLevel = right;
        LevelMeter meter (lookAndFeel, leftLevel, rightLevel, scaleOnLeft);
        meter.setBounds (0, 0, width, height);
        return velmor::test::paintComponent (meter);
    }

    // Both start at -100, below the floor, so a bar whose level is never set shows no lit segment.
    std::atomic<float> leftLevel { -100.0f };
    std::atomic<float> rightLevel { -100.0f };
};
} // namespace

TEST (LevelMeterSegments, LevelsLightSegmentsRoundingHalvesToEven)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    // The bracketed figures equal (level + 48) × 18 / 48, that is 48 dB over 18 segments. They are
    // rounded with ties to even, so 16.5 gives 16, 13.5 gives 14, 4.5 gives 4 and 1.5 gives 2.
    // Levels at or above 0 dB, including +infinity, saturate at 18. Levels at -47 dB and below,
    // -infinity and NaN light nothing.
    const struct
    {
        float level;
        int lit;
    } cases[] {
        { 3.0f, 18 },
        { 0.0f, 18 },
        { infinity, 18 },
        { -1.0f, 18 }, // 17.625
        { -3.0f, 17 },
        { -4.0f, 16 },  // 16.5
        { -12.0f, 14 }, // 13.5
        { -36.0f, 4 },  // 4.5
        { -44.0f, 2 },  // 1.5
        { -46.0f, 1 },
        { -47.0f, 0 },
        { -48.0f, 0 },
        { -48.01f, 0 },
        { -100.0f, 0 },
        { -infinity, 0 },
        { nan, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LevelMeter::litSegmentCount (c.level), c.lit) << "level " << c.level;
}

TEST_F (MeterFixture, LitSegmentsAreTelemetryBelowTheTopTwoAndVermilionAtTheTop)
{
    const float levels[] { 3.0f, 0.0f, -1.0f, -3.0f, -4.0f, -12.0f, -36.0f, -44.0f, -46.0f, -47.0f, -100.0f };

    for (const float level : levels)
    {
        SCOPED_TRACE (juce::String ("level ") + juce::String (level));
        const int lit = LevelMeter::litSegmentCount (level);

        // The right bar stays at the floor, so each bar reads its own level.
        const auto image = paint (level, -100.0f, true);

        for (int i = 0; i < LevelMeter::numSegments; ++i)
        {
            // Segments 16 and 17 are the top two and are drawn in copper when lit; lower lit
            // segments use palette::meter.
            const auto expected = i >= lit ? unlitSegment : (i >= 16 ? palette::copper : palette::meter);
            const auto left = segmentCentre (42.0f, i);
            const auto right = segmentCentre (73.0f, i);

            EXPECT_EQ (image.getPixelAt (left.x, left.y).getARGB(), expected.getARGB()) << "segment " << i;
            EXPECT_EQ (image.getPixelAt (right.x, right.y).getARGB(), unlitSegment.getARGB()) << "segment " << i;
        }
    }
}

TEST_F (MeterFixture, ScaleSideDecidesWhereBarsLabelsAndTicksGo)
{
    struct Case
    {
        const char* name;
        bool scaleOnLeft;
        float leftBarX, rightBarX, emptyBarX;
        juce::Rectangle<int> labels, otherSide;
        int tickX;
    };

    // In both cases the left bar at 0 dB lights all 18 segments, so its top is copper. The right
    // bar at -12 dB lights 14, so its segment 17 is unlit and its segment 13 is in the meter
    // colour.
    const Case cases[] {
        { "input: scale on the left", true, 42.0f, 73.0f, 1.0f, { 0, 20, 23, 165 }, { 67, 20, 23, 165 }, 29 },
        { "output: scale on the right", false, 1.0f, 32.0f, 42.0f, { 67, 20, 23, 165 }, { 0, 20, 23, 165 }, 61 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = paint (0.0f, -12.0f, c.scaleOnLeft);

        const auto leftTop = segmentCentre (c.leftBarX, 17);
        const auto rightTop = segmentCentre (c.rightBarX, 17);
        const auto rightLit = segmentCentre (c.rightBarX, 13);
        EXPECT_EQ (image.getPixelAt (leftTop.x, leftTop.y).getARGB(), palette::copper.getARGB());
        EXPECT_EQ (image.getPixelAt (rightTop.x, rightTop.y).getARGB(), unlitSegment.getARGB());
        EXPECT_EQ (image.getPixelAt (rightLit.x, rightLit.y).getARGB(), palette::meter.getARGB());

        // emptyBarX is where the left bar sits in the opposite layout, and nothing may be painted
        // there.
        const auto empty = segmentCentre (c.emptyBarX, 10);
        EXPECT_EQ (image.getPixelAt (empty.x, empty.y).getAlpha(), 0);

        const auto isLabelInk = [] (juce::Colour p) { return velmor::test::isStronglyColour (p, palette::secondary, 50); };
        // More than 20 label-ink pixels on the scale side and none on the other side show that the
        // labels moved with the scale.
        EXPECT_GT (velmor::test::countPixels (image, c.labels, isLabelInk), 20);
        EXPECT_EQ (velmor::test::countPixels (image, c.otherSide, isLabelInk), 0);

        // The 0.7-unit tick at -24 dB (unit 102.5) lies inside row 102: 70 % of the scale colour.
        const auto tick = image.getPixelAt (c.tickX, 102);
        EXPECT_TRUE (velmor::test::coloursMatch (tick, palette::secondary.withAlpha (0.7f), 4)) << tick.toDisplayString (true);
        // Row 100, two rows above the tick, must be clear, so the tick is a thin line and not a
        // band.
        EXPECT_EQ (image.getPixelAt (c.tickX, 100).getAlpha(), 0);
    }
}

TEST_F (MeterFixture, ChannelLettersSitAboveTheirBars)
{
    for (const bool scaleOnLeft : { true, false })
    {
        SCOPED_TRACE (scaleOnLeft ? "scale on the left" : "scale on the right");
        const auto image = paint (-100.0f, -100.0f, scaleOnLeft);
        const float leftBarX = scaleOnLeft ? 42.0f : 1.0f;
        const auto isLetterInk = [] (juce::Colour p) { return velmor::test::isStronglyColour (p, palette::text, 30); };

        // The right channel's bar is 31 units right of the left one. Each letter box spans 14 × 18
        // units from the top, and more than five ink pixels in it show that a letter was drawn.
        for (const float barX : { leftBarX, leftBarX + 31.0f })
            EXPECT_GT (velmor::test::countPixels (image, { static_cast<int> (barX), 0, 14, 18 }, isLetterInk), 5) << barX;
    }
}

TEST_F (MeterFixture, PaintsInMeterUnitsScaledToItsBounds)
{
    // Twice the design size: every segment lands at twice its unit position.
    const auto image = paint (-3.0f, -100.0f, true, 180, 386);

    for (int i = 0; i < LevelMeter::numSegments; ++i)
    {
        const auto centre = segmentCentre (42.0f, i);
        // -3 dB lights 17 segments, so segments 0 to 15 are in the meter colour, 16 is copper and
        // 17 is unlit.
        const auto expected = i >= 17 ? unlitSegment : (i == 16 ? palette::copper : palette::meter);
        // Doubled probe coordinates hit the same segments only if the meter scales its whole unit
        // layout to its bounds.
        EXPECT_EQ (image.getPixelAt (centre.x * 2, centre.y * 2).getARGB(), expected.getARGB()) << "segment " << i;
    }
}

TEST_F (MeterFixture, MeterIgnoresTheMouseAndIsHiddenFromAccessibility)
{
    LevelMeter meter (lookAndFeel, leftLevel, rightLevel, true);
    // Both flags start true, so false results show that the call overwrote them.
    bool clicks = true, childClicks = true;
    meter.getInterceptsMouseClicks (clicks, childClicks);

    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_FALSE (meter.isAccessible());
    EXPECT_FALSE (meter.isOpaque());
}
