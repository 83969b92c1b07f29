#pragma once

// Every multiply and add of the signal path rounds on its own: a fused multiply-add could be
// chosen differently for the one-frame and the chunked loops, and they must agree bit for bit.
// The guarantee is the build's -ffp-contract=off on every engine source (all GCC heeds); for
// Clang this pragma says the same, from the first include in a translation unit to its end, so
// each engine file that does arithmetic includes this ahead of that arithmetic.
#if defined(__clang__)
 #pragma clang fp contract(off)
#endif
