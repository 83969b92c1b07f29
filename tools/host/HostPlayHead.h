#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace velmor::host
{

/** A transport that plays from the start at a fixed tempo in 4/4, moved on by the renderer
    after every block. Without a tempo it reports a stopped transport that knows no tempo. */
class HostPlayHead final : public juce::AudioPlayHead
{
public:
    HostPlayHead (std::optional<double> tempoBpm, double rate) :
        tempo (tempoBpm),
        sampleRate (rate)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds (static_cast<double> (samplePosition) / sampleRate);

        if (tempo.has_value())
        {
            const auto quarterNotes = static_cast<double> (samplePosition) / sampleRate * *tempo / 60.0;
            info.setBpm (*tempo);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setPpqPosition (quarterNotes);
            info.setPpqPositionOfLastBarStart (std::floor (quarterNotes / 4.0) * 4.0);
            info.setIsPlaying (true);
        }

        return info;
    }

    void advance (int numSamples) noexcept { samplePosition += numSamples; }

private:
    std::optional<double> tempo;
    double sampleRate;
    juce::int64 samplePosition = 0;
};

} // namespace velmor::host
