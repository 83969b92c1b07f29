#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace velmor::host
{

/** A failure the user can fix: a missing file, an unknown parameter, a refused layout. Ends
    the program with a message and exit code 1. */
struct HostError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** A command line that cannot be understood. Ends the program with the usage and exit code 2. */
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

enum class Command
{
    describe,
    params,
    programs,
    render,
    stateSave,
    stateLoad,
    time,
    editor
};

/** One --set or --set-normalised, applied in command-line order. */
struct ParameterAssignment
{
    juce::String key;
    juce::String value;
    bool normalised = false;
};

enum class SignalKind
{
    impulse,
    sine,
    noise,
    silence,
    file
};

struct SignalOptions
{
    SignalKind kind = SignalKind::impulse;
    juce::File inputFile;
    std::optional<double> seconds; // render 1 s, time 10 s
    std::optional<juce::int64> samples;
    double frequency = 1000.0;
    std::optional<float> amplitude; // impulse 1, every other signal 0.5
    juce::int64 seed = 1;
    double tailSeconds = 0.0;
};

/** A size in the editor's own logical pixels. */
struct EditorSize
{
    int width = 0;
    int height = 0;
};

struct HostOptions
{
    Command command = Command::describe;
    juce::String plugin;
    bool json = false;

    double sampleRate = 48000.0;
    int blockSize = 512;
    std::vector<int> blockSizes; // cycled through when given; otherwise every block is blockSize
    bool randomBlocks = false;   // sizes drawn from 1 ... blockSize with the signal's seed
    std::optional<int> channels; // both main buses get this many channels
    std::optional<double> tempo;

    juce::File stateToLoad;
    std::optional<juce::String> program;
    std::vector<ParameterAssignment> assignments;

    SignalOptions signal;
    juce::File output;
    juce::File stateFile; // state save / state load
    int repeats = 5;
    bool signalChosen = false;

    std::optional<EditorSize> editorSize;   // asked for before the first screenshot
    std::optional<EditorSize> editorResize; // 1024 wide at the editor's own proportions
    juce::File screenshot;
    juce::File resizedScreenshot;
};

/** Reads the arguments after the program name. Throws UsageError. */
HostOptions parseCommandLine (const juce::StringArray& arguments);

juce::String usageText();

} // namespace velmor::host
