/*
 * Gathers facts about a hosted plug-in and its runs into trees of juce::var and prints them. Each
 * public function fills Object chains from the instance or a result struct, so fields appear in
 * both JSON and text in the order they are set here. printReport either serialises the tree as
 * JSON or walks it with appendObject. In that walk, scalars print as "key: value", nested objects
 * indent by two spaces, scalar arrays join with commas, and arrays of objects become aligned
 * tables. checkCommonLayouts only asks the instance about layouts and never applies one.
 */
#include "Reports.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace velmor::host
{

namespace
{
    /** Builds a JSON object whose keys keep the order in which they were set. */
    class Object
    {
    public:
        // Setting a key that is already present replaces its value; returning *this lets calls
        // chain.
        Object& set (const char* key, const juce::var& value)
        {
            object->setProperty (key, value);
            return *this;
        }

        // The var points at the same reference-counted DynamicObject, so it stays valid after the
        // Object is gone.
        operator juce::var() const { return juce::var (object.get()); }

    private:
        // Each Object starts with its own fresh DynamicObject.
        juce::DynamicObject::Ptr object { new juce::DynamicObject() };
    };

    // Gives one object per bus in index order; since the result is an array of objects, the text
    // output shows it as a table.
    juce::var busList (const juce::AudioProcessor& processor, bool isInput)
    {
        juce::Array<juce::var> buses;

        for (int index = 0; index < processor.getBusCount (isInput); ++index)
        {
            const auto* bus = processor.getBus (isInput, index);
            buses.add (Object()
                           .set ("name", bus->getName())
                           .set ("layout", describeChannelSet (bus->getCurrentLayout()))
                           .set ("channels", bus->getNumberOfChannels())
                           .set ("enabledByDefault", bus->isEnabledByDefault()));
        }

        return buses;
    }

    // Rounds to the nearest sample: 0.5 s at 48000 Hz gives 24000. An infinite tail has no integer
    // form, so it becomes the string "infinite".
    juce::var tailSamplesFor (double tailSeconds, double sampleRate)
    {
        if (std::isinf (tailSeconds))
            return "infinite";

        return static_cast<juce::int64> (std::llround (tailSeconds * sampleRate));
    }

    juce::var tailSecondsFor (double tailSeconds)
    {
        return std::isinf (tailSeconds) ? juce::var ("infinite") : juce::var (tailSeconds);
    }

    //==============================================================================
    juce::String scalarText (const juce::var& value)
    {
        // Booleans print as "yes"/"no". A property a row lacks reads as void and prints "-", which
        // fills gaps in tables.
        if (value.isBool())
            return static_cast<bool> (value) ? "yes" : "no";

        if (value.isVoid() || value.isUndefined())
            return "-";

        return value.toString();
    }

    juce::String indentBy (int indent)
    {
        return juce::String::repeatedString (" ", indent);
    }

    // The columns are the union of every row's keys in first-seen order. Each width is the longest
    // of header and cells, and each cell is padded to width + 2. Example: header "name" with cells
    // "Main" and "Sidechain" has width 9, so each cell is padded to 11 characters.
    void appendTable (juce::String& out, const juce::Array<juce::var>& rows, int indent)
    {
        juce::StringArray columns;

        for (const auto& row : rows)
            if (auto* object = row.getDynamicObject())
                for (const auto& property : object->getProperties())
                    columns.addIfNotAlreadyThere (property.name.toString());

        std::vector<int> widths;

        for (const auto& column : columns)
        {
            auto width = column.length();

            for (const auto& row : rows)
                width = std::max (width, scalarText (row[juce::Identifier (column)]).length());

            widths.push_back (width);
        }

        // Takes a function from column index to text, so the header and the rows share the same
        // padding.
        const auto appendLine = [&] (auto&& cellText) {
            juce::String line = indentBy (indent);

            for (int index = 0; index < columns.size(); ++index)
                line << cellText (index).paddedRight (' ', widths[static_cast<size_t> (index)] + 2);

            // Trimming drops the padding after the last column.
            out << line.trimEnd() << "\n";
        };

        appendLine ([&] (int index) { return columns[index]; });

        for (const auto& row : rows)
            appendLine ([&] (int index) { return scalarText (row[juce::Identifier (columns[index])]); });
    }

    // A value that is not an object prints nothing.
    void appendObject (juce::String& out, const juce::var& value, int indent)
    {
        auto* object = value.getDynamicObject();

        if (object == nullptr)
            return;

        for (const auto& property : object->getProperties())
        {
            const auto key = indentBy (indent) + property.name.toString();

            if (const auto* array = property.value.getArray())
            {
                // Only the first element decides between a table and a comma list. An empty array
                // prints the key followed by nothing.
                if (! array->isEmpty() && array->getFirst().isObject())
                {
                    out << key << ":\n";
                    appendTable (out, *array, indent + 2);
                }
                else
                {
                    juce::StringArray items;

                    for (const auto& item : *array)
                        items.add (scalarText (item));

                    out << key << ": " << items.joinIntoString (", ") << "\n";
                }
            }
            else if (property.value.isObject())
            {
                out << key << ":\n";
                appendObject (out, property.value, indent + 2);
            }
            else
            {
                out << key << ": " << scalarText (property.value) << "\n";
            }
        }
    }

    // Sorts a copy. Three values {1, 3, 2} give 2, and four values {1, 2, 3, 4} give 2.5. Needs at
    // least one value.
    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
    }
} // namespace

//==============================================================================
std::vector<LayoutCheck> checkCommonLayouts (juce::AudioPluginInstance& instance)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();

    // Seven main-bus pairs; a disabled side stands for a plug-in with no input or no output on
    // that side.
    const std::pair<juce::AudioChannelSet, juce::AudioChannelSet> candidates[] {
        { mono, mono }, { stereo, stereo }, { mono, stereo }, { stereo, mono }, { disabled, mono }, { disabled, stereo }, { stereo, disabled }
    };

    std::vector<LayoutCheck> checks;

    for (const auto& [input, output] : candidates)
    {
        // Each candidate starts again from the instance's current layout, and
        // checkBusesLayoutSupported only asks, so the instance keeps its layout.
        auto layout = instance.getBusesLayout();

        // An instance without an output bus produces no checks at all.
        if (layout.outputBuses.isEmpty())
            continue;

        const auto hasInput = ! layout.inputBuses.isEmpty();

        // A plug-in without an input bus only has output layouts to offer.
        if (! hasInput && ! input.isDisabled())
            continue;

        // When there is no input bus, only disabled-input candidates reach this point, and only
        // the output is set.
        if (hasInput)
            layout.inputBuses.getReference (0) = input;

        layout.outputBuses.getReference (0) = output;
        checks.push_back ({ input, output, instance.checkBusesLayoutSupported (layout) });
    }

    return checks;
}

// Gives "input/output" of bus 0 on each side, with a missing bus shown as disabled. Example: an
// instrument with no input and a stereo output gives "disabled/stereo".
juce::String mainLayoutOf (const juce::AudioProcessor& processor)
{
    const auto input = processor.getBusCount (true) > 0 ? processor.getChannelLayoutOfBus (true, 0) : juce::AudioChannelSet::disabled();
    const auto output = processor.getBusCount (false) > 0 ? processor.getChannelLayoutOfBus (false, 0) : juce::AudioChannelSet::disabled();
    return describeChannelSet (input) + "/" + describeChannelSet (output);
}

// defaultLayout comes from the caller, while layout is read from the instance now, so the two can
// differ after channels were applied.
juce::var describePlugin (const LoadedPlugin& plugin, const juce::String& defaultLayout,
                          const std::vector<LayoutCheck>& layouts, double sampleRate)
{
    auto& instance = *plugin.instance;
    const auto& description = plugin.description;

    juce::Array<juce::var> layoutList;

    for (const auto& check : layouts)
        layoutList.add (Object()
                            .set ("input", describeChannelSet (check.input))
                            .set ("output", describeChannelSet (check.output))
                            .set ("accepted", check.accepted));

    // Read once, so the seconds and the samples fields describe the same tail.
    const auto tailSeconds = instance.getTailLengthSeconds();

    return Object()
        .set ("name", description.name)
        .set ("vendor", description.manufacturerName)
        .set ("version", description.version)
        .set ("category", description.category)
        .set ("format", description.pluginFormatName)
        .set ("uniqueId", juce::String::toHexString (description.uniqueId).paddedLeft ('0', 8))
        .set ("identifier", description.createIdentifierString())
        .set ("location", description.fileOrIdentifier)
        .set ("isInstrument", description.isInstrument)
        .set ("defaultLayout", defaultLayout)
        .set ("layout", mainLayoutOf (instance))
        .set ("inputBuses", busList (instance, true))
        .set ("outputBuses", busList (instance, false))
        .set ("layouts", layoutList)
        .set ("acceptsMidi", instance.acceptsMidi())
        .set ("producesMidi", instance.producesMidi())
        .set ("isMidiEffect", instance.isMidiEffect())
        .set ("hasEditor", instance.hasEditor())
        .set ("sampleRate", sampleRate)
        .set ("latencySamples", instance.getLatencySamples())
        .set ("tailSeconds", tailSecondsFor (tailSeconds))
        .set ("tailSamples", tailSamplesFor (tailSeconds, sampleRate))
        .set ("numParameters", instance.getParameters().size())
        .set ("numPrograms", instance.getNumPrograms());
}

// id stays empty for parameters that are not HostedAudioProcessorParameter. The bypass flag marks
// the one parameter that is the same object the instance reports as bypass, and none is marked
// when it has no bypass parameter.
juce::var listParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::var> list;
    const auto* bypass = instance.getBypassParameter();

    for (auto* parameter : instance.getParameters())
    {
        const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter);

        list.add (Object()
                      .set ("index", parameter->getParameterIndex())
                      .set ("id", hosted != nullptr ? hosted->getParameterID() : juce::String())
                      .set ("name", parameter->getName (1024))
                      .set ("label", parameter->getLabel())
                      .set ("default", parameter->getDefaultValue())
                      .set ("defaultText", parameter->getText (parameter->getDefaultValue(), 1024))
                      .set ("value", parameter->getValue())
                      .set ("text", parameter->getCurrentValueAsText())
                      .set ("steps", parameter->getNumSteps())
                      .set ("automatable", parameter->isAutomatable())
                      .set ("discrete", parameter->isDiscrete())
                      .set ("boolean", parameter->isBoolean())
                      .set ("meta", parameter->isMetaParameter())
                      .set ("bypass", parameter == bypass));
    }

    return Object().set ("parameters", list);
}

juce::var listPrograms (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::var> names;

    for (int index = 0; index < instance.getNumPrograms(); ++index)
        names.add (instance.getProgramName (index));

    // The current program's name is looked up by its index, like the names list.
    const auto current = instance.getCurrentProgram();

    return Object()
        .set ("listName", getProgramListName (instance))
        .set ("count", instance.getNumPrograms())
        .set ("current", current)
        .set ("currentName", instance.getProgramName (current))
        .set ("names", names);
}

// Peak and RMS are taken per output channel over the whole rendered buffer, giving one number per
// channel in each list.
juce::var summariseRender (juce::AudioPluginInstance& instance, const RenderResult& result,
                           const juce::File& output, double sampleRate)
{
    juce::Array<juce::var> peaks, rmsLevels;

    for (int channel = 0; channel < result.output.getNumChannels(); ++channel)
    {
        peaks.add (result.output.getMagnitude (channel, 0, result.output.getNumSamples()));
        rmsLevels.add (result.output.getRMSLevel (channel, 0, result.output.getNumSamples()));
    }

    const auto tailSeconds = instance.getTailLengthSeconds();

    return Object()
        .set ("output", output.getFullPathName())
        .set ("sampleRate", sampleRate)
        .set ("channels", result.output.getNumChannels())
        .set ("frames", result.output.getNumSamples())
        .set ("blocks", result.numBlocks)
        .set ("peak", peaks)
        .set ("rms", rmsLevels)
        .set ("latencySamples", instance.getLatencySamples())
        .set ("tailSeconds", tailSecondsFor (tailSeconds))
        .set ("tailSamples", tailSamplesFor (tailSeconds, sampleRate));
}

// Needs at least one timed pass and a non-zero frame count. Example: 48000 frames at 48000 Hz is 1
// s of audio; a best pass of 0.02 s gives nsPerFrameBest of about 416.7 and realTimeBest of 50.
juce::var summariseTiming (const LoadedPlugin& plugin, const TimingResult& timing, double sampleRate, int blockSize)
{
    const auto frames = static_cast<double> (timing.framesPerPass);
    const auto best = *std::min_element (timing.passSeconds.begin(), timing.passSeconds.end());
    const auto typical = median (timing.passSeconds);
    const auto audioSeconds = frames / sampleRate;

    return Object()
        .set ("plugin", plugin.description.name)
        .set ("format", plugin.description.pluginFormatName)
        .set ("channels", timing.channels)
        .set ("sampleRate", sampleRate)
        .set ("block", blockSize)
        .set ("framesPerPass", timing.framesPerPass)
        .set ("passes", static_cast<int> (timing.passSeconds.size()))
        .set ("nsPerFrameBest", best * 1.0e9 / frames)
        .set ("nsPerFrameMedian", typical * 1.0e9 / frames)
        .set ("realTimeBest", audioSeconds / best)
        .set ("realTimeMedian", audioSeconds / typical);
}

// JSON goes out multi-line with CR LF turned into LF. Text is built whole, then written with a
// flush instead of a trailing newline, since appendObject ends every line itself.
void printReport (const juce::var& report, bool json)
{
    if (json)
    {
        // JUCE ends its lines with CR LF; a command-line tool on this platform should not.
        std::cout << juce::JSON::toString (report, juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::multiLine)).replace ("\r\n", "\n")
                  << std::endl;
        return;
    }

    juce::String text;
    appendObject (text, report, 0);
    std::cout << text << std::flush;
}

} // namespace velmor::host
