/*
 * Checks the life cycle of a picture, from create through a second create to destroy, and the
 * services it offers once it exists: position lookup, coded area, saved motion and decisions, clip
 * range, substreams, SAO merging and motion compression. Most tests get a ready picture from
 * CuTestPicture, whose callback sets parameters before creation. Where slices matter, the current
 * slice index is chosen first and the CTUs are started afterwards, since that start ties a CTU to
 * its slice.
 */
#include <gtest/gtest.h>

#include "TLibCommon/CuTestPicture.h"

namespace
{
using vextest::CuTestPicture;

TEST(TComPicture, CreateDestroyAndSlices)
{
  TComSPS sps;
  sps.setPicWidthInLumaSamples(16);
  sps.setPicHeightInLumaSamples(16);
  sps.setCTUSize(16);
  sps.setMaxTotalCUDepth(2);
  TComPPS pps;
  pps.setPPSId(3);
  TComPic* pic = new TComPic;
  pic->create(sps, pps, nullptr, nullptr);
  for (int i = 0; i < TComPic::NUM_PIC_YUV; i++)
  {
    ASSERT_NE(pic->getPicYuv(TComPic::PictureBuffer(i)), nullptr);
    EXPECT_EQ(pic->getPicYuv(TComPic::PictureBuffer(i))->getWidth(COMPONENT_Y), 16);
  }
  // Phase pictures are made only when the SPS turns on the inter KLT, so both ends of the 4 x 4
  // range answer null here.
  EXPECT_EQ(pic->getPhasePicture(0, 0), nullptr);
  EXPECT_EQ(pic->getPhasePicture(3, 3), nullptr);
  EXPECT_EQ(pic->getNumAllocatedSlice(), 1u);
  // The slices read the picture's own copies of the parameter sets.
  EXPECT_EQ(pic->getSlice(0)->getSPS(), &pic->getPicSym()->getSPS());
  EXPECT_EQ(pic->getSlice(0)->getPPSId(), 3);
  EXPECT_EQ(pic->getSlice(0)->getPic(), pic);
  // Changed from its start value so that the copy in the second slice can be recognised.
  pic->getSlice(0)->setSliceQp(33);
  TComSlice* second = pic->addNewSlice();
  EXPECT_EQ(second->getSliceQp(), 33);
  EXPECT_EQ(second->getPic(), pic);
  // The picture takes ownership of the message: create and destroy free it, so the test does not
  // delete it.
  pic->getSEIs().push_back(new SEINoDisplay);
  // Re-creating keeps one slice and drops the SEI messages (checked for leaks by the
  // sanitizer build).
  pic->create(sps, pps, nullptr, nullptr);
  EXPECT_EQ(pic->getNumAllocatedSlice(), 1u);
  EXPECT_TRUE(pic->getSEIs().empty());
  pic->getSEIs().push_back(new SEINoDisplay);
  pic->createSpliceIdx();
  pic->destroy();
  EXPECT_EQ(pic->getPicYuvRec(), nullptr);
  EXPECT_EQ(pic->getNumAllocatedSlice(), 0u);
  EXPECT_FALSE(pic->hasSpliceIdx());
  // Destroying a picture that is already destroyed must do no harm.
  pic->destroy();
  delete pic;
}

// A picture taken again for the same geometry keeps its sample planes (the decoder takes
// its buffers again for every picture) with the border extension undone and the splice
// index dropped; another picture size or CTU size gets planes and CTU offsets of its own.
TEST(TComPicture, RecreatingKeepsThePlanesOfTheSameGeometryOnly)
{
  TComSPS sps;
  sps.setPicWidthInLumaSamples(32);
  sps.setPicHeightInLumaSamples(16);
  sps.setCTUSize(16);
  sps.setMaxTotalCUDepth(2);
  TComPPS pps;
  TComPic pic;
  pic.create(sps, pps, nullptr, nullptr);
  TComPicYuv* rec = pic.getPicYuvRec();
  const Pel* plane = rec->getPlaneBuffer(COMPONENT_Cb);
  // Marks the borders as extended although the next picture's samples will be new. If the mark
  // survived, old border samples would pass for current ones.
  rec->setBorderExtension(true);
  pic.createSpliceIdx();
  pic.create(sps, pps, nullptr, nullptr);
  EXPECT_EQ(pic.getPicYuvRec(), rec);
  EXPECT_EQ(rec->getPlaneBuffer(COMPONENT_Cb), plane);
  EXPECT_FALSE(rec->isBorderExtended());
  EXPECT_FALSE(pic.hasSpliceIdx());

  struct Geometry
  {
    int width;
    uint32_t ctuSize;
    uint32_t depth;
  };
  // The steps differ from the one before in different ways: first a wider picture, then a larger
  // CTU with more depth, and last the depth alone at the same picture and CTU size.
  for (const Geometry g : { Geometry{ 48, 16, 2 }, Geometry{ 48, 32, 3 }, Geometry{ 48, 32, 2 } })
  {
    SCOPED_TRACE(::testing::Message() << g.width << " wide, CTU " << g.ctuSize << ", depth " << g.depth);
    sps.setPicWidthInLumaSamples(g.width);
    sps.setCTUSize(g.ctuSize);
    sps.setMaxTotalCUDepth(g.depth);
    pic.create(sps, pps, nullptr, nullptr);
    TComPicYuv* now = pic.getPicYuvRec();
    EXPECT_EQ(now->getWidth(COMPONENT_Y), g.width);
    // There is a margin of the CTU size plus 16 samples on both sides: 48 + 2 * 32 = 112 with CTUs
    // of 16 and 48 + 2 * 48 = 144 with CTUs of 32.
    EXPECT_EQ(now->getStride(COMPONENT_Y), g.width + 2 * (int(g.ctuSize) + 16));
    // CTU 1 starts one CTU to the right.
    EXPECT_EQ(now->getSampleAddr(COMPONENT_Y, 1), now->getPlaneOrigin(COMPONENT_Y) + g.ctuSize);
    // Chroma has half the width in 4:2:0, so CTU 1 starts 8 or 16 samples in.
    EXPECT_EQ(now->getSampleAddr(COMPONENT_Cb, 1), now->getPlaneOrigin(COMPONENT_Cb) + g.ctuSize / 2);
  }
  pic.destroy();
}

TEST(TComPicture, PhasePicturesWithTheInterKlt)
{
  // The switch has to be in the SPS before the picture is created, because create decides then
  // whether to make the phase pictures.
  CuTestPicture p(32, 32, 16, CHROMA_420, I_SLICE, 30, [](TComSPS& sps, TComPPS&) { sps.setUseInterKLT(1); });
  // Phase (0, 0) is the reconstruction itself and not a copy; (2, 1) and (1, 2) are separate
  // pictures, so the order of the two indices matters.
  EXPECT_EQ(p.pic.getPhasePicture(0, 0), p.pic.getPicYuvRec());
  TComPicYuv* phase = p.pic.getPhasePicture(2, 1);
  ASSERT_NE(phase, nullptr);
  EXPECT_NE(phase, p.pic.getPicYuvRec());
  EXPECT_NE(phase, p.pic.getPhasePicture(1, 2));
  EXPECT_EQ(phase->getWidth(COMPONENT_Y), 32);
}

TEST(TComPicture, CtuAndPartitionOfAPosition)
{
  CuTestPicture p(192, 128, 64);
  uint32_t addr = 0;
  uint32_t part = 0;
  // Column 70 is 6 samples into CTU 1, which is unit column 1, and row 20 is unit row 5. The
  // raster index 5 * 16 + 1 is then mapped to z-scan order.
  p.pic.getCtuAndPartFromPosition(70, 20, addr, part);
  EXPECT_EQ(addr, 1u);
  EXPECT_EQ(part, g_auiRasterToZscan[5 * 16 + 1]);
  // The bottom right sample of 3 x 2 CTUs falls into the last CTU and its last unit, 16 * 16 - 1 =
  // 255.
  p.pic.getCtuAndPartFromPosition(191, 127, addr, part);
  EXPECT_EQ(addr, 5u);
  EXPECT_EQ(part, 255u);
}

TEST(TComPicture, CodedMapAndCodedArea)
{
  CuTestPicture p(64, 64, 64);
  // Covers columns 2 to 5 and rows 3 to 4. The reads test the first and last position inside, then
  // the column and the row just outside.
  p.pic.setCodedMapRect(1, 2, 3, 4, 2);
  EXPECT_EQ(p.pic.getCodedMap(2, 3), 1);
  EXPECT_EQ(p.pic.getCodedMap(5, 4), 1);
  EXPECT_EQ(p.pic.getCodedMap(6, 4), 0);
  EXPECT_EQ(p.pic.getCodedMap(2, 5), 0);
  p.pic.addCodedAreaInCTU(256);
  // The area can be taken back with a negative amount, 256 - 64 = 192, but the sum must not fall
  // below zero.
  p.pic.addCodedAreaInCTU(-64);
  EXPECT_EQ(p.pic.getCodedAreaInCTU(), 192);
  // 192 - 200 would be -8. In a debug build the assertion ends a child process and the sum here
  // stays 192; in a release build the statement simply runs, so the reset below is needed either
  // way.
  EXPECT_DEBUG_DEATH(p.pic.addCodedAreaInCTU(-200), "m_iCodedArea>=0");
  p.pic.resetCodedAreaInCTU();
  EXPECT_EQ(p.pic.getCodedAreaInCTU(), 0);
}

// Up to MAX_NUM_REF references per list can be active, and each keeps its own entry.
TEST(TComPicture, SavedIntegerMvsForEveryActiveReference)
{
  CuTestPicture p(64, 64, 64);
  TComPic& pic = p.pic;
  // Asked before anything was saved or cleared, a new picture must already answer "not valid" and
  // 0.
  EXPECT_FALSE(pic.isSavedIntMvValid(5, 16, 8, REF_PIC_LIST_1, 15));
  EXPECT_EQ(pic.getSavedIntMv(5, 16, 8, REF_PIC_LIST_1, 15), 0);
  pic.clearSavedIntMvs();
  pic.setSavedIntMv(5, 16, 8, REF_PIC_LIST_1, 15, 0x00030002);
  pic.setSavedIntMv(5, 16, 8, REF_PIC_LIST_1, 4, 7);
  // -1 is a vector like the others, so an empty entry cannot be told by its value;
  // isSavedIntMvValid has to be asked.
  pic.setSavedIntMv(1023, 128, 128, REF_PIC_LIST_0, 0, -1);
  EXPECT_TRUE(pic.isSavedIntMvValid(5, 16, 8, REF_PIC_LIST_1, 15));
  EXPECT_EQ(pic.getSavedIntMv(5, 16, 8, REF_PIC_LIST_1, 15), 0x00030002);
  EXPECT_EQ(pic.getSavedIntMv(5, 16, 8, REF_PIC_LIST_1, 4), 7);
  EXPECT_EQ(pic.getSavedIntMv(1023, 128, 128, REF_PIC_LIST_0, 0), -1);
  // Width, height and list are part of the key: 8 x 16 is not 16 x 8, and list 0 does not see what
  // was saved for list 1.
  EXPECT_FALSE(pic.isSavedIntMvValid(5, 8, 16, REF_PIC_LIST_1, 15));
  EXPECT_FALSE(pic.isSavedIntMvValid(5, 16, 8, REF_PIC_LIST_0, 15));
  pic.clearSavedIntMvs();
  EXPECT_FALSE(pic.isSavedIntMvValid(5, 16, 8, REF_PIC_LIST_1, 15));

  pic.setBlockDecision(TComPic::BLOCK_DECIDED_INTER, 64, 32, 4, true);
  EXPECT_TRUE(pic.getBlockDecision(TComPic::BLOCK_DECIDED_INTER, 64, 32, 4));
  EXPECT_FALSE(pic.getBlockDecision(TComPic::BLOCK_DECIDED_SKIP, 64, 32, 4));
  // The kind of decision and the order of the last two numbers belong to the key as well.
  EXPECT_FALSE(pic.getBlockDecision(TComPic::BLOCK_DECIDED_INTER, 64, 4, 32));
  pic.clearBlockDecisions();
  EXPECT_FALSE(pic.getBlockDecision(TComPic::BLOCK_DECIDED_INTER, 64, 32, 4));
}

void fillPlane(TComPicYuv* yuv, ComponentID c, Pel value)
{
  // Goes row by row over the visible samples; the border between the rows is left alone.
  for (int y = 0; y < yuv->getHeight(c); y++)
  {
    std::fill_n(yuv->getPlaneOrigin(c) + y * yuv->getStride(c), yuv->getWidth(c), value);
  }
}

TEST(TComPicture, OriginalClipRange)
{
  CuTestPicture p(32, 16, 16);
  TComPicYuv* org = p.pic.getPicYuvOrg();
  fillPlane(org, COMPONENT_Y, 100);
  org->getPlaneOrigin(COMPONENT_Y)[3] = 20;
  org->getPlaneOrigin(COMPONENT_Y)[5 * org->getStride(COMPONENT_Y) + 7] = 230;
  org->getPlaneOrigin(COMPONENT_Y)[6] = 27;  // within 8 of the minimum
  fillPlane(org, COMPONENT_Cb, 128);
  fillPlane(org, COMPONENT_Cr, 0);
  org->getPlaneOrigin(COMPONENT_Cr)[0] = 255;
  ClipParam clip;
  // Starting at -1 shows that the call sets both counts, even when the result is 0.
  int lumaCount = -1;
  int chromaCount = -1;
  p.pic.computeOrgClipRange(clip, lumaCount, chromaCount);
  EXPECT_TRUE(clip.isActive);
  EXPECT_TRUE(clip.isChromaActive);
  EXPECT_EQ(clip.min(COMPONENT_Y), 20);
  EXPECT_EQ(clip.max(COMPONENT_Y), 230);
  // The three are the minimum 20, the maximum 230 and the 27, which is 7 above the minimum. The
  // samples of 100 are far from both bounds.
  EXPECT_EQ(lumaCount, 3);
  EXPECT_EQ(clip.min(COMPONENT_Cb), 128);
  EXPECT_EQ(clip.max(COMPONENT_Cb), 128);
  EXPECT_EQ(clip.min(COMPONENT_Cr), 0);
  EXPECT_EQ(clip.max(COMPONENT_Cr), 255);
  // Cb: every sample is within 8 of both bounds; Cr spans the full range and counts nothing.
  EXPECT_EQ(chromaCount, 2 * 16 * 8);
}

// A 4:0:0 picture has no chroma planes to read.
TEST(TComPicture, OriginalClipRangeOfAMonochromePicture)
{
  CuTestPicture p(32, 16, 16, CHROMA_400);
  fillPlane(p.pic.getPicYuvOrg(), COMPONENT_Y, 0);
  p.pic.getPicYuvOrg()->getPlaneOrigin(COMPONENT_Y)[1] = 255;
  ClipParam clip;
  int lumaCount = -1;
  int chromaCount = -1;
  p.pic.computeOrgClipRange(clip, lumaCount, chromaCount);
  // Luma reaches from 0 to 255, the full 8-bit range, so nothing is counted near its bounds, as
  // with Cr in the test above.
  EXPECT_EQ(lumaCount, 0);
  EXPECT_EQ(chromaCount, 0);
  // Without chroma planes the chroma bounds are the full range.
  EXPECT_EQ(clip.min(COMPONENT_Cb), 0);
  EXPECT_EQ(clip.max(COMPONENT_Cr), 255);
}

TEST(TComPicture, SubstreamOfACtu)
{
  struct Case
  {
    int columns;
    bool wavefronts;
    uint32_t addr;
    uint32_t expected;
  };
  // 6 x 3 CTUs; two tile columns of 3 CTUs.
  const Case cases[] = {
    { 1, false, 17, 0 }, { 1, true, 17, 2 }, { 1, true, 6, 1 }, { 2, false, 4, 1 },
    { 2, false, 2, 0 },  { 2, true, 2, 0 },  { 2, true, 16, 5 }, { 2, true, 9, 4 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.columns << " " << c.wavefronts << " " << c.addr);
    CuTestPicture p(96, 48, 16, CHROMA_420, I_SLICE, 30, [&](TComSPS&, TComPPS& pps) {
      pps.setTilesEnabledFlag(c.columns > 1);
      pps.setNumTileColumnsMinus1(c.columns - 1);
      pps.setTileUniformSpacingFlag(true);
      pps.setEntropyCodingSyncEnabledFlag(c.wavefronts);
    });
    // The second argument tells whether the address is in raster order (true) or in tile scan
    // (false); both ways must give the same substream.
    EXPECT_EQ(p.pic.getSubstreamIndex(c.addr, true, p.slice()), c.expected);
    const uint32_t ts = p.pic.getPicSym()->getCtuRsToTsAddrMap(c.addr);
    EXPECT_EQ(p.pic.getSubstreamIndex(ts, false, p.slice()), c.expected);
  }
  // One past the last CTU in tile scan answers the last CTU's substream.
  CuTestPicture p(96, 48, 16, CHROMA_420, I_SLICE, 30,
                  [](TComSPS&, TComPPS& pps) { pps.setEntropyCodingSyncEnabledFlag(true); });
  EXPECT_EQ(p.pic.getSubstreamIndex(18, false, p.slice()), 2u);
}

TEST(TComPicture, SaoMergeStaysInTheSliceAndTile)
{
  CuTestPicture p(96, 32, 16, CHROMA_420, I_SLICE, 30, [](TComSPS&, TComPPS& pps) {
    pps.setTilesEnabledFlag(true);
    pps.setNumTileColumnsMinus1(1);
    pps.setTileUniformSpacingFlag(true);
  });
  // Tile scan: 0 1 2 6 7 8 | 3 4 5 9 10 11; the second slice starts at tile-scan 4 (CTU 7).
  TComSlice* second = p.pic.addNewSlice();
  second->setSliceCurStartCtuTsAddr(4);
  for (uint32_t ts = 0; ts < 12; ts++)
  {
    // The slice border is given in tile scan, so the loop runs in that order and converts to the
    // raster address for the CTU.
    p.pic.setCurrSliceIdx(ts < 4 ? 0 : 1);
    const uint32_t addr = p.pic.getPicSym()->getCtuTsToRsAddrMap(ts);
    p.ctu(addr)->startCtu(&p.pic, addr);
  }
  // CTUs 7 and 8 are in the second slice and in tile 0, so they may share SAO parameters.
  EXPECT_TRUE(p.pic.isSaoMergeAvailable(8, 7));
  EXPECT_FALSE(p.pic.isSaoMergeAvailable(8, 2));   // before the slice's first CTU
  // Both CTUs are in the second slice and follow each other in raster order, so the tile border
  // alone forbids it.
  EXPECT_FALSE(p.pic.isSaoMergeAvailable(9, 8));   // the other tile
  EXPECT_TRUE(p.pic.isSaoMergeAvailable(1, 0));
}

TEST(TComPicture, CompressMotionFieldKeepsOneMotionPer16x16)
{
  CuTestPicture p(32, 32, 32, CHROMA_420, P_SLICE);
  p.startAll();
  TComDataCU* ctu = p.ctu(0);
  CuMotionField* field = ctu->getCUMvField(REF_PIC_LIST_0);
  // In z-scan order, 16 units of 4 x 4 form one 16 x 16 block, so units 16 to 31 are the second
  // block and 32 to 47 the third. The first unit's motion stands for its block.
  field->setMv(16, MotionVector(4, 4));
  field->setRefIdx(16, 1);
  ctu->getPredictionMode()[16] = MODE_INTER;
  field->setMv(17, MotionVector(9, 9));
  // Differs from unit 16 in vector and mode, so both must be overwritten by the compression.
  ctu->getPredictionMode()[17] = MODE_INTRA;
  field->setMv(32, MotionVector(1, 2));
  p.pic.compressMotionField();
  EXPECT_EQ(field->getMv(31), MotionVector(4, 4));
  EXPECT_EQ(field->getRefIdx(17), 1);
  EXPECT_EQ(ctu->getPredictionMode(17), MODE_INTER);
  EXPECT_EQ(field->getMv(47), MotionVector(1, 2));
  // The first block had no motion, and the vectors of its neighbour must not spill into it.
  EXPECT_EQ(field->getMv(15), MotionVector());
}
}  // namespace
