// A saved state is the one input the plug-in takes from outside that nobody checks on its
// behalf: a host hands back whatever bytes it kept, and those bytes can be damaged, cut short,
// edited by hand or made by other software. These tests feed the built bundle thousands of
// damaged and made-up states through the real VST3 calls and require, after every one, that
//   - the plug-in is still there and still saves a well-formed state of its own kind;
//   - every parameter, as the host reads it back, is a finite normalised value in [0, 1];
//   - data it cannot read changed nothing at all;
//   - it still renders finite audio;
//   - what it now saves restores into another instance with exactly the same parameters.
//
// Every case comes from a fixed seed, so a failure names its campaign, seed and case number and
// replays exactly. If the process dies instead, the bytes that killed it are printed first.

#include "Vst3Boundary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#if defined (__SANITIZE_ADDRESS__)
 #define VELMOR_UNDER_ADDRESS_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer)
  #define VELMOR_UNDER_ADDRESS_SANITIZER 1
 #endif
#endif

#if VELMOR_UNDER_ADDRESS_SANITIZER
 #include <sanitizer/common_interface_defs.h>
#endif

namespace velmor::test
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

//==============================================================================
// The layout of what a host stores: the processor's XML block, then JUCE's trailer.
constexpr std::uint32_t xmlBlockMagic = 0x21324356;
constexpr size_t blockHeaderSize = 8;
constexpr char trailerIdentifier[] = "JUCEPrivateData";
constexpr size_t trailerIdentifierSize = sizeof (trailerIdentifier) - 1;
constexpr size_t trailerSize = 8 + 8 + trailerIdentifierSize;

void writeLittleEndian (Bytes& bytes, size_t offset, std::uint64_t value, size_t numBytes)
{
    for (size_t i = 0; i < numBytes; ++i)
        bytes[offset + i] = static_cast<std::uint8_t> (value >> (8 * i));
}

void appendLittleEndian (Bytes& bytes, std::uint64_t value, size_t numBytes)
{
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

Bytes makeTrailer (std::uint64_t privateDataSize = 0)
{
    Bytes trailer;
    appendLittleEndian (trailer, 0, 8);
    appendLittleEndian (trailer, privateDataSize, 8);
    append (trailer, std::string (trailerIdentifier));
    return trailer;
}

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

    for (auto byte : bytes)
    {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }

    return hex;
}

//==============================================================================
/** The 18 parameters in the plug-in's order, with their plain ranges. */
struct ParameterInfo
{
    const char* id;
    float start, end;
    enum Kind { continuous, choice, toggle } kind;
};

constexpr ParameterInfo parameterTable[] {
    { "sync",            0.0f,     1.0f,     ParameterInfo::toggle },
    { "delayMs",         1.0f,     2000.0f,  ParameterInfo::continuous },
    { "division",        0.0f,     11.0f,    ParameterInfo::choice },
    { "rightDelayMs",    1.0f,     2000.0f,  ParameterInfo::continuous },
    { "rightDivision",   0.0f,     11.0f,    ParameterInfo::choice },
    { "feedback",        0.0f,     1.0f,     ParameterInfo::continuous },
    { "mix",             0.0f,     1.0f,     ParameterInfo::continuous },
    { "highPass",        20.0f,    2000.0f,  ParameterInfo::continuous },
    { "lowPass",         1000.0f,  20000.0f, ParameterInfo::continuous },
    { "modRate",         0.05f,    10.0f,    ParameterInfo::continuous },
    { "modDepth",        0.0f,     1.0f,     ParameterInfo::continuous },
    { "duck",            0.0f,     1.0f,     ParameterInfo::continuous },
    { "character",       0.0f,     2.0f,     ParameterInfo::choice },
    { "characterAmount", 0.0f,     1.0f,     ParameterInfo::continuous },
    { "routing",         0.0f,     2.0f,     ParameterInfo::choice },
    { "width",           0.0f,     2.0f,     ParameterInfo::continuous },
    { "outputGain",      -18.0f,   12.0f,    ParameterInfo::continuous },
    { "bypass",          0.0f,     1.0f,     ParameterInfo::toggle },
};

constexpr int numFactoryPresets = 5;

//==============================================================================
/** Seeded randomness that replays the same way with any standard library. */
class FuzzRandom
{
public:
    explicit FuzzRandom (std::uint32_t seed) : engine (seed) {}

    std::uint32_t next()                { return static_cast<std::uint32_t> (engine()); }
    std::uint64_t next64()              { return (static_cast<std::uint64_t> (next()) << 32) | next(); }
    size_t below (size_t limit)         { return limit == 0 ? 0 : static_cast<size_t> (next64() % limit); }
    size_t between (size_t lo, size_t hi) { return lo + below (hi - lo + 1); }
    bool percent (int chance)           { return below (100) < static_cast<size_t> (chance); }
    std::uint8_t byte()                 { return static_cast<std::uint8_t> (next()); }

    template <typename Item, size_t size>
    const Item& pick (const Item (&items)[size])  { return items[below (size)]; }

    template <typename Item>
    const Item& pick (const std::vector<Item>& items)  { return items[below (items.size())]; }

    float uniform (float lo, float hi)  { return lo + (hi - lo) * static_cast<float> (next() >> 8) / 16777215.0f; }

private:
    std::mt19937 engine;
};

//==============================================================================
// If a case kills the process, the bytes it fed in are the one thing worth having: they are
// printed from the crash handler (or from the sanitiser's death callback) with write(2) only.
struct CaseInProgress
{
    const Bytes* blob = nullptr;
    const char* campaign = "";
    const char* kind = "";
    std::uint32_t seed = 0;
    int index = 0;
};

CaseInProgress caseInProgress;

void writeToStandardError (const char* text, size_t length) noexcept
{
    while (length > 0)
    {
        const auto written = ::write (2, text, length);

        if (written <= 0)
            return;

        text += written;
        length -= static_cast<size_t> (written);
    }
}

void writeToStandardError (const char* text) noexcept
{
    writeToStandardError (text, std::strlen (text));
}

void writeNumberToStandardError (std::uint64_t number) noexcept
{
    char digits[24];
    size_t start = sizeof (digits);

    do
    {
        digits[--start] = static_cast<char> ('0' + number % 10);
        number /= 10;
    } while (number != 0);

    writeToStandardError (digits + start, sizeof (digits) - start);
}

void reportCaseInProgress() noexcept
{
    const auto* blob = caseInProgress.blob;

    if (blob == nullptr)
        return;

    writeToStandardError ("\n*** the plug-in died in ");
    writeToStandardError (caseInProgress.campaign);
    writeToStandardError (" case ");
    writeNumberToStandardError (static_cast<std::uint64_t> (caseInProgress.index));
    writeToStandardError (" (seed ");
    writeNumberToStandardError (caseInProgress.seed);
    writeToStandardError (", ");
    writeToStandardError (caseInProgress.kind);
    writeToStandardError ("), fed ");
    writeNumberToStandardError (blob->size());
    writeToStandardError (" bytes:\n");

    static constexpr char digits[] = "0123456789abcdef";
    char line[128];
    size_t used = 0;

    for (auto byte : *blob)
    {
        line[used++] = digits[byte >> 4];
        line[used++] = digits[byte & 15];

        if (used == sizeof (line))
        {
            writeToStandardError (line, used);
            used = 0;
        }
    }

    writeToStandardError (line, used);
    writeToStandardError ("\n");
}

extern "C" void reportCaseAndDie (int signalNumber)
{
    reportCaseInProgress();
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

/** Installs the report for as long as a campaign runs. */
class CrashReport
{
public:
    CrashReport()
    {
       #if VELMOR_UNDER_ADDRESS_SANITIZER
        // The sanitiser's own report comes first and is the useful one; this adds the bytes.
        __sanitizer_set_death_callback (reportCaseInProgress);
       #else
        for (auto signalNumber : fatalSignals)
            std::signal (signalNumber, reportCaseAndDie);
       #endif
    }

    ~CrashReport()
    {
        caseInProgress = {};

       #if VELMOR_UNDER_ADDRESS_SANITIZER
        __sanitizer_set_death_callback (nullptr);
       #else
        for (auto signalNumber : fatalSignals)
            std::signal (signalNumber, SIG_DFL);
       #endif
    }

private:
   #if ! VELMOR_UNDER_ADDRESS_SANITIZER
    static constexpr int fatalSignals[] { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
   #endif

    JUCE_DECLARE_NON_COPYABLE (CrashReport)
};

//==============================================================================
/** What the plug-in saved, taken apart; empty text in `problem` when it is well-formed. */
struct SavedState
{
    std::string problem;
    int factoryPreset = -1;
};

// The saved block must be exactly what the layout promises, whatever came in before it: the
// processor's block (magic, length, one line of XML, a zero byte) and JUCE's 31-byte trailer
// with no private data; a root that restores, a factory preset in range, and every parameter.
SavedState readBackSavedState (const Bytes& saved)
{
    SavedState result;

    const auto fail = [&result] (const std::string& problem)
    {
        result.problem = problem;
        return result;
    };

    if (saved.size() < blockHeaderSize + 1 + trailerSize)
        return fail ("only " + std::to_string (saved.size()) + " bytes");

    const Bytes trailer (saved.end() - static_cast<std::ptrdiff_t> (trailerSize), saved.end());

    if (trailer != makeTrailer())
        return fail ("the trailer is not 8 zero bytes, a zero size and \"JUCEPrivateData\"");

    if (readLittleEndian (saved, 0, 4) != xmlBlockMagic)
        return fail ("the block does not start with the XML magic number");

    const auto textLength = readLittleEndian (saved, 4, 4);

    if (textLength + blockHeaderSize + 1 + trailerSize != saved.size())
        return fail ("the length field says " + std::to_string (textLength) + " for a block of " + std::to_string (saved.size()) + " bytes");

    const auto* text = reinterpret_cast<const char*> (saved.data() + blockHeaderSize);

    if (saved[blockHeaderSize + textLength] != 0)
        return fail ("the XML text is not followed by a zero byte");

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (textLength)));

    if (xml == nullptr)
        return fail ("the XML text does not parse");

    if (! xml->hasTagName ("PARAMETERS"))
        return fail ("the root element is <" + xml->getTagName().toStdString() + ">");

    const auto preset = xml->getStringAttribute ("factoryPreset");

    if (! preset.containsOnly ("0123456789") || preset.isEmpty() || ! juce::isPositiveAndBelow (preset.getIntValue(), numFactoryPresets))
        return fail ("factoryPreset is \"" + preset.toStdString() + "\"");

    result.factoryPreset = preset.getIntValue();

    for (const auto& parameter : parameterTable)
    {
        // The parameter tree follows the last child that carries the ID.
        const juce::XmlElement* connected = nullptr;

        for (auto* child : xml->getChildIterator())
        {
            const auto id = child->getStringAttribute ("id");

            if (id == parameter.id)
                connected = child;

            if (parameter.kind == ParameterInfo::toggle && id == parameter.id)
            {
                const auto value = child->getDoubleAttribute ("value", -1.0);

                if (! juce::exactlyEqual (value, 0.0) && ! juce::exactlyEqual (value, 1.0))
                    return fail (std::string (parameter.id) + " is saved as \"" + child->getStringAttribute ("value").toStdString() + "\", not 0 or 1");
            }
        }

        if (connected == nullptr)
            return fail (std::string ("no child for ") + parameter.id);

        if (connected->hasAttribute ("value"))
        {
            const auto value = connected->getDoubleAttribute ("value");

            if (std::isnan (value))
                return fail (std::string (parameter.id) + " is saved as NaN");
        }
    }

    return result;
}

//==============================================================================
enum class Route
{
    host,            // JUCE's host: IComponent::setState, then IEditController::setComponentState
    sizeableStream,  // IComponent::setState with a stream that reports its size
    chunkedStream    // IComponent::setState with a bare stream that gives a few bytes per read
};

const char* describe (Route route)
{
    switch (route)
    {
        case Route::host:           return "through the host";
        case Route::sizeableStream: return "sizeable stream";
        case Route::chunkedStream:  return "chunked stream";
    }

    return "";
}

struct FuzzCase
{
    Bytes blob;
    const char* kind = "";
    bool mustBeIgnored = false;  // the plug-in cannot read it, so nothing may change
};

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

FuzzCase makeCase (Bytes blob, const char* kind, bool unreadable = false)
{
    const auto ignored = unreadable || certainlyUnreadable (blob);
    return { std::move (blob), kind, ignored };
}

bool endsWithTrailerIdentifier (const Bytes& blob)
{
    return blob.size() >= trailerIdentifierSize
        && std::equal (blob.end() - static_cast<std::ptrdiff_t> (trailerIdentifierSize), blob.end(), trailerIdentifier);
}

/** Where the parts of a stored state lie, as far as its bytes still tell. */
struct StateLayout
{
    size_t textEnd = 0;   // the end of the XML text, where the zero byte should be
    size_t blockEnd = 0;  // the end of the processor's block, where the trailer should start
    bool hasTrailer = false;
};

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

/** Offsets where a parser changes its mind: the header fields, the ends of the text and the
    block, and every byte of the trailer. */
std::vector<size_t> interestingOffsets (const Bytes& blob)
{
    const auto layout = layoutOf (blob);
    std::vector<size_t> offsets;

    for (size_t i = 0; i <= blockHeaderSize + 1; ++i)
        offsets.push_back (i);

    for (auto centre : { layout.textEnd, layout.blockEnd })
        for (size_t i = centre > 2 ? centre - 2 : 0; i <= centre + 2; ++i)
            offsets.push_back (i);

    for (size_t i = 0; i <= trailerSize; ++i)
        offsets.push_back (layout.blockEnd + i);

    offsets.push_back (blob.size());

    std::vector<size_t> inside;

    for (auto offset : offsets)
        if (offset <= blob.size())
            inside.push_back (offset);

    return inside;
}

size_t pickOffset (const Bytes& blob, FuzzRandom& random, bool endAllowed)
{
    if (random.percent (40))
    {
        const auto offsets = interestingOffsets (blob);
        const auto offset = random.pick (offsets);

        if (endAllowed || offset < blob.size())
            return offset;
    }

    return random.below (blob.size() + (endAllowed ? 1 : 0));
}

constexpr std::uint8_t interestingBytes[] { 0x00, 0x01, 0x09, 0x0a, 0x20, 0x21, 0x22, 0x26, 0x27, 0x2d, 0x2e, 0x2f,
                                            0x30, 0x39, 0x3b, 0x3c, 0x3d, 0x3e, 0x3f, 0x43, 0x45, 0x56, 0x65, 0x7f,
                                            0x80, 0xbf, 0xc0, 0xc3, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf8, 0xfe, 0xff };

std::uint8_t pickByte (FuzzRandom& random)
{
    return random.percent (50) ? random.pick (interestingBytes) : random.byte();
}

std::uint32_t pickLengthField (const Bytes& blob, FuzzRandom& random)
{
    const auto layout = layoutOf (blob);
    const auto n = static_cast<std::uint32_t> (layout.textEnd >= blockHeaderSize ? layout.textEnd - blockHeaderSize : 0);
    const auto size = static_cast<std::uint32_t> (blob.size());

    const std::uint32_t candidates[] { 0, 1, n - 1, n + 1, n + 2, n + 31, n + 32, size - 8, size, size + 1,
                                       0x7fffffff, 0x80000000, 0xffffffff, 0xfffffff7, 0x10000, 0x7ffffff0,
                                       random.next(), static_cast<std::uint32_t> (random.below (4096)) };
    return random.pick (candidates);
}

// The size of private data that makes JUCE's client see exactly `effective` bytes of
// processor data once it has taken its trailer off.
std::uint64_t privateSizeLeaving (size_t blobSize, std::uint64_t effective)
{
    return static_cast<std::uint64_t> (blobSize) - trailerSize - effective;
}

std::uint64_t pickPrivateSize (const Bytes& blob, FuzzRandom& random)
{
    const auto size = blob.size();
    const auto layout = layoutOf (blob);

    const std::uint64_t candidates[] { 1, 7, 8, 9, 15, 23, 31, layout.blockEnd - 1, layout.blockEnd,
                                       layout.blockEnd + 1, layout.blockEnd + 8, size, size + 1,
                                       0x7fffffff, 0x80000000, 0xffffffff, 0x100000000, 0x8000000000000000,
                                       ~std::uint64_t { 0 }, ~std::uint64_t { 0 } - 7,
                                       privateSizeLeaving (size, size + 1), privateSizeLeaving (size, size + 64),
                                       privateSizeLeaving (size, size + 4096), privateSizeLeaving (size, 0x7fffffff),
                                       privateSizeLeaving (size, 0x100000000 - 8), random.next64() };
    return random.pick (candidates);
}

void setPrivateSize (Bytes& blob, std::uint64_t privateSize)
{
    if (blob.size() >= trailerIdentifierSize + 8)
        writeLittleEndian (blob, blob.size() - trailerIdentifierSize - 8, privateSize, 8);
}

//==============================================================================
// Damage to a state the plug-in saved itself. Each returns the name of what it did.
const char* mutate (Bytes& blob, FuzzRandom& random, const std::vector<Bytes>& seeds)
{
    switch (random.below (16))
    {
        case 0:
        {
            for (auto flips = random.between (1, 8); flips > 0 && ! blob.empty(); --flips)
                blob[random.below (blob.size())] ^= static_cast<std::uint8_t> (1u << random.below (8));

            return "bit flips";
        }

        case 1:
        {
            for (auto changes = random.between (1, 4); changes > 0 && ! blob.empty(); --changes)
                blob[pickOffset (blob, random, false)] = pickByte (random);

            return "byte changes";
        }

        case 2:
            blob.resize (pickOffset (blob, random, true));
            return "truncation";

        case 3:
            blob.resize (random.below (blockHeaderSize + 1));
            return "truncation inside the header";

        case 4:
        {
            const auto cut = random.percent (50) ? random.between (1, blockHeaderSize + 1) : pickOffset (blob, random, true);
            blob.erase (blob.begin(), blob.begin() + static_cast<std::ptrdiff_t> (juce::jmin (cut, blob.size())));
            return "front cut";
        }

        case 5:
        {
            Bytes inserted (random.between (1, random.percent (80) ? 16 : 512));

            for (auto& byte : inserted)
                byte = pickByte (random);

            blob.insert (blob.begin() + static_cast<std::ptrdiff_t> (pickOffset (blob, random, true)), inserted.begin(), inserted.end());
            return "insertion";
        }

        case 6:
        {
            if (blob.empty())
                return "duplication of nothing";

            const auto layout = layoutOf (blob);
            auto start = random.below (blob.size());
            auto end = juce::jmin (blob.size(), start + random.between (1, 256));

            if (random.percent (30))
            {
                start = 0;
                end = random.percent (50) ? layout.blockEnd : blob.size();
            }
            else if (random.percent (30) && layout.hasTrailer)
            {
                start = layout.blockEnd;
                end = blob.size();
            }

            const Bytes copy (blob.begin() + static_cast<std::ptrdiff_t> (start), blob.begin() + static_cast<std::ptrdiff_t> (end));
            blob.insert (blob.begin() + static_cast<std::ptrdiff_t> (pickOffset (blob, random, true)), copy.begin(), copy.end());
            return "duplication";
        }

        case 7:
        {
            if (blob.empty())
                return "deletion of nothing";

            const auto start = pickOffset (blob, random, false);
            const auto end = juce::jmin (blob.size(), start + random.between (1, random.percent (80) ? 16 : 1024));
            blob.erase (blob.begin() + static_cast<std::ptrdiff_t> (start), blob.begin() + static_cast<std::ptrdiff_t> (end));
            return "deletion";
        }

        case 8:
        {
            if (blob.size() < 4)
                return "wrong magic on a short blob";

            const auto original = readLittleEndian (blob, 0, 4);

            do
            {
                blob[random.below (4)] = pickByte (random);
            } while (readLittleEndian (blob, 0, 4) == original);

            return "wrong magic";
        }

        case 9:
            if (blob.size() >= blockHeaderSize)
                writeLittleEndian (blob, 4, pickLengthField (blob, random), 4);

            return "length field";

        case 10:
            setPrivateSize (blob, pickPrivateSize (blob, random));
            return "private data size";

        case 11:
        {
            // The trailer says more follows than there is, and so does the block's length field.
            const auto size = blob.size();
            setPrivateSize (blob, privateSizeLeaving (size, size + random.between (1, 1 << 20)));

            if (size >= blockHeaderSize)
                writeLittleEndian (blob, 4, random.percent (50) ? 0x7fffffff : static_cast<std::uint32_t> (size + random.below (1 << 20)), 4);

            return "length and private size beyond the end";
        }

        case 12:
        {
            const auto& other = random.pick (seeds);
            const auto keep = pickOffset (blob, random, true);
            const auto from = random.below (other.size() + 1);
            blob.resize (keep);
            blob.insert (blob.end(), other.begin() + static_cast<std::ptrdiff_t> (from), other.end());
            return "splice of two states";
        }

        case 13:
        {
            const auto layout = layoutOf (blob);

            for (auto i = blockHeaderSize; i < layout.textEnd && i < blob.size(); ++i)
                if (random.percent (10))
                    blob[i] = static_cast<std::uint8_t> (random.between (0x20, 0x7e));

            return "text scrambled inside its frame";
        }

        case 14:
        {
            // Private data that JUCE's client would hand to its own reader, were there any.
            const auto layout = layoutOf (blob);
            Bytes privateData (random.between (1, 64));

            for (auto& byte : privateData)
                byte = pickByte (random);

            Bytes rebuilt (blob.begin(), blob.begin() + static_cast<std::ptrdiff_t> (layout.blockEnd));
            appendLittleEndian (rebuilt, 0, 8);
            append (rebuilt, privateData);
            appendLittleEndian (rebuilt, random.percent (70) ? privateData.size() : pickPrivateSize (blob, random), 8);
            append (rebuilt, std::string (trailerIdentifier));
            blob = std::move (rebuilt);
            return "private data in the trailer";
        }

        default:
        {
            const auto layout = layoutOf (blob);

            if (layout.hasTrailer && random.percent (50))
                blob.resize (layout.blockEnd);
            else
                append (blob, makeTrailer (random.percent (50) ? 0 : pickPrivateSize (blob, random)));

            return "trailer removed or repeated";
        }
    }
}

//==============================================================================
// Blobs made from nothing: what a host might hold for a plug-in that never wrote it.
std::string makeMarkupSoup (FuzzRandom& random, size_t numTokens)
{
    static const char* const tokens[] { "<", ">", "/>", "</", "PARAMETERS", "PARAM", " id=\"", " value=\"", "\"", "'",
                                        " factoryPreset=\"", "=", "sync", "feedback", "delayMs", "bypass", "0", "1",
                                        "0.5", "-1", "1e39", "nan", "inf", "&amp;", "&#", "&#x", ";", "<!--", "-->",
                                        "<![CDATA[", "]]>", "<?", "?>", "<!DOCTYPE", "<?xml version=\"1.0\"?>", " ",
                                        "\n", "\t", "\xc3\xa9", "\xff", "\xc0\x80", "\xed\xa0\x80" };
    std::string text;

    for (size_t i = 0; i < numTokens; ++i)
        text += random.percent (95) ? std::string (random.pick (tokens)) : std::string (1, static_cast<char> (random.byte()));

    return text;
}

FuzzCase makeRandomCase (FuzzRandom& random)
{
    Bytes blob;

    switch (random.below (7))
    {
        case 0:
        {
            blob.resize (random.percent (50) ? random.below (40) : random.below (4097));

            for (auto& byte : blob)
                byte = random.byte();

            return makeCase (std::move (blob), "random bytes");
        }

        case 1:
        {
            blob.resize (random.below (2049));

            for (auto& byte : blob)
                byte = random.byte();

            append (blob, makeTrailer (random.percent (50) ? 0 : random.next64()));
            return makeCase (std::move (blob), "random bytes with a trailer");
        }

        case 2:
        {
            appendLittleEndian (blob, xmlBlockMagic, 4);
            appendLittleEndian (blob, random.percent (50) ? random.below (4096) : random.next(), 4);

            for (auto count = random.below (2049); count > 0; --count)
                blob.push_back (random.byte());

            if (random.percent (50))
                append (blob, makeTrailer());

            return makeCase (std::move (blob), "random bytes behind a header");
        }

        case 3:
        {
            const auto soup = makeMarkupSoup (random, random.between (1, 400));
            blob = makeBlock (soup);

            if (random.percent (70))
                append (blob, makeTrailer());

            return makeCase (std::move (blob), "markup soup in a block");
        }

        case 4:
        {
            append (blob, makeMarkupSoup (random, random.between (1, 200)));

            if (random.percent (50))
                append (blob, makeTrailer());

            return makeCase (std::move (blob), "text without a header");
        }

        case 5:
        {
            const auto identifierOnly = random.percent (30);

            if (! identifierOnly)
            {
                const auto trailer = makeTrailer (random.percent (50) ? 0 : random.next64());
                blob = random.percent (50) ? trailer : Bytes (trailer.begin() + 8, trailer.end());
            }
            else
                append (blob, std::string (trailerIdentifier));

            for (auto repeats = random.below (3); repeats > 0; --repeats)
                append (blob, makeTrailer (random.next64()));

            return makeCase (std::move (blob), "a trailer alone");
        }

        default:
            return makeCase ({}, "an empty stream");
    }
}

//==============================================================================
// Documents with the plug-in's framing and made-up content: the XML a hand editor, another
// program or a damaged file could produce.
struct XmlAttribute
{
    std::string name, value;
};

struct XmlChild
{
    std::string tag = "PARAM";
    std::vector<XmlAttribute> attributes;
    std::string inner;
};

std::string escapeForAttribute (const std::string& text)
{
    std::string escaped;

    for (auto c : text)
    {
        if (c == '&')       escaped += "&amp;";
        else if (c == '<')  escaped += "&lt;";
        else if (c == '"')  escaped += "&quot;";
        else                escaped += c;
    }

    return escaped;
}

std::string renderAttributes (const std::vector<XmlAttribute>& attributes)
{
    std::string text;

    for (const auto& attribute : attributes)
        text += " " + attribute.name + "=\"" + attribute.value + "\"";

    return text;
}

std::string renderChild (const XmlChild& child)
{
    const auto open = "<" + child.tag + renderAttributes (child.attributes);
    return child.inner.empty() ? open + "/>" : open + ">" + child.inner + "</" + child.tag + ">";
}

struct StateDocument
{
    std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string rootTag = "PARAMETERS";
    std::vector<XmlAttribute> rootAttributes;
    std::vector<XmlChild> children;
    std::string inserted;          // raw markup placed among the children
    size_t insertedBefore = 0;
    std::string outerOpen, outerClose, epilogue;
    bool rootIsForeign = false;    // the outermost element is not one the plug-in restores

    std::string render() const
    {
        auto text = prolog + outerOpen + "<" + rootTag + renderAttributes (rootAttributes) + ">";

        for (size_t i = 0; i <= children.size(); ++i)
        {
            if (i == insertedBefore)
                text += inserted;

            if (i < children.size())
                text += renderChild (children[i]);
        }

        return text + "</" + rootTag + ">" + outerClose + epilogue;
    }
};

const char* const weirdValues[] {
    "nan", "NaN", "-nan", "+nan", "nan(0x7fc00001)", "inf", "-inf", "+inf", "Infinity", "-Infinity", "INF",
    "1e39", "-1e39", "3.4028236e38", "-3.4028236e38", "1e308", "1.8e308", "-1.8e308", "1e-320", "1e-45", "-0",
    "", " ", "abc", "0x7f", "1,5", "  12  ", "12abc", "1e", "e5", ".", "-", "+", "--1", "1..2", "1e+", "0.5.5",
    "99999999999999999999999999", "-99999999999999999999999999", "2147483647", "-2147483648", "2147483648",
    "4294967296", "18446744073709551616", "0.4999999", "0.5", "0.50000001", "1.0000001", "-0.0000001", "true",
    "false", "yes", "1/8 D", "\t7", "\xd9\xa3", "\xef\xbc\x91", "1e+9999999999", "1e-9999999999", "0e99999",
    "-2000", "2000.05", "20001", "11.5", "12", "-1", "3", "2.5", "0.0001", "1999.99999", "9.99999e2"
};

const char* const presetValues[] {
    "", "0", "1", "2", "3", "4", "5", "9", "-1", "-3", "2.7", "abc", " 3", "0x3", "2147483647", "-2147483648",
    "2147483648", "4294967295", "4294967296", "-4294967296", "-6442450944", "99999999999999999999", "1e10",
    "nan", "inf", "-0", "+2", "\xd9\xa3"
};

const char* const rawValues[] {
    "&#x41;", "&#65;", "&#0;", "&#x0;", "&#x110000;", "&#xFFFFFFFF;", "&#99999999999;", "&#x", "&#", "&",
    "&unknown;", "&amp", "&lt;&gt;", "&#x0d;&#x0a;", "&#xD800;", "<", ">", "\"", "a\"b", "&#x2F;&gt;",
    "\xc0\x80", "\xff\xfe", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "1\x01" "2"
};

std::string makeHugeValue (FuzzRandom& random)
{
    const auto length = random.percent (70) ? random.between (300, 4096) : random.between (4097, 1 << 17);

    switch (random.below (4))
    {
        case 0:  return std::string (length, '9');
        case 1:  return "0." + std::string (length, '0') + "1";
        case 2:  return "1" + std::string (length, '0');
        default: return std::string (length, 'x');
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
    text.reserve (depth * (2 * tag.size() + 5));

    for (size_t i = 0; i < depth; ++i)
        text += "<" + tag + ">";

    if (random.percent (80))
        for (size_t i = 0; i < depth; ++i)
            text += "</" + tag + ">";

    return text;
}

StateDocument makeValidDocumentModel (FuzzRandom& random)
{
    StateDocument document;
    document.rootAttributes.push_back ({ "factoryPreset", std::to_string (random.below (numFactoryPresets)) });

    for (const auto& parameter : parameterTable)
    {
        const auto value = parameter.kind == ParameterInfo::continuous
                             ? juce::String (random.uniform (parameter.start, parameter.end)).toStdString()
                             : std::to_string (random.between (static_cast<size_t> (parameter.start), static_cast<size_t> (parameter.end)));

        document.children.push_back ({ "PARAM", { { "id", parameter.id }, { "value", value } }, {} });
    }

    return document;
}

std::vector<XmlAttribute>* pickAttributes (StateDocument& document, FuzzRandom& random)
{
    if (document.children.empty() || random.percent (20))
        return &document.rootAttributes;

    return &document.children[random.below (document.children.size())].attributes;
}

void setAttribute (std::vector<XmlAttribute>& attributes, const std::string& name, const std::string& value)
{
    for (auto& attribute : attributes)
    {
        if (attribute.name == name)
        {
            attribute.value = value;
            return;
        }
    }

    attributes.push_back ({ name, value });
}

void removeAttribute (std::vector<XmlAttribute>& attributes, const std::string& name)
{
    attributes.erase (std::remove_if (attributes.begin(), attributes.end(), [&name] (const XmlAttribute& a) { return a.name == name; }),
                      attributes.end());
}

const char* mutateDocument (StateDocument& document, FuzzRandom& random)
{
    auto& children = document.children;
    const auto anyChild = [&]() -> XmlChild* { return children.empty() ? nullptr : &children[random.below (children.size())]; };

    switch (random.below (20))
    {
        case 0:
            if (auto* child = anyChild())
                setAttribute (child->attributes, "value", escapeForAttribute (random.pick (weirdValues)));

            return "a strange value";

        case 1:
            for (auto& child : children)
                setAttribute (child.attributes, "value", escapeForAttribute (random.pick (weirdValues)));

            return "strange values everywhere";

        case 2:
            if (auto* child = anyChild())
                setAttribute (child->attributes, "value", random.pick (rawValues));

            return "entities and raw bytes in a value";

        case 3:
            if (auto* child = anyChild())
                removeAttribute (child->attributes, random.percent (70) ? "value" : "id");

            return "a missing attribute";

        case 4:
            for (auto count = random.between (1, children.size() + 1); count > 0 && ! children.empty(); --count)
                children.erase (children.begin() + static_cast<std::ptrdiff_t> (random.below (children.size())));

            return "missing parameters";

        case 5:
            if (auto* child = anyChild())
            {
                auto copy = *child;
                setAttribute (copy.attributes, "value", escapeForAttribute (random.pick (weirdValues)));
                children.insert (children.begin() + static_cast<std::ptrdiff_t> (random.below (children.size() + 1)), copy);
            }

            return "a duplicated parameter";

        case 6:
            for (size_t i = children.size(); i > 1; --i)
                std::swap (children[i - 1], children[random.below (i)]);

            return "parameters out of order";

        case 7:
            for (auto count = random.percent (90) ? random.between (1, 4) : random.between (500, 5000); count > 0; --count)
                children.insert (children.begin() + static_cast<std::ptrdiff_t> (random.below (children.size() + 1)),
                                 XmlChild { "PARAM", { { "id", randomIdentifier (random) }, { "value", random.pick (weirdValues) } }, {} });

            return "unknown parameters";

        case 8:
        {
            static const char* const tags[] { "param", "Param", "PARAMS", "VALUE", "PARAMETERS", "x:PARAM", "PARAM-1", "_" };

            if (auto* child = anyChild())
                child->tag = random.pick (tags);

            return "a parameter under another tag";
        }

        case 9:
            if (children.size() >= 2)
            {
                const auto inner = renderChild (children.back());
                children.pop_back();
                children[random.below (children.size())].inner += random.percent (80) ? inner : deepNesting (random, "PARAM");
            }

            return "parameters inside a parameter";

        case 10:
        {
            static const char* const names[] { "base64:value", "value", "id", "factoryPreset", "xmlns", "xmlns:x", "x:value",
                                               "a", "VALUE", "Id" };
            auto* attributes = pickAttributes (document, random);

            // Appended, not set: an attribute may now appear twice.
            attributes->push_back ({ random.pick (names), random.percent (50) ? escapeForAttribute (random.pick (weirdValues))
                                                                              : "AAAA.BB/cc" });
            return "an extra attribute";
        }

        case 11:
            if (random.percent (20))
                removeAttribute (document.rootAttributes, "factoryPreset");
            else
                setAttribute (document.rootAttributes, "factoryPreset", escapeForAttribute (random.pick (presetValues)));

            return "a strange factory preset";

        case 12:
        {
            static const char* const roots[] { "parameters", "Parameters", "PARAMETER", "PARAM", "PARAMETERSX", "x:PARAMETERS",
                                               "VST3PluginState", "_" };
            document.rootTag = random.pick (roots);
            document.rootIsForeign = ! juce::String (document.rootTag).equalsIgnoreCase ("PARAMETERS");
            return "another root";
        }

        case 13:
            document.inserted += deepNesting (random, random.percent (50) ? "PARAM" : "n");
            document.insertedBefore = random.below (children.size() + 1);
            return "deep nesting inside the root";

        case 14:
        {
            const auto depth = random.between (1, 3000);
            document.outerOpen.clear();
            document.outerClose.clear();

            for (size_t i = 0; i < depth; ++i)
            {
                document.outerOpen += "<w>";
                document.outerClose += "</w>";
            }

            document.rootIsForeign = true;
            return "the root wrapped in other elements";
        }

        case 15:
            if (auto* child = anyChild())
                setAttribute (child->attributes, random.percent (80) ? "value" : "id", makeHugeValue (random));

            return "a huge attribute";

        case 16:
        {
            static const char* const markup[] { "<!-- a comment -->", "<![CDATA[<PARAM id=\"mix\" value=\"1\"/>]]>", "<?pi data?>",
                                                "loose text", "&amp;", "&#x41;", "<!DOCTYPE x>", "\xef\xbb\xbf", "\xff\xfe",
                                                "\xc0\x80", "<!--", "]]>", "<PARAM", "</PARAM>", "</PARAMETERS>", "<a b=c/>" };
            document.inserted += random.pick (markup);
            document.insertedBefore = random.below (children.size() + 1);
            return "markup among the parameters";
        }

        case 17:
        {
            static const char* const prologs[] { "", "\xef\xbb\xbf<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>",
                                                 "<!DOCTYPE PARAMETERS [<!ENTITY v \"0.5\">]>",
                                                 "<!DOCTYPE PARAMETERS SYSTEM \"file:///etc/passwd\">", "<!-- note -->",
                                                 "   \n\t", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?>", "<?xml", "\xfe\xff" };
            document.prolog = random.pick (prologs);
            return "another prolog";
        }

        case 18:
        {
            static const char* const endings[] { "<PARAMETERS factoryPreset=\"3\"/>", "junk", "<", "</PARAMETERS>", "<!-- -->" };
            document.epilogue = random.pick (endings);
            return "something after the root";
        }

        default:
            children.clear();

            if (random.percent (50))
                document.rootAttributes.clear();

            return "an empty root";
    }
}

FuzzCase makeDocumentCase (FuzzRandom& random)
{
    auto document = makeValidDocumentModel (random);
    const char* kind = "";

    for (auto count = random.between (1, 4); count > 0; --count)
        kind = mutateDocument (document, random);

    auto text = document.render();
    auto foreign = document.rootIsForeign;

    // Damage to the markup itself, after it was put together.
    if (random.percent (15) && ! text.empty())
    {
        kind = "broken markup";
        foreign = false;  // the damage may just as well have mended the root

        switch (random.below (3))
        {
            case 0:  text.resize (random.below (text.size())); break;
            case 1:  text.erase (random.below (text.size()), 1); break;
            default: text.insert (random.below (text.size()), 1, random.percent (50) ? '<' : '"'); break;
        }
    }

    Bytes blob;

    switch (random.below (10))
    {
        case 0:
            blob = makeBlock (text, static_cast<std::uint32_t> (text.size()) + static_cast<std::uint32_t> (random.between (1, 64)));
            kind = "a length field past the text";
            break;

        case 1:
            blob = makeBlock (text, static_cast<std::uint32_t> (random.below (text.size())));
            kind = "a length field short of the text";
            foreign = false;  // a shortened text may close on another element
            break;

        case 2:
            blob = makeBlock (text);
            blob.pop_back();
            break;

        default:
            blob = makeBlock (text);
            break;
    }

    if (random.percent (85))
        append (blob, makeTrailer());

    return makeCase (std::move (blob), kind, foreign);
}

//==============================================================================
std::vector<float> hostedValues (const HostedVst3Plugin& plugin)
{
    std::vector<float> values;

    for (auto* parameter : plugin.getInstance().getParameters())
        values.push_back (parameter->getValue());

    return values;
}

//==============================================================================
/** Turns a hang into a failure with the bytes that caused it.

    No case comes anywhere near a minute, even under the sanitisers; one that makes no progress
    for that long would otherwise leave CTest to kill the process without saying why.
*/
class HangWatchdog
{
public:
    HangWatchdog()  : thread ([this] { watch(); }) {}

    ~HangWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }

        wake.notify_all();
        thread.join();
    }

    void caseStarted() noexcept  { ++casesStarted; }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        auto lastSeen = casesStarted.load();

        while (! wake.wait_for (lock, std::chrono::minutes (1), [this] { return finished; }))
        {
            const auto now = casesStarted.load();

            if (now == lastSeen)
            {
                writeToStandardError ("\n*** no case has finished for a minute: the plug-in hangs\n");
                reportCaseInProgress();
                std::abort();
            }

            lastSeen = now;
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    std::atomic<std::uint64_t> casesStarted { 0 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (HangWatchdog)
};

//==============================================================================
class Vst3StateFuzzTest : public ::testing::Test
{
protected:
    static constexpr int maxFailuresReported = 5;

    void SetUp() override
    {
        plugin = std::make_unique<HostedVst3Plugin> (format);
        ASSERT_TRUE (plugin->isLoaded()) << plugin->getLoadError();

        mirror = std::make_unique<HostedVst3Plugin> (format);
        ASSERT_TRUE (mirror->isLoaded()) << mirror->getLoadError();

        juce::MemoryBlock saved;
        ASSERT_TRUE (plugin->getComponentState (saved));
        defaultState = toBytes (saved);

        const auto readBack = readBackSavedState (defaultState);
        ASSERT_TRUE (readBack.problem.empty()) << "the default state: " << readBack.problem;

        numHostedParameters = plugin->getInstance().getParameters().size();
        ASSERT_GE (numHostedParameters, static_cast<int> (std::size (parameterTable)));
    }

    // Hands the bytes over as the route says; returns a problem, or empty text.
    std::string deliver (const FuzzCase& fuzzCase, Route route, int largestRead)
    {
        const auto block = toMemoryBlock (fuzzCase.blob);
        juce::MemoryBlock before;

        if (fuzzCase.mustBeIgnored && ! plugin->getComponentState (before))
            return "IComponent::getState failed before the case";

        if (route == Route::host)
            plugin->setStateThroughHost (block);
        else if (const auto delivery = plugin->setComponentState (block, route == Route::sizeableStream, largestRead);
                 delivery.referencesLeft != 1)
            return "the plug-in left the host's stream with " + std::to_string (delivery.referencesLeft) + " references instead of 1";

        if (fuzzCase.mustBeIgnored)
        {
            juce::MemoryBlock after;

            if (! plugin->getComponentState (after))
                return "IComponent::getState failed";

            if (after != before)
                return "a state it cannot read changed it\nbefore: " + toHex (toBytes (before)) + "\nafter:  " + toHex (toBytes (after));
        }

        // After giving the component a state of its own, a host saves and reloads through its
        // usual path, which brings the controller and the host's parameter cache in line.
        if (route != Route::host)
            plugin->reloadThroughHost();

        return {};
    }

    std::string checkAfterCase()
    {
        const auto values = hostedValues (*plugin);

        if (static_cast<int> (values.size()) != numHostedParameters)
            return "the host now sees " + std::to_string (values.size()) + " parameters";

        for (size_t i = 0; i < values.size(); ++i)
        {
            if (! (std::isfinite (values[i]) && values[i] >= 0.0f && values[i] <= 1.0f))
                return "parameter " + describeHostedParameter (static_cast<int> (i)) + " reads " + std::to_string (values[i]);

            // The controller turns the value into text for the host's display.
            if (plugin->getInstance().getParameters()[static_cast<int> (i)]->getCurrentValueAsText().isEmpty())
                return "parameter " + describeHostedParameter (static_cast<int> (i)) + " has no text for " + std::to_string (values[i]);
        }

        juce::MemoryBlock saved;

        if (! plugin->getComponentState (saved))
            return "IComponent::getState failed";

        const auto savedBytes = toBytes (saved);
        const auto readBack = readBackSavedState (savedBytes);

        if (! readBack.problem.empty())
            return "the state it saves afterwards is malformed: " + readBack.problem + "\nsaved: " + toHex (savedBytes);

        if (! plugin->renderBlockIsFinite())
            return "it renders non-finite samples afterwards";

        // What it saved has to bring another instance to the very same parameters, or a host
        // that saves and reopens the document would find the sound changed.
        mirror->setStateThroughHost (saved);
        const auto mirrored = hostedValues (*mirror);

        for (size_t i = 0; i < values.size(); ++i)
            if (! juce::exactlyEqual (mirrored[i], values[i]))
                return "restored into another instance, parameter " + describeHostedParameter (static_cast<int> (i)) + " reads "
                       + std::to_string (mirrored[i]) + " instead of " + std::to_string (values[i]) + "\nsaved: " + toHex (savedBytes);

        return {};
    }

    std::string describeHostedParameter (int index) const
    {
        return std::to_string (index) + " (" + plugin->getInstance().getParameters()[index]->getName (64).toStdString() + ")";
    }

    /** Runs numCases cases from generate, each checked on its own. A failing case is reported,
        the two instances go back to the default state, and the campaign carries on, up to a
        few failures.
    */
    void runCampaign (const char* campaign, std::uint32_t seed, int numCases, const std::function<FuzzCase (FuzzRandom&)>& generate)
    {
        FuzzRandom random (seed);
        const CrashReport crashReport;
        HangWatchdog watchdog;
        int failures = 0;

        for (int index = 0; index < numCases && failures < maxFailuresReported; ++index)
        {
            const auto fuzzCase = generate (random);
            const auto route = random.percent (50) ? Route::host
                             : random.percent (50) ? Route::sizeableStream
                                                   : Route::chunkedStream;
            const auto largestRead = static_cast<int> (random.percent (50) ? random.between (1, 16) : random.between (17, 8192));

            caseInProgress = { &fuzzCase.blob, campaign, fuzzCase.kind, seed, index };
            watchdog.caseStarted();

            auto problem = deliver (fuzzCase, route, largestRead);

            if (problem.empty())
                problem = checkAfterCase();

            ++casesRun;

            if (! problem.empty())
            {
                ADD_FAILURE() << campaign << " case " << index << " (seed " << seed << ", " << fuzzCase.kind << ", "
                              << describe (route) << "): " << problem << "\nfed " << fuzzCase.blob.size() << " bytes: "
                              << toHex (fuzzCase.blob);
                ++failures;

                plugin->setStateThroughHost (toMemoryBlock (defaultState));
                mirror->setStateThroughHost (toMemoryBlock (defaultState));
            }
        }

        caseInProgress = {};
        RecordProperty ("cases", casesRun);

        if (failures == 0)
            expectSavedStateRestoresIntoAFreshInstance();
    }

    // Whatever a campaign left behind must still be a state a host can carry to a new
    // instance: saved by one and restored into a fresh one, the parameters agree.
    void expectSavedStateRestoresIntoAFreshInstance()
    {
        juce::MemoryBlock saved;
        ASSERT_TRUE (plugin->getComponentState (saved));
        ASSERT_EQ (readBackSavedState (toBytes (saved)).problem, "");

        HostedVst3Plugin fresh (format);
        ASSERT_TRUE (fresh.isLoaded()) << fresh.getLoadError();

        const auto delivery = fresh.setComponentState (saved, true, std::numeric_limits<int>::max());
        EXPECT_EQ (delivery.result, Steinberg::kResultTrue);
        fresh.reloadThroughHost();

        plugin->reloadThroughHost();
        EXPECT_EQ (hostedValues (fresh), hostedValues (*plugin)) << "saved: " << toHex (toBytes (saved));

        juce::MemoryBlock savedAgain;
        ASSERT_TRUE (fresh.getComponentState (savedAgain));
        EXPECT_EQ (readBackSavedState (toBytes (savedAgain)).problem, "");
        EXPECT_TRUE (fresh.renderBlockIsFinite());
    }

    /** States the plug-in saved itself, to damage: the default and a few restored documents. */
    std::vector<Bytes> makeSeedStates (FuzzRandom& random)
    {
        std::vector<Bytes> seeds { defaultState };

        for (int i = 0; i < 5; ++i)
            seeds.push_back (saveAfterRestoring (makeBlock (makeValidDocumentModel (random).render())));

        return seeds;
    }

    Bytes saveAfterRestoring (const Bytes& block)
    {
        plugin->setStateThroughHost (toMemoryBlock (withTrailer (block)));

        juce::MemoryBlock saved;
        EXPECT_TRUE (plugin->getComponentState (saved));
        return toBytes (saved);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::VST3PluginFormat format;
    std::unique_ptr<HostedVst3Plugin> plugin, mirror;
    Bytes defaultState;
    int numHostedParameters = 0;
    int casesRun = 0;
};

//==============================================================================
TEST_F (Vst3StateFuzzTest, DamagedSavedStatesLeaveThePluginWorkingAndInRange)
{
    constexpr std::uint32_t seed = 0x5eed0001;
    FuzzRandom seedRandom (seed);
    const auto seeds = makeSeedStates (seedRandom);

    runCampaign ("damaged saved states", seed, 4000, [&seeds] (FuzzRandom& random)
    {
        auto blob = random.pick (seeds);
        const auto numMutations = random.percent (60) ? 1 : random.between (2, 5);
        const char* kind = "";

        for (size_t i = 0; i < numMutations; ++i)
            kind = mutate (blob, random, seeds);

        return makeCase (std::move (blob), numMutations == 1 ? kind : "several kinds of damage");
    });
}

TEST_F (Vst3StateFuzzTest, MadeUpDocumentsLeaveThePluginWorkingAndInRange)
{
    runCampaign ("made-up documents", 0x5eed0002, 3000, makeDocumentCase);
}

TEST_F (Vst3StateFuzzTest, RandomBytesLeaveThePluginWorkingAndInRange)
{
    runCampaign ("random bytes", 0x5eed0003, 3000, makeRandomCase);
}

// Not random at all: every place a saved state can be cut, and every extreme the two size
// fields can hold, alone and together, each through every route in turn.
TEST_F (Vst3StateFuzzTest, EveryCutAndEveryExtremeSizeFieldIsSurvived)
{
    FuzzRandom seedRandom (0x5eed0004);
    const auto state = saveAfterRestoring (makeBlock (makeValidDocumentModel (seedRandom).render()));
    const auto layout = layoutOf (state);
    const auto size = state.size();
    const auto textLength = static_cast<std::uint32_t> (layout.textEnd - blockHeaderSize);

    std::vector<FuzzCase> cases;

    for (size_t cut = 0; cut < size; ++cut)
        cases.push_back (makeCase (Bytes (state.begin(), state.begin() + static_cast<std::ptrdiff_t> (cut)), "cut short"));

    for (size_t cut = 1; cut < size; cut += cut < blockHeaderSize + 2 || cut + trailerSize + 2 > size ? 1 : 97)
        cases.push_back (makeCase (Bytes (state.begin() + static_cast<std::ptrdiff_t> (cut), state.end()), "front cut off"));

    const std::uint32_t lengthFields[] { 0, 1, textLength - 1, textLength, textLength + 1, textLength + 2,
                                         static_cast<std::uint32_t> (size), 0x10000, 0x7ffffff0, 0x7fffffff,
                                         0x80000000, 0xfffffff7, 0xffffffff };

    const std::uint64_t privateSizes[] { 0, 1, 8, 9, 23, 31, layout.blockEnd - 1, layout.blockEnd, layout.blockEnd + 1,
                                         size, 0x7fffffff, 0x80000000, 0xffffffff, 0x100000000, 0x8000000000000000,
                                         ~std::uint64_t { 0 }, privateSizeLeaving (size, 1), privateSizeLeaving (size, 8),
                                         privateSizeLeaving (size, size + 1), privateSizeLeaving (size, size + 4096),
                                         privateSizeLeaving (size, 0x7fffffff), privateSizeLeaving (size, 0x80000000) };

    for (auto lengthField : lengthFields)
    {
        for (auto privateSize : privateSizes)
        {
            auto blob = state;
            writeLittleEndian (blob, 4, lengthField, 4);
            setPrivateSize (blob, privateSize);
            cases.push_back (makeCase (std::move (blob), "extreme size fields"));
        }
    }

    static constexpr std::uint8_t replacements[] { 0x00, 0x01, 0x7f, 0x80, 0xc0, 0xff };

    for (size_t offset = 0; offset < size; offset = offset == blockHeaderSize ? layout.textEnd : offset + 1)
    {
        for (auto replacement : replacements)
        {
            auto blob = state;
            blob[offset] = replacement;
            cases.push_back (makeCase (std::move (blob), "one byte of the frame replaced"));
        }
    }

    for (auto privateSize : privateSizes)
    {
        const auto trailer = makeTrailer (privateSize);
        cases.push_back (makeCase (trailer, "a trailer alone"));
        cases.push_back (makeCase (Bytes (trailer.begin() + 8, trailer.end()), "a trailer alone, without its zero marker"));
    }

    auto twice = state;
    append (twice, state);
    cases.push_back (makeCase (twice, "the state twice"));

    auto withTwoTrailers = state;
    append (withTwoTrailers, makeTrailer());
    cases.push_back (makeCase (withTwoTrailers, "two trailers"));

    cases.push_back (makeCase ({}, "an empty stream"));

    size_t next = 0;
    runCampaign ("cuts and size fields", 0x5eed0004, static_cast<int> (cases.size()),
                 [&cases, &next] (FuzzRandom&) { return cases[next++]; });

    EXPECT_EQ (casesRun, static_cast<int> (cases.size()));
}

} // namespace
} // namespace velmor::test
