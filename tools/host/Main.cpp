// velmor_host: loads one plug-in and describes, renders, saves or times it, or shows its editor.
// The tests in tests/host and the peer benchmark drive plug-ins only through this program.

#include "CommandLine.h"
#include "EditorWindow.h"
#include "InstanceSetup.h"
#include "PluginLoading.h"
#include "Reports.h"
#include "Screenshot.h"
#include "Signals.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace velmor::host
{

namespace
{
    /** Loads the plug-in and brings it to the requested layout and settings; not yet prepared. */
    std::unique_ptr<LoadedPlugin> loadAndSetUp (const HostOptions& options)
    {
        auto plugin = loadPlugin (options.plugin, options.sampleRate, options.blockSize);

        // The layout is proposed before applySetup and before any preparation, while the instance
        // is still inactive.
        if (options.channels.has_value())
            applyChannelCount (*plugin->instance, *options.channels);

        applySetup (*plugin->instance, options);
        return plugin;
    }

    int describe (const HostOptions& options)
    {
        // Loads without loadAndSetUp because the default layout and the common-layout checks must
        // be taken before the requested channel count changes the buses.
        auto plugin = loadPlugin (options.plugin, options.sampleRate, options.blockSize);
        auto& instance = *plugin->instance;

        // Layouts can only be proposed to an instance that has not been activated.
        const auto defaultLayout = mainLayoutOf (instance);
        const auto layouts = checkCommonLayouts (instance);

        if (options.channels.has_value())
            applyChannelCount (instance, *options.channels);

        applySetup (instance, options);

        // The play head lives on this stack frame and must outlive every use the prepared instance
        // makes of it.
        HostPlayHead playHead (options.tempo, options.sampleRate);
        prepareInstance (instance, playHead, options);
        printReport (describePlugin (*plugin, defaultLayout, layouts, options.sampleRate), options.json);
        return 0;
    }

    int params (const HostOptions& options)
    {
        auto plugin = loadAndSetUp (options);
        printReport (listParameters (*plugin->instance), options.json);
        return 0;
    }

    int programs (const HostOptions& options)
    {
        auto plugin = loadAndSetUp (options);
        printReport (listPrograms (*plugin->instance), options.json);
        return 0;
    }

    int render (const HostOptions& options)
    {
        auto plugin = loadAndSetUp (options);
        auto& instance = *plugin->instance;

        HostPlayHead playHead (options.tempo, options.sampleRate);
        prepareInstance (instance, playHead, options);

        // The input has as many channels as the instance's total inputs; 1.0 is the render length
        // used when the signal gives no duration.
        const auto input = makeSignal (options.signal, options.sampleRate, instance.getTotalNumInputChannels(), 1.0);
        // The schedule decides each block's size from the options: the fixed block size, the
        // cycled list, or random sizes drawn with the signal's seed.
        BlockSchedule schedule (options);
        const auto result = render (instance, input, schedule, playHead);

        writeWav (options.output, result.output, options.sampleRate);
        printReport (summariseRender (instance, result, options.output, options.sampleRate), options.json);
        return 0;
    }

    // Takes the options by value so the default signal can be changed for this command only.
    int time (HostOptions options)
    {
        if (! options.signalChosen)
            options.signal.kind = SignalKind::noise;

        auto plugin = loadAndSetUp (options);
        auto& instance = *plugin->instance;

        HostPlayHead playHead (options.tempo, options.sampleRate);
        prepareInstance (instance, playHead, options);

        // Timing defaults to a 10-second input rather than render's 1 second.
        const auto input = makeSignal (options.signal, options.sampleRate, instance.getTotalNumInputChannels(), 10.0);
        BlockSchedule schedule (options);
        const auto timing = timeProcessing (instance, input, schedule, playHead, options.repeats);

        printReport (summariseTiming (*plugin, timing, options.sampleRate, options.blockSize), options.json);
        return 0;
    }

    int saveStateFile (const HostOptions& options)
    {
        auto plugin = loadAndSetUp (options);
        const auto state = saveState (*plugin->instance);

        // A failed write ends the program with exit code 1, before any report is printed.
        if (! options.stateFile.replaceWithData (state.getData(), state.getSize()))
            throw HostError ("cannot write the state file '" + options.stateFile.getFullPathName().toStdString() + "'");

        // The report starts from the program listing and adds where the state went and how many
        // bytes it holds.
        auto report = listPrograms (*plugin->instance);
        report.getDynamicObject()->setProperty ("file", options.stateFile.getFullPathName());
        report.getDynamicObject()->setProperty ("bytes", static_cast<juce::int64> (state.getSize()));
        printReport (report, options.json);
        return 0;
    }

    int loadStateFile (HostOptions options)
    {
        // The state file goes in first, whatever else the command line sets on top of it.
        options.stateToLoad = options.stateFile;
        // Because stateToLoad is set, applySetup loads the file before the program and any
        // assignments.
        auto plugin = loadAndSetUp (options);

        auto report = listParameters (*plugin->instance);
        report.getDynamicObject()->setProperty ("program", listPrograms (*plugin->instance));
        printReport (report, options.json);
        return 0;
    }

    int editor (const HostOptions& options, const XDisplayConnection& display)
    {
        auto plugin = loadAndSetUp (options);
        auto& instance = *plugin->instance;

        // A host prepares an instance before it shows the editor; the editor's meters and
        // readouts may depend on it.
        HostPlayHead playHead (options.tempo, options.sampleRate);
        prepareInstance (instance, playHead, options);

        // The editor is opened and closed inside showEditor; the instance stays loaded and
        // prepared after it returns.
        auto report = showEditor (instance, plugin->description.name, options, display);

        // Resources are released before the plug-in is destroyed, so the instance is torn down in
        // the order a host would use, and "unloaded" is only reported once that has finished.
        instance.releaseResources();
        plugin.reset();
        report.getDynamicObject()->setProperty ("unloaded", true);
        printReport (report, options.json);
        return 0;
    }

    int run (const HostOptions& options, const XDisplayConnection* display)
    {
        switch (options.command)
        {
            case Command::describe:
                return describe (options);
            case Command::params:
                return params (options);
            case Command::programs:
                return programs (options);
            case Command::render:
                return render (options);
            case Command::time:
                return time (options);
            case Command::stateSave:
                return saveStateFile (options);
            case Command::stateLoad:
                return loadStateFile (options);
            case Command::editor:
                // An editor command with no display connection ends with the usage exit code 2.
                return display != nullptr ? editor (options, *display) : 2;
        }

        // Reached only for a value outside the enumeration.
        return 2;
    }
} // namespace

} // namespace velmor::host

int main (int argc, char* argv[])
{
    using namespace velmor::host;

    // Arguments after the program name, read as UTF-8.
    juce::StringArray arguments;

    for (int index = 1; index < argc; ++index)
        arguments.add (juce::CharPointer_UTF8 (argv[index]));

    // Help is recognised only as the first argument. An empty command line prints the usage but
    // exits 2; an explicit request for help exits 0.
    if (arguments.isEmpty() || arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help")
    {
        std::cout << usageText();
        return arguments.isEmpty() ? 2 : 0;
    }

    try
    {
        // Parsing comes before any JUCE initialisation, so a bad command line never starts the
        // message thread or touches the display.
        const auto options = parseCommandLine (arguments);

        // Made before JUCE connects to the display, and closed after JUCE lets go of it.
        std::unique_ptr<XDisplayConnection> display;

        if (options.command == Command::editor)
            display = std::make_unique<XDisplayConnection>();

        // VST3 instances are created, set up and torn down on the message thread: this one.
        const juce::ScopedJuceInitialiser_GUI messageThread;
        // Locals are destroyed in reverse order, so the initialiser shuts JUCE down before the
        // display connection declared above it is closed.
        return run (options, display.get());
    }
    catch (const UsageError& error)
    {
        // Usage errors print the message followed by the full usage, exit code 2.
        std::cerr << "velmor_host: " << error.what() << "\n\n"
                  << usageText();
        return 2;
    }
    catch (const HostError& error)
    {
        // Errors the user can fix print only the message, exit code 1.
        std::cerr << "velmor_host: error: " << error.what() << std::endl;
        return 1;
    }
}
