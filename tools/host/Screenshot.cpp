/*
 * Reads the pixels of an editor window back from an X server, then saves or compares them.
 * XDisplayConnection loads libX11 at run time and extends XlibRuntime with three more functions.
 * It opens the display named by DISPLAY and keeps it open until destruction. capture checks that
 * the window is viewable and clips the area to the window and the screen. It then fetches a
 * ZPixmap image and turns each pixel into RGB using the visual's channel masks. writePng,
 * samePixels and countColours work only on the resulting juce::Image.
 */
#include "Screenshot.h"

#include "CommandLine.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <unordered_set>

// Xlib's macros (None, Bool, Status...) would clash with JUCE's names; nothing of JUCE's is
// declared after this point.
#include "XlibRuntime.h"

#include <X11/Xutil.h>

namespace velmor::host
{

struct XDisplayConnection::Xlib : velmor::x11::XlibRuntime
{
    decltype (&::XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype (&::XGetImage) getImage = nullptr;
    decltype (&::XTranslateCoordinates) translateCoordinates = nullptr;

    // The && chain stops at the first symbol that cannot be bound, and the whole load then fails.
    bool load()
    {
        return XlibRuntime::load() && bind (getWindowAttributes, "XGetWindowAttributes") && bind (getImage, "XGetImage")
               && bind (translateCoordinates, "XTranslateCoordinates");
    }
};

namespace
{
    /** Where a colour channel sits in a pixel value, from the visual's mask. */
    struct Channel
    {
        // shift is the lowest set bit of the mask and top is the mask moved down to bit 0.
        // Example: 0xff0000 gives shift 16 and top 255; 0x07e0 gives shift 5 and top 63.
        explicit Channel (unsigned long channelMask) :
            mask (channelMask)
        {
            // The zero-mask guard keeps the loop from running past every bit.
            while (mask != 0 && (mask & (1ul << shift)) == 0)
                ++shift;

            top = mask >> shift;
        }

        juce::uint8 of (unsigned long pixel) const noexcept
        {
            // A zero mask would mean dividing by zero, so that channel reads as 0.
            if (top == 0)
                return 0;

            // Scales the channel to 0–255, rounding down: with top 63, a raw 32 becomes 32 * 255 /
            // 63 = 129.
            return static_cast<juce::uint8> ((((pixel & mask) >> shift) * 255ul) / top);
        }

        unsigned long mask;
        unsigned long top = 0;
        unsigned int shift = 0;
    };
} // namespace

// The steps run in order: library, DISPLAY, connection, window-manager atoms. display is stored
// only after all of them succeed, so the destructor closes only a fully opened connection.
XDisplayConnection::XDisplayConnection() :
    xlib (std::make_unique<Xlib>())
{
    if (! xlib->load())
        throw HostError ("cannot load libX11.so.6, so there is no display to open the editor on");

    const auto* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == '\0')
        throw HostError ("no X display: DISPLAY is not set (run under xvfb-run, for example)");

    auto* x = xlib->openDisplay (name);

    if (x == nullptr)
        throw HostError (std::string ("cannot connect to the X display '") + name + "'");

    velmor::x11::createWindowManagerAtoms (*xlib, x);
    display = x;
}

XDisplayConnection::~XDisplayConnection()
{
    if (display != nullptr)
        xlib->closeDisplay (static_cast<Display*> (display));
}

// Window 0 counts as no window and is never viewable.
bool XDisplayConnection::isViewable (unsigned long window) const
{
    XWindowAttributes attributes {};
    return window != 0 && xlib->getWindowAttributes (static_cast<Display*> (display), window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

juce::Image XDisplayConnection::capture (unsigned long window, juce::Rectangle<int> area) const
{
    auto* x = static_cast<Display*> (display);
    XWindowAttributes attributes {};

    // Asking for pixels of an unmapped window, or outside one, is an X protocol error.
    if (window == 0 || xlib->getWindowAttributes (x, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};

    // Without backing store, the server has no pixels for what lies off the screen either.
    int screenX = 0, screenY = 0;
    // The window's origin is translated into root coordinates. onScreen is the screen rectangle
    // expressed in the window's coordinates. Example: a window at (100, 50) on a 1920x1080 screen
    // gives (-100, -50, 1920, 1080).
    Window child {};
    xlib->translateCoordinates (x, window, attributes.root, 0, 0, &screenX, &screenY, &child);
    const juce::Rectangle<int> onScreen { -screenX, -screenY, WidthOfScreen (attributes.screen), HeightOfScreen (attributes.screen) };

    // The area is clipped first to the window's own size at its origin, then to the visible screen
    // part.
    area = area.getIntersection ({ attributes.width, attributes.height }).getIntersection (onScreen);

    if (area.isEmpty())
        return {};

    auto* picture = xlib->getImage (x, window, area.getX(), area.getY(),
                                    static_cast<unsigned int> (area.getWidth()), static_cast<unsigned int> (area.getHeight()),
                                    AllPlanes, ZPixmap);

    // XGetImage can fail and return nothing, and then an invalid image is returned.
    if (picture == nullptr)
        return {};

    const Channel red (picture->red_mask), green (picture->green_mask), blue (picture->blue_mask);
    // No clearing is needed, since the loop below writes every pixel.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    {
        // The block scope releases the bitmap access before the image is returned.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int row = 0; row < area.getHeight(); ++row)
        {
            for (int column = 0; column < area.getWidth(); ++column)
            {
                const auto value = picture->f.get_pixel (picture, column, row);
                pixels.setPixelColour (column, row, juce::Colour (red.of (value), green.of (value), blue.of (value)));
            }
        }
    }

    // The XImage is freed through its own function table once every pixel is copied.
    picture->f.destroy_image (picture);
    return image;
}

void writePng (const juce::Image& image, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        throw HostError ("cannot make the folder for '" + file.getFullPathName().toStdString() + "'");

    // Written beside the target and moved into place: several harness runs (parallel tests) may
    // write and read the same file, and none may see half a picture.
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream stream (temporary.getFile());

        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
            throw HostError ("cannot write the screenshot '" + file.getFullPathName().toStdString() + "'");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        throw HostError ("cannot replace the screenshot '" + file.getFullPathName().toStdString() + "'");
}

// An invalid image never matches, not even another invalid one.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);

    for (int row = 0; row < a.getHeight(); ++row)
        for (int column = 0; column < a.getWidth(); ++column)
            if (first.getPixelColour (column, row) != second.getPixelColour (column, row))
                return false;

    return true;
}

// Alpha is forced to opaque, so colours that differ only in alpha count once.
int countColours (const juce::Image& image)
{
    if (! image.isValid())
        return 0;

    std::unordered_set<juce::uint32> colours;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int row = 0; row < image.getHeight(); ++row)
        for (int column = 0; column < image.getWidth(); ++column)
            colours.insert (pixels.getPixelColour (column, row).getARGB() | 0xff000000u);

    return static_cast<int> (colours.size());
}

} // namespace velmor::host
