/*
 * Checks the helpers that pick network files, cut a picture into tiles and turn network output
 * into samples, then drives both networks through a picture. In the fixture tests makePicture
 * builds the picture and sets its slice QP, initBarcNetworks loads what that QP asks for, and
 * down- or up-sampling comes after. Results are compared with values worked out in the test: a 2x2
 * mean, a bilinear interpolation or the fixed filter run over the whole plane. Output areas are
 * first filled with a value outside the sample range, so writes in wrong places show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "NetTestSupport.h"
#include "StandInModels.h"
#include "common/ClipParamScope.h"
#include "common/StandInModelFolder.h"
#include "TLibCommon/TComBarcNetworks.h"
#include "TLibCommon/TComBlockUpsample.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComSlice.h"

using namespace vextest;

TEST(TComBarcNetworks, QpClassesAndWeightFiles)
{
  // The pairs sit on both sides of the class borders: 29 still belongs to 27 and 30 to 32, 34 to
  // 32 and 35 to 37. QPs far below or above the range, such as -6 and 51, fall into the lowest and
  // highest class.
  const struct
  {
    int qp, qpClass;
  } cases[] = { { 29, 27 }, { 30, 32 }, { 34, 32 }, { 35, 37 }, { 40, 42 }, { 0, 27 }, { -6, 27 }, { 51, 42 } };
  for (const auto& tc : cases)
  {
    EXPECT_EQ(barcQpClass(tc.qp), tc.qpClass) << "QP " << tc.qp;
  }
  EXPECT_EQ(barcUpsamplerWeightsFile(27), "./CaffeModel/Barc_EDSR_Baseline_27_3.caffemodel");
  EXPECT_EQ(barcUpsamplerWeightsFile(42), "./CaffeModel/Barc_EDSR_Baseline_42_3.caffemodel");
  // "Tensorflow" is accepted as a name but run by the Caffe back end; "Opencv" stays as it is.
  EXPECT_EQ(barcFramework("Tensorflow"), "Caffe");
  EXPECT_EQ(barcFramework("Opencv"), "Opencv");
}

TEST(TComBarcNetworksDeathTest, UnknownFrameworkIsRefused)
{
  // The threadsafe style starts the test program anew for the child process instead of going on
  // from a bare fork, which matters when libraries may have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Names are matched with their case: "Caffe" works in the tests below, while "caffe" ends the
  // program with exit code 1.
  EXPECT_EXIT(barcFramework("caffe"), testing::ExitedWithCode(1), "Unknown network framework \"caffe\"");
}

// Tiles cover the area once, full tiles first; remainders below the minimum are left out.
TEST(TComBarcNetworks, TilesCoverThePictureOnce)
{
  const std::vector<BarcTile> hd = barcTiles(1920, 1080, 512, 2);
  // 1920 is 3 * 512 + 384 and 1080 is 2 * 512 + 56. That gives six full tiles (0 to 5), two in the
  // right column (6 and 7), three in the bottom row (8 to 10) and the corner last.
  ASSERT_EQ(hd.size(), 3u * 2u + 2u + 3u + 1u);
  EXPECT_EQ(hd[6].x, 1536);
  EXPECT_EQ(hd[6].width, 384);
  EXPECT_EQ(hd[8].height, 56);
  EXPECT_EQ(hd.back().width, 384);
  EXPECT_EQ(hd.back().height, 56);

  // The minimum remainder decides whether a thin strip gets a tile: 1025 leaves 1 column over 2 *
  // 512, below the minimum of 2, so 1024 columns are covered. With a minimum of 1, the single
  // column of 129 = 128 + 1 is kept.
  const struct
  {
    int width, height, tile, minRemainder, coveredWidth, coveredHeight;
  } cases[] = {
    { 1920, 1080, 512, 2, 1920, 1080 }, { 100, 60, 512, 2, 100, 60 }, { 530, 70, 512, 2, 530, 70 },
    { 1025, 512, 512, 2, 1024, 512 },   { 208, 120, 128, 1, 208, 120 }, { 129, 257, 128, 1, 129, 257 },
  };
  for (const auto& tc : cases)
  {
    SCOPED_TRACE(testing::Message() << tc.width << "x" << tc.height << " tile " << tc.tile);
    std::vector<int> cover(size_t(tc.width) * tc.height, 0);
    for (const BarcTile& t : barcTiles(tc.width, tc.height, tc.tile, tc.minRemainder))
    {
      // A tile reaching past the right or bottom edge would make the counting below write outside
      // cover, so the test stops here first.
      ASSERT_TRUE(t.width <= tc.tile && t.height <= tc.tile && t.x + t.width <= tc.width &&
                  t.y + t.height <= tc.height);
      for (int y = t.y; y < t.y + t.height; y++)
      {
        for (int x = t.x; x < t.x + t.width; x++)
        {
          cover[size_t(y) * tc.width + x]++;
        }
      }
    }
    int wrong = 0;
    for (int y = 0; y < tc.height; y++)
    {
      for (int x = 0; x < tc.width; x++)
      {
        // Inside the covered area the count must be exactly 1 and outside it 0, so a gap, an
        // overlap and a tile in a dropped strip are all errors. They are summed to give one
        // failure instead of thousands.
        wrong += cover[size_t(y) * tc.width + x] != (x < tc.coveredWidth && y < tc.coveredHeight ? 1 : 0);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(TComBarcNetworks, NetworkValuesClipToTheLumaBounds)
{
  ClipParamScope clip;
  g_ClipParam.setRange(COMPONENT_Y, 16, 1000);
  // The value is scaled by 1023 and rounded to the nearest integer, so 499.6 gives 500 and 499.4
  // gives 499. Clipping follows: 1.0 stands for 1023 and ends at the upper bound 1000.
  EXPECT_EQ(barcNetworkValueToLuma(500.0 / 1023.0), 500);
  EXPECT_EQ(barcNetworkValueToLuma(499.6 / 1023.0), 500);
  EXPECT_EQ(barcNetworkValueToLuma(499.4 / 1023.0), 499);
  EXPECT_EQ(barcNetworkValueToLuma(0.0), 16);
  // Converting a double beyond the int range is undefined in C++, so values like -1e30 have to be
  // clipped before the conversion. NaN compares false with everything and needs a defined answer
  // too, here the lower bound.
  EXPECT_EQ(barcNetworkValueToLuma(-1e30), 16);
  EXPECT_EQ(barcNetworkValueToLuma(1.0), 1000);
  EXPECT_EQ(barcNetworkValueToLuma(1e30), 1000);
  EXPECT_EQ(barcNetworkValueToLuma(std::nan("")), 16);
}

namespace
{
// A 10-bit picture with both barc networks, run from a folder that holds the stand-in
// models under ./CaffeModel/ as the programs expect.
class TComPicBarcTest : public testing::Test
{
protected:
  // First member: the pictures and networks go before the folder does.
  StandInModelFolder m_models{ tempPath("barc_run") };
  void SetUp() override
  {
    // A fatal failure in SetUp skips the test body but TearDown still runs, which is one reason
    // why TearDown checks m_pic for null.
    ASSERT_TRUE(m_models.ready());
    // Ten bits give the range 0 to 1023 that the random samples and the divisions by 1023 in the
    // tests rely on.
    m_clip.setBitDepthRange(10);
  }
  void TearDown() override
  {
    // A test that has freed its picture itself sets m_pic back to null, which keeps it from being
    // deleted twice.
    if (m_pic != nullptr)
    {
      m_pic->destroy();
      delete m_pic;
    }
  }

  // Replaces m_pic without freeing the former picture, so a test that needs a second one must
  // destroy, delete and reset the first. The QP has to be in the slice before initBarcNetworks is
  // called, because its class selects the up-sampler weights.
  TComPic& makePicture(int width, int height, const std::string& framework, int qp, bool barc = true)
  {
    m_sps.setPicWidthInLumaSamples(width);
    m_sps.setPicHeightInLumaSamples(height);
    m_sps.setChromaFormatIdc(CHROMA_420);
    m_sps.setCTUSize(64);
    m_sps.setMaxTotalCUDepth(4);
    m_sps.setUseBarcIntraLuma(barc);
    m_sps.setDLframework(framework);
    m_sps.setWorkingMode("CPU");
    m_pic = new TComPic;
    m_pic->create(m_sps, m_pps, &m_upsampler, &m_downscaler);
    // The slice belongs to the picture and exists from create on, so its type and QP can be set at
    // this point but not earlier.
    m_pic->getSlice()->setSliceType(I_SLICE);
    m_pic->getSlice()->setSliceQp(qp);
    return *m_pic;
  }

  // Original samples: random 10-bit values.
  void fillOriginal(std::mt19937& rng)
  {
    TComPicYuv* org = m_pic->getPicYuv(TComPic::PIC_YUV_ORG);
    std::uniform_int_distribution<int> sample(0, 1023);
    for (int y = 0; y < org->getHeight(COMPONENT_Y); y++)
    {
      for (int x = 0; x < org->getWidth(COMPONENT_Y); x++)
      {
        org->getPlaneOrigin(COMPONENT_Y)[y * org->getStride(COMPONENT_Y) + x] = Pel(sample(rng));
      }
    }
  }

  TComSPS m_sps;
  TComPPS m_pps;
  // The picture gets pointers to these two networks. They belong to the fixture, so they outlive
  // the picture that TearDown deletes, and tests can ask them directly what was loaded.
  TComConvNet m_upsampler;
  TComConvNet m_downscaler;
  TComPic* m_pic = nullptr;
  ClipParamScope m_clip;
};

// Samples lie between 0 and 1023, so a negative value cannot be mistaken for a result.
const Pel UNTOUCHED = -7;
}  // namespace

// The half-resolution original is the 2x2 mean of the original over several tiles; an
// odd last column is left out; both back ends give the same samples.
TEST_F(TComPicBarcTest, DownScalesTheOriginalInTiles)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  // Filled by the first back end and compared with the second one's samples.
  std::vector<Pel> caffeHalf;
  for (const char* framework : { "Caffe", "Opencv" })
  {
    SCOPED_TRACE(framework);
    // Starting the generator again from the same seed gives both back ends the same original.
    std::mt19937 rng(seed);
    // Half of 531 x 70 is 265 x 35. Column 530 has no partner for a 2x2 mean and must not lead to
    // a 266th output column.
    TComPic& pic = makePicture(531, 70, framework, 37);
    fillOriginal(rng);
    TComPicYuv* half = pic.getPicYuvCnnHalfOrg();
    ASSERT_NE(half, nullptr);
    const int halfStride = half->getStride(COMPONENT_Y);
    Pel* halfOrigin = half->getPlaneOrigin(COMPONENT_Y);
    // The fixed-filter half-resolution original is a picture of its own, which the
    // network leaves as it is.
    TComPicYuv* fixedHalf = pic.getPicYuvHalfOrg();
    ASSERT_NE(fixedHalf, half);
    // Marks one row and 35 columns more than the 265 x 35 result, so that a write just past its
    // edge is found below.
    for (int y = 0; y < 36; y++)
    {
      std::fill(halfOrigin + y * halfStride, halfOrigin + y * halfStride + 300, UNTOUCHED);
      Pel* fixedRow = fixedHalf->getPlaneOrigin(COMPONENT_Y) + y * fixedHalf->getStride(COMPONENT_Y);
      std::fill(fixedRow, fixedRow + 300, UNTOUCHED);
    }
    pic.initBarcNetworks();
    pic.downScaleOrgCRCNN();
    // This position lies well inside the 265 x 35 area, so a network that wrote to the wrong
    // picture would have changed it.
    EXPECT_EQ(fixedHalf->getPlaneOrigin(COMPONENT_Y)[17 * fixedHalf->getStride(COMPONENT_Y) + 100], UNTOUCHED);
    // Reduced blocks are decided against the fixed-filter one unless the trial says so.
    EXPECT_EQ(pic.getPicYuvReducedOrg(), fixedHalf);
    pic.useCnnReducedOrg(true);
    EXPECT_EQ(pic.getPicYuvReducedOrg(), half);
    pic.useCnnReducedOrg(false);

    const TComPicYuv* org = pic.getPicYuv(TComPic::PIC_YUV_ORG);
    const int stride = org->getStride(COMPONENT_Y);
    const Pel* o = org->getPlaneOrigin(COMPONENT_Y);
    double worst = 0;
    std::vector<Pel> samples;
    for (int y = 0; y < 35; y++)
    {
      for (int x = 0; x < 265; x++)
      {
        // Output sample (x, y) stands for columns 2x and 2x + 1 of rows 2y and 2y + 1. The last
        // one, x = 264, reads columns 528 and 529.
        const Pel* p = o + 2 * y * stride + 2 * x;
        const double mean = (p[0] + p[1] + p[stride] + p[stride + 1]) / 4.0;
        worst = std::max(worst, std::abs(halfOrigin[y * halfStride + x] - mean));
        samples.push_back(halfOrigin[y * halfStride + x]);
      }
      EXPECT_EQ(halfOrigin[y * halfStride + 265], UNTOUCHED) << "row " << y;
    }
    EXPECT_EQ(halfOrigin[35 * halfStride], UNTOUCHED);
    // Rounding to an integer can be off by half a sample, as for a mean of 1.5; the small extra
    // term allows for floating-point error in the network.
    EXPECT_LE(worst, 0.5 + 1e-3);
    if (caffeHalf.empty())
    {
      caffeHalf = samples;
    }
    else
    {
      EXPECT_EQ(samples, caffeHalf);
    }
    // The next pass calls makePicture again, which overwrites m_pic, so this picture has to go
    // first. The null afterwards is for TearDown.
    pic.destroy();
    delete m_pic;
    m_pic = nullptr;
  }
}

// The up-sampler writes 2w x 2h values of sample / 1023 (network output + 0.5) and
// nothing beyond them in its destination rows.
TEST_F(TComPicBarcTest, UpsampleTileWritesSampleOver1023)
{
  TComPic& pic = makePicture(64, 64, "Opencv", 30);
  pic.initBarcNetworks();
  const int srcStride = 9;
  std::vector<Pel> src(srcStride * 3, 600);
  // A tile 5 wide and 3 high becomes 10 x 6 values. With 16 values per row, columns 10 to 15 keep
  // their -1 unless the output runs too wide.
  const int dstStride = 16;
  std::vector<double> dst(size_t(dstStride) * 6, -1.0);
  pic.cnnUpsampleTile(src.data(), dst.data(), srcStride, dstStride, 5, 3);
  for (int y = 0; y < 6; y++)
  {
    for (int x = 0; x < dstStride; x++)
    {
      const double v = dst[size_t(y) * dstStride + x];
      if (x < 10)
      {
        // A flat area stays flat under interpolation, also at the tile's edges, so one value is
        // expected everywhere. The tolerance is about 0.01 of a sample, too little to change the
        // rounding back to 600.
        EXPECT_NEAR(v, 600.0 / 1023.0, 1e-5) << y << "," << x;
        EXPECT_EQ(barcNetworkValueToLuma(v), 600);
      }
      else
      {
        EXPECT_EQ(v, -1.0) << y << "," << x;
      }
    }
  }
}

// After an I picture: reduced CTUs with the CNN flag take the up-sampling network's
// result, reduced CTUs without it the fixed filter's, the others keep their samples.
TEST_F(TComPicBarcTest, UpsamplesReducedCtusByTheirFlags)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  TComPic& pic = makePicture(200, 136, "Opencv", 32);  // 4 x 3 CTUs of 64, the last ones cut
  pic.initBarcNetworks();
  TComPicYuv* reduced = pic.getPicYuv(TComPic::PIC_YUV_REDUCED_REC);
  const int halfStride = reduced->getStride(COMPONENT_Y);
  Pel* half = reduced->getPlaneOrigin(COMPONENT_Y);
  std::uniform_int_distribution<int> sample(0, 1023);
  for (int y = 0; y < 68; y++)
  {
    for (int x = 0; x < 100; x++)
    {
      half[y * halfStride + x] = Pel(sample(rng));
    }
  }
  TComPicYuv* rec = pic.getPicYuv(TComPic::PIC_YUV_REC);
  const int stride = rec->getStride(COMPONENT_Y);
  Pel* out = rec->getPlaneOrigin(COMPONENT_Y);
  for (int y = 0; y < 136; y++)
  {
    std::fill(out + y * stride, out + y * stride + 200, UNTOUCHED);
  }
  // Modes are listed in raster order, four CTUs per row. The narrow last column has network and
  // fixed-filter CTUs, and the low bottom row has all three kinds, so cut CTUs are tested as well.
  const BarcCtuUpsampling modes[12] = { BARC_CTU_FULL_RESOLUTION, BARC_CTU_NETWORK,     BARC_CTU_FIXED_FILTER,
                                        BARC_CTU_NETWORK,         BARC_CTU_FIXED_FILTER, BARC_CTU_FULL_RESOLUTION,
                                        BARC_CTU_NETWORK,         BARC_CTU_FIXED_FILTER, BARC_CTU_NETWORK,
                                        BARC_CTU_FIXED_FILTER,    BARC_CTU_FULL_RESOLUTION, BARC_CTU_NETWORK };
  ASSERT_EQ(pic.getNumberOfCtusInFrame(), 12u);
  for (uint32_t addr = 0; addr < 12; addr++)
  {
    // A mode is spread over two CTU settings: full resolution is (false, 0), the fixed filter
    // (true, 0) and the network (true, 1).
    pic.getCtu(addr)->setReducedResolution(CHANNEL_TYPE_LUMA, modes[addr] != BARC_CTU_FULL_RESOLUTION);
    pic.getCtu(addr)->setCnnUpsampleFlag(modes[addr] == BARC_CTU_NETWORK ? 1 : 0);
  }
  pic.upsampleReducedPicture();

  std::vector<Pel> fixed(200 * 136);
  // The reference filters the 100 x 68 plane in one go, so the fixed-filter CTUs must match it
  // right up to their borders, without seams.
  upsampleBlock2x(half, halfStride, fixed.data(), 200, 100, 68, false, false, COMPONENT_Y);
  int wrong = 0;
  double worstNetwork = 0;
  for (int y = 0; y < 136; y++)
  {
    for (int x = 0; x < 200; x++)
    {
      const Pel v = out[y * stride + x];
      // Sample (70, 10) belongs to CTU 0 * 4 + 1 = 1, which is a network CTU.
      switch (modes[(y / 64) * 4 + x / 64])
      {
      case BARC_CTU_FULL_RESOLUTION: wrong += v != UNTOUCHED; break;
      case BARC_CTU_FIXED_FILTER: wrong += v != fixed[y * 200 + x]; break;
      case BARC_CTU_NETWORK:
      {
        auto at = [&](int r, int c) { return double(half[r * halfStride + c]); };
        const double bilinear = bilinear2x(at, 68, 100, y, x);
        worstNetwork = std::max(worstNetwork, std::abs(v - bilinear));
        break;
      }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(worstNetwork, 0.5 + 1e-3);
}

// Without the tool nothing is loaded, so no model file is needed.
TEST_F(TComPicBarcTest, NothingIsLoadedWithoutTheTool)
{
  // A missing model file ends the program, as the next test shows, so getting through the calls
  // below proves that none was opened.
  std::filesystem::remove_all("CaffeModel");
  TComPic& pic = makePicture(64, 64, "Caffe", 30, false);
  pic.initBarcNetworks();
  pic.downScaleOrgCRCNN();
  EXPECT_EQ(m_upsampler.getFramework(), "");
}

// The networks are loaded once and kept while the files stay the same; a new QP class
// loads the up-sampler again, and a missing file is fatal with its name.
TEST_F(TComPicBarcTest, NetworksAreLoadedOncePerFiles)
{
  // In this style the child runs the test again from its start up to the death statement, so it
  // loads the networks and removes the folder itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TComPic& pic = makePicture(64, 64, "Tensorflow", 27);
  pic.initBarcNetworks();
  EXPECT_EQ(m_upsampler.getFramework(), "Caffe");
  EXPECT_TRUE(m_upsampler.isInitialisedWith(BARC_UPSAMPLER_DEFINITION, barcUpsamplerWeightsFile(27), "conv18",
                                            "Caffe", "CPU", 0));
  EXPECT_TRUE(m_downscaler.isInitialisedWith(BARC_DOWNSCALER_DEFINITION, BARC_DOWNSCALER_WEIGHTS, "ds_conv10_global",
                                             "Caffe", "CPU", 0));
  // With the files gone a second load would be fatal, so the next call can succeed only by keeping
  // the loaded networks.
  std::filesystem::remove_all("CaffeModel");
  pic.getSlice()->setSliceQp(29);
  pic.initBarcNetworks();  // same class: kept, no file read
  // QP 29 is still in class 27, but 31 is in class 32 and needs other weights.
  pic.getSlice()->setSliceQp(31);
  EXPECT_EXIT(pic.initBarcNetworks(), testing::ExitedWithCode(1),
              "Cannot open the network definition file \"\\./CaffeModel/net_edsr_baseline\\.prototxt\"");
}

// Per CTU the network result, the fixed filter or the samples as they were; network tiles
// land at twice their input position, also the remainder tiles and the CTUs cut by the
// picture edge. The network here is a stand-in that repeats each sample 2x2.
TEST(TComBarcNetworks, UpsampleReducedLumaPerCtu)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  ClipParamScope clip;
  clip.setBitDepthRange(10);
  const int width = 520, height = 264, ctu = 64;  // half size 260 x 132: tiles of 128, 4 and 128, 4
  TComPicYuv reduced, rec;
  // Both pictures have the full size; of the reduced one only the top left 260 x 132 samples are
  // used.
  reduced.create(width, height, CHROMA_420, ctu, ctu, 4, true);
  rec.create(width, height, CHROMA_420, ctu, ctu, 4, true);
  std::uniform_int_distribution<int> sample(0, 1023);
  Pel* half = reduced.getPlaneOrigin(COMPONENT_Y);
  const int halfStride = reduced.getStride(COMPONENT_Y);
  for (int y = 0; y < height / 2; y++)
  {
    for (int x = 0; x < width / 2; x++)
    {
      half[y * halfStride + x] = Pel(sample(rng));
    }
  }
  Pel* out = rec.getPlaneOrigin(COMPONENT_Y);
  const int stride = rec.getStride(COMPONENT_Y);
  for (int y = 0; y < height; y++)
  {
    std::fill(out + y * stride, out + y * stride + width, Pel(-3));
  }

  // 520 / 64 rounds up to 9 columns and 264 / 64 to 5 rows; the last column and row are 8 samples
  // wide or high.
  const int ctusPerRow = 9;
  std::vector<BarcCtuUpsampling> modes(9 * 5);
  for (size_t i = 0; i < modes.size(); i++)
  {
    // Nine CTUs per row is a multiple of three, so a mode fills whole CTU columns: CTU 22 in
    // column 4 gives 1, as CTU 4 does.
    modes[i] = BarcCtuUpsampling(i % 3);
  }
  int tiles = 0;
  upsampleReducedLuma(reduced, rec, ctu, modes,
                      [&](const Pel* src, double* dst, int srcStride, int dstStride, int w, int h) {
                        tiles++;
                        for (int i = 0; i < 2 * h; i++)
                        {
                          for (int j = 0; j < 2 * w; j++)
                          {
                            // Dividing by 1023 is undone when the value becomes a sample again, so
                            // the original sample comes back exactly and can be compared without
                            // tolerance.
                            dst[i * dstStride + j] = src[(i / 2) * srcStride + j / 2] / 1023.0;
                          }
                        }
                      });
  // Three tile columns (128, 128, 4) times two tile rows (128, 4).
  EXPECT_EQ(tiles, 6);

  std::vector<Pel> fixed(size_t(width) * height);
  upsampleBlock2x(half, halfStride, fixed.data(), width, width / 2, height / 2, false, false, COMPONENT_Y);
  int wrong = 0;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const BarcCtuUpsampling mode = modes[(y / ctu) * ctusPerRow + x / ctu];
      const Pel expected = mode == BARC_CTU_NETWORK ? half[(y / 2) * halfStride + x / 2]
                           : mode == BARC_CTU_FIXED_FILTER ? fixed[size_t(y) * width + x]
                                                           : Pel(-3);
      wrong += out[y * stride + x] != expected;
    }
  }
  EXPECT_EQ(wrong, 0);

  // No reduced CTU: nothing runs.
  std::fill(modes.begin(), modes.end(), BARC_CTU_FULL_RESOLUTION);
  tiles = 0;
  upsampleReducedLuma(reduced, rec, ctu, modes, [&](const Pel*, double*, int, int, int, int) { tiles++; });
  EXPECT_EQ(tiles, 0);
  reduced.destroy();
  rec.destroy();
}
