#include "WidgetFixture.h"

#include "editor/EditorPalette.h"
#include "editor/widgets/TimeReadout.h"
#include "PluginProcessor.h"
#include "WidgetPixels.h"

using velmor::test::WidgetTest;
using TimeReadout = VelmorDelayAudioProcessorEditor::TimeReadout;

namespace
{
/** A processor at 120 BPM (no host tempo) whose parameters a test sets, then prepares so that
    its current delay times follow them. */
struct ReadoutFixture : WidgetTest
{
    void setPlain (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // Writes past the parameter's snapping, as only a raw value can hold in-between numbers.
    void setRaw (const juce::String& id, float rawValue)
    {
        processor.parameters.getRawParameterValue (id)->store (rawValue);
    }

    void prepare()
    {
        processor.prepareToPlay (48000.0, 512);
    }

    juce::Image paint (bool isRight, int size)
    {
        TimeReadout readout (lookAndFeel, processor, isRight);
        readout.setBounds (0, 0, size, size);
        return velmor::test::paintComponent (readout);
    }

    VelmorDelayAudioProcessor processor;
};

int countStrongly (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    return velmor::test::countPixels (image, area, [colour] (juce::Colour p) { return velmor::test::isStronglyColour (p, colour); });
}
} // namespace

TEST_F (ReadoutFixture, SyncedReadoutShowsTheDivisionAndTheEffectiveDelay)
{
    // Defaults: sync on, Stereo, "1/8 D" left and "1/4" right; 375 ms and 500 ms at 120 BPM.
    prepare();

    const auto left = TimeReadout (lookAndFeel, processor, false).getTexts();
    EXPECT_FALSE (left.dual);
    EXPECT_EQ (left.tag, "");
    EXPECT_EQ (left.main, "1/8 D");
    EXPECT_EQ (left.sub, "375 ms");

    const auto right = TimeReadout (lookAndFeel, processor, true).getTexts();
    EXPECT_EQ (right.main, "1/4");
    EXPECT_EQ (right.sub, "500 ms");
}

TEST_F (ReadoutFixture, FreeReadoutShowsTheRoundedMillisecondsWithoutAUnit)
{
    setPlain ("sync", 0.0f);
    setRaw ("delayMs", 374.6f);
    setRaw ("rightDelayMs", 1234.4f);
    prepare();

    const auto left = TimeReadout (lookAndFeel, processor, false).getTexts();
    EXPECT_EQ (left.main, "375");
    EXPECT_EQ (left.sub, "375 ms");

    const auto right = TimeReadout (lookAndFeel, processor, true).getTexts();
    EXPECT_EQ (right.main, "1234");
    EXPECT_EQ (right.sub, "1234 ms");
}

TEST_F (ReadoutFixture, OnlyARoutingValueNearestOneGivesTheDualLayoutWithItsTag)
{
    const struct
    {
        float routing;
        bool dual;
    } cases[] { { 0.0f, false }, { 0.5f, false }, { 0.51f, true }, { 1.0f, true }, { 1.49f, true }, { 1.5f, false }, { 2.0f, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("routing ") + juce::String (c.routing));
        setRaw ("routing", c.routing);

        const auto left = TimeReadout (lookAndFeel, processor, false).getTexts();
        const auto right = TimeReadout (lookAndFeel, processor, true).getTexts();

        EXPECT_EQ (left.dual, c.dual);
        EXPECT_EQ (right.dual, c.dual);
        EXPECT_EQ (left.tag, c.dual ? "L" : "");
        EXPECT_EQ (right.tag, c.dual ? "R" : "");
    }
}

TEST_F (ReadoutFixture, ReadoutFollowsTheProcessorOnEveryPaint)
{
    prepare();
    TimeReadout readout (lookAndFeel, processor, false);
    EXPECT_EQ (readout.getTexts().main, "1/8 D");

    setPlain ("division", 7.0f);
    prepare();
    EXPECT_EQ (readout.getTexts().main, "1/4");
    EXPECT_EQ (readout.getTexts().sub, "500 ms");
}

TEST_F (ReadoutFixture, SingleLayoutPaintsTheMainTextLargeInTheChannelColourAndNoTag)
{
    prepare();

    for (const bool isRight : { false, true })
    {
        SCOPED_TRACE (isRight ? "right" : "left");
        const auto accent = isRight ? palette::teal : palette::copper;
        const auto image = paint (isRight, 172);

        EXPECT_EQ (countStrongly (image, { 0, 12, 172, 18 }, accent), 0);
        EXPECT_GT (countStrongly (image, { 0, 38, 172, 66 }, accent), 100);
        EXPECT_GT (countStrongly (image, { 0, 105, 172, 35 }, palette::ivoryLight), 20);

        // The corners lie outside the dial and show the editor behind it.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (171, 171).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (86, 150).getAlpha(), 255);
    }
}

TEST_F (ReadoutFixture, DualLayoutPaintsTheTagAndSmallerTexts)
{
    setPlain ("routing", static_cast<float> (velmor::Routing::dual));
    prepare();

    for (const bool isRight : { false, true })
    {
        SCOPED_TRACE (isRight ? "right" : "left");
        const auto accent = isRight ? palette::teal : palette::copper;
        const auto other = isRight ? palette::copper : palette::teal;
        const auto image = paint (isRight, 112);

        EXPECT_GT (countStrongly (image, { 0, 12, 112, 16 }, accent), 3);
        EXPECT_GT (countStrongly (image, { 0, 30, 112, 40 }, accent), 50);
        EXPECT_GT (countStrongly (image, { 0, 72, 112, 23 }, palette::ivoryLight), 10);
        EXPECT_EQ (countStrongly (image, image.getBounds(), other), 0);
    }
}

TEST_F (ReadoutFixture, PaintingCopesWithTinyBoundsAndOddValues)
{
    const auto paintsOnlyItsOwnColourInsideItsDial = [this] {
        for (const int size : { 1, 4, 20, 400 })
        {
            for (const bool isRight : { false, true })
            {
                SCOPED_TRACE (juce::String (isRight ? "right, " : "left, ") + juce::String (size));
                const auto accent = isRight ? palette::teal : palette::copper;
                const auto other = isRight ? palette::copper : palette::teal;
                const auto image = paint (isRight, size);

                ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (size, size));
                EXPECT_EQ (countStrongly (image, image.getBounds(), other), 0);

                if (size >= 20) // the dial is round: its corners show what lies behind
                {
                    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
                    EXPECT_EQ (image.getPixelAt (size - 1, size - 1).getAlpha(), 0);
                }

                if (size == 400)
                {
                    EXPECT_GT (countStrongly (image, { 0, 38, size, 66 }, accent), 100);              // the main text
                    EXPECT_GT (countStrongly (image, { 0, 105, size, 35 }, palette::ivoryLight), 20); // the time in ms
                }
            }
        }
    };

    // The ends of the free range: the widest text the readout shows, and the narrowest.
    setPlain ("sync", 0.0f);
    setPlain ("delayMs", 2000.0f);
    setPlain ("rightDelayMs", 1.0f);
    prepare();

    const auto left = TimeReadout (lookAndFeel, processor, false).getTexts();
    EXPECT_EQ (left.main, "2000");
    EXPECT_EQ (left.sub, "2000 ms");

    const auto right = TimeReadout (lookAndFeel, processor, true).getTexts();
    EXPECT_EQ (right.main, "1");
    EXPECT_EQ (right.sub, "1 ms");

    {
        SCOPED_TRACE ("the ends of the range");
        paintsOnlyItsOwnColourInsideItsDial();
    }

    // A raw value beyond the range, wider than any the parameter can hold.
    setRaw ("delayMs", 16000.0f);
    prepare();

    {
        SCOPED_TRACE ("beyond the range");
        paintsOnlyItsOwnColourInsideItsDial();
    }
}

TEST_F (ReadoutFixture, ReadoutIgnoresTheMouseAndIsHiddenFromAccessibility)
{
    TimeReadout readout (lookAndFeel, processor, false);
    bool clicks = true, childClicks = true;
    readout.getInterceptsMouseClicks (clicks, childClicks);

    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_FALSE (readout.isAccessible());
    EXPECT_FALSE (readout.isOpaque());
}
