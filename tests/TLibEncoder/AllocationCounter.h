#pragma once
// Counting of the global allocation functions of the encoder test program: while
// g_counting is set, every operator new adds one to g_allocations. The replacements are
// defined once for the program in AllocationCounter.cpp.

#include <atomic>

namespace vextest
{
extern std::atomic<bool> g_counting;
extern std::atomic<long> g_allocations;
}  // namespace vextest
