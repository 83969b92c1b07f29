#pragma once

#include "Bytes.h"

#include <string>

namespace velmor::host::test
{

/** What the plug-in saved, taken apart; empty text in `problem` when it is well-formed. */
struct SavedState
{
    std::string problem;
    int factoryPreset = -1;
};

// The saved block must be exactly what the layout promises, whatever came in before it: the
// processor's block (magic, length, one line of XML, a zero byte) and JUCE's 31-byte trailer
// with no private data; a root that restores, a factory preset in range, and every parameter.
SavedState readBackSavedState (const Bytes& saved);

} // namespace velmor::host::test
