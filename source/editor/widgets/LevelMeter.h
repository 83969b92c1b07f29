#pragma once

#include "editor/VelmorLookAndFeel.h"

#include <atomic>

/** An input or output meter: two 18-segment bars (left and right channel) beside a dB scale,
    drawn from the processor's meter levels at paint time. It keeps no level of its own and does
    no smoothing; the editor's timer repaints it. */
class VelmorDelayAudioProcessorEditor::LevelMeter : public juce::Component
{
public:
    LevelMeter (VelmorLookAndFeel& lookAndFeelToUse, std::atomic<float>& left, std::atomic<float>& right, bool scaleOnLeftEdge);

    void paint (juce::Graphics& g) override;

    /** Draws one bar at horizontal position x, in meter units, for a level in dB. */
    static void drawChannel (juce::Graphics& g, float x, float level);

    /** How many of the 18 segments a level in dB lights: none below -48 dB, all from 0 dB up. */
    static int litSegmentCount (float level);

    static constexpr int numSegments = 18;
    static constexpr float designWidth = 90.0f;
    static constexpr float designHeight = 193.0f;

private:
    VelmorLookAndFeel& lookAndFeel;
    std::atomic<float>& leftLevel;
    std::atomic<float>& rightLevel;
    bool scaleOnLeft;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
