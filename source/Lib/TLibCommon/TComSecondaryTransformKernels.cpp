// Plain form of the secondary transform's rotation cascade.

#include "TComSecondaryTransformKernels.h"

namespace
{
// Works in place: the pairs of one stage are disjoint and cover every element once, so the order
// of the rotations within a stage does not matter.
template <bool inverse>
void rotateStagePlain(int32_t* x, int numElements, int distance, const uint32_t* rotations, bool lastStage)
{
  const int shift = lastStage ? SECONDARY_LAST_ROTATION_SHIFT : SECONDARY_ROTATION_SHIFT;
  const int64_t round = int64_t(1) << (shift - 1);
  for (int i = 0; i < numElements / 2; i++)
  {
    // Inserts a zero bit at the distance's bit position: with distance 4, i = 5 gives a = 5 + 4 =
    // 9 and b = 13.
    const int a = i + (i & ~(distance - 1));
    const int b = a + distance;
    const int64_t c = rotationCos(rotations[i]);
    const int64_t s = rotationSin(rotations[i]);
    // Both inputs are read before either is overwritten, since each output needs both.
    const int64_t xa = x[a];
    const int64_t xb = x[b];
    if (inverse)
    {
      x[a] = int32_t((c * xa + s * xb + round) >> shift);
      x[b] = int32_t((c * xb - s * xa + round) >> shift);
    }
    else
    {
      x[a] = int32_t((c * xa - s * xb + round) >> shift);
      x[b] = int32_t((s * xa + c * xb + round) >> shift);
    }
  }
}

void forwardCascadePlain(int32_t* x, int numElements, const uint32_t* rotations, int numStages)
{
  const int perPass = rotationStagesPerPass(numElements);
  for (int t = 0; t < numStages; t++)
  {
    // With 16 elements, stage 5 runs at distance 2 on the rotations from entry 40.
    rotateStagePlain<false>(x, numElements, 1 << (t % perPass), rotations + t * (numElements / 2),
                            t == numStages - 1);
  }
}

void inverseCascadePlain(int32_t* x, int numElements, const uint32_t* rotations, int numStages)
{
  const int perPass = rotationStagesPerPass(numElements);
  for (int t = numStages - 1; t >= 0; t--)
  {
    // Stage 0 is applied last here, so it takes the larger shift.
    rotateStagePlain<true>(x, numElements, 1 << (t % perPass), rotations + t * (numElements / 2), t == 0);
  }
}
}  // namespace

// Both members have the same type, so swapping them would still compile.
const RotationKernels g_rotationKernelsPlain = { forwardCascadePlain, inverseCascadePlain };

const RotationKernels& getRotationKernels(KernelIsa isa)
{
  return selectKernelTable<RotationKernels, overlayRotationKernelsAvx2>(isa, g_rotationKernelsPlain,
                                                                        g_rotationKernelsSse41);
}
