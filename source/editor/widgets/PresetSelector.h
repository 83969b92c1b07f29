#pragma once

#include "editor/VelmorLookAndFeel.h"
#include "editor/widgets/PresetStepButton.h"

#include <functional>

/** The preset strip: a dark pill showing the current factory preset's name, with a chevron
    at each end and an invisible button over the middle that opens the preset menu. It knows
    nothing of presets; it passes the three requests on and shows whatever name it is given. */
class VelmorDelayAudioProcessorEditor::PresetSelector : public juce::Component
{
public:
    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void()> onOpenMenu;

    explicit PresetSelector (VelmorLookAndFeel& lookAndFeelToUse);
    ~PresetSelector() override;

    /** Shows a name without calling any callback; repaints only when the name changes. */
    void setPresetName (const juce::String& newName);
    const juce::String& getPresetName() const noexcept { return presetName; }

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    VelmorLookAndFeel& lookAndFeel;
    velmor::ui::PresetStepButton previousButton;
    velmor::ui::PresetStepButton nextButton;
    juce::TextButton menuButton;
    juce::String presetName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSelector)
};
