#pragma once

#include "DelayEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

/** The host-facing side of the delay: buses, the 18 parameters, tempo sync, tap tempo, meters,
    factory presets and saved state. It turns the parameters into engine settings once per block
    and knows nothing of the editor. */
class VelmorDelayAudioProcessor : public juce::AudioProcessor
{
public:
    VelmorDelayAudioProcessor();
    ~VelmorDelayAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::StringArray getFactoryPresetNames() const;
    void applyFactoryPreset (int index);
    void tapTempo();

    double getCurrentDelayMilliseconds() const;
    double getCurrentRightDelayMilliseconds() const;
    double getTempoBpm() const;

    /** Where tapTempo reads the time, in nanoseconds of a monotonic clock. Tests swap in their
        own clock; the product always uses the steady clock. */
    using TapClock = std::int64_t (*)();
    void setTapClock (TapClock newClock) noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;

    std::atomic<float> inputMeterLeft { -100.0f };
    std::atomic<float> inputMeterRight { -100.0f };
    std::atomic<float> outputMeterLeft { -100.0f };
    std::atomic<float> outputMeterRight { -100.0f };

private:
    void readHostTempo();
    velmor::DelaySettings makeDelaySettings (double bpm) const;
    double calculateDelayMilliseconds (double bpm) const;
    double calculateRightDelayMilliseconds (double bpm) const;
    double calculateSyncedOrFreeMilliseconds (double bpm, const std::atomic<float>* division,
                                              const std::atomic<float>* freeTime) const;
    void updateMeter (std::atomic<float>& meter, float peak, int numSamples) const;
    void resetMeters();
    void setParameterPlainValue (const char* parameterID, float plainValue);

    std::atomic<float>* syncValue = nullptr;
    std::atomic<float>* delayMsValue = nullptr;
    std::atomic<float>* divisionValue = nullptr;
    std::atomic<float>* rightDelayMsValue = nullptr;
    std::atomic<float>* rightDivisionValue = nullptr;
    std::atomic<float>* feedbackValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* highPassValue = nullptr;
    std::atomic<float>* lowPassValue = nullptr;
    std::atomic<float>* modRateValue = nullptr;
    std::atomic<float>* modDepthValue = nullptr;
    std::atomic<float>* duckValue = nullptr;
    std::atomic<float>* characterValue = nullptr;
    std::atomic<float>* characterAmountValue = nullptr;
    std::atomic<float>* routingValue = nullptr;
    std::atomic<float>* widthValue = nullptr;
    std::atomic<float>* outputGainValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;

    velmor::DelayEngine engine;

    // Written by the audio thread every block and by the message thread on prepare, presets,
    // taps and state restores; the last writer wins, but no access may tear.
    std::atomic<double> currentDelayMilliseconds { 375.0 };
    std::atomic<double> currentRightDelayMilliseconds { 500.0 };
    std::atomic<double> tempoBpm { 120.0 };
    int currentProgram = 0;
    std::atomic<std::int64_t> lastTapTime { 0 };
    TapClock tapClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorDelayAudioProcessor)
};
