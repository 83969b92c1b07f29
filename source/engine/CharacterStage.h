#pragma once

#include "DelayEngine.h"
#include "engine/CharacterCurve.h"
#include "engine/ClampValue.h"
#include "engine/SampleStages.h"
#include "engine/SeparateRounding.h"

#include <cmath>

namespace velmor
{
namespace engine
{
    /** Whether the character stage's output goes back into the lines: there is feedback, and
        it is below the level at which the repeats skip the character stage. */
    inline bool characterFeedsBack (float feedback) noexcept
    {
        return feedback > 0.0f && feedback < feedbackWithoutLimiter;
    }
} // namespace engine

// Here rather than in a source file: the one-frame loop runs every character through it, and
// the chunked loop its LoFi sample-and-hold; each must be able to absorb it.
VELMOR_ALWAYS_INLINE inline float DelayEngine::characterSample (int channel, float input, float amount,
                                                                bool feedsBack) noexcept
{
    // The amount only moves while its 20 ms ramp runs, so the curve is rebuilt rarely.
    if (! (amount == characterCurve.amount))
        characterCurve = makeCharacterCurve (amount);

    const auto& curve = characterCurve;
    const int k = channel > 0 ? 1 : 0;

    const auto followInput = [&] {
        // Keeps LoFi's hold state fresh, so entering LoFi starts with a new sample at once.
        holdCounters[k] = 0;
        heldSamples[k] = input;
    };

    if (curve.clampedAmount <= 0.0f)
    {
        followInput();
        return input;
    }

    switch (settings.character)
    {
        case Character::clean:
            followInput();
            return input;

        case Character::tape:
            followInput();
            return engine::shapeTape (input, curve.clampedAmount, curve.tapeK, curve.tapeInverseTanhK, curve.tapeMakeUp);

        case Character::lofi:
        {
            if (holdCounters[k] >= 1)
            {
                --holdCounters[k];
                return heldSamples[k];
            }

            // Inside the feedback loop, rounding to the nearest level lets a fading echo round
            // back up to the level it came from and repeat for ever; rounding toward zero takes
            // every repeat at least one level nearer silence. Outside the loop nothing builds
            // up, and the nearest level stays the truer copy.
            const float levels = curve.lofiLevels;
            const float scaled = clampValue (input, -1.5f, 1.5f) * levels;
            const float quantised = (feedsBack ? std::trunc (scaled) : std::round (scaled)) / levels;
            heldSamples[k] = quantised;
            holdCounters[k] = curve.lofiHold - 1;
            return quantised;
        }

        default:
            return input;
    }
}

} // namespace velmor
