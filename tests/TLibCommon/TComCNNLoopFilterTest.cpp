#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "CnnLoopFilterTestSupport.h"

using namespace vextest;

namespace
{
const char* const FRAMEWORKS[] = { "Caffe", "Opencv" };
}

TEST(TComCNNLoopFilter, QpClassesAndModelPaths)
{
  const struct
  {
    int qp, qpClass;
  } cases[] = { { -5, 28 }, { 0, 28 }, { 31, 28 }, { 32, 34 }, { 37, 34 }, { 38, 40 },
                { 43, 40 }, { 44, 46 }, { 49, 46 }, { 51, 46 } };
  for (const auto& c : cases)
  {
    EXPECT_EQ(cnnLoopFilterQpClass(c.qp), c.qpClass) << "QP " << c.qp;
  }
  EXPECT_EQ(cnnLoopFilterDefinitionFile("models"), "modelsdeploy.prototxt");
  EXPECT_EQ(cnnLoopFilterDefinitionFile("./CaffeModel/"), "./CaffeModel/deploy.prototxt");
  EXPECT_EQ(cnnLoopFilterWeightsFile("models", 40), "modelsQP40.caffemodel");
  // A question mark in the folder is part of the folder.
  EXPECT_EQ(cnnLoopFilterWeightsFile("a?b/", 34), "a?b/QP34.caffemodel");
  EXPECT_TRUE(cnnLoopFilterRunsNetwork("Caffe"));
  EXPECT_TRUE(cnnLoopFilterRunsNetwork("Opencv"));
  EXPECT_FALSE(cnnLoopFilterRunsNetwork("Tensorflow"));
}

// Sub-images cover the plane once in raster order, as views of it, at most 140 x 140.
TEST(TComSplitImg, SubImagesTileThePlane)
{
  const struct
  {
    int width, height, cols, rows, lastWidth, lastHeight;
  } cases[] = {
    { 1920, 1080, 14, 8, 100, 100 }, { 960, 540, 7, 4, 120, 120 }, { 140, 140, 1, 1, 140, 140 },
    { 141, 140, 2, 1, 1, 140 },      { 50, 30, 1, 1, 50, 30 },     { 300, 150, 3, 2, 20, 10 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const cv::Mat plane(c.height, c.width, CV_16UC1, cv::Scalar(0));
    TComSplitImg split;
    std::vector<SubImg> subImg;
    split.splitPlane(plane, subImg);
    EXPECT_EQ(split.m_numSubImgCols, c.cols);
    EXPECT_EQ(split.m_numSubImgRows, c.rows);
    ASSERT_EQ(subImg.size(), size_t(c.cols) * c.rows);
    EXPECT_EQ(subImg.back().width, c.lastWidth);
    EXPECT_EQ(subImg.back().height, c.lastHeight);
    std::vector<int> cover(size_t(c.width) * c.height, 0);
    for (size_t i = 0; i < subImg.size(); i++)
    {
      const SubImg& s = subImg[i];
      EXPECT_EQ(s.x, int(i % c.cols) * 140);
      EXPECT_EQ(s.y, int(i / c.cols) * 140);
      ASSERT_TRUE(s.width <= 140 && s.height <= 140 && s.x + s.width <= c.width && s.y + s.height <= c.height);
      EXPECT_EQ(s.block.ptr<uint16_t>(0), plane.ptr<uint16_t>(s.y) + s.x);
      EXPECT_EQ(s.block.cols, s.width);
      EXPECT_EQ(s.block.rows, s.height);
      for (int y = s.y; y < s.y + s.height; y++)
      {
        for (int x = s.x; x < s.x + s.width; x++)
        {
          cover[size_t(y) * c.width + x]++;
        }
      }
    }
    EXPECT_EQ(std::count(cover.begin(), cover.end(), 1), c.width * c.height);
  }
}

// Network values map to samples by truncation of v * 1023, limited to the bounds.
TEST(TComCNNLoopFilter, OutputValuesMapToBoundedSamples)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct
  {
    float value;
    int lo, hi, sample;
  } cases[] = {
    { 0.5f, 0, 1023, 511 },          { 1.0f, 0, 1023, 1023 },         { 1.7f, 0, 1023, 1023 },
    { 1.0f, 0, 255, 255 },           { 200.0f / 1023.0f, 0, 255, 200 }, { -0.2f, 0, 1023, 0 },
    { 1022.99f / 1023.0f, 0, 1023, 1022 }, { 0.0f, 16, 1000, 16 },   { 0.99f, 16, 1000, 1000 },
    { nan, 16, 1000, 16 },           { 3.5f, 0, 4095, 3580 },         { 1e30f, 0, 1023, 1023 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.value << " in [" << c.lo << ", " << c.hi << "]");
    cv::Mat plane(3, 4, CV_16UC1, cv::Scalar(7));
    SubImg s{ 1, 1, 1, 2, plane(cv::Rect(1, 1, 2, 1)) };
    TComCNNLoopFilter::writeSubImageOutput(plane, s, { c.value, 0.0f, 9.0f }, c.lo, c.hi);
    EXPECT_EQ(plane.at<uint16_t>(1, 1), c.sample);
    EXPECT_EQ(plane.at<uint16_t>(1, 2), c.lo);
    EXPECT_EQ(plane.at<uint16_t>(1, 3), 7) << "outside the sub-image";
    EXPECT_EQ(plane.at<uint16_t>(0, 1), 7);
  }
}

// Blocks of the CTU size in raster order, clipped at the right and bottom edges, with
// chroma rectangles of the format.
TEST(TComCNNLoopFilter, BlockGridOfCtus)
{
  TComCNNLoopFilter filter;
  filter.create(1920, 1080, CHROMA_420, 128, 128, 5);
  EXPECT_EQ(filter.getNumBlocksInRow(), 15);
  EXPECT_EQ(filter.getNumBlocksInCol(), 9);
  ASSERT_EQ(filter.getNumBlocks(), 135);
  const struct
  {
    int block;
    ComponentID comp;
    ChromaFormat format;
    CnnBlockRect rect;
  } cases[] = {
    { 0, COMPONENT_Y, CHROMA_420, { 0, 0, 128, 128 } },
    { 16, COMPONENT_Y, CHROMA_420, { 128, 128, 128, 128 } },
    { 134, COMPONENT_Y, CHROMA_420, { 1792, 1024, 128, 56 } },
    { 134, COMPONENT_Cb, CHROMA_420, { 896, 512, 64, 28 } },
    { 134, COMPONENT_Cr, CHROMA_422, { 896, 1024, 64, 56 } },
    { 134, COMPONENT_Cb, CHROMA_444, { 1792, 1024, 128, 56 } },
  };
  for (const auto& c : cases)
  {
    const CnnBlockRect r = filter.getBlockRect(c.block, c.comp, c.format);
    EXPECT_EQ(std::vector<int>({ r.x, r.y, r.width, r.height }),
              std::vector<int>({ c.rect.x, c.rect.y, c.rect.width, c.rect.height }))
      << "block " << c.block << " component " << c.comp << " format " << c.format;
  }
  filter.create(200, 136, CHROMA_400, 64, 64, 4);
  EXPECT_EQ(filter.getNumBlocks(), 12);
  EXPECT_EQ(filter.getBlockRect(11, COMPONENT_Y, CHROMA_400).width, 8);
  EXPECT_EQ(filter.getBlockRect(11, COMPONENT_Y, CHROMA_400).height, 8);
  EXPECT_EQ(filter.getWorkPicture()->getWidth(COMPONENT_Y), 200);
  EXPECT_EQ(filter.getWorkPicture()->getChromaFormat(), CHROMA_400);
}

// The identity network leaves every component unchanged on both back ends; a picture of
// another bit depth is limited to its bounds (8 bits: 255, not 1023).
TEST(TComCNNLoopFilter, IdentityAndClipNetworksOverAPicture)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  const std::string identity = writeLoopFilterModels("identity", identityLayer());
  const std::string clip = writeLoopFilterModels("clip", clipLayer());
  for (const char* framework : FRAMEWORKS)
  {
    SCOPED_TRACE(framework);
    std::mt19937 rng(seed);
    CnnTestPicture p(300, 150, CHROMA_420, 64, 10, framework, identity, 37);
    fillRandom(p.rec(), rng, 1023);
    const std::vector<Pel> before = visibleSamples(p.rec());
    TComCNNLoopFilter filter;
    p.createFilter(filter);
    TComSplitImg split;
    filter.applyCnnBySubImages(split, &p.pic(), nullptr, framework);
    EXPECT_EQ(visibleSamples(p.rec()), before);
    // 4 chroma sub-images (150 x 75 planes), 6 luma ones.
    EXPECT_EQ(filter.getRunStats().forwardPasses, 6 + 2 * 2);

    for (int bitDepth : { 8, 10 })
    {
      CnnTestPicture q(144, 80, CHROMA_422, 32, bitDepth, framework, clip, 28);
      fillRandom(q.rec(), rng, (1 << bitDepth) - 1);
      TComCNNLoopFilter clipFilter;
      q.createFilter(clipFilter);
      clipFilter.applyCnnBySubImages(split, &q.pic(), nullptr, framework);
      const std::vector<Pel> after = visibleSamples(q.rec());
      EXPECT_EQ(std::count(after.begin(), after.end(), Pel((1 << bitDepth) - 1)), 144 * 80 * 2) << bitDepth;
    }
  }
}

// The weights follow the slice QP's class; a 3x3 network sees only its own sub-image, so
// the first column and row of every sub-image read the zero padding.
TEST(TComCNNLoopFilter, NetworkPerClassAndSubImageBorders)
{
  const std::string constant = writeLoopFilterModels("constant", constantPerClassLayer());
  for (const auto& c : { std::make_pair(31, 28), std::make_pair(32, 34), std::make_pair(-3, 28),
                         std::make_pair(45, 46) })
  {
    CnnTestPicture p(64, 48, CHROMA_444, 32, 10, "Opencv", constant, c.first);
    TComCNNLoopFilter filter;
    p.createFilter(filter);
    TComSplitImg split;
    filter.applyCnnBySubImages(split, &p.pic(), nullptr, "Opencv");
    const std::vector<Pel> after = visibleSamples(p.rec());
    EXPECT_EQ(std::count(after.begin(), after.end(), Pel(c.second)), 64 * 48 * 3) << "QP " << c.first;
  }

  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  const std::string shift = writeLoopFilterModels("shift", shiftLayer());
  std::vector<Pel> caffe;
  for (const char* framework : FRAMEWORKS)
  {
    SCOPED_TRACE(framework);
    std::mt19937 rng(seed);
    CnnTestPicture p(300, 150, CHROMA_400, 64, 10, framework, shift, 30);
    fillRandom(p.rec(), rng, 1023);
    p.rec().getPlaneOrigin(COMPONENT_Y)[0] = 1;  // no sample 0 before the run
    const std::vector<Pel> before = visibleSamples(p.rec());
    TComCNNLoopFilter filter;
    p.createFilter(filter);
    TComSplitImg split;
    filter.applyCnnBySubImages(split, &p.pic(), nullptr, framework);
    int wrong = 0;
    for (int y = 0; y < 150; y++)
    {
      for (int x = 0; x < 300; x++)
      {
        const bool border = x % 140 == 0 || y % 140 == 0;
        const int expected = border ? 0 : before[size_t(y - 1) * 300 + x - 1];
        wrong += sampleAt(p.rec(), COMPONENT_Y, x, y) != expected;
      }
    }
    EXPECT_EQ(wrong, 0);
    if (caffe.empty())
    {
      caffe = visibleSamples(p.rec());
    }
    else
    {
      EXPECT_EQ(visibleSamples(p.rec()), caffe) << "Caffe and Opencv differ";
    }
  }
}

// A network of each class is loaded at its first use and kept: pictures of one class
// load once, a second class loads its own network and keeps the first. The results equal
// those of a network loaded for the picture alone.
TEST(TComCNNLoopFilter, NetworksAreLoadedOncePerClass)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  const std::string box = writeLoopFilterModels("box_reuse", boxLayer());
  TComCNNLoopFilter kept;
  const struct
  {
    int qp, loadsAfter;
  } pictures[] = { { 30, 1 }, { 31, 1 }, { 40, 2 }, { 27, 2 }, { 41, 2 } };
  std::mt19937 rng(seed);
  for (const auto& step : pictures)
  {
    SCOPED_TRACE(testing::Message() << "QP " << step.qp);
    CnnTestPicture p(160, 96, CHROMA_420, 32, 10, "Caffe", box, step.qp);
    fillRandom(p.rec(), rng, 1023);
    CnnTestPicture fresh(160, 96, CHROMA_420, 32, 10, "Caffe", box, step.qp);
    p.rec().copyTo(&fresh.rec(), MAX_NUM_COMPONENT, true);
    p.createFilter(kept);
    TComSplitImg split;
    kept.applyCnnBySubImages(split, &p.pic(), nullptr, "Caffe");
    EXPECT_EQ(kept.getRunStats().networkLoads, step.loadsAfter);

    TComCNNLoopFilter once;
    fresh.createFilter(once);
    TComSplitImg freshSplit;
    once.applyCnnBySubImages(freshSplit, &fresh.pic(), nullptr, "Caffe");
    EXPECT_EQ(visibleSamples(p.rec()), visibleSamples(fresh.rec()));
  }
}

namespace
{
// Flags of a picture: Y, Cb, Cr bytes of every CTU.
void setFlags(CnnTestPicture& p, const std::vector<std::array<uint8_t, 3>>& byCtu)
{
  ASSERT_EQ(int(byCtu.size()), p.numCtus());
  for (size_t b = 0; b < byCtu.size(); b++)
  {
    std::copy(byCtu[b].begin(), byCtu[b].end(), p.flags() + 3 * b);
  }
}
}  // namespace

// The decoder replaces exactly the flagged blocks and components by the network output:
// with every flag 0 nothing changes and no sub-image runs; a CTU of the last column
// takes only its part inside the picture.
TEST(TComCNNLoopFilter, DecoderCopiesOnlyFlaggedBlocks)
{
  const std::string clip = writeLoopFilterModels("clip_dec", clipLayer());
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  // 200 x 136 in CTUs of 64: 4 x 3, the last column 8 wide, the last row 8 high.
  CnnTestPicture p(200, 136, CHROMA_420, 64, 10, "Opencv", clip, 33);
  fillRandom(p.rec(), rng, 1000);
  const std::vector<Pel> before = visibleSamples(p.rec());
  TComCNNLoopFilter filter;
  p.createFilter(filter);
  setFlags(p, std::vector<std::array<uint8_t, 3>>(12, { 0, 0, 0 }));
  filter.filterDecodedPicture(&p.pic());
  EXPECT_EQ(visibleSamples(p.rec()), before);
  EXPECT_EQ(filter.getRunStats().forwardPasses, 0);
  EXPECT_EQ(filter.getRunStats().networkLoads, 1) << "the network is loaded as for any picture";

  std::vector<std::array<uint8_t, 3>> flags(12, { 0, 0, 0 });
  flags[3] = { 1, 0, 0 };   // last column, first row: luma 8 x 64
  flags[4] = { 0, 1, 1 };   // chroma of the second row's first CTU
  flags[11] = { 1, 0, 1 };  // corner: luma 8 x 8, Cr 4 x 4
  setFlags(p, flags);
  filter.filterDecodedPicture(&p.pic());
  for (int c = 0; c < 3; c++)
  {
    const ComponentID comp = ComponentID(c);
    const int sx = c == 0 ? 0 : 1;
    int wrong = 0;
    for (int y = 0; y < p.rec().getHeight(comp); y++)
    {
      for (int x = 0; x < p.rec().getWidth(comp); x++)
      {
        const int b = ((y << sx) / 64) * 4 + (x << sx) / 64;
        const bool taken = flags[b][c] != 0;
        const Pel original = before[(c == 0 ? 0 : 200 * 136 + (c - 1) * 100 * 68) + y * p.rec().getWidth(comp) + x];
        wrong += sampleAt(p.rec(), comp, x, y) != (taken ? 1023 : original);
      }
    }
    EXPECT_EQ(wrong, 0) << "component " << c;
  }
}

// Running only the sub-images under a flag gives the picture of the full run, with
// fewer forward passes; 4:0:0 reads only the luma flags.
TEST(TComCNNLoopFilter, DecoderSkipsUnflaggedSubImagesWithTheSameResult)
{
  const std::string box = writeLoopFilterModels("box_dec", boxLayer());
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  for (ChromaFormat format : { CHROMA_420, CHROMA_422, CHROMA_400 })
  {
    SCOPED_TRACE(testing::Message() << "format " << format);
    std::mt19937 rng(seed);
    CnnTestPicture skipping(416, 240, format, 64, 10, "Opencv", box, 37);
    CnnTestPicture full(416, 240, format, 64, 10, "Opencv", box, 37);
    fillRandom(skipping.rec(), rng, 1023);
    skipping.rec().copyTo(&full.rec(), MAX_NUM_COMPONENT, true);
    // Random flags in the top-left 2 x 2 CTUs (the first luma sub-image), CTU 0 all on,
    // none elsewhere.
    std::bernoulli_distribution on(0.5);
    for (int b = 0; b < skipping.numCtus(); b++)
    {
      const bool topLeft = b % 7 < 2 && b / 7 < 2;
      for (int c = 0; c < 3; c++)
      {
        skipping.flags()[3 * b + c] = full.flags()[3 * b + c] = b == 0 || (topLeft && on(rng)) ? 1 : 0;
      }
    }
    TComCNNLoopFilter a, b;
    skipping.createFilter(a);
    full.createFilter(b);
    a.filterDecodedPicture(&skipping.pic());
    b.filterDecodedPicture(&full.pic(), true);
    EXPECT_EQ(visibleSamples(skipping.rec()), visibleSamples(full.rec()));
    EXPECT_LT(a.getRunStats().forwardPasses, b.getRunStats().forwardPasses);
    EXPECT_GT(a.getRunStats().forwardPasses, 0);
  }

  // 4:0:0 with chroma flags only: nothing to run, nothing changes.
  CnnTestPicture mono(128, 64, CHROMA_400, 64, 10, "Caffe", box, 37);
  std::mt19937 rng(seed);
  fillRandom(mono.rec(), rng, 1023);
  const std::vector<Pel> before = visibleSamples(mono.rec());
  setFlags(mono, { { 0, 1, 1 }, { 0, 1, 1 } });
  TComCNNLoopFilter filter;
  mono.createFilter(filter);
  filter.filterDecodedPicture(&mono.pic());
  EXPECT_EQ(visibleSamples(mono.rec()), before);
  EXPECT_EQ(filter.getRunStats().forwardPasses, 0);
}

// A framework without a loop-filter network runs nothing: flagged blocks copy the
// unfiltered work picture, and one warning is printed per run.
TEST(TComCNNLoopFilter, FrameworkWithoutNetworkKeepsTheDeblockedPicture)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  CnnTestPicture p(128, 64, CHROMA_420, 64, 10, "Tensorflow", tempPath("no-models") + "/", 37);
  fillRandom(p.rec(), rng, 1023);
  const std::vector<Pel> before = visibleSamples(p.rec());
  setFlags(p, { { 1, 1, 1 }, { 1, 0, 0 } });
  TComCNNLoopFilter filter;
  p.createFilter(filter);
  testing::internal::CaptureStdout();
  filter.filterDecodedPicture(&p.pic());
  filter.filterDecodedPicture(&p.pic());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(visibleSamples(p.rec()), before);
  EXPECT_EQ(filter.getRunStats().networkLoads, 0);
  EXPECT_EQ(out, "Warning: the framework \"Tensorflow\" runs no CNN loop filter network; its blocks keep the "
                 "deblocked samples\n");
}

TEST(TComCNNLoopFilterDeathTest, ModelFileFaultsEndTheProgram)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string missing = tempPath("missing-cnnlf-models") + "/";
  EXPECT_EXIT(checkCnnLoopFilterModelFiles(missing), testing::ExitedWithCode(1),
              "The CNN loop filter model file \".*/missing-cnnlf-models/deploy.prototxt\" cannot be read");

  // The decoder meets a missing folder at the first picture it filters.
  CnnTestPicture p(64, 64, CHROMA_420, 64, 10, "Caffe", missing, 37);
  std::memset(p.flags(), 1, 3);
  TComCNNLoopFilter filter;
  p.createFilter(filter);
  EXPECT_EXIT(filter.filterDecodedPicture(&p.pic()), testing::ExitedWithCode(1), "deploy.prototxt");

  // A 3x3 network without padding gives fewer values than samples.
  const std::string unpadded = writeLoopFilterModels("unpadded", [](int) {
    return vexmodel::convolutionLayer("res", "data", "res", 3, 3, 1, 0, std::vector<float>(9, 0.1f), 0.0f);
  });
  for (const char* framework : FRAMEWORKS)
  {
    CnnTestPicture q(64, 64, CHROMA_400, 64, 10, framework, unpadded, 37);
    TComCNNLoopFilter f;
    q.createFilter(f);
    TComSplitImg split;
    EXPECT_EXIT(f.applyCnnBySubImages(split, &q.pic(), nullptr, framework), testing::ExitedWithCode(1),
                std::string(framework) == "Caffe" ? "The CNN loop filter network \".*/QP34.caffemodel\" gives 3844 values"
                                                  : "The network \".*/deploy.prototxt\" gives 3844 output values");
  }
}
