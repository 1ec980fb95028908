// The rate controller's formulas on small hand-computed cases: the model adaptation
// steps, the level and ratio tables of the GOP structures, the GOP, picture and CTU
// budgets, the lambda and QP clip chains, the model updates and their guards.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "TLibEncoder/TEncRateCtrl.h"

namespace
{
// A 100 x 100 picture of 64 x 64 CTUs: four CTUs of 4096, 2304, 2304 and 1296 pixels.
const int WIDTH = 100;
const int HEIGHT = 100;
const int CTU = 64;

std::vector<GOPEntry> gopOf(const std::vector<int>& pocs, const std::vector<bool>& reference)
{
  std::vector<GOPEntry> gop(pocs.size());
  for (size_t i = 0; i < pocs.size(); i++)
  {
    gop[i].m_POC = pocs[i];
    gop[i].m_refPic = reference[i];
  }
  return gop;
}

const std::vector<GOPEntry> LOW_DELAY_4 = gopOf({ 1, 2, 3, 4 }, { true, true, true, true });
const std::vector<GOPEntry> RANDOM_ACCESS_8 =
  gopOf({ 8, 4, 2, 1, 3, 6, 5, 7 }, { true, true, true, false, false, true, false, false });
const std::vector<GOPEntry> LOW_DELAY_2 = gopOf({ 1, 2 }, { false, true });

// A controller at 30 frames per second over the picture above: bitrate 30000 gives
// 0.1 bits per pixel, 100000 target bits over 100 frames and 1000 bits per frame.
struct Controller
{
  explicit Controller(const std::vector<GOPEntry>& gop, int keepHier = 1, int totalFrames = 100,
                      int bitrate = 30000, bool separate = true)
  {
    rc.init(totalFrames, bitrate, 30, int(gop.size()), WIDTH, HEIGHT, CTU, CTU, keepHier, separate, gop.data());
  }
  ~Controller() { rc.setRCGOP(nullptr); }
  TEncRcSequence& seq() { return *rc.getRCSeq(); }
  // A GOP state of n pictures made current.
  TEncRcGop& startGop(int n)
  {
    gop = std::make_unique<TEncRcGop>();
    gop->create(&rc, n);
    rc.setRCGOP(gop.get());
    return *gop;
  }
  TEncRcPicture& startPicture(int level)
  {
    rc.initRCPic(level);
    return *rc.getRCPic();
  }
  // A coded picture of the list of previous pictures with the given results.
  // Its model update goes to a scratch controller, so this one's models stay as they are.
  void addPrevious(int level, int headerBits, int qp, double lambda)
  {
    if (!scratch)
    {
      scratch = std::make_unique<Controller>(LOW_DELAY_4);
      scratch->startGop(4);
    }
    TEncRcPicture* pic = new TEncRcPicture();
    pic->create(&scratch->seq(), scratch->gop.get(), level, rc.getPicList());
    pic->updateModelAfterPicture(headerBits, 1000, qp, lambda, P_SLICE);
    rc.pushPreviousPicture(pic);
  }

  TEncRateCtrl rc;
  std::unique_ptr<TEncRcGop> gop;
  std::unique_ptr<Controller> scratch;
};

TEST(TEncRateCtrl, AlphaAndBetaStepsByTargetBpp)
{
  const struct
  {
    double bpp, alpha, beta;
  } cases[] = { { 0.0299, 0.01, 0.005 }, { 0.03, 0.05, 0.025 }, { 0.0799, 0.05, 0.025 }, { 0.08, 0.1, 0.05 },
                { 0.1999, 0.1, 0.05 },   { 0.2, 0.2, 0.1 },     { 0.25, 0.2, 0.1 },      { 0.4999, 0.2, 0.1 },
                { 0.5, 0.4, 0.2 },       { 3.0, 0.4, 0.2 } };
  for (const auto& c : cases)
  {
    double alpha = 0.0;
    double beta = 0.0;
    TEncRcSequence::alphaBetaSteps(c.bpp, alpha, beta);
    EXPECT_DOUBLE_EQ(alpha, c.alpha) << c.bpp;
    EXPECT_DOUBLE_EQ(beta, c.beta) << c.bpp;
  }
  // 75000 bits per second at 30 frames over 10000 pixels: 0.25 bits per pixel.
  Controller c(LOW_DELAY_4, 0, 100, 75000);
  EXPECT_DOUBLE_EQ(c.seq().getTargetBpp(), 0.25);
  EXPECT_DOUBLE_EQ(c.seq().getAlphaUpdate(), 0.2);
  EXPECT_DOUBLE_EQ(c.seq().getBetaUpdate(), 0.1);
}

TEST(TEncRateCtrl, SequenceBudgetsAndInitialModels)
{
  // 5 Mbit/s over 3000 frames at 30 frames per second: 5e8 bits, beyond 32 bits when
  // multiplied out first.
  TEncRateCtrl big;
  big.init(3000, 5000000, 30, 4, WIDTH, HEIGHT, CTU, CTU, 0, true, LOW_DELAY_4.data());
  EXPECT_EQ(big.getRCSeq()->getTargetBits(), int64_t(500000000));
  EXPECT_EQ(big.getRCSeq()->getAverageBits(), 166666);

  Controller c(LOW_DELAY_4, 0);
  EXPECT_EQ(c.seq().getTargetBits(), 100000);
  EXPECT_EQ(c.seq().getAverageBits(), 1000);
  EXPECT_EQ(c.seq().getNumberOfLCU(), 4);
  EXPECT_EQ(c.seq().getNumPixel(), 10000);
  EXPECT_EQ(c.seq().getLeftAverageBits(), 1000);
  for (int level = 0; level < c.seq().getNumberOfLevel(); level++)
  {
    const TRCParameter expected = level == 0 ? TRCParameter{ 6.7542, 1.786 } : TRCParameter{ 3.2003, -1.367 };
    EXPECT_DOUBLE_EQ(c.seq().getPicPara(level).m_alpha, expected.m_alpha) << level;
    EXPECT_DOUBLE_EQ(c.seq().getPicPara(level).m_beta, expected.m_beta) << level;
    for (int ctu = 0; ctu < 4; ctu++)
    {
      EXPECT_DOUBLE_EQ(c.seq().getLCUPara(level, ctu).m_alpha, expected.m_alpha);
      EXPECT_DOUBLE_EQ(c.seq().getLCUPara(level, ctu).m_beta, expected.m_beta);
    }
  }
}

TEST(TEncRateCtrl, LevelAndRatioTablesOfEachStructure)
{
  const struct
  {
    const char* name;
    const std::vector<GOPEntry>* gop;
    int keepHier, bitrate;
    int levels;
    std::vector<int> ratios, positionLevels;
    int adaptiveBit;
  } cases[] = {
    // Flat: one level plus intra and non-reference levels.
    { "LD4 flat", &LOW_DELAY_4, 0, 30000, 3, { 10, 10, 10, 10 }, { 1, 1, 1, 1 }, 0 },
    // Low-delay GOP of 4: the last ratio by bpp (> 0.2, > 0.1, > 0.05, else).
    { "LD4 bpp 0.25", &LOW_DELAY_4, 1, 75000, 5, { 2, 3, 2, 6 }, { 3, 2, 3, 1 }, 0 },
    { "LD4 bpp 0.2", &LOW_DELAY_4, 1, 60000, 5, { 2, 3, 2, 10 }, { 3, 2, 3, 1 }, 0 },
    { "LD4 bpp 0.1", &LOW_DELAY_4, 2, 30000, 5, { 2, 3, 2, 12 }, { 3, 2, 3, 1 }, 1 },
    { "LD4 bpp 0.05", &LOW_DELAY_4, 1, 15000, 5, { 2, 3, 2, 14 }, { 3, 2, 3, 1 }, 0 },
    // Random-access GOP of 8: four levels always, the first two ratios by bpp.
    { "RA8 flat", &RANDOM_ACCESS_8, 0, 30000, 6, { 10, 10, 10, 2, 2, 10, 2, 2 }, { 1, 2, 3, 4, 4, 3, 4, 4 }, 0 },
    { "RA8 bpp 0.25", &RANDOM_ACCESS_8, 2, 75000, 6, { 15, 5, 4, 1, 1, 4, 1, 1 }, { 1, 2, 3, 4, 4, 3, 4, 4 }, 2 },
    { "RA8 bpp 0.15", &RANDOM_ACCESS_8, 1, 45000, 6, { 20, 6, 4, 1, 1, 4, 1, 1 }, { 1, 2, 3, 4, 4, 3, 4, 4 }, 0 },
    { "RA8 bpp 0.1", &RANDOM_ACCESS_8, 1, 30000, 6, { 25, 7, 4, 1, 1, 4, 1, 1 }, { 1, 2, 3, 4, 4, 3, 4, 4 }, 0 },
    { "RA8 bpp 0.05", &RANDOM_ACCESS_8, 1, 15000, 6, { 30, 8, 4, 1, 1, 4, 1, 1 }, { 1, 2, 3, 4, 4, 3, 4, 4 }, 0 },
    // Another structure: levels by GOP size, flat ratios (and a notice).
    { "LD2", &LOW_DELAY_2, 2, 30000, 4, { 2, 10 }, { 2, 1 }, 0 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    Controller rc(*c.gop, c.keepHier, 100, c.bitrate);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.gop == &LOW_DELAY_2 ? "\n hierarchical bit allocation is not support for the specified coding "
                                           "structure currently.\n"
                                         : "");
    EXPECT_EQ(rc.seq().getNumberOfLevel(), c.levels);
    EXPECT_EQ(rc.seq().getAdaptiveBits(), c.adaptiveBit);
    for (size_t i = 0; i < c.ratios.size(); i++)
    {
      EXPECT_EQ(rc.seq().getBitRatio(int(i)), c.ratios[i]) << i;
      EXPECT_EQ(rc.seq().getGOPID2Level(int(i)), c.positionLevels[i]) << i;
    }
  }
}

TEST(TEncRateCtrl, GopTargetsWithWindowAndFloor)
{
  Controller c(LOW_DELAY_4, 1);  // ratios 2, 3, 2, 12
  // Window 40: 4 x (100000 - 60 x 1000) / 40.
  TEncRcGop& first = c.startGop(4);
  EXPECT_EQ(first.getTargetBits(), 4000);
  EXPECT_EQ(first.getTargetBitInGOP(0), 421);  // 2 x 4000 / 19
  EXPECT_EQ(first.getTargetBitInGOP(1), 631);
  EXPECT_EQ(first.getTargetBitInGOP(2), 421);
  EXPECT_EQ(first.getTargetBitInGOP(3), 2526);
  // Overspent: 4 x (50000 - 59 x 1000) / 40 is negative, so the floor of 200.
  c.seq().updateAfterPicture(50000);
  EXPECT_EQ(c.startGop(4).getTargetBits(), 200);

  // Fewer frames left than the window: the window is the frames left.
  Controller shortRun(LOW_DELAY_4, 1, 10);
  EXPECT_EQ(shortRun.startGop(4).getTargetBits(), 4000);
  shortRun.seq().updateAfterPicture(5500);  // 4500 bits over 9 frames
  EXPECT_EQ(shortRun.startGop(2).getTargetBits(), 1000);
}

TEST(TEncRateCtrl, PictureTargetWithSixteenFrameRuleAndHeaderBits)
{
  // More than 16 frames left: 0.1 x the share of the GOP's bits left + 0.9 x the GOP's
  // target of the position. The second picture: int(3000 x 3 / 17) = 529, then
  // int(52.9 + 0.9 x 631) = 620.
  Controller c(LOW_DELAY_4, 1);
  TEncRcGop& gop = c.startGop(4);
  gop.updateAfterPicture(1000);
  EXPECT_EQ(c.startPicture(2).getTargetBits(), 620);

  // 16 frames: the plain share.
  Controller s(LOW_DELAY_4, 1, 16);
  s.startGop(4).updateAfterPicture(1000);
  TEncRcPicture& plain = s.startPicture(2);
  EXPECT_EQ(plain.getTargetBits(), 529);
  EXPECT_EQ(plain.getBitsLeft(), 529);
  EXPECT_EQ(plain.getLCU(0).m_numberOfPixel, 4096);
  EXPECT_EQ(plain.getLCU(1).m_numberOfPixel, 36 * 64);
  EXPECT_EQ(plain.getLCU(3).m_numberOfPixel, 36 * 36);

  // Same-level pictures spent 700 and 800 header bits: the target rises to 750 + 100.
  s.addPrevious(2, 700, 30, 50.0);
  s.addPrevious(1, 5000, 30, 50.0);
  s.addPrevious(2, 800, 30, 50.0);
  TEncRcPicture& raised = s.startPicture(2);
  EXPECT_EQ(raised.getEstHeaderBits(), 750);
  EXPECT_EQ(raised.getTargetBits(), 850);
  EXPECT_EQ(raised.getBitsLeft(), 100);
}

TEST(TEncRateCtrl, PictureLambdaClipChain)
{
  // Level 1 at 0.1 bpp: 3.2003 x 0.1^-1.367 = 74.506 (QP 32).
  const struct
  {
    const char* name;
    std::vector<std::pair<int, double>> previous;  // level, lambda
    double lambda;
    int qp;
  } cases[] = {
    { "no previous picture", {}, 74.5059, 32 },
    { "same level 20: at most 40", { { 1, 20.0 } }, 40.0, 29 },
    { "then a last picture of 2: at most 20.16", { { 1, 20.0 }, { 2, 2.0 } }, 20.1587, 26 },
    { "an invalid last lambda: the last positive one", { { 1, 20.0 }, { 2, -1.0 } }, 40.0, 29 },
    { "only another level at 50", { { 2, 50.0 } }, 74.5059, 32 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Controller rc(LOW_DELAY_4, 1);
    rc.startGop(4);
    for (const auto& p : c.previous)
    {
      rc.addPrevious(p.first, 0, TEncRateCtrl::RC_INVALID_QP, p.second);
    }
    TEncRcPicture& pic = rc.startPicture(1);
    pic.setTargetBits(1000);
    const double lambda = pic.estimatePictureLambda(rc.rc.getPicList(), P_SLICE);
    EXPECT_NEAR(lambda, c.lambda, 1e-4);
    EXPECT_DOUBLE_EQ(pic.getEstimatedLambda(), lambda);
    EXPECT_EQ(pic.estimatePictureQp(lambda, rc.rc.getPicList()), c.qp);
  }

  // The CTU weights share the target by each CTU's model at this lambda: equal models,
  // so by pixels.
  Controller rc(LOW_DELAY_4, 1);
  rc.startGop(4);
  TEncRcPicture& pic = rc.startPicture(1);
  pic.setTargetBits(1000);
  pic.estimatePictureLambda(rc.rc.getPicList(), P_SLICE);
  EXPECT_NEAR(pic.getLCU(0).m_bitWeight, 409.6, 1e-9);
  EXPECT_NEAR(pic.getLCU(3).m_bitWeight, 129.6, 1e-9);

  // An intra picture: (6.7542 / 256) x ((40000 / 10000)^1.2517 / 0.2)^1.786 = 10.366.
  TEncRcPicture& intra = rc.startPicture(0);
  intra.setTotalIntraCost(40000.0);
  intra.setTargetBits(2000);
  EXPECT_NEAR(intra.estimatePictureLambda(rc.rc.getPicList(), I_SLICE), 10.3662, 1e-4);
}

TEST(TEncRateCtrl, PictureQpClipChain)
{
  // Lambda 74.506 gives QP 32; same level within 3, then the last picture within 10.
  const struct
  {
    const char* name;
    std::vector<std::pair<int, int>> previous;  // level, QP
    int qp;
  } cases[] = {
    { "same level 25", { { 1, 25 } }, 28 },
    { "same level 25, last 15", { { 1, 25 }, { 2, 15 } }, 25 },
    { "last invalid, earlier 15", { { 1, 25 }, { 2, 15 }, { 2, TEncRateCtrl::RC_INVALID_QP } }, 25 },
    { "same level invalid, last 40", { { 1, TEncRateCtrl::RC_INVALID_QP }, { 2, 40 } }, 32 },
    { "last 20 only", { { 2, 20 } }, 30 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Controller rc(LOW_DELAY_4, 1);
    rc.startGop(4);
    for (const auto& p : c.previous)
    {
      rc.addPrevious(p.first, 0, p.second, 50.0);
    }
    const TEncRcPicture& pic = rc.startPicture(1);
    EXPECT_EQ(pic.estimatePictureQp(74.5059, rc.rc.getPicList()), c.qp);
  }
}

TEST(TEncRateCtrl, IntraTargetRefinementAndCtuShares)
{
  Controller c(LOW_DELAY_4, 1);
  c.startGop(4);
  TEncRcPicture& pic = c.startPicture(0);
  pic.setTotalIntraCost(40000.0);
  // 0.3 x (160000 / 1000)^0.5582 x 1000; 0.25 below 1/40 bit per pixel.
  EXPECT_EQ(pic.refineIntraTargetBits(1000), 5099);
  EXPECT_EQ(pic.refineIntraTargetBits(200), 2087);
  // An overspent sequence: the floor, never a power of a non-positive number.
  EXPECT_EQ(pic.refineIntraTargetBits(0), 200);
  EXPECT_EQ(pic.refineIntraTargetBits(-5000), 200);

  const double costs[] = { 10.0, 20.0, 30.0, 40.0 };
  for (int i = 0; i < 4; i++)
  {
    pic.getLCU(i).m_costIntra = costs[i];
  }
  pic.setTotalIntraCost(100.0);
  pic.setTargetBits(1000);
  pic.initLcuIntraTargets();
  const int left[] = { 1000, 900, 700, 400 };
  for (int i = 0; i < 4; i++)
  {
    EXPECT_EQ(pic.getLCU(i).m_targetBitsLeft, left[i]) << i;
  }
  // CTU 0: 10 x ((1000 x 4 + 0 x 5) / 4) / 100.
  EXPECT_DOUBLE_EQ(pic.lcuTargetBpp(I_SLICE), 100.0 / 4096);
  pic.updateAfterLcu(0, 150, 30, 50.0, false);
  // CTU 1: 20 x ((850 x 4 + (850 - 900) x 4) / 4) / 90 = 177.8.
  EXPECT_DOUBLE_EQ(pic.lcuTargetBpp(I_SLICE), 177.0 / 2304);
  EXPECT_DOUBLE_EQ(pic.getRemainingIntraCost(), 70.0);

  // A flat picture has no intra cost: shares of 0, even bits per CTU.
  TEncRcPicture& flat = c.startPicture(0);
  flat.setTargetBits(1000);
  flat.initLcuIntraTargets();
  EXPECT_EQ(flat.getLCU(0).m_targetBitsLeft, 0);
  EXPECT_DOUBLE_EQ(flat.lcuTargetBpp(I_SLICE), 250.0 / 4096);
}

TEST(TEncRateCtrl, InterCtuTargetsFollowTheWeights)
{
  Controller c(LOW_DELAY_4, 1);
  c.startGop(4);
  TEncRcPicture& pic = c.startPicture(1);
  pic.setTargetBits(1000);
  const double weights[] = { 100.0, 200.0, 300.0, 400.0 };
  for (int i = 0; i < 4; i++)
  {
    pic.getLCU(i).m_bitWeight = weights[i];
  }
  EXPECT_DOUBLE_EQ(pic.lcuTargetBpp(P_SLICE), 100.0 / 4096);
  EXPECT_EQ(pic.getLCU(0).m_targetBits, 100);
  pic.updateAfterLcu(0, 200, 30, 50.0, false);
  // 200 - (900 - 800) / 3 + 0.5.
  EXPECT_DOUBLE_EQ(pic.lcuTargetBpp(P_SLICE), 167.0 / 2304);
  // Overspent: at least one bit.
  pic.updateAfterLcu(1, 5000, 30, 50.0, false);
  EXPECT_DOUBLE_EQ(pic.lcuTargetBpp(P_SLICE), 1.0 / 2304);
}

TEST(TEncRateCtrl, CtuLambdaAndQpClipChains)
{
  Controller c(LOW_DELAY_4, 1);
  c.startGop(4);
  TEncRcPicture& pic = c.startPicture(1);
  pic.setTargetBits(1000);
  pic.estimatePictureLambda(c.rc.getPicList(), P_SLICE);  // 74.506
  // The first CTU: within 2^(+-2/3) of the picture lambda only.
  EXPECT_NEAR(pic.lcuLambdaFromBpp(0.1), 74.5059, 1e-4);
  EXPECT_NEAR(pic.lcuLambdaFromBpp(0.01), 118.2708, 1e-4);  // 1734.6 clipped
  EXPECT_EQ(pic.lcuQpFromLambda(74.5059, 30), 32);
  EXPECT_EQ(pic.lcuQpFromLambda(1000.0, 30), 32);
  EXPECT_EQ(pic.lcuQpFromLambda(1.0, 30), 28);

  pic.updateAfterLcu(0, 100, 29, 50.0, false);
  // Then within 2^(+-1/3) of the last CTU's 50 too, and QP within 1 of its 29.
  EXPECT_NEAR(pic.lcuLambdaFromBpp(0.1), 62.9961, 1e-4);
  EXPECT_NEAR(pic.lcuLambdaFromBpp(1.0), 46.9358, 1e-4);
  EXPECT_EQ(pic.lcuQpFromLambda(74.5059, 30), 30);
  EXPECT_EQ(pic.lcuQpFromLambda(1.0, 30), 28);
  // A CTU of skipped CUs only leaves no QP: the one before it counts.
  pic.updateAfterLcu(1, 0, TEncRateCtrl::RC_INVALID_QP, 50.0, false);
  EXPECT_EQ(pic.lcuQpFromLambda(1.0, 30), 28);
  EXPECT_EQ(pic.lcuQpFromLambda(1000.0, 30), 30);
}

TEST(TEncRateCtrl, IntraCtuLambdaStaysInItsQpRange)
{
  Controller c(LOW_DELAY_4, 1);
  c.startGop(4);
  TEncRcPicture& pic = c.startPicture(0);
  // Picture QP 30: lambdas of QPs 27.51 .. 32.49, QPs 28 .. 32.
  const struct
  {
    double cost;
    double lambda;
    int qp;
  } cases[] = { { 1e9, 87.3893, 32 }, { 0.0, 26.7036, 28 } };
  for (const auto& k : cases)
  {
    pic.getLCU(0).m_costIntra = k.cost;
    int qp = 0;
    EXPECT_NEAR(pic.clipLcuLambda(0.1, 30, qp), k.lambda, 1e-4) << k.cost;
    EXPECT_EQ(qp, k.qp) << k.cost;
  }
  // After a CTU at 29 the range narrows to 28 .. 30.
  pic.updateAfterLcu(0, 100, 29, 50.0, false);
  pic.getLCU(1).m_costIntra = 1e9;
  int qp = 0;
  EXPECT_NEAR(pic.clipLcuLambda(0.1, 30, qp), 54.2845, 1e-4);
  EXPECT_EQ(qp, 30);
}

TEST(TEncRateCtrl, CtuModelUpdateBranchesAndClips)
{
  // CTU 0 has 4096 pixels; steps 0.1 and 0.05 at 0.1 bpp.
  const struct
  {
    const char* name;
    TRCParameter start;
    int bits;
    double lambda;
    TRCParameter expected;
  } cases[] = {
    { "towards the coded lambda", { 3.2003, -1.367 }, 100, 50.0, { 2.4634036926891154, -0.9395715919229304 } },
    { "beta clipped to -0.1", { 3.2003, -0.15 }, 41, 1.0, { 2.60700480925751, -0.1 } },
    { "alpha clipped to 0.05", { 0.06, -1.367 }, 41, 1.0, { 0.05, -0.836922565002712 } },
    { "lambda below 0.01: shrink", { 3.2003, -1.367 }, 100, 0.005, { 3.040285, -1.332825 } },
    { "no bits: shrink", { 3.2003, -1.367 }, 0, 50.0, { 3.040285, -1.332825 } },
  };
  for (const auto& k : cases)
  {
    SCOPED_TRACE(k.name);
    Controller c(LOW_DELAY_4, 1);
    c.startGop(4);
    c.seq().setLCUPara(1, 0, k.start);
    TEncRcPicture& pic = c.startPicture(1);
    pic.updateAfterLcu(0, k.bits, 30, k.lambda, true);
    EXPECT_NEAR(c.seq().getLCUPara(1, 0).m_alpha, k.expected.m_alpha, 1e-12);
    EXPECT_NEAR(c.seq().getLCUPara(1, 0).m_beta, k.expected.m_beta, 1e-12);
    EXPECT_EQ(pic.getLCU(0).m_actualBits, k.bits);
    EXPECT_EQ(pic.getLCULeft(), 3);
    EXPECT_EQ(pic.getPixelsLeft(), 10000 - 4096);
  }

  // Intra slices (update flag off) and a shared model leave the CTU models alone.
  Controller c(LOW_DELAY_4, 1);
  c.startGop(4);
  c.startPicture(1).updateAfterLcu(0, 100, 30, 50.0, false);
  EXPECT_DOUBLE_EQ(c.seq().getLCUPara(1, 0).m_alpha, 3.2003);
  Controller shared(LOW_DELAY_4, 1, 100, 30000, false);
  shared.startGop(4);
  shared.startPicture(1).updateAfterLcu(0, 100, 30, 50.0, true);
  EXPECT_DOUBLE_EQ(shared.seq().getPicPara(1).m_alpha, 3.2003);
}

TEST(TEncRateCtrl, PictureAveragesAndModelUpdate)
{
  Controller c(LOW_DELAY_4, 1);
  c.startGop(4);
  TEncRcPicture& pic = c.startPicture(1);
  EXPECT_DOUBLE_EQ(pic.averageLcuQp(), double(TEncRateCtrl::RC_INVALID_QP));
  EXPECT_DOUBLE_EQ(pic.averageLcuLambda(), TEncRateCtrl::RC_INVALID_LAMBDA);
  pic.updateAfterLcu(0, 100, 30, 50.0, false);
  pic.updateAfterLcu(1, 100, TEncRateCtrl::RC_INVALID_QP, 0.005, false);
  pic.updateAfterLcu(2, 100, 0, 200.0, false);
  pic.updateAfterLcu(3, 100, 32, -1.0, false);
  EXPECT_DOUBLE_EQ(pic.averageLcuQp(), 31.0);
  EXPECT_NEAR(pic.averageLcuLambda(), 100.0031, 1e-4);  // 2.7183^(mean of ln 50, ln 200)

  // A P picture of 1000 bits (0.1 bpp) coded at lambda 50 against the model's 74.5.
  pic.updateModelAfterPicture(120, 1000, 30.6, 50.0, P_SLICE);
  EXPECT_EQ(pic.getPicActualQP(), 31);
  EXPECT_EQ(pic.getPicActualHeaderBits(), 120);
  EXPECT_NEAR(c.seq().getPicPara(1).m_alpha, 3.0726543152648724, 1e-12);
  EXPECT_NEAR(c.seq().getPicPara(1).m_beta, -1.3210800782963905, 1e-12);
  EXPECT_DOUBLE_EQ(c.seq().getLastLambda(), 25.0);  // level 1: 0.5 x 0 + 0.5 x 50

  // The shrink branch stores the model and leaves the last lambda.
  TEncRcPicture& shrink = c.startPicture(1);
  shrink.updateModelAfterPicture(0, 1000, -999.0, 0.005, P_SLICE);
  EXPECT_EQ(shrink.getPicActualQP(), TEncRateCtrl::RC_INVALID_QP);
  EXPECT_NEAR(c.seq().getPicPara(1).m_alpha, 3.0726543152648724 * 0.95, 1e-12);
  EXPECT_DOUBLE_EQ(c.seq().getLastLambda(), 25.0);

  // An intra picture over its target: d = clip(0.25 x 1.786 x ln 1.5) = 0.125.
  TEncRcPicture& intra = c.startPicture(0);
  intra.setTotalIntraCost(40000.0);
  intra.setTargetBits(2000);
  intra.updateModelAfterPicture(0, 3000, 30.0, 10.0, I_SLICE);
  EXPECT_NEAR(c.seq().getPicPara(0).m_alpha, 7.653511281703958, 1e-12);
  EXPECT_NEAR(c.seq().getPicPara(0).m_beta, 1.8580367820208998, 1e-12);
}

TEST(TEncRateCtrl, GuardedIntraUpdatesStayFinite)
{
  // Cost per pixel exactly 1 (ln of 1 is 0) and no cost at all: beta stays.
  for (double cost : { 10000.0, 0.0 })
  {
    Controller c(LOW_DELAY_4, 1);
    c.startGop(4);
    TEncRcPicture& intra = c.startPicture(0);
    intra.setTotalIntraCost(cost);
    intra.setTargetBits(2000);
    intra.updateModelAfterPicture(0, 3000, 30.0, 10.0, I_SLICE);
    EXPECT_DOUBLE_EQ(c.seq().getPicPara(0).m_beta, 1.786) << cost;
    EXPECT_TRUE(std::isfinite(c.seq().getPicPara(0).m_alpha)) << cost;
    // The next intra picture of the sequence still gets a usable lambda.
    TEncRcPicture& next = c.startPicture(0);
    next.setTotalIntraCost(cost);
    const double lambda = next.estimatePictureLambda(c.rc.getPicList(), I_SLICE);
    EXPECT_TRUE(std::isfinite(lambda) && lambda >= 0.1 && lambda <= 10000.0) << cost;
  }
}

TEST(TEncRateCtrlDeathTest, ANanModelStopsTheEncoderBeforeAnySliceUsesIt)
{
  EXPECT_EXIT(
    {
      Controller c(LOW_DELAY_4, 1);
      c.startGop(4);
      c.seq().setPicPara(1, { std::numeric_limits<double>::quiet_NaN(), -1.367 });
      c.startPicture(1).estimatePictureLambda(c.rc.getPicList(), P_SLICE);
    },
    testing::ExitedWithCode(1), "Internal error: rate control produced a non-finite picture model lambda");
}

TEST(TEncRateCtrl, PreviousPictureListKeepsTheNewest33)
{
  Controller c(LOW_DELAY_4, 1);
  c.startGop(4);
  for (int i = 0; i < 40; i++)
  {
    c.addPrevious(1, i, 30, 50.0);
  }
  ASSERT_EQ(c.rc.getPicList().size(), 33u);
  EXPECT_EQ(c.rc.getPicList().front()->getPicActualHeaderBits(), 7);
  EXPECT_EQ(c.rc.getPicList().back()->getPicActualHeaderBits(), 39);
}

TEST(TEncRateCtrl, BisectionConvergesWithinTwentySteps)
{
  // sum = 1 / lambda: exact at the start value, near 50 after the steps, clipped at
  // both ends of [0.1, 10000].
  EXPECT_DOUBLE_EQ(TEncRcGop::solveLambdaEquation(0.01, { 1.0 }, { -1.0 }), 100.0);
  EXPECT_NEAR(TEncRcGop::solveLambdaEquation(0.02, { 1.0 }, { -1.0 }), 50.0, 0.02);
  EXPECT_NEAR(TEncRcGop::solveLambdaEquation(1000.0, { 1.0 }, { -1.0 }), 0.1, 1e-3);
  EXPECT_GT(TEncRcGop::solveLambdaEquation(1e-9, { 1.0 }, { -1.0 }), 9999.9);
  // Two positions: 1 / lambda + 4 / lambda^2 = 0.25 at lambda = 2 + 2 sqrt(5) = 6.472.
  EXPECT_NEAR(TEncRcGop::solveLambdaEquation(0.25, { 1.0, 4.0 }, { -1.0, -2.0 }), 6.4721, 0.02);
}

TEST(TEncRateCtrl, AdaptiveRatiosFollowTheLastLambda)
{
  // Random-access GOP of 8, adaptive bit 2, last lambda 100 (>= 90): lambda ratios
  // 1, 4, 5, 12.3, 12.3, 5, 12.3, 12.3 on the initial models; the new ratios come from
  // the solved lambda and stay ordered as the lambda ratios ask (larger ratio, fewer bits).
  Controller c(RANDOM_ACCESS_8, 2, 100, 75000);
  c.seq().setLastLambda(100.0);
  TEncRcGop& gop = c.startGop(8);
  EXPECT_GT(c.seq().getBitRatio(0), c.seq().getBitRatio(1));
  EXPECT_GT(c.seq().getBitRatio(1), c.seq().getBitRatio(2));
  EXPECT_GT(c.seq().getBitRatio(2), c.seq().getBitRatio(3));
  EXPECT_EQ(c.seq().getBitRatio(3), c.seq().getBitRatio(4));
  int sum = 0;
  for (int i = 0; i < 8; i++)
  {
    sum += gop.getTargetBitInGOP(i);
  }
  EXPECT_LE(sum, gop.getTargetBits());
  EXPECT_GT(sum, gop.getTargetBits() - 8);
  // Without a last lambda the configured ratios stay.
  Controller fresh(RANDOM_ACCESS_8, 2, 100, 75000);
  fresh.startGop(8);
  EXPECT_EQ(fresh.seq().getBitRatio(0), 15);
}
}  // namespace
