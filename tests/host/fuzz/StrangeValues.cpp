/*
 * Builds hostile text for the state fuzzer: long numeric-looking values, near misses of the
 * plug-in's IDs or random identifiers, and one tag nested to a chosen depth. Every choice comes
 * from the FuzzRandom passed in, so the same seed gives the same text.
 */
#include "StrangeValues.h"

#include "StateDocument.h"

#include <cstddef>

namespace velmor::host::test
{

std::string makeHugeValue (FuzzRandom& random)
{
    // Seven draws in ten give 300 to about 4096 characters. The rest run longer, up to 1 << 17
    // (131072), which is where the header's "a hundred thousand" comes from.
    const auto length = random.percent (70) ? random.between (300, 4096) : random.between (4097, 1 << 17);

    // These are four shapes: an overlong integer, a fraction with one nonzero digit after length
    // zeros (length + 3 characters), a power of ten (length + 1), and a value that is not a number
    // at all.
    switch (random.below (4))
    {
        case 0:
            return std::string (length, '9');
        case 1:
            return "0." + std::string (length, '0') + "1";
        case 2:
            return "1" + std::string (length, '0');
        default:
            return std::string (length, 'x');
    }
}

std::string randomIdentifier (FuzzRandom& random)
{
    static const char* const nearMisses[] { "", " ", "Sync", "SYNC", "sync ", " sync", "feedback\t", "delayMs2", "delayms",
                                            "factoryPreset", "value", "PARAM", "bypass\xc2\xa0", "mix\x01x", "division.",
                                            "\xef\xbb\xbfsync" };

    if (random.percent (60))
        return random.pick (nearMisses);

    std::string id;

    // Any printable ASCII from '!' to '~' can appear here, quotes, ampersands and angle brackets
    // included, which is why the result is escaped before it is returned.
    for (auto length = random.between (1, 24); length > 0; --length)
        id += static_cast<char> (random.between (0x21, 0x7e));

    return escapeForAttribute (id);
}

std::string deepNesting (FuzzRandom& random, const std::string& tag)
{
    // Around the deepest nesting the parser accepts (1024 elements, root included), and far
    // beyond it: an unbounded parser overflows the stack at a few tens of thousands.
    static constexpr size_t depths[] { 8, 64, 512, 1022, 1023, 1024, 1025, 60000 };
    const auto depth = random.pick (depths);
    std::string text;
    // Each level costs 2 * tag.size() + 5 characters, "<tag>" plus "</tag>". It is reserved up
    // front because depth reaches 60000.
    text.reserve (depth * (2 * tag.size() + 5));

    for (size_t i = 0; i < depth; ++i)
        text += "<" + tag + ">";

    // About one time in five the closing tags are left off, so the text is also unterminated.
    if (random.percent (80))
        for (size_t i = 0; i < depth; ++i)
            text += "</" + tag + ">";

    return text;
}

} // namespace velmor::host::test
