// What the window costs the message thread: one full repaint at the design size through JUCE's
// software renderer, and the work of one 30 Hz refresh tick (the areas it invalidates are
// painted by the host's next frame, which the repaint figure covers).

#include "EditorProbe.h"

#include <benchmark/benchmark.h>

namespace
{
struct OpenEditor
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VelmorDelayAudioProcessor processor;
    VelmorDelayAudioProcessorEditor editor { processor };
};

void fullRepaint (benchmark::State& state)
{
    OpenEditor open;
    const int width = static_cast<int> (state.range (0));
    open.editor.setSize (width, juce::roundToInt (static_cast<float> (width) * 797.0f / 1280.0f));
    juce::Image image (juce::Image::ARGB, open.editor.getWidth(), open.editor.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        open.editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (640, 400));
    }

    state.counters["frames_per_s"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

// The window's own background, without its children: where a repaint of the two timer bands
// spends most of its time.
void backgroundOnly (benchmark::State& state)
{
    OpenEditor open;
    juce::Image image (juce::Image::ARGB, open.editor.getWidth(), open.editor.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        open.editor.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (640, 400));
    }
}

// Each kind of child on its own, at its size in the design layout.
void oneChild (benchmark::State& state, const char* member)
{
    OpenEditor open;
    auto& child = EditorProbe::component (open.editor, member);
    juce::Image image (juce::Image::ARGB, std::max (1, child.getWidth()), std::max (1, child.getHeight()), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        child.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

void timerTick (benchmark::State& state)
{
    OpenEditor open;

    for (auto _ : state)
        EditorProbe::tick (open.editor);
}

void timerTickAfterHostMovesRouting (benchmark::State& state)
{
    OpenEditor open;
    auto* routing = open.processor.parameters.getParameter ("routing");
    int next = 0;

    for (auto _ : state)
    {
        routing->setValueNotifyingHost (routing->convertTo0to1 (static_cast<float> (next = (next + 1) % 3)));
        EditorProbe::tick (open.editor);
    }
}
} // namespace

BENCHMARK (fullRepaint)->Arg (1024)->Arg (1280)->Arg (1600)->Unit (benchmark::kMillisecond);
BENCHMARK (backgroundOnly)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (oneChild, heroKnob, "divisionSlider")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oneChild, knob, "feedbackSlider")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oneChild, compactKnob, "highPassSlider")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oneChild, meter, "inputMeter")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oneChild, readout, "leftTimeReadout")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oneChild, presetStrip, "presetSelector")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (oneChild, routingSelector, "routingSelector")->Unit (benchmark::kMicrosecond);
BENCHMARK (timerTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (timerTickAfterHostMovesRouting)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
