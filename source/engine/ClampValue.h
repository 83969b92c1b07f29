#pragma once

namespace velmor
{

/** x limited to [lo, hi]. Written out rather than std::clamp so that a NaN passes through
    untouched, for the caller to deal with. */
template <typename Value>
constexpr Value clampValue (Value x, Value lo, Value hi) noexcept
{
    if (x < lo)
        return lo;

    if (x > hi)
        return hi;

    return x;
}

} // namespace velmor
