// A saved session reopened the way some DAWs do it: the host first selects the program the
// session remembers, then restores the plug-in's state, then runs the next block. Whatever the
// plug-in reported to the host while the program was selected reaches the processor only with
// that block, after the restore, exactly as JUCE's own VST3 hosting (used here) delivers it.

#include "Vst3Boundary.h"

#include <gtest/gtest.h>

using velmor::host::test::HostedVst3Plugin;

namespace
{

/** The plug-in's own parameter values, read from the state it writes: id -> value. */
std::map<juce::String, double> pluginParameterValues (const HostedVst3Plugin& plugin)
{
    std::map<juce::String, double> values;
    juce::MemoryBlock state;

    if (! plugin.getComponentState (state) || state.getSize() < 9)
        return values;

    // The component state starts with JUCE's XML block: magic, text length, text.
    const auto length = static_cast<size_t> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (state.getData(), 4)));
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (state.getData()) + 8), length);

    if (const auto xml = juce::parseXML (text))
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");

    return values;
}

juce::AudioProcessorParameter* hostParameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return parameter;

    return nullptr;
}

class HostSessionReload : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::VST3PluginFormat format;
};

} // namespace

TEST_F (HostSessionReload, EditsMadeAfterAnyProgramSurviveTheProgramBeingSelectedBeforeTheRestore)
{
    // Normalised values well away from every preset's.
    const std::pair<const char*, float> edits[] {
        { "Mix", 0.9f },
        { "Delay Time", 0.5f },
        { "Modulation Depth", 0.0f },
        { "Feedback", 0.77f },
        { "Character", 0.0f },
        { "Routing", 0.5f },
        { "Stereo Width", 0.1f },
        { "Sync", 0.0f },
    };

    for (int program = 0; program < 5; ++program)
    {
        SCOPED_TRACE (testing::Message() << "program " << program);

        HostedVst3Plugin session (format);
        ASSERT_TRUE (session.isLoaded()) << session.getLoadError();
        auto& original = session.getInstance();

        original.setCurrentProgram (program);
        ASSERT_TRUE (session.renderBlockIsFinite());

        for (const auto& [name, value] : edits)
        {
            auto* parameter = hostParameterNamed (original, name);
            ASSERT_NE (parameter, nullptr) << name;
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (value);
            parameter->endChangeGesture();
        }

        ASSERT_TRUE (session.renderBlockIsFinite());
        const auto saved = pluginParameterValues (session);
        ASSERT_EQ (saved.size(), 18u);
        EXPECT_NEAR (saved.at ("mix"), 0.9, 1.0e-6);

        juce::MemoryBlock componentState;
        ASSERT_TRUE (session.getComponentState (componentState));

        // Reopening: a fresh instance, the saved program first, then the state, then audio.
        HostedVst3Plugin reopened (format);
        ASSERT_TRUE (reopened.isLoaded()) << reopened.getLoadError();
        auto& instance = reopened.getInstance();

        // The state goes straight to IComponent::setState, as such a host hands it over: JUCE's
        // own restore would also rewrite its queue of pending edits, which hides the fault.
        instance.setCurrentProgram (program);
        const auto delivery = reopened.setComponentState (componentState, true, static_cast<int> (componentState.getSize()));
        ASSERT_EQ (delivery.result, Steinberg::kResultOk);
        ASSERT_TRUE (reopened.renderBlockIsFinite());
        ASSERT_TRUE (reopened.renderBlockIsFinite());

        EXPECT_EQ (pluginParameterValues (reopened), saved);
        EXPECT_EQ (instance.getCurrentProgram(), program);
    }
}

TEST_F (HostSessionReload, AHostThatSelectsAProgramReadsEveryNewValueAtOnce)
{
    HostedVst3Plugin hosted (format);
    ASSERT_TRUE (hosted.isLoaded()) << hosted.getLoadError();
    auto& instance = hosted.getInstance();

    // "Lo-Fi Drift", read by the host straight after the selection, before any block runs.
    instance.setCurrentProgram (3);

    const std::pair<const char*, float> expected[] {
        { "Mix", 0.46f },
        { "Feedback", 0.46f },
        { "Character", 1.0f },
        { "Routing", 0.5f },
        { "Stereo Width", 0.625f },
        { "Sync", 1.0f },
        { "Bypass", 0.0f },
    };

    for (const auto& [name, value] : expected)
        EXPECT_NEAR (hostParameterNamed (instance, name)->getValue(), value, 1.0e-6) << name;

    EXPECT_EQ (instance.getCurrentProgram(), 3);
}
