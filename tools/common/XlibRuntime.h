#pragma once

// Include after every JUCE header: Xlib's macros (None, Bool, KeyPress...) clash with JUCE's names.
#include <X11/Xlib.h>

#include <dlfcn.h>

namespace velmor::x11
{
/** libX11 loaded at run time, as JUCE loads it, so the test tools link nothing that the plug-in
    does not. A user of more calls derives from this and binds them in its own load(). Never
    closed: Xlib keeps allocations for the whole process (locale and connection tables), and the
    leak checker can only name their origin while the library stays mapped. */
struct XlibRuntime
{
    void* library = nullptr;
    decltype (&::XOpenDisplay) openDisplay = nullptr;
    decltype (&::XCloseDisplay) closeDisplay = nullptr;
    decltype (&::XInternAtom) internAtom = nullptr;
    decltype (&::XSync) sync = nullptr;

    template <typename Function>
    bool bind (Function& function, const char* name) const
    {
        function = reinterpret_cast<Function> (dlsym (library, name));
        return function != nullptr;
    }

    bool load()
    {
        library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

        return library != nullptr && bind (openDisplay, "XOpenDisplay") && bind (closeDisplay, "XCloseDisplay")
               && bind (internAtom, "XInternAtom") && bind (sync, "XSync");
    }
};

// JUCE asks for these with XInternAtom (..., only_if_exists = True); on a server without a window
// manager they do not exist, and a window property set on the missing atom (None) ends the
// process with a BadAtom error.
inline constexpr const char* windowManagerAtoms[] {
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_DELETE_WINDOW",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "_NET_WM_PING",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_MOVERESIZE",
    "_NET_FRAME_EXTENTS",
    "_NET_WORKAREA",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_ACTION_RESIZE",
    "_NET_WM_ACTION_FULLSCREEN",
    "_NET_WM_ACTION_MINIMIZE",
    "_NET_WM_ACTION_MAXIMIZE_HORZ",
    "_NET_WM_ACTION_MAXIMIZE_VERT",
    "_NET_WM_ACTION_CLOSE",
    "_MOTIF_WM_HINTS",
    "_WIN_HINTS",
    "KWM_WIN_DECORATION",
    "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
};

/** Makes the atoms above exist on the display, as a window manager would have. */
inline void createWindowManagerAtoms (const XlibRuntime& xlib, Display* display)
{
    for (const auto* atom : windowManagerAtoms)
        xlib.internAtom (display, atom, False);

    xlib.sync (display, False);
}
} // namespace velmor::x11
