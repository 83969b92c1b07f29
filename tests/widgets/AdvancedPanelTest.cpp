#include "WidgetFixture.h"

#include "editor/EditorPalette.h"
#include "editor/widgets/AdvancedPanel.h"
#include "SwitchProbes.h"
#include "WidgetPixels.h"

#include <memory>
#include <utility>

using velmor::test::coloursMatch;
using velmor::test::columnsMatching;
using velmor::test::paintComponent;

namespace
{
using Editor = VelmorDelayAudioProcessorEditor;

/** The two knobs, owned outside the panel as the editor owns them, and the panel at its design
    size. */
class AdvancedPanelTest : public velmor::test::WidgetTest
{
protected:
    AdvancedPanelTest()
    {
        widthKnob.setRange (0.0, 2.0);
        widthKnob.setValue (1.0);
        outputGainKnob.setRange (-18.0, 12.0);
        outputGainKnob.setValue (0.0);
        panel->setBounds (0, 0, 1240, 215);
    }

    Editor::RotarySlider widthKnob { lookAndFeel, false, palette::teal };
    Editor::RotarySlider outputGainKnob { lookAndFeel, false, palette::teal };
    std::unique_ptr<Editor::AdvancedPanel> panel = std::make_unique<Editor::AdvancedPanel> (lookAndFeel, widthKnob, outputGainKnob);
};

bool isTealText (juce::Colour pixel)
{
    // Cobalt on the ivory card: strongly blue where the card is warm.
    return pixel.getAlpha() > 200 && int (pixel.getBlue()) - int (pixel.getRed()) > 80;
}

bool isInkText (juce::Colour pixel)
{
    return pixel.getAlpha() > 200 && pixel.getBrightness() < 0.45f;
}

/** The columns that a text covers when drawn as the panel draws it, over the card's colour. */
juce::Range<int> referenceColumns (const juce::Font& font, const juce::String& text, juce::Rectangle<int> box,
                                   juce::Colour colour, const std::function<bool (juce::Colour)>& test)
{
    juce::Image image (juce::Image::ARGB, box.getRight(), box.getBottom(), true);
    juce::Graphics g (image);
    g.fillAll (palette::ivoryShade);
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, box, juce::Justification::centred, true);
    return columnsMatching (image, box, test);
}
} // namespace

TEST (AdvancedPanelValueText, WidthIsAPercentageWithUpToSixSignificantDigits)
{
    struct Case
    {
        double width;
        const char* text;
    };

    const Case cases[] {
        { 0.0, "0 %" },
        { 1.0, "100 %" },
        { 2.0, "200 %" },
        { 0.573, "57.3 %" }, // 57.29999... in binary, shown as typed
        { 0.001, "0.1 %" },  // one step of the parameter
        { 1.999, "199.9 %" },
        { 1.2345678, "123.457 %" }, // six significant digits, rounded, never to an integer
        { 0.005, "0.5 %" },
        { -0.0, "0 %" },   // no negative zero
        { 1.0e-9, "0 %" }, // a residue next to zero is not shown as "1e-07 %"
    };

    for (const auto& c : cases)
        EXPECT_EQ (velmor::ui::formatWidthPercentage (c.width), c.text) << "width " << c.width;
}

TEST (AdvancedPanelValueText, OutputGainIsDecibelsWithOneDecimal)
{
    struct Case
    {
        double decibels;
        const char* text;
    };

    const Case cases[] {
        { 0.0, "0.0 dB" },
        { -18.0, "-18.0 dB" },
        { 12.0, "12.0 dB" },
        { -0.1, "-0.1 dB" },
        { 0.1, "0.1 dB" },
        { 3.25, "3.2 dB" }, // an exact tie goes to the even digit
        { 3.26, "3.3 dB" },
        { -17.95, "-17.9 dB" }, // also just below, in magnitude
        { -0.0, "0.0 dB" },     // unity gain never reads "-0.0 dB"
        { -0.04, "0.0 dB" },
        { 0.04, "0.0 dB" },
        { -0.05, "-0.1 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (velmor::ui::formatOutputGainDecibels (c.decibels), c.text) << "gain " << c.decibels;
}

TEST_F (AdvancedPanelTest, ShowsBothKnobsAsChildrenWithoutOwningThem)
{
    ASSERT_EQ (panel->getNumChildComponents(), 2);
    EXPECT_EQ (panel->getChildComponent (0), &widthKnob);
    EXPECT_EQ (panel->getChildComponent (1), &outputGainKnob);
    EXPECT_TRUE (widthKnob.isVisible());
    EXPECT_TRUE (outputGainKnob.isVisible());

    EXPECT_EQ (panel->getName(), "Advanced delay controls");
    EXPECT_EQ (panel->getTitle(), "Advanced delay controls");
    EXPECT_TRUE (panel->isAccessible());
    EXPECT_FALSE (panel->getWantsKeyboardFocus());

    // The knobs belong to the editor and outlive the panel.
    panel.reset();
    EXPECT_EQ (widthKnob.getParentComponent(), nullptr);
    EXPECT_EQ (outputGainKnob.getParentComponent(), nullptr);
    EXPECT_EQ (widthKnob.getValue(), 1.0);
}

TEST_F (AdvancedPanelTest, KnobSizeAndPlaceFollowThePanelSize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> widthBounds, outputGainBounds;
    };

    const Case cases[] {
        { 1240, 60, { 289, 24, 42, 42 }, { 909, 24, 42, 42 } }, // too short: the knobs overflow
        { 1240, 91, { 289, 24, 42, 42 }, { 909, 24, 42, 42 } },
        { 1240, 92, { 289, 25, 42, 42 }, { 909, 25, 42, 42 } }, // the knob starts growing
        { 1240, 120, { 275, 25, 70, 70 }, { 895, 25, 70, 70 } },
        { 1240, 138, { 266, 25, 88, 88 }, { 886, 25, 88, 88 } }, // full size
        { 1240, 139, { 266, 25, 88, 88 }, { 886, 25, 88, 88 } }, // (139 - 88) / 2 truncates
        { 1240, 215, { 266, 63, 88, 88 }, { 886, 63, 88, 88 } }, // design size
        { 1240, 269, { 266, 90, 88, 88 }, { 886, 90, 88, 88 } },
        { 1243, 215, { 266, 63, 88, 88 }, { 887, 63, 88, 88 } }, // quarter and half truncate apart
        { 600, 172, { 106, 42, 88, 88 }, { 406, 42, 88, 88 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        panel->setBounds (0, 0, c.width, c.height);
        EXPECT_EQ (widthKnob.getBounds(), c.widthBounds);
        EXPECT_EQ (outputGainKnob.getBounds(), c.outputGainBounds);
    }
}

TEST_F (AdvancedPanelTest, PaintsALightCardWithShadowOutlineAndDivider)
{
    const auto image = paintComponent (*panel);

    // The corners outside the rounded card stay clear.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1239, 214).getAlpha(), 0);

    // Card: surface at the top fading to canvas at the bottom (between the knobs and texts).
    EXPECT_TRUE (coloursMatch (image.getPixelAt (150, 5), palette::ivoryLight, 3));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (150, 209), palette::ivoryShade, 3));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (150, 108), palette::ivoryLight.interpolatedWith (palette::ivoryShade, 0.5f), 3));

    // The shadow shows below the card only: 3 pixels down, black at 0.13.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (600, 212), juce::Colours::black.withAlpha (0.13f), 3));

    // Divider: a whole-pixel column at x 620 from y 20 up to 197.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (620, 20), palette::line));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (620, 100), palette::line));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (620, 196), palette::line));
    EXPECT_FALSE (coloursMatch (image.getPixelAt (620, 19), palette::line));
    EXPECT_FALSE (coloursMatch (image.getPixelAt (620, 197), palette::line));

    // The knobs are drawn as children: the dark knob body around each knob's centre.
    EXPECT_LT (image.getPixelAt (310, 107).getBrightness(), 0.3f);
    EXPECT_LT (image.getPixelAt (930, 107).getBrightness(), 0.3f);
}

TEST_F (AdvancedPanelTest, HeadingsAreCentredInkAboveEachHalf)
{
    const auto image = paintComponent (*panel);
    const auto font = lookAndFeel.semibold (16.0f).withExtraKerningFactor (0.05f);

    struct Case
    {
        const char* heading;
        juce::Rectangle<int> box;
    };

    for (const auto& c : { Case { "WIDTH", { 0, 6, 620, 21 } }, Case { "OUTPUT", { 620, 6, 620, 21 } } })
    {
        SCOPED_TRACE (c.heading);
        const auto drawn = columnsMatching (image, c.box, isInkText);
        const auto expected = referenceColumns (font, c.heading, c.box, palette::text, isInkText);

        ASSERT_FALSE (drawn.isEmpty());
        EXPECT_NEAR (drawn.getStart(), expected.getStart(), 1);
        EXPECT_NEAR (drawn.getEnd(), expected.getEnd(), 1);
    }
}

TEST_F (AdvancedPanelTest, ValueTextsFollowTheKnobsAtEachPaint)
{
    const auto font = lookAndFeel.regular (14.0f);
    const juce::Rectangle<int> widthBox { 0, 187, 620, 19 }, outputGainBox { 620, 187, 620, 19 };

    struct Case
    {
        double width, outputGain;
        const char* widthText;
        const char* outputGainText;
    };

    const Case cases[] {
        { 1.0, 0.0, "100 %", "0.0 dB" },
        { 0.573, -18.0, "57.3 %", "-18.0 dB" },
        { 0.0, 12.0, "0 %", "12.0 dB" },
        { 2.0, -0.1, "200 %", "-0.1 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.widthText) + ", " + c.outputGainText);

        // The panel does not listen to the knobs: the next paint simply reads them.
        widthKnob.setValue (c.width, juce::dontSendNotification);
        outputGainKnob.setValue (c.outputGain, juce::dontSendNotification);
        const auto image = paintComponent (*panel);

        for (const auto& [box, text] : { std::pair { widthBox, c.widthText }, std::pair { outputGainBox, c.outputGainText } })
        {
            SCOPED_TRACE (text);
            const auto drawn = columnsMatching (image, box, isTealText);
            const auto expected = referenceColumns (font, text, box, palette::teal, isTealText);

            ASSERT_FALSE (drawn.isEmpty());
            EXPECT_NEAR (drawn.getStart(), expected.getStart(), 1);
            EXPECT_NEAR (drawn.getEnd(), expected.getEnd(), 1);
        }
    }
}

TEST_F (AdvancedPanelTest, OddWidthKeepsTheDividerOnTheTruncatedMiddle)
{
    panel->setBounds (0, 0, 1241, 215);
    const auto image = paintComponent (*panel);

    EXPECT_TRUE (coloursMatch (image.getPixelAt (620, 100), palette::line));
    EXPECT_FALSE (coloursMatch (image.getPixelAt (621, 100), palette::line));
}
