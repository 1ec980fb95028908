// The transform-unit paths on the TU iterator: a TU of a small coded CU gives what the
// record path gives with the record written out by hand, and the CU receives the
// coded-block flag, the explicit DPCM mode and the zero margins; the QP record and the
// transform index of a CU; the residual of an inter CU's TU at the decoder.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TLibCommon/CuNeighbourhood.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComYuv.h"
#include "TLibCommon/TrQuantTestSupport.h"
#include "common/TestSupport.h"

namespace
{
using vextest::CuNeighbourhood;

// At 4:2:0 an 8x8 CU has 4x4 chroma blocks, and in the 32x32 CTUs used below it is one sixteenth
// of a CTU.
const int kCuSize = 8;

// Draws n * n samples from the caller's generator, so successive blocks differ while the printed
// seed still reproduces a run.
std::vector<Pel> randomResidual(std::mt19937& rng, int n, int range)
{
  std::uniform_int_distribution<int> d(-range, range);
  std::vector<Pel> r(size_t(n) * n);
  for (Pel& v : r)
  {
    v = Pel(d(rng));
  }
  return r;
}

struct ForwardCase
{
  const char* name;
  SliceType sliceType;
  PredMode mode;
  ComponentID comp;
  bool transformSkip;
  bool signHiding;
  bool ramp;  // a horizontal ramp, which horizontal DPCM codes best
};

// Forward then inverse through the TU iterator against the record path with the same
// record written out by hand.
TEST(TComTrQuantTu, ForwardAndInverseEqualTheRecordPathAndFillTheCu)
{
  const ForwardCase cases[] = {
    { "intra luma", I_SLICE, MODE_INTRA, COMPONENT_Y, false, false, false },
    { "intra chroma, sign hiding", I_SLICE, MODE_INTRA, COMPONENT_Cb, false, true, false },
    { "inter luma, transform skip, explicit DPCM", P_SLICE, MODE_INTER, COMPONENT_Y, true, false, true },
  };
  std::mt19937 rng(vextest::testSeed());
  SCOPED_TRACE(::testing::Message() << "seed " << vextest::testSeed());
  for (const ForwardCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    CuNeighbourhood nb(32, 32, 32, c.sliceType, 8, CHROMA_420, [&c](TComSPS& sps, TComPPS& pps) {
      sps.setRdpcmEnabledFlag(true, true);
      pps.setSignDataHidingEnabledFlag(c.signHiding);
    });
    TComDataCU* cu = nb.squareCu(8, 8, kCuSize);
    cu->setPredModeSubParts(c.mode);
    // Planar has no direction that would select a horizontal or vertical coefficient scan, so the
    // CU agrees with the SCAN_DIAG written into the record below.
    cu->setIntraDirSubParts(CHANNEL_TYPE_LUMA, PLANAR_IDX, 0);
    cu->setIntraDirSubParts(CHANNEL_TYPE_CHROMA, PLANAR_IDX, 0);
    cu->setTransformSkipSubParts(c.transformSkip ? 1 : 0, c.comp, 0);
    TComTU tu(cu);
    const int side = int(tu.getRect(c.comp).width);

    // The record repeats by hand what the TU path derives from the CU, slice and parameter sets. A
    // new setting on the CU above needs its counterpart here, or the two paths code different
    // blocks.
    TrQuantTuParams record = vextest::scannedTu(side, side, c.comp, SCAN_DIAG);
    record.isIntra = c.mode == MODE_INTRA;
    record.isISlice = c.sliceType == I_SLICE;
    record.transformSkip = c.transformSkip;
    record.explicitRdpcmEnabled = true;
    record.signDataHiding = c.signHiding;
    record.ctuSize = 32;
    record.lumaQp = 30;

    std::vector<Pel> residual = randomResidual(rng, side, 60);
    // Rows read 0..7, 20..27, 40..47: neighbours differ by 1 horizontally and by 20 vertically, so
    // horizontal DPCM leaves much the smaller values. The ramp overwrites the random samples drawn
    // above.
    if (c.ramp)
    {
      for (int y = 0; y < side; y++)
      {
        for (int x = 0; x < side; x++)
        {
          residual[size_t(y * side + x)] = Pel(20 * y + x);
        }
      }
    }
    const QuantParams qp(30, toChannelType(c.comp), 0, 0, CHROMA_420);
    const size_t n = size_t(side) * side;

    // Two separate objects keep state held by one path from reaching the other; both get the same
    // flat tables.
    TComTrQuant viaTu, viaRecord;
    for (TComTrQuant* t : { &viaTu, &viaRecord })
    {
      t->fillFlatQuantTables(vextest::kFlatDynamicRange, vextest::kBitDepths8);
    }
    // Cleared first, so that a flag of 1 after the forward call must come from that call.
    cu->setCbfSubParts(0, c.comp, 0);
    std::vector<TCoeff> levels(n), expectedLevels(n), fine(n), expectedFine(n);
    // A sum of absolute levels cannot be negative, so -1 shows up if a call leaves the output
    // unwritten.
    TCoeff absSum = -1, expectedAbsSum = -1;
    viaTu.forwardTransformAndQuantise(tu, c.comp, residual.data(), side, levels.data(), fine.data(), absSum, qp);
    viaRecord.forwardTransformAndQuantise(record, residual.data(), side, expectedLevels.data(), expectedFine.data(),
                                          expectedAbsSum, qp);
    EXPECT_EQ(levels, expectedLevels);
    EXPECT_EQ(absSum, expectedAbsSum);
    // Stops here on an all-zero block, for which the checks of the flag and the reconstruction
    // below would mean nothing.
    ASSERT_GT(absSum, 0);
    EXPECT_EQ(cu->getCbf(0, c.comp), 1);
    // Sixteen 8x8 CUs fill a 32x32 CTU, so a CU holds a sixteenth of the partitions and its last
    // one has that count minus one as its index. Checking both ends shows that the flag was spread
    // over the CU.
    EXPECT_EQ(cu->getCbf(cu->getPic()->getNumPartitionsInCtu() / 16 - 1, c.comp), 1);  // the CU's last unit
    EXPECT_EQ(cu->getExplicitRdpcmMode(c.comp, 0), record.rdpcmMode);
    if (c.ramp)
    {
      EXPECT_EQ(record.rdpcmMode, RDPCM_HOR);
    }

    // The inverse runs on the CU and the record as the forward calls left them, DPCM mode
    // included, so it must come second. Both paths read the same levels, which keeps a forward
    // mismatch from showing up again here.
    std::vector<Pel> rebuilt(n, Pel(-1)), expectedRebuilt(n, Pel(-1));
    viaTu.dequantiseAndInverseTransform(tu, c.comp, rebuilt.data(), side, levels.data(), qp);
    viaRecord.dequantiseAndInverseTransform(record, expectedRebuilt.data(), side, levels.data(), qp);
    EXPECT_EQ(rebuilt, expectedRebuilt);
    EXPECT_EQ(cu->getZeroRows(c.comp, 0), record.zeroRows);
    EXPECT_EQ(cu->getZeroCols(c.comp, 0), record.zeroCols);
  }
}

TEST(TComTrQuantTu, ZeroMarginsAndAnEmptyTuReachTheCu)
{
  CuNeighbourhood nb(32, 32, 32, I_SLICE);
  TComDataCU* cu = nb.squareCu(0, 0, kCuSize);
  cu->setPredModeSubParts(MODE_INTRA);
  TComTU tu(cu);
  TComTrQuant trQuant;
  trQuant.fillFlatQuantTables(vextest::kFlatDynamicRange, vextest::kBitDepths8);
  const QuantParams qp(30, CHANNEL_TYPE_LUMA, 0, 0, CHROMA_420);

  // One level at (2, 1): 6 zero rows below it, 5 zero columns right of it.
  std::vector<TCoeff> levels(kCuSize * kCuSize, 0);
  // Row 1, column 2 of the 8x8 block is index 10. The margins follow as 8 - 1 - 1 = 6 rows and 8 -
  // 2 - 1 = 5 columns.
  levels[1 * kCuSize + 2] = 3;
  std::vector<Pel> residual(kCuSize * kCuSize);
  trQuant.dequantiseAndInverseTransform(tu, COMPONENT_Y, residual.data(), kCuSize, levels.data(), qp);
  EXPECT_EQ(cu->getZeroRows(COMPONENT_Y, 0), 6);
  EXPECT_EQ(cu->getZeroCols(COMPONENT_Y, 0), 5);

  // A zero residual clears a set coded-block flag over the whole CU.
  cu->setCbfSubParts(1, COMPONENT_Y, 0);
  const std::vector<Pel> zero(kCuSize * kCuSize, 0);
  TCoeff absSum = -1;
  // The fine levels are an optional output: this call passes null for them, while the test above
  // passes a buffer.
  trQuant.forwardTransformAndQuantise(tu, COMPONENT_Y, zero.data(), kCuSize, levels.data(), nullptr, absSum, qp);
  EXPECT_EQ(absSum, 0);
  // The 8x8 CU consists of four partitions, and the flag has to be cleared in each of them.
  for (uint32_t p = 0; p < 4; p++)
  {
    EXPECT_EQ(cu->getCbf(p, COMPONENT_Y), 0) << p;
  }
}

// The chroma offset sums the PPS offset, the slice delta and the CU's adjustment entry.
TEST(TComTrQuantTu, QuantParamsOfACuComponent)
{
  CuNeighbourhood nb(32, 32, 32, P_SLICE, 8, CHROMA_420, [](TComSPS& sps, TComPPS& pps) {
    sps.setQpBDOffset(CHANNEL_TYPE_LUMA, 12);
    sps.setQpBDOffset(CHANNEL_TYPE_CHROMA, 12);
    pps.setQpOffset(COMPONENT_Cb, 2);
    // Entry 1 holds 3 for Cb and -4 for Cr. The CU selects it with adjustment 1, and adjustment 0
    // drops both values.
    pps.setChromaQpOffsetListEntry(1, 3, -4);
  });
  nb.slice()->setSliceChromaQpDelta(COMPONENT_Cb, 1);
  TComDataCU* cu = nb.squareCu(0, 0, kCuSize);
  cu->fillQPInRect(30, 0, kCuSize, kCuSize);
  cu->setChromaQpAdjSubParts(1);

  const QuantParams luma(*cu, COMPONENT_Y);
  // The luma QP 30 plus the bit-depth offset 12 gives 42, which splits into 42 / 6 = 7 and 42 % 6
  // = 0.
  EXPECT_EQ(luma.Qp, 42);
  EXPECT_EQ(luma.per, 7);
  EXPECT_EQ(luma.rem, 0);
  // Cb: index 30 + 2 + 1 + 3 = 36 maps to 34; Cr: 30 - 4 = 26 maps to itself.
  EXPECT_EQ(QuantParams(*cu, COMPONENT_Cb).Qp, 34 + 12);
  EXPECT_EQ(QuantParams(*cu, COMPONENT_Cr).Qp, 26 + 12);
  // Without the list entry the Cb index is 30 + 2 + 1 = 33, which the 4:2:0 table maps to 32
  // before the offset of 12 is added.
  cu->setChromaQpAdjSubParts(0);
  EXPECT_EQ(QuantParams(*cu, COMPONENT_Cb).Qp, 32 + 12);  // index 33
}

TEST(TComTrQuantTu, TransformIndexFromTheCu)
{
  struct Case
  {
    int intraEmt;
    uint8_t cuFlag;
    int luma, chroma;
  };
  // With the tool off, the CU flag has no effect. With the tool on and the flag at 0, both
  // components get the EMT DCT-II index. With both on, only luma takes the TU's own index.
  for (const Case& c : { Case{ 0, 1, TRANSFORM_INDEX_DEFAULT, TRANSFORM_INDEX_DEFAULT },
                         Case{ 1, 0, TRANSFORM_INDEX_EMT_DCT2, TRANSFORM_INDEX_EMT_DCT2 },
                         Case{ 1, 1, 2, TRANSFORM_INDEX_EMT_DCT2 } })
  {
    CuNeighbourhood nb(32, 32, 32, I_SLICE, 8, CHROMA_420,
                       [&c](TComSPS& sps, TComPPS&) { sps.setUseIntraEMT(c.intraEmt); });
    TComDataCU* cu = nb.squareCu(0, 0, kCuSize);
    cu->setPredModeSubParts(MODE_INTRA);
    cu->setEmtCuFlagSubParts(c.cuFlag);
    // The TU index is 2 in all three cases, so the first two also show that it is ignored unless
    // the tool and the CU flag are both on.
    cu->setEmtTuIdxSubParts(2, 0);
    TComTU tu(cu);
    EXPECT_EQ(TComTrQuant::getTransformIndex(tu, COMPONENT_Y), c.luma);
    EXPECT_EQ(TComTrQuant::getTransformIndex(tu, COMPONENT_Cb), c.chroma);
  }
}

// An inter CU at the decoder: luma and Cb coded (Cb with cross-component prediction), Cr
// not; the residual buffer receives what the record path computes from the CU's levels.
class InterTuResidual : public ::testing::TestWithParam<bool>
{
};

TEST_P(InterTuResidual, EqualsTheRecordPath)
{
  // When true, the KLT tools and the CU's flag are on but no candidates are supplied, so the
  // result must still equal the record path, whose record gets no KLT setting here.
  const bool kltFlagWithoutCandidates = GetParam();
  CuNeighbourhood nb(32, 32, 32, P_SLICE, 8, CHROMA_420, [&](TComSPS& sps, TComPPS&) {
    sps.setUseInterKLT(kltFlagWithoutCandidates ? 1 : 0);
    sps.setUseKLT(kltFlagWithoutCandidates ? 2 : 0);
  });
  TComDataCU* cu = nb.squareCu(8, 8, kCuSize);
  cu->setPredModeSubParts(MODE_INTER);
  cu->fillQPInRect(30, 0, kCuSize, kCuSize);
  cu->setCrossComponentPredictionAlphaSubParts(4, COMPONENT_Cb, 0);
  cu->setKltFlagSubParts(kltFlagWithoutCandidates ? 1 : 0, COMPONENT_Y, 0);
  std::mt19937 rng(vextest::testSeed());
  SCOPED_TRACE(::testing::Message() << "seed " << vextest::testSeed());
  std::uniform_int_distribution<int> level(-4, 4);
  for (ComponentID comp : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
  {
    const int n = comp == COMPONENT_Y ? kCuSize * kCuSize : kCuSize * kCuSize / 4;
    for (int i = 0; i < n; i++)
    {
      // Only the first half of the coefficients is random and the rest is zero. Cr gets levels too
      // although its flag is 0, so a path that ignored the flag would give a residual that is not
      // zero.
      cu->getCoeff(comp)[i] = i < n / 2 ? level(rng) : 0;
    }
    cu->setCbfSubParts(comp == COMPONENT_Cr ? 0 : 1, comp, 0);
  }

  TComYuv residual, prediction;
  residual.create(kCuSize, kCuSize, CHROMA_420);
  prediction.create(kCuSize, kCuSize, CHROMA_420);
  for (ComponentID comp : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
  {
    const int n = int(residual.getWidth(comp) * residual.getHeight(comp));
    std::fill_n(residual.getPartSampleAddr(comp, 0), n, Pel(777));  // must be overwritten
    std::fill_n(prediction.getPartSampleAddr(comp, 0), n, Pel(128));
  }

  TComTrQuant viaTu, viaRecord;
  for (TComTrQuant* t : { &viaTu, &viaRecord })
  {
    t->configure(MAX_TRANSFORM_SIZE, kltFlagWithoutCandidates ? 2 : 0);
    t->fillFlatQuantTables(vextest::kFlatDynamicRange, vextest::kBitDepths8);
  }
  TComTU tu(cu);
  std::vector<Pel> expectedLuma;
  // Luma has to come first: Cb is predicted from the luma residual, which the TU path finds in the
  // residual buffer and the record path in expectedLuma.
  for (ComponentID comp : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
  {
    SCOPED_TRACE(comp);
    viaTu.invTransformInterTu(tu, comp, &residual, &prediction);

    const int side = comp == COMPONENT_Y ? kCuSize : kCuSize / 2;
    TrQuantTuParams record = vextest::scannedTu(side, side, comp, SCAN_DIAG);
    record.isIntra = false;
    record.isISlice = false;
    record.ctuSize = 32;
    record.codedBlockFlag = comp != COMPONENT_Cr;
    std::vector<Pel> expected(size_t(side) * side);
    const QuantParams qp(30, toChannelType(comp), 0, 0, CHROMA_420);
    // The last four arguments serve cross-component prediction. Only Cb has a non-zero alpha, the
    // 4 set on the CU. On the luma pass expectedLuma is still empty and alpha is 0.
    viaRecord.invTransformInterTu(record, expected.data(), side, cu->getCoeff(comp), qp,
                                  comp == COMPONENT_Cb ? 4 : 0, expectedLuma.data(), kCuSize, 8);
    if (comp == COMPONENT_Y)
    {
      expectedLuma = expected;
    }
    const Pel* got = residual.getPartSampleAddr(comp, 0);
    // Reads side * side samples in one run, which relies on the buffer's stride being equal to the
    // block width.
    EXPECT_EQ(std::vector<Pel>(got, got + side * side), expected);
    if (comp == COMPONENT_Cr)
    {
      EXPECT_EQ(expected, std::vector<Pel>(expected.size(), 0));
    }
  }
  // No candidates were found in either variant, so the flag alone did not bring a KLT into use.
  EXPECT_EQ(viaTu.getKltCandidateCount(), 0);
  residual.destroy();
  prediction.destroy();
}

INSTANTIATE_TEST_SUITE_P(KltFlag, InterTuResidual, ::testing::Bool());
}  // namespace
