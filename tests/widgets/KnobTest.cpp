/*
 * Checks the rotary knob widget: its slider style, sweep angles, drag sensitivity and keyboard
 * focus, and the hero and accent properties it stores for the look-and-feel to read. It also
 * checks that the knob installs the shared look-and-feel and clears it on destruction in time for
 * its children to see the change. Painting goes through the look-and-feel: one pixel of the value
 * arc is probed, and accent pixels are counted at the minimum value.
 */
#include "WidgetFixture.h"

#include "editor/EditorPalette.h"
#include "editor/widgets/RotarySlider.h"
#include "WidgetPixels.h"

#include <memory>

using velmor::test::WidgetTest;
using RotarySlider = VelmorDelayAudioProcessorEditor::RotarySlider;

namespace
{
/** A child that notes which look-and-feel it inherited each time its parent's changes. */
struct LookAndFeelWitness : juce::Component
{
    // JUCE calls this whenever the look-and-feel in force changes, including when a parent's is
    // set or cleared. It records that a change happened and which look-and-feel was then in force.
    void lookAndFeelChanged() override
    {
        sawChange = true;
        lastSeen = &getLookAndFeel();
    }

    bool sawChange = false;
    juce::LookAndFeel* lastSeen = nullptr;
};
} // namespace

TEST_F (WidgetTest, KnobIsARotaryDragKnobWithoutATextBox)
{
    for (const bool hero : { false, true })
    {
        SCOPED_TRACE (hero ? "hero" : "normal");
        RotarySlider knob (lookAndFeel, hero, palette::copper);

        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (knob.isTextBoxEditable());
        EXPECT_EQ (knob.getTextBoxWidth(), 0);
        EXPECT_EQ (knob.getTextBoxHeight(), 0);

        // 1.22 pi to 2.78 pi: a 280.8 degree sweep with its gap centred at the bottom.
        const auto rotary = knob.getRotaryParameters();
        // Both the exact products and their radian values are checked, so the angles must be
        // stored in radians.
        EXPECT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.22f);
        EXPECT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.78f);
        EXPECT_NEAR (rotary.startAngleRadians, 3.8327432f, 1.0e-6f);
        EXPECT_NEAR (rotary.endAngleRadians, 8.733627f, 1.0e-6f);
        EXPECT_TRUE (rotary.stopAtEnd);

        EXPECT_TRUE (knob.getWantsKeyboardFocus());
    }
}

TEST_F (WidgetTest, HeroKnobNeedsA360PixelDragAndOthers220)
{
    // JUCE's drag sensitivity is the pixel distance of a drag across the whole range, so the hero
    // knob turns more finely than the others.
    EXPECT_EQ (RotarySlider (lookAndFeel, true, palette::copper).getMouseDragSensitivity(), 360);
    EXPECT_EQ (RotarySlider (lookAndFeel, false, palette::copper).getMouseDragSensitivity(), 220);
}

TEST_F (WidgetTest, KnobStoresHeroAndAccentAsPropertiesForTheLookAndFeel)
{
    struct Case
    {
        const char* name;
        bool hero;
        juce::Colour accent;
    };

    // Opaque colours have ARGB values above 2^31; the property keeps them positive.
    const Case cases[] {
        { "hero vermilion", true, palette::copper },
        { "normal cobalt", false, palette::teal },
        { "translucent white", false, juce::Colours::white.withAlpha (0.5f) },
        { "transparent black", false, juce::Colours::transparentBlack },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RotarySlider knob (lookAndFeel, c.hero, c.accent);
        const auto& properties = knob.getProperties();

        // The transparent black case stores an ARGB of zero, and the key must still be present.
        ASSERT_TRUE (properties.contains ("hero"));
        EXPECT_TRUE (properties["hero"].isBool());
        EXPECT_EQ (static_cast<bool> (properties["hero"]), c.hero);

        ASSERT_TRUE (properties.contains ("accent"));
        EXPECT_TRUE (properties["accent"].isInt64());
        EXPECT_EQ (static_cast<juce::int64> (properties["accent"]), static_cast<juce::int64> (c.accent.getARGB()));
        EXPECT_GE (static_cast<juce::int64> (properties["accent"]), 0);
    }
}

TEST_F (WidgetTest, KnobInstallsTheLookAndFeelAndRemovesItWhenDestroyed)
{
    LookAndFeelWitness witness;
    auto knob = std::make_unique<RotarySlider> (lookAndFeel, false, palette::teal);
    EXPECT_EQ (&knob->getLookAndFeel(), &lookAndFeel);

    knob->addAndMakeVisible (witness);
    EXPECT_EQ (&witness.getLookAndFeel(), &lookAndFeel);

    // Destroys the knob while the witness is still attached as its child.
    knob.reset();

    // The knob let go of the look-and-feel while it was still a knob, before its children left.
    EXPECT_TRUE (witness.sawChange);
    // The witness must end on a different look-and-feel, both at the callback and afterwards, not
    // still on the shared one.
    EXPECT_NE (witness.lastSeen, &lookAndFeel);
    EXPECT_NE (&witness.getLookAndFeel(), &lookAndFeel);
}

TEST_F (WidgetTest, KnobPaintsThroughTheLookAndFeelInItsAccent)
{
    // The value arc's top point on a 174-pixel knob covers pixel (87, 5) fully.
    for (const auto accent : { palette::copper, palette::teal })
    {
        RotarySlider knob (lookAndFeel, false, accent);
        knob.setRange (0.0, 1.0);
        knob.setValue (0.75, juce::dontSendNotification);
        knob.setBounds (0, 0, 174, 174);

        const auto image = velmor::test::paintComponent (knob);
        // At 0.75 the arc runs past the top of the sweep, so this pixel is fully covered and must
        // equal the accent exactly.
        EXPECT_EQ (image.getPixelAt (87, 5).getARGB(), accent.getARGB());

        knob.setValue (0.0, juce::dontSendNotification);
        const auto atMinimum = velmor::test::paintComponent (knob);
        // At 0 the value arc is not drawn, so no pixel anywhere may be strongly the accent colour.
        EXPECT_EQ (velmor::test::countPixels (atMinimum, [accent] (juce::Colour p) { return velmor::test::isStronglyColour (p, accent); }),
                   0);
    }
}
