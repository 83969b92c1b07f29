// Saved state through the host: what a host stores, and that a fresh instance restored from it
// is the same plug-in bit for bit.

#include "HostHarness.h"

using namespace velmor::host::test;

namespace
{
using HostState = HostHarnessTest;

const juce::StringArray editedSetup { "--program", "Lo-Fi Drift", "--set", "feedback=55", "--set-normalised", "delayMs=0.3",
                                      "--set", "routing=Ping-Pong", "--set", "sync=Off", "--set", "width=170",
                                      "--set", "character=Clean", "--set", "outputGain=-3.5" };

/** The component state inside the host's saved block: the bytes JUCE's VST3 client handed over. */
juce::MemoryBlock componentStateOf (const juce::File& savedState)
{
    juce::MemoryBlock saved;
    EXPECT_TRUE (savedState.loadFileAsData (saved));

    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));

    if (xml == nullptr)
    {
        ADD_FAILURE() << "the saved state is not the host's XML block";
        return {};
    }

    juce::MemoryBlock component;
    EXPECT_TRUE (component.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {})));
    return component;
}

juce::uint32 littleEndian32 (const juce::MemoryBlock& block, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}
} // namespace

TEST_F (HostState, FreshInstanceRestoresParametersProgramAndSound)
{
    const auto state = scratchFile ("edited.state");
    const auto saved = runJson ({ "state", "save" }, joined (editedSetup, { "--file", state.getFullPathName() }));
    ASSERT_EQ (static_cast<int> (saved["current"]), 3);

    const auto restored = runJson ({ "state", "load" }, { "--file", state.getFullPathName() });
    EXPECT_EQ (static_cast<int> (restored["program"]["current"]), 3);
    EXPECT_EQ (restored["program"]["currentName"].toString(), "Lo-Fi Drift");

    const auto original = parameterList (editedSetup);
    const auto* restoredList = restored["parameters"].getArray();
    ASSERT_NE (restoredList, nullptr);
    ASSERT_EQ (restoredList->size(), original.size());

    // The host remembers the normalised 0.3 it sent for the delay time; the plug-in snapped it to
    // its 0.1 ms step, and that snapped value is what comes back. The bytes below are the exact check.
    for (int index = 0; index < original.size(); ++index)
    {
        SCOPED_TRACE (original[index]["name"].toString());
        EXPECT_NEAR (static_cast<double> ((*restoredList)[index]["value"]), static_cast<double> (original[index]["value"]), 1.0e-4);
        EXPECT_EQ ((*restoredList)[index]["text"].toString(), original[index]["text"].toString());
    }

    // Saving the restored instance again gives the same bytes: every plain value came back exactly.
    const auto again = scratchFile ("again.state");
    runJson ({ "state", "save" }, { "--load-state", state.getFullPathName(), "--file", again.getFullPathName() });
    juce::MemoryBlock first, second;
    ASSERT_TRUE (state.loadFileAsData (first));
    ASSERT_TRUE (again.loadFileAsData (second));
    EXPECT_TRUE (first == second);

    // And it sounds the same as the instance that was set up by hand.
    const juce::StringArray signal { "--tempo", "120", "--signal", "noise", "--seconds", "1", "--tail", "1" };
    const auto byHand = renderToBuffer ("by-hand", joined (editedSetup, signal));
    const auto fromState = renderToBuffer ("from-state", joined ({ "--load-state", state.getFullPathName() }, signal));
    ASSERT_GT (byHand.getMagnitude (0, byHand.getNumSamples()), 0.1f);
    EXPECT_TRUE (identical (byHand, fromState));
}

TEST_F (HostState, HostStoresTheProcessorBlockFollowedByJucesTrailer)
{
    const auto state = scratchFile ("tape.state");
    // The host stores in-between values in the two switches; the saved values are exactly 0 or 1.
    runJson ({ "state", "save" }, { "--program", "Tape Slap", "--set-normalised", "bypass=0.7", "--set-normalised", "sync=0.3",
                                    "--file", state.getFullPathName() });

    const auto component = componentStateOf (state);
    ASSERT_GT (component.getSize(), 8u + 31u);

    // 56 43 32 21, then the length of the XML text, the text, and a zero byte.
    EXPECT_EQ (littleEndian32 (component, 0), 0x21324356u);
    const auto textLength = littleEndian32 (component, 4);
    const auto blockSize = 8 + static_cast<size_t> (textLength) + 1;
    ASSERT_EQ (component.getSize(), blockSize + 31);
    EXPECT_EQ (component[blockSize - 1], 0);

    // Trailer: an 8-byte zero, the 8-byte size of JUCE's private data (0), "JUCEPrivateData".
    const auto* trailer = static_cast<const char*> (component.getData()) + blockSize;
    EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (trailer), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (trailer + 8), 0);
    EXPECT_EQ (juce::String (trailer + 16, 15), "JUCEPrivateData");

    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (component.getData()) + 8, static_cast<int> (textLength)));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getStringAttribute ("factoryPreset"), "2");
    EXPECT_EQ (xml->getNumChildElements(), 18);

    juce::StringArray ids;

    for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
        ids.add (parameter->getStringAttribute ("id"));

    ids.sort (false);
    EXPECT_EQ (ids.joinIntoString (","), "bypass,character,characterAmount,delayMs,division,duck,feedback,highPass,lowPass,"
                                         "mix,modDepth,modRate,outputGain,rightDelayMs,rightDivision,routing,sync,width");

    const auto valueOf = [&] (const char* id) { return xml->getChildByAttribute ("id", id)->getStringAttribute ("value"); };
    EXPECT_EQ (valueOf ("bypass"), "1.0");
    EXPECT_EQ (valueOf ("sync"), "0.0");
    EXPECT_EQ (valueOf ("delayMs").getDoubleValue(), 110.0);
}

TEST_F (HostState, UnreadableStateLeavesTheInstanceAsItWas)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    const auto textBlock = [] (const juce::String& xml) {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
        return block;
    };

    const Case cases[] {
        { "empty", {} },
        { "not the host's block", juce::MemoryBlock ("garbage that is long enough", 27) },
        { "the host's block without a component state", textBlock ("<VST3PluginState/>") },
    };

    const auto defaults = parameterList ({});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = scratchFile ("bad.state");
        file.deleteFile();
        ASSERT_TRUE (file.create());
        ASSERT_TRUE (file.appendData (c.bytes.getData(), c.bytes.getSize()));

        const auto restored = runJson ({ "state", "load" }, { "--file", file.getFullPathName() });
        const auto* list = restored["parameters"].getArray();
        ASSERT_NE (list, nullptr);
        ASSERT_EQ (list->size(), defaults.size());

        for (int index = 0; index < defaults.size(); ++index)
            EXPECT_EQ ((*list)[index]["text"].toString(), defaults[index]["text"].toString()) << defaults[index]["name"].toString();
    }
}
