#include <gtest/gtest.h>

#include "TLibCommon/CabacContexts.h"
#include "TLibCommon/ProbabilityTables.h"
#include "TLibCommon/TypeDef.h"

namespace
{
// The stored context table of a slice header addresses contexts by number: every set
// must start where the other program expects it, and numbers must run without gaps.
TEST(CabacContexts, SetsAreNumberedInConstructionOrder)
{
  CabacContexts contexts;
  EXPECT_EQ(contexts.getNumContextModels(), NUM_CABAC_CONTEXTS_IN_USE);
  int next = 0;
  for (int s = 0; s < NUM_CABAC_CONTEXT_SETS; s++)
  {
    const CabacContextSetInfo& info = CabacContextSetTable[s];
    ASSERT_EQ(CabacContextSetFirst[s], next) << "set " << s;
    for (uint32_t k = 0; k < info.rows * info.columns; k++)
    {
      ASSERT_EQ(contexts.get(CabacContextSetId(s), k).getIndex(), next + int(k)) << "set " << s;
    }
    next += int(info.rows * info.columns);
  }
  EXPECT_EQ(next, 359);
  EXPECT_EQ(CabacContextSetFirst[CTX_SIG], 115);
  EXPECT_EQ(CabacContextSetFirst[CTX_MVP_IDX], 303);
  EXPECT_EQ(CabacContextSetFirst[CTX_CONTEXT_FLAG], 358);
  EXPECT_EQ(&contexts.get(CTX_LAST_Y, 1, 0), &contexts.at(231 + 25));
}

TEST(CabacContexts, InitialisationPerSliceTypeAndQp)
{
  // state = ((slope * clip(QP, 0, 51)) >> 4) + offset, clipped to 1..126; products of a
  // negative slope shift arithmetically (toward minus infinity).
  const struct
  {
    CabacContextSetId set;
    uint32_t k;
    int initType;
    int qp;
    int state;
  } cases[] = {
    { CTX_SPLIT_FLAG, 0, B_SLICE, 32, 42 },           // 107: slope -15, offset 72
    { CTX_SPLIT_FLAG, 0, B_SLICE, 51, 24 },           // -765 >> 4 = -48
    { CTX_SPLIT_FLAG, 0, B_SLICE, 60, 24 },           // QP clipped to 51
    { CTX_SPLIT_FLAG, 0, I_SLICE, 32, 62 },           // 139: slope -5, offset 72
    { CTX_MERGE_FLAG, 0, P_SLICE, 22, 75 },           // 110: -330 >> 4 = -21, offset 96
    { CTX_MERGE_COMPLEX_FLAG, 0, P_SLICE, 30, 1 },    // 0: clipped to 1
    { CTX_MERGE_COMPLEX_FLAG, 1, P_SLICE, 30, 102 },  // 233: slope 25, offset 56
    { CTX_INTER_DIR, 3, B_SLICE, 0, 104 },            // 31: slope -40, offset 104
    { CTX_LAST_Y, 25 + 2, I_SLICE, 37, 34 },          // chroma row, 63: -1110 >> 4 = -70, offset 104
  };
  CabacContexts contexts;
  for (const auto& c : cases)
  {
    contexts.initFromTables(c.initType, c.qp);
    const ContextModel& ctx = contexts.get(c.set, c.k);
    EXPECT_EQ(ctx.getProb0(), ProbabilityTable[c.state]) << "set " << c.set << " ctx " << c.k << " type "
                                                         << c.initType << " qp " << c.qp;
    EXPECT_EQ(ctx.getProb1(), ctx.getProb0());
    EXPECT_EQ(ctx.getWindowShift(), 4);
  }
}
}  // namespace
