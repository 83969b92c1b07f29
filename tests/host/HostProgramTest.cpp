// The factory presets as a VST3 host meets them: the program list, and what selecting a
// program does to the parameters.

#include "HostHarness.h"

using namespace velmor::host::test;

namespace
{
using HostPrograms = HostHarnessTest;

const char* const parameterNames[] { "Sync", "Delay Time", "Note Division", "Right Delay Time", "Right Note Division",
                                     "Feedback", "Mix", "High-Pass", "Low-Pass", "Modulation Rate", "Modulation Depth",
                                     "Duck", "Character", "Character Amount", "Routing", "Stereo Width", "Output Gain",
                                     "Bypass" };

struct Preset
{
    const char* name;
    const char* texts[18]; // in parameter order
};

// The preset table, as the host reads each value back in text.
const Preset presets[] {
    { "Studio Default", { "On", "375.0", "1/8 D", "500.0", "1/4", "38", "42", "120", "8000", "0.35", "24", "32", "Tape", "50", "Stereo", "100", "0.0", "Off" } },
    { "Clean Quarter", { "On", "500.0", "1/4", "750.0", "1/4 D", "28", "30", "80", "16000", "0.20", "5", "15", "Clean", "0", "Stereo", "100", "0.0", "Off" } },
    { "Tape Slap", { "Off", "110.0", "1/4", "165.0", "1/4", "18", "28", "140", "6500", "1.20", "12", "8", "Tape", "65", "Stereo", "80", "0.0", "Off" } },
    { "Lo-Fi Drift", { "On", "250.0", "1/8", "375.0", "1/8 D", "46", "46", "250", "4800", "0.55", "38", "22", "LoFi", "70", "Dual", "125", "0.0", "Off" } },
    { "Ping-Pong Wash", { "On", "750.0", "1/4 D", "750.0", "1/4 D", "64", "52", "180", "7200", "0.18", "18", "45", "Tape", "45", "Ping-Pong", "140", "0.0", "Off" } },
};

void expectPresetTexts (const juce::Array<juce::var>& list, const Preset& preset)
{
    ASSERT_EQ (list.size(), 19);

    for (int index = 0; index < 18; ++index)
    {
        SCOPED_TRACE (parameterNames[index]);
        EXPECT_EQ (list[index]["name"].toString(), parameterNames[index]);
        EXPECT_EQ (list[index]["text"].toString(), preset.texts[index]);
    }

    EXPECT_EQ (list.getLast()["text"].toString(), preset.name);
}
} // namespace

TEST_F (HostPrograms, ProgramListIsTheFiveFactoryPresets)
{
    const auto programs = runJson ({ "programs" }, {});

    EXPECT_EQ (programs["listName"].toString(), "Factory Presets");
    EXPECT_EQ (static_cast<int> (programs["count"]), 5);
    EXPECT_EQ (static_cast<int> (programs["current"]), 0);

    const auto* names = programs["names"].getArray();
    ASSERT_NE (names, nullptr);
    ASSERT_EQ (names->size(), 5);

    for (int index = 0; index < 5; ++index)
        EXPECT_EQ ((*names)[index].toString(), presets[index].name);
}

TEST_F (HostPrograms, SelectingAProgramSetsItsPresetValues)
{
    for (int index = 0; index < 5; ++index)
    {
        SCOPED_TRACE (presets[index].name);

        // Start from a state far from every preset, so each value must have been written, and
        // tied to another program, since the host's wrapper skips a reselection of the current one.
        const auto state = scratchFile ("far.state");
        runJson ({ "state", "save" }, { "--program", juce::String ((index + 1) % 5),
                                        "--set", "feedback=99", "--set", "width=3", "--set", "outputGain=-7",
                                        "--set", "routing=Dual", "--set", "character=Clean", "--set", "delayMs=1999",
                                        "--set", "division=1/1", "--set", "bypass=On", "--file", state.getFullPathName() });

        const auto selected = parameterList ({ "--load-state", state.getFullPathName(), "--program", presets[index].name });
        expectPresetTexts (selected, presets[index]);

        const auto programs = runJson ({ "programs" }, { "--program", juce::String (index) });
        EXPECT_EQ (static_cast<int> (programs["current"]), index);
        EXPECT_EQ (programs["currentName"].toString(), presets[index].name);
    }
}

TEST_F (HostPrograms, SelectingAPresetSwitchesBypassOff)
{
    const auto state = scratchFile ("bypassed.state");
    runJson ({ "state", "save" }, { "--program", "Clean Quarter", "--set", "bypass=On", "--file", state.getFullPathName() });
    ASSERT_EQ (parameterNamed (parameterList ({ "--load-state", state.getFullPathName() }), "Bypass")["text"].toString(), "On");

    const auto list = parameterList ({ "--load-state", state.getFullPathName(), "--program", "Tape Slap" });
    EXPECT_EQ (parameterNamed (list, "Bypass")["text"].toString(), "Off");
}

TEST_F (HostPrograms, ReselectingTheCurrentProgramKeepsTheEdits)
{
    // The state remembers "Tape Slap" as its program, with the feedback changed afterwards.
    const auto state = scratchFile ("edited.state");
    runJson ({ "state", "save" }, { "--program", "Tape Slap", "--set", "feedback=77", "--file", state.getFullPathName() });

    const auto list = parameterList ({ "--load-state", state.getFullPathName(), "--program", "Tape Slap" });
    EXPECT_EQ (parameterNamed (list, "Feedback")["text"].toString(), "77");
    EXPECT_EQ (list.getLast()["text"].toString(), "Tape Slap");
}

TEST_F (HostPrograms, TapeSlapEchoesAtItsFreeTimeWhateverTheTempo)
{
    // Tape Slap runs free at 110 ms, so the host tempo of 60 BPM must not move the echo.
    const auto output = renderToBuffer ("slap", joined ({ "--program", "Tape Slap", "--tempo", "60", "--seconds", "0.3" }, cleanEchoSettings()));
    ASSERT_EQ (output.getNumChannels(), 2);
    EXPECT_EQ (firstSampleAbove (output, 0, 0.01f), 5280); // 110 ms at 48 kHz
}
