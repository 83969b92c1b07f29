#include "Snapshot.h"

namespace velmor::snapshot
{
juce::Image render (Request& request)
{
    jassert (request.subject != nullptr);

    Studio studio;
    Scene scene;
    request.subject->build (studio, request.settings, scene);

    const auto unread = request.settings.unreadKeys();

    if (! unread.isEmpty())
        throw UsageError (("unknown key for " + juce::String (request.subject->name) + ": "
                           + unread.joinIntoString (", ") + " (see: velmor_snapshot list)")
                              .toStdString());

    auto& component = *scene.subject;
    const auto natural = component.getLocalBounds().isEmpty()
                             ? juce::Rectangle<int> (request.subject->defaultWidth, request.subject->defaultHeight)
                             : component.getLocalBounds();
    component.setSize (request.width > 0 ? request.width : natural.getWidth(),
                       request.height > 0 ? request.height : natural.getHeight());

    const auto picture = component.createComponentSnapshot (component.getLocalBounds(), true, request.scale);

    if (! request.background.has_value())
        return picture;

    // Widgets are not opaque: in the window the editor's background shows through them.
    juce::Image composed (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true,
                          juce::SoftwareImageType());
    juce::Graphics g (composed);
    g.fillAll (*request.background);
    g.drawImageAt (picture, 0, 0);
    return composed;
}

void writePng (const juce::Image& image, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        throw std::runtime_error ("cannot create the folder " + file.getParentDirectory().getFullPathName().toStdString());

    // Written beside the target and moved into place, so a reader never sees half a file.
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error ("cannot replace " + file.getFullPathName().toStdString());
}

juce::String checkPng (const juce::File& file, int expectedWidth, int expectedHeight)
{
    if (! file.existsAsFile())
        return "missing";

    if (file.getSize() == 0)
        return "empty file";

    juce::FileInputStream stream (file);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.canUnderstand (stream))
        return "not a PNG";

    stream.setPosition (0);
    const auto image = png.decodeImage (stream);

    if (! image.isValid() || image.getWidth() < 1 || image.getHeight() < 1)
        return "cannot be decoded";

    if ((expectedWidth > 0 && image.getWidth() != expectedWidth)
        || (expectedHeight > 0 && image.getHeight() != expectedHeight))
        return "is " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()) + ", expected "
               + juce::String (expectedWidth) + " x " + juce::String (expectedHeight);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto first = pixels.getPixelColour (0, 0);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y) != first)
                return {};

    return "one flat colour: nothing was drawn";
}
} // namespace velmor::snapshot
