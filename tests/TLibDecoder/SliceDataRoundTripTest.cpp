// The slice writing pass read back by the decoder's slice loop: two I slices of a
// 3 x 2 CTU 4:0:0 picture with wavefronts, the second starting inside a CTU row, with SAO
// parameters (merges where the neighbour is available and not across the slice edge),
// CNN loop-filter flags and the picture's noise-suppressor block flags. The substreams,
// their end bits and the entry-point sizes must be where the decoder reads them. Every
// CTU is one intra CU without residual, so that the test needs no CU decision.

#include <gtest/gtest.h>

#include <vector>

#include "TLibEncoder/TEncTopTestSupport.h"
#include "TLibCommon/SaoCtuParams.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComStats.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibDecoder/TDecBinCoderCABAC.h"
#include "TLibDecoder/TDecCu.h"
#include "TLibDecoder/TDecEntropy.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibDecoder/TDecSlice.h"
#include "TLibEncoder/TEncSlice.h"
#include "TLibEncoder/TEncTop.h"

namespace
{
const int WIDTH = 192;
const int HEIGHT = 128;
const uint32_t CTU = 64;
const uint32_t NUM_CTUS = 6;
const uint32_t SLICE_STARTS[3] = { 0, 4, NUM_CTUS };  // slice 1 starts in row 1, column 1

SaoComponentParams edgeOffsets(int cls, int first)
{
  SaoComponentParams p;
  p.modeIdc = SAO_MODE_NEW;
  p.typeIdc = SAO_TYPE_START_EO + cls;
  p.typeAuxInfo = 0;
  const int offsets[5] = { first, 1, 0, -1, -2 };
  std::copy(offsets, offsets + 5, p.offset);
  return p;
}

SaoCtuParams ctuParams(int cls, int first)
{
  SaoCtuParams p;
  p[COMPONENT_Y] = edgeOffsets(cls, first);
  return p;
}

SaoCtuParams merged(int direction)
{
  SaoCtuParams p;
  p[COMPONENT_Y].modeIdc = SAO_MODE_MERGE;
  p[COMPONENT_Y].typeIdc = direction;
  return p;
}

// CTU 0 new offsets, 1 merges left, 2 new, 3 (row 1) merges above, 4 (slice 1) new: its
// left and above neighbours lie in slice 0; 5 merges left.
std::vector<SaoCtuParams> saoOfPicture()
{
  return { ctuParams(0, 3), merged(SAO_MERGE_LEFT), ctuParams(2, 2),
           merged(SAO_MERGE_ABOVE), ctuParams(1, 4), merged(SAO_MERGE_LEFT) };
}

void configureSlice(TComSlice* slice, TComPic* pic, uint32_t index)
{
  slice->setPic(pic);
  slice->setSliceIdx(index);
  slice->setSliceType(I_SLICE);
  slice->setSliceQp(32);
  slice->setEncCABACTableIdx(I_SLICE);
  slice->setSaoEnabledFlag(CHANNEL_TYPE_LUMA, true);
  slice->setSaoEnabledFlag(CHANNEL_TYPE_CHROMA, true);
  slice->setSliceCurStartCtuTsAddr(SLICE_STARTS[index]);
  slice->setSliceCurEndCtuTsAddr(SLICE_STARTS[index + 1]);
  slice->setSliceSegmentCurStartCtuTsAddr(SLICE_STARTS[index]);
  slice->setSliceSegmentCurEndCtuTsAddr(SLICE_STARTS[index + 1]);
  slice->setMaxBTSize(CTU);
  slice->deriveBoundaryHalvings();
}

// A started CTU as one DC-predicted intra CU without residual.
void makeIntraLeaf(TComDataCU* ctu)
{
  auto fill = [ctu](uint8_t value, uint8_t* array) { ctu->fillPartRectByte(value, array, 0, CTU, CTU); };
  fill(uint8_t(MODE_INTRA), ctu->getPredictionMode());
  fill(0, ctu->getSkipFlag());
  fill(0, ctu->getMergeFlag());
  fill(0, ctu->getPCMFlag());
  fill(DC_IDX, ctu->getIntraDir(CHANNEL_TYPE_LUMA));
}

struct Decoder
{
  Decoder(const TComSPS& sps, const TComPPS& pps)
  {
    pic.create(sps, pps, nullptr, nullptr);
    parser.init(&binDecoder);
    entropy.setEntropyDecoder(&parser);
    prediction.allocateWorkBuffers(CHROMA_400, 8, false, WIDTH, HEIGHT, CTU, CTU, 4);
    const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
    const int ranges[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
    trQuant.configure(int(CTU), 0);
    trQuant.fillFlatQuantTables(ranges, bitDepths);
    trQuant.setScalingListEnabled(false);
    cu.init(&entropy, &trQuant, &prediction);
    cu.create(4, CTU, CTU, CHROMA_400);
    loop.init(&entropy, &cu);
  }
  ~Decoder()
  {
    cu.destroy();
    prediction.releaseWorkBuffers();
    pic.destroy();
  }
  TComPic pic;
  TDecBinCABAC binDecoder;
  TDecSbac parser;
  TDecEntropy entropy;
  TComPrediction prediction;
  TComTrQuant trQuant;
  TDecCu cu;
  TDecSlice loop;
};

TEST(SliceDataRoundTrip, WavefrontSlicesWithFilterSyntax)
{
  TEncTop top;
  enctoptest::configureSmallEncoder(top, 1);
  top.setSourceWidth(WIDTH);
  top.setSourceHeight(HEIGHT);
  top.setIntraPeriod(1);
  top.create();
  top.init(false);
  TComSPS sps = *top.getSPS();
  TComPPS pps = *top.getPPS();
  sps.setUseSAO(true);
  sps.setUseCNNLoopFilter(true);
  sps.setUseRRCNS(true);
  sps.setUseALF(false);
  sps.setChromaFormatIdc(CHROMA_400);
  pps.setEntropyCodingSyncEnabledFlag(true);

  TComPic pic;
  pic.create(sps, pps, nullptr, nullptr);
  ASSERT_EQ(pic.getNumberOfCtusInFrame(), NUM_CTUS);
  TComPicSym* picSym = pic.getPicSym();
  const std::vector<SaoCtuParams> sao = saoOfPicture();
  uint8_t* cnnFlags = picSym->getCnnLoopFilterFlags();
  for (uint32_t rs = 0; rs < NUM_CTUS; rs++)
  {
    picSym->getSAOCtuParams()[rs] = sao[rs];
    cnnFlags[3 * rs] = uint8_t(rs % 2);
    cnnFlags[3 * rs + 1] = cnnFlags[3 * rs + 2] = uint8_t((rs / 2) % 2);
  }
  // Blocks of CTU >> 1 = 32 samples: 6 x 4 flags.
  picSym->setNsEnabledFlag(1);
  picSym->setNsCandidateIdx(1);
  for (int i = 0; i < 24; i++)
  {
    picSym->getNsBlockDecisions(0)[i] = (i * 7) % 3 == 0 ? 1 : 0;
  }

  configureSlice(pic.getSlice(0), &pic, 0);
  TComSlice* second = pic.addNewSlice();
  second->copyFrom(pic.getSlice(0));
  configureSlice(second, &pic, 1);
  for (uint32_t s = 0; s < 2; s++)
  {
    pic.setCurrSliceIdx(s);
    for (uint32_t rs = SLICE_STARTS[s]; rs < SLICE_STARTS[s + 1]; rs++)
    {
      pic.getCtu(rs)->startCtu(&pic, rs);
      makeIntraLeaf(pic.getCtu(rs));
    }
  }

  // The first slice records its bins for entry 2 (the store keeps none, so no window
  // is flagged) and retires the live entry of its QP.
  TComStats stats;
  const int recordIdx = 2;
  std::fill_n(stats.getWindowSignalFlags(I_SLICE, recordIdx), MAX_NUM_CTX_MOD, uint8_t(1));
  std::fill_n(stats.getWindowSizes(I_SLICE, recordIdx), MAX_NUM_CTX_MOD, uint8_t(6));
  stats.setNumSignalledContexts(I_SLICE, recordIdx, 17);
  TComStatsSlot& live = stats.getSlot(I_SLICE, 5);
  live.inUse = 1;
  live.qp = 32;
  live.state = 3;
  pic.getSlice(0)->setStats(&stats);
  pic.getSlice(0)->setStatsRecordIdx(recordIdx);

  // Each slice's substreams, from the substream of its first CTU (one per CTU row).
  std::vector<std::vector<std::vector<uint8_t>>> written(2);
  TEncSlice* coder = top.getSliceEncoder();
  for (uint32_t s = 0; s < 2; s++)
  {
    pic.setCurrSliceIdx(s);
    std::vector<TComOutputBitstream> substreams(2);
    uint32_t bins = 0;
    coder->writeSliceData(&pic, substreams.data(), bins, nullptr);
    EXPECT_GT(bins, 0u);
    const TComSlice* slice = pic.getSlice(s);
    const uint32_t first = pic.getSubstreamIndex(SLICE_STARTS[s], true, slice);
    for (uint32_t i = 0; i <= slice->getNumberOfSubstreamSizes(); i++)
    {
      written[s].push_back(substreams[first + i].getByteVector());
      EXPECT_EQ(substreams[first + i].getNumBitsUntilByteAligned(), 0) << "substream ends aligned";
    }
    for (uint32_t i = 0; i < slice->getNumberOfSubstreamSizes(); i++)
    {
      EXPECT_EQ(slice->getSubstreamSize(i),
                substreams[first + i].getByteCount() + substreams[first + i].countEmulationPatterns());
    }
  }
  EXPECT_EQ(stats.getNumSignalledContexts(I_SLICE, recordIdx), 0);
  for (int ctx = 0; ctx < top.getSbacCoder()->getNumContextModels(); ctx++)
  {
    ASSERT_EQ(stats.getWindowSignalFlags(I_SLICE, recordIdx)[ctx], 0) << ctx;
  }
  EXPECT_EQ(int(stats.getWindowSizes(I_SLICE, recordIdx)[0]), int(ContextModel::INIT_WINDOW_SHIFT));
  EXPECT_EQ(live.state, -1);

  // Slice 0 ends row 0 and holds the first CTU of row 1; slice 1 stays in row 1.
  ASSERT_EQ(written[0].size(), 2u);
  ASSERT_EQ(written[1].size(), 1u);

  Decoder dec(sps, pps);
  configureSlice(dec.pic.getSlice(0), &dec.pic, 0);
  TComSlice* decSecond = dec.pic.addNewSlice();
  decSecond->copyFrom(dec.pic.getSlice(0));
  configureSlice(decSecond, &dec.pic, 1);
  for (uint32_t s = 0; s < 2; s++)
  {
    SCOPED_TRACE(testing::Message() << "slice " << s);
    dec.pic.setCurrSliceIdx(s);
    std::vector<TComInputBitstream> inputs(written[s].size());
    std::vector<TComInputBitstream*> pointers;
    for (size_t i = 0; i < inputs.size(); i++)
    {
      inputs[i].getFifo() = written[s][i];
      pointers.push_back(&inputs[i]);
    }
    EXPECT_TRUE(dec.loop.decodeSliceCtus(pointers.data(), uint32_t(pointers.size()), &dec.pic, &dec.parser, nullptr));
  }

  TComPicSym* decSym = dec.pic.getPicSym();
  for (uint32_t rs = 0; rs < NUM_CTUS; rs++)
  {
    SCOPED_TRACE(testing::Message() << "CTU " << rs);
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      EXPECT_EQ(decSym->getCnnLoopFilterFlags()[3 * rs + c], cnnFlags[3 * rs + c]) << "component " << c;
    }
    {
      const int c = COMPONENT_Y;
      const SaoComponentParams& want = sao[rs].params[c];
      const SaoComponentParams& got = decSym->getSAOCtuParams()[rs].params[c];
      EXPECT_EQ(got.modeIdc, want.modeIdc) << "component " << c;
      EXPECT_EQ(got.typeIdc, want.typeIdc) << "component " << c;
      if (want.modeIdc == SAO_MODE_NEW)
      {
        for (int k = 0; k < 5; k++)
        {
          EXPECT_EQ(got.offset[k], want.offset[k]) << "component " << c << " offset " << k;
        }
      }
    }
  }
  EXPECT_EQ(decSym->getNsEnabledFlag(), 1);
  EXPECT_EQ(decSym->getNsCandidateIdx(), 1);
  for (int i = 0; i < 24; i++)
  {
    EXPECT_EQ(decSym->getNsBlockDecisions(0)[i], picSym->getNsBlockDecisions(0)[i]) << "block " << i;
  }

  pic.destroy();
  top.destroy();
}
}  // namespace
