/*
 * Checks the A/B comparison switch as a two-half control that only asks for a slot. Clicks and
 * arrow keys call onChange with a slot, while the shown slot moves only through setSelectedIndex,
 * which the editor calls after it has switched. The fixture records every request in a vector.
 * Each case sets the shown slot and clears the vector first, so a case sees only its own requests.
 * Painting is checked by probing the letter box on each side and single pixels of the divider and
 * field.
 */
#include "SelectorProbes.h"
#include "WidgetFixture.h"

#include "editor/EditorPalette.h"
#include "editor/widgets/ABSelector.h"

#include <vector>

using velmor::test::anyPixelIn;
using velmor::test::closeTo;
using velmor::test::coloursMatch;
using velmor::test::mouseEventAt;
using velmor::test::paintComponent;
using velmor::test::RepaintCounter;

namespace
{
using ABSelector = VelmorDelayAudioProcessorEditor::ABSelector;

/** The A/B switch at its design size (101 x 47, so the halves meet at x 50), recording every
    slot it asks for. */
class ABSelectorTest : public velmor::test::WidgetTest
{
protected:
    ABSelectorTest()
    {
        selector.setBounds (0, 0, 101, 47);
        // Each call appends, so a case that expects one request would catch a double call as a
        // two-element vector.
        selector.onChange = [this] (int slot) { requests.push_back (slot); };
    }

    ABSelector selector { lookAndFeel };
    std::vector<int> requests;
};

// Marks a case where the click must produce no request; the comparison turns it into an empty
// vector.
constexpr int none = -1;
} // namespace

TEST_F (ABSelectorTest, IsNamedAndTitledForItsPurposeAndStartsAtA)
{
    EXPECT_EQ (selector.getName(), "A/B comparison state");
    EXPECT_EQ (selector.getTitle(), "A/B comparison state");
    EXPECT_TRUE (selector.getWantsKeyboardFocus());
    EXPECT_TRUE (selector.isAccessible());
    EXPECT_EQ (selector.getSelectedIndex(), 0);
}

TEST_F (ABSelectorTest, AClickOnTheOtherHalfRequestsThatSlotWithoutSwitchingItself)
{
    // x 0 and 49 fall in the left half (slot 0), and x 50 and 100 fall in the right half (slot 1).
    // A click on the half already shown asks for nothing, and a click on the other half asks for
    // that half's slot.
    const struct
    {
        int shown;
        int x;
        int expectedRequest;
    } cases[] = {
        { 0, 0, none },
        { 0, 49, none },
        { 0, 50, 1 },
        { 0, 100, 1 },
        { 1, 0, 0 },
        { 1, 49, 0 },
        { 1, 50, none },
        { 1, 100, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("shown ") + juce::String (c.shown) + ", x " + juce::String (c.x));
        selector.setSelectedIndex (c.shown);
        requests.clear();

        selector.mouseDown (mouseEventAt (selector, { static_cast<float> (c.x), 20.0f }));

        EXPECT_EQ (requests, c.expectedRequest == none ? std::vector<int>() : std::vector<int> { c.expectedRequest });
        // Only the editor's setSelectedIndex moves the shown slot, once the switch has happened.
        EXPECT_EQ (selector.getSelectedIndex(), c.shown);
    }
}

TEST_F (ABSelectorTest, RepeatedClicksOnTheShownHalfRequestNothing)
{
    // Traced: the click at x 80 while A is shown asks for slot 1. setSelectedIndex (1) then plays
    // the editor's reply, after which the clicks at 80 and 60 both land on the shown B half, so
    // exactly one request remains.
    selector.mouseDown (mouseEventAt (selector, { 80.0f, 20.0f }));
    selector.setSelectedIndex (1);
    selector.mouseDown (mouseEventAt (selector, { 80.0f, 20.0f }));
    selector.mouseDown (mouseEventAt (selector, { 60.0f, 20.0f }));

    EXPECT_EQ (requests, std::vector<int> { 1 });
}

TEST_F (ABSelectorTest, ArrowKeysRequestASlotEvenWhenItIsAlreadyShown)
{
    // Unlike clicks, left or up always asks for slot 0 and right or down for slot 1, even when
    // that slot is already shown, and the key is reported as handled.
    const struct
    {
        const char* what;
        int shown;
        int keyCode;
        int expectedRequest;
    } cases[] = {
        { "left while A", 0, juce::KeyPress::leftKey, 0 },
        { "up while B", 1, juce::KeyPress::upKey, 0 },
        { "right while A", 0, juce::KeyPress::rightKey, 1 },
        { "right while B", 1, juce::KeyPress::rightKey, 1 },
        { "down while B", 1, juce::KeyPress::downKey, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        selector.setSelectedIndex (c.shown);
        requests.clear();

        EXPECT_TRUE (selector.keyPressed (juce::KeyPress (c.keyCode)));
        EXPECT_EQ (requests, std::vector<int> { c.expectedRequest });
        EXPECT_EQ (selector.getSelectedIndex(), c.shown);
    }
}

TEST_F (ABSelectorTest, KeysWithAModifierAndOtherKeysAreLeftToTheParent)
{
    // An arrow with shift or command, and any key that is not an arrow, must return false so the
    // key reaches the parent, and none of them may request a slot.
    const juce::KeyPress keys[] = {
        juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0),
        juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier, 0),
        juce::KeyPress (juce::KeyPress::spaceKey),
        juce::KeyPress (juce::KeyPress::returnKey),
        juce::KeyPress ('b'),
    };

    for (const auto& key : keys)
    {
        SCOPED_TRACE (key.getTextDescription());
        EXPECT_FALSE (selector.keyPressed (key));
    }

    EXPECT_TRUE (requests.empty());
}

TEST_F (ABSelectorTest, WithoutACallbackClicksAndKeysAreHarmless)
{
    // A separate selector with no onChange: a click on B and a right arrow must not fail, the key
    // still counts as handled and the shown slot stays at A.
    ABSelector unwired { lookAndFeel };
    unwired.setBounds (0, 0, 101, 47);

    unwired.mouseDown (mouseEventAt (unwired, { 80.0f, 20.0f }));
    EXPECT_TRUE (unwired.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (unwired.getSelectedIndex(), 0);
}

TEST_F (ABSelectorTest, SetSelectedIndexShowsASlotRepaintingEveryTimeAndNeverRequests)
{
    RepaintCounter repaints (selector);

    // Out-of-range indices are clamped, so 5 shows slot 1 and -2 shows slot 0. Setting the slot
    // already shown, as the second case does, still repaints exactly once.
    const struct
    {
        int requested;
        int expected;
    } cases[] = { { 1, 1 }, { 1, 1 }, { 0, 0 }, { 5, 1 }, { -2, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        repaints.reset();
        selector.setSelectedIndex (c.requested);
        EXPECT_EQ (selector.getSelectedIndex(), c.expected);
        EXPECT_EQ (repaints.count(), 1);
    }

    // onChange was never called across all five setSelectedIndex calls.
    EXPECT_TRUE (requests.empty());
}

TEST_F (ABSelectorTest, TheShownSlotsLetterIsVermilionAndTheOtherMuted)
{
    // half = 101 / 2 = 50, so "A" is centred in 50 columns and "B" in the remaining 51.
    const juce::Rectangle<int> aBox (0, 0, 50, 47), bBox (51, 0, 50, 47);

    // Column 50 lies in neither box, so the divider cannot be mistaken for letter ink. Each side
    // must show exactly one of the two colours, chosen by which slot is shown.
    for (int shown = 0; shown < 2; ++shown)
    {
        SCOPED_TRACE (shown);
        selector.setSelectedIndex (shown);
        const auto image = paintComponent (selector);

        EXPECT_EQ (anyPixelIn (image, aBox, closeTo (palette::copper)), shown == 0);
        EXPECT_EQ (anyPixelIn (image, aBox, closeTo (palette::secondary)), shown == 1);
        EXPECT_EQ (anyPixelIn (image, bBox, closeTo (palette::copper)), shown == 1);
        EXPECT_EQ (anyPixelIn (image, bBox, closeTo (palette::secondary)), shown == 0);
    }
}

TEST_F (ABSelectorTest, TheFieldAndDividerAreDrawnInTheirRoleColours)
{
    // y 3 lies above the divider's span and x 10 is inside the field away from the letters, so
    // both pixels show the field colour alone.
    const auto image = paintComponent (selector);

    // The divider is column 50 from y 7 to 40; the field fills the inset box around it.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 10), palette::line));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 36), palette::line));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 3), palette::ivoryLight.withAlpha (0.7f)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (10, 23), palette::ivoryLight.withAlpha (0.7f)));
}
