#include "editor/widgets/LevelMeter.h"

#include "editor/EditorPalette.h"

#include <array>

using LevelMeter = VelmorDelayAudioProcessorEditor::LevelMeter;

namespace
{
constexpr float meterFloorDb = -48.0f;
constexpr float segmentTop = 26.0f;
constexpr float segmentPitch = 8.5f;

// The top two segments warn of a level close to full scale.
constexpr int firstWarningSegment = 16;

struct ScaleMark
{
    int decibels;
    int labelTop;
};

constexpr std::array<ScaleMark, 7> scaleMarks { { { 0, 20 }, { -6, 39 }, { -12, 58 }, { -18, 77 }, { -24, 96 }, { -36, 135 }, { -48, 173 } } };
} // namespace

LevelMeter::LevelMeter (VelmorLookAndFeel& lookAndFeelToUse, std::atomic<float>& left, std::atomic<float>& right, bool scaleOnLeftEdge) :
    lookAndFeel (lookAndFeelToUse),
    leftLevel (left),
    rightLevel (right),
    scaleOnLeft (scaleOnLeftEdge)
{
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

int LevelMeter::litSegmentCount (float level)
{
    // Written as "not at least the floor" so that a NaN level lights nothing rather than
    // reaching roundToInt with a NaN.
    if (! (level >= meterFloorDb))
        return 0;

    return juce::roundToInt ((std::min (level, 0.0f) - meterFloorDb) / -meterFloorDb * static_cast<float> (numSegments));
}

void LevelMeter::drawChannel (juce::Graphics& g, float x, float level)
{
    const int lit = litSegmentCount (level);

    g.setColour (palette::knobEdge);
    g.fillRoundedRectangle (x, 24.0f, 13.0f, 157.0f, 1.5f);

    for (int i = 0; i < numSegments; ++i)
    {
        const float y = segmentTop + static_cast<float> (numSegments - 1 - i) * segmentPitch;

        if (i < lit)
            g.setColour (i >= firstWarningSegment ? palette::copper : palette::meter);
        else
            g.setColour (juce::Colour::fromRGB (65, 68, 65));

        g.fillRect (x + 2.0f, y, 9.0f, 7.0f);
    }
}

void LevelMeter::paint (juce::Graphics& g)
{
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / designWidth,
                                                  static_cast<float> (getHeight()) / designHeight));

    const float leftBarX = scaleOnLeft ? 42.0f : 1.0f;
    const float rightBarX = leftBarX + 31.0f;

    g.setFont (lookAndFeel.semibold (13.0f));
    g.setColour (palette::text);
    g.drawText ("L", static_cast<int> (leftBarX) - 3, 0, 20, 18, juce::Justification::centred, true);
    g.drawText ("R", static_cast<int> (rightBarX) - 3, 0, 20, 18, juce::Justification::centred, true);

    drawChannel (g, leftBarX, leftLevel.load (std::memory_order_relaxed));
    drawChannel (g, rightBarX, rightLevel.load (std::memory_order_relaxed));

    const int labelX = scaleOnLeft ? 0 : 67;
    const auto labelJustification = scaleOnLeft ? juce::Justification::centredLeft : juce::Justification::centredRight;
    const float tickStartX = scaleOnLeft ? 25.0f : 57.0f;
    const float tickEndX = scaleOnLeft ? 34.0f : 66.0f;

    g.setFont (lookAndFeel.regular (10.0f));
    g.setColour (palette::secondary);

    for (const auto& mark : scaleMarks)
    {
        g.drawText (juce::String (mark.decibels), labelX, mark.labelTop, 23, 12, labelJustification, true);

        // The bar spans 153 units from 0 dB on the top segment's edge down to the -48 dB floor.
        const float tickY = segmentTop + 153.0f * static_cast<float> (mark.decibels) / meterFloorDb;
        g.drawLine (tickStartX, tickY, tickEndX, tickY, 0.7f);
    }
}
