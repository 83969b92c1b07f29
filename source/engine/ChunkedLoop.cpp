#include "DelayEngine.h"

#include "engine/CharacterStage.h"
#include "engine/Lanes.h"
#include "engine/Lfo.h"
#include "engine/SampleStages.h"

#include <algorithm>
#include <cstring>

#include "engine/SeparateRounding.h"

#if VELMOR_FOUR_LANES

namespace velmor
{

using namespace engine;

/** One chunk on its way through the stages. Each stage leaves its results for the next in
    whole groups of four frames; a partial group's spare lanes carry silence and are never stored. */
struct DelayEngine::Chunk
{
    int numFrames = 0;
    int lanesUsed = 0;
    bool stereo = false;
    bool limiting = false;

    // One frame per vector: first character L and R, then the reads L and R; after the filters,
    // tone L, tone R, clean L and clean R.
    FourLanes frames[maxChunkFrames];
    // The envelopes after each frame: limiter L and R, then ducking.
    FourLanes followed[maxChunkFrames];
    alignas (16) float inL[maxChunkFrames], inR[maxChunkFrames], peaks[maxChunkFrames];
    TwoDoubles positions[maxChunkFrames]; // each frame's left and right read
    alignas (16) float wetL[maxChunkFrames], wetR[maxChunkFrames];
    alignas (16) float heldL[maxChunkFrames], heldR[maxChunkFrames];
};

//==============================================================================
VELMOR_ALWAYS_INLINE inline void DelayEngine::takeChunkInputs (Chunk& chunk, const float* left, const float* right) noexcept
{
    for (int j = 0; j < chunk.lanesUsed; j += 4)
    {
        const int count = std::min (4, chunk.numFrames - j);
        const FourLanes dryL = sanitise (load (left + j, count));
        const FourLanes dryR = chunk.stereo ? sanitise (load (right + j, count)) : dryL;
        store (chunk.inL + j, dryL);
        store (chunk.inR + j, dryR);
        store (chunk.peaks + j, select (magnitudeOf (dryL) < magnitudeOf (dryR), magnitudeOf (dryR), magnitudeOf (dryL)));
    }
}

VELMOR_ALWAYS_INLINE inline void DelayEngine::stepChunkReadPositions (Chunk& chunk, const FrameControls& c,
                                                                      double wrapL, double wrapR) noexcept
{
    // The LFO steps frame by frame; both channels' read positions follow in two lanes.
    const TwoDoubles delays { c.delayL, c.delayR };
    const TwoDoubles nearest { 1.0, 1.0 };
    const TwoDoubles farthest { static_cast<double> (delayBuffers[0].size()) - 2.0,
                                static_cast<double> (delayBuffers[1].size()) - 2.0 };
    const TwoDoubles wraps { wrapL, wrapR };
    TwoDoubles writeIndex { static_cast<double> (writePosition), static_cast<double> (writePosition) };

    const auto readPositions = [&] (TwoDoubles sines) {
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

    const int n = chunk.numFrames;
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
                chunk.positions[j] = readPositions (sines);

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
            chunk.positions[j++] = readPositions (TwoDoubles { modulation.sine, modulation.quadrature });
            modulation.advance (c.lfoStep);
        }
    }

    lfo = modulation;
}

VELMOR_ALWAYS_INLINE inline void DelayEngine::readChunk (Chunk& chunk, const FrameControls& c) noexcept
{
    const int n = chunk.numFrames;
    const int lanesUsed = chunk.lanesUsed;
    FourLanes tapsL[maxChunkFrames], tapsR[maxChunkFrames]; // each frame's four neighbours

    for (int j = n; j < lanesUsed; ++j)
        tapsL[j] = tapsR[j] = FourLanes {};

    // Split each position into its sample and the fraction beyond it, both channels at once,
    // and fetch the four neighbours around it.
    alignas (16) float fracs[maxChunkFrames][2];

    for (int j = 0; j < n; ++j)
    {
        const TwoInts whole = __builtin_convertvector(chunk.positions[j], TwoInts);
        const TwoFloats frac = __builtin_convertvector(chunk.positions[j] - __builtin_convertvector(whole, TwoDoubles), TwoFloats);
        std::memcpy (fracs[j], &frac, sizeof (frac));

        // The planned chunk keeps every position's four neighbours inside the line.
        tapsL[j] = load (delayBuffers[0].data() + whole[0] - 1);

        if (chunk.stereo)
            tapsR[j] = load (delayBuffers[1].data() + whole[1] - 1);
    }

    for (int j = n; j < lanesUsed; ++j)
        fracs[j][0] = fracs[j][1] = 0.0f;

    const auto interpolate = [lanesUsed, &fracs] (int channel, bool cubic, const FourLanes* taps, float* wet) {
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

    interpolate (0, c.cubicL, tapsL, chunk.wetL);

    if (chunk.stereo)
        interpolate (1, c.cubicR, tapsR, chunk.wetR);
}

//==============================================================================
VELMOR_ALWAYS_INLINE inline int DelayEngine::holdChunkCharacter (Chunk& chunk, const FrameControls& c) noexcept
{
    if (! (c.amount == characterCurve.amount))
        characterCurve = makeCharacterCurve (c.amount);

    const int n = chunk.numFrames;
    const int character = characterCurve.clampedAmount <= 0.0f ? Character::clean : settings.character;

    if (character == Character::lofi)
    {
        // The sample-and-hold counts frame by frame.
        for (int j = 0; j < n; ++j)
            chunk.heldL[j] = characterSample (0, chunk.wetL[j], c.amount, c.characterFeedsBack);

        if (chunk.stereo)
            for (int j = 0; j < n; ++j)
                chunk.heldR[j] = characterSample (1, chunk.wetR[j], c.amount, c.characterFeedsBack);

        for (int j = n; j < chunk.lanesUsed; ++j)
            chunk.heldL[j] = chunk.heldR[j] = 0.0f;
    }
    else if (character == Character::clean || character == Character::tape)
    {
        // What following the input every frame would have left behind.
        holdCounters[0] = 0;
        heldSamples[0] = chunk.wetL[n - 1];

        if (chunk.stereo)
        {
            holdCounters[1] = 0;
            heldSamples[1] = chunk.wetR[n - 1];
        }
    }

    return character;
}

VELMOR_ALWAYS_INLINE inline void DelayEngine::shapeChunk (Chunk& chunk, int character) noexcept
{
    const auto& curve = characterCurve;
    const bool stereo = chunk.stereo;

    // The filters take one frame per vector: character L and R, then the reads L and R.
    for (int j = 0; j < chunk.lanesUsed; j += 4)
    {
        FourLanes readL = load (chunk.wetL + j);
        FourLanes readR = stereo ? load (chunk.wetR + j) : readL;
        FourLanes shapedL = readL, shapedR = readR;

        if (character == Character::tape)
        {
            shapedL = shapeTape (readL, curve.clampedAmount, curve.tapeK, curve.tapeInverseTanhK, curve.tapeMakeUp);
            shapedR = stereo ? shapeTape (readR, curve.clampedAmount, curve.tapeK, curve.tapeInverseTanhK, curve.tapeMakeUp)
                             : shapedL;
        }
        else if (character == Character::lofi)
        {
            shapedL = load (chunk.heldL + j);
            shapedR = stereo ? load (chunk.heldR + j) : shapedL;
        }

        transpose (shapedL, shapedR, readL, readR);
        chunk.frames[j] = shapedL;
        chunk.frames[j + 1] = shapedR;
        chunk.frames[j + 2] = readL;
        chunk.frames[j + 3] = readR;
    }
}

VELMOR_ALWAYS_INLINE inline void DelayEngine::filterChunk (Chunk& chunk, const FrameControls& c) noexcept
{
    // The four filter pairs share their coefficients, so they run as the lanes of one vector:
    // tone left and right, clean left and right (in mono the right lanes shadow the left ones
    // and are not kept). The envelopes share another: limiter left and right, then ducking.
    const auto& toneStateR = chunk.stereo ? toneStates[1] : toneStates[0];
    const auto& cleanStateR = chunk.stereo ? cleanToneStates[1] : cleanToneStates[0];
    FourLanes hp { toneStates[0].hpState, toneStateR.hpState, cleanToneStates[0].hpState, cleanStateR.hpState };
    FourLanes lp { toneStates[0].lpState, toneStateR.lpState, cleanToneStates[0].lpState, cleanStateR.lpState };
    FourLanes envelopes { limiterEnvelopes[0], limiterEnvelopes[1], duckEnvelope, 0.0f };

    const auto hpC = filled<FourLanes> (c.highPassCoefficient);
    const auto lpC = filled<FourLanes> (c.lowPassCoefficient);
    const auto hpMix = filled<FourLanes> (c.highPassMix);
    const auto lpMix = filled<FourLanes> (c.lowPassMix);

    // At full feedback the limiter stands still: a coefficient of 0 leaves its envelopes exactly as they are.
    const bool limiting = chunk.limiting;
    const FourLanes attack { limiting ? limiterAttack : 0.0f, limiting ? limiterAttack : 0.0f, duckAttack, 0.0f };
    const FourLanes release { limiting ? limiterRelease : 0.0f, limiting ? limiterRelease : 0.0f, duckRelease, 0.0f };
    const FourMasks limiterLanes { -1, -1, 0, 0 };

    // Frame by frame: each frame's vector becomes tone L, tone R, clean L, clean R, and the
    // envelopes' levels after it go into followed.
    for (int j = 0; j < chunk.numFrames; ++j)
    {
        chunk.frames[j] = toneStep (hp, lp, chunk.frames[j], hpC, lpC, hpMix, lpMix);
        const FourLanes levels = select (limiterLanes, magnitudeOf (sanitise (chunk.frames[j])),
                                         FourLanes { 0.0f, 0.0f, chunk.peaks[j], 0.0f });
        envelopes = followEnvelope (envelopes, levels, attack, release);
        chunk.followed[j] = envelopes;
    }

    for (int j = chunk.numFrames; j < chunk.lanesUsed; ++j)
        chunk.frames[j] = chunk.followed[j] = FourLanes {};

    toneStates[0] = { hp[0], lp[0] };
    cleanToneStates[0] = { hp[2], lp[2] };

    if (chunk.stereo)
    {
        toneStates[1] = { hp[1], lp[1] };
        cleanToneStates[1] = { hp[3], lp[3] };
    }

    limiterEnvelopes[0] = envelopes[0];
    limiterEnvelopes[1] = envelopes[1];
    duckEnvelope = envelopes[2];
}

//==============================================================================
VELMOR_ALWAYS_INLINE inline void DelayEngine::writeChunk (const Chunk& chunk, float* left, float* right,
                                                          const FrameControls& c) noexcept
{
    const bool stereo = chunk.stereo;
    const bool pingPong = settings.routing == Routing::pingPong && stereo;
    const bool bypassed = c.bypass >= 1.0f;
    const float duckScale = 10.0f * c.duck;
    float* const writeL = delayBuffers[0].data() + writePosition;
    float* const writeR = delayBuffers[1].data() + writePosition;

    // Four frames at a time again: feedback, the lines and the outputs.
    for (int j = 0; j < chunk.lanesUsed; j += 4)
    {
        const int count = std::min (4, chunk.numFrames - j);
        FourLanes toneL = chunk.frames[j], toneR = chunk.frames[j + 1], cleanL = chunk.frames[j + 2], cleanR = chunk.frames[j + 3];
        transpose (toneL, toneR, cleanL, cleanR);
        FourLanes envelopeL = chunk.followed[j], envelopeR = chunk.followed[j + 1], duckLevels = chunk.followed[j + 2], unused = chunk.followed[j + 3];
        transpose (envelopeL, envelopeR, duckLevels, unused);

        FourLanes fbL, fbR;

        if (chunk.limiting)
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

        const FourLanes dryL = load (chunk.inL + j);
        const FourLanes dryR = load (chunk.inR + j);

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
}

//==============================================================================
void DelayEngine::processChunk (float* left, float* right, int numFrames, const FrameControls& c,
                                double wrapL, double wrapR) noexcept
{
    // The chunk runs stage by stage, four frames at a time in the lanes of a vector wherever
    // frames do not depend on each other; only the LFO, the filters and the envelopes step
    // frame by frame. Every frame sees exactly the arithmetic of the one-frame loop.
    Chunk chunk;
    chunk.numFrames = numFrames;
    chunk.lanesUsed = (numFrames + 3) & ~3;
    chunk.stereo = right != nullptr;
    chunk.limiting = ! (c.feedback >= feedbackWithoutLimiter);

    takeChunkInputs (chunk, left, right);
    stepChunkReadPositions (chunk, c, wrapL, wrapR);
    readChunk (chunk, c);
    const int character = holdChunkCharacter (chunk, c);
    shapeChunk (chunk, character);
    filterChunk (chunk, c);
    writeChunk (chunk, left, right, c);

    writePosition += numFrames;

    if (writePosition >= static_cast<int> (delayBuffers[0].size()))
        writePosition = 0;
}

} // namespace velmor

#endif
