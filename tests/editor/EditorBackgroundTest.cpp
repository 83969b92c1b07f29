#include "EditorFixture.h"

#include "editor/EditorText.h"

using velmor::test::EditorTest;

TEST (EditorText, FrequenciesReadInHertzThenTenthsOfKilohertzThenWholeKilohertz)
{
    const struct
    {
        double hz;
        const char* text;
    } cases[] {
        { 120.0, "120 Hz" },
        { 999.6, "1000 Hz" },
        { 1000.0, "1.0 kHz" },
        { 8000.0, "8.0 kHz" },
        { 9999.0, "10.0 kHz" },
        { 10000.0, "10 kHz" },
        { 12500.0, "12.5 kHz" },
        { 20000.0, "20 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (velmor::ui::frequencyText (c.hz), c.text) << c.hz;
}

TEST (EditorText, PercentagesRoundToTheNearestWholePercentAndExactHalvesToEven)
{
    // Rounded, not cut; a value that is exactly half a percent off goes to the even neighbour.
    const struct
    {
        double value;
        const char* text;
    } cases[] {
        { 0.38, "38 %" },
        { 0.386, "39 %" },  // up, not cut
        { 0.999, "100 %" }, // up, not cut
        { 0.004, "0 %" },
        { 0.625, "62 %" }, // a half: to the even neighbour
        { 0.875, "88 %" }, // a half: to the even neighbour
        { 1.4, "140 %" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (velmor::ui::percentageText (c.value), c.text) << c.value;
}

TEST_F (EditorTest, BackgroundPaintsTheWholeWindowAtEverySize)
{
    auto& window = open();

    for (const int width : { 1024, 1280, 1600 })
    {
        window.setSize (width, juce::roundToInt (static_cast<float> (width) * 797.0f / 1280.0f));

        for (const bool advanced : { false, true })
        {
            if (Probe::advancedVisible (window) != advanced)
                Probe::advancedButton (window).onClick();

            juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
            juce::Graphics g (image);
            window.paint (g);

            // An opaque window must cover every pixel, corners included.
            for (const auto& corner : { juce::Point<int> (0, 0), juce::Point<int> (image.getWidth() - 1, image.getHeight() - 1),
                                        juce::Point<int> (image.getWidth() / 2, image.getHeight() / 2) })
                EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 255) << width << " " << corner.toString();
        }
    }
}
