#pragma once

#include "editor/VelmorLookAndFeel.h"

#include <functional>

/** The switch between the two comparison snapshots, A (0) and B (1). It only asks: a click or
    an arrow key requests a slot through onChange, and the editor shows the slot it switched
    to with setSelectedIndex. */
class VelmorDelayAudioProcessorEditor::ABSelector : public juce::Component
{
public:
    std::function<void (int)> onChange;

    explicit ABSelector (VelmorLookAndFeel& lookAndFeelToUse);

    /** Shows a slot without calling onChange; anything but 0 or 1 is pulled to the nearer one. */
    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void request (int index);

    VelmorLookAndFeel& lookAndFeel;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABSelector)
};
