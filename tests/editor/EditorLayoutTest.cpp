#include "EditorFixture.h"

#include <cmath>

using velmor::test::EditorTest;

namespace
{
struct ExpectedBounds
{
    int width;
    int routing;
    const char* member;
    juce::Rectangle<int> bounds;
};

// The design values at 1280, then the worked cases at the two limits, where rounding each value
// on its own (halves to even) decides the pixel.
const ExpectedBounds layoutCases[] {
    { 1280, 0, "presetSelector", { 444, 19, 393, 50 } },
    { 1280, 0, "abSelector", { 922, 21, 101, 47 } },
    { 1280, 0, "copyButton", { 1034, 24, 105, 40 } },
    { 1280, 0, "bypassButton", { 1150, 24, 93, 38 } },
    { 1280, 0, "inputMeter", { 28, 190, 90, 193 } },
    { 1280, 0, "outputMeter", { 1162, 190, 90, 193 } },
    { 1280, 0, "feedbackSlider", { 190, 198, 174, 174 } },
    { 1280, 0, "delayMsSlider", { 501, 143, 278, 270 } },
    { 1280, 0, "divisionSlider", { 501, 143, 278, 270 } },
    { 1280, 0, "rightDelayMsSlider", {} },
    { 1280, 0, "rightDivisionSlider", {} },
    { 1280, 0, "leftTimeReadout", { 554, 194, 172, 172 } },
    { 1280, 0, "rightTimeReadout", {} },
    { 1280, 0, "mixSlider", { 910, 198, 174, 174 } },
    { 1280, 0, "highPassSlider", { 328, 556, 88, 88 } },
    { 1280, 0, "lowPassSlider", { 460, 556, 88, 88 } },
    { 1280, 0, "modRateSlider", { 606, 556, 88, 88 } },
    { 1280, 0, "modDepthSlider", { 735, 556, 88, 88 } },
    { 1280, 0, "duckSlider", { 885, 556, 88, 88 } },
    { 1280, 0, "characterAmountSlider", { 112, 546, 78, 78 } },
    { 1280, 0, "characterSelector", { 39, 651, 227, 40 } },
    { 1280, 0, "routingSelector", { 1025, 598, 215, 48 } },
    { 1280, 0, "tapButton", { 589, 422, 101, 42 } },
    { 1280, 0, "syncButton", { 705, 435, 84, 29 } },
    { 1280, 0, "advancedButton", { 563, 739, 137, 42 } },
    { 1280, 0, "advancedPanel", { 20, 504, 1240, 215 } },
    { 1280, 1, "delayMsSlider", { 474, 165, 178, 178 } },
    { 1280, 1, "divisionSlider", { 474, 165, 178, 178 } },
    { 1280, 1, "rightDelayMsSlider", { 628, 165, 178, 178 } },
    { 1280, 1, "rightDivisionSlider", { 628, 165, 178, 178 } },
    { 1280, 1, "leftTimeReadout", { 507, 198, 112, 112 } },
    { 1280, 1, "rightTimeReadout", { 661, 198, 112, 112 } },
    { 1280, 2, "delayMsSlider", { 501, 143, 278, 270 } },
    { 1280, 2, "rightTimeReadout", {} },
    { 1024, 0, "presetSelector", { 355, 15, 314, 40 } },
    { 1024, 0, "advancedPanel", { 16, 403, 992, 172 } },
    { 1024, 0, "delayMsSlider", { 401, 114, 222, 216 } },
    { 1024, 1, "rightDelayMsSlider", { 502, 132, 142, 142 } },
    { 1024, 1, "rightTimeReadout", { 529, 158, 90, 90 } },
    { 1600, 0, "presetSelector", { 555, 24, 491, 62 } },
    { 1600, 0, "abSelector", { 1152, 26, 126, 59 } },
    { 1600, 1, "delayMsSlider", { 592, 206, 222, 222 } },
    { 1600, 1, "leftTimeReadout", { 634, 248, 140, 140 } },
};
} // namespace

TEST_F (EditorTest, EveryChildSitsAtItsScaledDesignPlaceInBothArrangements)
{
    auto& window = open();

    for (const auto& c : layoutCases)
    {
        setPlain ("routing", static_cast<float> (c.routing));
        window.setSize (c.width, juce::roundToInt (static_cast<float> (c.width) * 797.0f / 1280.0f));
        window.resized();

        EXPECT_EQ (widget (c.member).getBounds(), c.bounds) << c.member << " at width " << c.width << ", routing " << c.routing;
    }
}

TEST_F (EditorTest, WindowOpensAtDesignSizeAndResizesOnlyWithinLimitsAtTheFixedRatio)
{
    auto& window = open();

    EXPECT_EQ (window.getWidth(), 1280);
    EXPECT_EQ (window.getHeight(), 797);
    EXPECT_TRUE (window.isResizable());

    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1024);
    EXPECT_EQ (constrainer->getMinimumHeight(), 638);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 996);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 1.606022596359253);

    const struct
    {
        juce::Rectangle<int> asked;
        int expectedWidth;
    } requests[] { { { 0, 0, 800, 500 }, 1024 }, { { 0, 0, 2400, 1500 }, 1600 }, { { 0, 0, 1400, 872 }, 1400 } };

    for (const auto& r : requests)
    {
        auto bounds = r.asked;
        constrainer->checkBounds (bounds, window.getBounds(), { 0, 0, 4000, 4000 }, false, false, true, true);
        EXPECT_NEAR (bounds.getWidth(), r.expectedWidth, 2) << r.asked.toString();
        EXPECT_NEAR (static_cast<double> (bounds.getWidth()) / bounds.getHeight(), 1280.0 / 797.0, 0.003) << r.asked.toString();
    }
}
