/*
 * Builds the plug-in window and keeps it in step with the processor's parameters. The constructor
 * creates each child once, binds knobs and switches to parameters through attachments, and starts
 * a 30 Hz timer. User gestures on the selectors, preset arrows, A/B buttons and tap button are
 * routed into handlers that write the processor's parameters and then refresh the controls that
 * depend on them. The timer polls sync, routing and character, so changes made by the host or by
 * presets also reach the controls, and it repaints the meters, readouts and two bands of the
 * window. Two ValueTree snapshots hold the A/B comparison states. Switching slots stores the live
 * state into the active slot before the other slot is loaded.
 */
#include "PluginEditor.h"

#include "editor/EditorPalette.h"
#include "editor/PresetMenu.h"
#include "editor/widgets/EditorWidgets.h"
#include "PluginProcessor.h"
#include "processor/ParameterIDs.h"

namespace ids = velmor::ids;

namespace
{
// Reference size of the window. The initial size, the fixed aspect ratio and the repaint
// rectangles in timerCallback are all expressed in these units.
constexpr int designWidth = 1280;
constexpr int designHeight = 797;
// Opacity of the character amount knob while the character choice is clean, so the knob reads as
// inactive.
constexpr float characterAmountDimmedAlpha = 0.62f;

// The preset the editor labels itself with at start when the processor lists it. It is also the
// only entry when the processor lists no presets at all.
const juce::String studioDefault { "Studio Default" };
} // namespace

VelmorDelayAudioProcessorEditor::VelmorDelayAudioProcessorEditor (VelmorDelayAudioProcessor& p) :
    juce::AudioProcessorEditor (p),
    delayProcessor (p),
    editorLookAndFeel (std::make_unique<VelmorLookAndFeel>())
{
    setOpaque (true);

    // Holds references to the member pointers, so each loop below fills or reads the real members
    // in place instead of copies.
    struct KnobSetup
    {
        std::unique_ptr<RotarySlider>& knob;
        std::unique_ptr<SliderAttachment>& attachment;
        const char* parameterID;
        bool hero;
        juce::Colour accent;
        const char* title;
        const char* description;
        bool onAdvancedPanel = false; // the panel adds its knobs to itself
    };

    // Only the time knobs pass true for the hero flag. Width and output gain are flagged for the
    // advanced panel, which receives them in the AdvancedPanel constructor call further down.
    const KnobSetup knobs[] {
        { feedbackSlider, feedbackAttachment, ids::feedback, false, palette::copper, "Feedback", "Amount of delayed signal returned to the delay input" },
        { delayMsSlider, delayMsAttachment, ids::delayMs, true, palette::copper, "Delay time", "Free-running delay time in milliseconds" },
        { divisionSlider, divisionAttachment, ids::division, true, palette::copper, "Delay division", "Tempo-synchronised rhythmic delay division" },
        { rightDelayMsSlider, rightDelayMsAttachment, ids::rightDelayMs, true, palette::teal, "Right delay time", "Independent right-channel delay time in Dual mode" },
        { rightDivisionSlider, rightDivisionAttachment, ids::rightDivision, true, palette::teal, "Right delay division", "Independent right-channel rhythmic division in Dual mode" },
        { mixSlider, mixAttachment, ids::mix, false, palette::teal, "Dry wet mix", "Blend between the dry and delayed signals" },
        { highPassSlider, highPassAttachment, ids::highPass, false, palette::teal, "High-pass filter", "Remove low frequencies from delay repeats" },
        { lowPassSlider, lowPassAttachment, ids::lowPass, false, palette::teal, "Low-pass filter", "Remove high frequencies from delay repeats" },
        { modRateSlider, modRateAttachment, ids::modRate, false, palette::teal, "Modulation rate", "Delay-time modulation speed" },
        { modDepthSlider, modDepthAttachment, ids::modDepth, false, palette::teal, "Modulation depth", "Delay-time modulation amount" },
        { duckSlider, duckAttachment, ids::duck, false, palette::teal, "Ducking", "Reduce repeats while the input signal is present" },
        { characterAmountSlider, characterAmountAttachment, ids::characterAmount, false, palette::copper, "Character amount", "Intensity of Tape saturation or LoFi degradation" },
        { widthSlider, widthAttachment, ids::width, false, palette::teal, "Stereo width", "Width of the delayed stereo signal", true },
        { outputGainSlider, outputGainAttachment, ids::outputGain, false, palette::teal, "Output gain", "Final output trim in decibels", true },
    };

    // The knobs are set up in separate passes. Each knob has its name, range, skew and reset value
    // before its attachment is made in the last pass.
    for (const auto& setup : knobs)
        setup.knob = std::make_unique<RotarySlider> (*editorLookAndFeel, setup.hero, setup.accent);

    for (const auto& setup : knobs)
        configureSlider (*setup.knob, setup.parameterID, setup.title, setup.description);

    // Flagged knobs are not added here, because the advanced panel adds them as its own children.
    for (const auto& setup : knobs)
        if (! setup.onAdvancedPanel)
            addAndMakeVisible (*setup.knob);

    for (const auto& setup : knobs)
        setup.attachment = std::make_unique<SliderAttachment> (delayProcessor.parameters, setup.parameterID, *setup.knob);

    // Each meter reads the processor's two atomic levels in decibels. The trailing flag is true
    // only for the input meter.
    inputMeter = std::make_unique<LevelMeter> (*editorLookAndFeel, delayProcessor.inputMeterLeft, delayProcessor.inputMeterRight, true);
    outputMeter = std::make_unique<LevelMeter> (*editorLookAndFeel, delayProcessor.outputMeterLeft, delayProcessor.outputMeterRight, false);
    addAndMakeVisible (*inputMeter);
    addAndMakeVisible (*outputMeter);

    // The segment index passed to onChange is written directly as the plain value of the character
    // choice, so the labels must stay in the parameter's choice order.
    characterSelector = std::make_unique<SegmentedControl> (*editorLookAndFeel, juce::StringArray { "CLEAN", "TAPE", "LOFI" },
                                                            palette::copperFill, "Character mode");
    characterSelector->onChange = [this] (int index) { selectCharacter (index); };
    addAndMakeVisible (*characterSelector);

    routingSelector = std::make_unique<SegmentedControl> (*editorLookAndFeel, juce::StringArray { "STEREO", "DUAL", "PING-PONG" },
                                                          palette::tealFill, "Delay routing");
    routingSelector->onChange = [this] (int index) { selectRouting (index); };
    addAndMakeVisible (*routingSelector);

    // The selectors start from the current raw values, rounded to the nearest index; for example,
    // 1.0 selects the second segment.
    characterSelector->setSelectedIndex (juce::roundToInt (delayProcessor.parameters.getRawParameterValue (ids::character)->load()));
    // Dims the character amount knob right away if the current character is clean.
    updateCharacterControlState();
    routingSelector->setSelectedIndex (juce::roundToInt (delayProcessor.parameters.getRawParameterValue (ids::routing)->load()));

    // The flag picks the readout channel: false for the left delay, true for the right delay.
    leftTimeReadout = std::make_unique<TimeReadout> (*editorLookAndFeel, delayProcessor, false);
    addAndMakeVisible (*leftTimeReadout);
    rightTimeReadout = std::make_unique<TimeReadout> (*editorLookAndFeel, delayProcessor, true);
    addAndMakeVisible (*rightTimeReadout);

    // The list shown by the selector comes from the processor, so a list index is also a valid
    // argument for applyFactoryPreset.
    presetNames = delayProcessor.getFactoryPresetNames();

    if (presetNames.isEmpty())
        presetNames.add (studioDefault);

    // indexOf returns -1 when "Studio Default" is absent, and the max turns that into the first
    // preset.
    presetIndex = std::max (0, presetNames.indexOf (studioDefault));

    presetSelector = std::make_unique<PresetSelector> (*editorLookAndFeel);
    presetSelector->setPresetName (presetNames[presetIndex]);
    // The arrows move one preset with wrap-around, and the name opens the full menu.
    presetSelector->onPrevious = [this] { stepPreset (-1); };
    presetSelector->onNext = [this] { stepPreset (1); };
    presetSelector->onOpenMenu = [this] { showPresetMenu(); };
    addAndMakeVisible (*presetSelector);

    abSelector = std::make_unique<ABSelector> (*editorLookAndFeel);
    abSelector->onChange = [this] (int slot) { selectABState (slot); };
    addAndMakeVisible (*abSelector);

    // The label starts as "A > B" because activeABState starts at 0. selectABState swaps the label
    // whenever the slot changes.
    copyButton = std::make_unique<juce::TextButton> ("COPY A > B");
    copyButton->setName ("Copy A/B state");
    copyButton->setTitle ("Copy A/B state");
    copyButton->setTooltip ("Copy the active comparison state into the other slot");
    copyButton->setWantsKeyboardFocus (true);
    copyButton->setColour (juce::TextButton::textColourOffId, palette::text);
    copyButton->setColour (juce::TextButton::textColourOnId, palette::text);
    // The look and feel is set explicitly on these plain TextButtons, and the destructor detaches
    // it again.
    copyButton->setLookAndFeel (editorLookAndFeel.get());
    copyButton->onClick = [this] { copyABToOther(); };
    addAndMakeVisible (*copyButton);

    bypassButton = std::make_unique<BypassButton> (*editorLookAndFeel);
    addAndMakeVisible (*bypassButton);
    // The attachment keeps the button's toggle state and the bypass parameter in step in both
    // directions.
    bypassAttachment = std::make_unique<ButtonAttachment> (delayProcessor.parameters, ids::bypass, *bypassButton);

    syncButton = std::make_unique<SyncButton> (*editorLookAndFeel);
    syncAttachment = std::make_unique<ButtonAttachment> (delayProcessor.parameters, ids::sync, *syncButton);
    addAndMakeVisible (*syncButton);

    advancedButton = std::make_unique<AdvancedButton> (*editorLookAndFeel);
    // The button keeps no state of its own. advancedVisible is the single record of whether the
    // panel is open.
    advancedButton->onClick = [this] { setAdvancedVisible (! advancedVisible); };
    addAndMakeVisible (*advancedButton);

    tapButton = std::make_unique<juce::TextButton> ("TAP");
    tapButton->setName ("Tap delay time");
    tapButton->setTitle ("Tap delay time");
    tapButton->setTooltip ("Tap twice to set a free-running delay time");
    tapButton->setWantsKeyboardFocus (true);
    tapButton->setColour (juce::TextButton::textColourOffId, palette::copper);
    tapButton->setColour (juce::TextButton::textColourOnId, palette::copper);
    tapButton->setLookAndFeel (editorLookAndFeel.get());
    // Each click goes straight to the processor, which measures the time since the previous click.
    tapButton->onClick = [this] { delayProcessor.tapTempo(); };
    addAndMakeVisible (*tapButton);

    // addChildComponent leaves the panel hidden until setAdvancedVisible(true) is called.
    advancedPanel = std::make_unique<AdvancedPanel> (*editorLookAndFeel, *widthSlider, *outputGainSlider);
    addChildComponent (*advancedPanel);

    // Both slots start from the same snapshot. createCopy gives slot B its own tree, because a
    // plain ValueTree copy would share data with slot A.
    abStates[0] = delayProcessor.parameters.copyState();
    abStates[1] = abStates[0].createCopy();

    lastSync = delayProcessor.parameters.getRawParameterValue (ids::sync)->load() >= 0.5f;
    lastRouting = juce::roundToInt (delayProcessor.parameters.getRawParameterValue (ids::routing)->load());

    // Shows only the time knobs that match the current sync and routing values.
    updateTimeControlVisibility();

    setResizable (true, true);
    // Both limits keep roughly the 1280 by 797 proportion that the aspect ratio below enforces.
    setResizeLimits (1024, 638, 1600, 996);

    // Formed in single precision, as the window's proportions always have been; widening the
    // float keeps hosts that compare ratios seeing the same value on every platform.
    if (auto* windowConstrainer = getConstrainer())
        windowConstrainer->setFixedAspectRatio (static_cast<double> (static_cast<float> (designWidth) / static_cast<float> (designHeight)));

    // Comes last, so the layout triggered by the resize sees every child already created.
    setSize (designWidth, designHeight);

    // Drives the parameter polling and the repaints in timerCallback.
    startTimerHz (30);
}

VelmorDelayAudioProcessorEditor::~VelmorDelayAudioProcessorEditor()
{
    // Stopped first, so no timer callback can reach children during destruction.
    stopTimer();

    if (tapButton != nullptr)
        tapButton->setLookAndFeel (nullptr);

    if (copyButton != nullptr)
        copyButton->setLookAndFeel (nullptr);
}

// Gives the slider a name and title for accessibility and a hover tooltip, then copies the
// parameter's range and default in plain units.
void VelmorDelayAudioProcessorEditor::configureSlider (juce::Slider& slider, const juce::String& parameterID,
                                                       const juce::String& title, const juce::String& description)
{
    slider.setName (title);
    slider.setTitle (title);
    slider.setTooltip (description);

    auto* parameter = delayProcessor.parameters.getParameter (parameterID);

    // For an unknown ID the slider keeps its name and tooltip but not the parameter's range.
    if (parameter == nullptr)
        return;

    const float lo = parameter->convertFrom0to1 (0.0f);
    const float hi = parameter->convertFrom0to1 (1.0f);
    const int numSteps = parameter->getNumSteps();
    // A stepped parameter gets one slider step per value. For example, 8 steps over 0 to 7 give an
    // interval of 1. Continuous parameters report a huge step count, so anything above 9999 gets
    // interval 0, which means continuous.
    const double interval = (numSteps >= 2 && numSteps <= 9999) ? (static_cast<double> (hi) - static_cast<double> (lo)) / (numSteps - 1) : 0.0;

    slider.setRange (lo, hi, interval);

    const float mid = parameter->convertFrom0to1 (0.5f);

    // The skew is applied only when the parameter's value at normalised 0.5 lies strictly inside
    // the range and away from the arithmetic middle. A 20 to 20000 range with its midpoint at 632
    // is skewed, while a linear 0 to 100 range with its midpoint at 50 is left alone.
    if (lo < mid && mid < hi && std::abs (static_cast<double> (mid) - (static_cast<double> (lo) + static_cast<double> (hi)) / 2.0) > 0.0001)
        slider.setSkewFactorFromMidPoint (mid);

    // A double-click, or a single click with Alt held, returns the knob to the parameter's default
    // in plain units.
    slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()), juce::ModifierKeys (juce::ModifierKeys::altModifier));
}

juce::String VelmorDelayAudioProcessorEditor::getParameterText (const juce::String& parameterID) const
{
    // Returns the parameter's own formatted value text, or an empty string when the ID is unknown.
    if (auto* parameter = delayProcessor.parameters.getParameter (parameterID))
        return parameter->getCurrentValueAsText();

    return {};
}

//==============================================================================
void VelmorDelayAudioProcessorEditor::updateTimeControlVisibility()
{
    // With sync on, the division knob replaces the milliseconds knob. The right-channel time knob
    // appears only in dual routing, and the right readout appears whenever routing is dual.
    const bool sync = delayProcessor.parameters.getRawParameterValue (ids::sync)->load() >= 0.5f;
    const int routing = juce::roundToInt (delayProcessor.parameters.getRawParameterValue (ids::routing)->load());
    const bool dual = routing == velmor::Routing::dual;

    divisionSlider->setVisible (sync);
    delayMsSlider->setVisible (! sync);
    rightDivisionSlider->setVisible (dual && sync);
    rightDelayMsSlider->setVisible (dual && ! sync);
    rightTimeReadout->setVisible (dual);

    // Records what was applied, so the timer only calls this again on the next real change.
    lastSync = sync;
    lastRouting = routing;

    // The set of visible knobs has changed, so the layout must be recomputed.
    resized();
    repaint();
}

void VelmorDelayAudioProcessorEditor::updateCharacterControlState()
{
    // Rounds the raw choice value before comparing it, so a value near the clean index also counts
    // as clean.
    const bool coloured = juce::roundToInt (delayProcessor.parameters.getRawParameterValue (ids::character)->load()) != velmor::Character::clean;

    characterAmountSlider->setEnabled (coloured);
    characterAmountSlider->setAlpha (coloured ? 1.0f : characterAmountDimmedAlpha);
}

namespace
{
// One gesture per click, so a host records the selector like any other edit.
void setChoiceAsOneGesture (juce::AudioProcessorValueTreeState& parameters, const char* parameterID, int index)
{
    if (auto* parameter = parameters.getParameter (parameterID))
    {
        parameter->beginChangeGesture();
        // Converts the choice index to the normalised range, so a parameter spanning 0 to 2
        // receives 0.5 for index 1. An unknown ID changes nothing.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (index)));
        parameter->endChangeGesture();
    }
}
} // namespace

void VelmorDelayAudioProcessorEditor::selectCharacter (int index)
{
    setChoiceAsOneGesture (delayProcessor.parameters, ids::character, index);
    // The dependent controls refresh immediately instead of waiting for the next timer tick.
    updateCharacterControlState();
}

void VelmorDelayAudioProcessorEditor::selectRouting (int index)
{
    setChoiceAsOneGesture (delayProcessor.parameters, ids::routing, index);
    updateTimeControlVisibility();
}

void VelmorDelayAudioProcessorEditor::selectABState (int slot)
{
    // Any positive slot maps to B and anything else maps to A. Selecting the active slot does
    // nothing.
    const int target = slot > 0 ? 1 : 0;

    if (target == activeABState)
        return;

    auto& parameters = delayProcessor.parameters;
    // The live parameters are saved into the slot being left, so edits made since the last switch
    // survive.
    abStates[activeABState] = parameters.copyState();

    // An empty target slot is filled with the live state, so the switch then changes no values.
    if (! abStates[target].isValid())
        abStates[target] = parameters.copyState();

    // replaceState receives a copy, so later edits do not alter the stored snapshot.
    parameters.replaceState (abStates[target].createCopy());

    activeABState = target;
    abSelector->setSelectedIndex (target);
    copyButton->setButtonText (activeABState == 0 ? "COPY A > B" : "COPY B > A");
    repaint();
}

void VelmorDelayAudioProcessorEditor::copyABToOther()
{
    // Snapshots the live state and gives the other slot an independent copy of it. The live
    // parameters and the active slot stay as they are.
    abStates[activeABState] = delayProcessor.parameters.copyState();
    abStates[1 - activeABState] = abStates[activeABState].createCopy();
}

void VelmorDelayAudioProcessorEditor::stepPreset (int direction)
{
    const int numPresets = presetNames.size();

    if (numPresets == 0)
        return;

    // Adding numPresets keeps the left side non-negative when stepping back. With 5 presets, index
    // 0 stepping -1 gives (5 - 1 + 0) % 5 = 4, and index 4 stepping +1 gives (5 + 1 + 4) % 5 = 0.
    presetIndex = (numPresets + direction + presetIndex) % numPresets;
    delayProcessor.applyFactoryPreset (presetIndex);
    presetSelector->setPresetName (presetNames[presetIndex]);
    repaint();
}

void VelmorDelayAudioProcessorEditor::showPresetMenu()
{
    // The host may close the window while the menu is open; the choice then goes nowhere.
    velmor::ui::showFactoryPresetMenu (*presetSelector, presetNames, presetIndex,
                                       [safeThis = juce::Component::SafePointer<VelmorDelayAudioProcessorEditor> (this)] (int chosen) {
                                           // The SafePointer is null once the editor has been
                                           // deleted, so a late choice is dropped.
                                           if (auto* editor = safeThis.getComponent())
                                               editor->choosePresetFromMenu (chosen);
                                       });
}

void VelmorDelayAudioProcessorEditor::choosePresetFromMenu (int index)
{
    // A negative index is ignored and an index past the end is clamped to the last preset. Note
    // that presetIndex is not wrapped here, unlike in stepPreset.
    if (presetNames.isEmpty() || index < 0)
        return;

    presetIndex = std::min (presetNames.size() - 1, index);
    delayProcessor.applyFactoryPreset (presetIndex);
    presetSelector->setPresetName (presetNames[presetIndex]);
}

void VelmorDelayAudioProcessorEditor::setAdvancedVisible (bool shouldBeVisible)
{
    advancedVisible = shouldBeVisible;

    // These lower controls are hidden while the panel is open, so they never show at the same time
    // as the panel.
    juce::Component* const lowerControls[] { highPassSlider.get(), lowPassSlider.get(), modRateSlider.get(), modDepthSlider.get(),
                                             duckSlider.get(), characterAmountSlider.get(), characterSelector.get(), routingSelector.get() };

    for (auto* lower : lowerControls)
        lower->setVisible (! shouldBeVisible);

    advancedPanel->setVisible (shouldBeVisible);
    advancedButton->setOpen (shouldBeVisible);

    // Raises the panel above its siblings without giving it keyboard focus.
    if (shouldBeVisible)
        advancedPanel->toFront (false);

    repaint();
}

//==============================================================================
void VelmorDelayAudioProcessorEditor::timerCallback()
{
    auto& parameters = delayProcessor.parameters;

    // Polling catches changes made by host automation, presets or A/B loads. The visibility
    // update, which also re-lays out the window, runs only when sync or routing has actually
    // changed.
    const bool sync = parameters.getRawParameterValue (ids::sync)->load() >= 0.5f;
    const float routing = parameters.getRawParameterValue (ids::routing)->load();

    if (sync != lastSync || juce::roundToInt (routing) != lastRouting)
        updateTimeControlVisibility();

    // The selector is set to the parameter's value on every tick, so it follows changes that were
    // not made through its own clicks.
    if (auto* character = parameters.getRawParameterValue (ids::character))
    {
        characterSelector->setSelectedIndex (juce::roundToInt (character->load()));
        updateCharacterControlState();
    }

    if (auto* routingValue = parameters.getRawParameterValue (ids::routing))
        routingSelector->setSelectedIndex (juce::roundToInt (routingValue->load()));

    // The meters and readouts draw values the audio thread keeps changing, so they are repainted
    // on every tick.
    leftTimeReadout->repaint();
    rightTimeReadout->repaint();
    inputMeter->repaint();
    outputMeter->repaint();

    if (advancedVisible)
        advancedPanel->repaint();

    // The scale factor is width over 1280, and heights use it too because the aspect ratio is
    // fixed. At a width of 1024, s is 0.8 and the first band becomes (136, 296, 744, 66).
    const float s = static_cast<float> (getWidth()) / static_cast<float> (designWidth);
    const auto scaled = [s] (float designUnits) { return juce::roundToInt (designUnits * s); };

    repaint (scaled (170.0f), scaled (370.0f), scaled (930.0f), scaled (82.0f));
    repaint (scaled (20.0f), scaled (625.0f), scaled (980.0f), scaled (82.0f));
}
