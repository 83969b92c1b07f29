/*
 * Turns the host tool's argument list into HostOptions. The first argument picks the command, and
 * "state" takes a second word. Each later argument is either the single plug-in path or URI, or a
 * "--" option whose value comes through ArgumentCursor and is checked by a typed helper before it
 * lands in its field. A bad or missing value throws UsageError with a message that names the
 * option. checkCombination then rejects sets of options that cannot work together. A repeated
 * option overwrites the earlier one, except --set and --set-normalised, which add up in order;
 * usageText holds the help text that matches.
 */
#include "CommandLine.h"

#include <cmath>
#include <cstdlib>

namespace velmor::host
{

namespace
{
    /** Walks the arguments once; every option that takes a value asks for it here, so a missing
        value is reported against the option that needed it. */
    class ArgumentCursor
    {
    public:
        // Holds a reference, not a copy, so the StringArray must outlive the cursor;
        // parseCommandLine keeps both alive for the length of one call.
        explicit ArgumentCursor (const juce::StringArray& args) :
            arguments (args)
        {
        }

        bool atEnd() const { return position >= arguments.size(); }
        // Reads the current argument and then advances, without checking bounds itself; callers
        // test atEnd first, as parseCommandLine does before commandFor takes the command name.
        juce::String next() { return arguments[position++]; }

        // Takes the next argument whatever it looks like, so "--rate --json" makes "--json" the
        // rate's value; numberFor then rejects it, and "--json" is not read as an option.
        juce::String valueFor (const juce::String& option)
        {
            if (atEnd())
                throw UsageError (option.toStdString() + " needs a value");

            return next();
        }

    private:
        const juce::StringArray& arguments;
        int position = 0;
    };

    // True only when strtod consumes the whole trimmed text: "12" and " 4.5 " pass, "12abc" fails
    // because end stops at 'a', and empty or blank text fails before strtod runs.
    bool isNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty())
            return false;

        const auto* start = trimmed.toRawUTF8();
        char* end = nullptr;
        // The parsed value is thrown away; only the end pointer matters here, and numberFor parses
        // the value again on its own.
        std::strtod (start, &end);
        return end != start && *end == '\0';
    }

    // Checks first so that text which getDoubleValue would quietly read as a number, such as
    // "12abc", is reported instead of used.
    double numberFor (const juce::String& option, const juce::String& text)
    {
        if (! isNumber (text))
            throw UsageError (option.toStdString() + " expects a number, not '" + text.toStdString() + "'");

        return text.trim().getDoubleValue();
    }

    double positiveNumberFor (const juce::String& option, const juce::String& text)
    {
        const auto value = numberFor (option, text);

        // Written as a negated comparison so that a NaN value fails too; a plain value <= 0.0
        // would let NaN through.
        if (! (value > 0.0))
            throw UsageError (option.toStdString() + " must be greater than 0");

        return value;
    }

    double nonNegativeNumberFor (const juce::String& option, const juce::String& text)
    {
        const auto value = numberFor (option, text);

        // Same negated form as above: NaN fails as well as negative values, and 0 is accepted.
        if (! (value >= 0.0))
            throw UsageError (option.toStdString() + " must not be negative");

        return value;
    }

    int positiveIntegerFor (const juce::String& option, const juce::String& text)
    {
        const auto value = numberFor (option, text);

        // Accepts whole numbers from 1 to 1e8: "2.5" and "0" fail, and "1e3" passes as 1000. The
        // upper bound keeps the cast to int in range.
        if (value < 1.0 || value > 1.0e8 || value != std::floor (value))
            throw UsageError (option.toStdString() + " expects a whole number of at least 1, not '" + text.toStdString() + "'");

        return static_cast<int> (value);
    }

    ParameterAssignment assignmentFor (const juce::String& option, const juce::String& text, bool normalised)
    {
        const auto equals = text.indexOfChar ('=');

        // indexOfChar gives -1 when there is no '=' and 0 for an empty key such as "=3"; both are
        // rejected. Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
        if (equals <= 0)
            throw UsageError (option.toStdString() + " expects key=value, not '" + text.toStdString() + "'");

        // The key is trimmed but the value is kept as written, because a text value may depend on
        // its spaces.
        ParameterAssignment assignment { text.substring (0, equals).trim(), text.substring (equals + 1), normalised };

        // Only normalised values are checked here; a text value is passed on unchecked for the
        // plug-in's own parsing.
        if (normalised)
        {
            const auto value = numberFor (option, assignment.value);

            if (value < 0.0 || value > 1.0)
                throw UsageError (option.toStdString() + " takes a normalised value from 0 to 1, not " + assignment.value.toStdString());
        }

        return assignment;
    }

    // Splits at the first 'x' or 'X': "1024x638" gives 1024 by 638. "x600" fails on the separator,
    // and "800x" fails in positiveIntegerFor on its empty height.
    EditorSize editorSizeFor (const juce::String& option, const juce::String& text)
    {
        const auto separator = text.indexOfAnyOf ("xX");

        if (separator <= 0)
            throw UsageError (option.toStdString() + " expects WIDTHxHEIGHT such as 1024x638, not '" + text.toStdString() + "'");

        return { positiveIntegerFor (option, text.substring (0, separator)), positiveIntegerFor (option, text.substring (separator + 1)) };
    }

    // Matches exactly and is case-sensitive, so "Sine" is an error. SignalKind::file is never
    // returned here; only --in selects it.
    SignalKind signalKindFor (const juce::String& text)
    {
        if (text == "impulse")
            return SignalKind::impulse;
        if (text == "sine")
            return SignalKind::sine;
        if (text == "noise")
            return SignalKind::noise;
        if (text == "silence")
            return SignalKind::silence;

        throw UsageError ("--signal is one of impulse, sine, noise, silence (or use --in FILE), not '" + text.toStdString() + "'");
    }

    std::vector<int> blockSizesFor (const juce::String& option, const juce::String& text)
    {
        std::vector<int> sizes;

        // Each comma-separated item must be a whole number of at least 1, so "64,512,37" gives
        // three sizes and any bad item reports the whole option.
        for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
            sizes.push_back (positiveIntegerFor (option, item));

        // Catches a value that yields no items, so the option never leaves an empty list to cycle
        // through.
        if (sizes.empty())
            throw UsageError (option.toStdString() + " expects a list such as 64,512,37");

        return sizes;
    }

    Command commandFor (ArgumentCursor& cursor)
    {
        // Not guarded here: parseCommandLine has already rejected an empty argument list before
        // calling this.
        const auto name = cursor.next();

        if (name == "describe")
            return Command::describe;
        if (name == "params")
            return Command::params;
        if (name == "programs")
            return Command::programs;
        if (name == "render")
            return Command::render;
        if (name == "time")
            return Command::time;
        if (name == "editor")
            return Command::editor;

        // "state" is the only command made of two words; its action is taken from the cursor here,
        // so options start after it.
        if (name == "state")
        {
            if (cursor.atEnd())
                throw UsageError ("state needs 'save' or 'load'");

            const auto action = cursor.next();

            if (action == "save")
                return Command::stateSave;
            if (action == "load")
                return Command::stateLoad;

            throw UsageError ("state needs 'save' or 'load', not '" + action.toStdString() + "'");
        }

        throw UsageError ("unknown command '" + name.toStdString() + "'");
    }

    // Runs after every argument is read, so these rules hold whatever order the options came in. A
    // default juce::File stands for a file option that was never given.
    void checkCombination (const HostOptions& options)
    {
        if (options.plugin.isEmpty())
            throw UsageError ("no plug-in given: pass a .vst3 bundle or an LV2 URI");

        if (options.command == Command::render && options.output == juce::File())
            throw UsageError ("render needs --out FILE.wav");

        if ((options.command == Command::stateSave || options.command == Command::stateLoad) && options.stateFile == juce::File())
            throw UsageError ("state save and state load need --file FILE");

        // positiveIntegerFor already ensures at least 1; only the upper limit is added here.
        if (options.channels.has_value() && *options.channels > 32)
            throw UsageError ("--channels is at most 32");
    }
} // namespace

// The plug-in may come before, after or between options, as in "render a.vst3 --out b.wav --rate
// 44100"; a second argument without "--" is an error rather than a replacement for the first.
HostOptions parseCommandLine (const juce::StringArray& arguments)
{
    ArgumentCursor cursor (arguments);

    // An empty list fails here with its own message, before commandFor would read past the end.
    if (cursor.atEnd())
        throw UsageError ("no command given");

    HostOptions options;
    options.command = commandFor (cursor);

    while (! cursor.atEnd())
    {
        const auto argument = cursor.next();

        if (! argument.startsWith ("--"))
        {
            if (options.plugin.isNotEmpty())
                throw UsageError ("unexpected argument '" + argument.toStdString() + "'");

            options.plugin = argument;
        }
        else if (argument == "--json")
            options.json = true;
        else if (argument == "--rate")
            options.sampleRate = positiveNumberFor (argument, cursor.valueFor (argument));
        else if (argument == "--block")
            options.blockSize = positiveIntegerFor (argument, cursor.valueFor (argument));
        else if (argument == "--block-sizes")
            options.blockSizes = blockSizesFor (argument, cursor.valueFor (argument));
        else if (argument == "--random-blocks")
            options.randomBlocks = true;
        else if (argument == "--channels")
            options.channels = positiveIntegerFor (argument, cursor.valueFor (argument));
        else if (argument == "--tempo")
            options.tempo = positiveNumberFor (argument, cursor.valueFor (argument));
        else if (argument == "--load-state")
            options.stateToLoad = juce::File::getCurrentWorkingDirectory().getChildFile (cursor.valueFor (argument));
        else if (argument == "--program")
            options.program = cursor.valueFor (argument);
        else if (argument == "--set")
            options.assignments.push_back (assignmentFor (argument, cursor.valueFor (argument), false));
        else if (argument == "--set-normalised")
            options.assignments.push_back (assignmentFor (argument, cursor.valueFor (argument), true));
        else if (argument == "--signal")
        {
            options.signal.kind = signalKindFor (cursor.valueFor (argument));
            // Records that the signal was chosen explicitly, apart from its kind, so a kind left
            // at its default can be told from one asked for.
            options.signalChosen = true;
        }
        else if (argument == "--in")
        {
            options.signal.kind = SignalKind::file;
            // Like every file option, the path is resolved against the working directory at parse
            // time, so a relative path means the directory the tool was started in.
            options.signal.inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (cursor.valueFor (argument));
            options.signalChosen = true;
        }
        else if (argument == "--seconds")
            options.signal.seconds = positiveNumberFor (argument, cursor.valueFor (argument));
        else if (argument == "--samples")
            options.signal.samples = positiveIntegerFor (argument, cursor.valueFor (argument));
        else if (argument == "--frequency")
            options.signal.frequency = positiveNumberFor (argument, cursor.valueFor (argument));
        else if (argument == "--amplitude")
            options.signal.amplitude = static_cast<float> (nonNegativeNumberFor (argument, cursor.valueFor (argument)));
        else if (argument == "--seed")
            options.signal.seed = static_cast<juce::int64> (numberFor (argument, cursor.valueFor (argument)));
        else if (argument == "--tail")
            options.signal.tailSeconds = nonNegativeNumberFor (argument, cursor.valueFor (argument));
        else if (argument == "--out")
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (cursor.valueFor (argument));
        else if (argument == "--file")
            options.stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (cursor.valueFor (argument));
        else if (argument == "--repeat")
            options.repeats = positiveIntegerFor (argument, cursor.valueFor (argument));
        else if (argument == "--size")
            options.editorSize = editorSizeFor (argument, cursor.valueFor (argument));
        else if (argument == "--resize")
            options.editorResize = editorSizeFor (argument, cursor.valueFor (argument));
        else if (argument == "--screenshot")
            options.screenshot = juce::File::getCurrentWorkingDirectory().getChildFile (cursor.valueFor (argument));
        else if (argument == "--resized-screenshot")
            options.resizedScreenshot = juce::File::getCurrentWorkingDirectory().getChildFile (cursor.valueFor (argument));
        else
            throw UsageError ("unknown option '" + argument.toStdString() + "'");
    }

    // Combination checks come last, so a usage error in a single option is reported before any
    // missing-option error.
    checkCombination (options);
    return options;
}

// Static help text, not generated from the parser; a new or changed option has to be written into
// it by hand.
juce::String usageText()
{
    return R"(usage: velmor_host COMMAND PLUGIN [options]

PLUGIN is a .vst3 bundle, an LV2 bundle folder or an LV2 URI.

commands:
  describe          identity, buses and accepted layouts, MIDI, editor, latency, tail
  params            every parameter in host order with its value, text and flags
  programs          the program list and the current program
  render            process a signal and write the output as a 32-bit float WAV
  state save        write the instance's state (getStateInformation) to --file
  state load        restore --file into a fresh instance and print its parameters
  time              measure the processing cost of a long signal
  editor            open the editor in a window on $DISPLAY, photograph it, resize it,
                    photograph it again and close it; reports sizes and size limits

setting up the instance (applied in this order):
  --load-state FILE          restore a saved state first
  --program INDEX|NAME       select a program
  --set KEY=TEXT             set a parameter from its text form (repeatable)
  --set-normalised KEY=V     set a parameter's normalised value, 0 to 1 (repeatable)
                             KEY is the parameter's id, its name, or the string id from
                             which a JUCE plug-in derives its VST3 id
  --channels N               main input and output buses with N channels (1 mono, 2 stereo)
  --rate HZ                  sample rate (48000)
  --block N                  largest block (512)
  --block-sizes A,B,...      cycle through these block sizes
  --random-blocks            draw every block size from 1 to --block (seeded by --seed)
  --tempo BPM                run a playing transport at this tempo

signal (render, time):
  --signal impulse|sine|noise|silence   (render: impulse, time: noise)
  --in FILE.wav              read the input from a WAV file instead
  --seconds S | --samples N  length of the signal (render 1 s, time 10 s)
  --frequency HZ             sine frequency (1000)
  --amplitude A              peak level (impulse 1, others 0.5)
  --seed N                   noise and random block seed (1)
  --tail S                   append S seconds of silence

output:
  --out FILE.wav             render: where the output goes
  --file FILE                state save / state load: the state file
  --repeat N                 time: passes over the signal (5)
  --json                     machine-readable output

editor:
  --size WxH                 resize the editor to this before the first screenshot
  --resize WxH               the size then asked for, as a drag of the window's corner;
                             the editor's limits decide (1024 wide at its proportions)
  --screenshot FILE.png      the editor as the display shows it once painted
  --resized-screenshot FILE.png
                             the editor after the resize
  --seconds S                how long the window shows before the first screenshot (1)
)";
}

} // namespace velmor::host
