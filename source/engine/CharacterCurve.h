#pragma once

#include "DelayEngine.h"
#include "engine/ClampValue.h"
#include "engine/SeparateRounding.h"

#include <algorithm>
#include <cmath>

namespace velmor
{

// Rebuilt only while the amount ramps, so its declaration keeps it out of the loops' bodies; but
// it is here rather than in a source file, because a loop that can see it touches nothing but its
// result keeps LoFi's hold state in registers across the call. (Inline by that declaration.)
DelayEngine::CharacterCurve DelayEngine::makeCharacterCurve (float amount) noexcept
{
    CharacterCurve curve;
    curve.amount = amount;

    const float a = clampValue (std::isfinite (amount) ? amount : 0.0f, 0.0f, 1.0f);
    curve.clampedAmount = a;

    if (a > 0.0f)
    {
        curve.tapeK = (3.0f * a) * a + 1.0f;
        curve.tapeTanhK = std::tanh (curve.tapeK);
        curve.tapeInverseTanhK = 1.0f / curve.tapeTanhK;
        curve.tapeMakeUp = 1.0f / ((1.0f - a) + a * curve.tapeK / curve.tapeTanhK);
        curve.lofiLevels = std::exp2 ((8.0f * a) * a + (16.0f - 18.0f * a));
        curve.lofiHold = std::max (1, juce::roundToInt ((6.0f * a) * a + (a + 1.0f)));
    }

    return curve;
}

} // namespace velmor
