#pragma once

// Two instances of the built bundle (one to fuzz, one to check that what it saves restores
// elsewhere), and the campaign that feeds the first one case after case and checks it after
// each.

#include "Bytes.h"
#include "FuzzCase.h"
#include "FuzzRandom.h"
#include "Vst3Boundary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmor::host::test
{

class Vst3StateFuzzTest : public ::testing::Test
{
protected:
    void SetUp() override;

    /** Runs numCases cases from generate, each checked on its own. A failing case is reported,
        the two instances go back to the default state, and the campaign carries on, up to a
        few failures.
    */
    void runCampaign (const char* campaign, std::uint32_t seed, int numCases, const std::function<FuzzCase (FuzzRandom&)>& generate);

    /** States the plug-in saved itself, to damage: the default and a few restored documents. */
    std::vector<Bytes> makeSeedStates (FuzzRandom& random);

    Bytes saveAfterRestoring (const Bytes& block);

    int casesRun = 0;

private:
    static constexpr int maxFailuresReported = 5;

    // Hands the bytes over as the route says; returns a problem, or empty text.
    std::string deliver (const FuzzCase& fuzzCase, Route route, int largestRead);

    std::string checkAfterCase();
    std::string describeHostedParameter (int index) const;
    void expectSavedStateRestoresIntoAFreshInstance();

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::VST3PluginFormat format;
    std::unique_ptr<HostedVst3Plugin> plugin, mirror;
    Bytes defaultState;
    int numHostedParameters = 0;
};

} // namespace velmor::host::test
