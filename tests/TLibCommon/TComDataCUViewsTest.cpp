// The decoder's CU views of a CTU record, its setters, and the AMVP predictor fetch.

#include <gtest/gtest.h>

#include "TLibCommon/CuTestPicture.h"
#include "TLibCommon/TComPrediction.h"

namespace
{
using vextest::CuTestPicture;

// A 64x64 CTU holding a 32x16 CU at (32, 16): z-order partition 160 + 8.
struct ViewScene
{
  CuTestPicture picture{ 64, 64, 64, CHROMA_420, P_SLICE };
  TComDataCU* ctu = nullptr;
  const uint32_t cuPart = g_auiRasterToZscan[4 * 16 + 8];  // unit (8, 4)

  ViewScene()
  {
    picture.startAll();
    ctu = picture.ctu(0);
  }
};

TEST(TComDataCUViews, ViewReadsAndWritesTheCtuRecordAtItsOffset)
{
  ViewScene s;
  TComDataCU* ctu = s.ctu;
  ctu->setSizeSubParts(32, 16, s.cuPart);
  ctu->setMergeIndexSubParts(3, s.cuPart);
  ctu->setCbfSubParts(1, COMPONENT_Cr, s.cuPart);
  ctu->getCUMvField(REF_PIC_LIST_1)->setMv(s.cuPart + 5, MotionVector(7, -9));
  s.picture.pic.addCodedAreaInCTU(64 * 16);
  ctu->getCoeff(COMPONENT_Y)[64 * 16 + 3] = 42;
  ctu->getCoeff(COMPONENT_Cb)[64 * 16 / 4 + 1] = -5;

  TComDataCU view;
  view.initSubCUView(ctu, s.cuPart);
  EXPECT_TRUE(view.getUseAbsoluteZIdxToCtu());
  EXPECT_EQ(view.getViewSource(), ctu);
  EXPECT_EQ(view.getZorderIdxInCtu(), s.cuPart);
  EXPECT_EQ(view.getCUPelX(), 32u);
  EXPECT_EQ(view.getCUPelY(), 16u);
  EXPECT_EQ(view.getWidth(0), 32);
  EXPECT_EQ(view.getHeight(0), 16);
  EXPECT_EQ(view.getMergeIndex(0), 3);
  EXPECT_EQ(view.getCbf(0, COMPONENT_Cr), 1);
  EXPECT_EQ(view.getCUMvField(REF_PIC_LIST_1)->getMv(5), MotionVector(7, -9));
  EXPECT_EQ(view.getCoeff(COMPONENT_Y)[3], 42);
  EXPECT_EQ(view.getCoeff(COMPONENT_Cb)[1], -5);

  // A write over the view's CU lands on the CTU's partitions of that block only.
  view.setMergeFlagSubParts(1, 0);
  view.clearTuFlagsSubParts(0);
  const uint32_t lastOfCu = g_auiRasterToZscan[7 * 16 + 15];
  const uint32_t rightOfCu = g_auiRasterToZscan[4 * 16 + 7];
  EXPECT_EQ(ctu->getMergeFlag(lastOfCu), 1);
  EXPECT_EQ(ctu->getMergeFlag(rightOfCu), 0);
  EXPECT_EQ(ctu->getCbf(lastOfCu, COMPONENT_Cr), 0);

  // The z-order neighbours of the view are those of its place in the CTU.
  uint32_t leftIdx = 0;
  const TComDataCU* left = view.getLeftNeighbour(leftIdx, s.cuPart);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(leftIdx, g_auiRasterToZscan[4 * 16 + 7]);
  view.destroy();
  EXPECT_EQ(ctu->getMergeIndex(s.cuPart), 3);  // the record's arrays survive the view
}

TEST(TComDataCUViews, MotionViewsOfBothListsServeOneView)
{
  ViewScene s;
  s.ctu->setSizeSubParts(32, 16, s.cuPart);
  s.ctu->setMVPIdxSubParts(1, REF_PIC_LIST_1, s.cuPart);
  TComDataCU view;
  view.initSubCUViewForChannel(s.ctu, s.cuPart, REF_PIC_LIST_0);
  view.initSubCUViewForChannel(s.ctu, s.cuPart, REF_PIC_LIST_1);
  EXPECT_EQ(view.getMVPIdx(REF_PIC_LIST_1, 0), 1);
  view.getCUMvField(REF_PIC_LIST_0)->setRefIdx(2, 1);
  EXPECT_EQ(s.ctu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(s.cuPart + 2), 1);
}

TEST(TComDataCUViews, DecoderSettersWriteOverTheCu)
{
  ViewScene s;
  TComDataCU* ctu = s.ctu;
  ctu->setDepthSubParts(64, 2);  // the third 16x16 quadrant of the first 32x32
  EXPECT_EQ(ctu->getDepth(64 + 15), 2);
  EXPECT_EQ(ctu->getWidth(64 + 15), 16);
  EXPECT_EQ(ctu->getDepth(80), 0);

  ctu->setSizeSubParts(8, 32, s.cuPart);
  ctu->setPackedPairSubParts(s.cuPart);
  ctu->setChromaQpAdjSubParts(2, s.cuPart);
  const uint32_t bottom = g_auiRasterToZscan[11 * 16 + 9];  // last unit of the 8x32 CU
  EXPECT_EQ(ctu->getQTLeafZorderIdxOfPart(bottom), s.cuPart);
  EXPECT_EQ(ctu->getChromaQpAdj(bottom), 2);
  EXPECT_EQ(ctu->getChromaQpAdj(g_auiRasterToZscan[11 * 16 + 10]), 0);
}


// The parser sets the bypass and PCM flags on the CU's view; a CU of a binary split is
// no z-order run of partitions, so the flags must land on its rectangle alone.
TEST(TComDataCUViews, BypassAndPcmFlagsCoverTheCuRectangleOfItsView)
{
  ViewScene s;
  TComDataCU* ctu = s.ctu;
  const uint32_t right = g_auiRasterToZscan[4];  // the right 16x32 half of the first 32x32
  ctu->setSizeSubParts(16, 32, 0);
  ctu->setSizeSubParts(16, 32, right);
  TComDataCU view;
  view.initSubCUView(ctu, 0);
  view.setCUTransquantBypassSubParts(1, 0, 1);
  view.setPCMFlagSubParts(0, 1);
  view.destroy();
  const uint32_t bottomLeft = g_auiRasterToZscan[7 * 16 + 3];  // last unit of the left CU
  for (uint32_t part : { 0u, bottomLeft })
  {
    EXPECT_EQ(ctu->getCUTransquantBypass(part), 1) << part;
    EXPECT_EQ(ctu->getPCMFlag(part), 1) << part;
  }
  for (uint32_t part : { right, g_auiRasterToZscan[7 * 16 + 4] })
  {
    EXPECT_EQ(ctu->getCUTransquantBypass(part), 0) << part;
    EXPECT_EQ(ctu->getPCMFlag(part), 0) << part;
  }
}
TEST(TComDataCUViews, AmvpFetchSelectsByIndexOrForcesIndexZeroWithOneCandidate)
{
  ViewScene s;
  TComDataCU* ctu = s.ctu;
  ctu->setSizeSubParts(32, 16, s.cuPart);
  MvpCandidateList& list = *ctu->getCUMvField(REF_PIC_LIST_0)->getMvpCandidateList();
  list.m_acMvCand[0] = MotionVector(4, 8);
  list.m_acMvCand[1] = MotionVector(-16, 12);
  list.iN = 2;
  ctu->setMVPIdxSubParts(1, REF_PIC_LIST_0, s.cuPart);
  MotionVector mv;
  TComPrediction::fetchAmvpPredictorByIndex(ctu, s.cuPart, REF_PIC_LIST_0, mv);
  EXPECT_EQ(mv, MotionVector(-16, 12));

  list.iN = 1;
  ctu->setMVPIdxSubParts(-1, REF_PIC_LIST_0, s.cuPart);
  TComPrediction::fetchAmvpPredictorByIndex(ctu, s.cuPart, REF_PIC_LIST_0, mv);
  EXPECT_EQ(mv, MotionVector(4, 8));
  const uint32_t last = g_auiRasterToZscan[7 * 16 + 15];
  EXPECT_EQ(ctu->getMVPIdx(REF_PIC_LIST_0, last), 0);
  EXPECT_EQ(ctu->getMVPNum(REF_PIC_LIST_0, last), 1);

  // The affine form reads the candidates of its affine type.
  AffineMvpCandidateList& sixParam = *ctu->getCUMvField(REF_PIC_LIST_0)->getAffineMvpCandidateList(1);
  sixParam.iN = 2;
  sixParam.m_acMvCand[1][0] = MotionVector(1, 2);
  sixParam.m_acMvCand[1][1] = MotionVector(3, 4);
  sixParam.m_acMvCand[1][2] = MotionVector(5, 6);
  ctu->getCUMvField(REF_PIC_LIST_0)->getAffineMvpCandidateList(0)->iN = 0;
  ctu->setMVPIdxSubParts(1, REF_PIC_LIST_0, s.cuPart);
  MotionVector cp[3];
  TComPrediction::fetchAffineAmvpPredictorByIndex(ctu, s.cuPart, REF_PIC_LIST_0, cp, 1);
  EXPECT_EQ(cp[2], MotionVector(5, 6));
  EXPECT_EQ(cp[0], MotionVector(1, 2));
}
}  // namespace
