/*
 * Deterministic random choices for the fuzz campaigns, built only on std::mt19937, whose output
 * the standard fixes, and plain modulo arithmetic instead of standard distributions, whose results
 * can differ between libraries.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace velmor::host::test
{

/** Seeded randomness that replays the same way with any standard library. */
class FuzzRandom
{
public:
    explicit FuzzRandom (std::uint32_t seed) :
        engine (seed)
    {
    }

    std::uint32_t next() { return static_cast<std::uint32_t> (engine()); }
    std::uint64_t next64() { return (static_cast<std::uint64_t> (next()) << 32) | next(); }
    // Modulo of a 64-bit draw; a limit of 0 gives 0 instead of dividing by zero.
    size_t below (size_t limit) { return limit == 0 ? 0 : static_cast<size_t> (next64() % limit); }
    // Inclusive at both ends: between (1, 8) yields 1 to 8.
    size_t between (size_t lo, size_t hi) { return lo + below (hi - lo + 1); }
    bool percent (int chance) { return below (100) < static_cast<size_t> (chance); }
    std::uint8_t byte() { return static_cast<std::uint8_t> (next()); }

    template <typename Item, size_t size>
    const Item& pick (const Item (&items)[size])
    {
        return items[below (size)];
    }

    template <typename Item>
    const Item& pick (const std::vector<Item>& items)
    {
        return items[below (items.size())];
    }

    // Top 24 bits over 2^24 - 1, so both lo and hi can be returned.
    float uniform (float lo, float hi) { return lo + (hi - lo) * static_cast<float> (next() >> 8) / 16777215.0f; }

private:
    std::mt19937 engine;
};

} // namespace velmor::host::test
