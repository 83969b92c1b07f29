/*
 * Builds and reads the byte blobs fed to the plug-in. It covers fixed-width little-endian fields
 * written, appended or read at an offset, concatenation, conversion to and from juce::MemoryBlock,
 * and a hex dump for failure messages.
 */
#include "Bytes.h"

namespace velmor::host::test
{

// Writes the lowest numBytes bytes of value, least significant first; bytes must already hold
// offset + numBytes elements, since nothing here resizes it.
void writeLittleEndian (Bytes& bytes, size_t offset, std::uint64_t value, size_t numBytes)
{
    for (size_t i = 0; i < numBytes; ++i)
        bytes[offset + i] = static_cast<std::uint8_t> (value >> (8 * i));
}

void appendLittleEndian (Bytes& bytes, std::uint64_t value, size_t numBytes)
{
    // Grows first so the write lands in the new tail.
    bytes.resize (bytes.size() + numBytes);
    writeLittleEndian (bytes, bytes.size() - numBytes, value, numBytes);
}

std::uint64_t readLittleEndian (const Bytes& bytes, size_t offset, size_t numBytes)
{
    std::uint64_t value = 0;

    for (size_t i = 0; i < numBytes; ++i)
        value |= static_cast<std::uint64_t> (bytes[offset + i]) << (8 * i);

    return value;
}

void append (Bytes& bytes, const std::string& text)
{
    bytes.insert (bytes.end(), text.begin(), text.end());
}

void append (Bytes& bytes, const Bytes& more)
{
    bytes.insert (bytes.end(), more.begin(), more.end());
}

juce::MemoryBlock toMemoryBlock (const Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

std::string toHex (const Bytes& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve (bytes.size() * 2);

    // Two lowercase digits per byte, high nibble first, so 0x3a becomes "3a".
    for (auto byte : bytes)
    {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }

    return hex;
}

} // namespace velmor::host::test
