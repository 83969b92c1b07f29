#include "XServer.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Xlib's macros (None, KeyPress, Bool...) would clash with JUCE's names; nothing of JUCE's is
// declared after this point.
#include "XlibRuntime.h"

extern char** environ;

namespace velmor::test
{
struct XServer::Xlib : velmor::x11::XlibRuntime
{
    decltype (&::XWarpPointer) warpPointer = nullptr;
    decltype (&::XSendEvent) sendEvent = nullptr;
    decltype (&::XKeysymToKeycode) keysymToKeycode = nullptr;

    bool load()
    {
        return XlibRuntime::load() && bind (warpPointer, "XWarpPointer") && bind (sendEvent, "XSendEvent")
               && bind (keysymToKeycode, "XKeysymToKeycode");
    }
};

namespace
{
    /** Reads the display number that Xvfb writes once it accepts connections. */
    juce::String readDisplayNumber (int fd, int timeoutMilliseconds)
    {
        juce::String number;
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            pollfd readable { fd, POLLIN, 0 };

            if (poll (&readable, 1, 100) <= 0)
                continue;

            char buffer[32] {};
            const auto count = read (fd, buffer, sizeof (buffer) - 1);

            if (count <= 0)
                break;

            number += juce::String (buffer, static_cast<size_t> (count));

            if (number.containsChar ('\n'))
                return number.trim();
        }

        return {};
    }
} // namespace

juce::String XServer::startServer (int displayNumber)
{
    int displayPipe[2];

    if (pipe (displayPipe) != 0)
    {
        problem = "cannot make a pipe";
        return {};
    }

    const auto displayName = ":" + juce::String (displayNumber);
    const auto writeEnd = juce::String (displayPipe[1]);
    const char* arguments[] { "Xvfb", displayName.toRawUTF8(), "-displayfd", writeEnd.toRawUTF8(), "-screen", "0", "1920x1200x24",
                              "-nolisten", "tcp", "-noreset", nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addclose (&actions, displayPipe[0]);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto spawned = posix_spawnp (&serverPid, "Xvfb", &actions, nullptr, const_cast<char* const*> (arguments), environ);
    posix_spawn_file_actions_destroy (&actions);
    close (displayPipe[1]);

    if (spawned != 0)
    {
        close (displayPipe[0]);
        serverPid = -1;
        problem = "cannot start Xvfb (is the xvfb package installed?)";
        return {};
    }

    const auto number = readDisplayNumber (displayPipe[0], 20000);
    close (displayPipe[0]);

    if (number.isEmpty())
    {
        // The number was taken (the server gave up at once) or the server never came up.
        int status = 0;
        kill (serverPid, SIGTERM);
        waitpid (serverPid, &status, 0);
        serverPid = -1;
    }

    return number;
}

XServer::XServer() :
    xlib (std::make_unique<Xlib>())
{
    if (! xlib->load())
    {
        problem = "cannot load libX11.so.6";
        return;
    }

    // Xvfb left to choose takes the lowest free display, usually :0, which is also where every
    // JUCE process without DISPLAY looks; tests running beside this one would then attach to a
    // server that vanishes under them. So ask for numbers well away from it, from a place that
    // differs between processes, and move on while a number is taken.
    juce::String number;
    const int firstCandidate = 200 + static_cast<int> (getpid() % 600);

    for (int candidate = firstCandidate; candidate < firstCandidate + 40 && number.isEmpty(); ++candidate)
        number = startServer (candidate);

    if (number.isEmpty())
    {
        if (problem.isEmpty())
            problem = "Xvfb did not report a display";

        return;
    }

    const auto name = ":" + number;
    setenv ("DISPLAY", name.toRawUTF8(), 1);
    auto* x = xlib->openDisplay (name.toRawUTF8());

    if (x == nullptr)
    {
        problem = "cannot connect to Xvfb on " + name;
        return;
    }

    velmor::x11::createWindowManagerAtoms (*xlib, x);
    display = x;
}

XServer::~XServer()
{
    if (display != nullptr)
        xlib->closeDisplay (static_cast<Display*> (display));

    if (serverPid > 0)
    {
        kill (serverPid, SIGTERM);
        int status = 0;
        waitpid (serverPid, &status, 0);
    }
}

void XServer::movePointerTo (juce::Point<int> screenPosition)
{
    auto* x = static_cast<Display*> (display);
    xlib->warpPointer (x, 0, DefaultRootWindow (x), 0, 0, 0, 0, screenPosition.x, screenPosition.y);
    xlib->sync (x, False);
}

void XServer::typeKey (unsigned long keysym, unsigned long nativeWindow)
{
    auto* x = static_cast<Display*> (display);

    XEvent event {};
    event.xkey.display = x;
    event.xkey.window = nativeWindow;
    event.xkey.root = DefaultRootWindow (x);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = xlib->keysymToKeycode (x, keysym);

    for (const auto type : { KeyPress, KeyRelease })
    {
        event.type = type;
        xlib->sendEvent (x, nativeWindow, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }

    xlib->sync (x, False);
}

//==============================================================================
namespace
{
    /** gtest tears environments down after the last test and before static destruction, which is
    the one moment where JUCE can still close its display before the server goes. */
    class WindowSystemEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            server = std::make_unique<XServer>();

            if (server->isRunning())
                juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        }

        void TearDown() override
        {
            juce.reset();
            server.reset();
        }

        std::unique_ptr<XServer> server;
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };

    WindowSystemEnvironment* const environment = dynamic_cast<WindowSystemEnvironment*> (
        ::testing::AddGlobalTestEnvironment (new WindowSystemEnvironment));
} // namespace

XServer& xServer()
{
    return *environment->server;
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    return velmor::desktop::runMessageLoopUntil (condition, timeoutMilliseconds);
}
} // namespace velmor::test
