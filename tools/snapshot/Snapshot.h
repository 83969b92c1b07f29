#pragma once

#include "Catalogue.h"

#include <optional>

namespace velmor::snapshot
{
struct Request
{
    const Subject* subject = nullptr;
    int width = 0; // 0: the subject's natural size
    int height = 0;
    float scale = 1.0f;
    std::optional<juce::Colour> background; // none: transparent, as the widget draws itself
    Settings settings;
};

/** Builds the subject and paints it, with its children, through JUCE's software renderer. No
    window or display is involved. */
juce::Image render (Request& request);

/** Writes the image as a PNG, replacing any file already there. */
void writePng (const juce::Image& image, const juce::File& file);

/** Reads a PNG back and answers what is wrong with it (empty when nothing): unreadable, of
    another size than expected, or one flat colour, which means nothing was drawn. */
juce::String checkPng (const juce::File& file, int expectedWidth, int expectedHeight);
} // namespace velmor::snapshot
