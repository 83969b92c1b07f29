#pragma once

// The one-frame loop: one frame through every stage, while a ramp or a glide moves and wherever
// a chunk cannot run. Included by DelayEngine.cpp alone, whose process() absorbs it.

#include "DelayEngine.h"

#include "engine/CharacterStage.h"
#include "engine/ClampValue.h"
#include "engine/Lanes.h"
#include "engine/Lfo.h"
#include "engine/SampleStages.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/SeparateRounding.h"

namespace velmor
{

using namespace engine;

/** What holds still through one block: its channels, the lines and the routing. */
struct DelayEngine::BlockContext
{
    float* const left;
    float* const right; // null in mono
    float* const lineL;
    float* const lineR;
    const int length;
    const double maxReadL;
    const double maxReadR;
    const bool stereo;
    const bool pingPong;
};

VELMOR_ALWAYS_INLINE inline std::pair<float, float> DelayEngine::readFrame (const BlockContext& block,
                                                                            const FrameControls& c) const noexcept
{
    double tL = c.delayL;
    double tR = c.delayR;

    // With no depth the swing adds exactly nothing; the right side runs a quarter cycle ahead.
    if (c.swing != 0.0)
    {
        tR = c.delayR + c.swing * lfo.quadrature;
        tL = c.delayL + c.swing * lfo.sine;
    }

    tL = clampValue (tL, 1.0, block.maxReadL);
    tR = clampValue (tR, 1.0, block.maxReadR);

    // The chunked loop never reads this close behind the write, so only this loop needs the check.
    const bool cubicL = c.cubicL && tL >= shortestCubicDelay;
    const bool cubicR = c.cubicR && tR >= shortestCubicDelay;
    const float wetL = readLine (block.lineL, block.length, wrapReadPosition (writePosition, tL, block.length), cubicL);
    const float wetR = block.stereo ? readLine (block.lineR, block.length, wrapReadPosition (writePosition, tR, block.length), cubicR)
                                    : wetL;
    return { wetL, wetR };
}

VELMOR_ALWAYS_INLINE inline void DelayEngine::outputFrame (const BlockContext& block, int i, const FrameControls& c,
                                                           float inL, float inR, float toneL, float toneR) const noexcept
{
    if (c.bypass >= 1.0f)
    {
        block.left[i] = inL;

        if (block.stereo)
            block.right[i] = inR;

        return;
    }

    // Ducking follows the input envelope and acts on what is heard, never on the repeats.
    const float duckGain = duckingGain (duckEnvelope, 10.0f * c.duck);
    float echoL = toneL * duckGain;
    float echoR = toneR * duckGain;

    if (block.stereo)
        applyWidth (echoL, echoR, c.width);

    block.left[i] = mixOutput (inL, echoL, c.dryGain, c.wetGain, c.gain, c.bypass);

    if (block.stereo)
        block.right[i] = mixOutput (inR, echoR, c.dryGain, c.wetGain, c.gain, c.bypass);
}

VELMOR_ALWAYS_INLINE inline void DelayEngine::processFrame (const BlockContext& block, int i, const FrameControls& c) noexcept
{
    const bool stereo = block.stereo;
    const float inL = sanitise (block.left[i]);
    const float inR = stereo ? sanitise (block.right[i]) : inL;

    const float peak = std::max (std::abs (inL), std::abs (inR));
    duckEnvelope = followEnvelope (duckEnvelope, peak, duckAttack, duckRelease);

    const auto [wetL, wetR] = readFrame (block, c);

    const float cL = characterSample (0, wetL, c.amount, c.characterFeedsBack);
    const float cR = stereo ? characterSample (1, wetR, c.amount, c.characterFeedsBack) : cL;

    const auto tone = [&c] (FilterState& state, float input) {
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
        const auto limit = [this, &c] (int k, float x) {
            auto& envelope = limiterEnvelopes[k];
            envelope = followEnvelope (envelope, std::abs (x), limiterAttack, limiterRelease);
            return (x * c.feedback) * limiterGain (envelope);
        };

        fbL = limit (0, sanitise (toneL));
        fbR = limit (1, sanitise (toneR));
    }

    // Ping-Pong feeds the input into the right line only and cross-couples the two lines.
    const float writeL = block.pingPong ? fbR : inL + fbL;
    const float writeR = block.pingPong ? 0.5f * (inL + inR) + fbL : inR + fbR;
    block.lineL[writePosition] = softClipped (sanitise (writeL));
    block.lineR[writePosition] = softClipped (sanitise (writeR));

    outputFrame (block, i, c, inL, inR, toneL, toneR);

    if (++writePosition >= block.length)
        writePosition = 0;

    lfo.advance (c.lfoStep);
}

} // namespace velmor
