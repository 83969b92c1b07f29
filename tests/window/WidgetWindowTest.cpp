// The widgets in a real top-level window on a private X server: keyboard focus and Tab order,
// keys reaching the focused control, tooltips on hover, and what accessibility clients see.
// These need a window: JUCE hands out accessibility handlers only to components on a peer, and
// focus, pointer and key events come from the window system.

#include "XServer.h"

#include "editor/EditorPalette.h"
#include "editor/widgets/EditorWidgets.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{
using Editor = VelmorDelayAudioProcessorEditor;
using velmor::test::runMessageLoopUntil;
using velmor::test::xServer;

/** Records what the tooltip window really paints. */
class TooltipRecorder : public juce::LookAndFeel_V4
{
public:
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override
    {
        painted = text;
        LookAndFeel_V4::drawTooltip (g, text, width, height);
    }

    juce::String painted;
};

/** A window holding the widgets where the editor puts them at its design size, so the Tab
    order is the one the editor's layout produces. */
class WidgetWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (xServer().isRunning()) << xServer().getProblem().toStdString();

        widthKnob.setTitle ("Stereo width");
        outputGainKnob.setTitle ("Output gain");

        const std::pair<juce::Component*, juce::Rectangle<int>> layout[] {
            { &presetSelector, { 444, 19, 393, 50 } },
            { &abSelector, { 922, 21, 101, 47 } },
            { &bypassButton, { 1150, 24, 93, 38 } },
            { &inputMeter, { 28, 190, 90, 193 } },
            { &outputMeter, { 1162, 190, 90, 193 } },
            { &feedbackKnob, { 190, 198, 174, 174 } },
            { &delayKnob, { 501, 143, 278, 270 } },
            { &readout, { 554, 194, 172, 172 } },
            { &mixKnob, { 910, 198, 174, 174 } },
            { &syncButton, { 705, 435, 84, 29 } },
            { &characterSelector, { 39, 651, 227, 40 } },
            { &routingSelector, { 1025, 598, 215, 48 } },
            { &advancedButton, { 563, 739, 137, 42 } },
            { &advancedPanel, { 20, 504, 1240, 215 } },
        };

        for (const auto& [component, bounds] : layout)
        {
            component->setBounds (bounds);
            window.addAndMakeVisible (component);
        }

        for (auto* knob : { &feedbackKnob, &delayKnob, &mixKnob })
            knob->setRange (0.0, 1.0, 0.01);

        for (auto* knob : { &widthKnob, &outputGainKnob })
            knob->setRange (0.0, 2.0, 0.01);

        tooltipWindow.setLookAndFeel (&tooltipLook);
        window.setBounds (40, 40, 1280, 797);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);

        // X maps the window asynchronously; focus can only go to a viewable window.
        ASSERT_TRUE (runMessageLoopUntil ([this] {
            bypassButton.grabKeyboardFocus();
            return bypassButton.hasKeyboardFocus (false); }))
            << "the window never got the keyboard focus";
    }

    void TearDown() override
    {
        tooltipWindow.setLookAndFeel (nullptr);
        window.removeFromDesktop();
    }

    bool focusOn (juce::Component& component)
    {
        component.grabKeyboardFocus();
        return runMessageLoopUntil ([&component] { return component.hasKeyboardFocus (false); },
                                    2000);
    }

    void typeKey (unsigned long keysym)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        xServer().typeKey (keysym, reinterpret_cast<unsigned long> (peer->getNativeHandle()));
    }

    juce::Component* focusedAfterTyping (unsigned long keysym)
    {
        auto* before = juce::Component::getCurrentlyFocusedComponent();
        typeKey (keysym);
        runMessageLoopUntil ([before] { return juce::Component::getCurrentlyFocusedComponent() != before; },
                             2000);
        return juce::Component::getCurrentlyFocusedComponent();
    }

    juce::Component* childOf (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                return child;

        ADD_FAILURE() << "no child named " << name;
        return &parent;
    }

    VelmorDelayAudioProcessor processor;
    Editor::VelmorLookAndFeel lookAndFeel;
    TooltipRecorder tooltipLook;

    Editor::RotarySlider widthKnob { lookAndFeel, false, palette::teal };
    Editor::RotarySlider outputGainKnob { lookAndFeel, false, palette::teal };

    juce::Component window;
    Editor::PresetSelector presetSelector { lookAndFeel };
    Editor::ABSelector abSelector { lookAndFeel };
    Editor::BypassButton bypassButton { lookAndFeel };
    Editor::LevelMeter inputMeter { lookAndFeel, processor.inputMeterLeft, processor.inputMeterRight, true };
    Editor::LevelMeter outputMeter { lookAndFeel, processor.outputMeterLeft, processor.outputMeterRight, false };
    Editor::RotarySlider feedbackKnob { lookAndFeel, false, palette::copper };
    Editor::RotarySlider delayKnob { lookAndFeel, true, palette::copper };
    Editor::TimeReadout readout { lookAndFeel, processor, false };
    Editor::RotarySlider mixKnob { lookAndFeel, false, palette::teal };
    Editor::SyncButton syncButton { lookAndFeel };
    Editor::SegmentedControl characterSelector { lookAndFeel, { "CLEAN", "TAPE", "LOFI" }, palette::copperFill, "Character mode" };
    Editor::SegmentedControl routingSelector { lookAndFeel, { "STEREO", "DUAL", "PING-PONG" }, palette::tealFill, "Delay routing" };
    Editor::AdvancedButton advancedButton { lookAndFeel };
    Editor::AdvancedPanel advancedPanel { lookAndFeel, widthKnob, outputGainKnob };
    juce::TooltipWindow tooltipWindow { &window, 650 };
};

//==============================================================================
TEST_F (WidgetWindowTest, ControlsTakeKeyboardFocusAndDisplaysDoNot)
{
    for (auto* control : std::initializer_list<juce::Component*> {
             &presetSelector, childOf (presetSelector, "Previous preset"), childOf (presetSelector, "Next preset"),
             childOf (presetSelector, "Open preset menu"), &abSelector, &bypassButton, &syncButton, &advancedButton,
             &characterSelector, &routingSelector, &delayKnob, &feedbackKnob, &widthKnob })
        EXPECT_TRUE (focusOn (*control)) << control->getName();

    for (auto* display : std::initializer_list<juce::Component*> { &inputMeter, &outputMeter, &readout, &advancedPanel })
    {
        ASSERT_TRUE (focusOn (syncButton));
        display->grabKeyboardFocus();
        runMessageLoopUntil ([] { return false; },
                             50);
        EXPECT_FALSE (display->hasKeyboardFocus (false)) << display->getName();
    }
}

TEST_F (WidgetWindowTest, TabVisitsTheControlsInReadingOrderAndSkipsTheDisplays)
{
    // Row by row as laid out; inside the preset strip its step and menu buttons left to right,
    // inside the advanced panel its two knobs.
    const std::vector<juce::Component*> expected {
        &presetSelector,
        childOf (presetSelector, "Previous preset"),
        childOf (presetSelector, "Open preset menu"),
        childOf (presetSelector, "Next preset"),
        &abSelector,
        &bypassButton,
        &delayKnob,
        &feedbackKnob,
        &mixKnob,
        &syncButton,
        &widthKnob,
        &outputGainKnob,
        &routingSelector,
        &characterSelector,
        &advancedButton,
    };

    ASSERT_TRUE (focusOn (presetSelector));
    std::vector<juce::Component*> visited { juce::Component::getCurrentlyFocusedComponent() };

    for (size_t i = 1; i < expected.size(); ++i)
        visited.push_back (focusedAfterTyping (XK_Tab));

    auto name = [] (juce::Component* c) { return c != nullptr ? c->getName().toStdString() : std::string ("nothing"); };

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (visited[i], expected[i]) << "Tab stop " << i << ": expected " << name (expected[i]) << ", got "
                                            << name (visited[i]);

    EXPECT_EQ (focusedAfterTyping (XK_Tab), expected.front()) << "Tab wraps round to the first control";
}

TEST_F (WidgetWindowTest, AKeyReachesOnlyTheFocusedControl)
{
    int characterRequest = -1, routingRequest = -1, abRequest = -1, menuOpened = 0, previous = 0, advancedClicks = 0;
    characterSelector.onChange = [&] (int index) { characterRequest = index; };
    routingSelector.onChange = [&] (int index) { routingRequest = index; };
    abSelector.onChange = [&] (int index) { abRequest = index; };
    presetSelector.onOpenMenu = [&] { ++menuOpened; };
    presetSelector.onPrevious = [&] { ++previous; };
    advancedButton.onClick = [&] { ++advancedClicks; };
    delayKnob.setValue (0.5);

    struct Case
    {
        const char* what;
        juce::Component* target;
        unsigned long keysym;
        std::function<bool()> happened;
    };

    const Case cases[] {
        { "right arrow steps the character selector", &characterSelector, XK_Right, [&] { return characterRequest == 1; } },
        { "down arrow steps the routing selector", &routingSelector, XK_Down, [&] { return routingRequest == 1; } },
        { "right arrow asks the A/B selector for B", &abSelector, XK_Right, [&] { return abRequest == 1; } },
        { "Return opens the preset menu", &presetSelector, XK_Return, [&] { return menuOpened == 1; } },
        { "Return on the previous button steps back", childOf (presetSelector, "Previous preset"), XK_Return,
          [&] { return previous == 1; } },
        { "Return toggles bypass", &bypassButton, XK_Return, [&] { return bypassButton.getToggleState(); } },
        { "Return toggles sync", &syncButton, XK_Return, [&] { return syncButton.getToggleState(); } },
        { "Return clicks the advanced button", &advancedButton, XK_Return, [&] { return advancedClicks == 1; } },
        { "up arrow turns the knob", &delayKnob, XK_Up, [&] { return delayKnob.getValue() > 0.5; } },
    };

    for (const auto& testCase : cases)
    {
        ASSERT_TRUE (focusOn (*testCase.target)) << testCase.what;
        typeKey (testCase.keysym);
        EXPECT_TRUE (runMessageLoopUntil (testCase.happened, 2000)) << testCase.what;
    }

    // Everything else stayed where it was: each key went to its own control only.
    EXPECT_EQ (characterSelector.getSelectedIndex(), 1);
    EXPECT_EQ (routingSelector.getSelectedIndex(), 1);
    EXPECT_EQ (abRequest, 1);
    EXPECT_EQ (menuOpened, 1);
    EXPECT_EQ (advancedClicks, 1);
}

//==============================================================================
TEST_F (WidgetWindowTest, TheTooltipWindowHasEachControlsTip)
{
    const std::pair<juce::Component*, const char*> cases[] {
        { &bypassButton, "Bypass the delay while preserving a click-free transition" },
        { &syncButton, "Lock delay time to the host tempo" },
        { &advancedButton, "Show stereo width, output level, and tempo sync controls" },
        { childOf (presetSelector, "Previous preset"), "Load previous factory preset" },
        { childOf (presetSelector, "Next preset"), "Load next factory preset" },
        { childOf (presetSelector, "Open preset menu"), "Choose a factory preset" },
        // Displays have no tip of their own and must not pick up a neighbour's.
        { &inputMeter, "" },
        { &readout, "" },
    };

    for (const auto& [component, tip] : cases)
        EXPECT_EQ (tooltipWindow.getTipFor (*component), juce::String (tip)) << component->getName();
}

TEST_F (WidgetWindowTest, HoveringAControlShowsItsTooltip)
{
    const std::pair<juce::Component*, juce::String> hovers[] {
        { &bypassButton, "Bypass the delay while preserving a click-free transition" },
        { &syncButton, "Lock delay time to the host tempo" },
    };

    for (const auto& [control, tip] : hovers)
    {
        xServer().movePointerTo (control->getScreenBounds().getCentre());

        EXPECT_TRUE (runMessageLoopUntil ([&, expectedTip = tip] { return tooltipWindow.isVisible() && tooltipLook.painted == expectedTip; },
                                          5000))
            << "shown: \"" << tooltipLook.painted << "\" for " << control->getName();
    }
}

//==============================================================================
TEST_F (WidgetWindowTest, AccessibilityClientsSeeEachControlWithItsRoleTitleAndActions)
{
    using Role = juce::AccessibilityRole;
    using Action = juce::AccessibilityActionType;

    struct Case
    {
        juce::Component* control;
        Role role;
        const char* title;
        std::vector<Action> actions;
    };

    const Case cases[] {
        { &bypassButton, Role::toggleButton, "Bypass delay processing", { Action::press, Action::toggle } },
        { &syncButton, Role::toggleButton, "Tempo sync", { Action::press, Action::toggle } },
        { &advancedButton, Role::button, "Advanced controls", { Action::press } },
        { childOf (presetSelector, "Previous preset"), Role::button, "Previous preset", { Action::press } },
        { childOf (presetSelector, "Next preset"), Role::button, "Next preset", { Action::press } },
        { childOf (presetSelector, "Open preset menu"), Role::button, "Open factory preset menu", { Action::press } },
        { &presetSelector, Role::unspecified, "Factory preset selector", {} },
        { &characterSelector, Role::unspecified, "Character mode", {} },
        { &routingSelector, Role::unspecified, "Delay routing", {} },
        { &abSelector, Role::unspecified, "A/B comparison state", {} },
        { &advancedPanel, Role::unspecified, "Advanced delay controls", {} },
        { &widthKnob, Role::slider, "Stereo width", {} },
    };

    for (const auto& testCase : cases)
    {
        const auto* handler = testCase.control->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << testCase.title;
        EXPECT_EQ (handler->getRole(), testCase.role) << testCase.title;
        EXPECT_EQ (handler->getTitle(), juce::String (testCase.title));
        EXPECT_FALSE (handler->isIgnored()) << testCase.title;

        for (const auto action : testCase.actions)
            EXPECT_TRUE (handler->getActions().contains (action)) << testCase.title;
    }

    ASSERT_NE (delayKnob.getAccessibilityHandler(), nullptr);
    EXPECT_NE (delayKnob.getAccessibilityHandler()->getValueInterface(), nullptr) << "a knob reports its value";
}

TEST_F (WidgetWindowTest, MetersAndReadoutsAreLeftOutOfTheAccessibilityTree)
{
    const auto* windowHandler = window.getAccessibilityHandler();
    ASSERT_NE (windowHandler, nullptr);
    const auto children = windowHandler->getChildren();

    for (auto* display : std::initializer_list<juce::Component*> { &inputMeter, &outputMeter, &readout })
    {
        EXPECT_EQ (display->getAccessibilityHandler(), nullptr);

        for (const auto* child : children)
            EXPECT_NE (&child->getComponent(), display);
    }

    EXPECT_NE (std::find_if (children.begin(), children.end(),
                             [this] (const auto* child) { return &child->getComponent() == &bypassButton; }),
               children.end())
        << "the controls beside them are in the tree";
}

TEST_F (WidgetWindowTest, AccessibilityActionsWorkTheControls)
{
    int previous = 0, next = 0, menuOpened = 0, advancedClicks = 0;
    presetSelector.onPrevious = [&] { ++previous; };
    presetSelector.onNext = [&] { ++next; };
    presetSelector.onOpenMenu = [&] { ++menuOpened; };
    advancedButton.onClick = [&] { ++advancedClicks; };

    using Action = juce::AccessibilityActionType;

    const std::tuple<const char*, juce::Component*, Action, std::function<bool()>> cases[] {
        { "press toggles bypass", &bypassButton, Action::press, [&] { return bypassButton.getToggleState(); } },
        { "toggle switches sync off", &syncButton, Action::toggle, [&] { return ! syncButton.getToggleState(); } },
        { "press clicks the advanced button", &advancedButton, Action::press, [&] { return advancedClicks == 1; } },
        { "press steps back", childOf (presetSelector, "Previous preset"), Action::press, [&] { return previous == 1; } },
        { "press steps on", childOf (presetSelector, "Next preset"), Action::press, [&] { return next == 1; } },
        { "press opens the menu", childOf (presetSelector, "Open preset menu"), Action::press, [&] { return menuOpened == 1; } },
    };

    syncButton.setToggleState (true, juce::dontSendNotification);

    for (const auto& [what, control, action, happened] : cases)
    {
        auto* handler = control->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << what;
        EXPECT_TRUE (handler->getActions().invoke (action)) << what;
        EXPECT_TRUE (runMessageLoopUntil (happened, 2000)) << what;
    }
}
} // namespace
