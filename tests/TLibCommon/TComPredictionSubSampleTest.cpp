// Sub-sample reference pictures: every quarter-sample phase picture equals block
// interpolation of the reconstruction at that phase, inside the picture and at its
// edges, where both read the replicated border.

#include <vector>

#include <gtest/gtest.h>

#include "InterpolationTestHelpers.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPrediction.h"
#include "common/KernelHarness.h"

namespace
{
const int kNumPhases = PRED_NUM_SUB_SAMPLE_PHASES * PRED_NUM_SUB_SAMPLE_PHASES;

// A reconstruction with random samples and fifteen phase pictures of its geometry.
class PhasePictures
{
public:
  PhasePictures(int width, int height, ChromaFormat fmt, uint32_t ctuSize, int bitDepth, vextest::KernelRng& rng)
  {
    for (TComPicYuv& pic : m_pictures)
    {
      pic.create(width, height, fmt, ctuSize, ctuSize, 2, true);
      pic.clearPlanes();
    }
    for (int p = 0; p < kNumPhases; p++)
    {
      m_table[p] = &m_pictures[p];
    }
    Pel* rec = m_pictures[0].getPlaneOrigin(COMPONENT_Y);
    const int stride = m_pictures[0].getStride(COMPONENT_Y);
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        // Mostly random, with runs of the extremes under the filters' negative lobes.
        rec[y * stride + x] = Pel(rng.oneIn(3) ? ((x / 3 + y / 2) % 2) * vextest::maxSampleValue(bitDepth)
                                               : rng.uniform(0, vextest::maxSampleValue(bitDepth)));
      }
    }
  }
  ~PhasePictures()
  {
    for (TComPicYuv& pic : m_pictures)
    {
      pic.destroy();
    }
  }

  TComPicYuv* const* table() { return m_table; }
  TComPicYuv& operator[](int p) { return m_pictures[p]; }

private:
  TComPicYuv m_pictures[kNumPhases];
  TComPicYuv* m_table[kNumPhases];
};

// The luma block of the phase picture at (x0, y0) against block interpolation of the
// reconstruction at the vector (4j, 4i) in 1/16 sample.
::testing::AssertionResult phaseBlockMatches(TComPicYuv& rec, TComPicYuv& phase, int i, int j, int x0, int y0, int w,
                                             int h, int bitDepth)
{
  const int stride = rec.getStride(COMPONENT_Y);
  std::vector<Pel> expected(size_t(w) * h);
  vextest::interpolateBlock(COMPONENT_Y, rec.getChromaFormat(), rec.getPlaneOrigin(COMPONENT_Y) + y0 * stride + x0,
                            stride, expected.data(), w, w, h, 4 * j, 4 * i, false, bitDepth);
  const Pel* actual = phase.getPlaneOrigin(COMPONENT_Y) + y0 * stride + x0;
  for (int y = 0; y < h; y++)
  {
    for (int x = 0; x < w; x++)
    {
      if (actual[y * stride + x] != expected[size_t(y) * w + x])
      {
        return ::testing::AssertionFailure() << "phase (" << i << ", " << j << "), sample (" << x0 + x << ", "
                                             << y0 + y << "): " << actual[y * stride + x] << ", interpolated "
                                             << expected[size_t(y) * w + x];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(SubSamplePhasePicturesTest, EqualBlockInterpolationAtEveryPhase)
{
  vextest::ClipParamScope clipScope;
  vextest::KernelRng rng;
  struct Case
  {
    int width, height;
    ChromaFormat fmt;
    uint32_t ctuSize;
    int bitDepth;
    int clipMin, clipMax;  // luma clipping range
  };
  const Case cases[] = {
    { 40, 24, CHROMA_420, 16, 8, 0, 255 },
    { 36, 20, CHROMA_444, 16, 10, 0, 1023 },
    { 24, 16, CHROMA_400, 16, 10, 64, 940 },  // bounds narrower than the range
    { 20, 12, CHROMA_422, 32, 12, 0, 4095 },  // plain loops
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << ", format " << c.fmt << ", bit depth "
                                      << c.bitDepth);
    g_ClipParam.setRange(COMPONENT_Y, c.clipMin, c.clipMax);
    PhasePictures pics(c.width, c.height, c.fmt, c.ctuSize, c.bitDepth, rng);
    TComPrediction pred;
    pred.allocateWorkBuffers(c.fmt, c.bitDepth, true, c.width, c.height, c.ctuSize, c.ctuSize, 2);
    pred.buildSubSamplePhasePictures(pics.table(), c.bitDepth);

    // The reconstruction is untouched apart from its extended border.
    EXPECT_EQ(pics.table()[0], &pics[0]);
    for (int p = 0; p < kNumPhases; p++)
    {
      EXPECT_TRUE(pics[p].isBorderExtended()) << "phase picture " << p;
    }
    for (int i = 0; i < PRED_NUM_SUB_SAMPLE_PHASES; i++)
    {
      for (int j = 0; j < PRED_NUM_SUB_SAMPLE_PHASES; j++)
      {
        TComPicYuv& phase = pics[PRED_NUM_SUB_SAMPLE_PHASES * i + j];
        // The whole picture, then blocks at the corners that read the border.
        EXPECT_TRUE(phaseBlockMatches(pics[0], phase, i, j, 0, 0, c.width, c.height, c.bitDepth));
        EXPECT_TRUE(phaseBlockMatches(pics[0], phase, i, j, 0, 0, 4, 4, c.bitDepth));
        EXPECT_TRUE(phaseBlockMatches(pics[0], phase, i, j, c.width - 8, c.height - 4, 8, 4, c.bitDepth));
        // Beyond the edge the phase picture repeats its outermost samples.
        const Pel* org = phase.getPlaneOrigin(COMPONENT_Y);
        const int stride = phase.getStride(COMPONENT_Y);
        EXPECT_EQ(org[-3 * stride - 5], org[0]);
        EXPECT_EQ(org[(c.height + 2) * stride + c.width + 1], org[(c.height - 1) * stride + c.width - 1]);
      }
    }
  }
}

// A second picture through the same object: the work buffer is reused and the border
// flags, set by the first build, are cleared again, so the new content is extended.
TEST(SubSamplePhasePicturesTest, RebuildAfterTheReconstructionChanges)
{
  vextest::ClipParamScope clipScope;
  g_ClipParam.setRange(COMPONENT_Y, 0, 255);
  vextest::KernelRng rng;
  const int w = 32, h = 16;
  PhasePictures pics(w, h, CHROMA_420, 16, 8, rng);
  TComPrediction pred;
  pred.allocateWorkBuffers(CHROMA_420, 8, true, w, h, 16, 16, 2);
  pred.buildSubSamplePhasePictures(pics.table(), 8);

  Pel* rec = pics[0].getPlaneOrigin(COMPONENT_Y);
  const int stride = pics[0].getStride(COMPONENT_Y);
  for (int y = 0; y < h; y++)
  {
    for (int x = 0; x < w; x++)
    {
      rec[y * stride + x] = Pel(255 - rec[y * stride + x]);
    }
  }
  pred.allocateWorkBuffers(CHROMA_420, 8, true, w, h, 16, 16, 2);  // the decoder's next picture
  pred.buildSubSamplePhasePictures(pics.table(), 8);
  EXPECT_EQ(rec[-stride - 1], rec[0]);
  for (int p = 1; p < kNumPhases; p++)
  {
    EXPECT_TRUE(phaseBlockMatches(pics[0], pics[p], p / 4, p % 4, 0, 0, 4, 4, 8));
    EXPECT_TRUE(phaseBlockMatches(pics[0], pics[p], p / 4, p % 4, w - 4, h - 4, 4, 4, 8));
  }
}
}  // namespace

// A coded picture with the inter KLT on: its own phase table is filled from its
// reconstruction, entry (0, 0) being the reconstruction itself.
TEST(SubSamplePhasePicturesTest, CodedPictureFillsItsOwnPhaseTable)
{
  vextest::ClipParamScope clipScope;
  vextest::KernelRng rng;
  const int width = 48, height = 32, bitDepth = 10;
  g_ClipParam.setRange(COMPONENT_Y, 0, (1 << bitDepth) - 1);
  TComSPS sps;
  sps.setChromaFormatIdc(CHROMA_420);
  sps.setPicWidthInLumaSamples(width);
  sps.setPicHeightInLumaSamples(height);
  sps.setCTUSize(16);
  sps.setMaxTotalCUDepth(2);
  sps.setBitDepth(CHANNEL_TYPE_LUMA, bitDepth);
  sps.setBitDepth(CHANNEL_TYPE_CHROMA, bitDepth);
  sps.setUseInterKLT(1);
  TComPPS pps;
  TComPic pic;
  pic.create(sps, pps, nullptr, nullptr);
  TComPicYuv& rec = *pic.getPicYuvRec();
  Pel* samples = rec.getPlaneOrigin(COMPONENT_Y);
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      samples[y * rec.getStride(COMPONENT_Y) + x] = Pel(rng.uniform(0, (1 << bitDepth) - 1));
    }
  }

  TComPrediction pred;
  pred.allocateWorkBuffers(CHROMA_420, bitDepth, true, width, height, 16, 16, 2);
  pred.buildSubSampleReferencePictures(&pic);

  EXPECT_EQ(pic.getPhasePicture(0, 0), &rec);
  EXPECT_TRUE(phaseBlockMatches(rec, *pic.getPhasePicture(0, 2), 0, 2, 0, 0, width, height, bitDepth));
  EXPECT_TRUE(phaseBlockMatches(rec, *pic.getPhasePicture(2, 2), 2, 2, 0, 0, width, height, bitDepth));
  EXPECT_TRUE(phaseBlockMatches(rec, *pic.getPhasePicture(3, 1), 3, 1, 0, 0, width, height, bitDepth));
  pic.destroy();
}
