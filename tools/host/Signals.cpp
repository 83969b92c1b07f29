/*
 * Builds the test signal that a render or timing run feeds a plug-in, and writes rendered buffers
 * to WAV files. makeSignal works out the silent tail length first. For a file signal it reads the
 * whole file with readWav and copies its channels into a cleared buffer. For the other kinds it
 * sizes a cleared buffer of signal frames plus tail, and fill writes only the signal frames, so
 * the tail stays zero. Every failure is reported by throwing HostError.
 */
#include "Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <limits>

namespace velmor::host
{

namespace
{
    int framesFor (double seconds, double sampleRate)
    {
        const auto frames = std::llround (seconds * sampleRate);

        // Signal and tail are each capped at half of int's maximum, so their sum in makeSignal
        // still fits an int. For example, 2 s at 48000 Hz gives 96000 frames, well under the cap.
        if (frames > std::numeric_limits<int>::max() / 2)
            throw HostError ("the signal is too long");

        return static_cast<int> (frames);
    }

    juce::AudioBuffer<float> readWav (const juce::File& file, double sampleRate)
    {
        if (! file.existsAsFile())
            throw HostError ("no input file '" + file.getFullPathName().toStdString() + "'");

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
            throw HostError ("cannot read '" + file.getFullPathName().toStdString() + "' as audio");

        // This is the same half-of-int cap as framesFor, so the file length plus the tail cannot
        // overflow the buffer size.
        if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
            throw HostError ("'" + file.getFullPathName().toStdString() + "' is too long");

        // A rate mismatch only warns and is not resampled, so the samples play at the host's rate
        // exactly as stored.
        if (! juce::approximatelyEqual (reader->sampleRate, sampleRate))
            std::cerr << "velmor_host: warning: '" << file.getFileName() << "' is at " << reader->sampleRate
                      << " Hz and is played unchanged at " << sampleRate << " Hz" << std::endl;

        juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        // Reads every sample of the file, from its first frame, into the buffer sized from the
        // reader's own channel and length counts.
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    void fill (juce::AudioBuffer<float>& buffer, const SignalOptions& signal, double sampleRate, int numFrames)
    {
        switch (signal.kind)
        {
            case SignalKind::impulse:
                // Only frame 0 of each channel is written; every later frame keeps the zero set by
                // buffer.clear() in makeSignal. The default height of 1.0 differs from the 0.5
                // default of sine and noise.
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    buffer.setSample (channel, 0, signal.amplitude.value_or (1.0f));
                break;

            case SignalKind::sine:
            {
                const auto amplitude = static_cast<double> (signal.amplitude.value_or (0.5f));
                // The phase advance per frame, in radians. At 1000 Hz and 48000 Hz it is about
                // 0.1309, so one cycle takes 48 frames.
                const auto step = juce::MathConstants<double>::twoPi * signal.frequency / sampleRate;

                for (int frame = 0; frame < numFrames; ++frame)
                {
                    // Phase is computed from the frame index rather than summed frame by frame, so
                    // rounding does not build up over a long signal. Every channel gets the same
                    // value.
                    const auto value = static_cast<float> (amplitude * std::sin (step * frame));

                    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                        buffer.setSample (channel, frame, value);
                }
                break;
            }

            case SignalKind::noise:
            {
                // Each channel draws its own values, so stereo noise is not a mono signal twice.
                juce::Random random (signal.seed);
                // nextFloat gives [0, 1), so each sample lies in [-amplitude, amplitude). Because
                // the generator is seeded from signal.seed, the same seed always yields the same
                // noise.
                const auto amplitude = signal.amplitude.value_or (0.5f);

                for (int frame = 0; frame < numFrames; ++frame)
                    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                        buffer.setSample (channel, frame, amplitude * (2.0f * random.nextFloat() - 1.0f));
                break;
            }

            // Silence is already in the cleared buffer. File signals never reach fill, because
            // makeSignal returns early for them.
            case SignalKind::silence:
            case SignalKind::file:
                break;
        }
    }
} // namespace

juce::AudioBuffer<float> makeSignal (const SignalOptions& signal, double sampleRate, int numChannels, double defaultSeconds)
{
    // The tail is computed before the branch, so it is added after file input and generated input
    // alike.
    const auto tailFrames = framesFor (signal.tailSeconds, sampleRate);

    if (signal.kind == SignalKind::file)
    {
        const auto source = readWav (signal.inputFile, sampleRate);
        juce::AudioBuffer<float> buffer (numChannels, source.getNumSamples() + tailFrames);
        buffer.clear();

        // std::min maps each output channel to a source channel. A mono file fills both channels
        // of a stereo plug-in from channel 0, and a 4-channel file feeding 2 inputs uses only its
        // first two. A file with no channels leaves the buffer silent.
        for (int channel = 0; channel < numChannels && source.getNumChannels() > 0; ++channel)
            buffer.copyFrom (channel, 0, source, std::min (channel, source.getNumChannels() - 1), 0, source.getNumSamples());

        return buffer;
    }

    // An explicit sample count takes precedence over seconds, and seconds falls back to
    // defaultSeconds.
    const auto signalFrames = signal.samples.has_value() ? static_cast<int> (*signal.samples)
                                                         : framesFor (signal.seconds.value_or (defaultSeconds), sampleRate);

    juce::AudioBuffer<float> buffer (numChannels, signalFrames + tailFrames);
    buffer.clear();
    // Only the first signalFrames frames are filled, so the tail frames after them stay silent.
    fill (buffer, signal, sampleRate, signalFrames);
    return buffer;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // The old file is removed first because a JUCE FileOutputStream opened on an existing file
    // writes after its end.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        throw HostError ("cannot write '" + file.getFullPathName().toStdString() + "'");

    juce::WavAudioFormat wav;
    // 32 bits per sample with JUCE's WAV writer produces float samples, so values above 1.0 are
    // not clipped.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                          static_cast<unsigned int> (buffer.getNumChannels()),
                                                                          32, {}, 0));

    if (writer == nullptr)
        throw HostError ("cannot write a " + std::to_string (buffer.getNumChannels()) + "-channel WAV file");

    // The stream is handed over only once the writer exists. If creation fails, the unique_ptr
    // still owns the stream and frees it.
    stream.release(); // the writer owns it now

    // When the writer is destroyed at scope end, it finishes the WAV header and closes the stream.
    if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
        throw HostError ("writing '" + file.getFullPathName().toStdString() + "' failed");
}

} // namespace velmor::host
