#include "FuzzCase.h"

#include "StateFormat.h"

#include <utility>

namespace velmor::host::test
{
namespace
{

    // Data the processor ignores by its own rules, whatever else the bytes hold: too short for a
    // block header, another magic number, or a length field that is not positive. (The processor's
    // block always starts at the first byte; JUCE's trailer only ever comes off the end.)
    bool certainlyUnreadable (const Bytes& blob)
    {
        if (blob.size() <= blockHeaderSize)
            return true;

        return readLittleEndian (blob, 0, 4) != xmlBlockMagic
               || static_cast<std::int32_t> (readLittleEndian (blob, 4, 4)) <= 0;
    }

} // namespace

const char* describe (Route route)
{
    switch (route)
    {
        case Route::host:
            return "through the host";
        case Route::sizeableStream:
            return "sizeable stream";
        case Route::chunkedStream:
            return "chunked stream";
    }

    return "";
}

FuzzCase makeCase (Bytes blob, const char* kind, bool unreadable)
{
    const auto ignored = unreadable || certainlyUnreadable (blob);
    return { std::move (blob), kind, ignored };
}

} // namespace velmor::host::test
