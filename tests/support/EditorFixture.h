#pragma once

#include "EditorProbe.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmor::test
{
/** A processor and, once opened, its editor; JUCE's GUI is set up but no window is shown. */
class EditorTest : public ::testing::Test
{
public:
    using Editor = VelmorDelayAudioProcessorEditor;
    using Probe = EditorProbe;

protected:
    Editor& open()
    {
        editor = std::make_unique<Editor> (processor);
        return *editor;
    }

    float raw (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    /** Sets a parameter from its own units, as host automation would. */
    void setPlain (const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    juce::Component& widget (const std::string& member) { return Probe::component (*editor, member); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VelmorDelayAudioProcessor processor;
    std::unique_ptr<Editor> editor;
};

/** Counts the change gestures and value notifications a host would see for one parameter. */
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& watched) :
        parameter (watched)
    {
        parameter.addListener (this);
    }
    ~GestureCounter() override { parameter.removeListener (this); }

    int begins = 0, ends = 0, changes = 0;

private:
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
};
} // namespace velmor::test
