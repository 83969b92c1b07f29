#pragma once

#include "DelayEngine.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

namespace velmor::test
{

constexpr double rate48k = 48000.0;
constexpr double rate44k = 44100.0;

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** Positions of the engine's smoothers, in the order getSmoother() exposes them. */
enum SmootherIndex
{
    feedbackSmoother,
    mixSmoother,
    widthSmoother,
    outputGainSmoother,
    bypassSmoother,
    characterAmountSmoother,
    modRateSmoother,
    modDepthSmoother,
    duckSmoother,
    highPassCoefficientSmoother,
    lowPassCoefficientSmoother,
    highPassMixSmoother,
    lowPassMixSmoother
};

inline const char* smootherName (int index)
{
    static const char* const names[] { "feedback", "mix", "width", "output gain", "bypass",
                                       "character amount", "mod rate", "mod depth", "duck",
                                       "high-pass coefficient", "low-pass coefficient",
                                       "high-pass mix", "low-pass mix" };
    return names[index];
}

/** A transparent 10 ms echo: no feedback, no modulation, no colour, both filters off,
    only the wet signal at unity gain. Anything the engine adds shows up against it.
*/
inline DelaySettings basicSettings()
{
    DelaySettings s;
    s.delayMs = 10.0;
    s.rightDelayMs = 10.0;
    s.feedback = 0.0f;
    s.mix = 1.0f;
    s.highPass = 20.0f;
    s.lowPass = 20000.0f;
    s.modRate = 0.35f;
    s.modDepth = 0.0f;
    s.duck = 0.0f;
    s.characterAmount = 0.5f;
    s.width = 1.0f;
    s.outputGain = 0.0f;
    s.character = velmor::Character::clean;
    s.routing = velmor::Routing::stereo;
    s.bypass = false;
    return s;
}

/** What the processor does on activation: prepare, then snap to the first settings. */
inline void prepareWith (DelayEngine& engine, const DelaySettings& settings, double sampleRate = rate48k)
{
    engine.prepare (sampleRate, 512, 2);
    engine.setSettings (settings, true);
}

inline juce::AudioBuffer<float> makeSilence (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    return buffer;
}

/** One sample of `amplitude` on each channel, at `position`. */
inline juce::AudioBuffer<float> makeImpulse (int numChannels, int numSamples, float amplitude = 1.0f, int position = 0)
{
    auto buffer = makeSilence (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        buffer.setSample (ch, position, amplitude);

    return buffer;
}

/** Repeatable white noise, a different sequence on each channel. */
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float level = 0.5f, juce::int64 seed = 1234)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

inline juce::AudioBuffer<float> makeConstant (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);

    return buffer;
}

/** Runs the whole buffer through the engine in place, as a host would in blocks of
    `blockSize`. With `settingsEachBlock`, the processor's per-block setSettings call is
    repeated before every block.
*/
inline void processInBlocks (DelayEngine& engine, juce::AudioBuffer<float>& buffer, int blockSize,
                             const DelaySettings* settingsEachBlock = nullptr)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

        if (settingsEachBlock != nullptr)
            engine.setSettings (*settingsEachBlock, false);

        engine.process (block);
    }
}

/** Processes one sample at a time and calls `afterSample (i)` after each, so that the
    engine's state can be watched as it evolves. A failed ASSERT in the callback ends the
    run instead of repeating for every later sample.
*/
inline void processWatching (DelayEngine& engine, juce::AudioBuffer<float>& buffer,
                             const std::function<void (int)>& afterSample)
{
    for (int i = 0; i < buffer.getNumSamples() && ! ::testing::Test::HasFatalFailure(); ++i)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), i, 1);
        engine.process (block);
        afterSample (i);
    }
}

/** Steps a smoother still needs before it lands on its present target. */
inline int remainingSteps (juce::SmoothedValue<float> smoother)
{
    int steps = 0;

    while (smoother.isSmoothing() && steps < 1000000)
    {
        smoother.getNextValue();
        ++steps;
    }

    return steps;
}

/** The length of a fresh ramp: a copy is sent to a new target and counted until it lands. */
inline int rampLength (const juce::SmoothedValue<float>& smoother)
{
    auto copy = smoother;
    copy.setTargetValue (copy.getTargetValue() + 1.0f);
    return remainingSteps (copy);
}

inline std::vector<float> channelData (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer (channel);
    return { data, data + buffer.getNumSamples() };
}

/** Expects a channel to be silent except for the listed (sample, value) pairs, which must match exactly. */
inline ::testing::AssertionResult isExactly (const juce::AudioBuffer<float>& buffer, int channel,
                                             const std::vector<std::pair<int, float>>& nonZero)
{
    std::vector<float> expected (static_cast<size_t> (buffer.getNumSamples()), 0.0f);

    for (const auto& [index, value] : nonZero)
        expected[static_cast<size_t> (index)] = value;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto actual = buffer.getSample (channel, i);

        if (! (actual == expected[static_cast<size_t> (i)]))
            return ::testing::AssertionFailure() << "channel " << channel << " sample " << i << " is "
                                                 << actual << ", expected " << expected[static_cast<size_t> (i)];
    }

    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
        return ::testing::AssertionFailure() << "buffer shapes differ";

    for (int ch = 0; ch < actual.getNumChannels(); ++ch)
    {
        for (int i = 0; i < actual.getNumSamples(); ++i)
        {
            const auto a = actual.getSample (ch, i);
            const auto e = expected.getSample (ch, i);

            // Bitwise comparison, so that a NaN is only ever equal to the same NaN.
            if (std::memcmp (&a, &e, sizeof (float)) != 0)
                return ::testing::AssertionFailure() << "channel " << ch << " sample " << i << " is " << a
                                                     << ", expected " << e;
        }
    }

    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return ::testing::AssertionFailure() << "channel " << ch << " sample " << i << " is "
                                                     << buffer.getSample (ch, i);

    return ::testing::AssertionSuccess();
}

/** Everything the engine lets a test observe, for before/after comparisons. */
struct EngineSnapshot
{
    explicit EngineSnapshot (const DelayEngine& engine) :
        sampleRate (engine.getSampleRate()),
        writePosition (engine.getWritePosition()),
        lfoPhase (engine.getLfoPhase()),
        duckEnvelope (engine.getDuckEnvelope()),
        leftLine (engine.getDelayLine (0)),
        rightLine (engine.getDelayLine (1))
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            currentDelay[ch] = engine.getCurrentDelaySamples (ch);
            targetDelay[ch] = engine.getTargetDelaySamples (ch);
            velocity[ch] = engine.getDelayVelocity (ch);
            limiterEnvelope[ch] = engine.getLimiterEnvelope (ch);
            heldSample[ch] = engine.getHeldSample (ch);
            holdCounter[ch] = engine.getHoldCounter (ch);
        }

        for (int i = 0; i < DelayEngine::numSmoothers; ++i)
        {
            smootherValue[i] = engine.getSmoother (i).getCurrentValue();
            smootherTarget[i] = engine.getSmoother (i).getTargetValue();
            smootherRemaining[i] = remainingSteps (engine.getSmoother (i));
        }
    }

    double sampleRate;
    int writePosition;
    double lfoPhase;
    float duckEnvelope;
    std::vector<float> leftLine, rightLine;
    double currentDelay[2], targetDelay[2], velocity[2];
    float limiterEnvelope[2], heldSample[2];
    int holdCounter[2];
    float smootherValue[DelayEngine::numSmoothers], smootherTarget[DelayEngine::numSmoothers];
    int smootherRemaining[DelayEngine::numSmoothers];
};

inline ::testing::AssertionResult sameState (const EngineSnapshot& a, const EngineSnapshot& b)
{
    std::ostringstream differences;

    const auto check = [&differences] (bool same, const char* what) {
        if (! same)
            differences << what << "; ";
    };

    check (a.sampleRate == b.sampleRate, "sample rate");
    check (a.writePosition == b.writePosition, "write position");
    check (a.lfoPhase == b.lfoPhase, "LFO phase");
    check (a.duckEnvelope == b.duckEnvelope, "duck envelope");
    check (a.leftLine == b.leftLine, "left line");
    check (a.rightLine == b.rightLine, "right line");

    for (int ch = 0; ch < 2; ++ch)
    {
        check (a.currentDelay[ch] == b.currentDelay[ch], ch == 0 ? "left current delay" : "right current delay");
        check (a.targetDelay[ch] == b.targetDelay[ch], ch == 0 ? "left target delay" : "right target delay");
        check (a.velocity[ch] == b.velocity[ch], ch == 0 ? "left glide velocity" : "right glide velocity");
        check (a.limiterEnvelope[ch] == b.limiterEnvelope[ch], ch == 0 ? "left limiter envelope" : "right limiter envelope");
        check (a.heldSample[ch] == b.heldSample[ch], ch == 0 ? "left held sample" : "right held sample");
        check (a.holdCounter[ch] == b.holdCounter[ch], ch == 0 ? "left hold counter" : "right hold counter");
    }

    for (int i = 0; i < DelayEngine::numSmoothers; ++i)
    {
        if (a.smootherValue[i] != b.smootherValue[i] || a.smootherTarget[i] != b.smootherTarget[i]
            || a.smootherRemaining[i] != b.smootherRemaining[i])
            differences << smootherName (i) << " smoother; ";
    }

    if (differences.str().empty())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "differs in: " << differences.str();
}

} // namespace velmor::test
