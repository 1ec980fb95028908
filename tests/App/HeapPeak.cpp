// The heap counter of HeapPeak.h. Without AddressSanitizer the C allocation functions are
// replaced by counting ones over glibc's own (__libc_*); operator new reaches them
// through malloc. Sizes are the usable sizes of the blocks, so a free subtracts exactly
// what its allocation added.

#include "HeapPeak.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace
{
std::atomic<int64_t> g_live{ 0 };
std::atomic<int64_t> g_peak{ 0 };

void addBytes(int64_t bytes)
{
  const int64_t now = g_live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed))
  {
  }
}
}  // namespace

namespace vextest
{
int64_t liveHeapBytes() { return g_live.load(std::memory_order_relaxed); }
int64_t peakHeapBytes() { return g_peak.load(std::memory_order_relaxed); }
void resetHeapPeak() { g_peak.store(g_live.load(std::memory_order_relaxed), std::memory_order_relaxed); }
}  // namespace vextest

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator hooks (its allocator_interface.h, which not every
// compiler installs).
extern "C"
{
  int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                void (*onFree)(const volatile void*));
  size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace
{
void onAllocation(const volatile void*, size_t size) { addBytes(int64_t(size)); }
void onFree(const volatile void* p) { addBytes(-int64_t(__sanitizer_get_allocated_size(p))); }
const int g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onAllocation, onFree);
}  // namespace
#else
#include <malloc.h>

extern "C"
{
  void* __libc_malloc(size_t size);
  void* __libc_calloc(size_t count, size_t size);
  void* __libc_realloc(void* p, size_t size);
  void* __libc_memalign(size_t alignment, size_t size);
  void __libc_free(void* p);
}

namespace
{
void* counted(void* p)
{
  if (p != nullptr)
  {
    addBytes(int64_t(malloc_usable_size(p)));
  }
  return p;
}

void uncount(void* p)
{
  if (p != nullptr)
  {
    addBytes(-int64_t(malloc_usable_size(p)));
  }
}
}  // namespace

extern "C"
{
  void* malloc(size_t size) noexcept { return counted(__libc_malloc(size)); }
  void* calloc(size_t count, size_t size) noexcept { return counted(__libc_calloc(count, size)); }
  void free(void* p) noexcept
  {
    uncount(p);
    __libc_free(p);
  }
  void* realloc(void* p, size_t size) noexcept
  {
    const int64_t before = p != nullptr ? int64_t(malloc_usable_size(p)) : 0;
    void* q = __libc_realloc(p, size);
    if (q != nullptr || size == 0)
    {
      addBytes(-before);
      counted(q);
    }
    return q;
  }
  void* memalign(size_t alignment, size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }
  void* aligned_alloc(size_t alignment, size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }
  int posix_memalign(void** out, size_t alignment, size_t size) noexcept
  {
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
    {
      return ENOMEM;
    }
    *out = counted(p);
    return 0;
  }
}
#endif
