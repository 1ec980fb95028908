#pragma once
// The per-coefficient work of rate-distortion optimised quantisation that does not depend
// on the levels decided before it: the scaled magnitude of every coefficient, its level
// under half rounding and the distortion of coding it as 0; and the count of coded levels
// with which the coefficient writer (and its bit counter) starts a TU. Each form fills one
// RdoqKernels table (plain scalar in TComTrQuantRdoqKernels.cpp, SSE4.1 and AVX2 in
// x86/TComTrQuantRdoqKernels_sse41.cpp and x86/TComTrQuantRdoqKernels_avx2.cpp); RDOQ
// calls the active table, tests and benchmarks take either table. Every form gives
// bit-identical results, the floating-point distortions included: each is one product
// (lvl * lvl) * errorScale in the same order, with no contraction into fused operations.
//
// What stays serial, and so in TComTrQuantRdoq.cpp: the level decisions (the contexts and
// the Rice parameter of a coefficient come from the levels decided just before it), the
// group and last-position decisions (running costs) and the sums of the distortions (kept
// in scan order so the totals do not change).

#include <type_traits>

#include "CommonDef.h"

// Quantisation scale q and error scale e of each position of one TU. Odd-area TUs take
// the factor 181 / 128 on the scale, and the error scale of the adjusted scale. The
// scaling-list tables hold the unadjusted scale for every shape, so both are adjusted
// per position (the plain quantiser applies the same factor; without it, the levels of an
// odd-area TU under scaling lists would be about 1/sqrt(2) too small).
struct RdoqScales
{
  static const int ODD_AREA_SCALE = 181;  // about sqrt(2) * 128

  RdoqScales(const int32_t* quantTable_, const double* errorTable_, int32_t flatScale_, double flatErrorScale_,
             bool oddArea_)
    : quantTable(quantTable_), errorTable(errorTable_), oddArea(oddArea_),
      flatScale(oddArea_ ? (flatScale_ * ODD_AREA_SCALE) >> 7 : flatScale_), flatErrorScale(flatErrorScale_)
  {
  }

  void at(int pos, int32_t& scale, double& errorScale) const
  {
    if (!quantTable)
    {
      scale = flatScale;
      errorScale = flatErrorScale;
      return;
    }
    const int32_t tableScale = quantTable[pos];
    if (!oddArea)
    {
      scale = tableScale;
      errorScale = errorTable[pos];
      return;
    }
    scale = (tableScale * ODD_AREA_SCALE) >> 7;
    const double ratio = double(tableScale) / double(scale);
    errorScale = errorTable[pos] * ratio * ratio;
  }

  const int32_t* quantTable;  // by raster position; null: flat
  const double* errorTable;   // by raster position, with quantTable
  bool oddArea;
  int32_t flatScale;  // the flat scale with the odd-area factor applied
  double flatErrorScale;
};

// The three ways the scales of a TU are laid out, for forms that specialise on them.
enum class RdoqScaleMode
{
  Flat,          // one scale and error scale for the whole TU
  Table,         // both per position
  OddAreaTable,  // per position, adjusted by the odd-area factor
};

inline RdoqScaleMode scaleModeOf(const RdoqScales& scales)
{
  return !scales.quantTable ? RdoqScaleMode::Flat
                            : (scales.oddArea ? RdoqScaleMode::OddAreaTable : RdoqScaleMode::Table);
}

// The quantiser's bounds of one TU: lvlCap bounds the scaled magnitude (below 2^31 when
// qBits <= 31, so that lvl plus half a step stays within 31 bits), maxLevel the level.
struct RdoqLevelBounds
{
  int qBits;
  int64_t lvlCap;
  int32_t maxLevel;
};

// For every raster position i < numCoeff of coeff (numCoeff a multiple of 16):
//   lvl[i]       = min(|coeff[i]| * q(i) in 64 bits, lvlCap)
//   maxAbs[i]    = min(maxLevel, (lvl[i] + (1 << (qBits - 1))) >> qBits)
//   costZero[i]  = double(lvl[i]) * double(lvl[i]) * e(i)
// The vector forms serve qBits <= 31 and give any other call to the plain form.
typedef void (*RdoqScaledLevelsKernel)(const TCoeff* coeff, int numCoeff, const RdoqScales& scales,
                                       const RdoqLevelBounds& bounds, int64_t* lvl, int32_t* maxAbs,
                                       double* costZero);

// The number of non-zero entries of levels[0 .. n - 1] (any n >= 0).
typedef int (*CountNonZeroKernel)(const TCoeff* levels, int n);

struct RdoqKernels
{
  RdoqScaledLevelsKernel scaledLevels;
  CountNonZeroKernel countNonZero;
};

extern const RdoqKernels g_rdoqKernelsPlain;
extern const RdoqKernels g_rdoqKernelsSse41;
extern const RdoqKernels g_rdoqKernelsAvx2;

// The entry point of a vector form of scaledLevels: calls form(mode) with the TU's scale
// layout as a std::integral_constant<RdoqScaleMode, ...>, or gives a quantisation shift
// above 31 (64-bit magnitudes) to the plain form.
template <typename Form>
inline void dispatchScaledLevels(Form&& form, const TCoeff* coeff, int numCoeff, const RdoqScales& scales,
                                 const RdoqLevelBounds& bounds, int64_t* lvl, int32_t* maxAbs, double* costZero)
{
  if (bounds.qBits > 31)
  {
    g_rdoqKernelsPlain.scaledLevels(coeff, numCoeff, scales, bounds, lvl, maxAbs, costZero);
    return;
  }
  switch (scaleModeOf(scales))
  {
  case RdoqScaleMode::Flat: form(std::integral_constant<RdoqScaleMode, RdoqScaleMode::Flat>()); break;
  case RdoqScaleMode::Table: form(std::integral_constant<RdoqScaleMode, RdoqScaleMode::Table>()); break;
  default: form(std::integral_constant<RdoqScaleMode, RdoqScaleMode::OddAreaTable>()); break;
  }
}

// The table of one form.
const RdoqKernels& getRdoqKernels(KernelIsa isa);

// The form the codec runs (KERNEL_ISA_ACTIVE, chosen once per process).
inline const RdoqKernels& activeRdoqKernels()
{
  return getRdoqKernels(KERNEL_ISA_ACTIVE);
}
