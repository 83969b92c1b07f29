/*
 * Tests the factory preset strip and its step buttons by calling their handlers directly, with no
 * real mouse or keyboard, and by painting them into images and probing single pixels. The
 * PresetSelectorTest fixture wires the three request callbacks to counters, so each test can check
 * which request fired and how often. It finds children by name through child and button.
 * PresetStepButtonTest paints a lone step button through drawState with explicit highlight, press
 * and focus flags, so each visual state is checked apart from the button's own mouse state.
 */
#include "SelectorProbes.h"
#include "WidgetFixture.h"

#include "editor/EditorPalette.h"
#include "editor/widgets/PresetSelector.h"

#include <stdexcept>

using velmor::test::anyPixelIn;
using velmor::test::closeTo;
using velmor::test::coloursMatch;
using velmor::test::mouseEventAt;
using velmor::test::paintComponent;
using velmor::test::RepaintCounter;
using velmor::ui::PresetStepButton;

namespace
{
using PresetSelector = VelmorDelayAudioProcessorEditor::PresetSelector;

/** The preset strip at its design size, 393 x 50, counting the calls of each callback. */
class PresetSelectorTest : public velmor::test::WidgetTest
{
protected:
    PresetSelectorTest()
    {
        // Setting the bounds here lays out the children before any test runs, so every test starts
        // at the design size unless it resizes.
        selector.setBounds (0, 0, 393, 50);
        selector.onPrevious = [this] { ++previousCalls; };
        selector.onNext = [this] { ++nextCalls; };
        selector.onOpenMenu = [this] { ++menuCalls; };
    }

    // Scans only direct children, in order, so if two share a name the first wins; returns null
    // when none matches.
    juce::Component* child (const juce::String& name)
    {
        for (auto* c : selector.getChildren())
            if (c->getName() == name)
                return c;

        return nullptr;
    }

    // Throws instead of returning null, so a missing child, or one that is not a button, ends the
    // test with a named failure rather than a dereference of null.
    juce::Button& button (const juce::String& name)
    {
        auto* b = dynamic_cast<juce::Button*> (child (name));

        if (b == nullptr)
            throw std::runtime_error (("no button named " + name).toStdString());

        return *b;
    }

    PresetSelector selector { lookAndFeel };
    // Tests that loop over cases reset these before each case, so one case's calls never count
    // toward the next.
    int previousCalls = 0, nextCalls = 0, menuCalls = 0;
};

/** A step button alone, the size it has in the strip. */
class PresetStepButtonTest : public velmor::test::WidgetTest
{
protected:
    // The image is created cleared (the final true), so any pixel with alpha 0 was never touched
    // by drawState; the button's size sets the canvas size.
    static juce::Image draw (PresetStepButton& b, bool highlighted, bool down, bool focused)
    {
        juce::Image image (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
        juce::Graphics g (image);
        b.drawState (g, highlighted, down, focused);
        return image;
    }

    PresetStepButtonTest()
    {
        // Both buttons get the 50 x 50 square they occupy at the strip's design height, so pixel
        // positions here match those in the strip.
        previous.setBounds (0, 0, 50, 50);
        next.setBounds (0, 0, 50, 50);
    }

    // The first colour is the one the chevron is drawn in (ivoryLight in the probes); the second
    // is the base of the focus rectangle, drawn at 0.9 alpha.
    PresetStepButton previous { PresetStepButton::Direction::previous, palette::ivoryLight, palette::teal };
    PresetStepButton next { PresetStepButton::Direction::next, palette::ivoryLight, palette::teal };
};
} // namespace

TEST_F (PresetSelectorTest, IsNamedTitledAndFocusableAndStartsOnTheDefaultName)
{
    EXPECT_EQ (selector.getName(), "Factory preset selector");
    EXPECT_EQ (selector.getTitle(), "Factory preset selector");
    EXPECT_TRUE (selector.isAccessible());
    EXPECT_TRUE (selector.getWantsKeyboardFocus());
    EXPECT_EQ (selector.getPresetName(), "Studio Default");
}

// Child index 2 makes the menu button the last child, which JUCE paints on top of the two step
// buttons and tests for hits first.
TEST_F (PresetSelectorTest, ItsThreeButtonsCarryTheirTitlesAndTooltipsWithTheMenuButtonInFront)
{
    const struct
    {
        const char* name;
        const char* title;
        const char* tooltip;
        int childIndex;
    } cases[] = {
        { "Previous preset", "Previous preset", "Load previous factory preset", 0 },
        { "Next preset", "Next preset", "Load next factory preset", 1 },
        { "Open preset menu", "Open factory preset menu", "Choose a factory preset", 2 },
    };

    // ASSERT stops the test here, so a wrong child count never reaches the lookups below, which
    // would throw.
    ASSERT_EQ (selector.getNumChildComponents(), 3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& b = button (c.name);
        EXPECT_EQ (b.getTitle(), c.title);
        EXPECT_EQ (b.getTooltip(), c.tooltip);
        EXPECT_EQ (selector.getIndexOfChildComponent (&b), c.childIndex);
        EXPECT_TRUE (b.isVisible());
        EXPECT_TRUE (b.getWantsKeyboardFocus());
        EXPECT_TRUE (b.isAccessible());
        EXPECT_FALSE (b.getClickingTogglesState());
    }

    // The menu button carries no text of its own; the preset name is painted by the strip behind
    // it.
    EXPECT_TRUE (button ("Open preset menu").getButtonText().isEmpty());
}

// Layout rule traced from the cases: previous at x 0 and next at width - 50, both 50 wide and full
// height; the menu fills the gap, width max(0, width - 100). At 393 the gap is 50 to 343, 293
// wide; at 80 next starts at 30 and overlaps previous, and the menu clamps to width 0.
TEST_F (PresetSelectorTest, ResizedPutsTheStepButtonsAtTheEndsAndTheMenuButtonBetween)
{
    const struct
    {
        int width, height;
        juce::Rectangle<int> previous, next, menu;
    } cases[] = {
        { 393, 50, { 0, 0, 50, 50 }, { 343, 0, 50, 50 }, { 50, 0, 293, 50 } }, // design size
        { 491, 62, { 0, 0, 50, 62 }, { 441, 0, 50, 62 }, { 50, 0, 391, 62 } }, // widest window
        { 100, 40, { 0, 0, 50, 40 }, { 50, 0, 50, 40 }, { 50, 0, 0, 40 } },
        { 80, 30, { 0, 0, 50, 30 }, { 30, 0, 50, 30 }, { 50, 0, 0, 30 } }, // step buttons overlap
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        selector.setSize (c.width, c.height);
        EXPECT_EQ (button ("Previous preset").getBounds(), c.previous);
        EXPECT_EQ (button ("Next preset").getBounds(), c.next);
        EXPECT_EQ (button ("Open preset menu").getBounds(), c.menu);
    }
}

// A mouseUp on the strip itself opens the menu only for x in [50, width - 50). At 393, x 49 still
// lies on previous and 343 on next, while 50 and 342 are the edges of the band. At 80 wide the
// band would run from 50 to 30, so it is empty and even x 40 misses.
TEST_F (PresetSelectorTest, AMouseUpOpensTheMenuOnlyBetweenTheStepButtons)
{
    const struct
    {
        int width;
        int x;
        bool opens;
    } cases[] = {
        { 393, 0, false }, { 393, 49, false }, { 393, 50, true }, { 393, 196, true }, { 393, 342, true }, { 393, 343, false }, { 393, 392, false }, { 80, 40, false }, { 80, 50, false }, // no band at all below 100 pixels
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " wide, x " + juce::String (c.x));
        selector.setSize (c.width, 50);
        menuCalls = 0;

        // Mid-height y 25 keeps every probe inside the strip vertically, so only x decides the
        // case.
        selector.mouseUp (mouseEventAt (selector, { static_cast<float> (c.x), 25.0f }));

        EXPECT_EQ (menuCalls, c.opens ? 1 : 0);
    }

    EXPECT_EQ (previousCalls + nextCalls, 0);
}

// Only unmodified return and space are consumed and open the menu; with shift or ctrl, or any
// arrow, keyPressed returns false so the key can travel on to the parent.
TEST_F (PresetSelectorTest, ReturnAndSpaceOpenTheMenuWhileOtherKeysPassOn)
{
    const struct
    {
        const char* what;
        juce::KeyPress key;
        bool handled;
    } cases[] = {
        { "return", juce::KeyPress (juce::KeyPress::returnKey), true },
        { "space", juce::KeyPress (juce::KeyPress::spaceKey), true },
        { "shift + return", juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0), false },
        { "ctrl + space", juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { "left", juce::KeyPress (juce::KeyPress::leftKey), false },
        { "right", juce::KeyPress (juce::KeyPress::rightKey), false },
        { "down", juce::KeyPress (juce::KeyPress::downKey), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        menuCalls = 0;
        EXPECT_EQ (selector.keyPressed (c.key), c.handled);
        EXPECT_EQ (menuCalls, c.handled ? 1 : 0);
    }

    EXPECT_EQ (previousCalls + nextCalls, 0);
}

// Calling onClick directly skips mouse handling, so each case checks the wiring alone: each button
// fires exactly its own callback and neither of the others.
TEST_F (PresetSelectorTest, EachButtonReportsItsOwnRequest)
{
    const struct
    {
        const char* name;
        int previous, next, menu;
    } cases[] = {
        { "Previous preset", 1, 0, 0 },
        { "Next preset", 0, 1, 0 },
        { "Open preset menu", 0, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        previousCalls = nextCalls = menuCalls = 0;

        auto& b = button (c.name);
        // ASSERT, so a null handler is never invoked below.
        ASSERT_TRUE (b.onClick != nullptr);
        b.onClick();

        EXPECT_EQ (previousCalls, c.previous);
        EXPECT_EQ (nextCalls, c.next);
        EXPECT_EQ (menuCalls, c.menu);
    }
}

// Nothing is assigned to the callbacks, so the test passes if no trigger throws or crashes; return
// and space must still report themselves handled.
TEST_F (PresetSelectorTest, WithoutCallbacksEveryTriggerDoesNothingAndKeysAreStillConsumed)
{
    PresetSelector unwired { lookAndFeel };
    unwired.setBounds (0, 0, 393, 50);

    EXPECT_TRUE (unwired.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (unwired.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    unwired.mouseUp (mouseEventAt (unwired, { 196.0f, 25.0f }));

    for (auto* c : unwired.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->onClick)
            b->onClick();
}

// RepaintCounter counts repaints of the strip; setting the name the strip already shows, including
// the starting "Studio Default", must cost none.
TEST_F (PresetSelectorTest, SetPresetNameRepaintsOnlyForADifferentName)
{
    RepaintCounter repaints (selector);

    selector.setPresetName ("Studio Default");
    EXPECT_EQ (repaints.count(), 0);

    selector.setPresetName ("Tape Echo");
    EXPECT_EQ (selector.getPresetName(), "Tape Echo");
    EXPECT_EQ (repaints.count(), 1);

    selector.setPresetName ("Tape Echo");
    EXPECT_EQ (repaints.count(), 1);
    EXPECT_EQ (previousCalls + nextCalls + menuCalls, 0);
}

TEST_F (PresetSelectorTest, ThePillShowsTheNameMenuMarkChevronsAndDividersAtTheDesignSize)
{
    const auto image = paintComponent (selector);

    // Body: the gradient runs from (49, 50, 49) at y 1 to (24, 26, 25) at y 49; row 3's centre
    // lies 5 % of the way down.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (200, 3), juce::Colour::fromRGB (48, 49, 48)));

    // The dividers, columns 48 and 344, are lighter than the body beside them and mirror each
    // other.
    EXPECT_GT (image.getPixelAt (48, 25).getBrightness(), image.getPixelAt (46, 25).getBrightness() + 0.05f);
    // The right divider is compared with column 346, outside it, just as the left one is compared
    // with column 46.
    EXPECT_GT (image.getPixelAt (344, 25).getBrightness(), image.getPixelAt (346, 25).getBrightness() + 0.05f);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (48, 25), image.getPixelAt (344, 25)));

    // The menu mark: corners (322, 22), (330, 22) and (326, 27); row 22 is fully inside it.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (325, 22), palette::ivoryLight));

    // Chevrons centred at (25, 25) and (368, 25); each stroke runs through these pixel centres.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (26, 21), palette::ivoryLight));
    // Pixel centres 26.5 and 366.5 sit 1.5 to either side of the chevron centres 25 and 368, the
    // two strokes mirroring each other.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (366, 21), palette::ivoryLight));

    // The name, centred in (54, 0, 285, 50).
    EXPECT_TRUE (anyPixelIn (image, { 100, 10, 190, 30 }, closeTo (palette::ivoryLight)));
}

TEST_F (PresetSelectorTest, TheMenuButtonLeavesNoMarkOnThePill)
{
    // JUCE's default button drawing would stroke an outline along the button's edge columns,
    // 50 and 342; they must match the body beside them.
    const auto image = paintComponent (selector);

    for (const int y : { 12, 25, 38 })
    {
        SCOPED_TRACE (y);
        // Columns 53 and 339 lie three pixels inside the menu button's edges, on plain body; the
        // tolerance of 1 allows for rounding in the gradient.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (50, y), image.getPixelAt (53, y), 1));
        EXPECT_TRUE (coloursMatch (image.getPixelAt (342, y), image.getPixelAt (339, y), 1));
    }
}

// The direction alone sets the button's text, component name and accessibility title, all to the
// same string.
TEST_F (PresetStepButtonTest, TakesItsTextNameAndTitleFromItsDirection)
{
    for (auto* b : { &previous, &next })
    {
        const juce::String expected = b == &previous ? "Previous preset" : "Next preset";
        EXPECT_EQ (b->getButtonText(), expected);
        EXPECT_EQ (b->getName(), expected);
        EXPECT_EQ (b->getTitle(), expected);
        EXPECT_TRUE (b->isAccessible());
        EXPECT_TRUE (b->getWantsKeyboardFocus());
        EXPECT_FALSE (b->getClickingTogglesState());
    }
}

TEST_F (PresetStepButtonTest, TheChevronPointsItsWayAndFadesWhenDisabled)
{
    // Next's upper stroke runs from (22, 20) to (27, 25), through the centre of pixel (23, 21);
    // previous mirrors it about x 25.
    const struct
    {
        const char* what;
        PresetStepButton* button;
        juce::Point<int> onStroke, mirrored;
    } cases[] = {
        { "next", &next, { 23, 21 }, { 26, 21 } },
        { "previous", &previous, { 26, 21 }, { 23, 21 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto image = draw (*c.button, false, false, false);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (c.onStroke.x, c.onStroke.y), palette::ivoryLight));
        // Alpha 0 at the mirrored pixel shows the chevron is not symmetric, so it points one way
        // only.
        EXPECT_EQ (image.getPixelAt (c.mirrored.x, c.mirrored.y).getAlpha(), 0);

        // Disabling persists for the rest of this case; each test gets a fresh fixture, so the
        // next test still sees enabled buttons.
        c.button->setEnabled (false);
        image = draw (*c.button, false, false, false);
        // A disabled chevron is drawn at 0.35 alpha, so the probe expects the ivory at that alpha,
        // within 3 per channel.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (c.onStroke.x, c.onStroke.y), palette::ivoryLight.withAlpha (0.35f), 3));
    }
}

// Hover lays a 0.06 alpha fill over the whole square and press 0.10, with press winning when both
// are set. Probing the corners (0, 0) and (49, 49) shows the fill reaches the square's edges; (40,
// 40) lies clear of the chevron. Expected alphas are 15.3 and 25.5 out of 255, within 1.
TEST_F (PresetStepButtonTest, HoverAndPressLightenTheWholeButton)
{
    const struct
    {
        bool highlighted, down;
        float alpha;
    } cases[] = { { false, false, 0.0f }, { true, false, 0.06f }, { false, true, 0.10f }, { true, true, 0.10f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("highlighted ") + (c.highlighted ? "yes" : "no") + ", down " + (c.down ? "yes" : "no"));
        const auto image = draw (next, c.highlighted, c.down, false);

        for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (40, 40), juce::Point<int> (49, 49) })
            EXPECT_NEAR (image.getPixelAt (p.x, p.y).getAlpha(), c.alpha * 255.0f, 1.0f);
    }
}

TEST_F (PresetStepButtonTest, FocusDrawsACobaltRectangleTwoPixelsInside)
{
    const auto focused = draw (next, false, false, true);
    const auto unfocused = draw (next, false, false, false);
    const auto focusColour = palette::teal.withAlpha (0.9f);

    // The rectangle (2, 2, 46, 46) is stroked 1.3 pixels inwards, so rows and columns 2 are
    // fully covered and 4 is clear.
    for (const auto& p : { juce::Point<int> (10, 2), juce::Point<int> (2, 30), juce::Point<int> (47, 10),
                           juce::Point<int> (30, 47) })
    {
        SCOPED_TRACE (p.toString());
        EXPECT_TRUE (coloursMatch (focused.getPixelAt (p.x, p.y), focusColour, 3));
        EXPECT_EQ (unfocused.getPixelAt (p.x, p.y).getAlpha(), 0);
    }

    // Row 4 just inside the stroke and row 1 just outside it are both clear, so the stroke covers
    // no more than rows 2 and 3.
    EXPECT_EQ (focused.getPixelAt (10, 4).getAlpha(), 0);
    EXPECT_EQ (focused.getPixelAt (10, 1).getAlpha(), 0);
}
