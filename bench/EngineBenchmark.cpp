#include "DelayEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Each iteration is one host block: copy the input in, setSettings (settings, false), process.
// "Copy/Baseline" does only the copy, so subtracting it leaves the engine's own cost.
// time/frame is CPU time per frame (one sample on every channel of the block) and xRealtime
// is how many seconds of 48 kHz audio one core processes per second of CPU time.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int signalBlocks = 32;
constexpr int warmUpBlocks = 200; // about two seconds: lines full, feedback settled

/** A steady, music-like signal: a few partials under a slow tremolo over a noise floor,
    so the saturation, quantiser, ducking and limiter all see realistic levels.
*/
juce::AudioBuffer<float> makeSignal (int numChannels)
{
    juce::AudioBuffer<float> signal (numChannels, blockSize * signalBlocks);
    juce::Random random (0xbe7c);
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const auto t = i / sampleRate;
            const auto tone = 0.35 * std::sin (twoPi * 220.0 * t)
                              + 0.20 * std::sin (twoPi * 331.0 * t + channel)
                              + 0.10 * std::sin (twoPi * 1245.0 * t)
                              + 0.05 * std::sin (twoPi * 3910.0 * t + 2.0 * channel);
            const auto tremolo = 0.65 + 0.35 * std::sin (twoPi * 1.5 * t);
            const auto noise = 0.04 * (random.nextDouble() * 2.0 - 1.0);
            signal.setSample (channel, i, static_cast<float> (tone * tremolo + noise));
        }
    }

    return signal;
}

struct Configuration
{
    velmor::DelaySettings settings;
    int numChannels = 2;
    bool runEngine = true;
    bool automated = false; // a setting moves every block, so the smoothers never settle
};

void processBlocks (benchmark::State& state, Configuration configuration)
{
    // The processor flushes denormals around every block; without it the decaying
    // echoes would be timed on a path the plug-in never takes.
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = configuration.numChannels;
    const auto signal = makeSignal (numChannels);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    velmor::DelayEngine engine;
    engine.prepare (sampleRate, blockSize, numChannels);
    engine.setSettings (configuration.settings, true);

    int nextBlock = 0;

    const auto runBlock = [&] {
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, 0, signal, channel, nextBlock * blockSize, blockSize);

        nextBlock = (nextBlock + 1) % signalBlocks;

        if (configuration.runEngine)
        {
            if (configuration.automated)
                configuration.settings.feedback = nextBlock % 2 == 0 ? 0.38f : 0.40f;

            engine.setSettings (configuration.settings, false);
            engine.process (buffer);
        }

        benchmark::DoNotOptimize (buffer.getArrayOfReadPointers());
        benchmark::ClobberMemory();
    };

    for (int i = 0; i < warmUpBlocks; ++i)
        runBlock();

    for (auto _ : state)
        runBlock();

    // The console appends units: time/frame prints as seconds with an SI prefix ("21.3ns")
    // and xRealtime as audio seconds per second ("1.2k/s" is 1200 times real time).
    using Flags = benchmark::Counter::Flags;
    state.counters["time/frame"] = benchmark::Counter (blockSize, Flags (Flags::kIsIterationInvariantRate | Flags::kInvert));
    state.counters["xRealtime"] = benchmark::Counter (blockSize / sampleRate, Flags::kIsIterationInvariantRate);
}

velmor::DelaySettings cleanStereo()
{
    velmor::DelaySettings settings;
    settings.character = velmor::Character::clean;
    settings.routing = velmor::Routing::stereo;
    settings.modDepth = 0.0f;
    return settings;
}

velmor::DelaySettings tapePingPong()
{
    velmor::DelaySettings settings;
    settings.character = velmor::Character::tape;
    settings.routing = velmor::Routing::pingPong;
    settings.modDepth = 0.24f;
    settings.duck = 0.32f;
    settings.mix = 0.42f;
    settings.feedback = 0.38f;
    settings.characterAmount = 0.5f;
    return settings;
}

velmor::DelaySettings loFiDual()
{
    velmor::DelaySettings settings;
    settings.character = velmor::Character::lofi;
    settings.routing = velmor::Routing::dual;
    settings.rightDelayMs = 500.0;
    return settings;
}

velmor::DelaySettings tapeStereoBypassed()
{
    auto settings = tapePingPong();
    settings.routing = velmor::Routing::stereo;
    settings.bypass = true;
    return settings;
}

void registerBenchmark (const char* name, Configuration configuration)
{
    benchmark::RegisterBenchmark (name, processBlocks, configuration)->Unit (benchmark::kMicrosecond);
}

const bool registered = [] {
    registerBenchmark ("Copy/Baseline", { cleanStereo(), 2, false });
    registerBenchmark ("Clean/Stereo", { cleanStereo(), 2, true });
    registerBenchmark ("Tape/PingPong", { tapePingPong(), 2, true });
    registerBenchmark ("LoFi/Dual", { loFiDual(), 2, true });
    registerBenchmark ("Tape/Stereo/Bypassed", { tapeStereoBypassed(), 2, true });
    registerBenchmark ("Tape/PingPong/Mono", { tapePingPong(), 1, true });
    registerBenchmark ("Tape/PingPong/Automated", { tapePingPong(), 2, true, true });
    return true;
}();
} // namespace

BENCHMARK_MAIN();
