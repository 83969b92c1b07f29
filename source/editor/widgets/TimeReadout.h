#pragma once

#include "editor/VelmorLookAndFeel.h"

/** A round dial showing a delay setting: the note division when sync is on, the milliseconds
    when it is off, and below it the effective delay in milliseconds. The main readout shows the
    left (or only) delay, the other the right delay of Dual routing. It re-reads the processor
    on every paint and keeps nothing. */
class VelmorDelayAudioProcessorEditor::TimeReadout : public juce::Component
{
public:
    TimeReadout (VelmorLookAndFeel& lookAndFeelToUse, VelmorDelayAudioProcessor& processorToShow, bool showsRightDelay);

    void paint (juce::Graphics& g) override;

    /** What the dial shows at this moment, as the processor reports it. */
    struct Texts
    {
        bool dual = false;
        juce::String tag; // "L" or "R" in the Dual layout, empty otherwise
        juce::String main;
        juce::String sub;
    };

    Texts getTexts() const;

private:
    VelmorLookAndFeel& lookAndFeel;
    VelmorDelayAudioProcessor& processor;
    bool isRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeReadout)
};
