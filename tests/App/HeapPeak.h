#pragma once
// Live heap bytes of the test program, for allocation bounds: every malloc-family
// allocation of the process is counted while it lives (HeapPeak.cpp replaces the C
// allocation functions; under AddressSanitizer it installs the sanitizer's allocation
// hooks instead).

#include <cstdint>

namespace vextest
{
// Bytes allocated and not yet freed.
int64_t liveHeapBytes();
// The largest liveHeapBytes() since the last resetHeapPeak().
int64_t peakHeapBytes();
void resetHeapPeak();
}  // namespace vextest
