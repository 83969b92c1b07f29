#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

// Include this from exactly one source file of a test program of its own: it replaces the
// program's global allocation functions. Every heap call made by a thread that has armed the
// counter is tallied, so the audio path can be shown to stay off the heap. std::vector growth,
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
        :
        callsBefore (heapCalls),
        wasArmed (countingArmed)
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
