/*
 * Runs the stereo delay's signal path and the control state that feeds it. prepare() sizes both
 * delay lines for the sample rate, derives the glide, ramp and envelope coefficients, clears
 * everything through reset() and re-applies the stored settings. setSettings() clamps each setting
 * and hands it to the two delay-time glides and the thirteen smoothers, either jumping there or
 * ramping. process() steps those controls one frame at a time while any of them moves, then
 * handles the rest of the block with one fixed set of controls. process() does nothing until
 * prepare() has filled the delay lines.
 */
#include "DelayEngine.h"

#include "engine/CharacterStage.h"
#include "engine/ClampValue.h"
#include "engine/Lanes.h"
#include "engine/Lfo.h"
#include "engine/OneFrameLoop.h"
#include "engine/SampleStages.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/SeparateRounding.h"

// Settled stretches go through the chunked loop where the compiler offers the lanes it needs.
// The build's VELMOR_ENGINE_ONE_FRAME_ONLY switch sends every frame through the one-frame loop
// instead, to tell a fault of the chunked loop from one of the signal path itself.
#if VELMOR_FOUR_LANES && ! VELMOR_ENGINE_ONE_FRAME_ONLY
 #define VELMOR_CHUNKED_LOOP 1
#else
 #define VELMOR_CHUNKED_LOOP 0
#endif

namespace velmor
{

using namespace engine;

namespace
{
    // At 48 kHz each line holds ceil(48000 * 16.1) = 772800 samples; at the 8 kHz floor it holds
    // 128800.
    constexpr double lineSeconds = 16.1; // longest delay (16 s) plus the deepest modulation (12 ms), with room
    constexpr double minimumSampleRate = 8000.0;
    constexpr float minusTwoPiFloat = -6.2831855f;

    // Pairs a smoother member with its ramp length, so prepare() can reset every smoother from one
    // table.
    struct SmootherRamp
    {
        juce::SmoothedValue<float> DelayEngine::*smoother;
        double seconds;
    };
} // namespace

//==============================================================================
float DelayEngine::linearGainFromDecibels (float decibels) noexcept
{
    // Example: -6 dB gives 10^-0.3, about 0.501. A NaN fails this comparison and falls through to
    // silence.
    if (decibels > -100.0f)
        return std::pow (10.0f, decibels * 0.05f);

    return 0.0f; // at or below the floor, and for NaN
}

// The array order must match the order listed beside numSmoothers in the header. The index is
// clamped, so -1 reads the feedback smoother and 20 reads the low-pass mix smoother.
const juce::SmoothedValue<float>& DelayEngine::getSmoother (int index) const noexcept
{
    const juce::SmoothedValue<float>* const smoothers[numSmoothers] {
        &smoothedFeedback, &smoothedMix, &smoothedWidth, &smoothedOutputGain, &smoothedBypass,
        &smoothedCharacterAmount, &smoothedModRate, &smoothedModDepth, &smoothedDuck,
        &smoothedHighPassCoefficient, &smoothedLowPassCoefficient, &smoothedHighPassMix, &smoothedLowPassMix
    };

    return *smoothers[juce::jlimit (0, numSmoothers - 1, index)];
}

// These are exact comparisons. They can become true because nextDelaySamples lands each glide
// exactly on its target and zeroes its velocity.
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

//==============================================================================
void DelayEngine::prepare (double newSampleRate, int /*maximumBlockSize*/, int /*numChannels*/)
{
    // Anything unusable (too low, zero, negative, NaN or infinite) runs at the lowest supported rate.
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > minimumSampleRate) ? newSampleRate
                                                                                      : minimumSampleRate;

    // The lines are reallocated here, so the old echoes are gone; reset() below zeroes them again
    // in any case.
    const auto lineLength = static_cast<size_t> (std::ceil (sampleRate * lineSeconds));

    for (auto& line : delayBuffers)
        line.assign (lineLength, 0.0f);

    // These are one-pole coefficients with time constants of 60 ms and 4 ms. At 48 kHz, glide is 1
    // - exp(-1/2880), about 3.47e-4, and velocity is 1 - exp(-1/192), about 0.0052. maxGlideRate
    // caps the wanted speed at 3 samples per sample.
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

    // reset() on a SmoothedValue sets its ramp length in samples for the new rate.
    for (const auto& ramp : ramps)
        (this->*ramp.smoother).reset (sampleRate, ramp.seconds);

    // Example: a 5 ms attack at 48 kHz spans 240 samples, giving 1 - exp(-1/240), about 0.00416.
    const auto envelopeCoefficient = [this] (double seconds) {
        const auto timeInSamples = static_cast<float> (sampleRate * seconds);
        return 1.0f - std::exp (-1.0f / timeInSamples);
    };

    duckAttack = envelopeCoefficient (0.005);
    duckRelease = envelopeCoefficient (0.25);
    limiterAttack = envelopeCoefficient (0.002);
    limiterRelease = envelopeCoefficient (0.4);

    // reset() must follow the coefficient setup, because it snaps the glides to targets computed
    // from the new sampleRate.
    reset();

    // The settings are re-applied so the filter coefficients and delay targets follow the new
    // rate. A copy is passed so the argument is not the member that setSettings overwrites.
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

    // Snapping here leaves isSettled() true, so the first block after a reset can go straight to
    // the settled path.
    updateDelayTargets (true);
    updateSmootherTargets (true);
}

void DelayEngine::setSettings (const DelaySettings& newSettings, bool snap)
{
    // character, routing, bypass and outputGain are stored unclamped; outputGain is bounded later
    // only by the -100 dB floor in linearGainFromDecibels.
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
    // Example: at 48 kHz, 375 ms gives 18000 samples, and a Dual right time of 500 ms gives 24000,
    // the same values the members start with.
    targetDelaySamples[1] = sampleRate * (settings.routing == Routing::dual ? settings.rightDelayMs : settings.delayMs) / 1000.0;

    // Without a snap only the targets move, and nextDelaySamples glides toward them frame by
    // frame.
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
    const auto follow = [snap] (juce::SmoothedValue<float>& smoother, float value) {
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

    // This must run before the four filter follows, which read the coefficients and mixes it has
    // just recomputed.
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
    // At 8 kHz the guard is 3920 Hz, so there a low-pass of 3920 Hz or more is switched off.
    lowPassMix = (settings.lowPass >= 19999.0f || settings.lowPass >= nyquistGuard) ? 0.0f : 1.0f;

    // This is a one-pole coefficient, 1 - exp(-2*pi*f/fs). Example: 120 Hz at 48 kHz gives about
    // 0.0156, and 8000 Hz gives about 0.649.
    highPassCoefficient = 1.0f - std::exp (settings.highPass * minusTwoPiFloat / fs);
    lowPassCoefficient = 1.0f - std::exp (settings.lowPass * minusTwoPiFloat / fs);
}

double DelayEngine::getCurrentDelayMilliseconds() const
{
    // This reports the glide's current position, not its target, so it lags a change of time.
    return currentDelaySamples[0] * 1000.0 / sampleRate;
}

double DelayEngine::getCurrentRightDelayMilliseconds() const
{
    return currentDelaySamples[1] * 1000.0 / sampleRate;
}

//==============================================================================
double DelayEngine::nextDelaySamples (int channel) noexcept
{
    // Any channel above 0 uses the right glide, and any other value uses the left.
    const int k = channel > 0 ? 1 : 0;
    const double target = targetDelaySamples[k];

    // Landed and at rest: the step below would compute exactly this, so skip it.
    if (delayVelocity[k] == 0.0 && currentDelaySamples[k] == target)
        return target;

    const double diff = target - currentDelaySamples[k];
    // The wanted speed is proportional to the distance left, then capped. Example at 48 kHz: 18000
    // to 24000 wants 6000 * 3.47e-4, about 2.08 samples per sample. 18000 to 48000 would want
    // about 10.4, which is capped to 3.
    const double desired = clampValue (diff * glideCoefficient, -maxGlideRate, maxGlideRate);

    // The velocity eases toward the wanted speed instead of jumping to it, so the pitch change of
    // a time change starts smoothly.
    delayVelocity[k] += velocityCoefficient * (desired - delayVelocity[k]);
    const double next = currentDelaySamples[k] + delayVelocity[k];

    const bool wouldPassTarget = (diff > 0.0 && next >= target) || (diff < 0.0 && next <= target);
    const bool hasSettled = std::abs (diff) < glideMovingThreshold && std::abs (delayVelocity[k]) < glideMovingThreshold;

    // Landing exactly on the target, with zero velocity, either on an overshoot or once both
    // distance and speed fall under 1e-7, is what lets isSettled() and the early return above see
    // a resting glide.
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
    // Example: with writePosition 100, a delay of 18000 and a length of 772800, the position is
    // -17900. fmod keeps -17900, and adding the length gives 754900.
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

        // This catches a tiny negative remainder whose sum with the length rounds up to exactly
        // the length.
        if (position >= lengthAsDouble)
            position -= lengthAsDouble;
    }

    // A cubic read is asked for only when the delay is at least shortestCubicDelay; anything
    // shorter is read linearly.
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
    // A NaN drive counts as 0, and the drive is held to [0, 1]. At 0 the input passes unchanged.
    const float d = clampValue (std::isfinite (drive) ? drive : 0.0f, 0.0f, 1.0f);

    if (d <= 0.0f)
        return input;

    // k runs from 1 at no drive to 4 at full drive.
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

float DelayEngine::applyCharacter (int channel, float input, float amount) noexcept
{
    // Whether the character output feeds back is judged from the feedback smoother's current
    // value, which picks LoFi's rounding mode.
    return characterSample (channel, input, amount, characterFeedsBack (smoothedFeedback.getCurrentValue()));
}

//==============================================================================
void DelayEngine::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // An empty buffer, or an engine whose lines were never filled by prepare(), leaves the buffer
    // untouched.
    if (numSamples < 1 || numChannels < 1 || delayBuffers[0].empty())
        return;

    const bool stereo = numChannels >= 2;
    // A mono buffer has no right pointer, and ping-pong is used only with two channels. Reads stay
    // two samples short of each line's end.
    const BlockContext block { buffer.getWritePointer (0),
                               stereo ? buffer.getWritePointer (1) : nullptr,
                               delayBuffers[0].data(),
                               delayBuffers[1].data(),
                               static_cast<int> (delayBuffers[0].size()),
                               static_cast<double> (delayBuffers[0].size()) - 2.0,
                               static_cast<double> (delayBuffers[1].size()) - 2.0,
                               stereo,
                               settings.routing == Routing::pingPong && stereo };

    int i = 0;

    // isSettled() is checked before every frame, so the settled path takes over on the first frame
    // after the last ramp or glide lands.
    for (; i < numSamples && ! isSettled(); ++i)
        processFrame (block, i, nextFrameControls (stereo));

    // Once every ramp and glide has landed, stepping them changes nothing, so one set of
    // controls serves the rest of the block and the per-sample work shrinks to the signal path.
    if (i < numSamples)
    {
        // This last step changes nothing, because every smoother and glide is already at rest; it
        // only gathers their values once.
        const auto settled = nextFrameControls (stereo);

#if VELMOR_CHUNKED_LOOP
        // Where the reads keep clear of the samples about to be written, frames go in chunks;
        // reads close behind the write, or straddling the line's end, go one frame at a time.
        while (i < numSamples)
        {
            double wrapL = 0.0, wrapR = 0.0;
            // planChunk returns 0 when a read sits too close behind the write or straddles the
            // line's end. One frame then runs alone and the plan is tried again.
            const int frames = planChunk (settled, numSamples - i, stereo, wrapL, wrapR);

            if (frames > 0)
            {
                processChunk (block.left + i, stereo ? block.right + i : nullptr, frames, settled, wrapL, wrapR);
                i += frames;
            }
            else
            {
                processFrame (block, i, settled);
                ++i;
            }
        }
#else
        // This is the same settled loop without chunks, used when the lanes are unavailable or
        // one-frame mode is forced.
        for (; i < numSamples; ++i)
            processFrame (block, i, settled);
#endif
    }
}

} // namespace velmor
