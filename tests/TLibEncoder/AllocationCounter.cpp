// The encoder test program's global allocation functions, counting while asked to.

#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// The replacements below pair malloc with free, which the compiler cannot see.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace vextest
{
std::atomic<bool> g_counting{ false };
std::atomic<long> g_allocations{ 0 };
}  // namespace vextest

void* operator new(std::size_t size)
{
  if (vextest::g_counting.load(std::memory_order_relaxed))
  {
    vextest::g_allocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(size == 0 ? 1 : size))
  {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
