#pragma once

#include "editor/Palette.h"

/** The editor's colours by the role they play. Each editor source file that includes this gets
    its own copies (namespace-scope constants have internal linkage), made during that file's
    static initialisation after the hues they copy. */
namespace palette
{
const juce::Colour copper { velmor::colour::vermilion };
const juce::Colour teal { velmor::colour::cobalt };
const juce::Colour copperFill { velmor::colour::vermilion };
const juce::Colour tealFill { velmor::colour::cobalt };
const juce::Colour ivoryLight { velmor::colour::surface };
const juce::Colour text { velmor::colour::ink };
const juce::Colour ivoryShade { velmor::colour::canvas };
const juce::Colour ivory { velmor::colour::canvas };
const juce::Colour line { velmor::colour::grid };
const juce::Colour secondary { velmor::colour::muted };
const juce::Colour knobEdge { velmor::colour::ink };
const juce::Colour pointer { velmor::colour::surface };
const juce::Colour muted { velmor::colour::muted };
const juce::Colour knob { velmor::colour::display };
const juce::Colour meter { velmor::colour::telemetry };
} // namespace palette
