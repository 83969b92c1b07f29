#pragma once

#include "editor/widgets/EditorWidgets.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <map>
#include <string>

/** The editor's tests reach its private state here: the timer tick, the menu's choice, the
    comparison slots and every widget by its member name. */
struct EditorProbe
{
    using Editor = VelmorDelayAudioProcessorEditor;

    static void tick (Editor& editor) { editor.timerCallback(); }
    static int refreshIntervalMilliseconds (const Editor& editor) { return static_cast<const juce::Timer&> (editor).getTimerInterval(); }
    static void choosePresetFromMenu (Editor& editor, int index) { editor.choosePresetFromMenu (index); }

    static int presetIndex (const Editor& editor) { return editor.presetIndex; }
    static int activeABState (const Editor& editor) { return editor.activeABState; }
    static const juce::ValueTree& abState (const Editor& editor, int slot) { return editor.abStates[slot]; }
    static bool advancedVisible (const Editor& editor) { return editor.advancedVisible; }
    static bool lastSync (const Editor& editor) { return editor.lastSync; }
    static int lastRouting (const Editor& editor) { return editor.lastRouting; }

    static Editor::SegmentedControl& characterSelector (Editor& editor) { return *editor.characterSelector; }
    static Editor::SegmentedControl& routingSelector (Editor& editor) { return *editor.routingSelector; }
    static Editor::PresetSelector& presetSelector (Editor& editor) { return *editor.presetSelector; }
    static Editor::ABSelector& abSelector (Editor& editor) { return *editor.abSelector; }
    static Editor::AdvancedButton& advancedButton (Editor& editor) { return *editor.advancedButton; }
    static juce::TextButton& copyButton (Editor& editor) { return *editor.copyButton; }
    static juce::TextButton& tapButton (Editor& editor) { return *editor.tapButton; }
    static Editor::RotarySlider& knob (Editor& editor, const std::string& member) { return *knobs (editor).at (member); }
    static const Editor::VelmorLookAndFeel& lookAndFeel (const Editor& editor) { return *editor.editorLookAndFeel; }

    static std::map<std::string, Editor::RotarySlider*> knobs (Editor& editor)
    {
        return {
            { "feedbackSlider", editor.feedbackSlider.get() },
            { "delayMsSlider", editor.delayMsSlider.get() },
            { "divisionSlider", editor.divisionSlider.get() },
            { "rightDelayMsSlider", editor.rightDelayMsSlider.get() },
            { "rightDivisionSlider", editor.rightDivisionSlider.get() },
            { "mixSlider", editor.mixSlider.get() },
            { "highPassSlider", editor.highPassSlider.get() },
            { "lowPassSlider", editor.lowPassSlider.get() },
            { "modRateSlider", editor.modRateSlider.get() },
            { "modDepthSlider", editor.modDepthSlider.get() },
            { "duckSlider", editor.duckSlider.get() },
            { "characterAmountSlider", editor.characterAmountSlider.get() },
            { "widthSlider", editor.widthSlider.get() },
            { "outputGainSlider", editor.outputGainSlider.get() },
        };
    }

    /** Every widget the editor builds, by member name. */
    static std::map<std::string, juce::Component*> components (Editor& editor)
    {
        std::map<std::string, juce::Component*> all;

        for (const auto& [name, knob] : knobs (editor))
            all[name] = knob;

        all["inputMeter"] = editor.inputMeter.get();
        all["outputMeter"] = editor.outputMeter.get();
        all["characterSelector"] = editor.characterSelector.get();
        all["routingSelector"] = editor.routingSelector.get();
        all["presetSelector"] = editor.presetSelector.get();
        all["abSelector"] = editor.abSelector.get();
        all["bypassButton"] = editor.bypassButton.get();
        all["syncButton"] = editor.syncButton.get();
        all["advancedButton"] = editor.advancedButton.get();
        all["advancedPanel"] = editor.advancedPanel.get();
        all["tapButton"] = editor.tapButton.get();
        all["copyButton"] = editor.copyButton.get();
        all["leftTimeReadout"] = editor.leftTimeReadout.get();
        all["rightTimeReadout"] = editor.rightTimeReadout.get();
        return all;
    }

    static juce::Component& component (Editor& editor, const std::string& member) { return *components (editor).at (member); }
};
