// Plain forms of the RDOQ kernels with a vector form.

#include "TComTrQuantRdoqKernels.h"

#include <algorithm>
#include <cstdlib>

namespace
{
void scaledLevelsPlain(const TCoeff* coeff, int numCoeff, const RdoqScales& scales, const RdoqLevelBounds& bounds,
                       int64_t* lvl, int32_t* maxAbs, double* costZero)
{
  // Half a quantisation step; qBits must be at least 1, or this shift count is negative.
  const int64_t half = int64_t(1) << (bounds.qBits - 1);
  for (int i = 0; i < numCoeff; i++)
  {
    int32_t scale;
    double errorScale;
    scales.at(i, scale, errorScale);
    // Widening before abs keeps the most negative coefficient's magnitude and makes the product
    // 64-bit before it is capped.
    const int64_t v = std::min(int64_t(std::abs(int64_t(coeff[i]))) * scale, bounds.lvlCap);
    lvl[i] = v;
    // With qBits 4, half is 8: v = 23 gives 31 >> 4 = 1, v = 24 gives 2. The clamp comes before
    // narrowing.
    maxAbs[i] = int32_t(std::min(int64_t(bounds.maxLevel), (v + half) >> bounds.qBits));
    costZero[i] = double(v) * double(v) * errorScale;
  }
}

int countNonZeroPlain(const TCoeff* levels, int n)
{
  int count = 0;
  for (int i = 0; i < n; i++)
  {
    count += levels[i] != 0 ? 1 : 0;
  }
  return count;
}
}  // namespace

const RdoqKernels g_rdoqKernelsPlain = {
  scaledLevelsPlain,
  countNonZeroPlain,
};

const RdoqKernels& getRdoqKernels(KernelIsa isa)
{
  assert(isa >= KERNEL_ISA_PLAIN && isa < NUM_KERNEL_ISAS);
  // Any other value gets the plain table, even with the assert compiled out.
  return isa == KERNEL_ISA_AVX2 ? g_rdoqKernelsAvx2 : isa == KERNEL_ISA_SSE41 ? g_rdoqKernelsSse41 : g_rdoqKernelsPlain;
}
