#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/types.h>

namespace velmor::test
{
/** A private Xvfb for this test process, and the few Xlib calls the tests make on it to act
    like a user: moving the pointer and typing into a window. Xlib is loaded at run time, as
    JUCE loads it, so the tests link nothing that the plug-in does not. */
class XServer
{
public:
    /** Starts Xvfb on a free display, points DISPLAY at it and makes the window-manager atoms
        that JUCE looks up but only a window manager would otherwise create. */
    XServer();
    ~XServer();

    bool isRunning() const noexcept { return display != nullptr; }
    const juce::String& getProblem() const noexcept { return problem; }

    /** Moves the real pointer, so the server sends the window motion and crossing events. */
    void movePointerTo (juce::Point<int> screenPosition);

    /** Sends a key down and up for an X keysym to the window that holds the keyboard focus. */
    void typeKey (unsigned long keysym, unsigned long nativeWindow);

private:
    struct Xlib;

    /** Starts Xvfb on the given display; answers the number it reports once it accepts
        connections, or nothing if it could not start there. */
    juce::String startServer (int displayNumber);

    pid_t serverPid = -1;
    void* display = nullptr;
    std::unique_ptr<Xlib> xlib;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (XServer)
};

/** The X server and JUCE's GUI for the whole test run, shut down in the right order: JUCE lets
    go of its display before the server stops. */
XServer& xServer();

/** Runs JUCE's message loop until the condition holds or the time runs out; answers the
    condition. Window work (mapping, focus, pointer events, timers) happens only in here. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);
} // namespace velmor::test
