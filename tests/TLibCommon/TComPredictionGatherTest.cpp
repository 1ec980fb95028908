// Intra reference samples and linear-model chroma on a small coded picture: which units
// are available at picture, slice and CTU edges and under constrained intra prediction,
// how the gathered line is completed, the unit geometry of 4:2:0 and 4:2:2 chroma, the
// switches a TU's SPS and CU give the sample prediction, and the linear model of a TU
// fitted to the picture's reconstruction.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "IntraTestSupport.h"
#include "TLibCommon/CuNeighbourhood.h"
#include "TLibCommon/TComTU.h"

namespace
{
using vextest::CuNeighbourhood;

const int kBitDepth = 10;

// Luma sample of the reconstruction at (x, y); chroma planes hold the same function of
// their own coordinates plus an offset per component.
int reconSample(ComponentID c, int x, int y)
{
  return 100 + 3 * x + 11 * y + 200 * int(c);
}

void configure10Bit(TComSPS& sps, TComPPS&)
{
  sps.setBitDepth(CHANNEL_TYPE_LUMA, kBitDepth);
  sps.setBitDepth(CHANNEL_TYPE_CHROMA, kBitDepth);
}

// 48 x 48 luma samples in 3 x 3 CTUs of 16; the reconstruction is filled with
// reconSample and every CTU is coded intra.
class IntraGather : public ::testing::Test
{
protected:
  IntraGather(ChromaFormat fmt = CHROMA_420, const CuNeighbourhood::Configure& extra = CuNeighbourhood::Configure())
    : nb(48, 48, 16, I_SLICE, 0, fmt, [&](TComSPS& sps, TComPPS& pps) {
        configure10Bit(sps, pps);
        if (extra)
        {
          extra(sps, pps);
        }
      })
  {
    m_clip.setBitDepthRange(kBitDepth);
    pred.allocateWorkBuffers(fmt, kBitDepth, false, 48, 48, 16, 16, 2);
    TComPicYuv* rec = nb.pic.getPicYuvRec();
    for (int c = 0; c < rec->getNumberValidComponents(); c++)
    {
      const ComponentID comp = ComponentID(c);
      for (int y = 0; y < rec->getHeight(comp); y++)
      {
        for (int x = 0; x < rec->getWidth(comp); x++)
        {
          rec->getPlaneOrigin(comp)[y * rec->getStride(comp) + x] = Pel(reconSample(comp, x, y));
        }
      }
    }
    for (int addr = 0; addr < 9; addr++)
    {
      nb.placeIntra((addr % 3) * 16, (addr / 3) * 16, 16, 16, PLANAR_IDX);
    }
  }

  // Gathers the component of the size x size CU at luma (x, y); the reference line is
  // then read through top(k) and left(k), k = 0 the corner.
  void gather(int x, int y, uint32_t size, ComponentID comp = COMPONENT_Y, bool smooth = false)
  {
    TComDataCU* cu = nb.squareCu(x, y, size);
    TComTU tu(cu);
    m_width = int(tu.getRect(comp).width);
    m_height = int(tu.getRect(comp).height);
    m_comp = comp;
    pred.gatherIntraReferenceSamples(tu, comp, smooth, false);
  }
  int top(int k, int smoothed = 0) const { return pred.m_intraRef[m_comp][smoothed][k]; }
  int left(int k, int smoothed = 0) const { return pred.m_intraRef[m_comp][smoothed][k * (m_width + m_height + 1)]; }

  // The picture sample k places along the reference line of the block at component
  // position (bx, by): top (k = 0 the corner) or left.
  int pictureTop(int bx, int by, int k) const { return reconSample(m_comp, bx + k - 1, by - 1); }
  int pictureLeft(int bx, int by, int k) const { return reconSample(m_comp, bx - 1, by + k - 1); }

  CuNeighbourhood nb;
  vextest::ClipParamScope m_clip;
  vextest::IntraPredictionProbe pred;
  ComponentID m_comp = COMPONENT_Y;
  int m_width = 0;
  int m_height = 0;
};

TEST_F(IntraGather, FirstBlockOfThePictureIsMidGrey)
{
  gather(0, 0, 8, COMPONENT_Y, true);
  for (int k = 0; k <= 16; k++)
  {
    EXPECT_EQ(512, top(k));
    EXPECT_EQ(512, left(k));
    EXPECT_EQ(512, top(k, 1));
    EXPECT_EQ(512, left(k, 1));
  }
}

TEST_F(IntraGather, EveryNeighbourAcrossCtuBordersIsCopied)
{
  // At the top-left of CTU 4: above, above-right, left, below-left and the corner lie
  // in the coded CTUs 0, 1 and 3.
  gather(16, 16, 8);
  for (int k = 0; k <= 16; k++)
  {
    EXPECT_EQ(pictureTop(16, 16, k), top(k)) << k;
    if (k > 0)
    {
      EXPECT_EQ(pictureLeft(16, 16, k), left(k)) << k;
    }
  }
}

TEST_F(IntraGather, UncodedAndOutsideUnitsRepeatTheLastSample)
{
  // Below-left of the CU at (24, 16) is in its own CTU and not yet coded.
  gather(24, 16, 8);
  for (int k = 9; k <= 16; k++)
  {
    EXPECT_EQ(pictureLeft(24, 16, 8), left(k)) << k;
  }
  EXPECT_EQ(pictureTop(24, 16, 16), top(16));  // the above-right CTU is coded

  // At the right picture edge the above-right units lie outside the picture.
  gather(40, 16, 8);
  for (int k = 9; k <= 16; k++)
  {
    EXPECT_EQ(pictureTop(40, 16, 8), top(k)) << k;
  }

  // Once the below-left block is coded its units are used.
  nb.markCoded(16, 24, 8, 8);
  gather(24, 16, 8);
  EXPECT_EQ(pictureLeft(24, 16, 16), left(16));
}

class ConstrainedIntraGather : public IntraGather
{
protected:
  ConstrainedIntraGather() : IntraGather(CHROMA_420, [](TComSPS&, TComPPS& pps) { pps.setConstrainedIntraPred(true); })
  {
  }
};

TEST_F(ConstrainedIntraGather, InterCodedNeighboursAreSubstituted)
{
  // The 8 x 8 block left of (16, 16) is inter: its two units take the sample below them,
  // the top-most below-left sample.
  nb.placeInter(8, 16, 8, 8, vextest::mvRef(0, 0, 0));
  gather(16, 16, 8);
  for (int k = 1; k <= 8; k++)
  {
    EXPECT_EQ(pictureLeft(16, 16, 9), left(k)) << k;
  }
  for (int k = 9; k <= 16; k++)
  {
    EXPECT_EQ(pictureLeft(16, 16, k), left(k)) << k;
  }
  EXPECT_EQ(pictureTop(16, 16, 0), top(0));
}

TEST(IntraGatherSlices, NeighboursInAnotherSliceAreUnavailable)
{
  // Slice 1 starts at CTU 4, the centre of the picture.
  CuNeighbourhood nb(48, 48, 16, I_SLICE, 0, CHROMA_420, configure10Bit);
  TComSlice* second = nb.pic.addNewSlice();
  second->setSliceCurStartCtuTsAddr(4);
  nb.pic.setCurrSliceIdx(1);
  for (uint32_t addr = 4; addr < 9; addr++)
  {
    nb.ctu(addr)->startCtu(&nb.pic, addr);
  }
  TComPicYuv* rec = nb.pic.getPicYuvRec();
  for (int y = 0; y < 48; y++)
  {
    for (int x = 0; x < 48; x++)
    {
      rec->getPlaneOrigin(COMPONENT_Y)[y * rec->getStride(COMPONENT_Y) + x] = Pel(reconSample(COMPONENT_Y, x, y));
    }
  }
  vextest::IntraPredictionProbe pred;
  pred.allocateWorkBuffers(CHROMA_420, kBitDepth, false, 48, 48, 16, 16, 2);

  // CTU 4's first block sees only slice 0 around it.
  TComTU first(nb.squareCu(16, 16, 8));
  pred.gatherIntraReferenceSamples(first, COMPONENT_Y, false, false);
  EXPECT_EQ(512, pred.m_intraRef[COMPONENT_Y][0][0]);
  EXPECT_EQ(512, pred.m_intraRef[COMPONENT_Y][0][17 * 16]);

  // In CTU 5 the left side (CTU 4) belongs to the slice; the corner and the top (CTU 1
  // and 2) do not and take the top-most left sample.
  TComTU next(nb.squareCu(32, 16, 8));
  pred.gatherIntraReferenceSamples(next, COMPONENT_Y, false, false);
  const Pel* ref = pred.m_intraRef[COMPONENT_Y][0];
  for (int k = 1; k <= 8; k++)
  {
    EXPECT_EQ(reconSample(COMPONENT_Y, 31, 16 + k - 1), ref[k * 17]) << k;
  }
  for (int k = 0; k <= 16; k++)
  {
    EXPECT_EQ(reconSample(COMPONENT_Y, 31, 16), ref[k]) << k;
  }
}

TEST_F(IntraGather, ChromaOf420UsesHalvedUnits)
{
  gather(16, 16, 8, COMPONENT_Cr);
  ASSERT_EQ(4, m_width);
  for (int k = 0; k <= 8; k++)
  {
    EXPECT_EQ(pictureTop(8, 8, k), top(k)) << k;
    if (k > 0)
    {
      EXPECT_EQ(pictureLeft(8, 8, k), left(k)) << k;
    }
  }
}

class IntraGather422 : public IntraGather
{
protected:
  IntraGather422() : IntraGather(CHROMA_422) {}
};

// 4:2:2 chroma of an 8 x 8 CU is 4 x 8: both sides of its line are 12 samples, all
// copied; the 2 x 4 chroma of a 4 x 4 CU has one below-left unit cut to 2 rows.
TEST_F(IntraGather422, BothSidesSpanWidthPlusHeight)
{
  gather(16, 16, 8, COMPONENT_Cb);
  ASSERT_EQ(4, m_width);
  ASSERT_EQ(8, m_height);
  for (int k = 1; k <= 12; k++)
  {
    EXPECT_EQ(pictureTop(8, 16, k), top(k)) << k;
    EXPECT_EQ(pictureLeft(8, 16, k), left(k)) << k;
  }

  nb.markCoded(16, 16, 16, 16);  // so that the below-left and above-right units count as coded
  gather(20, 20, 4, COMPONENT_Cb);
  ASSERT_EQ(2, m_width);
  for (int k = 1; k <= 6; k++)
  {
    EXPECT_EQ(pictureLeft(10, 20, k), left(k)) << k;
    EXPECT_EQ(pictureTop(10, 20, k), top(k)) << k;
  }
}

// ---- the TU forms of the sample prediction ----

class IntraTuSwitches : public IntraGather
{
protected:
  IntraTuSwitches()
    : IntraGather(CHROMA_420, [](TComSPS& sps, TComPPS&) { sps.setRdpcmEnabledFlag(false, true); })
  {
  }
};

TEST_F(IntraTuSwitches, LosslessResidualDpcmTurnsTheEdgeFiltersOff)
{
  TComDataCU* cu = nb.squareCu(16, 16, 4);
  cu->setPredModeSubParts(MODE_INTRA);
  TComTU tu(cu);
  pred.gatherIntraReferenceSamples(tu, COMPONENT_Y, false, false);
  Pel filtered[16];
  pred.predictIntraBlock(COMPONENT_Y, HOR_IDX, nullptr, 0, filtered, 4, tu, false);
  EXPECT_FALSE(TComPrediction::usesLosslessDpcm(tu, HOR_IDX));

  cu->setCUTransquantBypassSubParts(1, 0, cu->getDepth(0));
  EXPECT_TRUE(TComPrediction::usesLosslessDpcm(tu, HOR_IDX));
  EXPECT_TRUE(TComPrediction::usesLosslessDpcm(tu, VER_IDX));
  EXPECT_FALSE(TComPrediction::usesLosslessDpcm(tu, 17));
  Pel plain[16];
  pred.predictIntraBlock(COMPONENT_Y, HOR_IDX, nullptr, 0, plain, 4, tu, false);
  const int leftSample = reconSample(COMPONENT_Y, 15, 16);
  EXPECT_EQ(leftSample, plain[1]);
  EXPECT_NE(leftSample, filtered[1]);  // the top row of mode 18 carries half the top gradient
}

// ---- linear-model chroma of a TU ----

// Chroma of the reconstruction set to a linear function of the down-sampled luma: the
// model of a TU reproduces it inside the block.
TEST_F(IntraGather, LinearModelOfATuFollowsThePicture)
{
  TComPicYuv* rec = nb.pic.getPicYuvRec();
  auto luma = [](int x, int y) { return 200 + 2 * x + 4 * y; };
  // Main down-sampling of that ramp: luma(2x, 2y) + 2; chroma = half of it + 100.
  auto chroma = [&](int x, int y) { return (luma(2 * x, 2 * y) + 2) / 2 + 100; };
  for (int y = 0; y < 48; y++)
  {
    for (int x = 0; x < 48; x++)
    {
      rec->getPlaneOrigin(COMPONENT_Y)[y * rec->getStride(COMPONENT_Y) + x] = Pel(luma(x, y));
    }
  }
  for (int y = 0; y < 24; y++)
  {
    for (int x = 0; x < 24; x++)
    {
      rec->getPlaneOrigin(COMPONENT_Cb)[y * rec->getStride(COMPONENT_Cb) + x] = Pel(chroma(x, y));
    }
  }
  TComTU tu(nb.squareCu(16, 16, 8));
  pred.gatherIntraReferenceSamples(tu, COMPONENT_Cb, false, false);
  pred.buildLumaReferenceForLM(tu, 4, 4);
  for (uint32_t mode : { uint32_t(LM_CHROMA_IDX), uint32_t(LM_CHROMA_IDX + 1) })
  {
    Pel out[16];
    pred.predictChromaFromLuma(tu, COMPONENT_Cb, out, 4, 4, 4, mode);
    for (int y = 0; y < 4; y++)
    {
      for (int x = 0; x < 4; x++)
      {
        EXPECT_NEAR(chroma(8 + x, 8 + y), out[y * 4 + x], 2) << "mode " << mode << " at " << x << ", " << y;
      }
    }
  }

  // The first block of the picture has no neighbours: mid-grey.
  TComTU first(nb.squareCu(0, 0, 8));
  pred.gatherIntraReferenceSamples(first, COMPONENT_Cb, false, false);
  pred.buildLumaReferenceForLM(first, 4, 4);
  Pel out[16];
  pred.predictChromaFromLuma(first, COMPONENT_Cb, out, 4, 4, 4, LM_CHROMA_IDX);
  for (Pel p : out)
  {
    EXPECT_EQ(512, p);
  }
}

class IntraGather444 : public IntraGather
{
protected:
  IntraGather444() : IntraGather(CHROMA_444) {}
};

TEST_F(IntraGather444, LinearModelOfANon420TuEndsTheProgram)
{
  TComTU tu(nb.squareCu(16, 16, 8));
  EXPECT_EXIT(pred.buildLumaReferenceForLM(tu, 8, 8), ::testing::ExitedWithCode(1), "needs 4:2:0");
}
}  // namespace
