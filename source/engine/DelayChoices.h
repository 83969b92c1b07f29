#pragma once

#include <cstdint>

namespace velmor
{

/** The character codes: the same in the "character" parameter, the engine's settings and the
    editor's selector. */
struct Character
{
    static constexpr std::int32_t clean = 0;
    static constexpr std::int32_t tape = 1;
    static constexpr std::int32_t lofi = 2;
    static constexpr int count = 3;
};

/** The routing codes: the same in the "routing" parameter, the engine's settings and the
    editor's selector. */
struct Routing
{
    static constexpr std::int32_t stereo = 0;
    static constexpr std::int32_t dual = 1;
    static constexpr std::int32_t pingPong = 2;
    static constexpr int count = 3;
};

} // namespace velmor
