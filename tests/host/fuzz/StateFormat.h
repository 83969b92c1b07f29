#pragma once

// The layout of what a host stores: the processor's XML block (magic number, text length, the
// text, a zero byte), then JUCE's trailer (eight zero bytes, the size of any private data that
// comes before it, and "JUCEPrivateData").

#include "Bytes.h"

namespace velmor::host::test
{

inline constexpr std::uint32_t xmlBlockMagic = 0x21324356;
inline constexpr size_t blockHeaderSize = 8;
inline constexpr char trailerIdentifier[] = "JUCEPrivateData";
inline constexpr size_t trailerIdentifierSize = sizeof (trailerIdentifier) - 1;
inline constexpr size_t trailerSize = 8 + 8 + trailerIdentifierSize;

Bytes makeTrailer (std::uint64_t privateDataSize = 0);
Bytes makeBlock (const std::string& text, std::uint32_t lengthField);
Bytes makeBlock (const std::string& text);
Bytes withTrailer (Bytes block);

bool endsWithTrailerIdentifier (const Bytes& blob);

/** Where the parts of a stored state lie, as far as its bytes still tell. */
struct StateLayout
{
    size_t textEnd = 0;  // the end of the XML text, where the zero byte should be
    size_t blockEnd = 0; // the end of the processor's block, where the trailer should start
    bool hasTrailer = false;
};

StateLayout layoutOf (const Bytes& blob);

// The size of private data that makes JUCE's client see exactly `effective` bytes of
// processor data once it has taken its trailer off.
std::uint64_t privateSizeLeaving (size_t blobSize, std::uint64_t effective);

void setPrivateSize (Bytes& blob, std::uint64_t privateSize);

} // namespace velmor::host::test
