#include "EditorFixture.h"
#include "ProcessorFixture.h"

#include <atomic>
#include <set>

using velmor::test::EditorTest;
using velmor::test::GestureCounter;

namespace
{
std::set<std::string> visibleTimeControls (EditorTest::Editor& editor)
{
    std::set<std::string> visible;

    for (const auto* member : { "delayMsSlider", "divisionSlider", "rightDelayMsSlider", "rightDivisionSlider", "rightTimeReadout" })
        if (EditorProbe::component (editor, member).isVisible())
            visible.insert (member);

    return visible;
}
} // namespace

TEST_F (EditorTest, TimeControlsFollowSyncAndRoutingChangedByTheHostOnTheNextTick)
{
    const struct
    {
        float sync;
        float routing;
        std::set<std::string> visible;
    } cases[] {
        { 1.0f, 0.0f, { "divisionSlider" } },
        { 0.0f, 0.0f, { "delayMsSlider" } },
        { 1.0f, 1.0f, { "divisionSlider", "rightDivisionSlider", "rightTimeReadout" } },
        { 0.0f, 1.0f, { "delayMsSlider", "rightDelayMsSlider", "rightTimeReadout" } },
        { 0.0f, 2.0f, { "delayMsSlider" } },
        { 1.0f, 2.0f, { "divisionSlider" } },
    };

    auto& window = open();

    for (const auto& c : cases)
    {
        setPlain ("sync", c.sync);
        setPlain ("routing", c.routing);
        Probe::tick (window);

        EXPECT_EQ (visibleTimeControls (window), c.visible) << "sync " << c.sync << ", routing " << c.routing;
        EXPECT_EQ (Probe::lastSync (window), c.sync >= 0.5f);
        EXPECT_EQ (Probe::lastRouting (window), juce::roundToInt (c.routing));
        EXPECT_EQ (Probe::routingSelector (window).getSelectedIndex(), juce::roundToInt (c.routing));
    }
}

TEST_F (EditorTest, SelectorsWriteTheirParameterAsOneGestureAndRearrangeAtOnce)
{
    auto& window = open();
    auto& routing = *processor.parameters.getParameter ("routing");
    auto& character = *processor.parameters.getParameter ("character");

    {
        GestureCounter gestures (routing);
        Probe::routingSelector (window).onChange (1);

        EXPECT_EQ (raw ("routing"), 1.0f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_TRUE (widget ("rightTimeReadout").isVisible()) << "Dual shows the right readout without waiting for a tick";
        EXPECT_EQ (widget ("delayMsSlider").getBounds(), juce::Rectangle<int> (474, 165, 178, 178));
    }

    const struct
    {
        int index;
        bool amountEnabled;
        float amountAlpha;
    } characters[] { { 1, true, 1.0f }, { 0, false, 0.62f }, { 2, true, 1.0f } };

    for (const auto& c : characters)
    {
        GestureCounter gestures (character);
        Probe::characterSelector (window).onChange (c.index);

        EXPECT_EQ (raw ("character"), static_cast<float> (c.index));
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_EQ (widget ("characterAmountSlider").isEnabled(), c.amountEnabled) << c.index;
        EXPECT_NEAR (widget ("characterAmountSlider").getAlpha(), c.amountAlpha, 1.0f / 255.0f) << c.index;
    }
}

TEST_F (EditorTest, HostChangesReachTheSelectorsWithoutWritingParameters)
{
    auto& window = open();
    GestureCounter routingGestures (*processor.parameters.getParameter ("routing"));
    GestureCounter characterGestures (*processor.parameters.getParameter ("character"));

    setPlain ("character", static_cast<float> (velmor::Character::lofi));
    setPlain ("routing", static_cast<float> (velmor::Routing::pingPong));
    Probe::tick (window);

    EXPECT_EQ (Probe::characterSelector (window).getSelectedIndex(), 2);
    EXPECT_EQ (Probe::routingSelector (window).getSelectedIndex(), 2);
    EXPECT_EQ (routingGestures.begins + characterGestures.begins, 0);
    EXPECT_TRUE (widget ("characterAmountSlider").isEnabled());
}

TEST_F (EditorTest, PresetStripStepsWithWrapAroundAndTheMenuChoiceIsClamped)
{
    processor.applyFactoryPreset (2);
    auto& window = open();
    auto& strip = Probe::presetSelector (window);

    EXPECT_EQ (Probe::presetIndex (window), 0) << "a new window starts at Studio Default whatever the host chose";

    const struct
    {
        bool next;
        int expectedIndex;
    } steps[] { { false, 4 }, { true, 0 }, { true, 1 }, { true, 2 }, { false, 1 } };

    const auto names = processor.getFactoryPresetNames();

    for (const auto& step : steps)
    {
        (step.next ? strip.onNext : strip.onPrevious)();
        EXPECT_EQ (Probe::presetIndex (window), step.expectedIndex);
        EXPECT_EQ (processor.getCurrentProgram(), step.expectedIndex);
    }

    // "Tape Slap" runs free: the arrangement follows on the next tick, not during the choice.
    Probe::tick (window);
    ASSERT_TRUE (widget ("divisionSlider").isVisible()) << "Clean Quarter is synced";
    Probe::choosePresetFromMenu (window, 2);
    EXPECT_EQ (Probe::presetIndex (window), 2);
    EXPECT_EQ (raw ("sync"), 0.0f);
    EXPECT_TRUE (widget ("divisionSlider").isVisible());
    Probe::tick (window);
    EXPECT_TRUE (widget ("delayMsSlider").isVisible());
    EXPECT_FALSE (widget ("divisionSlider").isVisible());

    Probe::choosePresetFromMenu (window, 99);
    EXPECT_EQ (Probe::presetIndex (window), names.size() - 1);
    EXPECT_EQ (processor.getCurrentProgram(), names.size() - 1);
}

TEST_F (EditorTest, ComparisonSlotsKeepEachSidesEditsAndCopyFillsTheOtherSlot)
{
    setPlain ("feedback", 0.2f);
    auto& window = open();
    auto& copy = Probe::copyButton (window);

    EXPECT_EQ (Probe::activeABState (window), 0);
    EXPECT_EQ (copy.getButtonText(), "COPY A > B");
    EXPECT_TRUE (Probe::abState (window, 0).isEquivalentTo (Probe::abState (window, 1)));

    setPlain ("feedback", 0.6f);
    Probe::abSelector (window).onChange (1);
    EXPECT_NEAR (raw ("feedback"), 0.2f, 1.0e-6f) << "B holds the state at opening";
    EXPECT_EQ (copy.getButtonText(), "COPY B > A");
    EXPECT_EQ (Probe::abSelector (window).getSelectedIndex(), 1);

    setPlain ("feedback", 0.4f);
    Probe::abSelector (window).onChange (0);
    EXPECT_NEAR (raw ("feedback"), 0.6f, 1.0e-6f) << "A's edits come back";
    EXPECT_EQ (copy.getButtonText(), "COPY A > B");

    Probe::abSelector (window).onChange (7);
    EXPECT_NEAR (raw ("feedback"), 0.4f, 1.0e-6f) << "any positive slot is B";

    // Selecting the active slot changes nothing at all.
    setPlain ("feedback", 0.5f);
    const auto slotABefore = Probe::abState (window, 0).createCopy();
    Probe::abSelector (window).onChange (1);
    EXPECT_NEAR (raw ("feedback"), 0.5f, 1.0e-6f);
    EXPECT_TRUE (Probe::abState (window, 0).isEquivalentTo (slotABefore));

    copy.onClick();
    EXPECT_EQ (copy.getButtonText(), "COPY B > A");
    Probe::abSelector (window).onChange (-3);
    EXPECT_NEAR (raw ("feedback"), 0.5f, 1.0e-6f) << "COPY made A equal to the live state";
}

TEST_F (EditorTest, TapButtonSetsAFreeDelayAndTheNextTickShowsTheTimeKnob)
{
    processor.setTapClock (velmor::test::readHandTapClock);
    auto& window = open();
    auto& tap = Probe::tapButton (window);

    velmor::test::handTapClockNanoseconds = 1'000'000'000;
    tap.onClick();
    velmor::test::handTapClockNanoseconds = 1'500'000'000;
    tap.onClick();

    EXPECT_EQ (raw ("sync"), 0.0f);
    EXPECT_NEAR (raw ("delayMs"), 500.0f, 1.0e-3f);

    Probe::tick (window);
    EXPECT_TRUE (widget ("delayMsSlider").isVisible());
    EXPECT_FALSE (widget ("divisionSlider").isVisible());

    processor.setTapClock (nullptr);
}

TEST_F (EditorTest, AdvancedPanelTakesThePlaceOfTheLowerControls)
{
    auto& window = open();
    auto& advanced = Probe::advancedButton (window);
    const char* lower[] { "highPassSlider", "lowPassSlider", "modRateSlider", "modDepthSlider", "duckSlider",
                          "characterAmountSlider", "characterSelector", "routingSelector" };

    EXPECT_FALSE (widget ("advancedPanel").isVisible());
    EXPECT_NE (widget ("widthSlider").getParentComponent(), &window);
    EXPECT_NE (widget ("outputGainSlider").getParentComponent(), &window);

    advanced.onClick();
    EXPECT_TRUE (Probe::advancedVisible (window));
    EXPECT_TRUE (widget ("advancedPanel").isVisible());

    // Above every other control; only JUCE's resize corner, which keeps itself on top, may be higher.
    for (const auto& [member, component] : Probe::components (window))
    {
        if (component != &widget ("advancedPanel") && component->getParentComponent() == &window)
        {
            EXPECT_LT (window.getIndexOfChildComponent (component), window.getIndexOfChildComponent (&widget ("advancedPanel"))) << member;
        }
    }

    for (const auto* member : lower)
        EXPECT_FALSE (widget (member).isVisible()) << member;

    // Automation while the panel is open moves the hidden selector but keeps it hidden.
    setPlain ("routing", static_cast<float> (velmor::Routing::dual));
    Probe::tick (window);
    EXPECT_EQ (Probe::routingSelector (window).getSelectedIndex(), 1);
    EXPECT_FALSE (widget ("routingSelector").isVisible());

    advanced.onClick();
    EXPECT_FALSE (widget ("advancedPanel").isVisible());

    for (const auto* member : lower)
        EXPECT_TRUE (widget (member).isVisible()) << member;
}
