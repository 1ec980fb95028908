// The CU decision on real content with the real mode checks: every visible unit of the
// CTU is decided, the reconstruction follows the original, the bits the decision
// estimated agree with the bits the CTU's syntax takes, and a repeated run decides the
// same.

#include <gtest/gtest.h>

#include <cmath>

#include "AllocationCounter.h"
#include "CuTreeScene.h"

using namespace cutreetest;

namespace
{
struct DecideCase
{
  int width, height;
  ChromaFormat format;
  int bitDepth;
  const char* name;
};

// The CTU's syntax written on the CTU coder: its bits.
uint32_t writtenBits(CuTreeScene& scene, TComDataCU* ctu)
{
  // The coder and the bit counter are attached first and the count is reset last, so the number
  // returned covers this CTU alone and not what was counted before it.
  TEncEntropy* entropy = scene.top.getEntropyCoder();
  TEncSbac* ctuCoder = scene.ctuRdCoder();
  entropy->setEntropyCoder(ctuCoder);
  entropy->setBitstream(&scene.bitCounter);
  entropy->resetBits();
  scene.cu.writeCtu(ctu);
  return entropy->getNumberOfWrittenBits();
}

// Each picture is read with its own stride, since the original and the reconstruction may be
// padded differently.
double lumaPsnr(const TComPicYuv* org, const TComPicYuv* rec, int bitDepth)
{
  double sse = 0;
  const int w = org->getWidth(COMPONENT_Y);
  const int h = org->getHeight(COMPONENT_Y);
  for (int y = 0; y < h; y++)
  {
    for (int x = 0; x < w; x++)
    {
      const double d = org->getPlaneOrigin(COMPONENT_Y)[y * org->getStride(COMPONENT_Y) + x] -
                       rec->getPlaneOrigin(COMPONENT_Y)[y * rec->getStride(COMPONENT_Y) + x];
      sse += d * d;
    }
  }
  const double peak = double((1 << bitDepth) - 1);
  // Identical pictures would divide by zero and get 99 instead, which passes the tests' lower
  // bound. For 8-bit samples the 30 dB they ask for is a mean squared error of about 65 (255 * 255
  // / 65 is roughly 1000).
  return sse == 0 ? 99.0 : 10.0 * std::log10(peak * peak * w * h / sse);
}

// The three vectors run in parallel, one entry per CTU in address order; psnr covers the whole
// picture.
struct DecideRun
{
  std::vector<uint32_t> estimated;
  std::vector<uint32_t> written;
  std::vector<double> costs;
  double psnr = 0;
};

// sliceType P: one reference, the texture moved by (3, 1).
DecideRun runPicture(const DecideCase& c, SliceType sliceType = I_SLICE,
                     const std::function<void(TEncTop&)>& configure = {})
{
  SceneOptions o;
  o.width = c.width;
  o.height = c.height;
  o.format = c.format;
  o.bitDepth = c.bitDepth;
  o.qp = 27;
  o.sliceType = sliceType;
  o.configure = configure;
  CuTreeScene scene(o);
  if (sliceType != I_SLICE)
  {
    // An inter slice needs its reference in place before the first CTU is decided.
    scene.addShiftedReference(3, 1);
  }
  DecideRun run;
  for (uint32_t addr = 0; addr < scene.numCtus(); addr++)
  {
    TComDataCU* ctu = scene.decide(addr);
    // The estimate and the cost are taken from the record before writtenBits codes the same CTU,
    // so the two bit counts come from separate passes.
    run.estimated.push_back(ctu->getTotalBits());
    run.costs.push_back(ctu->getTotalCost());
    run.written.push_back(writtenBits(scene, ctu));
    // Every visible 4x4 unit holds a decided CU (intra only in I slices).
    const uint32_t units = scene.options.ctuSize / 4;
    for (uint32_t y = 0; y < units; y++)
    {
      for (uint32_t x = 0; x < units; x++)
      {
        // Units beyond the picture edge hold no decision to check. In a 72-wide picture with
        // 64-sample CTUs, the second CTU starts at 64 and only its unit columns 0 and 1 are
        // visible.
        if (ctu->getCUPelX() + 4 * x >= uint32_t(c.width) || ctu->getCUPelY() + 4 * y >= uint32_t(c.height))
        {
          continue;
        }
        const uint32_t part = g_auiRasterToZscan[y * units + x];  // the unit maps of the CTU size
        EXPECT_TRUE(ctu->isIntra(part) || (sliceType != I_SLICE && ctu->isInter(part)))
            << c.name << " CTU " << addr << " unit " << x << "," << y;
      }
    }
  }
  run.psnr = lumaPsnr(scene.pic->getPicYuvOrg(), scene.pic->getPicYuvRec(), c.bitDepth);
  return run;
}
}  // namespace

TEST(TEncCuDecide, IntraPictureIsDecidedAndItsBitsAgreeWithTheSyntax)
{
  // 64x64 is one whole CTU; 72x40 has CTUs cut by the right and lower edges, where blocks cannot
  // all be coded at full size.
  const DecideCase cases[] = {
    { 64, 64, CHROMA_420, 8, "64x64 4:2:0 8-bit" },
    { 72, 40, CHROMA_420, 8, "72x40 4:2:0 8-bit" },
    { 72, 40, CHROMA_400, 8, "72x40 4:0:0 8-bit" },
    { 72, 40, CHROMA_444, 10, "72x40 4:4:4 10-bit" },
    { 72, 40, CHROMA_422, 8, "72x40 4:2:2 8-bit" },
  };
  for (const DecideCase& c : cases)
  {
    const DecideRun run = runPicture(c);
    uint64_t estimated = 0;
    uint64_t written = 0;
    for (size_t i = 0; i < run.estimated.size(); i++)
    {
      estimated += run.estimated[i];
      written += run.written[i];
      // MAX_DOUBLE is the cost of a record that no candidate has filled, so a lower cost means
      // that a decision was reached.
      EXPECT_LT(run.costs[i], MAX_DOUBLE) << c.name << " CTU " << i;
    }
    // The 3 percent holds for the picture's sum, not for each CTU: 10000 written bits allow an
    // estimate from 9700 to 10300.
    EXPECT_NEAR(double(estimated), double(written), 0.03 * double(written)) << c.name;
    EXPECT_GT(run.psnr, 30.0) << c.name;
  }
}

TEST(TEncCuDecide, RepeatedRunsDecideTheSame)
{
  const DecideCase c{ 72, 40, CHROMA_420, 8, "72x40" };
  const DecideRun a = runPicture(c);
  const DecideRun b = runPicture(c);
  EXPECT_EQ(a.estimated, b.estimated);
  EXPECT_EQ(a.written, b.written);
  // Costs are compared exactly, without a tolerance. Each run builds its own scene, so a
  // difference points to state that outlives a scene or to uninitialised data.
  EXPECT_EQ(a.costs, b.costs);
}

TEST(TEncCuDecide, InterPictureWithEachFastSwitchAlone)
{
  struct Switch
  {
    const char* name;
    std::function<void(TEncTop&)> set;
  } switches[] = {
    { "none", [](TEncTop&) {} },
    { "ECU", [](TEncTop& t) { t.setUseEarlyCU(true); } },
    { "ESD", [](TEncTop& t) { t.setUseEarlySkipDetection(true); } },
    { "FDM", [](TEncTop& t) { t.setUseFastDecisionForMerge(true); } },
    { "LCTUFast", [](TEncTop& t) { t.setLCTUFast(1); } },
    { "IMV", [](TEncTop& t) { t.setIMV(true); } },
  };
  const DecideCase c{ 72, 40, CHROMA_420, 8, "72x40 P" };
  for (const Switch& sw : switches)
  {
    SCOPED_TRACE(sw.name);
    // All the switches are turned off first and sw.set comes last, so a run has at most one of
    // them on and does not depend on the encoder's defaults; "none" is the baseline.
    const DecideRun run = runPicture(c, P_SLICE, [&](TEncTop& t) {
      t.setUseEarlyCU(false);
      t.setUseEarlySkipDetection(false);
      t.setUseFastDecisionForMerge(false);
      t.setLCTUFast(0);
      t.setIMV(false);
      sw.set(t);
    });
    uint64_t estimated = 0;
    uint64_t written = 0;
    for (size_t i = 0; i < run.estimated.size(); i++)
    {
      estimated += run.estimated[i];
      written += run.written[i];
      EXPECT_LT(run.costs[i], MAX_DOUBLE) << "CTU " << i;
    }
    EXPECT_NEAR(double(estimated), double(written), 0.03 * double(written));
    EXPECT_GT(run.psnr, 30.0);
  }
}

TEST(TEncCuDecide, NothingIsAllocatedAfterTheFirstCtu)
{
  for (SliceType type : { I_SLICE, P_SLICE })
  {
    SceneOptions o;
    // With 64-sample CTUs this makes 3 x 2 CTUs, the last column and row only 8 samples wide or
    // high, so cut CTUs are among the counted ones.
    o.width = 136;
    o.height = 72;
    o.sliceType = type;
    CuTreeScene scene(o);
    if (type != I_SLICE)
    {
      scene.addShiftedReference(3, 1);
    }
    scene.cu.writeCtu(scene.decide(0));  // first use of process-wide caches
    // Reset only now, so the allocations of building the scene and of the first CTU do not count.
    vextest::g_allocations = 0;
    vextest::g_counting = true;
    for (uint32_t addr = 1; addr < scene.numCtus(); addr++)
    {
      scene.cu.writeCtu(scene.decide(addr));
    }
    // Counting stops before the check, as a failing EXPECT may itself allocate for its message.
    vextest::g_counting = false;
    EXPECT_EQ(vextest::g_allocations.load(), 0) << type;
  }
}
