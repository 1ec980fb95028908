// The fast switches of the CU decision's inter checks (ESD, FDM) with stand-in mode
// checks: which checks run at a node, in which order.

#include <gtest/gtest.h>

#include <string>

#include "CuTreeScene.h"

using namespace cutreetest;

TEST(TEncCuFastSwitch, SavedMergeRouteSkipsTheInterChecksWithAndWithoutEsd)
{
  // A 64x64 CTU of binary splits only (depth 2): the 32x32 block at the origin is reached
  // by a horizontal then a vertical split and again the other way round, with nothing
  // decided around it, so the second visit finds the first one's saved decision: merge.
  // With ESD the quarter-sample inter check comes before the merge check; on the second
  // visit neither it nor an adaptive-precision check runs, with ESD as without.
  struct Case
  {
    bool esd;
    const char* calls;  // at the block over both visits: M merge, I<precision> inter check
  } cases[] = { { false, "M I0 I1 I2 M" }, { true, "I0 M I1 I2 M" } };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.esd);
    SceneOptions o;
    o.sliceType = P_SLICE;
    o.configure = [&c](TEncTop& top) {
      top.setUseEarlyCU(false);
      top.setUseEarlySkipDetection(c.esd);
      top.setUseFastDecisionForMerge(false);
      top.setLCTUFast(0);
      top.setIMV(true);
      top.setMaxDeltaQP(0);
      top.setMinQTNonISlice(64);
      top.setMaxBTDepth(2);
    };
    CuTreeScene scene(o);
    scene.cu.fake = true;
    // Distortion grows with the square of the area, so that splits pay; merge wins.
    scene.cu.trialOf = [](const CheckCall& call) {
      FakeTrial t;
      t.mode = MODE_INTER;
      t.merge = call.kind == CheckKind::MERGE_SKIP;
      t.distortion = call.width * call.height * call.width * call.height / 64;
      t.cost = double(t.distortion) * (t.merge ? 1.0 : 2.0);
      return t;
    };
    scene.decide(0);
    std::string calls;
    for (const CheckCall& call : scene.cu.calls)
    {
      const bool atBlock = call.x == 0 && call.y == 0 && call.width == 32 && call.height == 32;
      if (atBlock && (call.kind == CheckKind::MERGE_SKIP || call.kind == CheckKind::INTER))
      {
        calls += calls.empty() ? "" : " ";
        calls += call.kind == CheckKind::MERGE_SKIP ? "M" : "I" + std::to_string(call.mvPrecision);
      }
    }
    EXPECT_GE(scene.cu.getCounters().savedRouteHits, 1u);
    EXPECT_EQ(calls, c.calls);
  }
}
