// velmor_snapshot: paints the editor's widgets into PNG files, headless, through JUCE's software
// renderer, so their drawing can be looked at and kept as build artefacts without a display.

#include "Snapshot.h"

#include <cstdlib>
#include <iostream>

namespace
{
using namespace velmor::snapshot;

constexpr auto usage = R"(usage:
  velmor_snapshot list
  velmor_snapshot <kind> <name> [--width W] [--height H] [--scale S] [--background C|none]
                  [--set key=value ...] --out file.png
  velmor_snapshot set <set> --dir <folder> [--background C|none]
  velmor_snapshot check <set> --dir <folder>

<kind> is "widget" or "editor"; "list" shows every subject with its keys, and every set.
Without --width/--height a subject takes the size the editor gives it. The background defaults to
the window's canvas colour, since the widgets themselves are transparent.
)";

/** The command line after the first word(s), as options and their values. */
class Options
{
public:
    Options (const juce::StringArray& arguments, int start)
    {
        for (int i = start; i < arguments.size(); ++i)
        {
            const auto& argument = arguments[i];

            if (! argument.startsWith ("--"))
                throw UsageError ("unexpected argument \"" + argument.toStdString() + "\"");

            if (i + 1 >= arguments.size())
                throw UsageError (argument.toStdString() + " needs a value");

            if (argument == "--set")
            {
                // Any number of key=value words follow, and --set may come again.
                while (i + 1 < arguments.size() && ! arguments[i + 1].startsWith ("--"))
                    assignments.add (arguments[++i]);

                continue;
            }

            values.set (argument.substring (2), arguments[++i]);
        }
    }

    juce::String take (const juce::String& name, const juce::String& fallback = {})
    {
        const auto value = values.getValue (name, fallback);
        values.remove (juce::StringRef (name));
        return value;
    }

    void expectNothingElse() const
    {
        if (values.size() > 0)
            throw UsageError ("unknown option --" + values.getAllKeys()[0].toStdString());
    }

    juce::StringArray assignments;

private:
    juce::StringPairArray values;
};

int readSize (const juce::String& text, const char* option)
{
    if (text.isEmpty())
        return 0;

    if (! text.containsOnly ("0123456789") || text.getIntValue() < 1 || text.getIntValue() > 8192)
        throw UsageError (std::string (option) + " expects a size from 1 to 8192 pixels");

    return text.getIntValue();
}

float readScale (const juce::String& text)
{
    if (text.isEmpty())
        return 1.0f;

    const auto scale = text.getFloatValue();

    if (! text.containsOnly ("0123456789.") || scale < 0.25f || scale > 8.0f)
        throw UsageError ("--scale expects a factor from 0.25 to 8");

    return scale;
}

std::optional<juce::Colour> readBackground (const juce::String& text)
{
    if (text == "none")
        return std::nullopt;

    Settings settings;
    settings.set ("background", text.isEmpty() ? "canvas" : text);
    return settings.colour ("background", {});
}

void printCatalogue()
{
    for (const auto& subject : catalogue())
    {
        std::cout << subject.kind << " " << subject.name << ": " << subject.summary << " ("
                  << subject.defaultWidth << " x " << subject.defaultHeight << ")\n";

        for (const auto& key : subject.keys)
            std::cout << "    " << key.name << ": " << key.meaning << "\n";
    }

    std::cout << "\nsets:\n";

    for (const auto& set : shotSets())
        std::cout << "  " << set.name << ": " << set.summary << " (" << set.shots.size() << " pictures)\n";
}

Request requestFor (const Shot& shot)
{
    Request request;
    request.subject = findSubject (shot.kind, shot.name);

    if (request.subject == nullptr)
        throw UsageError (std::string ("the set names ") + shot.kind + " " + shot.name + ", which the catalogue lacks");

    request.width = shot.width;
    request.height = shot.height;
    request.scale = shot.scale;

    request.settings = Settings (juce::StringArray (shot.settings.data(), static_cast<int> (shot.settings.size())));

    return request;
}

const ShotSet& shotSetNamed (const juce::String& name)
{
    if (const auto* set = findShotSet (name))
        return *set;

    throw UsageError ("no set named \"" + name.toStdString() + "\" (see: velmor_snapshot list)");
}

juce::File folderFrom (Options& options)
{
    const auto folder = options.take ("dir");

    if (folder.isEmpty())
        throw UsageError ("--dir is needed");

    return juce::File::getCurrentWorkingDirectory().getChildFile (folder);
}

int writeSet (const juce::String& name, Options& options)
{
    const auto& set = shotSetNamed (name);
    const auto folder = folderFrom (options);
    const auto background = readBackground (options.take ("background"));
    options.expectNothingElse();

    for (const auto& shot : set.shots)
    {
        auto request = requestFor (shot);
        request.background = background;
        const auto file = folder.getChildFile (juce::String (shot.file) + ".png");
        writePng (render (request), file);
        std::cout << file.getFullPathName() << "\n";
    }

    return 0;
}

int checkSet (const juce::String& name, Options& options)
{
    const auto& set = shotSetNamed (name);
    const auto folder = folderFrom (options);
    options.expectNothingElse();

    int failures = 0;

    for (const auto& shot : set.shots)
    {
        const auto file = folder.getChildFile (juce::String (shot.file) + ".png");
        const auto problem = checkPng (file, juce::roundToInt (static_cast<float> (shot.width) * shot.scale),
                                       juce::roundToInt (static_cast<float> (shot.height) * shot.scale));

        if (problem.isNotEmpty())
        {
            std::cerr << file.getFullPathName() << ": " << problem << "\n";
            ++failures;
        }
    }

    std::cout << set.shots.size() - static_cast<size_t> (failures) << " of " << set.shots.size() << " pictures of \""
              << set.name << "\" are good\n";
    return failures == 0 ? 0 : 1;
}

int writeOne (const juce::String& kind, const juce::StringArray& arguments)
{
    // A kind with a single subject (the editor window) may leave its name out.
    auto name = arguments[2];
    auto optionsStart = 3;

    if (name.isEmpty() || name.startsWith ("--"))
    {
        const Subject* only = nullptr;
        int count = 0;

        for (const auto& subject : catalogue())
            if (kind == subject.kind)
                only = (++count == 1 ? &subject : nullptr);

        if (only == nullptr)
            throw UsageError ("which " + kind.toStdString() + "? (see: velmor_snapshot list)");

        name = only->name;
        optionsStart = 2;
    }

    Options options (arguments, optionsStart);
    Request request;
    request.subject = findSubject (kind, name);

    if (request.subject == nullptr)
        throw UsageError ("no " + kind.toStdString() + " named \"" + name.toStdString() + "\" (see: velmor_snapshot list)");

    request.width = readSize (options.take ("width"), "--width");
    request.height = readSize (options.take ("height"), "--height");
    request.scale = readScale (options.take ("scale"));
    request.background = readBackground (options.take ("background"));
    request.settings = Settings (options.assignments);
    const auto out = options.take ("out");
    options.expectNothingElse();

    if (out.isEmpty())
        throw UsageError ("--out is needed");

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (out);
    writePng (render (request), file);
    std::cout << file.getFullPathName() << "\n";
    return 0;
}

int run (const juce::StringArray& arguments)
{
    const auto command = arguments[1];

    if (command == "list")
    {
        printCatalogue();
        return 0;
    }

    if (command == "set" || command == "check")
    {
        Options options (arguments, 3);
        return command == "set" ? writeSet (arguments[2], options) : checkSet (arguments[2], options);
    }

    for (const auto& subject : catalogue())
        if (command == subject.kind)
            return writeOne (command, arguments);

    throw UsageError (command.isEmpty() ? "no command given" : "unknown command \"" + command.toStdString() + "\"");
}
} // namespace

int main (int argc, char* argv[])
{
    // Drawing never needs the window system, but JUCE connects to DISPLAY (or :0) when its
    // desktop starts. Another process's X server may come and go under us (the window tests
    // start their own), so point JUCE at a local socket that cannot exist; it then runs headless.
    setenv ("DISPLAY", "unix:65535", 1);

    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;

    for (int i = 0; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (arguments);
    }
    catch (const UsageError& error)
    {
        std::cerr << "velmor_snapshot: " << error.what() << "\n\n"
                  << usage;
        return 2;
    }
    catch (const std::exception& error)
    {
        std::cerr << "velmor_snapshot: " << error.what() << "\n";
        return 1;
    }
}
