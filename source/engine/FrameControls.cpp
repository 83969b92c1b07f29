#include "DelayEngine.h"

#include "engine/CharacterStage.h"
#include "engine/Lfo.h"

#include <cmath>

#include "engine/SeparateRounding.h"

namespace velmor
{
namespace
{
    constexpr float halfPiFloat = 1.5707964f;
    constexpr float modulationThreshold = 0.00001f;
} // namespace

DelayEngine::FrameControls DelayEngine::nextFrameControls (bool stereo) noexcept
{
    FrameControls c;

    c.delayL = nextDelaySamples (0);
    c.delayR = nextDelaySamples (1);

    const float depth = smoothedModDepth.getNextValue();
    c.rate = smoothedModRate.getNextValue();
    c.duck = smoothedDuck.getNextValue();
    c.highPassCoefficient = smoothedHighPassCoefficient.getNextValue();
    c.lowPassCoefficient = smoothedLowPassCoefficient.getNextValue();
    c.highPassMix = smoothedHighPassMix.getNextValue();
    c.lowPassMix = smoothedLowPassMix.getNextValue();
    c.amount = smoothedCharacterAmount.getNextValue();
    c.feedback = smoothedFeedback.getNextValue();
    c.characterFeedsBack = engine::characterFeedsBack (c.feedback);
    c.width = stereo ? smoothedWidth.getNextValue() : smoothedWidth.skip (1);
    const float mix = smoothedMix.getNextValue();
    c.gain = smoothedOutputGain.getNextValue();
    c.bypass = smoothedBypass.getNextValue();

    c.swing = sampleRate * static_cast<double> (depth) * 0.012;
    const bool modulating = depth > modulationThreshold;
    c.cubicL = modulating || std::abs (delayVelocity[0]) > glideMovingThreshold;
    c.cubicR = modulating || std::abs (delayVelocity[1]) > glideMovingThreshold;
    c.lfoStep = (static_cast<double> (c.rate) * engine::twoPi) / sampleRate;

    if (mix <= 0.0f)
    {
        c.wetGain = 0.0f;
        c.dryGain = 1.0f;
    }
    else if (mix >= 1.0f)
    {
        c.wetGain = 1.0f;
        c.dryGain = 0.0f;
    }
    else
    {
        // Equal-power law; the gains only change while the mix ramps.
        if (! (mix == mixGainsFor))
        {
            mixGainsFor = mix;
            cachedWetGain = std::sin (mix * halfPiFloat);
            cachedDryGain = std::cos (mix * halfPiFloat);
        }

        c.wetGain = cachedWetGain;
        c.dryGain = cachedDryGain;
    }

    return c;
}

} // namespace velmor
