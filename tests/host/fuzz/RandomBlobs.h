#pragma once

#include "FuzzCase.h"
#include "FuzzRandom.h"

namespace velmor::host::test
{

/** Blobs made from nothing: what a host might hold for a plug-in that never wrote it. */
FuzzCase makeRandomCase (FuzzRandom& random);

} // namespace velmor::host::test
