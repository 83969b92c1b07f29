/*
 * A thread started by the constructor wakes each minute and, if caseStarted has not been called
 * since it last woke, reports the case in progress and aborts. The destructor sets finished under
 * the mutex before notifying, so the wait's predicate sees it and join returns.
 */
#include "HangWatchdog.h"

#include "CrashReport.h"

#include <chrono>
#include <cstdlib>

namespace velmor::host::test
{

HangWatchdog::HangWatchdog() :
    thread ([this] { watch(); })
{
}

HangWatchdog::~HangWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        finished = true;
    }

    wake.notify_all();
    thread.join();
}

void HangWatchdog::watch()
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

} // namespace velmor::host::test
