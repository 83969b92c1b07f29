#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce::detail
{
// JUCE's own run-loop step on Linux, which its plug-in wrappers declare the same way; the public
// MessageManager::runDispatchLoopUntil needs JUCE_MODAL_LOOPS_PERMITTED.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace velmor::desktop
{
/** Runs JUCE's message loop (window events, timers, posted messages) until the condition holds
    or the time runs out; answers the condition. */
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }

    return true;
}
} // namespace velmor::desktop
