// TComTrQuant: scalar quantiser with sign data hiding, early all-zero test, dequantiser.

#include "TComTrQuant.h"

#include <climits>

#include "TComTrQuantKernels.h"
#include "TComTrQuantSetup.h"
#include "TComTrQuantSignHiding.h"

using namespace trquant;

// Each scale times its inverse in the table below is about 2^20, for example 26214 * 40 = 1048560
// and 16384 * 64 = 1048576, so the two tables must be changed together or a dequantised level no
// longer lands near its coefficient.
const int32_t g_quantScales[NUM_QP_REMAINDERS] = { 26214, 23302, 20560, 18396, 16384, 14564 };
const int32_t g_invQuantScales[NUM_QP_REMAINDERS] = { 40, 45, 51, 57, 64, 72 };

namespace
{
// The parameters of the forward quantiser of a TU: level = (|c| * q * factor + add) >> qBits.
struct QuantSetup
{
  int qBits;
  int factor;
  // Points into a table of the quantiser and is not owned here; indexed by raster position, like
  // coeff.
  const int32_t* scales;  // per position, or null for the flat scale
  int32_t flatScale;

  QuantSetup(const TrQuantTuParams& tu, const QuantParams& qp, const int32_t* scalingTable)
  {
    // For an odd area the 7 extra bits pair with the factor 181 in the next line: 181 / 128 is
    // about 1.4142, the square root of 2, which a shift alone cannot express.
    qBits = 14 + qp.per + quantTransformShift(tu) + (tu.isOddArea() ? 7 : 0);
    factor = tu.isOddArea() ? 181 : 1;
    scales = scalingTable;
    flatScale = g_quantScales[qp.rem];
  }

  int64_t scaled(TCoeff c, int pos) const
  {
    // Widened before the absolute value, so the most negative coefficient still has a magnitude,
    // and the products that follow are formed in 64 bits.
    return int64_t(std::abs(int64_t(c))) * (scales ? scales[pos] : flatScale) * factor;
  }
  // (171 or 85 or 256) << (qBits - 9), also for qBits below 9.
  int64_t offset(int numerator) const { return scaleByPowerOfTwo(numerator, qBits - 9); }
};
}  // namespace

// In the plain path absSum is added to, not reset, so the caller starts it at zero; the sign
// hiding test at the end reads that running total. That path writes fineLevels only with adaptive
// QP selection.
void TComTrQuant::quantiseCoefficients(const TrQuantTuParams& tu, const TCoeff* coeff, TCoeff* levels,
                                       TCoeff* fineLevels, TCoeff& absSum, const QuantParams& qp)
{
  const int width = tu.width;
  const int height = tu.height;
  const int listType = tu.scalingListType();
  assert(listType < SCALING_LIST_NUM && "scalingListType < SCALING_LIST_NUM");
  const bool useRdoq = tu.transformSkip ? m_useRdoqTs : m_useRdoq;
  // A TU with a side below 4 takes the plain path even with RDOQ enabled, because quantiseRdo
  // asserts sides of at least 4 and works in groups of 16 coefficients.
  if (width >= 4 && height >= 4 && useRdoq)
  {
    if (m_useSelectiveRdoq && !hasNonZeroQuantisedLevel(tu, coeff, qp))
    {
      std::fill(levels, levels + width * height, 0);
      absSum = 0;
      return;
    }
    quantiseRdo(tu, coeff, levels, fineLevels, absSum, qp);
    return;
  }

  const int D = tu.maxLog2TrDynamicRange();
  const int widthIdx = tu.log2Width() - 1;
  const int heightIdx = tu.log2Height() - 1;
  const QuantSetup setup(tu, qp,
                         scalingListApplies(tu) ? m_quantScaleTable[widthIdx][heightIdx][listType][qp.rem] : nullptr);
  const int qBits = setup.qBits;
  // The offset is in 1/512 of a step: with 171 a magnitude reaches level 1 from 341/512 (about
  // 0.67) of a step, with 85 only from 427/512 (about 0.83).
  const int64_t add = setup.offset(tu.isISlice ? 171 : 85);
  const TCoeff levelMin = entropyCodingMinimum(D);
  const TCoeff levelMax = entropyCodingMaximum(D);
  const int numCoeff = width * height;
  int remainders[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE];
  for (int pos = 0; pos < numCoeff; pos++)
  {
    const TCoeff c = coeff[pos];
    const int64_t t = setup.scaled(c, pos);
    if (m_useAdaptiveQpSelection)
    {
      // The unsigned magnitude with 7 more fractional bits than a level, that is in 1/128 of a
      // step, rounded half up.
      fineLevels[pos] = TCoeff(scaleByPowerOfTwo(t + scaleByPowerOfTwo(1, qBits - 8), 7 - qBits));
    }
    // With qBits 23, scale 16384 and offset 171 << 14, a coefficient of 1000 gives t = 16384000
    // (1.95 steps) and m = 2. The remainder below is then -393216 >> 15 = -12, in 1/256 of a step:
    // negative where the magnitude was rounded up, positive where it was rounded down.
    const int64_t m = (t + add) >> qBits;
    remainders[pos] = int(scaleByPowerOfTwo(t - scaleByPowerOfTwo(m, qBits), 8 - qBits));
    // Sums the magnitudes before the clipping below.
    absSum += TCoeff(m);
    const int64_t level = c < 0 ? -m : m;
    levels[pos] = TCoeff(Clip3<int64_t>(levelMin, levelMax, level));
  }
  if (tu.signDataHiding && width >= 4 && height >= 4 && absSum >= 2)
  {
    // Runs last because it needs the finished levels and all remainders. It is not given absSum,
    // which keeps the sum from before its changes.
    hideSignBits(levels, coeff, remainders, tu.scan, numCoeff, D);
  }
}

// Uses the same scaling as the plain quantiser but its own rounding, chosen by component and not
// by slice type: luma counts as non-zero from about 0.67 of a step, chroma from half a step. It
// stops at the first such coefficient.
bool TComTrQuant::hasNonZeroQuantisedLevel(const TrQuantTuParams& tu, const TCoeff* coeff,
                                           const QuantParams& qp) const
{
  const int listType = tu.scalingListType();
  assert(listType < SCALING_LIST_NUM && "scalingListType < SCALING_LIST_NUM");
  const int widthIdx = tu.log2Width() - 1;
  const int heightIdx = tu.log2Height() - 1;
  const QuantSetup setup(tu, qp,
                         scalingListApplies(tu) ? m_quantScaleTable[widthIdx][heightIdx][listType][qp.rem] : nullptr);
  const int64_t add = setup.offset(isLuma(tu.compID) ? 171 : 256);
  const int numCoeff = tu.width * tu.height;
  for (int pos = 0; pos < numCoeff; pos++)
  {
    if (((setup.scaled(coeff[pos], pos) + add) >> setup.qBits) != 0)
    {
      return true;
    }
  }
  return false;
}

// The cost of changing a level by one is its rounding remainder: growing a level whose
// value was rounded down, or shrinking one rounded up, costs least.
void TComTrQuant::hideSignBits(TCoeff* levels, const TCoeff* coeff, const int* remainders, const uint32_t* scan,
                               int numCoeff, int maxLog2TrDynamicRange)
{
  hideSignBitsInGroups(levels, coeff, scan, numCoeff, maxLog2TrDynamicRange,
                       [&](int n, uint32_t pos, const SignHidingGroup& group) -> SignHidingCandidate {
                         const int remainder = remainders[pos];
                         if (levels[pos] != 0)
                         {
                           // Remainders belong to magnitudes, so the change returned is one of
                           // magnitude. A remainder of 100 makes growing cost -100; one of -60
                           // makes shrinking cost -60; 0 falls through to shrinking at cost 0.
                           if (remainder > 0)
                           {
                             return { -remainder, 1 };
                           }
                           // Shrinking this level would turn it into zero, and another level would
                           // become the first non-zero one of the group.
                           if (n == group.firstNZ && std::abs(levels[pos]) == 1)
                           {
                             return excludedCandidate();
                           }
                           return { remainder, -1 };
                         }
                         if (!zeroLevelMayTakeSign(n, group, coeff[pos]))
                         {
                           return excludedCandidate();
                         }
                         // A zero level has no negative remainder, so growing is its only change
                         // and never costs more than 0.
                         return { -remainder, 1 };
                       });
}

void TComTrQuant::dequantiseCoefficients(const TrQuantTuParams& tu, const TCoeff* levels, TCoeff* coeff,
                                         const QuantParams& qp) const
{
  const int width = tu.width;
  const int height = tu.height;
  const int listType = tu.scalingListType();
  assert(tu.compID < MAX_NUM_COMPONENT && "compID<MAX_NUM_COMPONENT");
  assert(listType < SCALING_LIST_NUM && "scalingListType < SCALING_LIST_NUM");
  assert(width <= m_uiMaxTrSize && "uiWidth <= m_uiMaxTrSize");
  const bool scalingList = scalingListApplies(tu);
  const DequantSetup setup(tu, qp, scalingList);
  if (scalingList)
  {
    const int32_t* scales = m_dequantScaleTable[tu.log2Width() - 1][tu.log2Height() - 1][listType][qp.rem];
    // A positive shift divides and a negative one multiplies; the scaled kernels are split by
    // direction and take a plain count.
    if (setup.rightShift > 0)
    {
      dequantiseScaledRightShift(width, height, tu.zeroCols, tu.zeroRows, levels, width, coeff, width, scales,
                                 setup.rightShift, setup.factor, setup.inMin, setup.inMax, setup.outMin,
                                 setup.outMax);
    }
    else
    {
      // A shift of exactly 0 also comes here, so the negated count is 0 or more.
      dequantiseScaledLeftShift(width, height, tu.zeroCols, tu.zeroRows, levels, width, coeff, width, scales,
                                -setup.rightShift, setup.factor, setup.inMin, setup.inMax, setup.outMin,
                                setup.outMax);
    }
    return;
  }
  // One scale serves all positions, and this kernel takes the signed shift as it is, so no split
  // by direction is needed.
  activeTrQuantKernels().dequantiseFlat(width, height, tu.zeroCols, tu.zeroRows, levels, width, coeff, width,
                                        g_invQuantScales[qp.rem], setup.rightShift, setup.factor, setup.inMin,
                                        setup.inMax, setup.outMin, setup.outMax);
}

// Called from dequantiseCoefficients with a shift above 0 only.
void TComTrQuant::dequantiseScaledRightShift(int width, int height, int zeroCols, int zeroRows, const TCoeff* src,
                                             int srcStride, TCoeff* dst, int dstStride, const int32_t* scales,
                                             int shift, int factor, TCoeff inMin, TCoeff inMax, TCoeff outMin,
                                             TCoeff outMax)
{
  activeTrQuantKernels().dequantiseScaledRightShift(width, height, zeroCols, zeroRows, src, srcStride, dst, dstStride,
                                                    scales, shift, factor, inMin, inMax, outMin, outMax);
}

// Here shift counts bits to the left; the caller has already negated the right shift.
void TComTrQuant::dequantiseScaledLeftShift(int width, int height, int zeroCols, int zeroRows, const TCoeff* src,
                                            int srcStride, TCoeff* dst, int dstStride, const int32_t* scales,
                                            int shift, int factor, TCoeff inMin, TCoeff inMax, TCoeff outMin,
                                            TCoeff outMax)
{
  activeTrQuantKernels().dequantiseScaledLeftShift(width, height, zeroCols, zeroRows, src, srcStride, dst, dstStride,
                                                   scales, shift, factor, inMin, inMax, outMin, outMax);
}
