#pragma once
// Parameters of the quantiser and the dequantiser of one TU component, shared by the
// block quantiser, the single-sample residual DPCM quantiser and the dequantisers, so
// that the encoder's DPCM reconstruction equals the decoder's block reconstruction.

#include "TComTrQuant.h"
#include "TComTrQuantKernels.h"

namespace trquant
{
// The transform shift of the quantiser: D - B - log2TrSize, raised to at least 0 for a
// transform-skipped TU under extended precision.
inline int quantTransformShift(const TrQuantTuParams& tu)
{
  const int shift = tu.transformShift();
  return (tu.transformSkip && tu.extendedPrecision) ? std::max(0, shift) : shift;
}

inline TCoeff entropyCodingMinimum(int maxLog2TrDynamicRange) { return -(TCoeff(1) << maxLog2TrDynamicRange); }
inline TCoeff entropyCodingMaximum(int maxLog2TrDynamicRange) { return (TCoeff(1) << maxLog2TrDynamicRange) - 1; }

// (value * 2^shift) for shift >= 0, else value / 2^-shift rounded down.
inline int64_t scaleByPowerOfTwo(int64_t value, int shift)
{
  return shift >= 0 ? value * (int64_t(1) << shift) : value >> -shift;
}

struct DequantSetup
{
  int rightShift;  // negative: a left shift by -rightShift
  int factor;      // 181 for an odd-area TU, else 1
  TCoeff inMin, inMax;    // clip of the levels
  TCoeff outMin, outMax;  // the entropy-coding range

  DequantSetup(const TrQuantTuParams& tu, const QuantParams& qp, bool scalingList)
  {
    const int D = tu.maxLog2TrDynamicRange();
    const int r0 = 6 - qp.per - quantTransformShift(tu) + (scalingList ? 4 : 0);
    rightShift = r0 + (tu.isOddArea() ? 8 : 0);
    factor = tu.isOddArea() ? 181 : 1;
    const int inputBits = std::min(r0 + (scalingList ? 17 : 25), D + 1) - 1;
    inMin = -(TCoeff(1) << inputBits);
    inMax = (TCoeff(1) << inputBits) - 1;
    outMin = entropyCodingMinimum(D);
    outMax = entropyCodingMaximum(D);
  }

  // One level times its inverse scale; the product is formed in 64 bits.
  TCoeff operator()(TCoeff level, int32_t scale) const
  {
    return dequantiseValue(level, scale, factor, rightShift, inMin, inMax, outMin, outMax);
  }
};

// Inverse transform skip of one dequantised coefficient: the transform shift s and, for
// an odd-area TU, the factor 181 with 7 more bits of shift (about sqrt(2)); the result is
// the low 16 bits.
inline Pel inverseTransformSkipValue(const TrQuantTuParams& tu, TCoeff c)
{
  const bool oddArea = tu.isOddArea();
  const int factor = oddArea ? 181 : 1;
  const int s = quantTransformShift(tu) + (oddArea ? 7 : 0);
  const TCoeff r = s < 0 ? (factor * c) * (1 << -s) : (factor * c + (s > 0 ? 1 << (s - 1) : 0)) >> s;
  return Pel(r);
}
}  // namespace trquant
