#include "TComBioKernels.h"

const int16_t g_bioInterpolationTaps[BIO_NUM_PHASES][BIO_FILTER_TAPS] = {
  { 0, 0, 64, 0, 0, 0 },      { 1, -3, 64, 4, -2, 0 },    { 1, -6, 62, 9, -3, 1 },    { 2, -8, 60, 14, -5, 1 },
  { 2, -9, 57, 19, -7, 2 },   { 3, -10, 53, 24, -8, 2 },  { 3, -11, 50, 29, -9, 2 },  { 3, -11, 44, 35, -10, 3 },
  { 1, -7, 38, 38, -7, 1 },   { 3, -10, 35, 44, -11, 3 }, { 2, -9, 29, 50, -11, 3 },  { 2, -8, 24, 53, -10, 3 },
  { 2, -7, 19, 57, -9, 2 },   { 1, -5, 14, 60, -8, 2 },   { 1, -3, 9, 62, -6, 1 },    { 0, -2, 4, 64, -3, 1 },
};

const int16_t g_bioGradientTaps[BIO_NUM_PHASES][BIO_FILTER_TAPS] = {
  { 8, -39, -3, 46, -17, 5 },   { 8, -32, -13, 50, -18, 5 }, { 7, -27, -20, 54, -19, 5 },
  { 6, -21, -29, 57, -18, 5 },  { 4, -17, -36, 60, -15, 4 }, { 3, -9, -44, 61, -15, 4 },
  { 1, -4, -48, 61, -13, 3 },   { 0, 1, -54, 60, -9, 2 },    { -1, 4, -57, 57, -4, 1 },
  { -2, 9, -60, 54, -1, 0 },    { -3, 13, -61, 48, 4, -1 },  { -4, 15, -61, 44, 9, -3 },
  { -4, 15, -60, 36, 17, -4 },  { -5, 18, -57, 29, 21, -6 }, { -5, 19, -54, 20, 27, -7 },
  { -5, 18, -50, 13, 32, -8 },
};

const int g_bioWindowWeights[BIO_WINDOW_SIDE][BIO_WINDOW_SIDE] = {
  { 1, 2, 3, 4, 4, 3, 2, 1 },     { 2, 4, 6, 8, 8, 6, 4, 2 },     { 3, 6, 9, 12, 12, 9, 6, 3 },
  { 4, 8, 12, 16, 16, 12, 8, 4 }, { 4, 8, 12, 16, 16, 12, 8, 4 }, { 3, 6, 9, 12, 12, 9, 6, 3 },
  { 2, 4, 6, 8, 8, 6, 4, 2 },     { 1, 2, 3, 4, 4, 3, 2, 1 },
};

namespace
{
void filterPlain(const Pel* src, int srcStride, int step, Pel* dst, int dstStride, int width, int height,
                 const int16_t* taps, int shift, int offset)
{
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = bioFilterSample(src + x - BIO_TAPS_BEFORE * step, step, taps, shift, offset);
    }
    src += srcStride;
    dst += dstStride;
  }
}
}  // namespace

const BioKernels g_bioKernelsPlain = {
  filterPlain,
};

const BioKernels& getBioKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_bioKernelsPlain, g_bioKernelsSse41);
}
