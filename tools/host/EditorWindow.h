#pragma once

#include "CommandLine.h"
#include "Screenshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmor::host
{

/** Opens the instance's editor in a top-level window on the display and waits until the plug-in
    has painted it; photographs it; resizes the window the way a user dragging its bottom-right
    corner would, letting the editor's own constraints decide the size; photographs it again;
    and closes the window and the editor. The instance stays loaded.

    Returns the report: the sizes before and after, whether the editor is resizable, its size
    limits and the screenshots written. Throws HostError when the plug-in has no editor or the
    window never appears. Must run on the message thread. */
juce::var showEditor (juce::AudioPluginInstance& instance, const juce::String& title,
                      const HostOptions& options, const XDisplayConnection& display);

} // namespace velmor::host
