// The intra and inter searches allocate nothing: every buffer belongs to the search object. The
// global allocation functions of this test program count while a search runs (AllocationCounter.h).

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "InterSearchScene.h"

#include "AllocationCounter.h"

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
