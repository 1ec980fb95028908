// The CU parser's coding tree at the picture edge: a CTU that crosses one edge at the
// middle of a block is split by the horizontal binary split and at a quarter by the
// ternary split without split syntax, and a CTU crossing both edges by the quadtree.
// The stream is all-zero bins (no coded split, no residual) with a terminating 1, so
// every split in the result is an inferred one.

#include <gtest/gtest.h>

#include "TLibCommon/CuNeighbourhood.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibDecoder/TDecBinCoder.h"
#include "TLibDecoder/TDecCu.h"
#include "TLibDecoder/TDecEntropy.h"
#include "TLibDecoder/TDecSbac.h"

namespace
{
using namespace vextest;

// Answers 0 to every context and bypass bin and 1 to terminating bins.
class ZeroBinDecoder : public TDecBinIf
{
public:
  void attachBitstream(TComInputBitstream*) override {}
  void detachBitstream() override {}
  void startDecoding() override {}
  void finishDecoding() override {}
  void decodeContextBin(uint32_t& bin, ContextModel&) override { bin = 0; }
  void decodeBypassBin(uint32_t& bin) override { bin = 0; }
  void decodeBypassBins(uint32_t& bins, int) override { bins = 0; }
  void alignRange() override {}
  void decodeTerminatingBin(uint32_t& bin) override { bin = 1; }
  void readRawPcmCode(uint32_t, uint32_t& code) override { code = 0; }
  void copyCoderState(const TDecBinIf*) override {}
};

struct EdgeCase
{
  int width, height;
  uint32_t splitCode;  // level-0 split nibble at partition 0 (0: none)
  uint32_t depth;      // quadtree depth at partition 0
  uint32_t cuWidth, cuHeight;
};

class TDecCuEdgeTree : public ::testing::TestWithParam<EdgeCase>
{
};

TEST_P(TDecCuEdgeTree, InfersTheSplitOfAnEdgeCtu)
{
  const EdgeCase& c = GetParam();
  CuNeighbourhood nb(c.width, c.height, 64, P_SLICE, 8, CHROMA_420, [](TComSPS& sps, TComPPS&) {
    sps.setMaxBTDepth(3);
  });
  TComSlice* slice = nb.slice();
  slice->setMaxNumMergeCand(5);
  slice->deriveBoundaryHalvings();
  ZeroBinDecoder bins;
  TDecSbac sbac;
  sbac.init(&bins);
  TComInputBitstream empty;
  sbac.setInputBitstream(&empty);
  sbac.initSliceContexts(slice);
  TDecEntropy entropy;
  entropy.setEntropyDecoder(&sbac);
  TDecCu cu;
  cu.init(&entropy, nullptr, nullptr);
  cu.create(4, 64, 64, CHROMA_420);

  TComDataCU* ctu = nb.ctu(0);
  ctu->startCtu(&nb.pic, 0);
  bool last = false;
  cu.parseCtuSyntax(ctu, last);

  EXPECT_TRUE(last);
  EXPECT_EQ(ctu->getBTSplitModeAt(0, 0), c.splitCode);
  EXPECT_EQ(ctu->getDepth(0), c.depth);
  EXPECT_EQ(ctu->getWidth(0), c.cuWidth);
  EXPECT_EQ(ctu->getHeight(0), c.cuHeight);
  // Every sample of the CTU is accounted for, inside and outside the picture.
  EXPECT_EQ(nb.pic.getCodedAreaInCTU(), 64 * 64);
  EXPECT_FALSE(entropy.hasDecodingError());
}

INSTANTIATE_TEST_SUITE_P(Edges, TDecCuEdgeTree,
                         ::testing::Values(EdgeCase{ 64, 32, SPLIT_CODE_HOR_BT, 0, 64, 32 },
                                           EdgeCase{ 64, 16, SPLIT_CODE_HOR_TT | SPLIT_CODE_QUARTER_BIT, 0, 64, 16 },
                                           EdgeCase{ 32, 64, SPLIT_CODE_VER_BT, 0, 32, 64 },
                                           EdgeCase{ 16, 64, SPLIT_CODE_VER_TT | SPLIT_CODE_QUARTER_BIT, 0, 16, 64 },
                                           EdgeCase{ 32, 32, 0, 1, 32, 32 }));

TEST(TDecCuCreate, RepeatedActivationKeepsItsRecords)
{
  TDecCu cu;
  cu.create(4, 64, 64, CHROMA_420);
  cu.create(4, 64, 64, CHROMA_420);
  cu.create(5, 128, 128, CHROMA_444);
  cu.create(4, 64, 64, CHROMA_420);
  cu.destroy();
  cu.destroy();
}
}  // namespace
