#pragma once

#include "editor/VelmorLookAndFeel.h"

/** The bypass switch: a "BYPASS" label with a status dot that lights up while the delay is
    bypassed. The toggle state is the whole of its state; the editor's attachment keeps it in
    step with the parameter. */
class VelmorDelayAudioProcessorEditor::BypassButton : public juce::ToggleButton
{
public:
    explicit BypassButton (VelmorLookAndFeel& lookAndFeelToUse);
    ~BypassButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    VelmorLookAndFeel& lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassButton)
};

/** The tempo-sync pill switch. It draws no text (the caption beside it belongs to the window
    background), so it keeps no look-and-feel of its own. */
class VelmorDelayAudioProcessorEditor::SyncButton : public juce::ToggleButton
{
public:
    explicit SyncButton (VelmorLookAndFeel& lookAndFeelToUse);
    ~SyncButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncButton)
};

/** The "ADVANCED" disclosure button. Clicking it only fires onClick: whether the advanced
    panel is open is the editor's decision, which it hands back through setOpen so the chevron
    can follow without firing anything. */
class VelmorDelayAudioProcessorEditor::AdvancedButton : public juce::Button
{
public:
    explicit AdvancedButton (VelmorLookAndFeel& lookAndFeelToUse);
    ~AdvancedButton() override;

    void setOpen (bool shouldBeOpen);
    bool isOpen() const noexcept { return open; }

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    VelmorLookAndFeel& lookAndFeel;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedButton)
};
