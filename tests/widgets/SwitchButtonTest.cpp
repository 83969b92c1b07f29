#include "WidgetFixture.h"

#include "editor/EditorPalette.h"
#include "editor/widgets/SwitchButtons.h"
#include "SwitchProbes.h"
#include "WidgetPixels.h"

using velmor::test::coloursMatch;
using velmor::test::isStronglyColour;
using velmor::test::mouseEventAt;
using velmor::test::paintComponent;

namespace
{
using Editor = VelmorDelayAudioProcessorEditor;

/** The three switches at the sizes the window gives them at its design size. */
class SwitchTest : public velmor::test::WidgetTest
{
protected:
    SwitchTest()
    {
        bypass.setBounds (0, 0, 120, 30);
        sync.setBounds (0, 0, 84, 29);
        advanced.setBounds (0, 0, 140, 30);

        for (auto* button : buttons())
            button->setVisible (true);
    }

    std::array<juce::Button*, 3> buttons() { return { &bypass, &sync, &advanced }; }

    // Through Component, where JUCE delivers mouse and key events (Button hides its handlers).
    static void click (juce::Component& button)
    {
        button.mouseDown (mouseEventAt (button, { 10.0f, 10.0f }));
        button.mouseUp (mouseEventAt (button, { 10.0f, 10.0f }));
    }

    static void pressReturn (juce::Component& button)
    {
        EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        velmor::test::dispatchPendingMessages();
    }

    static juce::Image paintInState (juce::Button& button, juce::Button::ButtonState state, float scale = 1.0f)
    {
        button.setState (state);
        return paintComponent (button, scale);
    }

    Editor::BypassButton bypass { lookAndFeel };
    Editor::SyncButton sync { lookAndFeel };
    Editor::AdvancedButton advanced { lookAndFeel };
};

// Sync track at 84 x 29: (1, 1, 82, 27), knob diameter 19.98, top 4.51; left edge 5 when off,
// 59.02 when on. These pixels lie wholly inside the knob or wholly on the bare track.
constexpr int syncRow = 14;
constexpr int syncKnobOffColumn = 14;
constexpr int syncKnobOnColumn = 68;
constexpr int syncTrackColumn = 40;
} // namespace

TEST_F (SwitchTest, EachSwitchHasItsNameTitleTooltipAndTakesKeyboardFocus)
{
    struct Case
    {
        juce::Button* button;
        const char* name;
        const char* title;
        const char* tooltip;
        const char* buttonText;
    };

    const Case cases[] {
        { &bypass, "Bypass", "Bypass delay processing", "Bypass the delay while preserving a click-free transition", "" },
        { &sync, "Tempo sync", "Tempo sync", "Lock delay time to the host tempo", "" },
        { &advanced, "Advanced controls", "Advanced controls", "Show stereo width, output level, and tempo sync controls", "Advanced controls" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.button->getName(), c.name);
        EXPECT_EQ (c.button->getTitle(), c.title);
        EXPECT_EQ (c.button->getTooltip(), c.tooltip);
        EXPECT_EQ (c.button->getButtonText(), c.buttonText);
        EXPECT_TRUE (c.button->getWantsKeyboardFocus());
        EXPECT_TRUE (c.button->isAccessible());
        EXPECT_FALSE (c.button->getToggleState());
    }

    EXPECT_TRUE (bypass.getClickingTogglesState());
    EXPECT_TRUE (sync.getClickingTogglesState());
    EXPECT_FALSE (advanced.getClickingTogglesState());
    EXPECT_FALSE (advanced.isOpen());
}

TEST_F (SwitchTest, TogglesSwitchOnEachClickAndOnReturn)
{
    for (auto* toggle : { static_cast<juce::Button*> (&bypass), static_cast<juce::Button*> (&sync) })
    {
        SCOPED_TRACE (toggle->getName());
        int clicks = 0;
        toggle->onClick = [&clicks] { ++clicks; };

        click (*toggle);
        EXPECT_TRUE (toggle->getToggleState());
        click (*toggle);
        EXPECT_FALSE (toggle->getToggleState());

        pressReturn (*toggle);
        EXPECT_TRUE (toggle->getToggleState());
        pressReturn (*toggle);
        EXPECT_FALSE (toggle->getToggleState());

        EXPECT_EQ (clicks, 4);
    }
}

TEST_F (SwitchTest, AdvancedButtonFiresOnClickButLeavesItsOpenStateToTheEditor)
{
    int clicks = 0;
    advanced.onClick = [&clicks] { ++clicks; };

    click (advanced);
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (advanced.isOpen());
    EXPECT_FALSE (advanced.getToggleState());

    pressReturn (advanced);
    EXPECT_EQ (clicks, 2);
    EXPECT_FALSE (advanced.isOpen());

    // What the editor does in response; showing the panel must not echo back as a click.
    for (const bool open : { true, true, false, false })
    {
        advanced.setOpen (open);
        EXPECT_EQ (advanced.isOpen(), open);
    }

    velmor::test::dispatchPendingMessages();
    EXPECT_EQ (clicks, 2);
}

TEST_F (SwitchTest, BypassDotIsVermilionWhenOnAndMutedWhenOff)
{
    // The dot is the 10 x 10 box at (w - 14, h / 2 - 5): centre (111, 15) on a 120 x 30 button.
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        bypass.setToggleState (on, juce::dontSendNotification);
        const auto image = paintComponent (bypass);

        EXPECT_TRUE (coloursMatch (image.getPixelAt (111, 15), on ? palette::copper : palette::secondary));
        EXPECT_TRUE (coloursMatch (image.getPixelAt (110, 14), on ? palette::copper : palette::secondary));
    }

    // An odd height truncates the half: 31 high keeps the dot at y 10 to 20, as for 30, rather
    // than half a pixel lower. Four times magnified that is rows 40 to 79.
    bypass.setSize (120, 31);
    bypass.setToggleState (true, juce::dontSendNotification);
    const auto odd = paintComponent (bypass, 4.0f);
    EXPECT_TRUE (coloursMatch (odd.getPixelAt (444, 41), palette::copper));
    EXPECT_EQ (odd.getPixelAt (444, 81).getAlpha(), 0);
}

TEST_F (SwitchTest, OnlyTheMutedBypassDotWearsAnInkRing)
{
    // Four times magnified, the ring's outer half (radius 5 to 5.5) covers rows 38 and 39 above
    // the dot's centre (444, 60); nothing else is drawn there.
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        bypass.setToggleState (on, juce::dontSendNotification);
        const auto image = paintComponent (bypass, 4.0f);
        const auto ringPixel = image.getPixelAt (444, 39);

        if (on)
            EXPECT_EQ (ringPixel.getAlpha(), 0);
        else
            EXPECT_TRUE (coloursMatch (ringPixel, palette::text.withAlpha (0.5f), 3)) << ringPixel.toDisplayString (true);
    }
}

TEST_F (SwitchTest, HoverAndPressShadeTheBypassAndAdvancedButtons)
{
    struct Case
    {
        juce::Button* button;
        juce::Button::ButtonState state;
        float alpha;
    };

    const Case cases[] {
        { &bypass, juce::Button::buttonNormal, 0.0f },
        { &bypass, juce::Button::buttonOver, 0.30f },
        { &bypass, juce::Button::buttonDown, 0.55f },
        { &advanced, juce::Button::buttonNormal, 0.0f },
        { &advanced, juce::Button::buttonOver, 0.25f },
        { &advanced, juce::Button::buttonDown, 0.55f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button->getName() + " state " + juce::String (static_cast<int> (c.state)));
        const auto image = paintInState (*c.button, c.state);

        // Left of the right-aligned label and clear of the rounded corners.
        const auto pixel = image.getPixelAt (5, 15);

        if (c.alpha == 0.0f)
            EXPECT_EQ (pixel.getAlpha(), 0);
        else
            EXPECT_TRUE (coloursMatch (pixel, palette::line.withAlpha (c.alpha), 3)) << pixel.toDisplayString (true);
    }
}

TEST_F (SwitchTest, LabelsAreInkAndRightAlignedBesideTheirMarks)
{
    struct Case
    {
        juce::Button* button;
        int labelRight;
    };

    // The label box ends 25 (bypass) or 24 (advanced) pixels before the right edge.
    for (const auto& c : { Case { &bypass, 95 }, Case { &advanced, 116 } })
    {
        SCOPED_TRACE (c.button->getName());
        const auto image = paintComponent (*c.button);
        const auto ink = velmor::test::columnsMatching (image, { 0, 0, c.labelRight, 30 },
                                                        [] (juce::Colour p) { return isStronglyColour (p, palette::text); });

        ASSERT_FALSE (ink.isEmpty());
        EXPECT_GE (ink.getEnd(), c.labelRight - 3);
        EXPECT_GT (ink.getStart(), 20);

        // Nothing of the label spills into the mark's column.
        const auto beyond = velmor::test::columnsMatching (image, { c.labelRight + 1, 0, 5, 30 },
                                                           [] (juce::Colour p) { return p.getAlpha() > 0; });
        EXPECT_TRUE (beyond.isEmpty());
    }
}

TEST_F (SwitchTest, SyncTrackIsCobaltWhenOnAndCanvasWhenOff)
{
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        sync.setToggleState (on, juce::dontSendNotification);

        const auto image = paintComponent (sync);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (syncTrackColumn, syncRow), on ? palette::tealFill : palette::ivoryShade));

        // The knob sits at the left end when off, the right end when on; the other end is track.
        const int knobColumn = on ? syncKnobOnColumn : syncKnobOffColumn;
        const int emptyColumn = on ? syncKnobOffColumn : syncKnobOnColumn;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (knobColumn, syncRow), palette::ivoryLight));
        EXPECT_TRUE (coloursMatch (image.getPixelAt (emptyColumn, syncRow), on ? palette::tealFill : palette::ivoryShade));

        // Magnified four times, the 1-pixel outline on the track's top edge (y 0.5 to 1.5)
        // covers rows 2 to 5 whole.
        const auto magnified = paintComponent (sync, 4.0f);
        EXPECT_TRUE (coloursMatch (magnified.getPixelAt (4 * syncTrackColumn, 3), on ? palette::teal : palette::line));
        EXPECT_EQ (magnified.getPixelAt (4 * syncTrackColumn, 1).getAlpha(), 0);
    }
}

TEST_F (SwitchTest, PressedSyncKnobIsTranslucent)
{
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        sync.setToggleState (on, juce::dontSendNotification);
        const auto track = on ? palette::tealFill : palette::ivoryShade;
        const int knobColumn = on ? syncKnobOnColumn : syncKnobOffColumn;

        const auto image = paintInState (sync, juce::Button::buttonDown);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (knobColumn, syncRow), track.overlaidWith (palette::ivoryLight.withAlpha (0.75f)), 3));
    }
}

TEST_F (SwitchTest, HoveredSyncGetsAWhiteRingInsideTheTrackAndNoFill)
{
    sync.setToggleState (true, juce::dontSendNotification);
    const auto normal = paintInState (sync, juce::Button::buttonNormal, 4.0f);
    const auto hovered = paintInState (sync, juce::Button::buttonOver, 4.0f);

    // The ring follows the track 2 pixels inside it: y 2.5 to 3.5, rows 10 to 13 magnified.
    const int x = 4 * syncTrackColumn;
    EXPECT_TRUE (coloursMatch (normal.getPixelAt (x, 12), palette::tealFill));
    EXPECT_TRUE (coloursMatch (hovered.getPixelAt (x, 12), palette::tealFill.overlaidWith (juce::Colours::white.withAlpha (0.15f)), 3));

    // Inside the ring the track is untouched.
    EXPECT_EQ (normal.getPixelAt (x, 4 * syncRow), hovered.getPixelAt (x, 4 * syncRow));
}

TEST_F (SwitchTest, AdvancedChevronPointsDownWhenClosedAndUpWhenOpen)
{
    // On 140 x 30 the chevron is centred at (128, 15), 10 wide and 5 high. Four times
    // magnified, these pixels lie wholly within the 1.8-thick stroke near its tip when it
    // points down (lower) or up (upper), and well clear of the other shape.
    const juce::Point<int> lowerTip { 511, 67 }, upperTip { 511, 52 };

    for (const bool open : { false, true })
    {
        SCOPED_TRACE (open ? "open" : "closed");
        advanced.setOpen (open);
        const auto image = paintComponent (advanced, 4.0f);

        const auto tip = open ? upperTip : lowerTip;
        const auto away = open ? lowerTip : upperTip;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (tip.x, tip.y), palette::text));
        EXPECT_EQ (image.getPixelAt (away.x, away.y).getAlpha(), 0);
    }
}
