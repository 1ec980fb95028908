// Slice and slice-segment CTU ranges: CTU-, byte- and tile-limited modes, clipped to the
// starting tile and, with wavefronts, to the row a slice starts inside.

#include <gtest/gtest.h>

#include "TLibCommon/CuTestPicture.h"
#include "TLibEncoder/TEncSlice.h"

namespace
{
using vextest::CuTestPicture;

// 160 x 96 luma samples in 16 x 16 CTUs: 10 x 6 CTUs; with tiles, 2 x 2 uniform tiles of
// 5 x 3 CTUs (tile-scan addresses 0..14, 15..29, 30..44, 45..59).
CuTestPicture::Configure layout(bool tiles, bool wavefronts)
{
  return [=](TComSPS&, TComPPS& pps) {
    pps.setTilesEnabledFlag(tiles);
    pps.setNumTileColumnsMinus1(tiles ? 1 : 0);
    pps.setNumTileRowsMinus1(tiles ? 1 : 0);
    pps.setTileUniformSpacingFlag(true);
    pps.setEntropyCodingSyncEnabledFlag(wavefronts);
  };
}

TEST(TEncSliceRange, EveryModeWithTilesAndWavefronts)
{
  struct Case
  {
    bool tiles, wavefronts;
    int mode;
    uint32_t argument, start;
    uint32_t bound;
    bool reachedTile;
  };
  const Case cases[] = {
    // No tiles.
    { false, false, 1, 7, 0, 7, false },
    { false, false, 1, 7, 55, 60, false },            // capped at the picture's CTUs
    { false, false, 1, 0xFFFFFFFFu, 3, 60, false },   // no wrap-around of start + argument
    { false, true, 1, 25, 13, 20, false },            // starts inside row 1: ends with it
    { false, true, 1, 25, 10, 35, false },            // starts a row: no clip
    { false, true, 2, 1500, 13, 20, false },          // bytes: the same row rule
    { false, false, 2, 1500, 13, 60, false },
    { false, false, 0, 0, 13, 60, false },
    { false, false, 3, 1, 0, 60, false },             // the one tile
    // 2 x 2 tiles.
    { true, false, 3, 1, 0, 15, false },
    { true, false, 3, 2, 15, 45, false },
    { true, false, 3, 9, 30, 60, false },             // tiles past the last add nothing
    { true, false, 1, 4, 3, 7, false },
    { true, false, 1, 20, 3, 15, true },              // clipped to the starting tile
    { true, false, 2, 1500, 16, 30, true },
    { true, true, 1, 20, 17, 20, false },             // column 2 of 5 of tile 1: row end
    { true, true, 1, 20, 15, 30, true },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "tiles " << c.tiles << " wavefronts " << c.wavefronts << " mode " << c.mode
                                    << " argument " << c.argument << " start " << c.start);
    CuTestPicture p(160, 96, 16, CHROMA_420, I_SLICE, 30, layout(c.tiles, c.wavefronts));
    uint32_t bound = 0;
    bool reachedTile = !c.reachedTile;
    TEncSlice::ctuRangeForSliceMode(c.start, bound, reachedTile, &p.pic, c.mode, c.argument);
    EXPECT_EQ(bound, c.bound);
    EXPECT_EQ(reachedTile, c.reachedTile);
  }
}

TEST(TEncSliceRange, SegmentEndsWithinItsSlice)
{
  struct Case
  {
    uint32_t sliceStart, segmentStart;
    uint32_t sliceEnd, segmentEnd, start;
  };
  // Slices of 25 CTUs, segments of 10.
  const Case cases[] = {
    { 20, 20, 45, 30, 20 },
    { 20, 40, 45, 45, 40 },  // the segment stops at the slice end
    { 50, 50, 60, 60, 50 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "slice start " << c.sliceStart << " segment start " << c.segmentStart);
    CuTestPicture p(160, 96, 16, CHROMA_420, I_SLICE, 30, layout(false, false));
    TComSlice* slice = p.slice();
    slice->setSliceMode(1);
    slice->setSliceArgument(25);
    slice->setSliceSegmentMode(1);
    slice->setSliceSegmentArgument(10);
    slice->setSliceCurStartCtuTsAddr(c.sliceStart);
    slice->setSliceSegmentCurStartCtuTsAddr(c.segmentStart);
    TEncSlice coder;
    uint32_t start = 0;
    uint32_t bound = 0;
    coder.findSliceCtuRange(start, bound, &p.pic);
    EXPECT_EQ(slice->getSliceCurEndCtuTsAddr(), c.sliceEnd);
    EXPECT_EQ(slice->getSliceSegmentCurEndCtuTsAddr(), c.segmentEnd);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(bound, c.segmentEnd);
  }
}
}  // namespace
