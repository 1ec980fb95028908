// The reduced-resolution trial of I-slice CTUs: the choice among the three variants,
// the reduced QP and lambda, which CTUs try it, the half-resolution reconstruction of
// every CTU, and a full-resolution result that the trial leaves as it was. The decision
// runs on stand-in mode checks (fixed costs, no samples) and the stand-in networks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "CuTreeScene.h"
#include "TLibCommon/TComBarcNetworks.h"
#include "common/StandInModelFolder.h"
#include "common/TestSupport.h"

using namespace cutreetest;

namespace
{
// Stand-in checks: every trial reconstructs its block as the original and has a
// distortion (and cost) of its area times fullFactor, or times reducedFactor with
// reducedBits bits for reduced blocks.
std::function<FakeTrial(const CheckCall&)> standInChecks(CuTreeScene& scene, double fullFactor, double reducedFactor,
                                                         uint32_t reducedBits)
{
  return [&scene, fullFactor, reducedFactor, reducedBits](const CheckCall& call) {
    scene.cu.origYuv(call.width, call.height)->copyClippedTo(scene.cu.bestReco(call.width, call.height));
    FakeTrial t;
    t.mode = MODE_INTRA;
    t.bits = call.reduced ? reducedBits : 10;
    t.distortion = uint32_t(double(call.width * call.height) * (call.reduced ? reducedFactor : fullFactor));
    t.cost = double(t.distortion);
    return t;
  };
}

SceneOptions barcScene(int width, int height, uint32_t ctuSize, bool barc, int qp = 32)
{
  SceneOptions o;
  o.width = width;
  o.height = height;
  o.ctuSize = ctuSize;
  o.qp = qp;
  o.configure = [barc](TEncTop& top) {
    top.setBarcIntraLuma(barc);
    top.setDLFramework("Caffe");
    top.setWorkingMode("CPU");
    top.setMaxBTDepthISliceL(1);
    top.setMaxBTDepthISliceC(1);
  };
  return o;
}

struct BarcScene
{
  explicit BarcScene(const SceneOptions& o) : scene(o)
  {
    EXPECT_TRUE(models.ready());
    scene.cu.fake = true;
    if (scene.top.getSPS()->getUseReducedResolutionCtus())
    {
      scene.prepareReducedResolution();
    }
  }
  vextest::StandInModelFolder models{ vextest::tempPath("barc_trial") };
  CuTreeScene scene;
};

// |half-resolution sample - 2x2 mean of the reconstruction| over the visible area of CTU
// addr: the stand-in down-scaler's output.
double worstHalfResolutionError(CuTreeScene& scene, uint32_t addr)
{
  TComPic* pic = scene.pic.get();
  const TComDataCU* ctu = pic->getCtu(addr);
  const int w = std::min(int(scene.options.ctuSize), scene.options.width - int(ctu->getCUPelX()));
  const int h = std::min(int(scene.options.ctuSize), scene.options.height - int(ctu->getCUPelY()));
  TComPicYuv* rec = pic->getPicYuvRec();
  TComPicYuv* half = pic->getPicYuvReducedRec();
  const Pel* r = rec->getSampleAddr(COMPONENT_Y, int(addr), 0);
  const Pel* d = half->getHalfResSampleAddr(COMPONENT_Y, int(addr), 0);
  const int rs = rec->getStride(COMPONENT_Y);
  const int ds = half->getStride(COMPONENT_Y);
  double worst = 0;
  for (int y = 0; y < h / 2; y++)
  {
    for (int x = 0; x < w / 2; x++)
    {
      const Pel* p = r + 2 * y * rs + 2 * x;
      const double mean = (p[0] + p[1] + p[rs] + p[rs + 1]) / 4.0;
      worst = std::max(worst, std::abs(d[y * ds + x] - mean));
    }
  }
  return worst;
}
}  // namespace

TEST(TEncCuReducedResolution, ChoiceFavoursReducedAndTheNetworkOnTies)
{
  const struct
  {
    double c, m, n;
    TEncCu::ResolutionChoice choice;
  } cases[] = {
    { 10, 20, 30, TEncCu::KEEP_FULL_RESOLUTION },  { 10, 10, 30, TEncCu::REDUCED_FIXED_FILTER },
    { 10, 30, 10, TEncCu::REDUCED_NETWORK },       { 10, 10, 10, TEncCu::REDUCED_NETWORK },
    { 30, 10, 20, TEncCu::REDUCED_FIXED_FILTER },  { 30, 20, 10, TEncCu::REDUCED_NETWORK },
    { 30, 15, 15, TEncCu::REDUCED_NETWORK },       { 10, MAX_DOUBLE, MAX_DOUBLE, TEncCu::KEEP_FULL_RESOLUTION },
  };
  for (const auto& tc : cases)
  {
    EXPECT_EQ(TEncCu::chooseResolution(tc.c, tc.m, tc.n), tc.choice) << tc.c << " " << tc.m << " " << tc.n;
  }
}

// QP - 7, but never below the lowest QP of the bit depth, at both ends.
TEST(TEncCuReducedResolution, ReducedQpStaysInTheQuantiserRange)
{
  const struct
  {
    int qp, qpBdOffset, reduced;
  } cases[] = { { 32, 0, 25 }, { 7, 0, 0 }, { 3, 0, 0 }, { 3, 12, -4 }, { -5, 12, -12 }, { 51, 12, 44 } };
  for (const auto& tc : cases)
  {
    EXPECT_EQ(reducedResolutionQp(tc.qp, tc.qpBdOffset), tc.reduced) << tc.qp << " offset " << tc.qpBdOffset;
  }
}

TEST(TEncCuReducedResolution, LambdaOfReducedAndOfNormalCoding)
{
  BarcScene s(barcScene(256, 64, 128, true, 32));
  CuTreeScene& scene = s.scene;
  scene.cu.xSetReducedResolutionLambda(scene.slice, true);
  EXPECT_NEAR(scene.top.getRdCost()->getLambda(), 11.4905, 1e-4);
  EXPECT_NEAR(scene.top.getRdCost()->computeRdCost(1000, 0, DIST_DEFAULT), 11490.0, 1.0);
  EXPECT_NEAR(scene.slice->getLambdas()[0], 11.4905, 1e-4);
  scene.cu.xSetReducedResolutionLambda(scene.slice, false);
  EXPECT_NEAR(scene.top.getRdCost()->getLambda(), 57.9084, 1e-4);

  // The chroma tree after a trial is decided with the normal lambda.
  double chromaLambda = 0;
  const auto checks = standInChecks(scene, 1.0, 1.0, 10);
  scene.cu.trialOf = [&](const CheckCall& call) {
    if (scene.slice->getTextType() == CHANNEL_TYPE_CHROMA)
    {
      chromaLambda = scene.top.getRdCost()->getLambda();
    }
    return checks(call);
  };
  scene.decide(0);
  EXPECT_EQ(scene.cu.getCounters().reducedTrials, 1u);
  EXPECT_NEAR(chromaLambda, 57.9084, 1e-4);
}

// A CTU cut by the picture edge to a visible side that is not a multiple of 16 keeps full
// resolution without a trial; every CTU has its half-resolution reconstruction.
TEST(TEncCuReducedResolution, EdgeCtusTryReducedResolutionOnlyWithSidesOfSixteens)
{
  const struct
  {
    int width, height;
    bool secondTried;
  } cases[] = { { 136, 64, false }, { 144, 64, true },  { 152, 64, false }, { 168, 64, false },
                { 128, 136, false }, { 128, 144, true }, { 128, 152, false }, { 128, 168, false } };
  for (const auto& tc : cases)
  {
    SCOPED_TRACE(testing::Message() << tc.width << "x" << tc.height);
    BarcScene s(barcScene(tc.width, tc.height, 128, true));
    CuTreeScene& scene = s.scene;
    scene.cu.trialOf = standInChecks(scene, 1000.0, 1.0, 10);  // full resolution is dear
    ASSERT_EQ(scene.numCtus(), 2u);
    scene.decide(0);
    EXPECT_EQ(scene.cu.getCounters().reducedTrials, 1u);
    EXPECT_TRUE(scene.pic->getCtu(0)->isReducedResolution(CHANNEL_TYPE_LUMA));
    scene.decide(1);
    EXPECT_EQ(scene.cu.getCounters().reducedTrials, tc.secondTried ? 2u : 1u);
    const TComDataCU* second = scene.pic->getCtu(1);
    EXPECT_EQ(second->isReducedResolution(CHANNEL_TYPE_LUMA), tc.secondTried);
    if (!second->isReducedResolution(CHANNEL_TYPE_LUMA))
    {
      EXPECT_LE(worstHalfResolutionError(scene, 1), 0.5 + 1e-3);
    }
  }
}

TEST(TEncCuReducedResolution, OnlyCtusOf128TryReducedResolution)
{
  BarcScene s(barcScene(128, 64, 64, true));
  CuTreeScene& scene = s.scene;
  scene.cu.trialOf = standInChecks(scene, 1000.0, 1.0, 10);
  EXPECT_FALSE(scene.top.getSPS()->getUseReducedResolutionCtus());
  for (uint32_t addr = 0; addr < scene.numCtus(); addr++)
  {
    EXPECT_FALSE(scene.decide(addr)->isReducedResolution(CHANNEL_TYPE_LUMA));
  }
  EXPECT_EQ(scene.cu.getCounters().reducedTrials, 0u);
}

// Where full resolution wins, the trial leaves the CTU as a run without it decides it.
TEST(TEncCuReducedResolution, FullResolutionResultIsKeptAsItWas)
{
  struct Result
  {
    double cost;
    uint32_t bits, distortion;
    std::vector<int> tree;
    std::vector<Pel> luma;
  };
  auto run = [](bool barc) {
    BarcScene s(barcScene(128, 64, 128, barc));
    CuTreeScene& scene = s.scene;
    scene.cu.trialOf = standInChecks(scene, 1.0, 1.0, 1000000);  // reduced blocks spend far too many bits
    TComDataCU* ctu = scene.decide(0);
    EXPECT_EQ(scene.cu.getCounters().reducedTrials, barc ? 1u : 0u);
    EXPECT_FALSE(ctu->isReducedResolution(CHANNEL_TYPE_LUMA));
    Result r{ ctu->getTotalCost(), ctu->getTotalBits(), ctu->getTotalDistortion(), {}, {} };
    for (uint32_t p = 0; p < scene.pic->getNumPartitionsInCtu(); p++)
    {
      r.tree.insert(r.tree.end(), { int(ctu->getDepth(CHANNEL_TYPE_LUMA, p)), int(ctu->getWidth(CHANNEL_TYPE_LUMA, p)),
                                    int(ctu->getHeight(CHANNEL_TYPE_LUMA, p)), int(ctu->getQP(CHANNEL_TYPE_LUMA, p)),
                                    int(ctu->getPredictionMode()[p]) });
    }
    const TComPicYuv* rec = scene.pic->getPicYuvRec();
    for (int y = 0; y < 64; y++)
    {
      const Pel* row = rec->getPlaneOrigin(COMPONENT_Y) + y * rec->getStride(COMPONENT_Y);
      r.luma.insert(r.luma.end(), row, row + 128);
    }
    return r;
  };
  const Result with = run(true);
  const Result without = run(false);
  EXPECT_EQ(with.cost, without.cost);
  EXPECT_EQ(with.bits, without.bits);
  EXPECT_EQ(with.distortion, without.distortion);
  EXPECT_EQ(with.tree, without.tree);
  EXPECT_TRUE(with.luma == without.luma);
}
