/*
 * Checks the CTU grid of a picture, its tile layout and scan maps, neighbour availability, motion
 * projection, slices and the reuse of CTU records. CuTestPicture builds a picture from its size
 * and CTU size, and an optional callback changes the parameter sets for it. CTU addresses come in
 * raster order and in tile-scan order; slices start at tile-scan addresses, while CTUs are fetched
 * by raster address, so the two must not be mixed when there are several tiles.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TLibCommon/CuTestPicture.h"

namespace
{
using vextest::CuTestPicture;

// Makes the callback for a tile layout from plain counts, which the PPS holds minus one. In an
// explicit layout the lists leave out the last column and row, which take what remains: widths {
// 2, 5 } on 10 CTUs give 2, 5 and 3.
CuTestPicture::Configure tiles(int columns, int rows, bool uniform, std::vector<int> widths = {},
                               std::vector<int> heights = {})
{
  // Captured by value, because the callback runs after this function has returned and its
  // parameters are gone.
  return [=](TComSPS&, TComPPS& pps) {
    pps.setTilesEnabledFlag(columns > 1 || rows > 1);
    pps.setNumTileColumnsMinus1(columns - 1);
    pps.setNumTileRowsMinus1(rows - 1);
    pps.setTileUniformSpacingFlag(uniform);
    pps.setTileColumnWidth(widths);
    pps.setTileRowHeight(heights);
  };
}

// Entry ts of the result is the raster address of the CTU that comes at place ts in tile scan.
std::vector<uint32_t> tileScanOrder(const TComPicSym& sym)
{
  std::vector<uint32_t> order;
  for (uint32_t ts = 0; ts < sym.getNumberOfCtusInFrame(); ts++)
  {
    order.push_back(sym.getCtuTsToRsAddrMap(ts));
  }
  return order;
}

TEST(TComPicSymSizes, CtuCountsRoundUp)
{
  struct Case
  {
    int width, height;
    uint32_t ctu;
    uint32_t columns, rows;
  };
  // Partly filled CTUs count as whole ones: 200 / 64 gives 4 columns and 100 / 64 gives 2 rows.
  const Case cases[] = { { 64, 64, 64, 1, 1 }, { 200, 100, 64, 4, 2 }, { 48, 16, 16, 3, 1 }, { 129, 65, 32, 5, 3 } };
  for (const Case& c : cases)
  {
    CuTestPicture p(c.width, c.height, c.ctu);
    const TComPicSym& sym = *p.pic.getPicSym();
    EXPECT_EQ(sym.getFrameWidthInCtus(), c.columns) << c.width;
    EXPECT_EQ(sym.getFrameHeightInCtus(), c.rows) << c.height;
    EXPECT_EQ(sym.getNumberOfCtusInFrame(), c.columns * c.rows);
    // Partitions are units of 4 x 4 samples, so a CTU of 64 has 16 * 16 = 256 and one of 16 has
    // 16.
    EXPECT_EQ(sym.getNumPartitionsInCtu(), (c.ctu / 4) * (c.ctu / 4));
    EXPECT_EQ(sym.getNumPartInCtuWidth(), c.ctu / 4);
    EXPECT_EQ(sym.getMinCUWidth(), 4u);
  }
}

TEST(TComPicSymTiles, OneTileMapsAreTheIdentity)
{
  // 5 x 3 CTUs, so the valid addresses are 0 to 14.
  CuTestPicture p(80, 48, 16);
  const TComPicSym& sym = *p.pic.getPicSym();
  EXPECT_EQ(sym.getNumTiles(), 1u);
  for (uint32_t a = 0; a < sym.getNumberOfCtusInFrame(); a++)
  {
    EXPECT_EQ(sym.getCtuTsToRsAddrMap(a), a);
    EXPECT_EQ(sym.getCtuRsToTsAddrMap(a), a);
    EXPECT_EQ(sym.getTileIdxMap(a), 0u);
  }
  EXPECT_EQ(sym.getCtuTsToRsAddrMap(15), 15u);
  EXPECT_EQ(sym.getCtuRsToTsAddrMap(99), 15u);  // the CTU count answers any address past the end
  // The step after the last CTU gives the CTU count, 15, and both maps above accept that value as
  // an end address.
  EXPECT_EQ(sym.getNextCtuInTileScan(14), 15u);
}

TEST(TComPicSymTiles, UniformColumnsAndRows)
{
  CuTestPicture p(160, 64, 16, CHROMA_420, I_SLICE, 30, tiles(3, 2, true));  // 10 x 4 CTUs
  const TComPicSym& sym = *p.pic.getPicSym();
  ASSERT_EQ(sym.getNumTiles(), 6u);
  // Uniform columns end at 10 * (j + 1) / 3 rounded down, that is at 3, 6 and 10, so the spare CTU
  // goes to the last tile. The right edges are inclusive positions.
  const uint32_t widths[3] = { 3, 3, 4 };
  const uint32_t rights[3] = { 2, 5, 9 };
  for (uint32_t j = 0; j < 3; j++)
  {
    EXPECT_EQ(sym.getTComTile(j)->getTileWidthInCtus(), widths[j]);
    EXPECT_EQ(sym.getTComTile(j)->getRightEdgePosInCtus(), rights[j]);
    // Tiles are numbered row by row, so 3 + j is the tile below tile j. Its bottom edge is the
    // last CTU row, 3.
    EXPECT_EQ(sym.getTComTile(3 + j)->getTileHeightInCtus(), 2u);
    EXPECT_EQ(sym.getTComTile(3 + j)->getBottomEdgePosInCtus(), 3u);
  }
  // Tile 4 is the middle one of the second tile row, which starts in CTU row 2 and column 3.
  EXPECT_EQ(sym.getTComTile(4)->getFirstCtuRsAddr(), 2 * 10 + 3u);
  // The tile index is looked up by raster address: CTU 29 is in row 2, column 9.
  EXPECT_EQ(sym.getTileIdxMap(2 * 10 + 9), 5u);
  EXPECT_EQ(sym.getTileIdxMap(1 * 10 + 3), 1u);
  // Tile scan: tile 0 row by row, then tile 1, ...
  const std::vector<uint32_t> order = tileScanOrder(sym);
  // The first 17 entries cover tiles 0 and 1, then the four-CTU row of tile 2 and the step to its
  // second row at 16.
  const std::vector<uint32_t> start = { 0, 1, 2, 10, 11, 12, 3, 4, 5, 13, 14, 15, 6, 7, 8, 9, 16 };
  EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.begin() + 17), start);
  EXPECT_EQ(order.back(), 39u);
  for (uint32_t ts = 0; ts < 40; ts++)
  {
    // Going from tile scan to raster and back must return to the start, so the two maps are
    // inverse to each other.
    EXPECT_EQ(sym.getCtuRsToTsAddrMap(order[ts]), ts);
  }
  EXPECT_EQ(sym.getNextCtuInTileScan(39), 40u);
  EXPECT_EQ(sym.getNextCtuInTileScan(12), 3u);   // last CTU of tile 0 -> first CTU of tile 1
  EXPECT_EQ(sym.getNextCtuInTileScan(2), 10u);   // end of a tile row -> next row of the tile
}

TEST(TComPicSymTiles, ExplicitColumnsAndRows)
{
  CuTestPicture p(160, 64, 16, CHROMA_420, I_SLICE, 30, tiles(3, 2, false, { 2, 5 }, { 1 }));
  const TComPicSym& sym = *p.pic.getPicSym();
  EXPECT_EQ(sym.getTComTile(0)->getTileWidthInCtus(), 2u);
  EXPECT_EQ(sym.getTComTile(1)->getTileWidthInCtus(), 5u);
  EXPECT_EQ(sym.getTComTile(2)->getTileWidthInCtus(), 3u);
  EXPECT_EQ(sym.getTComTile(0)->getTileHeightInCtus(), 1u);
  EXPECT_EQ(sym.getTComTile(5)->getTileHeightInCtus(), 3u);
  // Tile 5 begins after the columns of 2 and 5 CTUs in the second CTU row: 10 + 7 = 17.
  EXPECT_EQ(sym.getTComTile(5)->getFirstCtuRsAddr(), 17u);
  EXPECT_EQ(sym.getTileIdxMap(39), 5u);
  EXPECT_EQ(sym.getTileIdxMap(16), 4u);
  EXPECT_EQ(tileScanOrder(sym)[7], 7u);    // tiles 0..2 of the first row hold one CTU row each
  EXPECT_EQ(tileScanOrder(sym)[10], 10u);  // tile 3 starts the second row
  // Tile 3 is two CTUs wide, so after 10 and 11 its scan drops to the next row at 20.
  EXPECT_EQ(tileScanOrder(sym)[12], 20u);
}

// Impossible layouts are refused with the check that names the bound.
TEST(TComPicSymTilesDeathTest, TooSmallOrTooManyTilesEndTheProgram)
{
  // Building the picture is enough to run the layout check, since the tile sizes are worked out
  // during construction.
  auto build = [](CuTestPicture::Configure configure) {
    CuTestPicture p(160, 64, 16, CHROMA_420, I_SLICE, 30, configure);
  };
  // 6 + 5 is already more than the 10 CTU columns, so nothing is left for the last tile.
  EXPECT_EXIT(build(tiles(3, 1, false, { 6, 5 })), testing::ExitedWithCode(1), "getTileWidthInCtus\\(\\) >= minWidth");
  // Eleven columns on 10 CTUs, like five rows on 4 in the next line, leave at least one tile
  // without a CTU.
  EXPECT_EXIT(build(tiles(11, 1, true)), testing::ExitedWithCode(1), "getTileWidthInCtus\\(\\) >= minWidth");
  EXPECT_EXIT(build(tiles(1, 5, true)), testing::ExitedWithCode(1), "getTileHeightInCtus\\(\\) >= minHeight");
  // Main profile: tiles at least 256 samples wide.
  auto mainProfile = [](TComSPS& sps, TComPPS& pps) {
    // The same three columns pass in the uniform test above, where no profile is set. Here they
    // are 48 or 64 samples wide, far below 256.
    tiles(3, 1, true)(sps, pps);
    sps.getPTL()->getGeneralPTL()->setProfileIdc(Profile::MAIN);
  };
  EXPECT_EXIT(build(mainProfile), testing::ExitedWithCode(1), "getTileWidthInCtus\\(\\) >= minWidth");
}

// 3 x 3 CTUs; CTUs from tile-scan address 4 on form a second slice.
class TComPicSymAvailability : public testing::Test
{
protected:
  // May be called again within a test. The former picture is then destroyed, so pointers into it
  // must not be kept.
  void build(bool firstCrossesSlices, bool secondCrossesSlices, const CuTestPicture::Configure& configure = {})
  {
    p.reset(new CuTestPicture(48, 48, 16, CHROMA_420, I_SLICE, 30, configure));
    p->slice()->setLFCrossSliceBoundaryFlag(firstCrossesSlices);
    // A new slice starts as a copy of the one before it, so its start address and filter flag are
    // set afterwards.
    TComSlice* second = p->pic.addNewSlice();
    second->setSliceCurStartCtuTsAddr(4);
    second->setLFCrossSliceBoundaryFlag(secondCrossesSlices);
    for (uint32_t addr = 0; addr < 9; addr++)
    {
      // The slice index has to be switched before startCtu, which ties the CTU to the slice that
      // is current at that moment.
      p->pic.setCurrSliceIdx(addr < 4 ? 0 : 1);
      p->ctu(addr)->startCtu(&p->pic, addr);
    }
  }
  // left, right, above, below, above-left, above-right, below-left, below-right
  std::vector<bool> availability(uint32_t addr)
  {
    // The call writes its answers through bool references. The elements of a std::vector<bool> are
    // not real bools and cannot be bound to them, hence the array and the copy.
    bool f[8];
    p->pic.getPicSym()->getNeighbourCtuAvailability(addr, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
    return std::vector<bool>(f, f + 8);
  }
  std::unique_ptr<CuTestPicture> p;
};

TEST_F(TComPicSymAvailability, PictureBordersWhenSliceBordersAreOpen)
{
  build(true, true);
  // CTU 0 is the top left corner of the 3 x 3 grid, leaving right, below and below-right. CTU 2 is
  // the top right corner, with left, below and below-left.
  EXPECT_EQ(availability(0), std::vector<bool>({ false, true, false, true, false, false, false, true }));
  EXPECT_EQ(availability(2), std::vector<bool>({ true, false, false, true, false, false, true, false }));
}

TEST_F(TComPicSymAvailability, AcrossTheSliceBorderTheOwningSliceDecides)
{
  // The above-right of CTU 4 is in the earlier slice, the below-left of CTU 2 in the
  // later one: both follow the later slice's flag.
  build(false, true);
  std::vector<bool> c4 = availability(4);
  EXPECT_TRUE(c4[0]);  // left: CTU 4's own slice allows it
  EXPECT_TRUE(c4[2]);
  EXPECT_TRUE(c4[5]);
  std::vector<bool> c2 = availability(2);
  EXPECT_TRUE(c2[6]);
  EXPECT_TRUE(c2[0]);  // CTU 1, same slice
  std::vector<bool> c3 = availability(3);
  // CTU 3 is the last one of the first slice, whose flag is off. Its right neighbour CTU 4 belongs
  // to the later slice, and that slice's flag counts.
  EXPECT_TRUE(c3[1]);   // right: the neighbour's slice allows it
  EXPECT_TRUE(c3[3]);

  // With the flags swapped, the same borders are closed from both sides, although the first slice
  // would allow crossing them.
  build(true, false);
  c4 = availability(4);
  EXPECT_FALSE(c4[0]);
  EXPECT_FALSE(c4[2]);
  EXPECT_FALSE(c4[4]);
  EXPECT_FALSE(c4[5]);
  EXPECT_TRUE(c4[1]);   // CTU 5 is in the same slice
  // The below-left neighbour of CTU 2 is CTU 4, in the closed later slice.
  EXPECT_FALSE(availability(2)[6]);
  EXPECT_FALSE(availability(3)[1]);
  EXPECT_TRUE(availability(3)[2]);  // CTU 0, same slice
}

TEST_F(TComPicSymAvailability, TileBordersWhenFilteringAcrossTilesIsOff)
{
  // Both slices are open here, so a neighbour can be refused only for its tile. The first tile is
  // one CTU column wide, which puts CTU 4 at the left border of tile 1.
  build(true, true, [](TComSPS& sps, TComPPS& pps) {
    tiles(2, 1, false, { 1 })(sps, pps);
    pps.setLoopFilterAcrossTilesEnabledFlag(false);
  });
  const std::vector<bool> c4 = availability(4);
  EXPECT_FALSE(c4[0]);  // CTU 3 is in tile 0
  EXPECT_FALSE(c4[4]);
  // CTU 5 to the right and CTU 1 above are in the same tile as CTU 4.
  EXPECT_TRUE(c4[1]);
  EXPECT_TRUE(c4[2]);
}

// A reference at POC 4 whose motion points at POC 2 is projected onto the picture at
// POC 8: the vectors double and move the unit's centre by the rounded vector.
TEST(TComPicSymProjection, ReferenceMotionLandsWhereItPoints)
{
  CuTestPicture ref(64, 32, 32, CHROMA_420, P_SLICE);
  ref.slice()->setPOC(4);
  ref.slice()->setNumRefIdx(REF_PIC_LIST_0, 1);
  ref.slice()->setRefPOC(2, REF_PIC_LIST_0, 0);
  ref.startAll();
  CuMotionField* field = ref.ctu(0)->getCUMvField(REF_PIC_LIST_0);
  // The CTU of 32 has 8 units of 4 samples per row, so position (16, 16) is row 4, column 4 in
  // raster order; motion is stored in z-scan order.
  const uint32_t unitAt16x16 = g_auiRasterToZscan[4 * 8 + 4];
  field->setMv(unitAt16x16, MotionVector(-16, 8));  // scaled to (-32, 16) for twice the distance
  field->setRefIdx(unitAt16x16, 0);
  const uint32_t unitAt0x0 = 0;
  // Doubled to (128, 0), it moves the unit's centre to 2 - ((128 + 8) >> 4) = -6, so it must not
  // be stored.
  field->setMv(unitAt0x0, MotionVector(64, 0));  // lands left of the picture
  field->setRefIdx(unitAt0x0, 0);

  CuTestPicture cur(64, 32, 32, CHROMA_420, P_SLICE);
  cur.slice()->setPOC(8);
  cur.slice()->setNumRefIdx(REF_PIC_LIST_0, 1);
  cur.slice()->setRefPic(&ref.pic, REF_PIC_LIST_0, 0);
  // The distance from POC 8 to 4 is twice that from 4 to 2, which gives the factor of two for the
  // vectors.
  cur.slice()->setRefPOC(4, REF_PIC_LIST_0, 0);
  cur.startAll();
  // Plants an old entry where no vector lands, to show that the fields are emptied before the new
  // motion is written.
  cur.ctu(1)->getProjectedMvField(REF_PIC_LIST_0)->setRefIdx(3, 1);  // cleared by the projection
  cur.pic.getPicSym()->projectRefMotionFields();

  // Target: (16 + 2 - ((-32 + 8) >> 4), 16 + 2 - ((16 + 8) >> 4)) = (20, 17): unit (5, 4).
  const CuMotionField* projected = cur.ctu(0)->getProjectedMvField(REF_PIC_LIST_0);
  // The shift rounds down: -24 >> 4 is -2 and moves 18 to 20, while 24 >> 4 is 1 and moves 18 to
  // 17. Divided by the unit size of 4, that is column 5, row 4.
  const uint32_t target = g_auiRasterToZscan[4 * 8 + 5];
  EXPECT_EQ(projected->getRefIdx(target), 0);
  EXPECT_EQ(projected->getMv(target), MotionVector(-32, 16));
  // Counts the valid entries of list 0 over both CTUs. Exactly one may remain, so neither the
  // vector leaving the picture nor the planted entry has left a trace.
  int stored = 0;
  for (uint32_t addr = 0; addr < 2; addr++)
  {
    for (uint32_t z = 0; z < 64; z++)
    {
      stored += cur.ctu(addr)->getProjectedMvField(REF_PIC_LIST_0)->getRefIdx(z) >= 0 ? 1 : 0;
      EXPECT_EQ(cur.ctu(addr)->getProjectedMvField(REF_PIC_LIST_1)->getRefIdx(z), -1);
    }
  }
  EXPECT_EQ(stored, 1);
}

TEST(TComPicSymSlices, NewSlicesCopyTheHeaderAndPointAtTheCopies)
{
  CuTestPicture p(32, 32, 32);
  TComPicSym* sym = p.pic.getPicSym();
  TComSlice* first = sym->getSlice(0);
  EXPECT_EQ(first->getSPS(), &sym->getSPS());
  EXPECT_EQ(first->getPPS(), &sym->getPPS());
  // The picture works on its own copy of the SPS, so a test that changes p.sps later has to create
  // the picture again for it to count.
  EXPECT_NE(first->getSPS(), &p.sps);
  // Sets a QP that the second slice can have only by copying this header.
  first->setSliceQp(41);
  TComSlice* second = sym->addNewSlice();
  EXPECT_EQ(second->getSliceQp(), 41);
  EXPECT_EQ(second->getSPS(), &sym->getSPS());
  EXPECT_EQ(sym->getNumAllocatedSlice(), 2u);
  // The slice pointers taken above are no longer valid after this call.
  sym->deleteAllSlices();
  EXPECT_EQ(sym->getNumAllocatedSlice(), 0u);
  EXPECT_EQ(sym->getNsCandidateIdx(), -1);
  // Reads the last entry of the CTU's table, so a table cleared only in part would be noticed.
  EXPECT_EQ(sym->getNsBlockDecisions(0)[NS_BLOCK_DECISIONS_PER_CTU - 1], 0);
  EXPECT_EQ(sym->getSAOCtuParams()[0][COMPONENT_Cr].typeIdc, -1);
}

// Everything a record keeps per partition and in its buffers, for comparing a record
// with a fresh one.
std::vector<int> recordState(TComDataCU* cu, uint32_t numParts, uint32_t ctuSamples)
{
  // Flattening the fields into one list of ints lets a single comparison cover a whole record.
  // Where a field exists per list or component, one or two of them stand for the rest.
  std::vector<int> state;
  for (uint32_t z = 0; z < numParts; z++)
  {
    state.insert(state.end(), { cu->getSkipFlag(z), cu->getPredictionMode(z), cu->getMergeIndex(z),
                                cu->getCbf(z, COMPONENT_Y), cu->getCbf(z, COMPONENT_Cr), cu->getAlfCtrlFlag(z),
                                cu->getMVPIdx(REF_PIC_LIST_0, z), cu->getMVPNum(REF_PIC_LIST_1, z),
                                cu->getCUMvField(REF_PIC_LIST_1)->getRefIdx(z),
                                cu->getCUMvField(REF_PIC_LIST_0)->getMv(z).getHor(),
                                cu->getMergeComplexCandidate(z).modelType[3] });
  }
  for (uint32_t i = 0; i < ctuSamples; i++)
  {
    state.insert(state.end(), { cu->getCoeff(COMPONENT_Y)[i], cu->getPCMSample(COMPONENT_Y)[i] });
  }
  // In 4:2:0 a chroma block has a quarter of the luma samples.
  for (uint32_t i = 0; i < ctuSamples / 4; i++)
  {
    state.insert(state.end(), { cu->getCoeff(COMPONENT_Cb)[i], cu->getArlCoeff(COMPONENT_Cr)[i] });
  }
  return state;
}

TEST(TComPicSymReuse, ASecondCreateStartsFreshRecordsInTheOldStorage)
{
  CuTestPicture p(128, 64, 64);
  // Created once with the same geometry and left alone, as the pattern for a fresh record.
  CuTestPicture fresh(128, 64, 64);
  TComPicSym* sym = p.pic.getPicSym();
  const uint32_t parts = sym->getNumPartitionsInCtu();
  const uint32_t samples = 64 * 64;
  // The addresses are remembered because equal ones after the second create prove that the storage
  // was kept and not allocated again.
  const TCoeff* keptCoeff = p.ctu(1)->getCoeff(COMPONENT_Y);
  const uint8_t* keptSkip = p.ctu(1)->getSkipFlag();
  // Dirties the records of both CTUs, including places late in a buffer or candidate, so that
  // values surviving the second create show up in the comparison.
  for (uint32_t addr = 0; addr < 2; addr++)
  {
    TComDataCU* cu = p.ctu(addr);
    std::fill_n(cu->getSkipFlag(), parts, 1);
    std::fill_n(cu->getMVPIdx(REF_PIC_LIST_0), parts, 1);
    std::fill_n(cu->getCoeff(COMPONENT_Y), samples, 7);
    std::fill_n(cu->getArlCoeff(COMPONENT_Cr), samples / 4, 5);
    cu->setAlfCtrlFlagRun(1, 0, parts);
    cu->getCUMvField(REF_PIC_LIST_1)->setRefIdx(3, 0);
    cu->getMergeComplexCandidates()[2].modelType[3] = 9;
    cu->setTotalCost(1.0);
  }

  p.pic.create(p.sps, p.pps, nullptr, nullptr);
  EXPECT_EQ(p.ctu(1)->getCoeff(COMPONENT_Y), keptCoeff);
  EXPECT_EQ(p.ctu(1)->getSkipFlag(), keptSkip);
  for (uint32_t addr = 0; addr < 2; addr++)
  {
    SCOPED_TRACE(addr);
    EXPECT_EQ(recordState(p.ctu(addr), parts, samples), recordState(fresh.ctu(addr), parts, samples));
    // The cost is not part of recordState and is checked by itself; a fresh record starts at the
    // largest double, so a real cost is lower.
    EXPECT_EQ(p.ctu(addr)->getTotalCost(), MAX_DOUBLE);
  }
  EXPECT_EQ(sym->getCtuCoefficientBuffer()[0], 0);

  // Other geometries: more CTUs than before, then smaller CTUs (no block fits).
  for (const auto& size : { std::pair<int, uint32_t>(192, 64), std::pair<int, uint32_t>(192, 32) })
  {
    p.sps.setPicWidthInLumaSamples(size.first);
    p.sps.setCTUSize(size.second);
    // The depth is chosen so that the smallest block stays 4 samples wide: 64 >> 4 and 32 >> 3 are
    // both 4.
    p.sps.setMaxTotalCUDepth(vextest::log2Of(size.second) - 2);
    // The unit maps are global tables for one CTU size, so they have to be rebuilt for the new
    // size before a picture is created with it.
    buildCtuUnitMaps(int(size.second), int(size.second), int(vextest::log2Of(size.second)) - 1);
    p.pic.create(p.sps, p.pps, nullptr, nullptr);
    CuTestPicture reference(size.first, 64, size.second);
    const uint32_t n = sym->getNumberOfCtusInFrame();
    // Stops on a mismatch, because the loop below would otherwise read CTUs that one of the
    // pictures lacks.
    ASSERT_EQ(n, reference.pic.getNumberOfCtusInFrame());
    for (uint32_t addr = 0; addr < n; addr++)
    {
      EXPECT_EQ(recordState(p.ctu(addr), sym->getNumPartitionsInCtu(), size.second * size.second),
                recordState(reference.ctu(addr), sym->getNumPartitionsInCtu(), size.second * size.second));
    }
  }
}
}  // namespace
