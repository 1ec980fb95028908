// Block buffer: partition geometry in every chroma format, picture load and store, the
// copies, and the sample arithmetic on known values.

#include <gtest/gtest.h>

#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComYuv.h"
#include "common/ClipParamScope.h"
#include "common/YuvTestSupport.h"

namespace
{
using Buffer = vextest::ScopedYuv;

// For x below 37 the values within a plane are all different, so a copy shifted by one sample or
// one row shows up. In a 16 x 16 plane the largest is 37 * 15 + 15 = 570, which keeps the three
// components apart as well.
int pattern(ComponentID c, int x, int y)
{
  return 1000 * int(c) + 37 * y + x;
}

// Position of a partition's top-left sample, from its address in the plane.
std::pair<int, int> positionOf(TComYuv& yuv, ComponentID c, uint32_t partIdx)
{
  // The quotient and remainder by the width give row and column only because rows follow each
  // other without padding. In a 16-wide plane, offset 64 gives 64 % 16 = 0 and 64 / 16 = 4, so the
  // position is (0, 4).
  const ptrdiff_t offset = yuv.getPartSampleAddr(c, partIdx) - yuv.getPlane(c);
  const int width = int(yuv.getWidth(c));
  return { int(offset % width), int(offset / width) };
}

using TComYuvTest = vextest::BlockBufferTest;

TEST_F(TComYuvTest, PartitionGeometryInEveryChromaFormat)
{
  struct Case
  {
    ChromaFormat format;
    uint32_t chromaWidth, chromaHeight;  // of a 16 x 16 buffer
    uint32_t partIdx;
    int lumaX, lumaY, chromaX, chromaY;
  };
  // Partitions are 4 x 4 luma units in z-order: the even bits of the index give the column, the
  // odd bits the row. Index 13 is binary 1101, so column 3 and row 2, luma (12, 8); 4:2:2 halves
  // only x, which gives chroma (6, 8).
  const Case cases[] = {
    { CHROMA_420, 8, 8, 1, 4, 0, 2, 0 },   { CHROMA_420, 8, 8, 2, 0, 4, 0, 2 },
    { CHROMA_420, 8, 8, 15, 12, 12, 6, 6 }, { CHROMA_422, 8, 16, 2, 0, 4, 0, 4 },
    { CHROMA_422, 8, 16, 13, 12, 8, 6, 8 }, { CHROMA_444, 16, 16, 7, 12, 4, 12, 4 },
    // 4:0:0 keeps 4:2:2-sized chroma planes that no operation uses.
    { CHROMA_400, 8, 16, 10, 0, 12, 0, 12 },
  };
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(::testing::Message() << "format " << tc.format << ", partition " << tc.partIdx);
    Buffer b(16, 16, tc.format);
    EXPECT_EQ(b->getWidth(COMPONENT_Cb), tc.chromaWidth);
    EXPECT_EQ(b->getHeight(COMPONENT_Cr), tc.chromaHeight);
    // The count of valid components, not the plane sizes, tells that 4:0:0 has no chroma to
    // process.
    EXPECT_EQ(b->getNumberValidComponents(), tc.format == CHROMA_400 ? 1 : 3);
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      // Aligned 256-bit loads and stores need a 32-byte boundary. The loop runs over all planes,
      // so it holds the unused chroma planes of 4:0:0 to the same rule.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(b->getPlane(ComponentID(c))) % 32, 0u);
    }
    EXPECT_EQ(b->getPartSampleAddr(COMPONENT_Y, 0), b->getPlane(COMPONENT_Y));
    EXPECT_EQ(positionOf(b.yuv, COMPONENT_Y, tc.partIdx), std::make_pair(tc.lumaX, tc.lumaY));
    EXPECT_EQ(positionOf(b.yuv, COMPONENT_Cr, tc.partIdx), std::make_pair(tc.chromaX, tc.chromaY));
  }
}

TEST_F(TComYuvTest, SplitPartitionsAreAddressedInRasterOrder)
{
  Buffer b420(32, 32, CHROMA_420);
  // The third argument is the size of one split block. Index 3 is column 1, row 1, so blocks of 16
  // put it at (16, 16).
  EXPECT_EQ(b420->getSplitPartSampleAddr(COMPONENT_Y, 3, 16), b420->getSampleAddrXY(COMPONENT_Y, 16, 16));
  EXPECT_EQ(b420->getSplitPartSampleAddr(COMPONENT_Cb, 2, 8), b420->getSampleAddrXY(COMPONENT_Cb, 0, 8));
  // 4:2:2 chroma blocks are twice as high as wide: the rows step by twice the width.
  Buffer b422(32, 32, CHROMA_422);
  // Index 2 is column 0, row 1, and one row of blocks is 2 * 8 = 16 samples high here, against 8
  // in the 4:2:0 case above.
  EXPECT_EQ(b422->getSplitPartSampleAddr(COMPONENT_Cb, 2, 8), b422->getSampleAddrXY(COMPONENT_Cb, 0, 16));
  EXPECT_EQ(b422->getSplitPartSampleAddr(COMPONENT_Cr, 3, 8), b422->getSampleAddrXY(COMPONENT_Cr, 8, 16));
}

TEST_F(TComYuvTest, PartitionOutsideTheBufferIsAnInvariantFailure)
{
  // An 8 x 8 buffer holds partitions 0 to 3. Index 4 is the first one outside: z-order puts it at
  // x = 8, y = 0, so the column check is the one that fails. EXPECT_DEBUG_DEATH expects the
  // failure in debug builds only, since assertions are absent with NDEBUG.
  Buffer b(8, 8, CHROMA_420);
  EXPECT_DEBUG_DEATH(b->getPartSampleAddr(COMPONENT_Y, 4), "blkX<getWidth");
}

// Gives the load and store tests a picture whose background of -1 cannot be mistaken for a stored
// sample, because pattern never yields a negative value.
class TComYuvPictureTest : public ::testing::Test
{
protected:
  // A 128 x 128 picture of 64 x 64 CTUs, all samples -1.
  void SetUp() override
  {
    buildCtuUnitMaps(64, 64, 5);
    pic.create(128, 128, CHROMA_420, 64, 64, 4, false);
    for (int c = 0; c < 3; c++)
    {
      const ComponentID id = ComponentID(c);
      for (int y = 0; y < pic.getHeight(id); y++)
      {
        // Filled row by row because the stride may be larger than the width; samples between the
        // rows are not touched.
        std::fill_n(pic.getPlaneOrigin(id) + y * pic.getStride(id), pic.getWidth(id), Pel(-1));
      }
    }
  }
  void TearDown() override { pic.destroy(); }

  // Coordinates are in the component's own samples, so callers halve them for the chroma of this
  // 4:2:0 picture.
  Pel picAt(ComponentID c, int x, int y) { return pic.getPlaneOrigin(c)[y * pic.getStride(c) + x]; }

  // The picture holds the 16 x 16 luma block at (bx, by) of the buffer at (px, py) (and
  // chroma at half), and -1 around it.
  void expectStored(Buffer& b, int bx, int by, int px, int py)
  {
    for (int c = 0; c < 3; c++)
    {
      const ComponentID id = ComponentID(c);
      const int s = c == 0 ? 0 : 1;
      const int size = 16 >> s;
      // The window reaches one sample beyond the block on each side, clamped to the picture, to
      // catch writes just outside it. For luma at (96, 0) it covers rows 0 to 16 and columns 95 to
      // 112.
      for (int y = std::max(0, (py >> s) - 1); y <= std::min(pic.getHeight(id) - 1, (py >> s) + size); y++)
      {
        for (int x = std::max(0, (px >> s) - 1); x <= std::min(pic.getWidth(id) - 1, (px >> s) + size); x++)
        {
          const bool inside = x >= (px >> s) && x < (px >> s) + size && y >= (py >> s) && y < (py >> s) + size;
          // Picture coordinates are turned back into buffer coordinates by taking off the block's
          // picture position and adding its buffer position: with bx = 16 and px = 96, picture
          // column 97 compares with buffer column 17.
          const int expected = inside ? b.at(id, (bx >> s) + x - (px >> s), (by >> s) + y - (py >> s)) : -1;
          // A failed ASSERT leaves this helper at the first wrong sample, but the calling test
          // goes on.
          ASSERT_EQ(picAt(id, x, y), expected) << "component " << c << " at (" << x << ", " << y << ")";
        }
      }
    }
  }

  TComPicYuv pic;
};

TEST_F(TComYuvPictureTest, StoreWritesTheSplitPartitionAtTheCu)
{
  Buffer b(32, 32, CHROMA_420);
  b.fill(pattern);
  // CTU 1 is at (64, 0); z-order index 64 is its top-right 32 x 32 quadrant; block 3 of
  // the buffer split at depth 1 is its bottom-right 16 x 16 block.
  b->storeToPicture(&pic, 1, 64, 1, 3, false);
  // The partition index selects only the source block. The destination is the CTU's 64 plus the
  // quadrant's 32, with no further 16 added for block 3.
  expectStored(b, 16, 16, 96, 0);
}

TEST_F(TComYuvPictureTest, HalfResolutionStoreHalvesOnlyTheCtuOffset)
{
  Buffer b(32, 32, CHROMA_420);
  b.fill(pattern);
  // CTU 3 at (64, 64) lands at (32, 32); the quadrant keeps its full offset (32, 0).
  b->storeToPicture(&pic, 3, 64, 1, 0, true);
  // Only the CTU part is halved: 64 / 2 + 32 = 64 across and 64 / 2 + 0 = 32 down.
  expectStored(b, 0, 0, 64, 32);
}

TEST_F(TComYuvPictureTest, LoadFillsTheWholeBufferFromTheCu)
{
  Buffer src(16, 16, CHROMA_420);
  src.fill(pattern);
  // Each 32 x 32 quadrant has 64 units of 4 x 4, so index 192 starts the last one and the block
  // lands at (32, 96). Depth 0 stores the whole buffer.
  src->storeToPicture(&pic, 2, 3 * 64, 0, 0, false);  // CTU 2 at (0, 64), bottom-right quadrant
  Buffer dst(16, 16, CHROMA_420);
  dst->loadFromPicture(&pic, 2, 3 * 64, false);
  // This shows that load reads back from where store wrote; the absolute positions are pinned by
  // the two store tests above.
  for (int c = 0; c < 3; c++)
  {
    const ComponentID id = ComponentID(c);
    for (uint32_t y = 0; y < dst->getHeight(id); y++)
    {
      for (uint32_t x = 0; x < dst->getWidth(id); x++)
      {
        ASSERT_EQ(dst.at(id, x, y), src.at(id, x, y));
      }
    }
  }
}

TEST_F(TComYuvTest, AverageOfTwoPredictions)
{
  struct Case
  {
    int bitDepth;
    int v0, v1;
    int clipMin, clipMax;
    int expected;
  };
  // The mean is rounded first and clipped afterwards: 400 and 403 give 401.5 and so 402, while 250
  // and 252 give 251, which the upper bound then lowers to 235.
  const Case cases[] = {
    { 8, 100, 100, 0, 255, 100 },     // (-1792 - 1792 + 64 + 16384) >> 7
    { 8, 100, 101, 0, 255, 101 },     // halves round up
    { 10, 400, 403, 0, 1023, 402 },
    { 12, 4095, 4095, 0, 4095, 4095 },
    { 8, 250, 252, 16, 235, 235 },    // the component's bounds, not 0 .. 255
    { 10, 3, 5, 64, 940, 64 },
  };
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(::testing::Message() << tc.bitDepth << " bits, " << tc.v0 << " and " << tc.v1);
    for (int c = 0; c < 3; c++)
    {
      // The bounds are global state and not an argument of the average, so they have to be set
      // before the call and again for each case.
      g_ClipParam.setRange(ComponentID(c), tc.clipMin, tc.clipMax);
    }
    Buffer p0(8, 8, CHROMA_420), p1(8, 8, CHROMA_420), dst(8, 8, CHROMA_420);
    p0.fill(vextest::toIntermediate(tc.v0, tc.bitDepth));
    p1.fill(vextest::toIntermediate(tc.v1, tc.bitDepth));
    // No expected value is negative, so -7 marks the samples that the average must leave alone.
    dst.fill(-7);
    const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { tc.bitDepth, tc.bitDepth };
    // Partition 1 of 4 x 4 luma: chroma blocks of width 2, on the two-sample path.
    dst->averageTwoPredictions(p0.get(), p1.get(), 1, 4, 4, bitDepths, false);
    for (int c = 0; c < 3; c++)
    {
      const ComponentID id = ComponentID(c);
      const int s = c == 0 ? 0 : 1;
      for (int y = 0; y < 8 >> s; y++)
      {
        for (int x = 0; x < 8 >> s; x++)
        {
          // Partition 1 starts at luma (4, 0), so it covers columns 4 to 7 of rows 0 to 3, and in
          // chroma columns 2 and 3 of rows 0 and 1.
          const bool inside = x >= (4 >> s) && y < (4 >> s);
          ASSERT_EQ(dst.at(id, x, y), inside ? tc.expected : -7) << "component " << c << " (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST_F(TComYuvTest, AverageSkipsLumaWhenAsked)
{
  Buffer p0(8, 8, CHROMA_444), p1(8, 8, CHROMA_444), dst(8, 8, CHROMA_444);
  p0.fill(vextest::toIntermediate(50, 8));
  p1.fill(vextest::toIntermediate(60, 8));
  dst.fill(-7);
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  dst->averageTwoPredictions(p0.get(), p1.get(), 0, 8, 8, bitDepths, true);
  // The last argument was true, so luma keeps its marker while both chroma planes get (50 + 60) /
  // 2 = 55.
  EXPECT_EQ(dst.at(COMPONENT_Y, 3, 3), -7);
  EXPECT_EQ(dst.at(COMPONENT_Cb, 3, 3), 55);
  EXPECT_EQ(dst.at(COMPONENT_Cr, 7, 7), 55);
}

TEST_F(TComYuvTest, OddWidthsEndTheProgram)
{
  Buffer p0(8, 8, CHROMA_420), p1(8, 8, CHROMA_420), dst(8, 8, CHROMA_420);
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  // Luma width 2 leaves chroma blocks of width 1.
  EXPECT_DEATH(dst->averageTwoPredictions(p0.get(), p1.get(), 0, 2, 4, bitDepths, false), "");
  // Here the luma width itself is odd. EXPECT_DEATH demands the exit in release builds too, and
  // runs the call in a child process, so the test itself carries on.
  EXPECT_DEATH(dst->averageLuma(p0.get(), p1.get(), 0, 3, 4), "");
}

TEST_F(TComYuvTest, AverageLumaRoundsHalvesUp)
{
  Buffer p0(8, 8, CHROMA_420), p1(8, 8, CHROMA_420), dst(8, 8, CHROMA_420);
  // The two halves give means of 3.5 and -3.5. Halves go towards plus infinity, not away from
  // zero: (7 + 1) >> 1 = 4, but (-7 + 1) >> 1 = -3.
  p0.fill([](ComponentID, int x, int) { return x < 4 ? 3 : -3; });
  p1.fill([](ComponentID, int x, int) { return x < 4 ? 4 : -4; });
  dst.fill(0);
  dst->averageLuma(p0.get(), p1.get(), 0, 8, 8);
  EXPECT_EQ(dst.at(COMPONENT_Y, 0, 0), 4);
  EXPECT_EQ(dst.at(COMPONENT_Y, 7, 7), -3);
  EXPECT_EQ(dst.at(COMPONENT_Cb, 0, 0), 0);  // luma only
}

TEST_F(TComYuvTest, ResidualReconstructionAndExtrapolation)
{
  vextest::ClipParamScope scope;
  scope.setBitDepthRange(10);
  Buffer a(8, 8, CHROMA_420), b(8, 8, CHROMA_420), out(8, 8, CHROMA_420);
  // Columns 0 and 1 of each plane form a large-value region and the rest a small one, in chroma
  // too. The sum there is 1100, above the 10-bit maximum of 1023, and elsewhere 5 + 7 = 12.
  a.fill([](ComponentID, int x, int) { return x < 2 ? 1000 : 5; });
  b.fill([](ComponentID, int x, int) { return x < 2 ? 100 : 7; });

  out->addAndClip(a.get(), b.get(), 8, 8);
  EXPECT_EQ(out.at(COMPONENT_Y, 0, 0), 1023);
  EXPECT_EQ(out.at(COMPONENT_Cr, 3, 3), 12);

  // A residual is signed and is not clipped: 5 - 7 stays -2.
  out->computeResidual(a.get(), b.get(), 8, 8);
  EXPECT_EQ(out.at(COMPONENT_Y, 1, 7), 900);
  EXPECT_EQ(out.at(COMPONENT_Cb, 2, 0), -2);

  // Each of the 8 rows adds two differences of 900 and six of 2, which makes 14496 in total.
  EXPECT_EQ(a->sumAbsDiffLuma(b.get()), 8 * (2 * 900 + 6 * 2));

  // 2 * 1000 - 100 clipped, 2 * 500 - 7 within the bounds, and 2 * 20000 + 1000 in 16 bits.
  out.fill([](ComponentID, int x, int) { return x < 2 ? 1000 : 500; });
  // The buffer is both input and output, so it is refilled before each of the two calls.
  out->doubleAndSubtract(b.get(), 0, 8, 8, true);
  EXPECT_EQ(out.at(COMPONENT_Y, 0, 0), 1023);
  EXPECT_EQ(out.at(COMPONENT_Y, 4, 0), 993);
  out.fill(20000);
  b.fill(-1000);
  out->doubleAndSubtract(b.get(), 0, 8, 8, false);
  // Without clipping the result wraps in the signed 16-bit sample: 41000 becomes -24536.
  EXPECT_EQ(out.at(COMPONENT_Y, 5, 5), 41000 - 65536);
  EXPECT_EQ(out.at(COMPONENT_Cb, 1, 1), 41000 - 65536);
}

TEST_F(TComYuvTest, CopiesPlaceBlocksAndLeaveTheRest)
{
  g_ClipParam.setRange(COMPONENT_Y, 10, 2000);
  g_ClipParam.setRange(COMPONENT_Cb, 10, 2000);
  g_ClipParam.setRange(COMPONENT_Cr, 10, 2000);
  Buffer src(16, 16, CHROMA_420), dst(16, 16, CHROMA_420);
  src.fill(pattern);
  auto reset = [&] { dst.fill(-1); };
  // Checks the whole plane, so stray writes are caught as well. The rectangle is in the
  // component's own samples, and expected receives destination coordinates, which each lambda
  // below maps back to the source.
  auto expectBlock = [&](ComponentID c, int x0, int y0, int w, int h, const std::function<int(int, int)>& expected) {
    for (int y = 0; y < int(dst->getHeight(c)); y++)
    {
      for (int x = 0; x < int(dst->getWidth(c)); x++)
      {
        const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
        ASSERT_EQ(dst.at(c, x, y), inside ? expected(x, y) : -1) << "component " << c << " (" << x << ", " << y << ")";
      }
    }
  };

  // Partition 12 is the 8 x 8 luma block at (8, 8).
  reset();
  src->copyPartBlockTo(dst.get(), 12, 8, 4);
  expectBlock(COMPONENT_Y, 8, 8, 8, 4, [&](int x, int y) { return pattern(COMPONENT_Y, x, y); });
  expectBlock(COMPONENT_Cb, 4, 4, 4, 2, [&](int x, int y) { return pattern(COMPONENT_Cb, x, y); });

  reset();
  src->copyPartClippedTo(dst.get(), 12, 8, 8);
  // Cr starts at 2000 + 37 * 4 + 4 = 2152 in this block, so the upper bound cuts it to 2000. The
  // luma block starts at 304 and passes unchanged.
  expectBlock(COMPONENT_Cr, 4, 4, 4, 4, [&](int x, int y) { return std::min(2000, pattern(COMPONENT_Cr, x, y)); });
  expectBlock(COMPONENT_Y, 8, 8, 8, 8, [&](int x, int y) { return std::max(10, pattern(COMPONENT_Y, x, y)); });

  reset();
  // The rectangle lists width, height, x and y, in chroma samples that are not scaled again: 2 x 4
  // at (6, 1).
  src->copyComponentRectTo(COMPONENT_Cb, dst.get(), TComRectangle{ 2, 4, 6, 1 });
  expectBlock(COMPONENT_Cb, 6, 1, 2, 4, [&](int x, int y) { return pattern(COMPONENT_Cb, x, y); });

  reset();
  src->copyLumaPartIntoBordered(dst.get(), 3, 4, 4);  // partition 3 is at (4, 4)
  // The block lands at (1, 1), leaving one free row above it and one free column to its left;
  // hence the offset of 3 back to the source at (4, 4).
  expectBlock(COMPONENT_Y, 1, 1, 4, 4, [&](int x, int y) { return pattern(COMPONENT_Y, x + 3, y + 3); });

  reset();
  src->copyLumaWindowToPart(dst.get(), 1, 2, 3, 4, 8);  // window at (2, 3) to partition 1 at (4, 0)
  expectBlock(COMPONENT_Y, 4, 0, 4, 8, [&](int x, int y) { return pattern(COMPONENT_Y, x - 2, y + 3); });

  Buffer small(8, 8, CHROMA_420);
  small.fill([](ComponentID c, int x, int y) { return 3000 + pattern(c, x, y); });
  reset();
  small->copyIntoPart(dst.get(), 2);  // partition 2 is at (0, 4)
  // The values from 3000 up lie above the bound of 2000 and must arrive unchanged, which shows
  // that this copy does not clip.
  expectBlock(COMPONENT_Y, 0, 4, 8, 8, [&](int x, int y) { return 3000 + pattern(COMPONENT_Y, x, y - 4); });
  expectBlock(COMPONENT_Cb, 0, 2, 4, 4, [&](int x, int y) { return 3000 + pattern(COMPONENT_Cb, x, y - 2); });

  reset();
  small->copyClippedTo(dst.get());
  expectBlock(COMPONENT_Y, 0, 0, 8, 8, [](int, int) { return 2000; });

  // A buffer copied onto itself is left as it is.
  src->copyComponentPartBlockTo(COMPONENT_Y, src.get(), 5, 4, 4);
  src->copyComponentRectTo(COMPONENT_Cr, src.get(), TComRectangle{ 4, 4, 0, 0 });
  // Partition 5 starts at luma (12, 0), so this is the first sample of the block copied onto
  // itself.
  EXPECT_EQ(src.at(COMPONENT_Y, 12, 0), pattern(COMPONENT_Y, 12, 0));
  EXPECT_EQ(src.at(COMPONENT_Cr, 3, 3), pattern(COMPONENT_Cr, 3, 3));
}

TEST(TComYuvHelpers, RightShiftSigned)
{
  // The shift rounds down, so -9 gives -5 and not -4. A negative count shifts left instead: -3 by
  // -2 is -3 * 4 = -12.
  EXPECT_EQ(rightShiftSigned(-9, 1), -5);
  EXPECT_EQ(rightShiftSigned(9, 0), 9);
  EXPECT_EQ(rightShiftSigned(-3, -2), -12);
}
}  // namespace
