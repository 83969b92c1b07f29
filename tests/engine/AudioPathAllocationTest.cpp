#include "DelayEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <new>
#include <vector>

// This executable replaces the global allocation functions, which is why it is a test
// program of its own: every heap call made by a thread that has armed the counter is
// tallied, so the audio path can be shown to stay off the heap. std::vector growth,
// std::function captures, std::string and juce::String all end up in operator new.
// juce::HeapBlock (and with it AudioBuffer::setSize) calls std::malloc directly, so on
// glibc the malloc family is wrapped too. Frees are counted as well: releasing memory on
// the audio thread is just as unbounded as taking it.

namespace
{
// Thread-local, so only the thread under test is counted; trivially initialised, so
// it is usable from malloc before main().
thread_local bool countingArmed = false;
thread_local std::size_t heapCalls = 0;

void noteHeapCall() noexcept
{
    if (countingArmed)
        ++heapCalls;
}

class HeapCallScope
{
public:
    HeapCallScope() noexcept
        : callsBefore (heapCalls)
        , wasArmed (countingArmed)
    {
        countingArmed = true;
    }
    ~HeapCallScope() { countingArmed = wasArmed; }

    std::size_t getCount() const noexcept { return heapCalls - callsBefore; }

private:
    std::size_t callsBefore;
    bool wasArmed;
};

template <typename Function>
std::size_t countHeapCalls (Function&& function)
{
    HeapCallScope scope;
    function();
    return scope.getCount();
}

void* allocate (std::size_t size)
{
    noteHeapCall();

    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteHeapCall();
    void* memory = nullptr;

#if defined(_WIN32)
    memory = _aligned_malloc (size == 0 ? 1 : size, static_cast<std::size_t> (alignment));
#else
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));

    if (posix_memalign (&memory, align, size == 0 ? 1 : size) != 0)
        memory = nullptr;
#endif

    if (memory == nullptr)
        throw std::bad_alloc();

    return memory;
}

void release (void* memory) noexcept
{
    if (memory != nullptr)
        noteHeapCall();

    std::free (memory);
}

void releaseAligned (void* memory) noexcept
{
    if (memory != nullptr)
        noteHeapCall();

#if defined(_WIN32)
    _aligned_free (memory);
#else
    std::free (memory);
#endif
}
} // namespace

// The nothrow forms are left alone: by default they call these throwing forms.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void operator delete (void* memory) noexcept { release (memory); }
void operator delete[] (void* memory) noexcept { release (memory); }
void operator delete (void* memory, std::size_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { releaseAligned (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { releaseAligned (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { releaseAligned (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { releaseAligned (memory); }

// Sanitiser runtimes bring their own malloc, which must not be shadowed.
#if defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define VELMOR_SANITISED_BUILD 1
    #endif
#endif

#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) && ! defined(VELMOR_SANITISED_BUILD)
    #define VELMOR_COUNTS_MALLOC 1

// glibc lets a program supply its own malloc, free, calloc and realloc; these forward to
// glibc's allocator, so memory from its other entry points may still be freed here. The
// operator new above lands here as well and is then counted twice, which does not matter
// to a test that only asks "none" or "some".
extern "C"
{
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void __libc_free (void*) noexcept;

    void* malloc (std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_realloc (memory, size);
    }

    void free (void* memory) noexcept
    {
        if (memory != nullptr)
            noteHeapCall();

        __libc_free (memory);
    }
}
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 4096;

/** Every character and routing (plus values outside both enumerations), with and without
    bypass and modulation, followed by each continuous field pushed to its bounds, far past
    them and to non-finite values. Delay times jump between entries so the glide keeps moving.
*/
std::vector<velmor::DelaySettings> makeSettingsSweep()
{
    std::vector<velmor::DelaySettings> sweep;

    for (int character : { 0, 1, 2, 3 })
        for (int routing : { 0, 1, 2, -1 })
            for (bool bypass : { false, true })
            {
                velmor::DelaySettings settings;
                settings.character = character;
                settings.routing = routing;
                settings.bypass = bypass;
                settings.modDepth = (character + routing) % 2 == 0 ? 0.0f : 0.8f;
                settings.feedback = bypass ? 1.0f : 0.9f;
                settings.delayMs = 1.0 + 997.0 * character + 31.0 * routing;
                settings.rightDelayMs = 16000.0 - 113.0 * character;
                sweep.push_back (settings);
            }

    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    for (auto field : { &velmor::DelaySettings::feedback, &velmor::DelaySettings::mix,
                        &velmor::DelaySettings::highPass, &velmor::DelaySettings::lowPass,
                        &velmor::DelaySettings::modRate, &velmor::DelaySettings::modDepth,
                        &velmor::DelaySettings::duck, &velmor::DelaySettings::characterAmount,
                        &velmor::DelaySettings::width, &velmor::DelaySettings::outputGain })
    {
        for (float value : { 0.0f, 1.0f, 0.9995f, -1.0e6f, 1.0e6f, inf, -inf, nan })
        {
            velmor::DelaySettings settings;
            settings.character = static_cast<int> (sweep.size() % 3);
            settings.routing = static_cast<int> ((sweep.size() / 3) % 3);
            settings.*field = value;
            sweep.push_back (settings);
        }
    }

    for (auto field : { &velmor::DelaySettings::delayMs, &velmor::DelaySettings::rightDelayMs })
    {
        for (double value : { 0.0, 16000.0, 1.0e12, -1.0, static_cast<double> (inf), static_cast<double> (nan) })
        {
            velmor::DelaySettings settings;
            settings.routing = 1;
            settings.modDepth = 1.0f;
            settings.*field = value;
            sweep.push_back (settings);
        }
    }

    return sweep;
}

/** Edge sizes first (including an empty block), then sizes spread over the whole range. */
std::vector<int> makeBlockSizes (int count)
{
    std::vector<int> sizes { 1, 2, 3, 0, 4096, 4095, 512, 480, 1, 64, 0, 2048, 127 };
    juce::Random random (0x51ee);

    while (static_cast<int> (sizes.size()) < count)
        sizes.push_back (random.nextInt (maxBlockSize + 1));

    return sizes;
}
} // namespace

TEST (AudioPathAllocation, CounterSeesPrepareAndMallocBasedAllocations)
{
    // Without these controls a broken counter would let the main test pass vacuously.
    velmor::DelayEngine engine;
    const auto prepareEngine = [&]
    {
        engine.prepare (sampleRate, 512, 2);
    };
    EXPECT_GT (countHeapCalls (prepareEngine), 0u);

#if VELMOR_COUNTS_MALLOC
    juce::AudioBuffer<float> buffer;
    const auto sizeBuffer = [&]
    {
        buffer.setSize (2, 256);
    };
    EXPECT_GT (countHeapCalls (sizeBuffer), 0u);
#endif
}

TEST (AudioPathAllocation, ResetSetSettingsAndProcessNeverTouchTheHeap)
{
    velmor::DelayEngine engine;
    engine.prepare (sampleRate, maxBlockSize, 2);

    // Everything the loop needs is built here, before any counting starts.
    const auto sweep = makeSettingsSweep();
    const std::vector<int> layouts { 2, 1, 3 };
    const auto blockSizes = makeBlockSizes (static_cast<int> (sweep.size() * layouts.size()));

    juce::AudioBuffer<float> storage (3, maxBlockSize);
    juce::Random random (0xa11c);

    std::size_t totalCalls = 0;
    int firstOffendingStep = -1;
    int step = 0;
    std::size_t samplesSinceReset = 0;

    for (const auto& settings : sweep)
    {
        for (int channels : layouts)
        {
            const int numSamples = blockSizes[static_cast<std::size_t> (step)];

            for (int channel = 0; channel < storage.getNumChannels(); ++channel)
                for (int i = 0; i < numSamples; ++i)
                    storage.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels, numSamples);
            auto withBypassFlipped = settings;
            withBypassFlipped.bypass = ! settings.bypass;

            const auto runBlocks = [&]
            {
                if (step % 11 == 0)
                    engine.reset();

                engine.setSettings (settings, step % 5 == 0);
                engine.process (block);

                // A second block in the same call pattern as the host, with bypass crossfading.
                engine.setSettings (withBypassFlipped, false);
                engine.process (block);
            };

            const auto calls = countHeapCalls (runBlocks);

            samplesSinceReset = (step % 11 == 0 ? 0 : samplesSinceReset) + 2 * static_cast<std::size_t> (numSamples);

            if (calls > 0 && firstOffendingStep < 0)
                firstOffendingStep = step;

            totalCalls += calls;
            ++step;
        }
    }

    EXPECT_EQ (totalCalls, 0u) << "first heap call at step " << firstOffendingStep << " of " << step;

    // The counted blocks must really have run, or the zero above would prove nothing.
    EXPECT_EQ (static_cast<std::size_t> (engine.getWritePosition()), samplesSinceReset % engine.getDelayLine (0).size());
}
