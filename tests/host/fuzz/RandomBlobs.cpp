/*
 * Builds blobs that were never written by the plug-in: raw random bytes, random bytes behind a
 * real trailer or block header, token soup inside or outside a block, trailers alone, and an empty
 * stream. One of seven shapes is chosen with equal odds; the default branch covers the seventh.
 */
#include "RandomBlobs.h"

#include "StateFormat.h"

#include <string>
#include <utility>

namespace velmor::host::test
{
namespace
{

    // Joins numTokens pieces. Each piece is a token from the table 95% of the time, or a single
    // random byte otherwise. The tokens are fragments of the state's markup, numbers and byte
    // sequences.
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

} // namespace

FuzzCase makeRandomCase (FuzzRandom& random)
{
    Bytes blob;

    switch (random.below (7))
    {
        case 0:
        {
            // Half of the blobs are under 40 bytes; the rest run up to 4096.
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

            // The trailer's private-data size is zero half of the time, and a random 64-bit number
            // otherwise.
            append (blob, makeTrailer (random.percent (50) ? 0 : random.next64()));
            return makeCase (std::move (blob), "random bytes with a trailer");
        }

        case 2:
        {
            appendLittleEndian (blob, xmlBlockMagic, 4);
            // The length field bears no relation to the bytes that follow: half the time it is
            // below 4096, otherwise any 32-bit value.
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
                // Either the whole trailer, or the trailer without its leading eight zero bytes.
                blob = random.percent (50) ? trailer : Bytes (trailer.begin() + 8, trailer.end());
            }
            else
                append (blob, std::string (trailerIdentifier));

            // Zero to two more trailers follow, each with a random private size.
            for (auto repeats = random.below (3); repeats > 0; --repeats)
                append (blob, makeTrailer (random.next64()));

            return makeCase (std::move (blob), "a trailer alone");
        }

        default:
            return makeCase ({}, "an empty stream");
    }
}

} // namespace velmor::host::test
