#pragma once

#include "FuzzCase.h"
#include "FuzzRandom.h"

namespace velmor::host::test
{

/** A valid document with a few kinds of damage, sometimes to its markup or its framing too;
    the plug-in must ignore it if its root is not one the plug-in restores. */
FuzzCase makeDocumentCase (FuzzRandom& random);

} // namespace velmor::host::test
