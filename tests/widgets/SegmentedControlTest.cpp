/*
 * Tests the segmented character selector built with three labels, an accent fill and a title, at
 * its design size of 227 x 40. The tests call mouseDown, keyPressed and setSelectedIndex directly
 * and probe painted images. The fixture appends every onChange index to a vector, so tests check
 * both whether a change was reported and which index it carried. setSelectedIndex sets up each
 * case's start state without reporting, so only mouse and key input append to the vector. bare and
 * withModifier build the key presses the keyboard tests send.
 */
#include "SelectorProbes.h"
#include "WidgetFixture.h"

#include "editor/EditorPalette.h"
#include "editor/widgets/SegmentedControl.h"

#include <limits>
#include <vector>

using velmor::test::closeTo;
using velmor::test::coloursMatch;
using velmor::test::mouseEventAt;
using velmor::test::paintComponent;
using velmor::test::RepaintCounter;

namespace
{
using SegmentedControl = VelmorDelayAudioProcessorEditor::SegmentedControl;

/** The character selector as the editor builds it, at its design size, recording every
    onChange call. */
class SegmentedControlTest : public velmor::test::WidgetTest
{
protected:
    SegmentedControlTest()
    {
        control.setBounds (0, 0, 227, 40);
        control.onChange = [this] (int index) { changes.push_back (index); };
    }

    // Labels are listed by index, so CLEAN is segment 0; copperFill is the selected segment's
    // fill, and the title becomes both the component name and the accessibility title.
    SegmentedControl control { lookAndFeel, { "CLEAN", "TAPE", "LOFI" }, palette::copperFill, "Character mode" };
    std::vector<int> changes;
};

juce::KeyPress bare (int keyCode)
{
    return juce::KeyPress (keyCode);
}

// The text character is 0, so only the key code and modifiers identify the press.
juce::KeyPress withModifier (int keyCode, int modifierFlags)
{
    return juce::KeyPress (keyCode, juce::ModifierKeys (modifierFlags), 0);
}
} // namespace

// A new control starts on segment 0 with no description or help text set.
TEST_F (SegmentedControlTest, TakesItsTitleAsNameAndAccessibilityTitleAndWantsFocus)
{
    EXPECT_EQ (control.getName(), "Character mode");
    EXPECT_EQ (control.getTitle(), "Character mode");
    EXPECT_TRUE (control.getWantsKeyboardFocus());
    EXPECT_TRUE (control.isAccessible());
    EXPECT_EQ (control.getSelectedIndex(), 0);
    EXPECT_TRUE (control.getDescription().isEmpty());
    EXPECT_TRUE (control.getHelpText().isEmpty());
}

// The index is floor(x / width × 3), clamped to 0..2: -5 gives a negative value and lands on 0,
// and 400 gives 5.29 and lands on 2.
TEST_F (SegmentedControlTest, AClickPicksTheSegmentUnderItAcrossTheFullWidth)
{
    // 227 pixels shared by three segments: the boundaries fall at 75.67 and 151.33.
    const struct
    {
        float x;
        int expected;
    } cases[] = {
        { -5.0f, 0 }, // left of the control
        { 0.0f, 0 },
        { 75.6f, 0 }, // 75.6 / 227 * 3 = 0.9991
        { 75.7f, 1 }, // 1.0004
        { 113.5f, 1 },
        { 151.3f, 1 }, // 1.9996
        { 151.4f, 2 }, // 2.0009
        { 226.9f, 2 },
        { 227.0f, 2 }, // the right edge itself would be segment 3
        { 400.0f, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        // Start elsewhere so that every click is a change.
        control.setSelectedIndex ((c.expected + 1) % 3);
        changes.clear();

        // y 20 is mid-height; only x selects the segment.
        control.mouseDown (mouseEventAt (control, { c.x, 20.0f }));

        EXPECT_EQ (control.getSelectedIndex(), c.expected);
        // Exactly one call, carrying the new index.
        EXPECT_EQ (changes, std::vector<int> { c.expected });
    }
}

// Clicking the segment already shown must neither report nor repaint; moving to another segment
// repaints at least once, as GE allows more than one.
TEST_F (SegmentedControlTest, AClickOnTheSelectedSegmentNeitherCallsNorRepaints)
{
    control.setSelectedIndex (1);
    RepaintCounter repaints (control);

    control.mouseDown (mouseEventAt (control, { 113.0f, 20.0f }));

    EXPECT_TRUE (changes.empty());
    EXPECT_EQ (repaints.count(), 0);

    control.mouseDown (mouseEventAt (control, { 200.0f, 20.0f }));

    EXPECT_EQ (changes, std::vector<int> { 2 });
    EXPECT_GE (repaints.count(), 1);
}

TEST_F (SegmentedControlTest, AClickOnAZeroWideControlStillLandsOnASegment)
{
    // x / 0 is infinite (or NaN at x 0); neither may reach the conversion to int.
    control.setSize (0, 40);

    control.mouseDown (mouseEventAt (control, { 10.0f, 20.0f }));
    // 10 / 0 is +infinity, clamped to the last segment.
    EXPECT_EQ (control.getSelectedIndex(), 2);

    control.mouseDown (mouseEventAt (control, { 0.0f, 20.0f }));
    // 0 / 0 is NaN, which must end up as segment 0; the two clicks are two changes, 2 then 0.
    EXPECT_EQ (control.getSelectedIndex(), 0);
    EXPECT_EQ (changes, (std::vector<int> { 2, 0 }));
}

// Left and up step down by one, right and down step up, clamped to 0..2. Every bare arrow is
// consumed, but onChange fires only if the index actually moves.
TEST_F (SegmentedControlTest, ArrowKeysStepOneSegmentAndStopAtTheEnds)
{
    const struct
    {
        const char* what;
        int start;
        juce::KeyPress key;
        int expected;
    } cases[] = {
        { "left from the middle", 1, bare (juce::KeyPress::leftKey), 0 },
        { "up from the middle", 1, bare (juce::KeyPress::upKey), 0 },
        { "right from the middle", 1, bare (juce::KeyPress::rightKey), 2 },
        { "down from the middle", 1, bare (juce::KeyPress::downKey), 2 },
        { "left from the last", 2, bare (juce::KeyPress::leftKey), 1 },
        { "right from the first", 0, bare (juce::KeyPress::rightKey), 1 },
        { "left on the first", 0, bare (juce::KeyPress::leftKey), 0 },
        { "up on the first", 0, bare (juce::KeyPress::upKey), 0 },
        { "right on the last", 2, bare (juce::KeyPress::rightKey), 2 },
        { "down on the last", 2, bare (juce::KeyPress::downKey), 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        control.setSelectedIndex (c.start);
        changes.clear();

        // Handled even at an end, so the arrow never travels on to the parent.
        EXPECT_TRUE (control.keyPressed (c.key));
        EXPECT_EQ (control.getSelectedIndex(), c.expected);

        if (c.expected == c.start)
            EXPECT_TRUE (changes.empty());
        else
            EXPECT_EQ (changes, std::vector<int> { c.expected });
    }
}

// Any modifier, as well as return, space and tab, makes keyPressed return false with the selection
// untouched at segment 1.
TEST_F (SegmentedControlTest, KeysWithAModifierAndOtherKeysAreLeftToTheParent)
{
    const struct
    {
        const char* what;
        juce::KeyPress key;
    } cases[] = {
        { "shift + left", withModifier (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier) },
        { "ctrl + right", withModifier (juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier) },
        { "alt + up", withModifier (juce::KeyPress::upKey, juce::ModifierKeys::altModifier) },
        { "command + down", withModifier (juce::KeyPress::downKey, juce::ModifierKeys::commandModifier) },
        { "return", bare (juce::KeyPress::returnKey) },
        { "space", bare (juce::KeyPress::spaceKey) },
        { "tab", bare (juce::KeyPress::tabKey) },
    };

    control.setSelectedIndex (1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (control.keyPressed (c.key));
        EXPECT_EQ (control.getSelectedIndex(), 1);
    }

    EXPECT_TRUE (changes.empty());
}

// Out-of-range requests, including the int extremes, clamp to 0 or 2 without overflowing, and
// setting the index programmatically never reports a change.
TEST_F (SegmentedControlTest, SetSelectedIndexClampsToTheSegmentsAndNeverCallsOnChange)
{
    const struct
    {
        int requested;
        int expected;
    } cases[] = { { 1, 1 }, { 2, 2 }, { 5, 2 }, { -1, 0 }, { std::numeric_limits<int>::min(), 0 }, { std::numeric_limits<int>::max(), 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        control.setSelectedIndex (c.requested);
        EXPECT_EQ (control.getSelectedIndex(), c.expected);
    }

    EXPECT_TRUE (changes.empty());
}

TEST_F (SegmentedControlTest, SetSelectedIndexRepaintsOnlyWhenTheShownSegmentChanges)
{
    control.setSelectedIndex (2);
    RepaintCounter repaints (control);

    control.setSelectedIndex (2);
    // 7 clamps to 2, equal to the current index, so there is no repaint.
    control.setSelectedIndex (7); // clamps to the segment already shown
    EXPECT_EQ (repaints.count(), 0);

    control.setSelectedIndex (0);
    EXPECT_EQ (repaints.count(), 1);
}

// With one segment every click and arrow stays on 0 and reports nothing. The accent then fills
// across the top at (50, 3), while the corner pixel (2, 2) stays clear, so the lone segment is
// rounded at its outer corners.
TEST_F (SegmentedControlTest, ASingleSegmentControlStaysOnItsOnlySegment)
{
    SegmentedControl single { lookAndFeel, { "ONLY" }, palette::tealFill, "Single" };
    single.setBounds (0, 0, 100, 40);
    auto calls = 0;
    single.onChange = [&calls] (int) { ++calls; };

    single.mouseDown (mouseEventAt (single, { 90.0f, 20.0f }));
    EXPECT_TRUE (single.keyPressed (bare (juce::KeyPress::rightKey)));
    EXPECT_TRUE (single.keyPressed (bare (juce::KeyPress::leftKey)));
    single.setSelectedIndex (3);

    EXPECT_EQ (single.getSelectedIndex(), 0);
    EXPECT_EQ (calls, 0);

    const auto image = paintComponent (single);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 3), palette::tealFill));
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
}

TEST_F (SegmentedControlTest, TheSelectedSegmentIsFilledWithTheAccentAndSquaredOffOnItsInnerSides)
{
    // On 227 x 40 the inset box runs from 0.75 to 226.25 with segments 75.17 wide. Pixel row 2
    // lies below the outline's stroke; at an outer corner it is clear (both the field's and the
    // fill's rounding pass it by) while at a squared-off inner corner it is filled.
    const auto field = palette::ivoryLight.withAlpha (0.82f);
    const auto clear = juce::Colours::transparentBlack;
    const auto accent = palette::copperFill;

    const struct
    {
        int selected;
        // Each case pairs a probe point with the colour it must have when that segment is
        // selected.
        std::vector<std::pair<juce::Point<int>, juce::Colour>> pixels;
    } cases[] = {
        { 0, { { { 37, 3 }, accent }, { { 2, 2 }, clear }, { { 73, 2 }, accent }, { { 113, 3 }, field }, { { 188, 3 }, field } } },
        { 1, { { { 113, 3 }, accent }, { { 77, 2 }, accent }, { { 149, 2 }, accent }, { { 37, 3 }, field }, { { 188, 3 }, field } } },
        { 2, { { { 188, 3 }, accent }, { { 224, 2 }, clear }, { { 152, 2 }, accent }, { { 37, 3 }, field }, { { 113, 3 }, field } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        control.setSelectedIndex (c.selected);
        const auto image = paintComponent (control);

        for (const auto& [point, colour] : c.pixels)
        {
            SCOPED_TRACE (point.toString());
            EXPECT_TRUE (coloursMatch (image.getPixelAt (point.x, point.y), colour));
        }
    }
}

TEST_F (SegmentedControlTest, DividersAreDrawnOverTheSelectedFill)
{
    // The dividers stand at columns round (0.75 + 75.17) = 76 and round (0.75 + 150.33) = 151,
    // from y 5.75 to 34.25; with the middle segment selected both lie on its fill.
    control.setSelectedIndex (1);
    const auto image = paintComponent (control);

    EXPECT_TRUE (coloursMatch (image.getPixelAt (76, 20), palette::line));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (151, 20), palette::line));
    // At row 3, above the dividers' top at 5.75, column 76 shows the selected fill rather than the
    // line.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (76, 3), palette::copperFill));
}

TEST_F (SegmentedControlTest, TheSelectedLabelIsWhiteAndTheOthersInk)
{
    // Boxes start at x 2, 77 and 152, each 72 wide, so they span 2–73, 77–148 and 152–223 and skip
    // the divider columns 76 and 151. Rows 6 to 33 keep them inside the outline.
    const auto segmentBox = [] (int i) { return juce::Rectangle<int> (2 + 75 * i, 6, 72, 28); };

    for (int selected = 0; selected < 3; ++selected)
    {
        SCOPED_TRACE (selected);
        control.setSelectedIndex (selected);
        const auto image = paintComponent (control);

        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE (i);
            // Only the selected segment holds white label pixels, and every other segment holds
            // text-coloured ones, so each box shows exactly one of the two colours.
            EXPECT_EQ (velmor::test::anyPixelIn (image, segmentBox (i), closeTo (juce::Colours::white)), i == selected);
            EXPECT_EQ (velmor::test::anyPixelIn (image, segmentBox (i), closeTo (palette::text)), i != selected);
        }
    }
}
