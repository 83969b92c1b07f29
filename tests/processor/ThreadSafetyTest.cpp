#include "ProcessorFixture.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

using velmor::test::everyParameterIsInRange;
using velmor::test::makeStateBlock;
using velmor::test::makeStateXml;
using velmor::test::ProcessorTest;
using velmor::test::TestPlayHead;

// The audio thread runs blocks while this thread does everything a host's message thread and
// the editor may do meanwhile. Run under ThreadSanitizer (the tsan preset), this is the proof
// that the two threads share nothing without synchronisation; on its own it checks that the
// blocks stay finite and the parameters valid whatever the interleaving.
TEST_F (ProcessorTest, MessageThreadWorkDuringBlocksIsRaceFree)
{
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setTapClock (velmor::test::readHandTapClock);
    prepare (48000.0, 256);

    constexpr int controlIterations = 1500;
    constexpr int minimumBlocks = 200;
    constexpr int maximumBlocks = 200000;

    std::atomic<bool> controlFinished { false };
    std::atomic<int> blocksRun { 0 };
    std::atomic<bool> audioStayedFinite { true };

    std::thread audioThread ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (0xa0d10);

        for (int block = 0; block < maximumBlocks; ++block)
        {
            if (block >= minimumBlocks && controlFinished.load())
                break;

            const int numSamples = 1 + random.nextInt (256);
            buffer.setSize (2, numSamples, false, false, true);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);

            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        audioStayedFinite = false;

            // Hosts may ask for the tail from their audio thread too.
            if (! std::isfinite (processor.getTailLengthSeconds()))
                audioStayedFinite = false;

            ++blocksRun;
        }
    });

    const auto otherState = makeStateBlock (makeStateXml ({ { "sync", "0" }, { "delayMs", "1234" }, { "routing", "1" } },
                                                          { { "factoryPreset", "3" } }));
    juce::Random random (0xc0de);
    double readBack = 0.0;

    for (int i = 0; i < controlIterations; ++i)
    {
        switch (i % 8)
        {
            case 0:
                processor.applyFactoryPreset (random.nextInt (5));
                break;
            case 1:
                velmor::test::handTapClockNanoseconds += 80000000 + random.nextInt (1900) * 1000000;
                processor.tapTempo();
                break;
            case 2:
                processor.getParameters()[random.nextInt (18)]->setValueNotifyingHost (random.nextFloat());
                break;
            case 3:
                restoreState (saveState());
                break;
            case 4:
                restoreState (otherState);
                break;
            case 5:
                playHead.bpm = 40.0 + random.nextInt (200);
                break;
            case 6:
                processor.setCurrentProgram (random.nextInt (5));
                break;
            default:
            {
                // What the editor's timer reads.
                readBack += processor.getCurrentDelayMilliseconds() + processor.getCurrentRightDelayMilliseconds()
                            + processor.getTempoBpm() + processor.getTailLengthSeconds()
                            + processor.inputMeterLeft.load() + processor.inputMeterRight.load()
                            + processor.outputMeterLeft.load() + processor.outputMeterRight.load();
                break;
            }
        }
    }

    controlFinished = true;
    audioThread.join();

    EXPECT_GE (blocksRun.load(), minimumBlocks);
    EXPECT_TRUE (audioStayedFinite.load());
    EXPECT_TRUE (std::isfinite (readBack));
    EXPECT_TRUE (everyParameterIsInRange (processor));

    processor.setPlayHead (nullptr);
    processor.setTapClock (nullptr);
}
