/*
 * Damages one saved state per call by one of sixteen kinds of change, chosen evenly by below (16).
 * Offsets, bytes, length fields and private sizes are drawn partly from candidates near the
 * frame's boundaries, as layoutOf reports them for the blob's current bytes, and partly at random,
 * so damage clusters where header, text, block and trailer meet. Callers apply mutate several
 * times to one blob, so each call recomputes the layout from whatever earlier calls left.
 */
#include "DamagedStates.h"

#include "StateFormat.h"

#include <cstddef>
#include <utility>

namespace velmor::host::test
{
namespace
{

    /** Offsets where a parser changes its mind: the header fields, the ends of the text and the
    block, and every byte of the trailer. */
    std::vector<size_t> interestingOffsets (const Bytes& blob)
    {
        const auto layout = layoutOf (blob);
        std::vector<size_t> offsets;

        for (size_t i = 0; i <= blockHeaderSize + 1; ++i)
            offsets.push_back (i);

        // The guard keeps centre - 2 from wrapping below zero for a small centre.
        for (auto centre : { layout.textEnd, layout.blockEnd })
            for (size_t i = centre > 2 ? centre - 2 : 0; i <= centre + 2; ++i)
                offsets.push_back (i);

        for (size_t i = 0; i <= trailerSize; ++i)
            offsets.push_back (layout.blockEnd + i);

        offsets.push_back (blob.size());

        // Offsets can repeat across the groups above, which makes them likelier picks; those past
        // the end are dropped, so a short blob yields fewer.
        std::vector<size_t> inside;

        for (auto offset : offsets)
            if (offset <= blob.size())
                inside.push_back (offset);

        return inside;
    }

    size_t pickOffset (const Bytes& blob, FuzzRandom& random, bool endAllowed)
    {
        // Forty percent of the time an interesting offset is tried; one equal to the size when the
        // end is not allowed falls through to a uniform pick.
        if (random.percent (40))
        {
            const auto offsets = interestingOffsets (blob);
            const auto offset = random.pick (offsets);

            if (endAllowed || offset < blob.size())
                return offset;
        }

        // With endAllowed the range is 0 to size, the size meaning the end; without it the callers
        // first check the blob is not empty, since below (0) returns 0.
        return random.below (blob.size() + (endAllowed ? 1 : 0));
    }

    constexpr std::uint8_t interestingBytes[] { 0x00, 0x01, 0x09, 0x0a, 0x20, 0x21, 0x22, 0x26, 0x27, 0x2d, 0x2e, 0x2f,
                                                0x30, 0x39, 0x3b, 0x3c, 0x3d, 0x3e, 0x3f, 0x43, 0x45, 0x56, 0x65, 0x7f,
                                                0x80, 0xbf, 0xc0, 0xc3, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf8, 0xfe, 0xff };

    std::uint8_t pickByte (FuzzRandom& random)
    {
        // Half the time a byte from the table, otherwise any of the 256 values.
        return random.percent (50) ? random.pick (interestingBytes) : random.byte();
    }

    std::uint32_t pickLengthField (const Bytes& blob, FuzzRandom& random)
    {
        const auto layout = layoutOf (blob);
        const auto n = static_cast<std::uint32_t> (layout.textEnd >= blockHeaderSize ? layout.textEnd - blockHeaderSize : 0);
        const auto size = static_cast<std::uint32_t> (blob.size());

        // Unsigned arithmetic wraps here: with an empty text n - 1 is 0xffffffff, and size - 8
        // wraps for a blob under eight bytes, both kept as extreme values.
        const std::uint32_t candidates[] { 0, 1, n - 1, n + 1, n + 2, n + 31, n + 32, size - 8, size, size + 1,
                                           0x7fffffff, 0x80000000, 0xffffffff, 0xfffffff7, 0x10000, 0x7ffffff0,
                                           random.next(), static_cast<std::uint32_t> (random.below (4096)) };
        return random.pick (candidates);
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
        // The last candidate is a fresh 64-bit random value, so every call also has a chance at
        // any size.
        return random.pick (candidates);
    }

} // namespace

const char* mutate (Bytes& blob, FuzzRandom& random, const std::vector<Bytes>& seeds)
{
    // Cases 0 to 14 take one outcome each, and default takes only 15.
    switch (random.below (16))
    {
        case 0:
        {
            // Each flip toggles one random bit of one random byte; two flips can hit the same bit
            // and cancel.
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
            // An offset equal to the size leaves the blob unchanged.
            blob.resize (pickOffset (blob, random, true));
            return "truncation";

        case 3:
            // Keeps 0 to blockHeaderSize bytes; resize pads a shorter blob with zeros instead of
            // cutting it.
            blob.resize (random.below (blockHeaderSize + 1));
            return "truncation inside the header";

        case 4:
        {
            // Half the time only the first 1 to blockHeaderSize + 1 bytes go; the cut is clamped
            // to the size, so it can empty the blob.
            const auto cut = random.percent (50) ? random.between (1, blockHeaderSize + 1) : pickOffset (blob, random, true);
            blob.erase (blob.begin(), blob.begin() + static_cast<std::ptrdiff_t> (juce::jmin (cut, blob.size())));
            return "front cut";
        }

        case 5:
        {
            // Mostly 1 to 16 bytes, one time in five up to 512.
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

            // Overrides the random span: 30% copies the whole block or the whole blob, and of the
            // rest 30% copies the trailer when there is one, about 21% of all calls.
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
            // The copy is taken before inserting, so it can land inside the span it came from.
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

            // Rewrites one of the first four bytes until the 32-bit magic differs from what it
            // was, so the result never keeps the right magic by chance.
            do
            {
                blob[random.below (4)] = pickByte (random);
            } while (readLittleEndian (blob, 0, 4) == original);

            return "wrong magic";
        }

        case 9:
            // The length field sits at offset 4 and is written only when the whole header is
            // present.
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
            // From may equal the other state's size, in which case nothing is appended and the
            // splice is a plain truncation.
            const auto from = random.below (other.size() + 1);
            blob.resize (keep);
            blob.insert (blob.end(), other.begin() + static_cast<std::ptrdiff_t> (from), other.end());
            return "splice of two states";
        }

        case 13:
        {
            const auto layout = layoutOf (blob);

            // Only bytes between the header and textEnd change, each with a 10% chance, to
            // printable ASCII 0x20 to 0x7e; the frame around the text is untouched.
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

            // Drops everything after blockEnd, then appends eight zero bytes, the private data, an
            // eight-byte size that is the true one 70% of the time, and the identifier.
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

            // Half the time an existing trailer is cut off; otherwise one more trailer is
            // appended, so a blob that had one ends with two.
            if (layout.hasTrailer && random.percent (50))
                blob.resize (layout.blockEnd);
            else
                append (blob, makeTrailer (random.percent (50) ? 0 : pickPrivateSize (blob, random)));

            return "trailer removed or repeated";
        }
    }
}

} // namespace velmor::host::test
