// The split candidates a coding-tree node offers before any split is tried, the split
// history that binary trials leave for triple parts, and the merge pre-selection rules.
// Nodes are CU records built as the CU decision builds them: quadtree children of a CTU
// record, then binary and triple parts of those.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../TLibCommon/CuNeighbourhood.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "TLibEncoder/TEncCu.h"
#include "TLibEncoder/TEncEntropyIf.h"

namespace
{
using namespace vextest;

class CuRuleProbe : public TEncCu
{
public:
  using TEncCu::MERGE_PRESELECTION_SIZE;
  using TEncCu::SplitCandidates;
  using TEncCu::SplitNode;
  using TEncCu::xMergeIndexBits;
  using TEncCu::xNumPreselectedMergeCandidates;
  using TEncCu::xRecordSplitHistory;
  using TEncCu::xSplitCandidates;
  using TEncCu::xSplitNode;
  static constexpr int FIRST = SPLIT_PROBE_FIRST;
  static constexpr int LAST = SPLIT_PROBE_LAST;
  static constexpr int SECOND_QUARTER = SPLIT_PROBE_SECOND_QUARTER;
  static constexpr int THIRD_QUARTER = SPLIT_PROBE_THIRD_QUARTER;

  // "HVht": the offered candidates, '-' for those off.
  std::string candidates(TComDataCU* cu, bool mustSplit, bool& quad)
  {
    const SplitNode node =
      xSplitNode(cu, cu->getDepth(0), cu->getWidth(0), cu->getHeight(0), cu->getBTSplitCode(0), mustSplit);
    const SplitCandidates c = xSplitCandidates(node, cu, cu, quad);
    return std::string(c.hor ? "H" : "-") + (c.ver ? "V" : "-") + (c.horTriple ? "h" : "-") + (c.verTriple ? "v" : "-");
  }
  std::string candidates(TComDataCU* cu, bool mustSplit = false)
  {
    bool quad = true;
    return candidates(cu, mustSplit, quad);
  }
};

// A picture of 128 x 128 CTUs in which nodes are built by splitting quadtree children.
class SplitNodes
{
public:
  SplitNodes(int width, int height, SliceType type, uint32_t maxBTDepth)
    : pic(width, height, 128, type, 8, CHROMA_420, [maxBTDepth](TComSPS& sps, TComPPS&) {
      sps.setMaxBTDepth(maxBTDepth);
      sps.setMaxBTDepthISliceL(maxBTDepth);
    })
  {
    pic.slice()->deriveBoundaryHalvings();
  }
  TComDataCU* square(int x, int y, uint32_t size) { return pic.squareCu(x, y, size); }
  // Part `part` of the split `nibble` (SPLIT_CODE_HOR_BT, _VER_BT, _HOR_TT, _VER_TT) of
  // parent, which records the split at its next BT level.
  TComDataCU* part(TComDataCU* parent, uint32_t nibble, uint32_t part)
  {
    const uint32_t w = parent->getWidth(0);
    const uint32_t h = parent->getHeight(0);
    parent->storeBTSplitMode(nibble, w, h, parent->getBTLevelCount(0));
    const bool triple = (nibble & 2) != 0;
    const bool horizontal = nibble < 8;
    const bool centre = triple && part == 1;
    const uint32_t divisor = !triple ? 2 : centre ? 2 : 4;
    const uint32_t pw = horizontal ? w : w / divisor;
    const uint32_t ph = horizontal ? h / divisor : h;
    const uint32_t mode = !triple ? (horizontal ? BT_SUBCU_HOR : BT_SUBCU_VER)
                          : centre ? (horizontal ? TT_SUBCU_HOR_CENTRE : TT_SUBCU_VER_CENTRE)
                                   : (horizontal ? TT_SUBCU_HOR_SIDE : TT_SUBCU_VER_SIDE);
    m_records.push_back(std::make_unique<TrialCU>(pic.pic));
    TComDataCU* child = m_records.back()->get();
    child->initBinarySubCU(parent, part, parent->getDepth(0), pw, ph, mode, 30);
    return child;
  }
  void setReferenceDistance(int distance)
  {
    pic.slice()->setNumRefIdx(REF_PIC_LIST_0, 1);
    pic.slice()->setRefPOC(pic.slice()->getPOC() - distance, REF_PIC_LIST_0, 0);
  }

  CuNeighbourhood pic;

private:
  std::vector<std::unique_ptr<TrialCU>> m_records;
};

const uint32_t H = SPLIT_CODE_HOR_BT;
const uint32_t V = SPLIT_CODE_VER_BT;
const uint32_t HT = SPLIT_CODE_HOR_TT;
const uint32_t VT = SPLIT_CODE_VER_TT;

TEST(CuSplitCandidates, ShapeSizeAndDepthLimits)
{
  const struct
  {
    const char* name;
    uint32_t maxBTSize;
    uint32_t maxBTDepth;
    int x, y;
    uint32_t qtSize;
    std::vector<std::pair<uint32_t, uint32_t>> splits;  // (nibble, part taken)
    const char* expected;
  } cases[] = {
    { "128x128 with BT size 128", 128, 3, 0, 0, 128, {}, "HVhv" },
    { "128x128 with BT size 64", 64, 3, 0, 0, 128, {}, "----" },
    { "16x16 node", 64, 3, 0, 0, 16, {}, "HVhv" },
    { "8x8: triple splits need a side of 16", 64, 3, 0, 0, 8, {}, "HV--" },
    { "8x16: vertical triple needs a width of 16", 64, 3, 0, 0, 16, { { V, 0 } }, "HVh-" },
    { "128x16: width 8 x height", 128, 4, 0, 0, 128, { { H, 0 }, { H, 0 }, { H, 0 } }, "-V-v" },
    { "16x128: height 8 x width", 128, 4, 0, 0, 128, { { V, 0 }, { V, 0 }, { V, 0 } }, "H-h-" },
    { "BT depth at its maximum", 64, 2, 0, 0, 64, { { H, 0 }, { V, 1 } }, "----" },
    { "a triple split's centre", 64, 3, 0, 0, 64, { { VT, 1 } }, "HVh-" },
    { "a triple split's quarter", 64, 4, 0, 0, 64, { { HT, 2 } }, "HV-v" },
    // 2 x 6 - 4 - 4 = 4 halvings of the 64 x 64 area reach maximum BT depth 3 + 1.
    { "area of a quarter of a quarter", 64, 3, 0, 0, 64, { { VT, 0 }, { HT, 0 } }, "----" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    SplitNodes nodes(256, 256, P_SLICE, c.maxBTDepth);
    nodes.pic.slice()->setMaxBTSize(c.maxBTSize);
    TComDataCU* cu = nodes.square(c.x, c.y, c.qtSize);
    for (const auto& split : c.splits)
    {
      cu = nodes.part(cu, split.first, split.second);
    }
    CuRuleProbe probe;
    EXPECT_EQ(probe.candidates(cu), c.expected);
    EXPECT_EQ(probe.candidates(cu, true), "----");  // a node that must split tries no BT/TT
  }
}

TEST(CuSplitCandidates, RestrictionAndSkipRule)
{
  SplitNodes nodes(256, 256, B_SLICE, 4);
  nodes.pic.slice()->setMaxBTSize(64);
  CuRuleProbe probe;
  TComDataCU* half = nodes.part(nodes.square(0, 0, 64), H, 1);
  half->setSplitRestriction(1);
  EXPECT_EQ(probe.candidates(half), "-Vhv");
  half->setSplitRestriction(2);
  EXPECT_EQ(probe.candidates(half), "H-hv");

  // A skipped best result stops the splits from BT depth 2, or 3 when the nearest
  // reference is more than one picture away; the quadtree split goes with them.
  const struct
  {
    int distance;
    uint32_t levels;
    bool stops;
  } cases[] = { { 1, 1, false }, { 1, 2, true }, { 2, 2, false }, { 2, 3, true } };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance << ", BT depth " << c.levels);
    nodes.setReferenceDistance(c.distance);
    TComDataCU* cu = nodes.square(64, 64, 64);
    for (uint32_t l = 0; l < c.levels; l++)
    {
      cu = nodes.part(cu, l % 2 ? V : H, 0);
    }
    cu->setSkipFlagSubParts(0);
    bool quad = true;
    const std::string unskipped = probe.candidates(cu, false, quad);
    EXPECT_NE(unskipped, "----");
    cu->setSkipFlagSubParts(1);
    EXPECT_EQ(probe.candidates(cu, false, quad) == "----", c.stops);
    EXPECT_EQ(quad, !c.stops);
  }
}

TEST(CuSplitCandidates, ImpliedBinarySplitAtAPictureEdgeAtTheBlocksHalf)
{
  // CTU rows of 128: the second row shows 64 or 96 of its lines. A node crossing only the
  // bottom edge must split; at or below the depth of the maximum BT size it is offered
  // the horizontal binary split exactly when the edge lies at its half.
  const struct
  {
    int height;
    uint32_t maxBTSize;
    uint32_t size;
    const char* expected;
  } cases[] = {
    { 192, 128, 128, "H---" },  // edge at 64 of 128, depth 0 >= 0
    { 192, 64, 128, "----" },   // depth 0 below the depth 1 of BT size 64: quadtree split
    { 224, 128, 128, "----" },  // edge at 96 of 128: not the half
    { 224, 64, 64, "H---" },    // the 64 x 64 at (0, 192): edge at its half
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "height " << c.height << ", BT size " << c.maxBTSize << ", node " << c.size);
    SplitNodes nodes(256, c.height, I_SLICE, 3);
    nodes.pic.slice()->setMaxBTSize(c.maxBTSize);
    TComDataCU* cu = nodes.square(0, c.size == 128 ? 128 : 192, c.size);
    CuRuleProbe probe;
    EXPECT_EQ(probe.candidates(cu, true), c.expected);
  }
}

TEST(CuSplitHistory, ProbesOfABinaryTrialAtAQuadtreeNode)
{
  SplitNodes nodes(256, 256, P_SLICE, 3);
  TComDataCU* node = nodes.square(0, 0, 64);
  // A vertical split whose left half is split vertically again: byte 0 holds levels 1
  // and 2; the left quarter (x 0..15) and the right half differ.
  uint8_t* level12 = node->getBTSplitCodeBytes(0);
  node->fillPartRectByte(uint8_t(V), level12, 0, 64, 64);
  node->fillPartRectByte(uint8_t(V | V << 4), level12, 0, 32, 64);
  node->fillPartRectByte(uint8_t(V | H << 4), level12, CabacSyntax::partAtOffset(node, 0, 32, 0), 32, 64);
  TComDataCU* other = nodes.square(64, 0, 64);
  CuRuleProbe::xRecordSplitHistory(node, 1, 64, 64, node, other);
  const struct
  {
    int probe;
    uint32_t code;
  } expected[] = { { CuRuleProbe::FIRST, V | V << 4 },
                   { CuRuleProbe::LAST, V | H << 4 },
                   { CuRuleProbe::SECOND_QUARTER, V | V << 4 },
                   { CuRuleProbe::THIRD_QUARTER, V | H << 4 } };
  for (const auto& e : expected)
  {
    SCOPED_TRACE(e.probe);
    EXPECT_EQ(uint32_t(node->getSplitSearchPair(uint32_t(e.probe), 1)), e.code);
    EXPECT_EQ(uint32_t(other->getSplitSearchPair(uint32_t(e.probe), 1)), e.code);
    EXPECT_EQ(node->getSplitSearchPair(uint32_t(e.probe), 0), 0);
  }
}

TEST(CuSplitHistory, TriplePartsFollowTheBinaryTrialOfTheirQuadtreeNode)
{
  const struct
  {
    const char* name;
    uint32_t part;     // of a vertical triple split of a 64 x 64 node
    int probe;
    uint32_t code;     // history of direction 1 at that probe
    uint32_t third;    // and at the third-quarter probe (centre part)
    SliceType type;
    const char* expected;
  } cases[] = {
    { "no history", 0, CuRuleProbe::FIRST, 0, 0, P_SLICE, "HVh-" },
    { "the half was left unsplit", 0, CuRuleProbe::FIRST, V, 0, P_SLICE, "----" },
    { "the quarter was a leaf", 0, CuRuleProbe::FIRST, V | V << 4, 0, P_SLICE, "----" },
    { "the quarter split horizontally", 0, CuRuleProbe::FIRST, V | V << 4 | H << 8, 0, P_SLICE, "H---" },
    { "the right quarter split with a triple", 2, CuRuleProbe::LAST, V | V << 4 | (HT | 1) << 8, 0, P_SLICE, "--h-" },
    { "the half split otherwise", 0, CuRuleProbe::FIRST, V | H << 4 | V << 8, 0, P_SLICE, "HVh-" },
    { "the centre between unsplit halves", 1, CuRuleProbe::SECOND_QUARTER, V, V, P_SLICE, "-V--" },
    { "the centre beside a split half", 1, CuRuleProbe::SECOND_QUARTER, V, V | H << 4, P_SLICE, "HVh-" },
    { "not in I slices", 0, CuRuleProbe::FIRST, V, 0, I_SLICE, "HVh-" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    SplitNodes nodes(256, 256, c.type, 3);
    nodes.pic.slice()->setMaxBTSize(64);
    TComDataCU* node = nodes.square(0, 0, 64);
    node->setSplitSearchPair(uint32_t(c.probe), 1, int(c.code));
    node->setSplitSearchPair(uint32_t(CuRuleProbe::THIRD_QUARTER), 1, int(c.third));
    TComDataCU* part = nodes.part(node, VT, c.part);
    CuRuleProbe probe;
    EXPECT_EQ(probe.candidates(part), c.expected);
  }
}

TEST(CuMergePreselection, MergeIndexBitsFromTheContextCostRecord)
{
  ModeBitCosts costs = {};
  for (int ctx = 0; ctx < 5; ctx++)
  {
    costs.mergeIdxBits[ctx][0] = 100 * (ctx + 1);    // bin 0
    costs.mergeIdxBits[ctx][1] = 1000 * (ctx + 1);   // bin 1
  }
  const struct
  {
    int index;
    int count;
    uint32_t bits;
  } cases[] = {
    { 0, 1, 0 },                                   // a single candidate costs nothing
    { 0, 5, 100 },                                 // "0"
    { 2, 5, 1000 + 2000 + 300 },                   // "110"
    { 4, 5, 1000 + 2000 + 3000 + 4000 },           // "1111", the last needs no 0
    { 6, 7, 1000 + 2000 + 3000 + 4000 + 5000 + 5000 },  // contexts stop at 4
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.index << " of " << c.count);
    EXPECT_EQ(CuRuleProbe::xMergeIndexBits(costs, c.index, c.count), c.bits);
  }
}

TEST(CuMergePreselection, CandidatesWithinAQuarterOfTheBestReachTheRdPasses)
{
  const struct
  {
    double costs[4];
    int tested;
  } cases[] = {
    { { 100, 110, 125, 125 }, 4 },
    { { 100, 126, 127, 128 }, 1 },
    { { 100, 120, 130, 140 }, 2 },
    { { 100, 100, 125, MAX_DOUBLE }, 3 },  // fewer candidates than slots
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(CuRuleProbe::xNumPreselectedMergeCandidates(c.costs), c.tested);
  }
  EXPECT_EQ(CuRuleProbe::MERGE_PRESELECTION_SIZE, 4);
}
}  // namespace
