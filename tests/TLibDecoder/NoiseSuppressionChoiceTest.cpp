// The noise-suppression choice of the GOP coder on a small picture whose filtered planes
// the test sets: ties, a block-wise choice with its chroma, and the written flags parsed
// back by the decoder's slice parser.

#include <gtest/gtest.h>

#include <vector>

#include "TLibCommon/CuTestPicture.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComNoiseSuppressor.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibDecoder/TDecBinCoderCABAC.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibDecoder/TDecSlice.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncGOP.h"
#include "TLibEncoder/TEncSbac.h"
#include "TLibEncoder/TEncSlice.h"

using vextest::CuTestPicture;
using vextest::fillPlane;

namespace
{
Pel sampleAt(const TComPicYuv& pic, ComponentID comp, int x, int y) { return pic.getPlaneOrigin(comp)[y * pic.getStride(comp) + x]; }

// A 68 x 32 P picture in 64 x 64 CTUs (two across, the second four samples wide): a flat
// original, a reconstruction off by 3 everywhere, and filtered planes that the test fills.
class NoiseSuppressionChoice : public ::testing::Test
{
protected:
  static const int W = 68;
  static const int H = 32;

  NoiseSuppressionChoice() : picture(W, H, 64, CHROMA_420, P_SLICE, 32)
  {
    const double lambdas[MAX_NUM_COMPONENT] = { 1.0, 1.0, 1.0 };
    picture.slice()->setLambdas(lambdas);
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      fillPlane(*picture.pic.getPicYuvOrg(), ComponentID(c), [](int, int) { return 128; });
      fillPlane(*picture.pic.getPicYuvRec(), ComponentID(c), [](int x, int y) { return 128 + ((x + y) % 2 ? 3 : -3); });
    }
    rdCoder.init(&rdBins);
  }

  int choose() { return TEncGOP::chooseNoiseSuppression(&picture.pic, picture.slice(), filtered, &entropy, &rdCoder); }

  CuTestPicture picture;
  YuvPlaneBuffers filtered = TComNoiseSuppressor::copyPicturePlanes(*picture.pic.getPicYuvRec());
  TEncEntropy entropy;
  TEncBinCABACCounter rdBins;
  TEncSbac rdCoder;
};

TEST_F(NoiseSuppressionChoice, EqualCostsKeepTheReconstruction)
{
  // The filtered picture is the reconstruction: candidates 0 and 1 cost the same.
  EXPECT_EQ(choose(), 0);
  const TComPicSym& sym = *picture.pic.getPicSym();
  EXPECT_EQ(sym.getNsEnabledFlag(), 0);
  EXPECT_EQ(sym.getNsSecondFlag(), 0);
}

TEST_F(NoiseSuppressionChoice, PictureFilteredBetterInOneHalfGoesBlockWiseAndChromaFollowsTheLumaFlags)
{
  // Exact on the right of x = 32, twice as far off as the reconstruction on the left.
  for (int y = 0; y < H; y++)
  {
    for (int x = 0; x < W; x++)
    {
      filtered.luma[size_t(y) * W + x] = Pel(x >= 32 ? 128 : 128 + ((x + y) % 2 ? 6 : -6));
    }
  }
  std::fill(filtered.chroma1.begin(), filtered.chroma1.end(), Pel(50));  // Cr
  std::fill(filtered.chroma2.begin(), filtered.chroma2.end(), Pel(60));  // Cb

  // Half-CTU blocks split the picture where the filter starts to help; CTU blocks cannot,
  // smaller blocks only cost more flags.
  EXPECT_EQ(choose(), 3);
  TComPicSym& sym = *picture.pic.getPicSym();
  EXPECT_EQ(sym.getNsEnabledFlag(), 1);
  EXPECT_EQ(sym.getNsCandidateIdx(), 1);
  const int32_t* flags = sym.getNsBlockDecisions(0);
  EXPECT_EQ(std::vector<int32_t>(flags, flags + 3), (std::vector<int32_t>{ 0, 1, 1 }));

  TComNoiseSuppressor::applyDecision(filtered, &picture.pic);
  const TComPicYuv& rec = *picture.pic.getPicYuvRec();
  EXPECT_EQ(sampleAt(rec, COMPONENT_Y, 31, 0), 131);
  EXPECT_EQ(sampleAt(rec, COMPONENT_Y, 32, 0), 128);
  EXPECT_EQ(sampleAt(rec, COMPONENT_Y, 67, 31), 128);
  // Chroma blocks of 16 at the luma grid positions: column 0 kept, columns 1 and 2 taken,
  // Cr from the first chroma plane and Cb from the second.
  EXPECT_EQ(sampleAt(rec, COMPONENT_Cr, 15, 15), 125);
  EXPECT_EQ(sampleAt(rec, COMPONENT_Cr, 16, 0), 50);
  EXPECT_EQ(sampleAt(rec, COMPONENT_Cb, 16, 0), 60);
  EXPECT_EQ(sampleAt(rec, COMPONENT_Cb, 33, 15), 60);
}

TEST_F(NoiseSuppressionChoice, WrittenFlagsParseBackToTheChoice)
{
  for (size_t i = 0; i < filtered.luma.size(); i++)
  {
    const int x = int(i % W);
    filtered.luma[i] = Pel(x % 16 < 8 ? 128 : filtered.luma[i] + 4);  // helps every other column of 8
  }
  const double lambdas[MAX_NUM_COMPONENT] = { 0.01, 0.01, 0.01 };
  picture.slice()->setLambdas(lambdas);
  EXPECT_EQ(choose(), 5);

  TComOutputBitstream bitstream;
  TEncBinCABAC bins;
  TEncSbac writer;
  writer.init(&bins);
  writer.setOutputBitstream(&bitstream);
  writer.initSliceContexts(picture.slice());
  TEncEntropy writingEntropy;
  writingEntropy.setEntropyCoder(&writer);
  TEncSlice::writeNoiseSuppressorFlags(&writingEntropy, &picture.pic);
  writer.codeTerminatingBin(1);
  writer.finishSliceData();
  bitstream.write(1, 1);
  bitstream.padWithZeros();

  CuTestPicture decoded(W, H, 64, CHROMA_420, P_SLICE, 32);
  TComInputBitstream input;
  input.getFifo() = bitstream.getByteVector();
  TDecBinCABAC binDecoder;
  TDecSbac parser;
  parser.init(&binDecoder);
  parser.setInputBitstream(&input);
  parser.initSliceContexts(decoded.slice());
  TDecSlice sliceDecoder;
  ASSERT_TRUE(sliceDecoder.parseNoiseSuppressorFlags(&decoded.pic, &parser));

  const TComPicSym& sent = *picture.pic.getPicSym();
  TComPicSym& got = *decoded.pic.getPicSym();
  EXPECT_EQ(got.getNsEnabledFlag(), 1);
  EXPECT_EQ(got.getNsCandidateIdx(), sent.getNsCandidateIdx());
  // 8 x 8 blocks: ceil(68 / 8) = 9 columns, the last one four samples wide.
  const int numBlocks = 9 * 4;
  const int32_t* a = const_cast<TComPicSym&>(sent).getNsBlockDecisions(0);
  const int32_t* b = got.getNsBlockDecisions(0);
  EXPECT_EQ(std::vector<int32_t>(b, b + numBlocks), std::vector<int32_t>(a, a + numBlocks));
  EXPECT_EQ(a[8], 1) << "the partial last column is a block of its own";
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 0);
}

}  // namespace
