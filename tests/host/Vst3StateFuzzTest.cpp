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

#include "fuzz/DamagedStates.h"
#include "fuzz/MadeUpDocuments.h"
#include "fuzz/RandomBlobs.h"
#include "fuzz/StateDocument.h"
#include "fuzz/StateFormat.h"
#include "fuzz/StateFuzzFixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmor::host::test
{
namespace
{

    TEST_F (Vst3StateFuzzTest, DamagedSavedStatesLeaveThePluginWorkingAndInRange)
    {
        constexpr std::uint32_t seed = 0x5eed0001;
        FuzzRandom seedRandom (seed);
        const auto seeds = makeSeedStates (seedRandom);

        runCampaign ("damaged saved states", seed, 4000, [&seeds] (FuzzRandom& random) {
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
} // namespace velmor::host::test
