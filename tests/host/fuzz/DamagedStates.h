#pragma once

#include "Bytes.h"
#include "FuzzRandom.h"

#include <vector>

namespace velmor::host::test
{

/** Damages a state the plug-in saved itself, aiming at the places a reader trips over more
    often than anywhere else; `seeds` are other saved states to splice in. Returns the name of
    what it did. */
const char* mutate (Bytes& blob, FuzzRandom& random, const std::vector<Bytes>& seeds);

} // namespace velmor::host::test
