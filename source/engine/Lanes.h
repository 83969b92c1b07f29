#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__GNUC__) || defined(__clang__)
// The per-sample stages must be inlined into both loops, or the settled loop cannot keep its
// controls in registers.
 #define VELMOR_ALWAYS_INLINE __attribute__ ((always_inline))
#else
 #define VELMOR_ALWAYS_INLINE
#endif

#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)
// Vector types with shuffles and conversions; without them every frame runs on its own.
 #define VELMOR_FOUR_LANES 1
#else
 #define VELMOR_FOUR_LANES 0
#endif

namespace velmor::engine
{

// The per-sample arithmetic is written once, for a single float or for four lanes of floats at
// a time; both run exactly the same IEEE operations in the same order, so a frame comes out bit
// for bit the same whichever way it is processed. These are the operations that differ between
// the two: choosing, magnitudes, and asking whether any lane needs the slow path.
inline float select (bool condition, float ifTrue, float ifFalse) noexcept
{
    return condition ? ifTrue : ifFalse;
}

inline float magnitudeOf (float x) noexcept
{
    return std::abs (x);
}

inline bool anyLane (bool condition) noexcept
{
    return condition;
}

/** A single float as it is, or four lanes that all hold it. */
template <typename Value>
inline Value filled (float x) noexcept
{
    if constexpr (std::is_same_v<Value, float>)
        return x;
    else
        return Value { x, x, x, x };
}

#if VELMOR_FOUR_LANES
using FourLanes = float __attribute__ ((vector_size (16)));
using FourMasks = std::int32_t __attribute__ ((vector_size (16)));

inline FourLanes select (FourMasks condition, FourLanes ifTrue, FourLanes ifFalse) noexcept
{
    return condition ? ifTrue : ifFalse;
}

using TwoDoubles = double __attribute__ ((vector_size (16)));
using TwoMasks = std::int64_t __attribute__ ((vector_size (16)));
using TwoFloats = float __attribute__ ((vector_size (8)));
using TwoInts = std::int32_t __attribute__ ((vector_size (8)));

inline TwoDoubles select (TwoMasks condition, TwoDoubles ifTrue, TwoDoubles ifFalse) noexcept
{
    return condition ? ifTrue : ifFalse;
}

inline bool anyLane (FourMasks condition) noexcept
{
    const auto halves = reinterpret_cast<TwoMasks> (condition);
    return (halves[0] | halves[1]) != 0;
}

inline FourLanes magnitudeOf (FourLanes x) noexcept
{
    return reinterpret_cast<FourLanes> (reinterpret_cast<FourMasks> (x) & 0x7fffffff);
}

inline FourLanes load (const float* source) noexcept
{
    FourLanes lanes;
    std::memcpy (&lanes, source, sizeof (lanes));
    return lanes;
}

inline void store (float* destination, FourLanes lanes) noexcept
{
    std::memcpy (destination, &lanes, sizeof (lanes));
}

/** Loads the first count lanes only (count 1 to 4); the others hold 0. */
inline FourLanes load (const float* source, int count) noexcept
{
    if (count == 4)
        return load (source);

    FourLanes lanes {};

    for (int lane = 0; lane < count; ++lane)
        lanes[lane] = source[lane];

    return lanes;
}

/** Stores the first count lanes only (count 1 to 4). */
inline void store (float* destination, FourLanes lanes, int count) noexcept
{
    if (count == 4)
    {
        store (destination, lanes);
        return;
    }

    for (int lane = 0; lane < count; ++lane)
        destination[lane] = lanes[lane];
}

/** Turns four rows into four columns. */
inline void transpose (FourLanes& a, FourLanes& b, FourLanes& c, FourLanes& d) noexcept
{
    const FourLanes ab0 = __builtin_shufflevector (a, b, 0, 4, 1, 5);
    const FourLanes ab1 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const FourLanes cd0 = __builtin_shufflevector (c, d, 0, 4, 1, 5);
    const FourLanes cd1 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector (ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector (ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector (ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector (ab1, cd1, 2, 3, 6, 7);
}
#endif

template <typename Value>
VELMOR_ALWAYS_INLINE inline Value sanitise (Value x) noexcept
{
    // x - x is 0 for every finite x and NaN for infinities and NaN: cheaper than isfinite.
    return select (x - x == 0.0f, x, Value {});
}

} // namespace velmor::engine
