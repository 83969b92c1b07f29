/*
 * Writes and reads the byte layout of a stored state. Blocks and trailers are built with length
 * and size fields that callers may set wrong on purpose. layoutOf finds where the text and the
 * block should end in any blob. The private-size helpers let a trailer claim part of the block as
 * private data.
 */
#include "StateFormat.h"

#include <algorithm>
#include <cstddef>

namespace velmor::host::test
{

// The trailer is 31 bytes: eight zero bytes, the little-endian 64-bit private size, then the 15
// identifier characters without a terminator.
Bytes makeTrailer (std::uint64_t privateDataSize)
{
    Bytes trailer;
    appendLittleEndian (trailer, 0, 8);
    appendLittleEndian (trailer, privateDataSize, 8);
    append (trailer, std::string (trailerIdentifier));
    return trailer;
}

// The zero byte is always appended after the text, whatever lengthField says, so a wrong length
// field still leaves a terminated text.
Bytes makeBlock (const std::string& text, std::uint32_t lengthField)
{
    Bytes block;
    appendLittleEndian (block, xmlBlockMagic, 4);
    appendLittleEndian (block, lengthField, 4);
    append (block, text);
    block.push_back (0);
    return block;
}

Bytes makeBlock (const std::string& text)
{
    return makeBlock (text, static_cast<std::uint32_t> (text.size()));
}

Bytes withTrailer (Bytes block)
{
    append (block, makeTrailer());
    return block;
}

bool endsWithTrailerIdentifier (const Bytes& blob)
{
    return blob.size() >= trailerIdentifierSize
           && std::equal (blob.end() - static_cast<std::ptrdiff_t> (trailerIdentifierSize), blob.end(), trailerIdentifier);
}

// A trailer is recognised only by its identifier at the end of the blob. By default the text ends
// one byte before the block end. A length field pointing inside the block overrides that. For
// example, a 140-byte blob with a trailer has blockEnd 109. A length of 100 gives textEnd 108,
// while a length of 200 leaves the default of 108.
StateLayout layoutOf (const Bytes& blob)
{
    StateLayout layout;
    layout.hasTrailer = blob.size() >= trailerSize && endsWithTrailerIdentifier (blob);
    layout.blockEnd = layout.hasTrailer ? blob.size() - trailerSize : blob.size();
    layout.textEnd = layout.blockEnd > 0 ? layout.blockEnd - 1 : 0;

    if (blob.size() >= blockHeaderSize)
    {
        const auto length = readLittleEndian (blob, 4, 4);

        if (blockHeaderSize + length < layout.blockEnd)
            layout.textEnd = blockHeaderSize + static_cast<size_t> (length);
    }

    return layout;
}

std::uint64_t privateSizeLeaving (size_t blobSize, std::uint64_t effective)
{
    // For example, a 140-byte blob where 109 bytes should remain gives 140 - 31 - 109 = 0.
    return static_cast<std::uint64_t> (blobSize) - trailerSize - effective;
}

void setPrivateSize (Bytes& blob, std::uint64_t privateSize)
{
    // The size field sits in the 8 bytes just before the identifier. It is written even when those
    // last 15 bytes are not the identifier.
    if (blob.size() >= trailerIdentifierSize + 8)
        writeLittleEndian (blob, blob.size() - trailerIdentifierSize - 8, privateSize, 8);
}

} // namespace velmor::host::test
