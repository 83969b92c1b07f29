#pragma once

#include "editor/VelmorLookAndFeel.h"

#include <functional>

/** A row of labelled segments with one of them selected, for choosing one of a few modes.
    It never changes a parameter itself: a click or an arrow key asks for an index through
    onChange, and the editor shows what it settled on with setSelectedIndex. */
class VelmorDelayAudioProcessorEditor::SegmentedControl : public juce::Component
{
public:
    std::function<void (int)> onChange;

    SegmentedControl (VelmorLookAndFeel& lookAndFeelToUse, juce::StringArray itemsToShow, juce::Colour accentColour,
                      juce::String title);

    /** Shows an index without calling onChange; out-of-range values are pulled to the nearest
        segment. */
    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    int limitToItems (int index) const noexcept;
    void selectByUser (int index);

    VelmorLookAndFeel& lookAndFeel;
    juce::StringArray items;
    juce::Colour accent;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedControl)
};
