/*
 * Checks that the processor's audio callback never calls the heap, whatever changed since the
 * previous block. The first test is a control: it confirms that countHeapCalls sees allocations
 * made by prepare and saveState, and by a buffer resize when VELMOR_COUNTS_MALLOC is set, so a
 * later zero means something. The second test runs nine kinds of change in a fixed rotation across
 * stereo and then mono layouts. Block sizes are random, and some blocks are empty. Only the
 * processBlock call is counted, and the first case that allocates is recorded for the failure
 * message. A final synced block then confirms that the counted path really computed a tempo-based
 * delay time.
 */
#include "HeapCallCounter.h"
#include "ProcessorFixture.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

using velmor::test::makeStateBlock;
using velmor::test::makeStateXml;
using velmor::test::ProcessorTest;
using velmor::test::TestPlayHead;

TEST_F (ProcessorTest, HeapCounterSeesTheProcessorsOwnAllocations)
{
    // Without these controls a broken counter would let the real test pass vacuously.
    EXPECT_GT (countHeapCalls ([this] { prepare (48000.0, 512); }), 0u) << "prepare sizes the delay lines";
    EXPECT_GT (countHeapCalls ([this] { saveState(); }), 0u) << "saving builds XML";

#if VELMOR_COUNTS_MALLOC
    juce::AudioBuffer<float> buffer;
    // The buffer gets its memory through malloc, so this check runs only in builds where the macro
    // says malloc calls are counted.
    EXPECT_GT (countHeapCalls ([&] { buffer.setSize (2, 256); }), 0u) << "a buffer takes its memory with malloc";
#endif
}

TEST_F (ProcessorTest, ProcessBlockNeverTouchesTheHeapWhateverChangesBetweenBlocks)
{
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    // Case 7 advances the test-owned clock by a fixed amount before each tap, so tap tempo never
    // reads real time.
    processor.setTapClock (velmor::test::readHandTapClock);

    // Everything the loop needs is built here, before any counting starts.
    const auto otherState = makeStateBlock (makeStateXml ({ { "sync", "0" }, { "delayMs", "1999" }, { "routing", "2" } }));
    // These cover the bounds and the invalid values the processor has to handle: the 20 and 999
    // limits, values outside them, zero and NaN.
    const double tempos[] { 120.0, 20.0, 999.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 1500.0, 61.7 };
    const char* const changeNames[] { "parameter", "preset", "bypass", "tempo", "no tempo", "sync", "state", "tap", "nothing" };
    constexpr int maximumBlockSize = 1024;
    juce::AudioBuffer<float> storage (2, maximumBlockSize);
    juce::MidiBuffer midi;
    // The reserve keeps addEvent from growing the buffer. A note is added before every block, so
    // processBlock always has MIDI to discard.
    midi.ensureSize (1024);
    // A fixed seed makes the sequence of changes and sizes repeat exactly, so the first offender
    // reported is the same on every run.
    juce::Random random (0xa110c);

    std::size_t totalCalls = 0;
    std::string firstOffender;
    int blocksCounted = 0;

    for (const auto& channels : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        prepare (48000.0, maximumBlockSize, channels);

        for (int step = 0; step < 600; ++step)
        {
            // With nine changes and 600 steps, each change runs at least 66 times per layout.
            const int change = step % static_cast<int> (std::size (changeNames));

            switch (change)
            {
                case 0:
                    // nextInt (18) picks one of the parameters at indices 0 to 17.
                    // setValueNotifyingHost takes a normalised value in 0 to 1.
                    processor.getParameters()[random.nextInt (18)]->setValueNotifyingHost (random.nextFloat());
                    break;
                case 1:
                    processor.applyFactoryPreset (random.nextInt (5));
                    break;
                case 2:
                    setPlain ("bypass", raw ("bypass") > 0.5f ? 0.0f : 1.0f);
                    break;
                case 3:
                    playHead.givesPosition = true;
                    playHead.bpm = tempos[random.nextInt (static_cast<int> (std::size (tempos)))];
                    break;
                case 4:
                    playHead.givesPosition = false;
                    break;
                case 5:
                    setPlain ("sync", raw ("sync") > 0.5f ? 0.0f : 1.0f);
                    break;
                case 6:
                    restoreState (otherState);
                    break;
                case 7:
                    velmor::test::handTapClockNanoseconds += 300000000;
                    processor.tapTempo();
                    break;
                default:
                    break;
            }

            // Steps 7, 57, 107 and so on give an empty block, 12 per layout. The first of them
            // follows a tap, because 7 % 9 is 7. Every other block holds 1 to 1024 samples.
            const int numSamples = step % 50 == 7 ? 0 : 1 + random.nextInt (maximumBlockSize);
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels.size(), numSamples);

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                for (int i = 0; i < numSamples; ++i)
                    block.setSample (channel, i, random.nextFloat() - 0.5f);

            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);

            // Filling the input and adding MIDI stay outside the lambda, so only the processor's
            // own work is counted.
            const auto calls = countHeapCalls ([&] { processor.processBlock (block, midi); });

            if (calls > 0 && firstOffender.empty())
                firstOffender = "after a " + std::string (changeNames[change]) + " change, in a " + std::to_string (numSamples)
                                + "-sample " + (channels.size() == 1 ? "mono" : "stereo") + " block";

            // Every call is summed, but only the first offender is named, because that is the case
            // worth reproducing.
            totalCalls += calls;
            ++blocksCounted;
        }
    }

    EXPECT_EQ (totalCalls, 0u) << "first heap call " << firstOffender << " (" << blocksCounted << " blocks counted)";

    // The counted call must really have run the whole block path, or the zero above proves nothing.
    playHead.givesPosition = true;
    playHead.bpm = 90.0;
    setPlain ({ { "sync", 1.0f }, { "division", 7.0f } });
    // The loop ended on the mono layout, so the final block has one channel to match the last
    // prepare.
    juce::AudioBuffer<float> last (storage.getArrayOfWritePointers(), 1, 64);
    EXPECT_EQ (countHeapCalls ([&] { processor.processBlock (last, midi); }), 0u);
    // Division 7 is a quarter note, and 60000 / 90 gives 666.67 ms.
    EXPECT_NEAR (processor.getCurrentDelayMilliseconds(), 60000.0 / 90.0, 1.0e-9) << "1/4 at 90 BPM";

    // Both hooks point at test-owned objects, and the play head is a local, so they are detached
    // before it goes out of scope.
    processor.setPlayHead (nullptr);
    processor.setTapClock (nullptr);
}
