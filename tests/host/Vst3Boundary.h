#pragma once

// The plug-in as a host meets it: the built VST3 bundle, loaded in-process through JUCE's own
// VST3 hosting, with direct access to the plug-in's IComponent for the calls a host makes with
// raw state streams. Nothing of the product code is linked; everything goes through the bundle.

#include <juce_audio_processors/juce_audio_processors.h>

#ifndef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
 #define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#endif

// The SDK's implementation files are already compiled into juce_audio_processors (the test
// links it with VST3 hosting on), so only the declarations are wanted here.
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace velmor::host::test
{

/** A state stream as a host might hand one over.

    Some hosts give the plug-in a stream that knows its size (ISizeableStream), others only a
    bare IBStream; some deliver everything in one read, others a few bytes at a time. JUCE's
    VST3 client reads the two kinds along different paths, so both are worth driving.
*/
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")

class HostStateStream final : public Steinberg::IBStream
    , public Steinberg::ISizeableStream
{
public:
    HostStateStream (const void* data, size_t size, bool knowsItsSize, int largestRead) :
        bytes (data, size),
        sizeable (knowsItsSize),
        maxRead (juce::jmax (1, largestRead))
    {
    }

    // Lives on the stack: the plug-in may add and release references, never the last one.
    Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32> (++refCount); }
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32> (--refCount); }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        using namespace Steinberg;

        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }

        if (sizeable && FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
        {
            addRef();
            *obj = static_cast<ISizeableStream*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        const auto available = static_cast<std::int64_t> (bytes.getSize()) - position;
        const auto wanted = static_cast<std::int64_t> (juce::jmin (numBytes, maxRead));
        const auto count = static_cast<Steinberg::int32> (juce::jlimit (std::int64_t { 0 }, available, wanted));

        if (count > 0)
            std::memcpy (buffer, juce::addBytesToPointer (bytes.getData(), position), static_cast<size_t> (count));

        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = count;

        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;

        return Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        std::int64_t target = pos;

        if (mode == kIBSeekCur)
            target += position;
        else if (mode == kIBSeekEnd)
            target += static_cast<std::int64_t> (bytes.getSize());

        if (target < 0 || target > static_cast<std::int64_t> (bytes.getSize()))
            return Steinberg::kResultFalse;

        position = target;

        if (result != nullptr)
            *result = position;

        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos == nullptr)
            return Steinberg::kInvalidArgument;

        *pos = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
    {
        size = static_cast<Steinberg::int64> (bytes.getSize());
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64) override
    {
        return Steinberg::kResultFalse;
    }

    int getReferenceCount() const noexcept { return refCount; }

private:
    juce::MemoryBlock bytes;
    std::int64_t position = 0;
    bool sizeable;
    int maxRead;
    std::atomic<int> refCount { 1 };
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

//==============================================================================
/** One instance of the bundle, prepared for stereo processing at 48 kHz.

    Two ways in for a saved state:
    - setComponentState(): IComponent::setState with a stream of the test's choosing, the call a
      host makes with the exact bytes it once got from getState;
    - setStateThroughHost(): JUCE's hosting path, which hands the same bytes to
      IComponent::setState and then to IEditController::setComponentState, and re-reads every
      parameter through IEditController::getParamNormalized.
*/
class HostedVst3Plugin
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 64;

    explicit HostedVst3Plugin (juce::VST3PluginFormat& format)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, VELMOR_VST3_BUNDLE);

        if (types.isEmpty())
        {
            loadError = "no plug-in found in " + juce::String (VELMOR_VST3_BUNDLE);
            return;
        }

        instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, loadError);

        if (instance == nullptr)
            return;

        struct ComponentFinder final : public juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* found = nullptr;
        };

        ComponentFinder finder;
        instance->getExtensions (finder);
        component = finder.found;

        if (component == nullptr)
        {
            loadError = "the hosted instance exposes no IComponent";
            instance.reset();
            return;
        }

        instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
    }

    ~HostedVst3Plugin()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    bool isLoaded() const noexcept { return instance != nullptr; }
    const juce::String& getLoadError() const noexcept { return loadError; }
    juce::AudioPluginInstance& getInstance() const noexcept { return *instance; }

    /** The bytes a host stores for this instance: IComponent::getState, JUCE's trailer included. */
    bool getComponentState (juce::MemoryBlock& destination) const
    {
        Steinberg::MemoryStream stream;

        if (component->getState (&stream) != Steinberg::kResultOk)
            return false;

        destination.replaceAll (stream.getData(), static_cast<size_t> (stream.getSize()));
        return true;
    }

    struct Delivery
    {
        Steinberg::tresult result;
        int referencesLeft; // the host's own reference is the only one that may remain
    };

    Delivery setComponentState (const juce::MemoryBlock& state, bool knowsItsSize, int largestRead) const
    {
        HostStateStream stream (state.getData(), state.getSize(), knowsItsSize, largestRead);
        const auto result = component->setState (&stream);
        return { result, stream.getReferenceCount() };
    }

    /** Wraps the bytes the way JUCE's host saves a VST3 instance, and restores that. */
    void setStateThroughHost (const juce::MemoryBlock& componentState) const
    {
        juce::XmlElement hostState ("VST3PluginState");
        hostState.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (hostState, wrapped);
        instance->setStateInformation (wrapped.getData(), static_cast<int> (wrapped.getSize()));
    }

    /** The host's own save and reload: brings the controller and the host's parameter cache
        in line with the component after the component alone was given a state. */
    void reloadThroughHost() const
    {
        juce::MemoryBlock hostState;
        instance->getStateInformation (hostState);
        instance->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
    }

    /** Renders one block of a fixed noise burst; false if any output sample is not finite. */
    bool renderBlockIsFinite()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.5f * noise.nextFloat() - 0.25f);

        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;

        return true;
    }

private:
    juce::String loadError;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    Steinberg::Vst::IComponent* component = nullptr;
    juce::Random noise { 0x5eed };
};

} // namespace velmor::host::test
