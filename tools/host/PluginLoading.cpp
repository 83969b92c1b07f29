/*
 * Turns a command-line plug-in argument into a live instance and sets up its main buses.
 * loadPlugin registers VST3 and LV2 on the LoadedPlugin's own format manager. It makes a relative
 * path absolute, picks the format from the URI shape or the bundle extension, and instantiates the
 * first description that format finds. Each failure throws HostError with a readable message.
 * channelSetFor and describeChannelSet map between channel counts, channel sets and short names,
 * and applyChannelCount puts one set on the first input and output bus.
 */
#include "PluginLoading.h"

#include "CommandLine.h"

namespace velmor::host
{

namespace
{
    // Needs the colon at index 2 or later, so a one-letter prefix such as "C:" is not read as a
    // scheme. Example: "urn:x" has its colon at 3 and "urn" uses only scheme characters, so it is
    // a URI; "./a:b" fails because its prefix holds '/'.
    bool looksLikeUri (const juce::String& text)
    {
        // "urn:zamaudio:ZamDelay" and "http://..." both carry a scheme; a file path does not.
        const auto colon = text.indexOfChar (':');
        return colon > 1 && ! text.startsWithChar ('/') && text.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
    }

    // Returns nullptr when no registered format has that name.
    juce::AudioPluginFormat* formatNamed (juce::AudioPluginFormatManager& formats, const juce::String& name)
    {
        for (auto* format : formats.getFormats())
            if (format->getName() == name)
                return format;

        return nullptr;
    }

    /** Which format should look at the plug-in: VST3 for a .vst3 bundle, LV2 for an .lv2 folder
        or a URI. */
    juce::AudioPluginFormat& chooseFormat (juce::AudioPluginFormatManager& formats, const juce::String& pluginPathOrUri)
    {
        // The URI test comes first, so a URI never reaches the existence check. Every other input
        // must exist and carry one of the two extensions, or this throws before any format lookup.
        const juce::String formatName = [&] {
            if (looksLikeUri (pluginPathOrUri))
                return "LV2";

            const juce::File file (pluginPathOrUri);

            if (! file.exists())
                throw HostError ("no plug-in at '" + pluginPathOrUri.toStdString() + "': the file does not exist");

            if (file.hasFileExtension ("vst3"))
                return "VST3";

            if (file.hasFileExtension ("lv2"))
                return "LV2";

            throw HostError ("'" + pluginPathOrUri.toStdString() + "' is neither a .vst3 bundle, an .lv2 bundle nor an LV2 URI");
        }();

        // A format can be missing from the manager, so the name alone does not guarantee a host
        // for it.
        if (auto* format = formatNamed (formats, formatName))
            return *format;

        throw HostError ("this build of velmor_host cannot host " + formatName.toStdString() + " plug-ins");
    }
} // namespace

std::unique_ptr<LoadedPlugin> loadPlugin (const juce::String& pluginPathOrUri, double sampleRate, int blockSize)
{
    // The formats live in the same object as the instance they create.
    auto loaded = std::make_unique<LoadedPlugin>();
    // The manager owns both formats; they are added before chooseFormat, which only looks them up
    // by name.
    loaded->formats.addFormat (new juce::VST3PluginFormat());
    loaded->formats.addFormat (new juce::LV2PluginFormat());

    // The argument is classified before format choice, so a URI is passed through untouched.
    const auto isFile = ! looksLikeUri (pluginPathOrUri);
    // A relative path is resolved against the working directory, so "build/Foo.vst3" becomes
    // "<cwd>/build/Foo.vst3". An absolute path keeps its own location.
    const auto identifier = isFile ? juce::File::getCurrentWorkingDirectory().getChildFile (pluginPathOrUri).getFullPathName()
                                   : pluginPathOrUri;

    auto& format = chooseFormat (loaded->formats, identifier);

    juce::OwnedArray<juce::PluginDescription> found;
    // A bundle may describe several plug-ins; only the first is kept below.
    format.findAllTypesForFile (found, identifier);

    if (found.isEmpty())
        throw HostError ("no " + format.getName().toStdString() + " plug-in found in '" + pluginPathOrUri.toStdString() + "'");

    loaded->description = *found.getFirst();

    juce::String error;
    // On failure the instance is null and error holds the format's reason, which goes into the
    // thrown message.
    loaded->instance = loaded->formats.createPluginInstance (loaded->description, sampleRate, blockSize, error);

    if (loaded->instance == nullptr)
        throw HostError ("could not instantiate '" + loaded->description.name.toStdString() + "': " + error.toStdString());

    return loaded;
}

// Any other count, including 0, becomes a discrete set of that size; for example, 6 gives six
// discrete channels.
juce::AudioChannelSet channelSetFor (int numChannels)
{
    if (numChannels == 1)
        return juce::AudioChannelSet::mono();

    if (numChannels == 2)
        return juce::AudioChannelSet::stereo();

    return juce::AudioChannelSet::discreteChannels (numChannels);
}

// Disabled is tested first, so an empty set never falls through to the discrete branch.
juce::String describeChannelSet (const juce::AudioChannelSet& set)
{
    if (set.isDisabled())
        return "disabled";

    if (set == juce::AudioChannelSet::mono())
        return "mono";

    if (set == juce::AudioChannelSet::stereo())
        return "stereo";

    // LV2 ports carry no speaker positions, so JUCE offers them as discrete channels.
    if (set.isDiscreteLayout())
        return juce::String (set.size()) + (set.size() == 1 ? " channel" : " channels");

    return set.getDescription();
}

// Starts from the current layout, so only bus 0 on each side changes and any further buses keep
// theirs. Input and output get the same set.
void applyChannelCount (juce::AudioPluginInstance& instance, int numChannels)
{
    auto layout = instance.getBusesLayout();
    const auto set = channelSetFor (numChannels);

    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = set;

    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = set;

    if (! instance.setBusesLayout (layout))
        throw HostError ("the plug-in refuses " + describeChannelSet (set).toStdString() + " buses");
}

} // namespace velmor::host
