#include "TComNoiseSuppressorKernels.h"

namespace
{
int32_t patchSsdPlain(const Pel* a, const Pel* b, int stride, int width, int rows, int32_t threshold)
{
  int32_t sum = 0;
  for (int y = 0; y < rows; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const int32_t d = int32_t(a[x]) - int32_t(b[x]);
      sum += d * d;
    }
    if (sum > threshold)
    {
      return threshold + 1;
    }
    a += stride;
    b += stride;
  }
  return sum;
}
}  // namespace

const NoiseSuppressorKernels g_noiseSuppressorKernelsPlain = { patchSsdPlain };

const NoiseSuppressorKernels& getNoiseSuppressorKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_noiseSuppressorKernelsPlain, g_noiseSuppressorKernelsSse41);
}
