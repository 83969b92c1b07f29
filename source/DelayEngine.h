#pragma once

#include "engine/DelayChoices.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace velmor
{

/** Every sound-shaping setting of the delay, built by the processor once per block. */
struct DelaySettings
{
    double delayMs = 375.0;
    double rightDelayMs = 500.0;
    float feedback = 0.38f;
    float mix = 0.42f;
    float highPass = 120.0f;
    float lowPass = 8000.0f;
    float modRate = 0.35f;
    float modDepth = 0.24f;
    float duck = 0.32f;
    float characterAmount = 0.5f;
    float width = 1.0f;
    float outputGain = 0.0f;
    std::int32_t character = Character::tape;
    std::int32_t routing = Routing::stereo;
    bool bypass = false;
};

/** The stereo delay's real-time signal path.

    Drive it with prepare() once, then setSettings (settings, false) followed by
    process() for every block. Only prepare() allocates; everything else is safe on
    the audio thread. Before prepare() the engine leaves every buffer untouched.
*/
class DelayEngine
{
public:
    struct FilterState
    {
        float hpState = 0.0f;
        float lpState = 0.0f;
    };

    void prepare (double newSampleRate, int maximumBlockSize, int numChannels);
    void reset();
    void setSettings (const DelaySettings& newSettings, bool snap);
    void process (juce::AudioBuffer<float>& buffer);

    double getCurrentDelayMilliseconds() const;
    double getCurrentRightDelayMilliseconds() const;

    // The per-sample stages are public so that their curves can be checked on their own.
    // saturateTape is the exact Tape curve; the block loop evaluates the same curve with a
    // rational tanh that stays within 4.2e-7 of it (see tanhApproximation).
    static float applyTone (FilterState& state, float input, float highPassCoefficient,
                            float lowPassCoefficient, float highPassMix, float lowPassMix) noexcept;
    static float saturateTape (float input, float drive) noexcept;
    static float softClip (float value) noexcept;
    /** LoFi rounds toward zero while the stage's output feeds back into the lines (feedback
        above 0 and below the frozen-loop level of the current settings), to the nearest level
        otherwise. */
    float applyCharacter (int channel, float input, float amount) noexcept;
    double nextDelaySamples (int channel) noexcept;
    /** A cubic read closer than two samples is linear between the two newest samples. */
    float readDelaySample (int channel, double delaySamples, bool cubic) const noexcept;

    // Read-only views for tests and diagnostics.
    double getSampleRate() const noexcept { return sampleRate; }
    const DelaySettings& getSettings() const noexcept { return settings; }
    const std::vector<float>& getDelayLine (int channel) const noexcept { return delayBuffers[channel > 0 ? 1 : 0]; }
    int getWritePosition() const noexcept { return writePosition; }
    double getLfoPhase() const noexcept { return lfo.phase; }
    double getTargetDelaySamples (int channel) const noexcept { return targetDelaySamples[channel > 0 ? 1 : 0]; }
    double getCurrentDelaySamples (int channel) const noexcept { return currentDelaySamples[channel > 0 ? 1 : 0]; }
    double getDelayVelocity (int channel) const noexcept { return delayVelocity[channel > 0 ? 1 : 0]; }
    double getGlideCoefficient() const noexcept { return glideCoefficient; }
    double getVelocityCoefficient() const noexcept { return velocityCoefficient; }
    float getHighPassCoefficient() const noexcept { return highPassCoefficient; }
    float getLowPassCoefficient() const noexcept { return lowPassCoefficient; }
    float getHighPassMix() const noexcept { return highPassMix; }
    float getLowPassMix() const noexcept { return lowPassMix; }
    float getLimiterEnvelope (int channel) const noexcept { return limiterEnvelopes[channel > 0 ? 1 : 0]; }
    float getDuckEnvelope() const noexcept { return duckEnvelope; }
    float getHeldSample (int channel) const noexcept { return heldSamples[channel > 0 ? 1 : 0]; }
    int getHoldCounter (int channel) const noexcept { return holdCounters[channel > 0 ? 1 : 0]; }

    /** The thirteen smoothers in declaration order: feedback, mix, width, output gain (linear),
        bypass, character amount, mod rate, mod depth, duck, high-pass coefficient, low-pass
        coefficient, high-pass mix, low-pass mix. */
    static constexpr int numSmoothers = 13;
    const juce::SmoothedValue<float>& getSmoother (int index) const noexcept;

    /** A rational tanh, within 4.2e-7 of the exact value everywhere and far cheaper than tanhf. */
    static float tanhApproximation (float x) noexcept;

private:
    /** The modulation: its phase, with sin (phase) and sin (phase + pi/2) carried forward by
        rotation while the rate holds still and recomputed exactly every so often, so rounding
        cannot build up. A plain value, so a loop can keep a copy of it in registers. */
    struct Lfo
    {
        double phase = 0.0;
        double sine = 0.0;
        double quadrature = 1.0;
        double increment = -1.0;
        double stepSine = 0.0;
        double stepCosine = 1.0;
        int rotationsLeft = 0;

        /** One sample on: the phase moves by this sample's increment, the sines follow.
            Defined in engine/Lfo.h. */
        inline void advance (double nextIncrement) noexcept;
    };

    /** Everything the character stage derives from the amount alone, so it is worked out once
        per amount instead of once per sample. */
    struct CharacterCurve
    {
        float amount = 0.0f; // the amount as given, NaN-safe compare key
        float clampedAmount = 0.0f;
        float tapeK = 1.0f;
        float tapeTanhK = 0.0f;
        float tapeInverseTanhK = 0.0f;
        float tapeMakeUp = 1.0f;
        float lofiLevels = 65536.0f;
        int lofiHold = 1;
    };

    /** The per-sample values of every smoother and glide, plus what follows from them alone. */
    struct FrameControls
    {
        double delayL = 0.0, delayR = 0.0, swing = 0.0, lfoStep = 0.0;
        float rate = 0.0f, duck = 0.0f, amount = 0.0f, feedback = 0.0f, width = 1.0f, gain = 1.0f, bypass = 0.0f;
        float highPassCoefficient = 0.0f, lowPassCoefficient = 1.0f, highPassMix = 0.0f, lowPassMix = 0.0f;
        float wetGain = 0.0f, dryGain = 1.0f;
        bool cubicL = false, cubicR = false;
        bool characterFeedsBack = false;
    };

    /** Once every ramp and glide rests, up to this many frames run as one chunk: stage by
        stage, several frames at once in the lanes of a vector. */
    static constexpr int maxChunkFrames = 64;
    /** A glide slower than this (in samples per sample) counts as resting. */
    static constexpr double glideMovingThreshold = 1.0e-7;

    /** Steps every smoother and glide once: one sample's worth of controls. */
    FrameControls nextFrameControls (bool stereo) noexcept;
    /** True when no smoother ramps and both glides rest on their targets. */
    bool isSettled() const noexcept;

    // The one-frame loop: one frame through every stage. Defined in engine/OneFrameLoop.h, which
    // process() absorbs.
    struct BlockContext;
    inline void processFrame (const BlockContext& block, int i, const FrameControls& c) noexcept;
    inline std::pair<float, float> readFrame (const BlockContext& block, const FrameControls& c) const noexcept;
    inline void outputFrame (const BlockContext& block, int i, const FrameControls& c,
                             float inL, float inR, float toneL, float toneR) const noexcept;

    /** How many of the next frames can run as one chunk (0 when none can). Each channel's
        reads then either all lie ahead of the line's start (wrap 0) or all wrap round to its
        end (wrap = the line length). */
    int planChunk (const FrameControls& c, int framesLeft, bool stereo, double& wrapL, double& wrapR) const noexcept;
    /** The settled frame loop for numFrames frames at once. Every frame gets exactly the
        arithmetic of the one-frame loop, so results never depend on where a chunk starts. */
    void processChunk (float* left, float* right, int numFrames, const FrameControls& c,
                       double wrapL, double wrapR) noexcept;

    // The chunked loop's stages, in order. Defined inline beside processChunk (in
    // engine/ChunkedLoop.cpp), which absorbs them.
    struct Chunk;
    inline void takeChunkInputs (Chunk& chunk, const float* left, const float* right) noexcept;
    inline void stepChunkReadPositions (Chunk& chunk, const FrameControls& c, double wrapL, double wrapR) noexcept;
    inline void readChunk (Chunk& chunk, const FrameControls& c) noexcept;
    inline int holdChunkCharacter (Chunk& chunk, const FrameControls& c) noexcept;
    inline void shapeChunk (Chunk& chunk, int character) noexcept;
    inline void filterChunk (Chunk& chunk, const FrameControls& c) noexcept;
    inline void writeChunk (const Chunk& chunk, float* left, float* right, const FrameControls& c) noexcept;

    // Defined in engine/CharacterCurve.h and engine/CharacterStage.h, where both loops see them.
    [[gnu::noinline]] static inline CharacterCurve makeCharacterCurve (float amount) noexcept;
    inline float characterSample (int channel, float input, float amount, bool feedsBack) noexcept;
    void updateCoefficients();
    /** Glide targets from the stored settings; snapping lands the glides on them at once. */
    void updateDelayTargets (bool snap);
    /** Sends the stored settings to the smoothers: jumping there when snapping, ramping otherwise. */
    void updateSmootherTargets (bool snap);
    static float linearGainFromDecibels (float decibels) noexcept;

    double sampleRate = 48000.0;
    int writePosition = 0;
    std::vector<float> delayBuffers[2];
    FilterState toneStates[2];
    FilterState cleanToneStates[2];
    float heldSamples[2] { 0.0f, 0.0f };
    int holdCounters[2] { 0, 0 };
    float limiterEnvelopes[2] { 0.0f, 0.0f };
    DelaySettings settings;

    juce::SmoothedValue<float> smoothedFeedback;
    juce::SmoothedValue<float> smoothedMix;
    juce::SmoothedValue<float> smoothedWidth;
    juce::SmoothedValue<float> smoothedOutputGain;
    juce::SmoothedValue<float> smoothedBypass;
    juce::SmoothedValue<float> smoothedCharacterAmount;
    juce::SmoothedValue<float> smoothedModRate;
    juce::SmoothedValue<float> smoothedModDepth;
    juce::SmoothedValue<float> smoothedDuck;
    juce::SmoothedValue<float> smoothedHighPassCoefficient;
    juce::SmoothedValue<float> smoothedLowPassCoefficient;
    juce::SmoothedValue<float> smoothedHighPassMix;
    juce::SmoothedValue<float> smoothedLowPassMix;

    Lfo lfo;
    CharacterCurve characterCurve;
    float mixGainsFor = 0.0f;
    float cachedWetGain = 0.0f;
    float cachedDryGain = 1.0f;
    double currentDelaySamples[2] { 18000.0, 24000.0 };
    double targetDelaySamples[2] { 18000.0, 24000.0 };
    double delayVelocity[2] { 0.0, 0.0 };
    double glideCoefficient = 0.0;
    double velocityCoefficient = 0.0;
    double maxGlideRate = 3.0;
    float highPassCoefficient = 0.0f;
    float lowPassCoefficient = 1.0f;
    float highPassMix = 0.0f;
    float lowPassMix = 0.0f;
    float duckEnvelope = 0.0f;
    float duckAttack = 0.0f;
    float duckRelease = 0.0f;
    float limiterAttack = 0.0f;
    float limiterRelease = 0.0f;
};

} // namespace velmor
