// The engine's loop caches curves, rotates its LFO and approximates tanh to stay cheap; each
// of those shortcuts must leave the sound within 1e-6 of the plain per-sample computation.

#include "ReferenceDelay.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using velmor::DelayEngine;
using velmor::DelaySettings;
using velmor::test::ReferenceDelay;

// One parameterised run: character and routing are plain integers copied straight into
// DelaySettings, channels goes only to the engine's prepare, and name labels the instance.
struct AgreementCase
{
    const char* name;
    int character;
    int routing;
    int channels;
    float feedback;
    float modDepth;
};

// Google Test calls this to print the parameter in failure messages, so a failing instance shows
// its case name rather than the struct's raw bytes.
void PrintTo (const AgreementCase& c, std::ostream* os)
{
    *os << c.name;
}

// The left and right delays are fixed at 23 ms and 31 ms so the two lines read at different
// positions; every field not set here keeps its DelaySettings default.
DelaySettings settingsFor (const AgreementCase& c)
{
    DelaySettings s;
    s.character = c.character;
    s.routing = c.routing;
    s.feedback = c.feedback;
    s.modDepth = c.modDepth;
    s.delayMs = 23.0;
    s.rightDelayMs = 31.0;
    return s;
}

class FastPathAgreement : public ::testing::TestWithParam<AgreementCase>
{
};

TEST_P (FastPathAgreement, StaysWithinOneMillionthOfThePlainComputationThroughRampsAndChanges)
{
    const auto& c = GetParam();
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 97; // odd, so ramps and LFO resyncs land mid-block

    DelayEngine engine;
    ReferenceDelay reference;
    auto settings = settingsFor (c);
    // Both objects get identical settings with the same flag before prepare, and the same false
    // flag in every block, so whatever the flag controls applies the same way to each.
    engine.setSettings (settings, true);
    reference.setSettings (settings, true);
    engine.prepare (sampleRate, blockSize, c.channels);
    reference.prepare (sampleRate);

    // The fixed seed makes the noise reproducible; each sample is drawn once into fast and copied
    // into plain, so both see identical input.
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> noise (-0.8f, 0.8f);
    juce::AudioBuffer<float> fast (c.channels, blockSize), plain (c.channels, blockSize);
    float largestDifference = 0.0f;

    // 1500 blocks of 97 samples is 145500 samples, about 3.03 s at 48 kHz.
    for (int block = 0; block < 1500; ++block) // about 3 s
    {
        // Every so often move the settings, so glides, ramps and curve caches all get exercised.
        if (block % 300 == 150)
        {
            settings.delayMs += 7.5;
            settings.rightDelayMs -= 3.0;
            settings.modRate = settings.modRate < 1.0f ? 2.5f : 0.35f;
            settings.characterAmount = settings.characterAmount < 0.6f ? 0.9f : 0.3f;
            settings.mix = settings.mix < 0.5f ? 0.7f : 0.42f;
            settings.highPass = settings.highPass < 200.0f ? 400.0f : 120.0f;
        }

        // Bypass is never cleared, so the last 300 blocks compare the switch into bypass and the
        // ringing tail under it.
        if (block == 1200)
            settings.bypass = true;

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                fast.setSample (ch, i, block < 1000 ? noise (random) : 0.0f); // then let the tail ring

        plain.makeCopyOf (fast, true);
        engine.setSettings (settings, false);
        reference.setSettings (settings, false);
        engine.process (fast);
        reference.process (plain);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                largestDifference = std::max (largestDifference, std::abs (fast.getSample (ch, i) - plain.getSample (ch, i)));
    }

    // The bound applies to the single worst sample over every channel and every block.
    EXPECT_LE (largestDifference, 1.0e-6f);
}

// Instance names come from each case's name, which must stay a valid identifier for Google Test.
INSTANTIATE_TEST_SUITE_P (
    EveryCharacterAndRouting, FastPathAgreement,
    ::testing::Values (AgreementCase { "CleanStereo", 0, 0, 2, 0.38f, 0.0f },
                       AgreementCase { "TapePingPongModulated", 1, 2, 2, 0.38f, 0.24f },
                       AgreementCase { "TapeStereoHighFeedback", 1, 0, 2, 0.9f, 0.5f },
                       AgreementCase { "LoFiDual", 2, 1, 2, 0.5f, 0.24f },
                       AgreementCase { "TapeMono", 1, 0, 1, 0.6f, 0.3f },
                       AgreementCase { "CleanFrozenLoop", 0, 0, 2, 1.0f, 0.1f },
                       AgreementCase { "TapeFrozenLoop", 1, 2, 2, 1.0f, 0.24f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
