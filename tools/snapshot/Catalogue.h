#pragma once

#include "Settings.h"

#include "editor/VelmorLookAndFeel.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <functional>
#include <memory>
#include <vector>

namespace velmor::snapshot
{
/** What a widget is drawn with: the processor and the look-and-feel that an editor window would
    hand it. Each snapshot gets a fresh one, so no state leaks from one picture into the next. */
struct Studio
{
    VelmorDelayAudioProcessor processor;
    VelmorDelayAudioProcessorEditor::VelmorLookAndFeel lookAndFeel;
};

/** A built subject and everything it needs alive while it is painted (knobs a panel only refers
    to, parameter attachments). Parts are destroyed last-added first, so a builder adds each part
    after the parts it refers to. */
class Scene
{
public:
    Scene() = default;
    ~Scene();

    template <typename Part>
    Part& add (std::unique_ptr<Part> part)
    {
        auto& added = *part;
        parts.push_back (std::shared_ptr<Part> (std::move (part)));
        return added;
    }

    /** The component that is painted; a builder may give it a natural size with setSize, which
        applies when no size is asked for. */
    juce::Component* subject = nullptr;

private:
    std::vector<std::shared_ptr<void>> parts;

    JUCE_DECLARE_NON_COPYABLE (Scene)
};

struct Key
{
    const char* name;
    const char* meaning;
};

/** One thing the tool can draw: a widget, or (as another kind) the whole editor window. */
struct Subject
{
    const char* kind;
    const char* name;
    const char* summary;
    int defaultWidth;
    int defaultHeight;
    std::vector<Key> keys;
    std::function<void (Studio&, Settings&, Scene&)> build;
};

const std::vector<Subject>& catalogue();
const Subject* findSubject (const juce::String& kind, const juce::String& name);

/** One picture of a named set. */
struct Shot
{
    const char* file;
    const char* kind;
    const char* name;
    int width;
    int height;
    std::vector<const char*> settings;
    float scale = 1.0f;
};

struct ShotSet
{
    const char* name;
    const char* summary;
    std::vector<Shot> shots;
};

const std::vector<ShotSet>& shotSets();
const ShotSet* findShotSet (const juce::String& name);
} // namespace velmor::snapshot
