/*
 * Declares the plug-in window class: its nested widget types, the handlers its controls call, and
 * the state it keeps between timer ticks. It owns each child through a unique_ptr, pairs each knob
 * with its attachment, and keeps the A/B snapshots and preset position used by those handlers.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Only a reference to the processor is held here, so a forward declaration is enough.
class VelmorDelayAudioProcessor;

/** The plug-in window. Every child is built once in the constructor; afterwards the editor only
    shows, hides, relabels and repaints them. It reaches the processor through its public
    members alone. The widgets are nested classes, each defined in a header of its own. */
class VelmorDelayAudioProcessorEditor : public juce::AudioProcessorEditor
    , private juce::Timer
{
public:
    class VelmorLookAndFeel;
    class RotarySlider;
    class LevelMeter;
    class SegmentedControl;
    class TimeReadout;
    class PresetSelector;
    class ABSelector;
    class BypassButton;
    class SyncButton;
    class AdvancedButton;
    class AdvancedPanel;

    explicit VelmorDelayAudioProcessorEditor (VelmorDelayAudioProcessor&);
    ~VelmorDelayAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Public, so the widgets can show a parameter's formatted value.
    juce::String getParameterText (const juce::String& parameterID) const;

private:
    void timerCallback() override;

    void configureSlider (juce::Slider& slider, const juce::String& parameterID, const juce::String& title, const juce::String& description);

    void updateTimeControlVisibility();
    void updateCharacterControlState();
    void selectCharacter (int index);
    void selectRouting (int index);
    void selectABState (int slot);
    void copyABToOther();
    void stepPreset (int direction);
    void showPresetMenu();
    void choosePresetFromMenu (int index);
    void setAdvancedVisible (bool shouldBeVisible);

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // The processor that owns this editor's parameters, meters and delay times.
    VelmorDelayAudioProcessor& delayProcessor;
    // Declared before all widgets, so it is destroyed after every widget that draws with it.
    std::unique_ptr<VelmorLookAndFeel> editorLookAndFeel;

    // Each knob pairs with the attachment in the same position in the next list.
    std::unique_ptr<RotarySlider> feedbackSlider, delayMsSlider, divisionSlider, rightDelayMsSlider, rightDivisionSlider,
        mixSlider, highPassSlider, lowPassSlider, modRateSlider, modDepthSlider, duckSlider, characterAmountSlider,
        widthSlider, outputGainSlider;

    std::unique_ptr<SliderAttachment> feedbackAttachment, delayMsAttachment, divisionAttachment, rightDelayMsAttachment,
        rightDivisionAttachment, mixAttachment, highPassAttachment, lowPassAttachment, modRateAttachment,
        modDepthAttachment, duckAttachment, characterAmountAttachment, widthAttachment, outputGainAttachment;

    std::unique_ptr<LevelMeter> inputMeter;
    std::unique_ptr<LevelMeter> outputMeter;
    std::unique_ptr<SegmentedControl> characterSelector;
    std::unique_ptr<SegmentedControl> routingSelector;
    std::unique_ptr<PresetSelector> presetSelector;
    std::unique_ptr<ABSelector> abSelector;
    std::unique_ptr<BypassButton> bypassButton;
    std::unique_ptr<SyncButton> syncButton;
    std::unique_ptr<AdvancedButton> advancedButton;
    std::unique_ptr<AdvancedPanel> advancedPanel;
    std::unique_ptr<juce::TextButton> tapButton;
    std::unique_ptr<juce::TextButton> copyButton;
    std::unique_ptr<TimeReadout> leftTimeReadout;
    std::unique_ptr<TimeReadout> rightTimeReadout;
    std::unique_ptr<ButtonAttachment> bypassAttachment;
    std::unique_ptr<ButtonAttachment> syncAttachment;

    // The names shown by the preset selector, in the processor's preset order.
    juce::StringArray presetNames;
    // Index into presetNames of the preset currently shown.
    int presetIndex = 0;
    // Always 0 or 1, and indexes abStates.
    int activeABState = 0;
    // The two A/B snapshots of the parameter state.
    juce::ValueTree abStates[2];
    // True while the advanced panel is shown and its lower controls are hidden.
    bool advancedVisible = false;
    // Sync and routing as last applied by updateTimeControlVisibility. The timer compares against
    // them.
    bool lastSync = true;
    int lastRouting = 0;
    // Shows child tooltips after the pointer has rested for 650 ms.
    juce::TooltipWindow tooltipWindow { this, 650 };

    // Lets the editor's tests drive the timer and the menu's choice without a message loop.
    friend struct EditorProbe;

    // The editor owns unique children and callbacks that capture this, so copying is ruled out.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorDelayAudioProcessorEditor)
};
