// The intra and inter searches allocate nothing: every buffer belongs to the search object. The
// global allocation functions of this test program count while a search runs.

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "InterSearchScene.h"

// The replacements below pair malloc with free, which the compiler cannot see.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace
{
std::atomic<bool> g_counting{ false };
std::atomic<long> g_allocations{ 0 };
}  // namespace

void* operator new(std::size_t size)
{
  if (g_counting.load(std::memory_order_relaxed))
  {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(size == 0 ? 1 : size))
  {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace
{
using namespace vextest;

TEST(IntraSearchAllocation, SearchCallsAllocateNothing)
{
  for (bool lm : { false, true })
  {
    SCOPED_TRACE(lm);
    IntraSceneOptions o;
    o.configure = [lm](TComSPS& sps, TComPPS& pps) {
      sps.setUseLMChroma(lm);
      sps.setUseBilateralFilter(true);
      pps.setUseTransformSkip(true);
    };
    IntraSearchScene s(o);
    s.searchIntra();  // first use of process-wide singletons
    g_allocations = 0;
    g_counting = true;
    int* volatile probe = new int(1);  // the counter counts
    delete probe;
    ASSERT_EQ(1, g_allocations.load());
    g_allocations = 0;
    s.searchIntra();
    s.startCu();
    s.search.evaluatePcmMode(s.cu(), &s.org, &s.pred, &s.resi, &s.recon);
    g_counting = false;
    EXPECT_EQ(0, g_allocations.load());
  }
}

TEST(InterSearchAllocation, SearchAndResidualCallsAllocateNothing)
{
  auto configure = [](TComSPS& sps, TComPPS& pps) {
    sps.setUseInterEMT(1);
    sps.setUseBilateralFilter(true);
    pps.setUseTransformSkip(true);
  };
  InterSearchScene s(interSceneOptions(B_SLICE, 16, CHROMA_420, 8, configure));
  s.addShiftedReference(REF_PIC_LIST_0, 4, -2, -2);
  s.addShiftedReference(REF_PIC_LIST_1, 12, -4, -2);
  s.searchInter();  // first use of process-wide singletons
  s.codeResidual(false);
  g_allocations = 0;
  g_counting = true;
  s.searchInter();
  s.codeResidual(false);
  s.codeResidual(true);
  g_counting = false;
  EXPECT_EQ(0, g_allocations.load());
}
}  // namespace
