/*
 * Checks the five factory presets and tap tempo through the processor's public calls. It covers
 * names and program indices, every plain value a preset writes, the order of notifications a host
 * receives, and which tap intervals become a free delay time. ChangeRecorder records listener
 * callbacks in order, and presetTable holds the expected plain values. TapTempoTest replaces the
 * tap clock with a global counter that each test advances by hand before every tap.
 */
#include "ProcessorFixture.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

using velmor::test::parameterIDs;
using velmor::test::ProcessorTest;
using velmor::test::TestPlayHead;

namespace
{
/** Everything a host hears about parameter changes, in the order it hears it. */
class ChangeRecorder final : public juce::AudioProcessorListener
{
public:
    // The enumerator order must match the names array in operator<<, which indexes it by the
    // enumerator's integer value.
    enum class Event
    {
        gestureBegin,
        valueChanged,
        gestureEnd
    };

    struct Entry
    {
        Event event;
        int parameterIndex;

        // Equality compares event and parameter only, since the recorder never keeps the value.
        bool operator== (const Entry& other) const
        {
            return event == other.event && parameterIndex == other.parameterIndex;
        }

        friend std::ostream& operator<< (std::ostream& out, const Entry& entry)
        {
            const char* const names[] { "begin", "change", "end" };
            return out << names[static_cast<int> (entry.event)] << ' ' << parameterIDs[static_cast<size_t> (entry.parameterIndex)];
        }
    };

    // The float value is dropped: only the parameter index and the position in the sequence are
    // recorded.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        entries.push_back ({ Event::valueChanged, index });
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        entries.push_back ({ Event::gestureBegin, index });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        entries.push_back ({ Event::gestureEnd, index });
    }

    // Other processor changes are ignored, so entries hold parameter notifications only.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** One begin, change, end triple per parameter, in the given order. */
    static std::vector<Entry> gesturesFor (std::initializer_list<const char*> ids)
    {
        std::vector<Entry> expected;

        for (const auto* id : ids)
        {
            // The index follows parameterIDs, which is host order. An unknown ID gives −1.
            const int index = indexOf (id);
            expected.push_back ({ Event::gestureBegin, index });
            expected.push_back ({ Event::valueChanged, index });
            expected.push_back ({ Event::gestureEnd, index });
        }

        return expected;
    }

    static int indexOf (const char* id)
    {
        for (size_t i = 0; i < parameterIDs.size(); ++i)
            if (juce::String (parameterIDs[i]) == id)
                return static_cast<int> (i);

        return -1;
    }

    std::vector<Entry> entries;
};

// Plain values per preset in the host's parameter order (bypass always comes back off).
//                                sync delay  div  rDelay rDiv  fb     mix    hp      lp        rate   depth  duck   char amount routing width outGain bypass
const float presetTable[5][18] {
    /* Studio Default */ { 1, 375.0f, 5, 500.0f, 7, 0.38f, 0.42f, 120.0f, 8000.0f, 0.35f, 0.24f, 0.32f, 1, 0.5f, 0, 1.0f, 0.0f, 0 },
    /* Clean Quarter */ { 1, 500.0f, 7, 750.0f, 8, 0.28f, 0.30f, 80.0f, 16000.0f, 0.20f, 0.05f, 0.15f, 0, 0.0f, 0, 1.0f, 0.0f, 0 },
    /* Tape Slap */ { 0, 110.0f, 7, 165.0f, 7, 0.18f, 0.28f, 140.0f, 6500.0f, 1.20f, 0.12f, 0.08f, 1, 0.65f, 0, 0.8f, 0.0f, 0 },
    /* Lo-Fi Drift */ { 1, 250.0f, 4, 375.0f, 5, 0.46f, 0.46f, 250.0f, 4800.0f, 0.55f, 0.38f, 0.22f, 2, 0.7f, 1, 1.25f, 0.0f, 0 },
    /* Ping-Pong Wash */ { 1, 750.0f, 8, 750.0f, 8, 0.64f, 0.52f, 180.0f, 7200.0f, 0.18f, 0.18f, 0.45f, 1, 0.45f, 2, 1.4f, 0.0f, 0 },
};

// The names are in program index order and match the rows of presetTable.
const char* const presetNames[] { "Studio Default", "Clean Quarter", "Tape Slap", "Lo-Fi Drift", "Ping-Pong Wash" };

/** Parks every parameter near one end of its travel, away from the presets, with bypass on. */
void scrambleParameters (VelmorDelayAudioProcessor& processor, float normalisedValue)
{
    // Choice and bool parameters snap the normalised value to their nearest step.
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (normalisedValue);

    // Bypass ends up on, so a preset switching it off is visible.
    processor.parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);
}

//==============================================================================
std::atomic<std::int64_t> fakeNanoseconds { 0 };

std::int64_t readFakeClock()
{
    return fakeNanoseconds.load();
}

std::int64_t nanosecondsFrom (double milliseconds)
{
    // Milliseconds are rounded to whole nanoseconds: 523.46 ms gives 523460000 ns, and 79.999999
    // ms gives 79999999 ns, one nanosecond under 80 ms.
    return static_cast<std::int64_t> (std::llround (milliseconds * 1.0e6));
}

class TapTempoTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        // Ten seconds in, as a steady clock never starts at zero.
        fakeNanoseconds = nanosecondsFrom (10000.0);
        // Only the fixture's processor gets the fake clock here. Tests that build their own
        // instance install it themselves.
        processor.setTapClock (readFakeClock);
    }

    void TearDown() override
    {
        processor.setTapClock (nullptr);
    }

    void tapAfter (VelmorDelayAudioProcessor& target, double milliseconds)
    {
        // The clock is advanced before tapping, so the interval the processor measures from the
        // previous tap is exactly milliseconds.
        fakeNanoseconds += nanosecondsFrom (milliseconds);
        target.tapTempo();
    }

    void tapAfter (double milliseconds)
    {
        tapAfter (processor, milliseconds);
    }
};
} // namespace

//==============================================================================
TEST_F (ProcessorTest, OffersTheFiveFactoryPresetsAsPrograms)
{
    ASSERT_EQ (processor.getNumPrograms(), 5);
    // A fresh instance starts on program 0, Studio Default.
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    const auto names = processor.getFactoryPresetNames();
    ASSERT_EQ (names.size(), 5);

    for (int index = 0; index < 5; ++index)
    {
        EXPECT_EQ (names[index], presetNames[index]);
        EXPECT_EQ (processor.getProgramName (index), presetNames[index]);
    }

    // Any index outside 0–4, including the int extremes, gives an empty name rather than failing.
    for (const int outside : { -1, 5, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        EXPECT_TRUE (processor.getProgramName (outside).isEmpty()) << "program " << outside;

    // Renaming is ignored: the factory names stay fixed.
    processor.changeProgramName (1, "My Own Quarter");
    EXPECT_EQ (processor.getProgramName (1), "Clean Quarter");
}

TEST_F (ProcessorTest, EachPresetSetsEveryParameterOfItsRowAndSwitchesBypassOff)
{
    // Both entry points must set the same values and the same current program.
    const std::function<void (int)> entryPoints[] {
        [this] (int index) { processor.applyFactoryPreset (index); },
        [this] (int index) { processor.setCurrentProgram (index); },
    };

    for (const auto& apply : entryPoints)
    {
        for (int preset = 0; preset < 5; ++preset)
        {
            // Alternating 0.93 and 0.07 parks each parameter far from its preset value on one side
            // or the other, so a parameter the preset skipped would show up.
            scrambleParameters (processor, preset % 2 == 0 ? 0.93f : 0.07f);
            ASSERT_EQ (raw ("bypass"), 1.0f);

            apply (preset);

            EXPECT_EQ (processor.getCurrentProgram(), preset);

            for (size_t i = 0; i < parameterIDs.size(); ++i)
            {
                const float expected = presetTable[preset][i];
                // The tolerance is relative for large values: 16000 Hz allows 1.6.
                EXPECT_NEAR (raw (parameterIDs[i]), expected, 1.0e-4f * std::max (1.0f, expected))
                    << presetNames[preset] << ": " << parameterIDs[i];
            }
        }
    }
}

TEST_F (ProcessorTest, StudioDefaultIsTheParameterDefaults)
{
    // Preset 0 must land on every parameter's default in normalised terms.
    scrambleParameters (processor, 0.93f);
    processor.applyFactoryPreset (0);

    for (auto* p : processor.getParameters())
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-5f) << p->getName (100);
}

TEST_F (ProcessorTest, PresetIndexOutsideTheListChangesNothing)
{
    processor.applyFactoryPreset (3);
    setPlain ("feedback", 0.9f);
    const auto before = rawValues();
    const auto delayBefore = processor.getCurrentDelayMilliseconds();

    ChangeRecorder recorder;
    processor.addListener (&recorder);

    // Neither entry point may notify, change a value, move the current program off 3 or alter the
    // delay the processor reports.
    for (const int outside : { -1, 5, 100, std::numeric_limits<int>::min() })
    {
        processor.applyFactoryPreset (outside);
        processor.setCurrentProgram (outside);
    }

    processor.removeListener (&recorder);

    EXPECT_TRUE (recorder.entries.empty());
    EXPECT_EQ (rawValues(), before);
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_EQ (processor.getCurrentDelayMilliseconds(), delayBefore);
}

TEST_F (ProcessorTest, ApplyingAPresetIsOneGesturePerParameterInPresetOrder)
{
    ChangeRecorder recorder;
    processor.addListener (&recorder);

    // Preset 2 is applied twice. The second pass changes no values, yet the same 54 entries (18 ×
    // 3) are expected.
    for (const int preset : { 2, 2, 0 }) // unchanged values are written again all the same
    {
        recorder.entries.clear();
        processor.applyFactoryPreset (preset);

        // The preset order is not host order: bypass comes sixteenth, and rightDelayMs and
        // rightDivision come last.
        EXPECT_EQ (recorder.entries,
                   ChangeRecorder::gesturesFor ({ "sync", "delayMs", "division", "feedback", "mix", "highPass",
                                                  "lowPass", "modRate", "modDepth", "duck", "character",
                                                  "characterAmount", "routing", "width", "outputGain", "bypass",
                                                  "rightDelayMs", "rightDivision" }))
            << presetNames[preset];
    }

    processor.removeListener (&recorder);
}

// No block is processed: the delay times must update inside applyFactoryPreset, from the tempo the
// play head gave before prepareToPlay. At 90 BPM a quarter is 60000 / 90 ≈ 666.667 ms, and 1/4 D
// is 1.5 times that, 1000 ms.
TEST_F (ProcessorTest, PresetDelayTimesShowAtOnceAtTheLastHostTempo)
{
    const struct
    {
        const char* what;
        double hostBpm;
        int preset;
        double expectedMs, expectedRightMs;
    } cases[] {
        { "Clean Quarter at 120 BPM: 1/4 and 1/4 D", 120.0, 1, 500.0, 750.0 },
        { "Tape Slap runs free at any tempo", 120.0, 2, 110.0, 165.0 },
        { "Lo-Fi Drift at 120 BPM: 1/8 and 1/8 D", 120.0, 3, 250.0, 375.0 },
        { "Ping-Pong Wash at 120 BPM: 1/4 D on both", 120.0, 4, 750.0, 750.0 },
        { "Clean Quarter at 90 BPM", 90.0, 1, 60000.0 / 90.0, 90000.0 / 90.0 },
        { "Tape Slap at 90 BPM", 90.0, 2, 110.0, 165.0 },
    };

    for (const auto& c : cases)
    {
        VelmorDelayAudioProcessor fresh;
        TestPlayHead playHead;
        playHead.bpm = c.hostBpm;
        fresh.setPlayHead (&playHead);
        fresh.setRateAndBufferSizeDetails (48000.0, 512);
        fresh.prepareToPlay (48000.0, 512);

        fresh.applyFactoryPreset (c.preset);

        EXPECT_NEAR (fresh.getCurrentDelayMilliseconds(), c.expectedMs, 1.0e-3) << c.what;
        EXPECT_NEAR (fresh.getCurrentRightDelayMilliseconds(), c.expectedRightMs, 1.0e-3) << c.what;
        // playHead is declared after fresh, so it is destroyed first. Detaching it here keeps
        // fresh from holding a dangling pointer during its own destruction.
        fresh.setPlayHead (nullptr);
    }
}

//==============================================================================
TEST_F (TapTempoTest, FirstTapChangesNothing)
{
    const auto before = rawValues();
    ChangeRecorder recorder;
    processor.addListener (&recorder);

    // A single tap only starts an interval, so nothing is notified or changed.
    tapAfter (0.0);

    processor.removeListener (&recorder);
    EXPECT_TRUE (recorder.entries.empty());
    EXPECT_EQ (rawValues(), before);
    EXPECT_EQ (processor.getCurrentDelayMilliseconds(), 375.0);
}

TEST_F (TapTempoTest, TwoTapsHalfASecondApartSetAFree500MsDelay)
{
    // Preset 3 has sync on, so a tap turning sync off is visible.
    processor.applyFactoryPreset (3); // Lo-Fi Drift: synced, Dual
    const auto before = rawValues();

    ChangeRecorder recorder;
    // The first tap happens before the recorder is attached, so only the second tap's gestures are
    // recorded: sync first, then delayMs.
    tapAfter (0.0);
    processor.addListener (&recorder);
    tapAfter (500.0);
    processor.removeListener (&recorder);

    EXPECT_EQ (recorder.entries, ChangeRecorder::gesturesFor ({ "sync", "delayMs" }));
    EXPECT_EQ (raw ("sync"), 0.0f);
    EXPECT_NEAR (raw ("delayMs"), 500.0f, 1.0e-3f);
    EXPECT_EQ (processor.getCurrentDelayMilliseconds(), 500.0);

    // A tap sets the main time only.
    for (const char* untouched : { "division", "rightDelayMs", "rightDivision", "routing", "feedback" })
        EXPECT_EQ (raw (untouched), before.at (untouched)) << untouched;

    EXPECT_EQ (processor.getCurrentProgram(), 3);
    // 60000 / 500 ms gives 120 BPM.
    EXPECT_EQ (processor.getTempoBpm(), 120.0);
}

// Both limits are inclusive. A clock that did not move or went backwards gives no tempo.
TEST_F (TapTempoTest, OnlyIntervalsFrom80MsTo2SecondsAreATempo)
{
    const struct
    {
        const char* what;
        double intervalMs;
        bool accepted;
    } cases[] {
        { "79 ms", 79.0, false },
        { "one nanosecond under 80 ms", 79.999999, false },
        { "exactly 80 ms", 80.0, true },
        { "exactly 2000 ms", 2000.0, true },
        { "one nanosecond over 2000 ms", 2000.000001, false },
        { "2500 ms", 2500.0, false },
        { "a clock that did not advance", 0.0, false },
        { "a clock that went back 5 ms", -5.0, false },
    };

    for (const auto& c : cases)
    {
        VelmorDelayAudioProcessor fresh;
        fresh.setTapClock (readFakeClock);
        const float delayBefore = fresh.parameters.getRawParameterValue ("delayMs")->load();

        // A fresh instance has no earlier tap, so this tap only starts the pair. The global clock
        // keeps rising across cases, and only the difference between taps counts.
        tapAfter (fresh, 1000.0);
        tapAfter (fresh, c.intervalMs);

        const auto expectedDelay = c.accepted ? static_cast<float> (c.intervalMs) : delayBefore;
        EXPECT_NEAR (fresh.parameters.getRawParameterValue ("delayMs")->load(), expectedDelay, 1.0e-3f) << c.what;
        EXPECT_EQ (fresh.parameters.getRawParameterValue ("sync")->load(), c.accepted ? 0.0f : 1.0f) << c.what;
        // A rejected pair leaves sync on and the default 375 ms, the Studio Default value checked
        // in the layout test.
        EXPECT_NEAR (fresh.getCurrentDelayMilliseconds(), c.accepted ? c.intervalMs : 375.0, 1.0e-3) << c.what;
    }
}

TEST_F (TapTempoTest, AStrayTapStillStartsTheNextPair)
{
    tapAfter (0.0);
    // The 2500 ms interval is rejected, but that tap becomes the start of the next pair, so the
    // tap 400 ms later is accepted.
    tapAfter (2500.0);
    EXPECT_EQ (raw ("sync"), 1.0f) << "the 2.5 s tap is ignored";

    tapAfter (400.0);
    EXPECT_EQ (raw ("sync"), 0.0f);
    EXPECT_NEAR (raw ("delayMs"), 400.0f, 1.0e-3f);
    EXPECT_EQ (processor.getCurrentDelayMilliseconds(), 400.0);
}

TEST_F (TapTempoTest, ShowsTheUnroundedIntervalUntilTheNextBlock)
{
    prepare();

    tapAfter (0.0);
    tapAfter (523.46);

    // The raw value snaps to the 0.1 ms step: 523.46 becomes 523.5. The reported delay keeps the
    // exact 523.46 until a block reads the parameter.
    EXPECT_NEAR (raw ("delayMs"), 523.5f, 1.0e-3f) << "the knob snaps to its 0.1 ms step";
    EXPECT_NEAR (processor.getCurrentDelayMilliseconds(), 523.46, 1.0e-4);

    processSamples (64);
    EXPECT_NEAR (processor.getCurrentDelayMilliseconds(), 523.5, 1.0e-3);
}

TEST_F (TapTempoTest, InDualRoutingATapAlsoFreesTheRightChannel)
{
    prepare();
    // In dual routing with sync on, rightDivision 7 (1/4) sets the right time, and rightDelayMs is
    // set to 800 so the fallback is distinguishable.
    setPlain ({ { "routing", static_cast<float> (velmor::Routing::dual) }, { "sync", 1.0f }, { "rightDivision", 7.0f }, { "rightDelayMs", 800.0f } });
    processSamples (64);
    ASSERT_EQ (processor.getCurrentRightDelayMilliseconds(), 500.0) << "1/4 at 120 BPM";

    tapAfter (0.0);
    // This 300 ms pair turns sync off for both channels.
    tapAfter (300.0);
    processSamples (64);

    // Sync is one switch for both channels, so the right channel falls back to its own free time.
    EXPECT_NEAR (processor.getCurrentDelayMilliseconds(), 300.0, 1.0e-3);
    EXPECT_NEAR (processor.getCurrentRightDelayMilliseconds(), 800.0, 1.0e-3);
    // The tap never writes rightDelayMs: the right channel's 800 ms is its own stored time.
    EXPECT_NEAR (raw ("rightDelayMs"), 800.0f, 1.0e-3f);
}
