#pragma once

#include "Bytes.h"

namespace velmor::host::test
{

/** The ways a host hands a saved state back to the plug-in. */
enum class Route
{
    host,           // JUCE's host: IComponent::setState, then IEditController::setComponentState
    sizeableStream, // IComponent::setState with a stream that reports its size
    chunkedStream   // IComponent::setState with a bare stream that gives a few bytes per read
};

const char* describe (Route route);

struct FuzzCase
{
    Bytes blob;
    const char* kind = "";
    bool mustBeIgnored = false; // the plug-in cannot read it, so nothing may change
};

/** `unreadable` is for what only the caller knows (a root the plug-in does not restore);
    what the processor refuses by its own rules is recognised here. */
FuzzCase makeCase (Bytes blob, const char* kind, bool unreadable = false);

} // namespace velmor::host::test
