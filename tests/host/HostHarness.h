#pragma once

// Runs velmor_host against the built bundle and reads back what it reports and renders. Every
// end-to-end test in this folder sees the plug-in only the way a VST3 host does.

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace velmor::host::test
{

inline juce::File harnessExecutable()
{
    return juce::File (VELMOR_HOST_HARNESS);
}

inline juce::String bundlePath()
{
    return VELMOR_VST3_BUNDLE;
}

struct HarnessRun
{
    int exitCode = -1;
    juce::String output; // standard output, plus standard error when it was asked for
};

/** What a process launched with `args` printed and how it ended. */
inline HarnessRun runProcess (const juce::StringArray& args, bool includeStandardError)
{
    juce::ChildProcess process;
    const auto flags = includeStandardError ? (juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
                                            : juce::ChildProcess::wantStdOut;
    HarnessRun run;

    if (! process.start (args, flags))
    {
        ADD_FAILURE() << "could not start " << args.joinIntoString (" ");
        return run;
    }

    run.output = process.readAllProcessOutput();

    if (! process.waitForProcessToFinish (120000))
    {
        process.kill();
        ADD_FAILURE() << "timed out: " << args.joinIntoString (" ");
        return run;
    }

    run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}

/** A test that drives the harness, with a scratch folder of its own for WAV and state files. */
class HostHarnessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (harnessExecutable().existsAsFile()) << harnessExecutable().getFullPathName();
        ASSERT_TRUE (juce::File (bundlePath()).exists()) << bundlePath();

        scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("velmor_host_tests_" + juce::Uuid().toString());
        ASSERT_TRUE (scratch.createDirectory());
    }

    void TearDown() override
    {
        scratch.deleteRecursively();
    }

    juce::File scratchFile (const juce::String& name) const { return scratch.getChildFile (name); }

    /** velmor_host COMMAND... BUNDLE OPTIONS..., with standard error included. */
    static HarnessRun runHarness (const juce::StringArray& command, const juce::StringArray& options)
    {
        return runProcess (argumentsFor (command, options), true);
    }

    /** The same with --json; a run that fails or prints no JSON fails the test. */
    static juce::var runJson (const juce::StringArray& command, const juce::StringArray& options)
    {
        auto args = argumentsFor (command, options);
        args.add ("--json");
        const auto run = runProcess (args, false);

        if (run.exitCode != 0)
        {
            ADD_FAILURE() << "velmor_host exited with " << run.exitCode << ": " << args.joinIntoString (" ") << "\n"
                          << run.output;
            return {};
        }

        auto report = juce::JSON::parse (run.output);

        if (! report.isObject())
            ADD_FAILURE() << "no JSON from " << args.joinIntoString (" ") << ":\n"
                          << run.output;

        return report;
    }

    /** The parameter list of `params`, in host order. */
    static juce::Array<juce::var> parameterList (const juce::StringArray& options)
    {
        const auto report = runJson ({ "params" }, options);

        if (const auto* list = report["parameters"].getArray())
            return *list;

        return {};
    }

    /** Renders with the given options into a WAV in the scratch folder and reads it back. */
    juce::AudioBuffer<float> renderToBuffer (const juce::String& name, juce::StringArray options, juce::var* summary = nullptr)
    {
        const auto file = scratchFile (name + ".wav");
        options.addArray ({ "--out", file.getFullPathName() });
        const auto report = runJson ({ "render" }, options);

        if (summary != nullptr)
            *summary = report;

        return readWav (file);
    }

    static juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
        {
            ADD_FAILURE() << "cannot read " << file.getFullPathName();
            return {};
        }

        juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    static void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer)
    {
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr) << file.getFullPathName();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0,
                                                                              static_cast<unsigned int> (buffer.getNumChannels()), 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release(); // the writer owns it now
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }

    /** Index of the first sample whose magnitude is above threshold, or -1. */
    static int firstSampleAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
    {
        for (int index = 0; index < buffer.getNumSamples(); ++index)
            if (std::abs (buffer.getSample (channel, index)) > threshold)
                return index;

        return -1;
    }

    static bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
                return false;

        return true;
    }

    static juce::var parameterNamed (const juce::Array<juce::var>& list, const juce::String& name)
    {
        for (const auto& parameter : list)
            if (parameter["name"].toString() == name)
                return parameter;

        ADD_FAILURE() << "no parameter named " << name;
        return {};
    }

private:
    static juce::StringArray argumentsFor (const juce::StringArray& command, const juce::StringArray& options)
    {
        juce::StringArray args { harnessExecutable().getFullPathName() };
        args.addArray (command);
        args.add (bundlePath());
        args.addArray (options);
        return args;
    }

    juce::File scratch;
};

/** Settings under which an impulse comes back as one clean echo: no modulation, feedback,
    filtering, ducking or dry signal. */
inline juce::StringArray cleanEchoSettings()
{
    return { "--set", "modDepth=0", "--set", "mix=100", "--set", "feedback=0", "--set", "highPass=20",
             "--set", "lowPass=20000", "--set", "duck=0" };
}

inline juce::StringArray joined (juce::StringArray a, const juce::StringArray& b)
{
    a.addArray (b);
    return a;
}

} // namespace velmor::host::test
