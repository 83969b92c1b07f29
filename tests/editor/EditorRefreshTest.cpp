#include "EditorFixture.h"

#include <vector>

using velmor::test::EditorTest;

namespace
{
/** Records every area of the window that is marked for repainting, by standing in for JUCE's
    cached image of the window, which hears about each repaint of the window and its children. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    std::vector<juce::Rectangle<int>> areas;
    int wholeWindowRepaints = 0;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++wholeWindowRepaints;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}
};

/** Installs a fresh recorder; installing one repaints the window, which is not the tick's doing. */
RepaintRecorder& install (juce::Component& window)
{
    auto* recorder = new RepaintRecorder();
    window.setCachedComponentImage (recorder);
    recorder->areas.clear();
    recorder->wholeWindowRepaints = 0;
    return *recorder;
}

juce::Rectangle<int> scaledBand (float s, float x, float y, float w, float h)
{
    return { juce::roundToInt (x * s), juce::roundToInt (y * s), juce::roundToInt (w * s), juce::roundToInt (h * s) };
}
} // namespace

TEST_F (EditorTest, ATickRepaintsOnlyTheLiveAreasUntilTheArrangementChanges)
{
    auto& window = open();
    window.setVisible (true);

    for (const int width : { 1280, 1024 })
    {
        window.setSize (width, juce::roundToInt (static_cast<float> (width) * 797.0f / 1280.0f));
        const float s = static_cast<float> (width) / 1280.0f;

        auto& recorder = install (window);
        Probe::tick (window);

        // Readouts and meters (the right readout is hidden outside Dual) and the two bands of
        // the background that hold the live value texts; nothing else.
        const std::vector<juce::Rectangle<int>> expected {
            widget ("leftTimeReadout").getBounds(),
            widget ("inputMeter").getBounds(),
            widget ("outputMeter").getBounds(),
            scaledBand (s, 170.0f, 370.0f, 930.0f, 82.0f),
            scaledBand (s, 20.0f, 625.0f, 980.0f, 82.0f),
        };

        EXPECT_EQ (recorder.wholeWindowRepaints, 0) << width;
        EXPECT_EQ (recorder.areas, expected) << width;
        window.setCachedComponentImage (nullptr);
    }

    // A change of arrangement is the one thing that repaints the whole window.
    auto& recorder = install (window);
    setPlain ("sync", 0.0f);
    Probe::tick (window);
    EXPECT_EQ (recorder.wholeWindowRepaints, 1);

    recorder.wholeWindowRepaints = 0;
    Probe::tick (window);
    EXPECT_EQ (recorder.wholeWindowRepaints, 0) << "the next tick finds nothing new";
    window.setCachedComponentImage (nullptr);
}

TEST_F (EditorTest, RefreshesThirtyTimesASecond)
{
    // JUCE keeps the interval in whole milliseconds: 1000 / 30.
    EXPECT_EQ (Probe::refreshIntervalMilliseconds (open()), 33);
}
