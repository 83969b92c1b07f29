/*
 * A test fixture that loads two hosted instances. plugin receives the fuzzed states, and mirror
 * checks that what plugin saves restores to the same parameters. SetUp records and validates
 * plugin's default state. runCampaign draws cases and a random delivery route for each, calls
 * deliver and then checkAfterCase, and reports failures. After each failure it puts both instances
 * back to the default state, and it stops after maxFailuresReported failures. A campaign with no
 * failures ends by restoring the last saved state into a fresh instance.
 */
#include "StateFuzzFixture.h"

#include "CrashReport.h"
#include "HangWatchdog.h"
#include "ParameterTable.h"
#include "SavedStateReader.h"
#include "StateDocument.h"
#include "StateFormat.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

namespace velmor::host::test
{
namespace
{

    // Normalised values, in the host's parameter order.
    std::vector<float> hostedValues (const HostedVst3Plugin& plugin)
    {
        std::vector<float> values;

        for (auto* parameter : plugin.getInstance().getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

} // namespace

void Vst3StateFuzzTest::SetUp()
{
    plugin = std::make_unique<HostedVst3Plugin> (format);
    ASSERT_TRUE (plugin->isLoaded()) << plugin->getLoadError();

    mirror = std::make_unique<HostedVst3Plugin> (format);
    ASSERT_TRUE (mirror->isLoaded()) << mirror->getLoadError();

    juce::MemoryBlock saved;
    ASSERT_TRUE (plugin->getComponentState (saved));
    defaultState = toBytes (saved);

    // The default state must pass the same reader as every later save. A malformed default
    // therefore fails here, not in every case.
    const auto readBack = readBackSavedState (defaultState);
    ASSERT_TRUE (readBack.problem.empty()) << "the default state: " << readBack.problem;

    numHostedParameters = plugin->getInstance().getParameters().size();
    // The host may expose more parameters than the table lists, but never fewer.
    ASSERT_GE (numHostedParameters, static_cast<int> (std::size (parameterTable)));
}

// Returns an empty string on success, or the problem otherwise. The host route restores through
// setStateThroughHost. The two stream routes hand the plug-in a stream, with largestRead passed
// along, and require the stream's reference count to be back at 1 afterwards.
std::string Vst3StateFuzzTest::deliver (const FuzzCase& fuzzCase, Route route, int largestRead)
{
    const auto block = toMemoryBlock (fuzzCase.blob);
    juce::MemoryBlock before;

    // The state before delivery is needed only for cases the plug-in must ignore, so their saved
    // bytes can be compared exactly.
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

// After a case, checks the following, returning the first problem found: the parameter count is
// unchanged; every value is finite and within 0 to 1, with display text; the state saved now
// passes readBackSavedState; rendering stays finite; and restoring that save into mirror gives
// exactly the same values.
std::string Vst3StateFuzzTest::checkAfterCase()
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

    // The comparison uses exact equality, with no tolerance.
    for (size_t i = 0; i < values.size(); ++i)
        if (! juce::exactlyEqual (mirrored[i], values[i]))
            return "restored into another instance, parameter " + describeHostedParameter (static_cast<int> (i)) + " reads "
                   + std::to_string (mirrored[i]) + " instead of " + std::to_string (values[i]) + "\nsaved: " + toHex (savedBytes);

    return {};
}

std::string Vst3StateFuzzTest::describeHostedParameter (int index) const
{
    return std::to_string (index) + " (" + plugin->getInstance().getParameters()[index]->getName (64).toStdString() + ")";
}

void Vst3StateFuzzTest::runCampaign (const char* campaign, std::uint32_t seed, int numCases, const std::function<FuzzCase (FuzzRandom&)>& generate)
{
    FuzzRandom random (seed);
    const CrashReport crashReport;
    HangWatchdog watchdog;
    int failures = 0;

    for (int index = 0; index < numCases && failures < maxFailuresReported; ++index)
    {
        const auto fuzzCase = generate (random);
        // Half the cases go through the host, a quarter through a sizeable stream, and a quarter
        // through a chunked stream. largestRead is 1 to 16 half the time, otherwise 17 to 8192.
        const auto route = random.percent (50)   ? Route::host
                           : random.percent (50) ? Route::sizeableStream
                                                 : Route::chunkedStream;
        const auto largestRead = static_cast<int> (random.percent (50) ? random.between (1, 16) : random.between (17, 8192));

        // The recorded pointer refers to this iteration's case. It is replaced by each new case
        // and cleared after the loop.
        setCaseInProgress ({ &fuzzCase.blob, campaign, fuzzCase.kind, seed, index });
        watchdog.caseStarted();

        auto problem = deliver (fuzzCase, route, largestRead);

        // The after-case checks run only when delivery itself raised no problem.
        if (problem.empty())
            problem = checkAfterCase();

        ++casesRun;

        if (! problem.empty())
        {
            ADD_FAILURE() << campaign << " case " << index << " (seed " << seed << ", " << fuzzCase.kind << ", "
                          << describe (route) << "): " << problem << "\nfed " << fuzzCase.blob.size() << " bytes: "
                          << toHex (fuzzCase.blob);
            ++failures;

            // Both instances go back to the default state so that one failure does not carry over
            // into the cases after it.
            plugin->setStateThroughHost (toMemoryBlock (defaultState));
            mirror->setStateThroughHost (toMemoryBlock (defaultState));
        }
    }

    setCaseInProgress ({});
    RecordProperty ("cases", casesRun);

    // Runs only when every case passed, since a failure leaves the instances reset to the default
    // state.
    if (failures == 0)
        expectSavedStateRestoresIntoAFreshInstance();
}

// Whatever a campaign left behind must still be a state a host can carry to a new
// instance: saved by one and restored into a fresh one, the parameters agree.
void Vst3StateFuzzTest::expectSavedStateRestoresIntoAFreshInstance()
{
    juce::MemoryBlock saved;
    ASSERT_TRUE (plugin->getComponentState (saved));
    ASSERT_EQ (readBackSavedState (toBytes (saved)).problem, "");

    HostedVst3Plugin fresh (format);
    ASSERT_TRUE (fresh.isLoaded()) << fresh.getLoadError();

    // Delivers through a sizeable stream, with int's maximum as largestRead.
    const auto delivery = fresh.setComponentState (saved, true, std::numeric_limits<int>::max());
    EXPECT_EQ (delivery.result, Steinberg::kResultTrue);
    fresh.reloadThroughHost();

    // plugin is reloaded through the host as well, so that both instances are compared after the
    // same path.
    plugin->reloadThroughHost();
    EXPECT_EQ (hostedValues (fresh), hostedValues (*plugin)) << "saved: " << toHex (toBytes (saved));

    juce::MemoryBlock savedAgain;
    ASSERT_TRUE (fresh.getComponentState (savedAgain));
    EXPECT_EQ (readBackSavedState (toBytes (savedAgain)).problem, "");
    EXPECT_TRUE (fresh.renderBlockIsFinite());
}

// Returns the default state plus five states the plug-in saved after restoring random valid
// documents. Each call leaves plugin holding the last of those states.
std::vector<Bytes> Vst3StateFuzzTest::makeSeedStates (FuzzRandom& random)
{
    std::vector<Bytes> seeds { defaultState };

    for (int i = 0; i < 5; ++i)
        seeds.push_back (saveAfterRestoring (makeBlock (makeValidDocumentModel (random).render())));

    return seeds;
}

Bytes Vst3StateFuzzTest::saveAfterRestoring (const Bytes& block)
{
    // The block gets a trailer with zero private size before the host restores it.
    plugin->setStateThroughHost (toMemoryBlock (withTrailer (block)));

    juce::MemoryBlock saved;
    EXPECT_TRUE (plugin->getComponentState (saved));
    return toBytes (saved);
}

} // namespace velmor::host::test
