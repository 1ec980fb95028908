// Plain form of the secondary transform's rotation stage.

#include "TComSecondaryTransformKernels.h"

#include "TComRom.h"

namespace
{
template <bool inverse>
void rotateStagePlain(int32_t* x, int numElements, int distance, const int32_t* angles, bool lastStage)
{
  const int shift = lastStage ? SECONDARY_LAST_ROTATION_SHIFT : SECONDARY_ROTATION_SHIFT;
  const int64_t round = int64_t(1) << (shift - 1);
  for (int i = 0; i < numElements / 2; i++)
  {
    const int a = i + (i & ~(distance - 1));
    const int b = a + distance;
    const int64_t c = RotationTable[angles[i]][0];
    const int64_t s = RotationTable[angles[i]][1];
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
}  // namespace

const RotationKernels g_rotationKernelsPlain = { rotateStagePlain<false>, rotateStagePlain<true> };

const RotationKernels& getRotationKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_rotationKernelsPlain, g_rotationKernelsSse41);
}
