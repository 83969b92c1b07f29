/*
 * Prints the case being fed when the process dies. The campaign records the case in one global
 * before feeding it, and either the sanitiser's death callback or handlers for fatal signals print
 * it through write(2) on descriptor 2, with no allocation or stdio. A CrashReport lives for the
 * length of a campaign, and its destructor clears the case and removes what it installed.
 */
#include "CrashReport.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
 #define VELMOR_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VELMOR_UNDER_ADDRESS_SANITIZER 1
 #endif
#endif

#if VELMOR_UNDER_ADDRESS_SANITIZER
 #include <sanitizer/common_interface_defs.h>
#endif

namespace velmor::host::test
{
namespace
{

    // Set by the campaign and only read on the crash path; a null blob means no case is running.
    CaseInProgress caseInProgress;

#if ! VELMOR_UNDER_ADDRESS_SANITIZER
    constexpr int fatalSignals[] { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
#endif

    void writeToStandardError (const char* text, size_t length) noexcept
    {
        // Loops because write may take fewer bytes than asked; an error or zero bytes written
        // gives up instead of retrying.
        while (length > 0)
        {
            const auto written = ::write (2, text, length);

            if (written <= 0)
                return;

            text += written;
            length -= static_cast<size_t> (written);
        }
    }

    void writeNumberToStandardError (std::uint64_t number) noexcept
    {
        char digits[24];
        size_t start = sizeof (digits);

        // Fills from the end so digits come out most significant first; do/while prints 0 as "0",
        // and 24 chars hold the 20 digits of any 64-bit value.
        do
        {
            digits[--start] = static_cast<char> ('0' + number % 10);
            number /= 10;
        } while (number != 0);

        writeToStandardError (digits + start, sizeof (digits) - start);
    }

    extern "C" void reportCaseAndDie (int signalNumber)
    {
        reportCaseInProgress();
        // Restores the default action and raises again, so after the report the process still dies
        // of the same signal.
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

} // namespace

void setCaseInProgress (const CaseInProgress& current) noexcept
{
    caseInProgress = current;
}

void writeToStandardError (const char* text) noexcept
{
    writeToStandardError (text, std::strlen (text));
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

    // Sends 64 bytes as 128 hex digits per write; the even buffer size means a pair never
    // straddles a flush, and the tail is written after the loop.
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

CrashReport::CrashReport()
{
#if VELMOR_UNDER_ADDRESS_SANITIZER
    // The sanitiser's own report comes first and is the useful one; this adds the bytes.
    __sanitizer_set_death_callback (reportCaseInProgress);
#else
    for (auto signalNumber : fatalSignals)
        std::signal (signalNumber, reportCaseAndDie);
#endif
}

CrashReport::~CrashReport()
{
    // Cleared first so a crash after the campaign reports no stale case.
    caseInProgress = {};

#if VELMOR_UNDER_ADDRESS_SANITIZER
    __sanitizer_set_death_callback (nullptr);
#else
    for (auto signalNumber : fatalSignals)
        std::signal (signalNumber, SIG_DFL);
#endif
}

} // namespace velmor::host::test
