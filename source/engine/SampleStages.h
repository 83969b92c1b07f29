#pragma once

#include "engine/Lanes.h"
#include "engine/SeparateRounding.h"

namespace velmor::engine
{

constexpr float feedbackWithoutLimiter = 0.9995f;
// Closer than this, a cubic read's newest tap is the slot about to be written, which still
// holds audio from a whole line length ago.
constexpr double shortestCubicDelay = 2.0;
constexpr float limiterCeiling = 1.5f;

//==============================================================================
// Each stage is written once, for a single float and for four lanes, so that the one-frame and
// the chunked loops run the very same operations.

/** Catmull-Rom through four neighbouring samples, frac of the way from y0 to y1. */
template <typename Value>
VELMOR_ALWAYS_INLINE inline Value interpolateCubic (Value ym1, Value y0, Value y1, Value y2, Value frac) noexcept
{
    const Value c3 = 1.5f * y0 - 0.5f * ym1 - 1.5f * y1 + 0.5f * y2;
    const Value c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const Value c1 = 0.5f * y1 - 0.5f * ym1;
    return sanitise (((c3 * frac + c2) * frac + c1) * frac + y0);
}

template <typename Value>
VELMOR_ALWAYS_INLINE inline Value interpolateLinear (Value y0, Value y1, Value frac) noexcept
{
    return sanitise (y0 + frac * (y1 - y0));
}

/** The rational tanh behind DelayEngine::tanhApproximation. */
template <typename Value>
VELMOR_ALWAYS_INLINE inline Value rationalTanh (Value x) noexcept
{
    // Odd rational minimax fit; beyond +-7.9 tanh is 1 to within single precision.
    // (A NaN passes the clamp untouched.)
    constexpr float limit = 7.90531110763549805f;
    const Value raised = select (x < -limit, filled<Value> (-limit), x);
    const Value clamped = select (limit < raised, filled<Value> (limit), raised);
    const Value x2 = clamped * clamped;

    Value p = filled<Value> (-2.76076847742355e-16f);
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;

    Value q = filled<Value> (1.19825839466702e-06f);
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;

    return (p * clamped) / q;
}

/** The Tape curve with the rational tanh; k, 1 / tanh (k) and makeUp follow from the amount
    alone. (Multiplying by the reciprocal moves the result by at most a rounding step.) */
template <typename Value>
VELMOR_ALWAYS_INLINE inline Value shapeTape (Value input, float amount, float k, float inverseTanhK, float makeUp) noexcept
{
    const Value shaped = input + amount * (rationalTanh (k * input) * inverseTanhK - input);
    return sanitise (shaped * makeUp);
}

/** One sample through a high-pass/low-pass pair whose enables crossfade each stage in or out. */
template <typename Value>
VELMOR_ALWAYS_INLINE inline Value toneStep (Value& hpState, Value& lpState, Value input, Value highPassCoefficient,
                                            Value lowPassCoefficient, Value highPassMix, Value lowPassMix) noexcept
{
    // Both states always run so that switching a filter on continues from a warm state.
    hpState += highPassCoefficient * (input - hpState);
    const Value highPassed = input - hpState;
    const Value afterHighPass = input + highPassMix * (highPassed - input);

    lpState += lowPassCoefficient * (afterHighPass - lpState);
    return afterHighPass + lowPassMix * (lpState - afterHighPass);
}

template <typename Value>
VELMOR_ALWAYS_INLINE inline Value followEnvelope (Value envelope, Value level, Value attack, Value release) noexcept
{
    return envelope + select (level > envelope, attack, release) * (level - envelope);
}

template <typename Value>
VELMOR_ALWAYS_INLINE inline Value limiterGain (Value envelope) noexcept
{
    const auto limits = envelope > limiterCeiling;

    // Divisions are slow and the limiter rarely acts: skip them when no lane needs one.
    if (! anyLane (limits))
        return filled<Value> (1.0f);

    return select (limits, limiterCeiling / envelope, filled<Value> (1.0f));
}

/** What is written to a line: passes up to 1.25, then bends toward 2. */
template <typename Value>
VELMOR_ALWAYS_INLINE inline Value softClipped (Value value) noexcept
{
    const Value magnitude = magnitudeOf (value);

    if (! anyLane (magnitude > 1.25f))
        return value;

    const Value excess = magnitude - 1.25f;
    const Value clipped = 1.25f + 0.75f * excess / (excess + 0.75f);
    return select (magnitude <= 1.25f, value, select (value < 0.0f, -clipped, clipped));
}

template <typename Value>
VELMOR_ALWAYS_INLINE inline Value duckingGain (Value envelope, float duckScale) noexcept
{
    return 1.0f / (1.0f + duckScale * envelope);
}

template <typename Value>
VELMOR_ALWAYS_INLINE inline void applyWidth (Value& echoL, Value& echoR, float width) noexcept
{
    const Value mid = (echoL + echoR) * 0.5f;
    const Value side = (echoL - echoR) * 0.5f * width;
    echoL = mid + side;
    echoR = mid - side;
}

/** The equal-power mix, output gain and a bypass crossfade still under way. */
template <typename Value>
VELMOR_ALWAYS_INLINE inline Value mixOutput (Value dry, Value echo, float dryGain, float wetGain, float gain, float bypass) noexcept
{
    const Value processed = (dry * dryGain + echo * wetGain) * gain;
    return sanitise (processed + bypass * (dry - processed));
}

//==============================================================================
/** Where a read delaySamples behind the write index lands, for a delay within one line length. */
inline double wrapReadPosition (int writeIndex, double delaySamples, int length) noexcept
{
    double position = static_cast<double> (writeIndex) - delaySamples;

    if (position < 0.0)
        position += static_cast<double> (length);

    if (position >= static_cast<double> (length))
        position -= static_cast<double> (length);

    return position;
}

/** Interpolated read from a line at a position already known to lie in [0, length). */
inline float readLine (const float* line, int length, double position, bool cubic) noexcept
{
    if (! (position >= 0.0)) // a NaN delay (only from NaN settings) reads silence
        return 0.0f;

    // The position is non-negative, so truncation is the floor.
    const int i0 = static_cast<int> (position);
    const auto frac = static_cast<float> (position - static_cast<double> (i0));
    const int i1 = i0 + 1 < length ? i0 + 1 : i0 + 1 - length;

    if (! cubic)
        return interpolateLinear (line[i0], line[i1], frac);

    const int im1 = i0 > 0 ? i0 - 1 : length - 1;
    const int i2 = i1 + 1 < length ? i1 + 1 : i1 + 1 - length;
    return interpolateCubic (line[im1], line[i0], line[i1], line[i2], frac);
}

} // namespace velmor::engine
