#pragma once

#include "DelayEngine.h"

#include <cmath>
#include <vector>

namespace velmor::test
{

/** The delay written the slow, obvious way: every value recomputed every sample with the
    standard library's own sin, tanhf and exp2f, and integer modulo for every wrap.
    The engine caches, rotates and approximates to run fast; this is what it must agree with. */
class ReferenceDelay
{
public:
    /** LoFi as it once was: rounding to the nearest level even inside the feedback loop, where
        a fading echo can then hold on a level for ever. */
    bool lofiAlwaysRoundsToTheNearestLevel = false;

    void prepare (double rate)
    {
        sampleRate = (std::isfinite (rate) && rate > 8000.0) ? rate : 8000.0;
        const auto length = static_cast<size_t> (std::ceil (sampleRate * 16.1));
        lines[0].assign (length, 0.0f);
        lines[1].assign (length, 0.0f);
        glideCoefficient = 1.0 - std::exp (-1.0 / (sampleRate * 0.06));
        velocityCoefficient = 1.0 - std::exp (-1.0 / (sampleRate * 0.004));

        const double ramps[13] { 0.01, 0.01, 0.01, 0.01, 0.005, 0.02, 0.05, 0.05, 0.03, 0.03, 0.03, 0.03, 0.03 };

        for (int i = 0; i < 13; ++i)
            smoothers[i].reset (sampleRate, ramps[i]);

        const auto coefficient = [this] (double seconds) { return 1.0f - std::exp (-1.0f / static_cast<float> (sampleRate * seconds)); };

        duckAttack = coefficient (0.005);
        duckRelease = coefficient (0.25);
        limiterAttack = coefficient (0.002);
        limiterRelease = coefficient (0.4);
        setSettings (settings, true);
    }

    void setSettings (const DelaySettings& s, bool snap)
    {
        const auto clampTo = [] (auto x, auto lo, auto hi) { return x < lo ? lo : (x > hi ? hi : x); };
        settings = s;
        settings.delayMs = clampTo (s.delayMs, 1.0, 16000.0);
        settings.rightDelayMs = clampTo (s.rightDelayMs, 1.0, 16000.0);
        settings.feedback = clampTo (s.feedback, 0.0f, 1.0f);
        settings.mix = clampTo (s.mix, 0.0f, 1.0f);
        settings.highPass = clampTo (s.highPass, 20.0f, 2000.0f);
        settings.lowPass = clampTo (s.lowPass, 1000.0f, 20000.0f);
        settings.modRate = clampTo (s.modRate, 0.05f, 10.0f);
        settings.modDepth = clampTo (s.modDepth, 0.0f, 1.0f);
        settings.duck = clampTo (s.duck, 0.0f, 1.0f);
        settings.characterAmount = clampTo (s.characterAmount, 0.0f, 1.0f);
        settings.width = clampTo (s.width, 0.0f, 2.0f);

        target[0] = sampleRate * settings.delayMs / 1000.0;
        target[1] = sampleRate * (settings.routing == velmor::Routing::dual ? settings.rightDelayMs : settings.delayMs) / 1000.0;

        if (snap)
        {
            current[0] = target[0];
            current[1] = target[1];
            velocity[0] = velocity[1] = 0.0;
        }

        const float fs = static_cast<float> (sampleRate);
        const float hpMixTarget = settings.highPass <= 20.001f ? 0.0f : 1.0f;
        const float lpMixTarget = (settings.lowPass >= 19999.0f || settings.lowPass >= static_cast<float> (sampleRate * 0.49)) ? 0.0f : 1.0f;
        const float targets[13] {
            settings.feedback, settings.mix, settings.width,
            settings.outputGain > -100.0f ? std::pow (10.0f, settings.outputGain * 0.05f) : 0.0f,
            settings.bypass ? 1.0f : 0.0f, settings.characterAmount, settings.modRate, settings.modDepth, settings.duck,
            1.0f - std::exp (settings.highPass * -6.2831855f / fs), 1.0f - std::exp (settings.lowPass * -6.2831855f / fs),
            hpMixTarget, lpMixTarget
        };

        for (int i = 0; i < 13; ++i)
        {
            if (snap)
                smoothers[i].setCurrentAndTargetValue (targets[i]);
            else
                smoothers[i].setTargetValue (targets[i]);
        }
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        const int channels = buffer.getNumChannels();

        if (n < 1 || channels < 1 || lines[0].empty())
            return;

        const bool stereo = channels >= 2;
        const auto length = static_cast<int> (lines[0].size());
        const auto s = [] (float x) { return std::isfinite (x) ? x : 0.0f; };

        for (int i = 0; i < n; ++i)
        {
            const float inL = s (buffer.getSample (0, i));
            const float inR = stereo ? s (buffer.getSample (1, i)) : inL;
            const float peak = std::max (std::abs (inL), std::abs (inR));
            duckEnvelope += (peak > duckEnvelope ? duckAttack : duckRelease) * (peak - duckEnvelope);

            const double d[2] { glide (0), glide (1) };
            float v[13];
            for (int k : { 7, 6, 8, 9, 10, 11, 12 })
                v[k] = smoothers[k].getNextValue();

            const double m = sampleRate * static_cast<double> (v[7]) * 0.012;
            double t[2] { d[0] + m * std::sin (lfoPhase), d[1] + m * std::sin (lfoPhase + 1.5707963267948966) };
            for (auto& position : t)
                position = position < 1.0 ? 1.0 : (position > length - 2.0 ? length - 2.0 : position);

            const bool modulating = v[7] > 0.00001f;
            float wet[2], shaped[2], tone[2], clean[2];
            wet[0] = read (0, t[0], modulating || std::abs (velocity[0]) > 1e-7);
            wet[1] = stereo ? read (1, t[1], modulating || std::abs (velocity[1]) > 1e-7) : wet[0];

            v[5] = smoothers[5].getNextValue();
            const float fb = smoothers[0].getNextValue();
            const bool feedsBack = fb > 0.0f && fb < 0.9995f;
            shaped[0] = character (0, wet[0], v[5], feedsBack);
            shaped[1] = stereo ? character (1, wet[1], v[5], feedsBack) : shaped[0];
            tone[0] = DelayEngine::applyTone (toneStates[0], shaped[0], v[9], v[10], v[11], v[12]);
            tone[1] = stereo ? DelayEngine::applyTone (toneStates[1], shaped[1], v[9], v[10], v[11], v[12]) : tone[0];
            clean[0] = DelayEngine::applyTone (cleanStates[0], wet[0], v[9], v[10], v[11], v[12]);
            clean[1] = stereo ? DelayEngine::applyTone (cleanStates[1], wet[1], v[9], v[10], v[11], v[12]) : clean[0];

            float feedback[2];

            for (int k = 0; k < 2; ++k)
            {
                if (fb >= 0.9995f)
                {
                    feedback[k] = s (clean[k]) * fb;
                    continue;
                }

                const float x = s (tone[k]);
                limiter[k] += (std::abs (x) > limiter[k] ? limiterAttack : limiterRelease) * (std::abs (x) - limiter[k]);
                feedback[k] = (x * fb) * (limiter[k] > 1.5f ? 1.5f / limiter[k] : 1.0f);
            }

            const bool pingPong = settings.routing == velmor::Routing::pingPong && stereo;
            const float writeL = pingPong ? feedback[1] : inL + feedback[0];
            const float writeR = pingPong ? 0.5f * (inL + inR) + feedback[0] : inR + feedback[1];
            lines[0][static_cast<size_t> (writePosition)] = DelayEngine::softClip (s (writeL));
            lines[1][static_cast<size_t> (writePosition)] = DelayEngine::softClip (s (writeR));

            const float g = 1.0f / (1.0f + (10.0f * v[8]) * duckEnvelope);
            float echoL = tone[0] * g, echoR = tone[1] * g;

            if (stereo)
            {
                const float width = smoothers[2].getNextValue();
                const float mid = (echoL + echoR) * 0.5f, side = (echoL - echoR) * 0.5f * width;
                echoL = mid + side;
                echoR = mid - side;
            }
            else
            {
                smoothers[2].skip (1);
            }

            const float mix = smoothers[1].getNextValue();
            const float wetGain = mix <= 0.0f ? 0.0f : (mix >= 1.0f ? 1.0f : std::sin (mix * 1.5707964f));
            const float dryGain = mix <= 0.0f ? 1.0f : (mix >= 1.0f ? 0.0f : std::cos (mix * 1.5707964f));
            const float gain = smoothers[3].getNextValue();
            const float bypass = smoothers[4].getNextValue();
            const auto out = [&] (float dry, float echo) {
                if (bypass >= 1.0f)
                    return dry;
                const float y = (dry * dryGain + echo * wetGain) * gain;
                return y + bypass * (dry - y);
            };

            buffer.setSample (0, i, s (out (inL, echoL)));
            if (stereo)
                buffer.setSample (1, i, s (out (inR, echoR)));

            writePosition = (writePosition + 1) % length;
            lfoPhase += (static_cast<double> (v[6]) * 6.283185307179586) / sampleRate;
            if (lfoPhase >= 6.283185307179586)
                lfoPhase -= 6.283185307179586;
        }
    }

private:
    double glide (int k)
    {
        const double diff = target[k] - current[k];
        const double desired = std::max (-3.0, std::min (3.0, diff * glideCoefficient));
        velocity[k] += velocityCoefficient * (desired - velocity[k]);
        const double next = current[k] + velocity[k];

        if ((diff > 0 && next >= target[k]) || (diff < 0 && next <= target[k])
            || (std::abs (diff) < 1e-7 && std::abs (velocity[k]) < 1e-7))
        {
            current[k] = target[k];
            velocity[k] = 0.0;
            return target[k];
        }

        return current[k] = next;
    }

    float read (int k, double delay, bool cubic) const
    {
        const auto& line = lines[k];
        const auto length = static_cast<int> (line.size());
        double pos = writePosition - delay;
        while (pos < 0)
            pos += length;
        while (pos >= length)
            pos -= length;

        const int i0 = static_cast<int> (std::floor (pos));
        const auto frac = static_cast<float> (pos - i0);
        const auto at = [&] (int index) { return line[static_cast<size_t> (index % length)]; };
        const float ym1 = at (i0 + length - 1), y0 = at (i0), y1 = at (i0 + 1), y2 = at (i0 + 2);
        float r = y0 + frac * (y1 - y0);

        // Closer than two samples the fourth tap would be the slot about to be written.
        if (cubic && delay >= 2.0)
        {
            const float c3 = 1.5f * y0 - 0.5f * ym1 - 1.5f * y1 + 0.5f * y2;
            const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
            const float c1 = 0.5f * y1 - 0.5f * ym1;
            r = ((c3 * frac + c2) * frac + c1) * frac + y0;
        }

        return std::isfinite (r) ? r : 0.0f;
    }

    float character (int k, float x, float amount, bool feedsBack)
    {
        const float a = std::isfinite (amount) ? std::max (0.0f, std::min (1.0f, amount)) : 0.0f;

        if (a <= 0.0f || settings.character == velmor::Character::clean || settings.character == velmor::Character::tape)
        {
            holdCounters[k] = 0;
            heldSamples[k] = x;
            return (a > 0.0f && settings.character == velmor::Character::tape) ? DelayEngine::saturateTape (x, a) : x;
        }

        if (settings.character != 2)
            return x;

        if (holdCounters[k] >= 1)
        {
            --holdCounters[k];
            return heldSamples[k];
        }

        const float levels = std::exp2 ((8.0f * a) * a + (16.0f - 18.0f * a));
        const float scaled = std::max (-1.5f, std::min (1.5f, x)) * levels;
        const bool towardZero = feedsBack && ! lofiAlwaysRoundsToTheNearestLevel;
        heldSamples[k] = (towardZero ? std::trunc (scaled) : std::round (scaled)) / levels;
        holdCounters[k] = std::max (1, juce::roundToInt ((6.0f * a) * a + (a + 1.0f))) - 1;
        return heldSamples[k];
    }

    DelaySettings settings;
    double sampleRate = 48000.0;
    std::vector<float> lines[2];
    int writePosition = 0;
    double current[2] {}, target[2] {}, velocity[2] {};
    double glideCoefficient = 0.0, velocityCoefficient = 0.0, lfoPhase = 0.0;
    juce::SmoothedValue<float> smoothers[13];
    DelayEngine::FilterState toneStates[2], cleanStates[2];
    float heldSamples[2] {}, limiter[2] {};
    int holdCounters[2] {};
    float duckEnvelope = 0.0f, duckAttack = 0.0f, duckRelease = 0.0f, limiterAttack = 0.0f, limiterRelease = 0.0f;
};

} // namespace velmor::test
