#pragma once

// Every multiply and add of the signal path rounds on its own: a fused multiply-add could be
// chosen differently for the one-frame and the chunked loops, and they must agree bit for bit.
// Each of the engine's files that does arithmetic includes this ahead of that arithmetic, and
// it holds to the end of that file. The build also passes -ffp-contract=off, which is what GCC
// needs.
#if defined(__clang__)
 #pragma clang fp contract(off)
#endif
