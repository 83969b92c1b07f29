#include "DelayEngine.h"

#include <algorithm>
#include <cmath>

#if defined(__GNUC__) || defined(__clang__)
 // The frame body must be inlined into both loops below, or the settled loop cannot keep its
 // controls in registers.
 #define VELMOR_ALWAYS_INLINE __attribute__ ((always_inline))
#else
 #define VELMOR_ALWAYS_INLINE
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
    constexpr float limiterCeiling = 1.5f;
    constexpr float modulationThreshold = 0.00001f;
    constexpr double glideMovingThreshold = 1.0e-7;
    constexpr int lfoResyncInterval = 512;

    /** One sample through a high-pass/low-pass pair whose enables crossfade each stage in or out. */
    template <typename State>
    VELMOR_ALWAYS_INLINE inline float toneSample (State& state, float input, float highPassCoefficient,
                                                  float lowPassCoefficient, float highPassMix, float lowPassMix) noexcept
    {
        // Both states always run so that switching a filter on continues from a warm state.
        state.hpState += highPassCoefficient * (input - state.hpState);
        const float highPassed = input - state.hpState;
        const float afterHighPass = input + highPassMix * (highPassed - input);

        state.lpState += lowPassCoefficient * (afterHighPass - state.lpState);
        return afterHighPass + lowPassMix * (state.lpState - afterHighPass);
    }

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
        const float y0 = line[i0];
        const float y1 = line[i1];

        float result;

        if (cubic)
        {
            const int im1 = i0 > 0 ? i0 - 1 : length - 1;
            const int i2 = i1 + 1 < length ? i1 + 1 : i1 + 1 - length;
            const float ym1 = line[im1];
            const float y2 = line[i2];

            // Catmull-Rom through the four neighbours.
            const float c3 = 1.5f * y0 - 0.5f * ym1 - 1.5f * y1 + 0.5f * y2;
            const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
            const float c1 = 0.5f * y1 - 0.5f * ym1;
            result = ((c3 * frac + c2) * frac + c1) * frac + y0;
        }
        else
        {
            result = y0 + frac * (y1 - y0);
        }

        return result - result == 0.0f ? result : 0.0f;
    }

    template <typename Value>
    Value clampValue (Value x, Value lo, Value hi) noexcept
    {
        // Written out rather than std::clamp so that a NaN passes through untouched.
        if (x < lo)
            return lo;

        if (x > hi)
            return hi;

        return x;
    }

    inline float sanitise (float x) noexcept
    {
        // x - x is 0 for every finite x and NaN for infinities and NaN: cheaper than isfinite.
        return x - x == 0.0f ? x : 0.0f;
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
    lfoPhase = 0.0;
    lfoSine = 0.0;
    lfoQuadrature = 1.0;
    lfoIncrement = -1.0;
    lfoRotationsLeft = 0;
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
    targetDelaySamples[1] = sampleRate * (settings.routing == 1 ? settings.rightDelayMs : settings.delayMs) / 1000.0;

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

    return readLine (line.data(), length, position, cubic);
}

//==============================================================================
float DelayEngine::applyTone (FilterState& state, float input, float highPassCoefficient,
                              float lowPassCoefficient, float highPassMix, float lowPassMix) noexcept
{
    return toneSample (state, input, highPassCoefficient, lowPassCoefficient, highPassMix, lowPassMix);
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
    const float magnitude = std::abs (value);

    if (magnitude <= 1.25f)
        return value;

    const float excess = magnitude - 1.25f;
    const float clipped = 1.25f + 0.75f * excess / (excess + 0.75f);
    return value < 0.0f ? -clipped : clipped;
}

float DelayEngine::tanhApproximation (float x) noexcept
{
    // Odd rational minimax fit; beyond +-7.9 tanh is 1 to within single precision.
    const float clamped = juce::jlimit (-7.90531110763549805f, 7.90531110763549805f, x);
    const float x2 = clamped * clamped;

    float p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;

    float q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;

    return (p * clamped) / q;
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
        curve.tapeMakeUp = 1.0f / ((1.0f - a) + a * curve.tapeK / curve.tapeTanhK);
        curve.lofiLevels = std::exp2 ((8.0f * a) * a + (16.0f - 18.0f * a));
        curve.lofiHold = std::max (1, juce::roundToInt ((6.0f * a) * a + (a + 1.0f)));
    }

    return curve;
}

float DelayEngine::applyCharacter (int channel, float input, float amount) noexcept
{
    return characterSample (channel, input, amount);
}

VELMOR_ALWAYS_INLINE inline float DelayEngine::characterSample (int channel, float input, float amount) noexcept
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
        case 0:
            followInput();
            return input;

        case 1:
        {
            followInput();
            const float a = curve.clampedAmount;
            const float shaped = input + a * (tanhApproximation (curve.tapeK * input) / curve.tapeTanhK - input);
            return sanitise (shaped * curve.tapeMakeUp);
        }

        case 2:
        {
            if (holdCounters[k] >= 1)
            {
                --holdCounters[k];
                return heldSamples[k];
            }

            const float levels = curve.lofiLevels;
            const float quantised = std::round (clampValue (input, -1.5f, 1.5f) * levels) / levels;
            heldSamples[k] = quantised;
            holdCounters[k] = curve.lofiHold - 1;
            return quantised;
        }

        default:
            return input;
    }
}

VELMOR_ALWAYS_INLINE inline void DelayEngine::advanceLfo (double increment) noexcept
{
    if (increment == lfoIncrement && lfoRotationsLeft > 0)
    {
        const double sine = lfoSine * lfoStepCosine + lfoQuadrature * lfoStepSine;
        lfoQuadrature = lfoQuadrature * lfoStepCosine - lfoSine * lfoStepSine;
        lfoSine = sine;
        --lfoRotationsLeft;
        return;
    }

    lfoSine = std::sin (lfoPhase);
    lfoQuadrature = std::sin (lfoPhase + quarterCycle);

    if (increment == lfoIncrement)
    {
        // The rate has held still since the last sample: rotate from here on.
        lfoStepSine = std::sin (increment);
        lfoStepCosine = std::cos (increment);
        lfoRotationsLeft = lfoResyncInterval;
    }
    else
    {
        // The rate is ramping: stay exact until it settles.
        lfoIncrement = increment;
        lfoRotationsLeft = 0;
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
    const bool pingPong = settings.routing == 2 && stereo;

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
        duckEnvelope += (peak > duckEnvelope ? duckAttack : duckRelease) * (peak - duckEnvelope);

        double tL = c.delayL;
        double tR = c.delayR;

        // With no depth the swing adds exactly nothing; the right side runs a quarter cycle ahead.
        if (c.swing != 0.0)
        {
            tR = c.delayR + c.swing * lfoQuadrature;
            tL = c.delayL + c.swing * lfoSine;
        }

        tL = clampValue (tL, 1.0, maxReadL);
        tR = clampValue (tR, 1.0, maxReadR);

        const float wetL = readLine (lineL, length, wrapReadPosition (writePosition, tL, length), c.cubicL);
        const float wetR = stereo ? readLine (lineR, length, wrapReadPosition (writePosition, tR, length), c.cubicR) : wetL;

        const float cL = characterSample (0, wetL, c.amount);
        const float cR = stereo ? characterSample (1, wetR, c.amount) : cL;

        const float hpC = c.highPassCoefficient, lpC = c.lowPassCoefficient;
        const float hpMix = c.highPassMix, lpMix = c.lowPassMix;
        const float toneL = toneSample (toneStates[0], cL, hpC, lpC, hpMix, lpMix);
        const float toneR = stereo ? toneSample (toneStates[1], cR, hpC, lpC, hpMix, lpMix) : toneL;
        const float cleanL = toneSample (cleanToneStates[0], wetL, hpC, lpC, hpMix, lpMix);
        const float cleanR = stereo ? toneSample (cleanToneStates[1], wetR, hpC, lpC, hpMix, lpMix) : cleanL;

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
                const float level = std::abs (x);
                envelope += (level > envelope ? limiterAttack : limiterRelease) * (level - envelope);
                const float gain = envelope > limiterCeiling ? limiterCeiling / envelope : 1.0f;
                return (x * c.feedback) * gain;
            };

            fbL = limit (0, sanitise (toneL));
            fbR = limit (1, sanitise (toneR));
        }

        // Ping-Pong feeds the input into the right line only and cross-couples the two lines.
        const float writeL = pingPong ? fbR : inL + fbL;
        const float writeR = pingPong ? 0.5f * (inL + inR) + fbL : inR + fbR;
        lineL[writePosition] = softClip (sanitise (writeL));
        lineR[writePosition] = softClip (sanitise (writeR));

        // Ducking follows the input envelope and acts on what is heard, never on the repeats.
        const float duckGain = 1.0f / (1.0f + (10.0f * c.duck) * duckEnvelope);
        float echoL = toneL * duckGain;
        float echoR = toneR * duckGain;

        if (stereo)
        {
            const float mid = (echoL + echoR) * 0.5f;
            const float side = (echoL - echoR) * 0.5f * c.width;
            echoL = mid + side;
            echoR = mid - side;
        }

        const auto output = [&c] (float dry, float echo)
        {
            if (c.bypass >= 1.0f)
                return dry;

            const float processed = (dry * c.dryGain + echo * c.wetGain) * c.gain;
            return processed + c.bypass * (dry - processed);
        };

        left[i] = sanitise (output (inL, echoL));

        if (stereo)
            right[i] = sanitise (output (inR, echoR));

        if (++writePosition >= length)
            writePosition = 0;

        lfoPhase += c.lfoStep;

        if (lfoPhase >= twoPi)
            lfoPhase -= twoPi;

        advanceLfo (c.lfoStep);
    };

    int i = 0;

    for (; i < numSamples && ! isSettled(); ++i)
        processFrame (i, nextFrameControls (stereo));

    // Once every ramp and glide has landed, stepping them changes nothing, so one set of
    // controls serves the rest of the block and the per-sample work shrinks to the signal path.
    if (i < numSamples)
    {
        const auto settled = nextFrameControls (stereo);

        for (; i < numSamples; ++i)
            processFrame (i, settled);
    }
}

} // namespace velmor
