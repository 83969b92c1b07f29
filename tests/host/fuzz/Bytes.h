#pragma once

// Raw bytes as a host keeps them for the plug-in, and the little-endian fields they are made of.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmor::host::test
{

using Bytes = std::vector<std::uint8_t>;

void writeLittleEndian (Bytes& bytes, size_t offset, std::uint64_t value, size_t numBytes);
void appendLittleEndian (Bytes& bytes, std::uint64_t value, size_t numBytes);
std::uint64_t readLittleEndian (const Bytes& bytes, size_t offset, size_t numBytes);

void append (Bytes& bytes, const std::string& text);
void append (Bytes& bytes, const Bytes& more);

juce::MemoryBlock toMemoryBlock (const Bytes& bytes);
Bytes toBytes (const juce::MemoryBlock& block);

/** A failure prints what was fed in this way, so that it can be pasted back into a test. */
std::string toHex (const Bytes& bytes);

} // namespace velmor::host::test
