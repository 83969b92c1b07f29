#pragma once

#include "DelayEngine.h"
#include "engine/Lanes.h"
#include "engine/SeparateRounding.h"

#include <cmath>

namespace velmor
{
namespace engine
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double quarterCycle = 1.5707963267948966;
    constexpr int lfoResyncInterval = 512;
} // namespace engine

// Here rather than in a source file: the one-frame and the chunked loops both step the LFO, and
// each must be able to absorb it.
VELMOR_ALWAYS_INLINE inline void DelayEngine::Lfo::advance (double nextIncrement) noexcept
{
    phase += nextIncrement;

    if (phase >= engine::twoPi)
        phase -= engine::twoPi;

    if (nextIncrement == increment && rotationsLeft > 0)
    {
        const double nextSine = sine * stepCosine + quadrature * stepSine;
        quadrature = quadrature * stepCosine - sine * stepSine;
        sine = nextSine;
        --rotationsLeft;
        return;
    }

    sine = std::sin (phase);
    quadrature = std::sin (phase + engine::quarterCycle);

    if (nextIncrement == increment)
    {
        // The rate has held still since the last sample: rotate from here on.
        stepSine = std::sin (nextIncrement);
        stepCosine = std::cos (nextIncrement);
        rotationsLeft = engine::lfoResyncInterval;
    }
    else
    {
        // The rate is ramping: stay exact until it settles.
        increment = nextIncrement;
        rotationsLeft = 0;
    }
}

} // namespace velmor
