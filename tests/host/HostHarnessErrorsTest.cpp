// The harness fails loudly: a mistake on its command line must never turn into a test that
// silently measured the defaults.

#include "HostHarness.h"

using namespace velmor::host::test;

namespace
{
using HostHarnessErrors = HostHarnessTest;
} // namespace

// Each case launches its own harness process. Exit code 1 goes with command lines that parse but
// name a bundle, parameter, program or file that is absent. Exit code 2 goes with malformed
// command lines: unknown commands or options, missing or non-numeric values, and missing required
// flags.
TEST_F (HostHarnessErrors, MistakesExitNonZeroWithAMessage)
{
    struct Case
    {
        const char* what;
        juce::StringArray arguments; // after the executable; "BUNDLE" stands for the plug-in
        int exitCode;
        const char* message;
    };

    const Case cases[] {
        { "missing bundle", { "describe", "/no/such/Plug-in.vst3" }, 1, "does not exist" },
        { "not a plug-in", { "describe", "BUNDLE/Contents" }, 1, "neither a .vst3 bundle" },
        { "unknown parameter", { "params", "BUNDLE", "--set", "nosuch=1" }, 1, "unknown parameter 'nosuch'" },
        { "unknown program", { "params", "BUNDLE", "--program", "Hall" }, 1, "no program 'Hall'" },
        { "program out of range", { "params", "BUNDLE", "--program", "5" }, 1, "no program '5'" },
        { "missing state file", { "params", "BUNDLE", "--load-state", "/no/such.state" }, 1, "cannot read the state file" },
        { "missing input file", { "render", "BUNDLE", "--in", "/no/such.wav", "--out", "/tmp/never.wav" }, 1, "no input file" },
        { "unknown command", { "play", "BUNDLE" }, 2, "unknown command 'play'" },
        { "unknown option", { "describe", "BUNDLE", "--colour" }, 2, "unknown option '--colour'" },
        { "option without its value", { "describe", "BUNDLE", "--rate" }, 2, "--rate needs a value" },
        { "rate that is not a number", { "describe", "BUNDLE", "--rate", "fast" }, 2, "--rate expects a number" },
        { "zero block size", { "render", "BUNDLE", "--block", "0", "--out", "/tmp/never.wav" }, 2, "--block expects a whole number" },
        { "normalised value above 1", { "params", "BUNDLE", "--set-normalised", "mix=1.5" }, 2, "from 0 to 1" },
        { "assignment without a value", { "params", "BUNDLE", "--set", "mix" }, 2, "expects key=value" },
        { "render without --out", { "render", "BUNDLE" }, 2, "render needs --out" },
        { "state without --file", { "state", "save", "BUNDLE" }, 2, "need --file" },
        { "no plug-in", { "describe" }, 2, "no plug-in given" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The argument list is built by hand rather than through the fixture's helpers because
        // several cases leave the bundle out, place it after a subcommand ("state save BUNDLE") or
        // append a path to it.
        juce::StringArray args { harnessExecutable().getFullPathName() };

        // replace works inside a single argument, so "BUNDLE/Contents" becomes a folder inside the
        // real bundle, which is the "not a plug-in" case.
        for (const auto& argument : c.arguments)
            args.add (argument.replace ("BUNDLE", bundlePath()));

        // Standard error is included because each expected message is searched for in the combined
        // output, so either stream may carry it.
        const auto run = runProcess (args, true);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }
}

// A choice text with no exact entry is not an error. The run still exits 0 and prints a warning
// that names the entry it landed on, here '1/32'.
TEST_F (HostHarnessErrors, ChoiceTextThatMatchesNoEntryIsReported)
{
    const auto run = runHarness ({ "params" }, { "--set", "division=1/8D" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("warning: '1/8D' set Note Division to '1/32'")) << run.output;
}

TEST_F (HostHarnessErrors, ParametersAreFoundByStringIdNameOrVst3Id)
{
    // Every key form must reach the same parameter: the string id, the display name, the name in
    // capitals (so matching ignores case) and the VST3 id that JUCE derives from the string id.
    const auto vst3Id = juce::String (juce::VST3ClientExtensions::convertJuceParameterId ("feedback", true));

    for (const auto& key : { juce::String ("feedback"), juce::String ("Feedback"), juce::String ("FEEDBACK"), vst3Id })
    {
        SCOPED_TRACE (key);
        // 61 differs from Feedback's default of 38, so reading back "61" shows the assignment
        // actually took hold.
        EXPECT_EQ (parameterNamed (parameterList ({ "--set", key + "=61" }), "Feedback")["text"].toString(), "61");
    }
}
