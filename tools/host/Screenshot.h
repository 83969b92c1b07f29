#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace velmor::host
{

/** velmor_host's own connection to the X server, used to photograph windows exactly as the
    server shows them: a plug-in's editor lives in a native child window of its own that no
    JUCE component snapshot can see. Xlib is loaded at run time, as JUCE loads it.

    Open it before JUCE opens its display: it also makes the window-manager atoms that JUCE only
    looks up, which a bare X server without a window manager lacks. It stays open for the whole
    run, so that the server does not reset (and forget the atoms) between clients. */
class XDisplayConnection
{
public:
    /** Connects to $DISPLAY. Throws HostError when libX11 or the display is missing. */
    XDisplayConnection();
    ~XDisplayConnection();

    /** Whether the window is mapped and all its ancestors are, so the server can show it. */
    bool isViewable (unsigned long window) const;

    /** The pixels of an area of a window in the window's own physical coordinates, child
        windows included, clipped to the window. An invalid image when the window is not
        viewable. */
    juce::Image capture (unsigned long window, juce::Rectangle<int> area) const;

private:
    struct Xlib;

    std::unique_ptr<Xlib> xlib;
    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XDisplayConnection)
};

/** Writes an image as a PNG, making its folder first. Throws HostError. */
void writePng (const juce::Image& image, const juce::File& file);

/** True when every pixel of both images is the same. */
bool samePixels (const juce::Image& a, const juce::Image& b);

/** How many different RGB colours the image holds. */
int countColours (const juce::Image& image);

} // namespace velmor::host
