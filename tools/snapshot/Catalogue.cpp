/*
 * Holds the snapshot tool's catalogue of subjects, plus the named sets of shots taken from them.
 * Each Subject pairs a kind and a name with a description, a default size, the keys it accepts and
 * a build function. A build function first puts the shared Studio's processor into the requested
 * state through its parameters, then adds the widget or the whole editor to a Scene, and finally
 * points scene.subject at the component to photograph. Each ShotSet lists shots that name a
 * subject by kind and name, with a size and "key=value" settings. findSubject and findShotSet look
 * entries up by name.
 */
#include "Catalogue.h"

#include "editor/EditorPalette.h"
#include "editor/widgets/EditorWidgets.h"
#include "engine/DelayChoices.h"

namespace velmor::snapshot
{
namespace
{
    using Editor = VelmorDelayAudioProcessorEditor;

    //==============================================================================
    // Parameters are set the way a host would set them, so widgets that read the processor see
    // exactly what they would see in a session.
    juce::RangedAudioParameter& parameterFor (Studio& studio, const juce::String& id)
    {
        // getParameter returns null for an unknown ID. The resulting UsageError turns a mistyped
        // param= or a wrong hard-coded ID into a clear message instead of a crash.
        if (auto* parameter = studio.processor.parameters.getParameter (id))
            return *parameter;

        throw UsageError ("the processor has no parameter \"" + id.toStdString() + "\"");
    }

    void setPlainValue (Studio& studio, const juce::String& id, float value)
    {
        auto& parameter = parameterFor (studio, id);
        // setValueNotifyingHost expects a normalised value, so the plain value is mapped first. On
        // a linear 0 to 2 range, for example, 0.573 becomes 0.2865.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    /** Reads a key as a value of the named parameter: a number within its range, or for a choice
    parameter one of its labels. */
    void setParameterFromKey (Studio& studio, Settings& settings, const juce::String& key, const juce::String& id)
    {
        // An absent key leaves the parameter where it already is, whether that is its default, a
        // preset's value or a value an earlier call set.
        if (! settings.has (key))
            return;

        auto& parameter = parameterFor (studio, id);

        // For a choice parameter, the label's position in the parameter's own choices becomes the
        // plain value. The second label therefore sets 1.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        {
            setPlainValue (studio, id, static_cast<float> (settings.choice (key, choice->choices, 0)));
            return;
        }

        const auto range = parameter.getNormalisableRange();
        // Numbers are checked against the parameter's own range ends, and 0 is the fallback.
        setPlainValue (studio, id, static_cast<float> (settings.number (key, 0.0, range.start, range.end)));
    }

    /** A host that reports nothing but a tempo, for the processor's synced delay times. */
    class FixedTempoPlayHead : public juce::AudioPlayHead
    {
    public:
        // Used only inside prepareAtTempo, which keeps the play head on the stack for the length
        // of one prepareToPlay call.
        explicit FixedTempoPlayHead (double tempo) :
            bpm (tempo)
        {
        }

        juce::Optional<PositionInfo> getPosition() const override
        {
            // Only the tempo is filled in; position, time signature and transport state stay
            // empty.
            PositionInfo info;
            info.setBpm (bpm);
            return info;
        }

    private:
        double bpm;
    };

    /** The processor works out its current delay times when it is prepared; that is what the
    readouts show below the dial. */
    void prepareAtTempo (Studio& studio, double tempo)
    {
        FixedTempoPlayHead playHead (tempo);
        // The processor reads the play head while it prepares, so the play head must be attached
        // before prepareToPlay.
        studio.processor.setPlayHead (&playHead);
        // The sample rate and block size are fixed, so every snapshot computes its delay times
        // under the same conditions.
        studio.processor.prepareToPlay (48000.0, 512);
        // This is detached before returning because playHead is a local object that stops existing
        // when the function ends.
        studio.processor.setPlayHead (nullptr);
    }

    void applyButtonState (juce::Button& button, Settings& settings)
    {
        // JUCE draws a held button as highlighted too, so down wins over hover.
        const auto hover = settings.flag ("hover", false);
        // With neither flag set, the button keeps its normal state.
        const auto down = settings.flag ("down", false);

        // When down is set, the held state is drawn whether or not hover is also set.
        if (down)
            button.setState (juce::Button::buttonDown);
        else if (hover)
            button.setState (juce::Button::buttonOver);
    }

    //==============================================================================
    void buildKnob (Studio& studio, Settings& settings, Scene& scene)
    {
        // One entry of the size table. hero is passed to RotarySlider, and width and height give
        // the knob's size.
        struct Kind
        {
            bool hero;
            int width, height;
        };

        // The sizes the editor gives each kind at its design size.
        static constexpr Kind kinds[] { { false, 174, 174 }, { true, 278, 270 }, { false, 88, 88 } };
        // The index chosen from the labels selects the row, so the label order must match the
        // table order. For example, "hero" gives 1, and the knob becomes 278 x 270.
        const auto& kind = kinds[settings.choice ("kind", { "normal", "hero", "compact" }, 0)];

        // The accent defaults to palette::teal. A shot can replace it by name, as the knob-hero
        // shot does with accent=copper.
        auto& knob = scene.add (std::make_unique<Editor::RotarySlider> (studio.lookAndFeel, kind.hero,
                                                                        settings.colour ("accent", palette::teal)));
        knob.setSize (kind.width, kind.height);
        knob.setEnabled (settings.flag ("enabled", true));

        // With param, the parameter is set before the attachment exists. The attachment then takes
        // the parameter's range and current value onto the knob, so the knob-hero shot's value=375
        // is read in delayMs units, not 0 to 1.
        if (settings.has ("param"))
        {
            const auto id = settings.text ("param", {});
            setParameterFromKey (studio, settings, "value", id);
            // The attachment is added to the scene after the knob. The Scene destructor pops the
            // most recent part first, so the attachment is released while its knob still exists.
            scene.add (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (studio.processor.parameters,
                                                                                               id, knob));
        }
        else
        {
            // Without a parameter, the knob is a plain 0 to 1 slider. The value is set without
            // notification, so no listener or callback runs.
            knob.setRange (0.0, 1.0);
            knob.setValue (settings.number ("value", 0.5, 0.0, 1.0), juce::dontSendNotification);
        }

        scene.subject = &knob;
    }

    void buildMeter (Studio& studio, Settings& settings, Scene& scene)
    {
        // scale=left draws the input meter and reads the processor's input levels; scale=right
        // draws the output meter and reads its output levels.
        const auto scaleOnLeft = settings.choice ("scale", { "left", "right" }, 0) == 0;
        auto& processor = studio.processor;
        auto& left = scaleOnLeft ? processor.inputMeterLeft : processor.outputMeterLeft;
        auto& right = scaleOnLeft ? processor.inputMeterRight : processor.outputMeterRight;

        // These values are written into the processor's own meter levels, which the LevelMeter is
        // built to read, so the meter shows them exactly as it would in a session.
        left.store (static_cast<float> (settings.number ("left", -12.0, -100.0, 24.0)));
        right.store (static_cast<float> (settings.number ("right", -18.0, -100.0, 24.0)));

        auto& meter = scene.add (std::make_unique<Editor::LevelMeter> (studio.lookAndFeel, left, right, scaleOnLeft));
        // This is fixed at the catalogue's default size; a shot such as meter-large asks for 135 x
        // 290 instead.
        meter.setSize (90, 193);
        scene.subject = &meter;
    }

    void buildReadout (Studio& studio, Settings& settings, Scene& scene)
    {
        // Without routing=, the right side defaults to dual and the left side to stereo. The enum
        // values serve as indices into the three labels.
        const auto isRight = settings.choice ("side", { "left", "right" }, 0) == 1;
        const auto routing = settings.choice ("routing", { "stereo", "dual", "ping-pong" }, isRight ? velmor::Routing::dual : velmor::Routing::stereo);

        // Routing and sync are always written; sync defaults to on. Division and ms are then
        // written only when given, to the left or right delay's parameters according to side.
        setPlainValue (studio, "routing", static_cast<float> (routing));
        setPlainValue (studio, "sync", settings.flag ("sync", true) ? 1.0f : 0.0f);
        setParameterFromKey (studio, settings, "division", isRight ? "rightDivision" : "division");
        setParameterFromKey (studio, settings, "ms", isRight ? "rightDelayMs" : "delayMs");
        // prepareAtTempo runs after every parameter is set, because the processor works out the
        // readout's times from them only when it is prepared.
        prepareAtTempo (studio, settings.number ("tempo", 120.0, 20.0, 999.0));

        auto& readout = scene.add (std::make_unique<Editor::TimeReadout> (studio.lookAndFeel, studio.processor, isRight));
        // A dual readout is drawn at 112 x 112, and stereo or ping-pong at 172 x 172.
        // readout-dual-left therefore comes out at 112.
        const int size = routing == velmor::Routing::dual ? 112 : 172;
        readout.setSize (size, size);
        scene.subject = &readout;
    }

    void buildSegmented (Studio& studio, Settings& settings, Scene& scene)
    {
        // One of the editor's selectors: its comma-separated default items, its accent, its title
        // and the size the editor gives it.
        struct Selector
        {
            const char* items;
            juce::Colour accent;
            const char* title;
            int width, height;
        };

        // The editor's two selectors, at the sizes it gives them.
        const Selector selectors[] { { "CLEAN,TAPE,LOFI", palette::copperFill, "Character mode", 227, 40 },
                                     { "STEREO,DUAL,PING-PONG", palette::tealFill, "Delay routing", 215, 48 } };
        // Selects which row supplies the defaults: character is 0 and routing is 1. Any of them
        // can still be overridden by items=, accent= or title=.
        const auto& selector = selectors[settings.choice ("selector", { "character", "routing" }, 0)];

        // Splits on commas with no quote characters and trims each label, so "A, B" gives "A" and
        // "B".
        auto items = juce::StringArray::fromTokens (settings.text ("items", selector.items), ",", {});
        items.trim();

        // Text with no labels at all yields an empty array, and the UsageError is thrown before
        // any control is built.
        if (items.isEmpty())
            throw UsageError ("items: a segmented control needs at least one item");

        // The count is taken before items is moved into the control, because the moved-from array
        // can no longer be relied on.
        const auto numItems = items.size();
        auto& control = scene.add (std::make_unique<Editor::SegmentedControl> (studio.lookAndFeel, std::move (items),
                                                                               settings.colour ("accent", selector.accent),
                                                                               settings.text ("title", selector.title)));
        // selected is bounded to the items present. With the three routing labels, 0 to 2 is
        // accepted.
        control.setSelectedIndex (settings.integer ("selected", 0, 0, numItems - 1));
        control.setSize (selector.width, selector.height);
        scene.subject = &control;
    }

    void buildABSelector (Studio& studio, Settings& settings, Scene& scene)
    {
        auto& selector = scene.add (std::make_unique<Editor::ABSelector> (studio.lookAndFeel));
        // The label's index gives the slot: A is 0 and B is 1.
        selector.setSelectedIndex (settings.choice ("slot", { "A", "B" }, 0));
        selector.setSize (101, 47);
        scene.subject = &selector;
    }

    void buildPresetSelector (Studio& studio, Settings& settings, Scene& scene)
    {
        auto& selector = scene.add (std::make_unique<Editor::PresetSelector> (studio.lookAndFeel));
        // Without name=, the selector keeps the name it was constructed with, so the plain
        // "preset" shot shows the widget's own starting text.
        selector.setPresetName (settings.text ("name", selector.getPresetName()));
        selector.setSize (393, 50);
        scene.subject = &selector;
    }

    template <typename Switch>
    void buildToggle (Studio& studio, Settings& settings, Scene& scene, int width, int height)
    {
        // The Switch type is supplied by the catalogue lambdas, which instantiate this for
        // BypassButton (93 x 38) and SyncButton (84 x 29).
        auto& button = scene.add (std::make_unique<Switch> (studio.lookAndFeel));
        // The toggle is set without notification, so drawing the on state triggers no click
        // handler.
        button.setToggleState (settings.flag ("on", false), juce::dontSendNotification);
        applyButtonState (button, settings);
        button.setSize (width, height);
        scene.subject = &button;
    }

    void buildAdvancedButton (Studio& studio, Settings& settings, Scene& scene)
    {
        auto& button = scene.add (std::make_unique<Editor::AdvancedButton> (studio.lookAndFeel));
        // Sets the widget's open state directly, without any click.
        button.setOpen (settings.flag ("open", false));
        applyButtonState (button, settings);
        button.setSize (137, 42);
        scene.subject = &button;
    }

    void buildAdvancedPanel (Studio& studio, Settings& settings, Scene& scene)
    {
        using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

        // Both parameters are set before the knobs and attachments are made, so each attachment
        // copies the already chosen value onto its knob.
        setParameterFromKey (studio, settings, "width", "width");
        setParameterFromKey (studio, settings, "gain", "outputGain");

        // The editor owns these two knobs and binds them to their parameters; the panel only shows them.
        auto& widthKnob = scene.add (std::make_unique<Editor::RotarySlider> (studio.lookAndFeel, false, palette::teal));
        // The two knobs go into the scene only to be owned there; scene.subject ends up being the
        // panel, which contains them.
        auto& gainKnob = scene.add (std::make_unique<Editor::RotarySlider> (studio.lookAndFeel, false, palette::teal));
        // The attachments are added after their knobs, so the Scene destructor releases each
        // attachment before its knob.
        scene.add (std::make_unique<Attachment> (studio.processor.parameters, "width", widthKnob));
        scene.add (std::make_unique<Attachment> (studio.processor.parameters, "outputGain", gainKnob));

        // The panel holds references to both knobs and is added after them, so it is destroyed
        // first and never refers to a knob that is gone.
        auto& panel = scene.add (std::make_unique<Editor::AdvancedPanel> (studio.lookAndFeel, widthKnob, gainKnob));
        panel.setSize (1240, 215);
        scene.subject = &panel;
    }

    // Documentation for the hover and down keys that applyButtonState reads, shared by all three
    // button subjects.
    const std::vector<Key> buttonStateKeys { { "hover", "on/off: drawn as under the mouse" },
                                             { "down", "on/off: drawn as held down" } };

    // The list is taken by value so the shared keys can be appended to a copy; { "on" } becomes {
    // "on", "hover", "down" }.
    std::vector<Key> withButtonStateKeys (std::vector<Key> keys)
    {
        keys.insert (keys.end(), buttonStateKeys.begin(), buttonStateKeys.end());
        return keys;
    }
    //==============================================================================
    /** The whole window, as a host would open it on a processor in the given state. */
    void buildEditor (Studio& studio, Settings& settings, Scene& scene)
    {
        // The preset is applied before any other key, so routing=, character= and sync= override
        // it. The index is bounded by the processor's program count.
        if (settings.has ("preset"))
            studio.processor.applyFactoryPreset (settings.integer ("preset", 0, 0, studio.processor.getNumPrograms() - 1));

        setParameterFromKey (studio, settings, "routing", "routing");
        setParameterFromKey (studio, settings, "character", "character");

        // Unlike buildReadout, sync is touched only when given, so a preset's own sync setting
        // survives otherwise.
        if (settings.has ("sync"))
            setPlainValue (studio, "sync", settings.flag ("sync", true) ? 1.0f : 0.0f);

        // This runs after every parameter change, so the editor's readouts show times worked out
        // from the final state.
        prepareAtTempo (studio, settings.number ("tempo", 120.0, 20.0, 999.0));

        // Levels as the meters would show them in the middle of a mix.
        const auto input = static_cast<float> (settings.number ("input", -14.0, -100.0, 6.0));
        const auto output = static_cast<float> (settings.number ("output", -9.0, -100.0, 6.0));
        // The right channels are offset below the left, so each meter shows two different bars.
        // With the defaults, the input shows -14 and -16.5 dB, and the output -9 and -10.5 dB.
        studio.processor.inputMeterLeft = input;
        studio.processor.inputMeterRight = input - 2.5f;
        studio.processor.outputMeterLeft = output;
        studio.processor.outputMeterRight = output - 1.5f;

        // The editor is built only after the processor state and the meter levels are final, so it
        // sees them from its first paint.
        auto& editor = scene.add (std::make_unique<Editor> (studio.processor));

        // Only the editor's direct children are searched. The advanced button's onClick is called
        // just as a click would call it. When no such child or handler exists, the panel stays
        // closed without error.
        if (settings.flag ("advanced", false))
            for (auto* child : editor.getChildren())
                if (auto* advanced = dynamic_cast<Editor::AdvancedButton*> (child); advanced != nullptr && advanced->onClick != nullptr)
                    advanced->onClick();

        scene.subject = &editor;
    }
} // namespace

//==============================================================================
Scene::~Scene()
{
    // The subject pointer is cleared before its owner is destroyed. The parts are then destroyed
    // last-added first, which is the order the build functions rely on for attachments and panels.
    subject = nullptr;

    while (! parts.empty())
        parts.pop_back();
}

// The editor window joins as kind "editor" with one more entry here (and shots in a set of its
// own); everything else in the tool treats it like any other subject.
const std::vector<Subject>& catalogue()
{
    // This is built once, on the first call. Each entry gives kind, name, description, default
    // width and height, documented keys and the build function. The width and height match the
    // sizes the build functions set.
    static const std::vector<Subject> subjects {
        { "widget", "knob", "a rotary knob (RotarySlider)", 174, 174, { { "kind", "normal (174 x 174), hero (278 x 270) or compact (88 x 88)" }, { "value", "position 0 to 1, or with param= a value of that parameter" }, { "accent", "value-arc colour: teal, copper, another palette name or AARRGGBB" }, { "param", "a parameter ID to bind the knob to, as the editor does" }, { "enabled", "on/off" } }, buildKnob },
        { "widget", "meter", "a level meter (LevelMeter) on the processor's meter levels", 90, 193, { { "scale", "left (the input meter) or right (the output meter)" }, { "left", "left channel level in dB" }, { "right", "right channel level in dB" } }, buildMeter },
        { "widget", "readout", "a delay time readout (TimeReadout) of the processor", 172, 172, { { "side", "left (main delay) or right (right delay of Dual)" }, { "routing", "stereo, dual or ping-pong (default: dual for the right side)" }, { "sync", "on/off" }, { "division", "note division label of that side, e.g. 1/8 D" }, { "ms", "free delay time of that side in ms" }, { "tempo", "host tempo in BPM (default 120)" } }, buildReadout },
        { "widget", "segmented", "a segmented selector (SegmentedControl)", 227, 40, { { "selector", "character (default) or routing: the editor's items, accent, title and size" }, { "items", "comma-separated labels" }, { "selected", "selected index" }, { "accent", "selected segment colour" }, { "title", "component name and title" } }, buildSegmented },
        { "widget", "ab", "the A/B comparison selector (ABSelector)", 101, 47, { { "slot", "A or B" } }, buildABSelector },
        { "widget", "preset", "the preset selector strip (PresetSelector)", 393, 50, { { "name", "preset name shown" } }, buildPresetSelector },
        { "widget", "bypass", "the bypass switch (BypassButton)", 93, 38,
          withButtonStateKeys ({ { "on", "on/off" } }),
          [] (Studio& studio, Settings& settings, Scene& scene) { buildToggle<Editor::BypassButton> (studio, settings, scene, 93, 38); } },
        { "widget", "sync", "the tempo sync switch (SyncButton)", 84, 29,
          withButtonStateKeys ({ { "on", "on/off" } }),
          [] (Studio& studio, Settings& settings, Scene& scene) { buildToggle<Editor::SyncButton> (studio, settings, scene, 84, 29); } },
        { "widget", "advanced", "the advanced disclosure button (AdvancedButton)", 137, 42,
          withButtonStateKeys ({ { "open", "on/off: chevron up while the panel is shown" } }),
          buildAdvancedButton },
        { "widget", "panel", "the advanced panel (AdvancedPanel) with its width and output knobs", 1240, 215, { { "width", "stereo width 0 to 2" }, { "gain", "output gain in dB, -18 to 12" } }, buildAdvancedPanel },
        { "editor", "window", "the whole editor window; give --width and --height in the ratio 1280 : 797", 1280, 797, { { "preset", "factory preset index applied first, 0 to 4" }, { "routing", "Stereo, Dual or Ping-Pong" }, { "character", "Clean, Tape or LoFi" }, { "sync", "on/off" }, { "advanced", "on/off: the advanced panel open" }, { "tempo", "host tempo in BPM (default 120)" }, { "input", "input meter level in dB" }, { "output", "output meter level in dB" } }, buildEditor },
    };

    return subjects;
}

// A linear search in which both kind and name must match. The result points into the static
// catalogue, so it stays valid for the whole run; an unknown pair gives null.
const Subject* findSubject (const juce::String& kind, const juce::String& name)
{
    for (const auto& subject : catalogue())
        if (kind == subject.kind && name == subject.name)
            return &subject;

    return nullptr;
}

//==============================================================================
const std::vector<ShotSet>& shotSets()
{
    // Each shot gives its file name, the kind and name of its subject, a width and height, and the
    // "key=value" settings passed to the build. knob-hero-2x alone adds a 2.0f. The editor set
    // covers 3 sizes × 3 routings × synced or free × panel closed or open, 36 shots in all. The
    // 1024 and 1600 widths keep the 1280 : 797 ratio: 797 × 0.8 = 637.6 rounds to 638, and 797 ×
    // 1.25 = 996.25 rounds to 996.
    static const std::vector<ShotSet> sets {
        { "widgets", "every widget in its main states, at the sizes the editor gives them", {
                                                                                                { "knob-normal", "widget", "knob", 0, 0, { "kind=normal", "value=0.35" } },
                                                                                                { "knob-normal-minimum", "widget", "knob", 0, 0, { "kind=normal", "value=0" } },
                                                                                                { "knob-normal-maximum", "widget", "knob", 0, 0, { "kind=normal", "value=1" } },
                                                                                                { "knob-hero", "widget", "knob", 0, 0, { "kind=hero", "accent=copper", "param=delayMs", "value=375" } },
                                                                                                { "knob-hero-2x", "widget", "knob", 0, 0, { "kind=hero", "accent=copper", "value=0.62" }, 2.0f },
                                                                                                { "knob-compact", "widget", "knob", 0, 0, { "kind=compact", "value=0.7" } },
                                                                                                { "knob-small-disabled", "widget", "knob", 78, 78, { "kind=compact", "accent=copper", "value=0.5", "enabled=off" } },
                                                                                                { "meter-input", "widget", "meter", 0, 0, { "scale=left", "left=-12", "right=-3" } },
                                                                                                { "meter-output", "widget", "meter", 0, 0, { "scale=right", "left=0", "right=-36" } },
                                                                                                { "meter-silent", "widget", "meter", 0, 0, { "scale=left", "left=-100", "right=-100" } },
                                                                                                { "meter-large", "widget", "meter", 135, 290, { "scale=right", "left=3", "right=-4" } },
                                                                                                { "readout-sync", "widget", "readout", 0, 0, { "sync=on", "division=1/8 D" } },
                                                                                                { "readout-free", "widget", "readout", 0, 0, { "sync=off", "ms=374.6" } },
                                                                                                { "readout-free-long", "widget", "readout", 0, 0, { "sync=off", "ms=2000" } },
                                                                                                { "readout-dual-left", "widget", "readout", 0, 0, { "side=left", "routing=dual", "sync=on", "division=1/4" } },
                                                                                                { "readout-dual-right", "widget", "readout", 0, 0, { "side=right", "routing=dual", "sync=off", "ms=500" } },
                                                                                                { "segmented-character-first", "widget", "segmented", 0, 0, { "selector=character", "selected=0" } },
                                                                                                { "segmented-character-middle", "widget", "segmented", 0, 0, { "selector=character", "selected=1" } },
                                                                                                { "segmented-routing-last", "widget", "segmented", 0, 0, { "selector=routing", "selected=2" } },
                                                                                                { "ab-a", "widget", "ab", 0, 0, { "slot=A" } },
                                                                                                { "ab-b", "widget", "ab", 0, 0, { "slot=B" } },
                                                                                                { "preset", "widget", "preset", 0, 0, {} },
                                                                                                { "preset-long-name", "widget", "preset", 0, 0, { "name=Endless Cathedral Shimmer Wash With Extra Long Tail" } },
                                                                                                { "bypass-off", "widget", "bypass", 0, 0, { "on=off" } },
                                                                                                { "bypass-on", "widget", "bypass", 0, 0, { "on=on" } },
                                                                                                { "bypass-hover", "widget", "bypass", 0, 0, { "on=off", "hover=on" } },
                                                                                                { "sync-off", "widget", "sync", 0, 0, { "on=off" } },
                                                                                                { "sync-on", "widget", "sync", 0, 0, { "on=on" } },
                                                                                                { "sync-on-hover-down", "widget", "sync", 0, 0, { "on=on", "hover=on", "down=on" } },
                                                                                                { "advanced-closed", "widget", "advanced", 0, 0, { "open=off" } },
                                                                                                { "advanced-open", "widget", "advanced", 0, 0, { "open=on" } },
                                                                                                { "advanced-hover", "widget", "advanced", 0, 0, { "open=off", "hover=on" } },
                                                                                                { "panel", "widget", "panel", 0, 0, { "width=1", "gain=0" } },
                                                                                                { "panel-values", "widget", "panel", 0, 0, { "width=0.573", "gain=-18" } },
                                                                                            } },
        { "editor", "the window at its smallest, design and largest sizes in every routing, synced and free, with the advanced panel closed and open", {
                                                                                                                                                           { "window-1024-stereo-synced", "editor", "window", 1024, 638, { "routing=stereo", "sync=on", "advanced=off" } },
                                                                                                                                                           { "window-1024-stereo-synced-advanced", "editor", "window", 1024, 638, { "routing=stereo", "sync=on", "advanced=on" } },
                                                                                                                                                           { "window-1024-stereo-free", "editor", "window", 1024, 638, { "routing=stereo", "sync=off", "advanced=off" } },
                                                                                                                                                           { "window-1024-stereo-free-advanced", "editor", "window", 1024, 638, { "routing=stereo", "sync=off", "advanced=on" } },
                                                                                                                                                           { "window-1024-dual-synced", "editor", "window", 1024, 638, { "routing=dual", "sync=on", "advanced=off" } },
                                                                                                                                                           { "window-1024-dual-synced-advanced", "editor", "window", 1024, 638, { "routing=dual", "sync=on", "advanced=on" } },
                                                                                                                                                           { "window-1024-dual-free", "editor", "window", 1024, 638, { "routing=dual", "sync=off", "advanced=off" } },
                                                                                                                                                           { "window-1024-dual-free-advanced", "editor", "window", 1024, 638, { "routing=dual", "sync=off", "advanced=on" } },
                                                                                                                                                           { "window-1024-ping-pong-synced", "editor", "window", 1024, 638, { "routing=ping-pong", "sync=on", "advanced=off" } },
                                                                                                                                                           { "window-1024-ping-pong-synced-advanced", "editor", "window", 1024, 638, { "routing=ping-pong", "sync=on", "advanced=on" } },
                                                                                                                                                           { "window-1024-ping-pong-free", "editor", "window", 1024, 638, { "routing=ping-pong", "sync=off", "advanced=off" } },
                                                                                                                                                           { "window-1024-ping-pong-free-advanced", "editor", "window", 1024, 638, { "routing=ping-pong", "sync=off", "advanced=on" } },
                                                                                                                                                           { "window-1280-stereo-synced", "editor", "window", 1280, 797, { "routing=stereo", "sync=on", "advanced=off" } },
                                                                                                                                                           { "window-1280-stereo-synced-advanced", "editor", "window", 1280, 797, { "routing=stereo", "sync=on", "advanced=on" } },
                                                                                                                                                           { "window-1280-stereo-free", "editor", "window", 1280, 797, { "routing=stereo", "sync=off", "advanced=off" } },
                                                                                                                                                           { "window-1280-stereo-free-advanced", "editor", "window", 1280, 797, { "routing=stereo", "sync=off", "advanced=on" } },
                                                                                                                                                           { "window-1280-dual-synced", "editor", "window", 1280, 797, { "routing=dual", "sync=on", "advanced=off" } },
                                                                                                                                                           { "window-1280-dual-synced-advanced", "editor", "window", 1280, 797, { "routing=dual", "sync=on", "advanced=on" } },
                                                                                                                                                           { "window-1280-dual-free", "editor", "window", 1280, 797, { "routing=dual", "sync=off", "advanced=off" } },
                                                                                                                                                           { "window-1280-dual-free-advanced", "editor", "window", 1280, 797, { "routing=dual", "sync=off", "advanced=on" } },
                                                                                                                                                           { "window-1280-ping-pong-synced", "editor", "window", 1280, 797, { "routing=ping-pong", "sync=on", "advanced=off" } },
                                                                                                                                                           { "window-1280-ping-pong-synced-advanced", "editor", "window", 1280, 797, { "routing=ping-pong", "sync=on", "advanced=on" } },
                                                                                                                                                           { "window-1280-ping-pong-free", "editor", "window", 1280, 797, { "routing=ping-pong", "sync=off", "advanced=off" } },
                                                                                                                                                           { "window-1280-ping-pong-free-advanced", "editor", "window", 1280, 797, { "routing=ping-pong", "sync=off", "advanced=on" } },
                                                                                                                                                           { "window-1600-stereo-synced", "editor", "window", 1600, 996, { "routing=stereo", "sync=on", "advanced=off" } },
                                                                                                                                                           { "window-1600-stereo-synced-advanced", "editor", "window", 1600, 996, { "routing=stereo", "sync=on", "advanced=on" } },
                                                                                                                                                           { "window-1600-stereo-free", "editor", "window", 1600, 996, { "routing=stereo", "sync=off", "advanced=off" } },
                                                                                                                                                           { "window-1600-stereo-free-advanced", "editor", "window", 1600, 996, { "routing=stereo", "sync=off", "advanced=on" } },
                                                                                                                                                           { "window-1600-dual-synced", "editor", "window", 1600, 996, { "routing=dual", "sync=on", "advanced=off" } },
                                                                                                                                                           { "window-1600-dual-synced-advanced", "editor", "window", 1600, 996, { "routing=dual", "sync=on", "advanced=on" } },
                                                                                                                                                           { "window-1600-dual-free", "editor", "window", 1600, 996, { "routing=dual", "sync=off", "advanced=off" } },
                                                                                                                                                           { "window-1600-dual-free-advanced", "editor", "window", 1600, 996, { "routing=dual", "sync=off", "advanced=on" } },
                                                                                                                                                           { "window-1600-ping-pong-synced", "editor", "window", 1600, 996, { "routing=ping-pong", "sync=on", "advanced=off" } },
                                                                                                                                                           { "window-1600-ping-pong-synced-advanced", "editor", "window", 1600, 996, { "routing=ping-pong", "sync=on", "advanced=on" } },
                                                                                                                                                           { "window-1600-ping-pong-free", "editor", "window", 1600, 996, { "routing=ping-pong", "sync=off", "advanced=off" } },
                                                                                                                                                           { "window-1600-ping-pong-free-advanced", "editor", "window", 1600, 996, { "routing=ping-pong", "sync=off", "advanced=on" } },
                                                                                                                                                       } },
    };

    return sets;
}

// A linear search by set name over the static list; an unknown name gives null.
const ShotSet* findShotSet (const juce::String& name)
{
    for (const auto& set : shotSets())
        if (name == set.name)
            return &set;

    return nullptr;
}
} // namespace velmor::snapshot
