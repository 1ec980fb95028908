// The decoder front end reads a CU's residual as the encoder front end writes it: the
// presence and inference rules of the root and component cbfs, delta QP (coded or taken
// from the background-reference flag) and the secondary-transform index, per pass of the
// separate trees of I slices and for the single tree of B slices.

#include <gtest/gtest.h>

#include <random>

#include "TLibDecoder/ResidualSyntaxScene.h"
#include "TLibDecoder/TDecEntropy.h"
#include "TLibEncoder/TEncEntropy.h"

namespace
{
using vextest::CabacReader;
using vextest::CabacWriter;
using vextest::SyntaxScene;

// The CU's residual syntax as the encoder front end writes it; codeDqp is updated.
std::vector<uint8_t> writeCuResidual(TComDataCU* cu, TComSlice* slice, bool& codeDqp)
{
  CabacWriter writer(slice);
  TEncEntropy encoder;
  encoder.setEntropyCoder(&writer.sbac);
  bool codeChromaQpAdj = true;
  int numNonZero = 0;
  int numNonZeroNotTs = 0;
  encoder.encodeCuResidual(cu, 0, 0, codeDqp, codeChromaQpAdj, numNonZero, numNonZeroNotTs);
  return writer.bytes();
}

// The decoder front end's parse of those bytes into cu; decodeDqp is updated.
void parseCuResidual(const std::vector<uint8_t>& bytes, TComDataCU* cu, TComSlice* slice, bool& decodeDqp)
{
  CabacReader reader(bytes, slice);
  TDecEntropy decoder;
  decoder.setEntropyDecoder(&reader.sbac);
  bool decodeChromaQpAdj = true;
  decoder.decodeCoeff(cu, 0, 0, decodeDqp, decodeChromaQpAdj);
  reader.finish();
}

struct CuCase
{
  const char* name;
  SliceType slice;
  ChannelType pass;  // the tree coded (I slices)
  PredMode mode;
  bool merge;
  int nonZero[3];    // non-zero coefficients per component (Y, Cb, Cr)
  bool nsst;
  bool dqp;
  bool bbr;
  bool nsstIndexRead;  // expected of the parse
};

const CuCase kCases[] = {
  { "I luma pass, one coefficient: no NSST index", I_SLICE, CHANNEL_TYPE_LUMA, MODE_INTRA, false, { 1, 0, 0 }, true, true, false, false },
  { "I luma pass, two coefficients", I_SLICE, CHANNEL_TYPE_LUMA, MODE_INTRA, false, { 2, 0, 0 }, true, true, false, true },
  { "I chroma pass", I_SLICE, CHANNEL_TYPE_CHROMA, MODE_INTRA, false, { 0, 3, 1 }, true, true, false, true },
  { "I luma pass without residual", I_SLICE, CHANNEL_TYPE_LUMA, MODE_INTRA, false, { 0, 0, 0 }, true, true, false, false },
  { "B inter, luma only: luma cbf inferred", B_SLICE, CHANNEL_TYPE_LUMA, MODE_INTER, false, { 4, 0, 0 }, false, true, false, false },
  { "B inter, chroma and luma", B_SLICE, CHANNEL_TYPE_LUMA, MODE_INTER, false, { 2, 1, 0 }, false, true, false, false },
  { "B inter, root cbf 0", B_SLICE, CHANNEL_TYPE_LUMA, MODE_INTER, false, { 0, 0, 0 }, false, true, false, false },
  { "B merge: no root cbf", B_SLICE, CHANNEL_TYPE_LUMA, MODE_INTER, true, { 0, 2, 0 }, false, true, false, false },
  { "B intra, two coefficients: below the P/B threshold", B_SLICE, CHANNEL_TYPE_LUMA, MODE_INTRA, false, { 1, 1, 0 }, true, false, false, false },
  { "B intra, three coefficients", B_SLICE, CHANNEL_TYPE_LUMA, MODE_INTRA, false, { 1, 1, 1 }, true, false, false, true },
  { "B inter, background QP", B_SLICE, CHANNEL_TYPE_LUMA, MODE_INTER, false, { 1, 0, 0 }, false, true, true, false },
};

TEST(TDecEntropyResidual, CuResidualRoundTripsWithThePresenceRules)
{
  for (const CuCase& c : kCases)
  {
    SCOPED_TRACE(c.name);
    SyntaxScene scene(32, CHROMA_420, c.slice, [&](TComSPS& sps, TComPPS& pps) {
      sps.setUseNSST(c.nsst);
      sps.setUseBBR(c.bbr);
      pps.setUseDQP(c.dqp);
    });
    TComSlice* slice = scene.picture.slice();
    slice->setTextType(c.pass);
    slice->setSliceBgQp(24);
    TComDataCU* cu = scene.cu;
    scene.setCu(16, 16, c.mode);
    cu->setMergeFlagSubParts(c.merge ? 1 : 0, 0);
    cu->setIntraDirSubParts(CHANNEL_TYPE_LUMA, 34, 0);
    cu->setIntraDirSubParts(CHANNEL_TYPE_CHROMA, 34, 0);
    cu->setInterSliceFlag(1);
    const ChannelType tree = c.pass;
    cu->setSecondaryTransformIdxSubParts(tree, c.nsstIndexRead ? 2 : 0);
    cu->fillQPInRect(30, 0, 16, 16);
    cu->setQpPredictionReference(30);
    TComTU tu(cu, 0, 0);
    std::vector<TCoeff> expected[3];
    for (int comp = 0; comp < 3; comp++)
    {
      const ComponentID compID = ComponentID(comp);
      const uint32_t n = tu.getRect(compID).width * tu.getRect(compID).height;
      expected[comp].assign(n, 0);
      for (int k = 0; k < c.nonZero[comp]; k++)
      {
        expected[comp][size_t(k * 3)] = k % 2 ? -1 - k : 1 + k;
      }
      std::copy(expected[comp].begin(), expected[comp].end(), cu->getCoeff(compID));
      cu->setCbfSubParts(c.nonZero[comp] ? 1 : 0, compID, 0);
    }

    bool codeDqp = true;
    const std::vector<uint8_t> bytes = writeCuResidual(cu, slice, codeDqp);

    // The parser starts from a record with the residual data cleared.
    for (int comp = 0; comp < 3; comp++)
    {
      const ComponentID compID = ComponentID(comp);
      std::fill(cu->getCoeff(compID), cu->getCoeff(compID) + expected[comp].size(), 0);
      cu->setCbfSubParts(0, compID, 0);
    }
    cu->setSecondaryTransformIdxSubParts(tree, 0);
    cu->fillQPInRect(0, 0, 16, 16);
    bool decodeDqp = true;
    parseCuResidual(bytes, cu, slice, decodeDqp);

    const bool anyResidual = c.nonZero[0] + c.nonZero[1] + c.nonZero[2] > 0;
    for (int comp = 0; comp < 3; comp++)
    {
      const ComponentID compID = ComponentID(comp);
      const bool inPass = c.slice != I_SLICE || (c.pass == CHANNEL_TYPE_LUMA) == (comp == 0);
      if (!inPass)
      {
        continue;
      }
      EXPECT_EQ(cu->getCbf(0, compID), c.nonZero[comp] ? 1 : 0) << comp;
      for (size_t i = 0; i < expected[comp].size(); i++)
      {
        ASSERT_EQ(cu->getCoeff(compID)[i], expected[comp][i]) << comp << " at " << i;
      }
    }
    EXPECT_EQ(cu->getSecondaryTransformIdx(tree, 0), c.nsstIndexRead ? 2 : 0);
    EXPECT_EQ(decodeDqp, codeDqp);
    if (c.dqp && anyResidual)
    {
      EXPECT_EQ(cu->getQP(0), c.bbr ? 24 : 30);
    }
  }
}

// The cross-component weights of a 4:4:4 CU of a P/B slice follow its luma residual; a
// CU without one, and the separate trees of I slices, carry none and read 0.
struct WeightCase
{
  const char* name;
  SliceType slice;
  PredMode mode;
  uint32_t chromaDir;  // an LM mode codes no weight
  int lumaNonZero;
  int8_t weight[2];    // Cb, Cr as set by the encoder
  int8_t parsed[2];
};

const WeightCase kWeightCases[] = {
  { "B inter, luma residual", B_SLICE, MODE_INTER, 34, 3, { 2, -8 }, { 2, -8 } },
  { "B inter, weights 1 and 4", B_SLICE, MODE_INTER, 34, 1, { -1, 4 }, { -1, 4 } },
  { "B inter, no luma residual: none coded", B_SLICE, MODE_INTER, 34, 0, { 0, 0 }, { 0, 0 } },
  { "B intra, angular chroma", B_SLICE, MODE_INTRA, 34, 2, { 8, 0 }, { 8, 0 } },
  { "B intra, LM chroma: none coded", B_SLICE, MODE_INTRA, 67, 2, { 0, 0 }, { 0, 0 } },
  { "I luma pass: none coded", I_SLICE, MODE_INTRA, 34, 2, { 0, 0 }, { 0, 0 } },
};

TEST(TDecEntropyResidual, CrossComponentWeightsRoundTripAfterTheLumaResidual)
{
  for (const WeightCase& c : kWeightCases)
  {
    SCOPED_TRACE(c.name);
    SyntaxScene scene(16, CHROMA_444, c.slice,
                      [](TComSPS&, TComPPS& pps) { pps.setCrossComponentPredictionEnabledFlag(true); });
    TComSlice* slice = scene.picture.slice();
    slice->setTextType(CHANNEL_TYPE_LUMA);
    TComDataCU* cu = scene.cu;
    scene.setCu(16, 16, c.mode);
    cu->setMergeFlagSubParts(0, 0);
    cu->setIntraDirSubParts(CHANNEL_TYPE_LUMA, 34, 0);
    cu->setIntraDirSubParts(CHANNEL_TYPE_CHROMA, c.chromaDir, 0);
    const int nonZero[3] = { c.lumaNonZero, 1, 2 };
    for (int comp = 0; comp < 3; comp++)
    {
      const ComponentID compID = ComponentID(comp);
      TCoeff* coeff = cu->getCoeff(compID);
      std::fill(coeff, coeff + 16 * 16, 0);
      for (int k = 0; k < nonZero[comp]; k++)
      {
        coeff[k * 5] = 1 + k;
      }
      cu->setCbfSubParts(nonZero[comp] ? 1 : 0, compID, 0);
    }
    cu->setCrossComponentPredictionAlphaSubParts(c.weight[0], COMPONENT_Cb, 0);
    cu->setCrossComponentPredictionAlphaSubParts(c.weight[1], COMPONENT_Cr, 0);

    bool codeDqp = false;
    const std::vector<uint8_t> bytes = writeCuResidual(cu, slice, codeDqp);

    // A stale weight of an earlier CU must not survive the parse.
    cu->setCrossComponentPredictionAlphaSubParts(-2, COMPONENT_Cb, 0);
    cu->setCrossComponentPredictionAlphaSubParts(-2, COMPONENT_Cr, 0);
    bool decodeDqp = false;
    parseCuResidual(bytes, cu, slice, decodeDqp);
    if (c.slice != I_SLICE)
    {
      EXPECT_EQ(cu->getCrossComponentPredictionAlpha(15, COMPONENT_Cb), c.parsed[0]);
      EXPECT_EQ(cu->getCrossComponentPredictionAlpha(15, COMPONENT_Cr), c.parsed[1]);
    }
    EXPECT_EQ(cu->getCbf(0, COMPONENT_Y), c.lumaNonZero ? 1 : 0);
  }
}
}  // namespace
