#include "DelayEngine.h"

#include "engine/ClampValue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__GNUC__) || defined(__clang__)
 // The frame body must be inlined into both loops below, or the settled loop cannot keep its
 // controls in registers.
 #define VELMOR_ALWAYS_INLINE __attribute__ ((always_inline))
#else
 #define VELMOR_ALWAYS_INLINE
#endif

#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)
 // Vector types with shuffles and conversions; without them every frame runs on its own.
 #define VELMOR_FOUR_LANES 1
#else
 #define VELMOR_FOUR_LANES 0
#endif

#if defined(__clang__)
 // Each multiply and add rounds on its own: a fused multiply-add could be chosen differently
 // for the one-frame and the chunked loops, and they must agree bit for bit. (The build also
 // passes -ffp-contract=off, which is what GCC needs.)
 #pragma clang fp contract(off)
#endif

namespace velmor
{
namespace
{
    constexpr double lineSeconds = 16.1; // longest delay (16 s) plus the deepest modulation (12 ms), with room
    constexpr double minimumSampleRate = 8000.0;
    constexpr double twoPi = 6.283185307179586;
    constexpr double quarterCycle = 1.5707963267948966;
    constexpr float minusTwoPiFloat = -6.2831855f;
    constexpr float halfPiFloat = 1.5707964f;

    constexpr float feedbackWithoutLimiter = 0.9995f;
    // Closer than this, a cubic read's newest tap is the slot about to be written, which still
    // holds audio from a whole line length ago.
    constexpr double shortestCubicDelay = 2.0;
    constexpr float limiterCeiling = 1.5f;
    constexpr float modulationThreshold = 0.00001f;
    constexpr double glideMovingThreshold = 1.0e-7;
    constexpr int lfoResyncInterval = 512;

    //==========================================================================
    // The per-sample arithmetic is written once, for a single float or for four lanes of
    // floats at a time; both run exactly the same IEEE operations in the same order, so a
    // frame comes out bit for bit the same whichever way it is processed.
    inline float select (bool condition, float ifTrue, float ifFalse) noexcept
    {
        return condition ? ifTrue : ifFalse;
    }

    inline float magnitudeOf (float x) noexcept
    {
        return std::abs (x);
    }

    inline bool anyLane (bool condition) noexcept
    {
        return condition;
    }

    /** A single float as it is, or four lanes that all hold it. */
    template <typename Value>
    inline Value filled (float x) noexcept
    {
        if constexpr (std::is_same_v<Value, float>)
            return x;
        else
            return Value { x, x, x, x };
    }

#if VELMOR_FOUR_LANES
    using FourLanes = float __attribute__ ((vector_size (16)));
    using FourMasks = std::int32_t __attribute__ ((vector_size (16)));

    inline FourLanes select (FourMasks condition, FourLanes ifTrue, FourLanes ifFalse) noexcept
    {
        return condition ? ifTrue : ifFalse;
    }

    using TwoDoubles = double __attribute__ ((vector_size (16)));
    using TwoMasks = std::int64_t __attribute__ ((vector_size (16)));
    using TwoFloats = float __attribute__ ((vector_size (8)));
    using TwoInts = std::int32_t __attribute__ ((vector_size (8)));

    inline TwoDoubles select (TwoMasks condition, TwoDoubles ifTrue, TwoDoubles ifFalse) noexcept
    {
        return condition ? ifTrue : ifFalse;
    }

    inline bool anyLane (FourMasks condition) noexcept
    {
        const auto halves = reinterpret_cast<TwoMasks> (condition);
        return (halves[0] | halves[1]) != 0;
    }

    inline FourLanes magnitudeOf (FourLanes x) noexcept
    {
        return reinterpret_cast<FourLanes> (reinterpret_cast<FourMasks> (x) & 0x7fffffff);
    }

    inline FourLanes load (const float* source) noexcept
    {
        FourLanes lanes;
        std::memcpy (&lanes, source, sizeof (lanes));
        return lanes;
    }

    inline void store (float* destination, FourLanes lanes) noexcept
    {
        std::memcpy (destination, &lanes, sizeof (lanes));
    }

    /** Loads the first count lanes only (count 1 to 4); the others hold 0. */
    inline FourLanes load (const float* source, int count) noexcept
    {
        if (count == 4)
            return load (source);

        FourLanes lanes {};

        for (int lane = 0; lane < count; ++lane)
            lanes[lane] = source[lane];

        return lanes;
    }

    /** Stores the first count lanes only (count 1 to 4). */
    inline void store (float* destination, FourLanes lanes, int count) noexcept
    {
        if (count == 4)
        {
            store (destination, lanes);
            return;
        }

        for (int lane = 0; lane < count; ++lane)
            destination[lane] = lanes[lane];
    }

    /** Turns four rows into four columns. */
    inline void transpose (FourLanes& a, FourLanes& b, FourLanes& c, FourLanes& d) noexcept
    {
        const FourLanes ab0 = __builtin_shufflevector (a, b, 0, 4, 1, 5);
        const FourLanes ab1 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
        const FourLanes cd0 = __builtin_shufflevector (c, d, 0, 4, 1, 5);
        const FourLanes cd1 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
        a = __builtin_shufflevector (ab0, cd0, 0, 1, 4, 5);
        b = __builtin_shufflevector (ab0, cd0, 2, 3, 6, 7);
        c = __builtin_shufflevector (ab1, cd1, 0, 1, 4, 5);
        d = __builtin_shufflevector (ab1, cd1, 2, 3, 6, 7);
    }
#endif

    template <typename Value>
    VELMOR_ALWAYS_INLINE inline Value sanitise (Value x) noexcept
    {
        // x - x is 0 for every finite x and NaN for infinities and NaN: cheaper than isfinite.
        return select (x - x == 0.0f, x, Value {});
    }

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

    //==========================================================================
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

    /** Whether the character stage's output goes back into the lines: there is feedback, and
        it is below the level at which the repeats skip the character stage. */
    inline bool characterFeedsBack (float feedback) noexcept
    {
        return feedback > 0.0f && feedback < feedbackWithoutLimiter;
    }

    struct SmootherRamp
    {
        juce::SmoothedValue<float> DelayEngine::* smoother;
        double seconds;
    };
} // namespace

//==============================================================================
float DelayEngine::linearGainFromDecibels (float decibels) noexcept
{
    if (decibels > -100.0f)
        return std::pow (10.0f, decibels * 0.05f);

    return 0.0f; // at or below the floor, and for NaN
}

const juce::SmoothedValue<float>& DelayEngine::getSmoother (int index) const noexcept
{
    const juce::SmoothedValue<float>* const smoothers[numSmoothers] {
        &smoothedFeedback, &smoothedMix, &smoothedWidth, &smoothedOutputGain, &smoothedBypass,
        &smoothedCharacterAmount, &smoothedModRate, &smoothedModDepth, &smoothedDuck,
        &smoothedHighPassCoefficient, &smoothedLowPassCoefficient, &smoothedHighPassMix, &smoothedLowPassMix
    };

    return *smoothers[juce::jlimit (0, numSmoothers - 1, index)];
}

//==============================================================================
void DelayEngine::prepare (double newSampleRate, int /*maximumBlockSize*/, int /*numChannels*/)
{
    // Anything unusable (too low, zero, negative, NaN or infinite) runs at the lowest supported rate.
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > minimumSampleRate) ? newSampleRate
                                                                                     : minimumSampleRate;

    const auto lineLength = static_cast<size_t> (std::ceil (sampleRate * lineSeconds));

    for (auto& line : delayBuffers)
        line.assign (lineLength, 0.0f);

    glideCoefficient = 1.0 - std::exp (-1.0 / (sampleRate * 0.06));
    velocityCoefficient = 1.0 - std::exp (-1.0 / (sampleRate * 0.004));
    maxGlideRate = 3.0;

    static constexpr SmootherRamp ramps[] {
        { &DelayEngine::smoothedFeedback, 0.010 },
        { &DelayEngine::smoothedMix, 0.010 },
        { &DelayEngine::smoothedWidth, 0.010 },
        { &DelayEngine::smoothedOutputGain, 0.010 },
        { &DelayEngine::smoothedBypass, 0.005 },
        { &DelayEngine::smoothedCharacterAmount, 0.020 },
        { &DelayEngine::smoothedModRate, 0.050 },
        { &DelayEngine::smoothedModDepth, 0.050 },
        { &DelayEngine::smoothedDuck, 0.030 },
        { &DelayEngine::smoothedHighPassCoefficient, 0.030 },
        { &DelayEngine::smoothedLowPassCoefficient, 0.030 },
        { &DelayEngine::smoothedHighPassMix, 0.030 },
        { &DelayEngine::smoothedLowPassMix, 0.030 },
    };

    for (const auto& ramp : ramps)
        (this->*ramp.smoother).reset (sampleRate, ramp.seconds);

    const auto envelopeCoefficient = [this] (double seconds)
    {
        const auto timeInSamples = static_cast<float> (sampleRate * seconds);
        return 1.0f - std::exp (-1.0f / timeInSamples);
    };

    duckAttack = envelopeCoefficient (0.005);
    duckRelease = envelopeCoefficient (0.25);
    limiterAttack = envelopeCoefficient (0.002);
    limiterRelease = envelopeCoefficient (0.4);

    reset();

    const auto storedSettings = settings;
    setSettings (storedSettings, true);
}

void DelayEngine::reset()
{
    for (auto& line : delayBuffers)
        std::fill (line.begin(), line.end(), 0.0f);

    writePosition = 0;
    lfo = {};
    duckEnvelope = 0.0f;

    for (int channel = 0; channel < 2; ++channel)
    {
        toneStates[channel] = {};
        cleanToneStates[channel] = {};
        heldSamples[channel] = 0.0f;
        holdCounters[channel] = 0;
        limiterEnvelopes[channel] = 0.0f;
    }

    updateDelayTargets (true);
    updateSmootherTargets (true);
}

void DelayEngine::setSettings (const DelaySettings& newSettings, bool snap)
{
    settings = newSettings;
    settings.delayMs = clampValue (settings.delayMs, 1.0, 16000.0);
    settings.rightDelayMs = clampValue (settings.rightDelayMs, 1.0, 16000.0);
    settings.feedback = clampValue (settings.feedback, 0.0f, 1.0f);
    settings.mix = clampValue (settings.mix, 0.0f, 1.0f);
    settings.highPass = clampValue (settings.highPass, 20.0f, 2000.0f);
    settings.lowPass = clampValue (settings.lowPass, 1000.0f, 20000.0f);
    settings.modRate = clampValue (settings.modRate, 0.05f, 10.0f);
    settings.modDepth = clampValue (settings.modDepth, 0.0f, 1.0f);
    settings.duck = clampValue (settings.duck, 0.0f, 1.0f);
    settings.characterAmount = clampValue (settings.characterAmount, 0.0f, 1.0f);
    settings.width = clampValue (settings.width, 0.0f, 2.0f);

    updateDelayTargets (snap);
    updateSmootherTargets (snap);
}

void DelayEngine::updateDelayTargets (bool snap)
{
    // Only Dual gives the right channel its own time; the other routings share the main one.
    targetDelaySamples[0] = sampleRate * settings.delayMs / 1000.0;
    targetDelaySamples[1] = sampleRate * (settings.routing == Routing::dual ? settings.rightDelayMs : settings.delayMs) / 1000.0;

    if (snap)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            currentDelaySamples[channel] = targetDelaySamples[channel];
            delayVelocity[channel] = 0.0;
        }
    }
}

void DelayEngine::updateSmootherTargets (bool snap)
{
    const auto follow = [snap] (juce::SmoothedValue<float>& smoother, float value)
    {
        if (snap)
            smoother.setCurrentAndTargetValue (value);
        else
            smoother.setTargetValue (value);
    };

    follow (smoothedFeedback, settings.feedback);
    follow (smoothedMix, settings.mix);
    follow (smoothedWidth, settings.width);
    follow (smoothedOutputGain, linearGainFromDecibels (settings.outputGain));
    follow (smoothedBypass, settings.bypass ? 1.0f : 0.0f);
    follow (smoothedCharacterAmount, settings.characterAmount);
    follow (smoothedModRate, settings.modRate);
    follow (smoothedModDepth, settings.modDepth);
    follow (smoothedDuck, settings.duck);

    updateCoefficients();

    follow (smoothedHighPassCoefficient, highPassCoefficient);
    follow (smoothedLowPassCoefficient, lowPassCoefficient);
    follow (smoothedHighPassMix, highPassMix);
    follow (smoothedLowPassMix, lowPassMix);
}

void DelayEngine::updateCoefficients()
{
    const auto fs = static_cast<float> (sampleRate);
    const auto nyquistGuard = static_cast<float> (sampleRate * 0.49);

    // The ends of the ranges mean "off": 20 Hz for the high-pass, 19999 Hz (or near Nyquist) for the low-pass.
    highPassMix = settings.highPass <= 20.001f ? 0.0f : 1.0f;
    lowPassMix = (settings.lowPass >= 19999.0f || settings.lowPass >= nyquistGuard) ? 0.0f : 1.0f;

    highPassCoefficient = 1.0f - std::exp (settings.highPass * minusTwoPiFloat / fs);
    lowPassCoefficient = 1.0f - std::exp (settings.lowPass * minusTwoPiFloat / fs);
}

double DelayEngine::getCurrentDelayMilliseconds() const
{
    return currentDelaySamples[0] * 1000.0 / sampleRate;
}

double DelayEngine::getCurrentRightDelayMilliseconds() const
{
    return currentDelaySamples[1] * 1000.0 / sampleRate;
}

//==============================================================================
double DelayEngine::nextDelaySamples (int channel) noexcept
{
    const int k = channel > 0 ? 1 : 0;
    const double target = targetDelaySamples[k];

    // Landed and at rest: the step below would compute exactly this, so skip it.
    if (delayVelocity[k] == 0.0 && currentDelaySamples[k] == target)
        return target;

    const double diff = target - currentDelaySamples[k];
    const double desired = clampValue (diff * glideCoefficient, -maxGlideRate, maxGlideRate);

    delayVelocity[k] += velocityCoefficient * (desired - delayVelocity[k]);
    const double next = currentDelaySamples[k] + delayVelocity[k];

    const bool wouldPassTarget = (diff > 0.0 && next >= target) || (diff < 0.0 && next <= target);
    const bool hasSettled = std::abs (diff) < glideMovingThreshold && std::abs (delayVelocity[k]) < glideMovingThreshold;

    if (wouldPassTarget || hasSettled)
    {
        currentDelaySamples[k] = target;
        delayVelocity[k] = 0.0;
        return target;
    }

    currentDelaySamples[k] = next;
    return next;
}

float DelayEngine::readDelaySample (int channel, double delaySamples, bool cubic) const noexcept
{
    const auto& line = delayBuffers[channel > 0 ? 1 : 0];

    if (line.empty())
        return 0.0f;

    const int length = static_cast<int> (line.size());
    const auto lengthAsDouble = static_cast<double> (length);
    double position = static_cast<double> (writePosition) - delaySamples;

    if (! std::isfinite (position))
        return 0.0f;

    // The loop only ever reads within one line length, so one wrap suffices; fmod keeps
    // any other caller's value from spinning here.
    if (position < 0.0 || position >= lengthAsDouble)
    {
        position = std::fmod (position, lengthAsDouble);

        if (position < 0.0)
            position += lengthAsDouble;

        if (position >= lengthAsDouble)
            position -= lengthAsDouble;
    }

    return readLine (line.data(), length, position, cubic && delaySamples >= shortestCubicDelay);
}

//==============================================================================
float DelayEngine::applyTone (FilterState& state, float input, float highPassCoefficient,
                              float lowPassCoefficient, float highPassMix, float lowPassMix) noexcept
{
    return toneStep (state.hpState, state.lpState, input, highPassCoefficient, lowPassCoefficient, highPassMix, lowPassMix);
}

float DelayEngine::saturateTape (float input, float drive) noexcept
{
    const float d = clampValue (std::isfinite (drive) ? drive : 0.0f, 0.0f, 1.0f);

    if (d <= 0.0f)
        return input;

    const float k = (3.0f * d) * d + 1.0f;
    const float t = std::tanh (k);
    const float curve = input + d * (std::tanh (k * input) / t - input);

    // Keeps the small-signal gain at exactly 1 whatever the drive.
    const float makeUp = 1.0f / ((1.0f - d) + d * k / t);
    return sanitise (curve * makeUp);
}

float DelayEngine::softClip (float value) noexcept
{
    return softClipped (value);
}

float DelayEngine::tanhApproximation (float x) noexcept
{
    return rationalTanh (x);
}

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

float DelayEngine::applyCharacter (int channel, float input, float amount) noexcept
{
    return characterSample (channel, input, amount, characterFeedsBack (smoothedFeedback.getCurrentValue()));
}

VELMOR_ALWAYS_INLINE inline float DelayEngine::characterSample (int channel, float input, float amount,
                                                                bool feedsBack) noexcept
{
    // The amount only moves while its 20 ms ramp runs, so the curve is rebuilt rarely.
    if (! (amount == characterCurve.amount))
        characterCurve = makeCharacterCurve (amount);

    const auto& curve = characterCurve;
    const int k = channel > 0 ? 1 : 0;

    const auto followInput = [&]
    {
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
            return shapeTape (input, curve.clampedAmount, curve.tapeK, curve.tapeInverseTanhK, curve.tapeMakeUp);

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

VELMOR_ALWAYS_INLINE inline void DelayEngine::Lfo::advance (double nextIncrement) noexcept
{
    phase += nextIncrement;

    if (phase >= twoPi)
        phase -= twoPi;

    if (nextIncrement == increment && rotationsLeft > 0)
    {
        const double nextSine = sine * stepCosine + quadrature * stepSine;
        quadrature = quadrature * stepCosine - sine * stepSine;
        sine = nextSine;
        --rotationsLeft;
        return;
    }

    sine = std::sin (phase);
    quadrature = std::sin (phase + quarterCycle);

    if (nextIncrement == increment)
    {
        // The rate has held still since the last sample: rotate from here on.
        stepSine = std::sin (nextIncrement);
        stepCosine = std::cos (nextIncrement);
        rotationsLeft = lfoResyncInterval;
    }
    else
    {
        // The rate is ramping: stay exact until it settles.
        increment = nextIncrement;
        rotationsLeft = 0;
    }
}

//==============================================================================
bool DelayEngine::isSettled() const noexcept
{
    for (int index = 0; index < numSmoothers; ++index)
        if (getSmoother (index).isSmoothing())
            return false;

    for (int channel = 0; channel < 2; ++channel)
        if (delayVelocity[channel] != 0.0 || currentDelaySamples[channel] != targetDelaySamples[channel])
            return false;

    return true;
}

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
    c.characterFeedsBack = characterFeedsBack (c.feedback);
    c.width = stereo ? smoothedWidth.getNextValue() : smoothedWidth.skip (1);
    const float mix = smoothedMix.getNextValue();
    c.gain = smoothedOutputGain.getNextValue();
    c.bypass = smoothedBypass.getNextValue();

    c.swing = sampleRate * static_cast<double> (depth) * 0.012;
    const bool modulating = depth > modulationThreshold;
    c.cubicL = modulating || std::abs (delayVelocity[0]) > glideMovingThreshold;
    c.cubicR = modulating || std::abs (delayVelocity[1]) > glideMovingThreshold;
    c.lfoStep = (static_cast<double> (c.rate) * twoPi) / sampleRate;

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

void DelayEngine::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numSamples < 1 || numChannels < 1 || delayBuffers[0].empty())
        return;

    const bool stereo = numChannels >= 2;
    const bool pingPong = settings.routing == Routing::pingPong && stereo;

    float* const left = buffer.getWritePointer (0);
    float* const right = stereo ? buffer.getWritePointer (1) : nullptr;

    float* const lineL = delayBuffers[0].data();
    float* const lineR = delayBuffers[1].data();
    const int length = static_cast<int> (delayBuffers[0].size());
    const double maxReadL = static_cast<double> (delayBuffers[0].size()) - 2.0;
    const double maxReadR = static_cast<double> (delayBuffers[1].size()) - 2.0;

    const auto processFrame = [&] (int i, const FrameControls& c) VELMOR_ALWAYS_INLINE
    {
        const float inL = sanitise (left[i]);
        const float inR = stereo ? sanitise (right[i]) : inL;

        const float peak = std::max (std::abs (inL), std::abs (inR));
        duckEnvelope = followEnvelope (duckEnvelope, peak, duckAttack, duckRelease);

        double tL = c.delayL;
        double tR = c.delayR;

        // With no depth the swing adds exactly nothing; the right side runs a quarter cycle ahead.
        if (c.swing != 0.0)
        {
            tR = c.delayR + c.swing * lfo.quadrature;
            tL = c.delayL + c.swing * lfo.sine;
        }

        tL = clampValue (tL, 1.0, maxReadL);
        tR = clampValue (tR, 1.0, maxReadR);

        // The chunked loop never reads this close behind the write, so only this loop needs the check.
        const bool cubicL = c.cubicL && tL >= shortestCubicDelay;
        const bool cubicR = c.cubicR && tR >= shortestCubicDelay;
        const float wetL = readLine (lineL, length, wrapReadPosition (writePosition, tL, length), cubicL);
        const float wetR = stereo ? readLine (lineR, length, wrapReadPosition (writePosition, tR, length), cubicR) : wetL;

        const float cL = characterSample (0, wetL, c.amount, c.characterFeedsBack);
        const float cR = stereo ? characterSample (1, wetR, c.amount, c.characterFeedsBack) : cL;

        const auto tone = [&c] (FilterState& state, float input)
        {
            return toneStep (state.hpState, state.lpState, input, c.highPassCoefficient,
                             c.lowPassCoefficient, c.highPassMix, c.lowPassMix);
        };

        const float toneL = tone (toneStates[0], cL);
        const float toneR = stereo ? tone (toneStates[1], cR) : toneL;
        const float cleanL = tone (cleanToneStates[0], wetL);
        const float cleanR = stereo ? tone (cleanToneStates[1], wetR) : cleanL;

        float fbL, fbR;

        if (c.feedback >= feedbackWithoutLimiter)
        {
            // Near-infinite repeats skip character and limiter so a frozen loop stays exactly as played.
            fbL = sanitise (cleanL) * c.feedback;
            fbR = sanitise (cleanR) * c.feedback;
        }
        else
        {
            const auto limit = [this, &c] (int k, float x)
            {
                auto& envelope = limiterEnvelopes[k];
                envelope = followEnvelope (envelope, std::abs (x), limiterAttack, limiterRelease);
                return (x * c.feedback) * limiterGain (envelope);
            };

            fbL = limit (0, sanitise (toneL));
            fbR = limit (1, sanitise (toneR));
        }

        // Ping-Pong feeds the input into the right line only and cross-couples the two lines.
        const float writeL = pingPong ? fbR : inL + fbL;
        const float writeR = pingPong ? 0.5f * (inL + inR) + fbL : inR + fbR;
        lineL[writePosition] = softClipped (sanitise (writeL));
        lineR[writePosition] = softClipped (sanitise (writeR));

        if (c.bypass >= 1.0f)
        {
            left[i] = inL;

            if (stereo)
                right[i] = inR;
        }
        else
        {
            // Ducking follows the input envelope and acts on what is heard, never on the repeats.
            const float duckGain = duckingGain (duckEnvelope, 10.0f * c.duck);
            float echoL = toneL * duckGain;
            float echoR = toneR * duckGain;

            if (stereo)
                applyWidth (echoL, echoR, c.width);

            left[i] = mixOutput (inL, echoL, c.dryGain, c.wetGain, c.gain, c.bypass);

            if (stereo)
                right[i] = mixOutput (inR, echoR, c.dryGain, c.wetGain, c.gain, c.bypass);
        }

        if (++writePosition >= length)
            writePosition = 0;

        lfo.advance (c.lfoStep);
    };

    int i = 0;

    for (; i < numSamples && ! isSettled(); ++i)
        processFrame (i, nextFrameControls (stereo));

    // Once every ramp and glide has landed, stepping them changes nothing, so one set of
    // controls serves the rest of the block and the per-sample work shrinks to the signal path.
    if (i < numSamples)
    {
        const auto settled = nextFrameControls (stereo);

       #if VELMOR_FOUR_LANES
        // Where the reads keep clear of the samples about to be written, frames go in chunks;
        // reads close behind the write, or straddling the line's end, go one frame at a time.
        while (i < numSamples)
        {
            double wrapL = 0.0, wrapR = 0.0;
            const int frames = planChunk (settled, numSamples - i, stereo, wrapL, wrapR);

            if (frames > 0)
            {
                processChunk (left + i, stereo ? right + i : nullptr, frames, settled, wrapL, wrapR);
                i += frames;
            }
            else
            {
                processFrame (i, settled);
                ++i;
            }
        }
       #else
        for (; i < numSamples; ++i)
            processFrame (i, settled);
       #endif
    }
}

int DelayEngine::planChunk (const FrameControls& c, int framesLeft, bool stereo,
                            double& wrapL, double& wrapR) const noexcept
{
    // A NaN anywhere in the read positions (only ever from NaN settings) is the frame loop's to handle.
    if (! (std::isfinite (lfo.phase) && std::isfinite (c.lfoStep) && std::isfinite (c.swing)))
        return 0;

    const int length = static_cast<int> (delayBuffers[0].size());
    int frames = std::min ({ framesLeft, maxChunkFrames, length - writePosition });

    // The swing moves a read at most this far from its delay; the extra sample covers the
    // rounding of the rotated sine.
    const double reach = std::abs (c.swing) + 1.0;

    const auto plan = [&] (double delay, double& wrap)
    {
        const double shortest = delay - reach;
        const double longest = delay + reach;

        // Frame j of the chunk reads no nearer than j + 3 samples behind its own write, so its
        // four taps all lie behind the chunk's first write: nothing it reads is written in it.
        if (! (shortest >= 3.0))
        {
            frames = 0;
            return;
        }

        frames = std::min (frames, static_cast<int> (std::min (shortest - 2.0, static_cast<double> (maxChunkFrames))));

        // All of the chunk's taps either lie after the line's start or all wrap to its end.
        const double firstPosition = static_cast<double> (writePosition) - longest;
        const double lastPosition = static_cast<double> (writePosition + frames - 1) - shortest;

        if (firstPosition >= 1.0)
            wrap = 0.0;
        else if (lastPosition < -3.0)
            wrap = static_cast<double> (length);
        else
            frames = 0;
    };

    plan (c.delayL, wrapL);

    if (stereo && frames > 0)
        plan (c.delayR, wrapR);

    // Whole groups of four keep every lane busy; only a short tail runs a partial group.
    return frames >= 4 ? frames & ~3 : frames;
}

#if VELMOR_FOUR_LANES
void DelayEngine::processChunk (float* left, float* right, int numFrames, const FrameControls& c,
                                double wrapL, double wrapR) noexcept
{
    // The chunk runs stage by stage, four frames at a time in the lanes of a vector wherever
    // frames do not depend on each other; only the LFO, the filters and the envelopes step
    // frame by frame. Every frame sees exactly the arithmetic of the one-frame loop.
    const bool stereo = right != nullptr;
    const int n = numFrames;
    const int lanesUsed = (n + 3) & ~3;

    alignas (16) float inL[maxChunkFrames], inR[maxChunkFrames], peaks[maxChunkFrames];
    alignas (16) float wetL[maxChunkFrames], wetR[maxChunkFrames];
    alignas (16) float heldL[maxChunkFrames], heldR[maxChunkFrames];
    FourLanes tapsL[maxChunkFrames], tapsR[maxChunkFrames]; // each frame's four neighbours
    TwoDoubles positions[maxChunkFrames];                   // each frame's left and right read

    // A partial group's spare lanes compute on silence and are never stored.
    for (int j = n; j < lanesUsed; ++j)
        tapsL[j] = tapsR[j] = FourLanes {};

    for (int j = 0; j < lanesUsed; j += 4)
    {
        const int count = std::min (4, n - j);
        const FourLanes dryL = sanitise (load (left + j, count));
        const FourLanes dryR = stereo ? sanitise (load (right + j, count)) : dryL;
        store (inL + j, dryL);
        store (inR + j, dryR);
        store (peaks + j, select (magnitudeOf (dryL) < magnitudeOf (dryR), magnitudeOf (dryR), magnitudeOf (dryL)));
    }

    //==========================================================================
    {
        // The LFO steps frame by frame; both channels' read positions follow in two lanes.
        const TwoDoubles delays { c.delayL, c.delayR };
        const TwoDoubles nearest { 1.0, 1.0 };
        const TwoDoubles farthest { static_cast<double> (delayBuffers[0].size()) - 2.0,
                                    static_cast<double> (delayBuffers[1].size()) - 2.0 };
        const TwoDoubles wraps { wrapL, wrapR };
        TwoDoubles writeIndex { static_cast<double> (writePosition), static_cast<double> (writePosition) };

        const auto readPositions = [&] (TwoDoubles sines)
        {
            // With no depth the swing adds exactly nothing; the right side runs a quarter cycle ahead.
            TwoDoubles t = delays;

            if (c.swing != 0.0)
                t = delays + c.swing * sines;

            // clampValue's order, written so that it compiles to a max and a min.
            const TwoDoubles raised = select (t < nearest, nearest, t);
            t = select (raised > farthest, farthest, raised);
            const TwoDoubles position = (writeIndex - t) + wraps;
            writeIndex += 1.0;
            return position;
        };

        auto modulation = lfo;
        int j = 0;

        while (j < n)
        {
            if (c.lfoStep == modulation.increment && modulation.rotationsLeft > 0)
            {
                // A run of plain rotations, Lfo::advance's own steps with both sines in one vector
                // (b - a and b + (-a) round alike); no library call, so it all stays in registers.
                const int run = std::min (n - j, modulation.rotationsLeft);
                const TwoDoubles stepCosine { modulation.stepCosine, modulation.stepCosine };
                const TwoDoubles stepSine { modulation.stepSine, -modulation.stepSine };
                TwoDoubles sines { modulation.sine, modulation.quadrature };
                double phase = modulation.phase;

                for (const int end = j + run; j < end; ++j)
                {
                    positions[j] = readPositions (sines);

                    phase += c.lfoStep;

                    if (phase >= twoPi)
                        phase -= twoPi;

                    sines = sines * stepCosine + TwoDoubles { sines[1], sines[0] } * stepSine;
                }

                modulation.phase = phase;
                modulation.sine = sines[0];
                modulation.quadrature = sines[1];
                modulation.rotationsLeft -= run;
            }
            else
            {
                positions[j++] = readPositions (TwoDoubles { modulation.sine, modulation.quadrature });
                modulation.advance (c.lfoStep);
            }
        }

        lfo = modulation;
    }

    // Split each position into its sample and the fraction beyond it, both channels at once,
    // and fetch the four neighbours around it.
    alignas (16) float fracs[maxChunkFrames][2];

    for (int j = 0; j < n; ++j)
    {
        const TwoInts whole = __builtin_convertvector (positions[j], TwoInts);
        const TwoFloats frac = __builtin_convertvector (positions[j] - __builtin_convertvector (whole, TwoDoubles), TwoFloats);
        std::memcpy (fracs[j], &frac, sizeof (frac));

        // The planned chunk keeps every position's four neighbours inside the line.
        tapsL[j] = load (delayBuffers[0].data() + whole[0] - 1);

        if (stereo)
            tapsR[j] = load (delayBuffers[1].data() + whole[1] - 1);
    }

    for (int j = n; j < lanesUsed; ++j)
        fracs[j][0] = fracs[j][1] = 0.0f;

    const auto interpolate = [lanesUsed, &fracs] (int channel, bool cubic, const FourLanes* taps, float* wet)
    {
        for (int j = 0; j < lanesUsed; j += 4)
        {
            const FourLanes pairs01 = load (fracs[j]);
            const FourLanes pairs23 = load (fracs[j + 2]);
            const FourLanes frac = channel == 0 ? __builtin_shufflevector (pairs01, pairs23, 0, 2, 4, 6)
                                                : __builtin_shufflevector (pairs01, pairs23, 1, 3, 5, 7);
            FourLanes ym1 = taps[j], y0 = taps[j + 1], y1 = taps[j + 2], y2 = taps[j + 3];
            transpose (ym1, y0, y1, y2);
            store (wet + j, cubic ? interpolateCubic (ym1, y0, y1, y2, frac) : interpolateLinear (y0, y1, frac));
        }
    };

    interpolate (0, c.cubicL, tapsL, wetL);

    if (stereo)
        interpolate (1, c.cubicR, tapsR, wetR);

    //==========================================================================
    if (! (c.amount == characterCurve.amount))
        characterCurve = makeCharacterCurve (c.amount);

    const auto& curve = characterCurve;
    const int character = curve.clampedAmount <= 0.0f ? Character::clean : settings.character;

    if (character == Character::lofi)
    {
        // The sample-and-hold counts frame by frame.
        for (int j = 0; j < n; ++j)
            heldL[j] = characterSample (0, wetL[j], c.amount, c.characterFeedsBack);

        if (stereo)
            for (int j = 0; j < n; ++j)
                heldR[j] = characterSample (1, wetR[j], c.amount, c.characterFeedsBack);

        for (int j = n; j < lanesUsed; ++j)
            heldL[j] = heldR[j] = 0.0f;
    }
    else if (character == Character::clean || character == Character::tape)
    {
        // What following the input every frame would have left behind.
        holdCounters[0] = 0;
        heldSamples[0] = wetL[n - 1];

        if (stereo)
        {
            holdCounters[1] = 0;
            heldSamples[1] = wetR[n - 1];
        }
    }

    //==========================================================================
    // The four filter pairs share their coefficients, so they run as the lanes of one vector:
    // tone left and right, clean left and right (in mono the right lanes shadow the left ones
    // and are not kept). The envelopes share another: limiter left and right, then ducking.
    // Each group of four frames goes through them one frame at a time, then on to the
    // feedback, the lines and the outputs four frames at once.
    const auto& toneStateR = stereo ? toneStates[1] : toneStates[0];
    const auto& cleanStateR = stereo ? cleanToneStates[1] : cleanToneStates[0];
    FourLanes hp { toneStates[0].hpState, toneStateR.hpState, cleanToneStates[0].hpState, cleanStateR.hpState };
    FourLanes lp { toneStates[0].lpState, toneStateR.lpState, cleanToneStates[0].lpState, cleanStateR.lpState };
    FourLanes envelopes { limiterEnvelopes[0], limiterEnvelopes[1], duckEnvelope, 0.0f };

    const auto hpC = filled<FourLanes> (c.highPassCoefficient);
    const auto lpC = filled<FourLanes> (c.lowPassCoefficient);
    const auto hpMix = filled<FourLanes> (c.highPassMix);
    const auto lpMix = filled<FourLanes> (c.lowPassMix);

    // At full feedback the limiter stands still: a coefficient of 0 leaves its envelopes exactly as they are.
    const bool limiting = ! (c.feedback >= feedbackWithoutLimiter);
    const FourLanes attack { limiting ? limiterAttack : 0.0f, limiting ? limiterAttack : 0.0f, duckAttack, 0.0f };
    const FourLanes release { limiting ? limiterRelease : 0.0f, limiting ? limiterRelease : 0.0f, duckRelease, 0.0f };
    const FourMasks limiterLanes { -1, -1, 0, 0 };

    const bool pingPong = settings.routing == Routing::pingPong && stereo;
    const bool bypassed = c.bypass >= 1.0f;
    const float duckScale = 10.0f * c.duck;
    float* const writeL = delayBuffers[0].data() + writePosition;
    float* const writeR = delayBuffers[1].data() + writePosition;

    // The filters take one frame per vector: character L and R, then the reads L and R.
    FourLanes frames[maxChunkFrames];

    for (int j = 0; j < lanesUsed; j += 4)
    {
        FourLanes readL = load (wetL + j);
        FourLanes readR = stereo ? load (wetR + j) : readL;
        FourLanes shapedL = readL, shapedR = readR;

        if (character == Character::tape)
        {
            shapedL = shapeTape (readL, curve.clampedAmount, curve.tapeK, curve.tapeInverseTanhK, curve.tapeMakeUp);
            shapedR = stereo ? shapeTape (readR, curve.clampedAmount, curve.tapeK, curve.tapeInverseTanhK, curve.tapeMakeUp)
                             : shapedL;
        }
        else if (character == Character::lofi)
        {
            shapedL = load (heldL + j);
            shapedR = stereo ? load (heldR + j) : shapedL;
        }

        transpose (shapedL, shapedR, readL, readR);
        frames[j] = shapedL;
        frames[j + 1] = shapedR;
        frames[j + 2] = readL;
        frames[j + 3] = readR;
    }

    // Frame by frame: each frame's vector becomes tone L, tone R, clean L, clean R, and the
    // envelopes' levels after it go into followed.
    FourLanes followed[maxChunkFrames];

    for (int j = 0; j < n; ++j)
    {
        frames[j] = toneStep (hp, lp, frames[j], hpC, lpC, hpMix, lpMix);
        const FourLanes levels = select (limiterLanes, magnitudeOf (sanitise (frames[j])),
                                         FourLanes { 0.0f, 0.0f, peaks[j], 0.0f });
        envelopes = followEnvelope (envelopes, levels, attack, release);
        followed[j] = envelopes;
    }

    for (int j = n; j < lanesUsed; ++j)
        frames[j] = followed[j] = FourLanes {};

    // Four frames at a time again: feedback, the lines and the outputs.
    for (int j = 0; j < lanesUsed; j += 4)
    {
        const int count = std::min (4, n - j);
        FourLanes toneL = frames[j], toneR = frames[j + 1], cleanL = frames[j + 2], cleanR = frames[j + 3];
        transpose (toneL, toneR, cleanL, cleanR);
        FourLanes envelopeL = followed[j], envelopeR = followed[j + 1], duckLevels = followed[j + 2], unused = followed[j + 3];
        transpose (envelopeL, envelopeR, duckLevels, unused);

        FourLanes fbL, fbR;

        if (limiting)
        {
            fbL = (sanitise (toneL) * c.feedback) * limiterGain (envelopeL);
            fbR = (sanitise (toneR) * c.feedback) * limiterGain (envelopeR);
        }
        else
        {
            // Near-infinite repeats skip character and limiter so a frozen loop stays exactly as played.
            fbL = sanitise (cleanL) * c.feedback;
            fbR = sanitise (cleanR) * c.feedback;
        }

        const FourLanes dryL = load (inL + j);
        const FourLanes dryR = load (inR + j);

        if (pingPong)
        {
            store (writeL + j, softClipped (sanitise (fbR)), count);
            store (writeR + j, softClipped (sanitise (0.5f * (dryL + dryR) + fbL)), count);
        }
        else
        {
            store (writeL + j, softClipped (sanitise (dryL + fbL)), count);
            store (writeR + j, softClipped (sanitise (dryR + fbR)), count);
        }

        if (bypassed)
        {
            store (left + j, dryL, count);

            if (stereo)
                store (right + j, dryR, count);

            continue;
        }

        const FourLanes duckGain = duckingGain (duckLevels, duckScale);
        FourLanes echoL = toneL * duckGain;
        FourLanes echoR = toneR * duckGain;

        if (stereo)
        {
            applyWidth (echoL, echoR, c.width);
            store (right + j, mixOutput (dryR, echoR, c.dryGain, c.wetGain, c.gain, c.bypass), count);
        }

        store (left + j, mixOutput (dryL, echoL, c.dryGain, c.wetGain, c.gain, c.bypass), count);
    }

    toneStates[0] = { hp[0], lp[0] };
    cleanToneStates[0] = { hp[2], lp[2] };

    if (stereo)
    {
        toneStates[1] = { hp[1], lp[1] };
        cleanToneStates[1] = { hp[3], lp[3] };
    }

    limiterEnvelopes[0] = envelopes[0];
    limiterEnvelopes[1] = envelopes[1];
    duckEnvelope = envelopes[2];

    writePosition += n;

    if (writePosition >= static_cast<int> (delayBuffers[0].size()))
        writePosition = 0;
}
#endif

} // namespace velmor
