#pragma once

// If a case kills the process, the bytes it fed in are the one thing worth having: they are
// printed from the crash handler (or from the sanitiser's death callback) with write(2) only.

#include "Bytes.h"

namespace velmor::host::test
{

/** The case the plug-in is being fed right now: what the report prints. */
struct CaseInProgress
{
    const Bytes* blob = nullptr;
    const char* campaign = "";
    const char* kind = "";
    std::uint32_t seed = 0;
    int index = 0;
};

/** The campaign names each case before it feeds it, and an empty one when it is done. */
void setCaseInProgress (const CaseInProgress& current) noexcept;

/** Prints the case in progress, if there is one; safe inside a signal handler. */
void reportCaseInProgress() noexcept;

/** Safe inside a signal handler, as nothing else that prints is. */
void writeToStandardError (const char* text) noexcept;

/** Installs the report for as long as a campaign runs. */
class CrashReport
{
public:
    CrashReport();
    ~CrashReport();

private:
    JUCE_DECLARE_NON_COPYABLE (CrashReport)
};

} // namespace velmor::host::test
