/*
 * Checks how TComPicYuv lays out its planes, finds CTU and partition addresses, copies samples and
 * fills the margins around the visible area. A small wrapper creates and destroys the picture, a
 * position-based pattern fills it, and the tests read samples through plane origin and stride,
 * with negative offsets reaching the margins. Tests that look for untouched samples zero the
 * planes first, because the pattern covers the visible area only.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRom.h"

namespace
{
// A created picture that destroys itself.
struct Picture
{
  TComPicYuv pic;
  // A ctu of 0 makes the whole picture one CTU; other values give square CTUs of that size.
  Picture(int w, int h, ChromaFormat fmt, uint32_t ctu = 0, uint32_t depth = 0, bool margin = false)
  {
    pic.create(w, h, fmt, ctu ? ctu : w, ctu ? ctu : h, depth, margin);
  }
  ~Picture() { pic.destroy(); }
};

// Fills every visible sample with a value derived from its position and component.
void fillPattern(TComPicYuv& pic)
{
  for (int c = 0; c < pic.getNumberValidComponents(); c++)
  {
    const ComponentID id = ComponentID(c);
    for (int y = 0; y < pic.getHeight(id); y++)
    {
      for (int x = 0; x < pic.getWidth(id); x++)
      {
        // The Cb sample at x = 2, y = 1 becomes 1000 + 37 + 2 = 1039. In a 40 x 24 plane the
        // largest offset is 23 * 37 + 39 = 890, so the components' value ranges stay apart and a
        // mixed-up plane shows.
        pic.getPlaneOrigin(id)[y * pic.getStride(id) + x] = Pel(c * 1000 + y * 37 + x);
      }
    }
  }
}

struct GeometryCase
{
  int width, height;
  ChromaFormat format;
  uint32_t ctu;
  bool margin;
  int lumaStride, chromaStride, chromaMarginX, chromaMarginY, chromaPlaneHeight;
};

TEST(TComPicYuvGeometry, StridesMarginsAndPlanes)
{
  // Without the extra margin luma has 16 samples on each side: 416 + 2 * 16 = 448. With it the
  // margin grows by the CTU size, 64 + 16 = 80. Chroma margins follow the subsampling of their own
  // direction, so 4:2:2 has 8 across but 16 down, and a plane height of 240 + 2 * 16 = 272.
  const GeometryCase cases[] = {
    { 416, 240, CHROMA_420, 0, false, 448, 224, 8, 8, 136 },
    { 416, 240, CHROMA_422, 0, false, 448, 224, 8, 16, 272 },
    { 416, 240, CHROMA_444, 0, false, 448, 448, 16, 16, 272 },
    { 416, 240, CHROMA_420, 64, true, 416 + 160, 288, 40, 40, 200 },
    { 320, 240, CHROMA_420, 128, true, 320 + 288, 304, 72, 72, 264 },
  };
  for (const GeometryCase& tc : cases)
  {
    SCOPED_TRACE(testing::Message() << tc.width << "x" << tc.height << " format " << tc.format << " ctu " << tc.ctu);
    Picture p(tc.width, tc.height, tc.format, tc.ctu, tc.ctu ? 4 : 0, tc.margin);
    EXPECT_EQ(p.pic.getStride(COMPONENT_Y), tc.lumaStride);
    EXPECT_EQ(p.pic.getStride(COMPONENT_Cb), tc.chromaStride);
    EXPECT_EQ(p.pic.getHorizontalMargin(COMPONENT_Cr), tc.chromaMarginX);
    EXPECT_EQ(p.pic.getVerticalMargin(COMPONENT_Cr), tc.chromaMarginY);
    EXPECT_EQ(p.pic.getPlaneHeightWithMargin(COMPONENT_Cb), tc.chromaPlaneHeight);
    for (int c = 0; c < 3; c++)
    {
      const ComponentID id = ComponentID(c);
      // Alignment is checked at the buffer start, which is the top-left margin corner, not at the
      // first visible sample.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p.pic.getPlaneBuffer(id)) % 32, 0u);
      EXPECT_EQ(p.pic.getPlaneOrigin(id), p.pic.getPlaneBuffer(id) + p.pic.getStride(id) * p.pic.getVerticalMargin(id) +
                                            p.pic.getHorizontalMargin(id));
    }
  }
}

TEST(TComPicYuvGeometry, MonochromeHasOnlyLuma)
{
  Picture p(64, 32, CHROMA_400);
  EXPECT_EQ(p.pic.getNumberValidComponents(), 1);
  EXPECT_NE(p.pic.getPlaneBuffer(COMPONENT_Y), nullptr);
  EXPECT_EQ(p.pic.getPlaneBuffer(COMPONENT_Cb), nullptr);
  EXPECT_EQ(p.pic.getPlaneOrigin(COMPONENT_Cr), nullptr);
  fillPattern(p.pic);
  p.pic.padBorders();
  Picture q(64, 32, CHROMA_400);
  // q is not padded itself; the true flag asks for the margins to be copied as well.
  p.pic.copyTo(&q.pic, MAX_NUM_COMPONENT, true);
  EXPECT_EQ(q.pic.getPlaneOrigin(COMPONENT_Y)[-1], p.pic.getPlaneOrigin(COMPONENT_Y)[0]);
  q.pic.clearPlanes();
  // Element 0 of the buffer lies in the margin, so clearing has to reach beyond the visible
  // samples.
  EXPECT_EQ(q.pic.getPlaneBuffer(COMPONENT_Y)[0], 0);
}

TEST(TComPicYuvAddressing, CtuAndPartitionOffsets)
{
  // 200 x 72 with 64 x 64 CTUs: 4 x 2 CTUs, the last column and row partly outside.
  buildCtuUnitMaps(64, 64, 5);
  Picture p(200, 72, CHROMA_420, 64, 4, true);
  const int lumaStride = p.pic.getStride(COMPONENT_Y);
  const int chromaStride = p.pic.getStride(COMPONENT_Cb);
  Pel* lumaOrigin = p.pic.getPlaneOrigin(COMPONENT_Y);
  Pel* chromaOrigin = p.pic.getPlaneOrigin(COMPONENT_Cb);

  EXPECT_EQ(p.pic.getSampleAddr(COMPONENT_Y, 0, 0), lumaOrigin);
  EXPECT_EQ(p.pic.getSampleAddr(COMPONENT_Y, 3, 0), lumaOrigin + 192);
  // CTUs count in raster order, four to a row, so CTU 7 is row 1, column 3: 64 rows down and 3 *
  // 64 = 192 samples across.
  EXPECT_EQ(p.pic.getSampleAddr(COMPONENT_Y, 7, 0), lumaOrigin + 64 * lumaStride + 192);
  // z-order 3 is the unit at (4, 4); the partition grid is 16 x 16 units of 4 luma samples.
  EXPECT_EQ(p.pic.getSampleAddr(COMPONENT_Y, 5, 3), lumaOrigin + 64 * lumaStride + 64 + 4 * lumaStride + 4);
  EXPECT_EQ(p.pic.getSampleAddr(COMPONENT_Cb, 5, 3), chromaOrigin + 32 * chromaStride + 32 + 2 * chromaStride + 2);
  // Half resolution: CTU offsets halved term by term, full-resolution partition offsets.
  EXPECT_EQ(p.pic.getHalfResSampleAddr(COMPONENT_Y, 5, 3), lumaOrigin + (64 * lumaStride) / 2 + 32 + 4 * lumaStride + 4);
}

TEST(TComPicYuvCopy, VisibleAndWithMargins)
{
  const ChromaFormat formats[] = { CHROMA_400, CHROMA_420, CHROMA_422, CHROMA_444 };
  for (ChromaFormat fmt : formats)
  {
    SCOPED_TRACE(testing::Message() << "format " << fmt);
    Picture src(40, 24, fmt);
    Picture dst(40, 24, fmt);
    // Gives the margins a known 0 for the check after the copy.
    dst.pic.clearPlanes();
    fillPattern(src.pic);
    src.pic.copyTo(&dst.pic, MAX_NUM_COMPONENT, false);
    for (int c = 0; c < src.pic.getNumberValidComponents(); c++)
    {
      const ComponentID id = ComponentID(c);
      for (int y = 0; y < src.pic.getHeight(id); y++)
      {
        for (int x = 0; x < src.pic.getWidth(id); x++)
        {
          ASSERT_EQ(dst.pic.getPlaneOrigin(id)[y * dst.pic.getStride(id) + x],
                    src.pic.getPlaneOrigin(id)[y * src.pic.getStride(id) + x]);
        }
      }
      // Visible copies leave the margins alone.
      EXPECT_EQ(dst.pic.getPlaneOrigin(id)[-1], 0);
    }
  }

  // A single component copy touches only that plane.
  Picture src(16, 16, CHROMA_420);
  Picture dst(16, 16, CHROMA_420);
  fillPattern(src.pic);
  dst.pic.clearPlanes();
  src.pic.copyTo(&dst.pic, COMPONENT_Cr, false);
  // Index 1 is read because the pattern's luma value at index 0 is 0, the same as a cleared
  // sample.
  EXPECT_EQ(dst.pic.getPlaneOrigin(COMPONENT_Cr)[1], src.pic.getPlaneOrigin(COMPONENT_Cr)[1]);
  EXPECT_EQ(dst.pic.getPlaneOrigin(COMPONENT_Y)[1], 0);
  EXPECT_EQ(dst.pic.getPlaneOrigin(COMPONENT_Cb)[1], 0);
}

TEST(TComPicYuvBorders, ReplicatesEdgesOnceAndHonoursOverride)
{
  Picture p(24, 16, CHROMA_420);
  fillPattern(p.pic);
  p.pic.padBorders();
  EXPECT_TRUE(p.pic.isBorderExtended());
  for (int c = 0; c < 3; c++)
  {
    const ComponentID id = ComponentID(c);
    const Pel* o = p.pic.getPlaneOrigin(id);
    const int s = p.pic.getStride(id);
    const int w = p.pic.getWidth(id), h = p.pic.getHeight(id);
    const int mx = p.pic.getHorizontalMargin(id), my = p.pic.getVerticalMargin(id);
    // The outermost margin sample of row 3 must repeat that row's edge sample.
    EXPECT_EQ(o[3 * s - mx], o[3 * s]);
    EXPECT_EQ(o[3 * s + w - 1 + mx], o[3 * s + w - 1]);
    EXPECT_EQ(o[-my * s - mx], o[0]);                               // top-left corner
    EXPECT_EQ(o[(h - 1 + my) * s + w - 1 + mx], o[(h - 1) * s + w - 1]);  // bottom-right corner
    EXPECT_EQ(o[-1 * s + 5], o[5]);
    EXPECT_EQ(o[h * s + 5], o[(h - 1) * s + 5]);
  }

  // Already extended: nothing changes.
  Pel* luma = p.pic.getPlaneOrigin(COMPONENT_Y);
  // A second extension would copy 999 into the margin, so the old value there shows that the set
  // flag makes padBorders skip its work.
  luma[0] = 999;
  p.pic.padBorders();
  EXPECT_NE(luma[-1], 999);

  // After clearing the flag, an override of 4 extends every plane by exactly 4 samples.
  Picture q(24, 16, CHROMA_420);
  q.pic.clearPlanes();
  fillPattern(q.pic);
  q.pic.padBorders(4);
  for (int c = 0; c < 3; c++)
  {
    const ComponentID id = ComponentID(c);
    const Pel* o = q.pic.getPlaneOrigin(id);
    const int s = q.pic.getStride(id);
    // The override is not scaled for 4:2:0: chroma also gets 4 samples, and the fifth keeps its
    // cleared 0.
    EXPECT_EQ(o[-4], o[0]);
    EXPECT_EQ(o[-5], 0);
    EXPECT_EQ(o[-4 * s - 4], o[0]);
    EXPECT_EQ(o[-5 * s], 0);
  }
}

TEST(TComPicYuvBorders, MidValueFillsSideAndTopMarginsOfLumaOnly)
{
  Picture p(16, 8, CHROMA_420);
  p.pic.clearPlanes();
  p.pic.fillLumaMarginWithMidValue(10);
  const Pel* o = p.pic.getPlaneOrigin(COMPONENT_Y);
  const int s = p.pic.getStride(COMPONENT_Y);
  // The mid value at 10 bits is 1 << 9 = 512.
  EXPECT_EQ(o[-16], 512);
  // Last visible row, outermost right sample: 16 visible columns, then margin offset 15.
  EXPECT_EQ(o[7 * s + 16 + 15], 512);
  EXPECT_EQ(p.pic.getPlaneBuffer(COMPONENT_Y)[0], 512);
  EXPECT_EQ(o[-s + 3], 512);
  EXPECT_EQ(o[0], 0);
  EXPECT_EQ(o[8 * s], 0);  // rows below the picture stay
  EXPECT_EQ(p.pic.getPlaneBuffer(COMPONENT_Cb)[0], 0);
  // This fill does not count as border extension, so a later padBorders is not skipped.
  EXPECT_FALSE(p.pic.isBorderExtended());
}
}  // namespace
