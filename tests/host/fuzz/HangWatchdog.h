#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velmor::host::test
{

/** Turns a hang into a failure with the bytes that caused it.

    No case comes anywhere near a minute, even under the sanitisers; one that makes no progress
    for that long would otherwise leave CTest to kill the process without saying why.
*/
class HangWatchdog
{
public:
    HangWatchdog();
    ~HangWatchdog();

    void caseStarted() noexcept { ++casesStarted; }

private:
    void watch();

    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    std::atomic<std::uint64_t> casesStarted { 0 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (HangWatchdog)
};

} // namespace velmor::host::test
