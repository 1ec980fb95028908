/*
 * Scalar arithmetic of bi-directional optical flow, with its constant tables. The filter pass
 * forms gradients, which reach the other two kernels together with both predictions in a BioBlock.
 * The window sums are the input for fitting one offset per 4x4 block; the fit is left to the
 * caller, whose offsets the correction then applies while averaging the predictions. The kernels
 * keep no state between calls, and callers reach them through a table picked by instruction set.
 */
#include "TComBioKernels.h"

#include <algorithm>

// Row 16 - p is row p reversed, for p = 1..15, so a change to one row needs the same change in its
// mirror.
const int16_t g_bioInterpolationTaps[BIO_NUM_PHASES][BIO_FILTER_TAPS] = {
  { 0, 0, 64, 0, 0, 0 },      { 1, -3, 64, 4, -2, 0 },    { 1, -6, 62, 9, -3, 1 },    { 2, -8, 60, 14, -5, 1 },
  { 2, -9, 57, 19, -7, 2 },   { 3, -10, 53, 24, -8, 2 },  { 3, -11, 50, 29, -9, 2 },  { 3, -11, 44, 35, -10, 3 },
  { 1, -7, 38, 38, -7, 1 },   { 3, -10, 35, 44, -11, 3 }, { 2, -9, 29, 50, -11, 3 },  { 2, -8, 24, 53, -10, 3 },
  { 2, -7, 19, 57, -9, 2 },   { 1, -5, 14, 60, -8, 2 },   { 1, -3, 9, 62, -6, 1 },    { 0, -2, 4, 64, -3, 1 },
};

// Row 16 - p is row p reversed and negated, for p = 1..15.
const int16_t g_bioGradientTaps[BIO_NUM_PHASES][BIO_FILTER_TAPS] = {
  { 8, -39, -3, 46, -17, 5 },   { 8, -32, -13, 50, -18, 5 }, { 7, -27, -20, 54, -19, 5 },
  { 6, -21, -29, 57, -18, 5 },  { 4, -17, -36, 60, -15, 4 }, { 3, -9, -44, 61, -15, 4 },
  { 1, -4, -48, 61, -13, 3 },   { 0, 1, -54, 60, -9, 2 },    { -1, 4, -57, 57, -4, 1 },
  { -2, 9, -60, 54, -1, 0 },    { -3, 13, -61, 48, 4, -1 },  { -4, 15, -61, 44, 9, -3 },
  { -4, 15, -60, 36, 17, -4 },  { -5, 18, -57, 29, 21, -6 }, { -5, 19, -54, 20, 27, -7 },
  { -5, 18, -50, 13, 32, -8 },
};

// The first row equals the one-dimensional weights u because u(0) = 1; windowSumsPlain relies on
// this and reads only that row, for both directions.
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
      // The sample helper expects the first tap's input, hence the start two steps back along the
      // filter direction.
      dst[x] = bioFilterSample(src + x - BIO_TAPS_BEFORE * step, step, taps, shift, offset);
    }
    src += srcStride;
    dst += dstStride;
  }
}

// The gradients and predictions of row y of a block.
struct BioRow
{
  // Each list's prediction has its own stride, while the four gradient planes share one.
  BioRow(const BioBlock& b, int y)
    : gx0(b.gx[0] + y * b.gradientStride), gx1(b.gx[1] + y * b.gradientStride), gy0(b.gy[0] + y * b.gradientStride),
      gy1(b.gy[1] + y * b.gradientStride), p0(b.pred[0] + y * b.predStride[0]), p1(b.pred[1] + y * b.predStride[1])
  {
  }
  const Pel *gx0, *gx1, *gy0, *gy1, *p0, *p1;
};

void windowSumsPlain(const BioBlock& b, int64_t* sums)
{
  const int w = b.width;
  const int h = b.height;
  const int blocksPerRow = w / BIO_BLOCK;
  // Every source row adds into these sums, so they must start at zero.
  std::fill(sums, sums + size_t(blocksPerRow) * (h / BIO_BLOCK) * BIO_NUM_SUMS, 0);
  // Each row's products are weighted along the row into its blocks' row sums, which
  // then go into the sums of the (one or two) block rows whose windows hold the row.
  int64_t products[BIO_NUM_SUMS][BIO_MAX_WIDTH];
  int64_t rowSums[BIO_MAX_WIDTH / BIO_BLOCK][BIO_NUM_SUMS];
  for (int y = 0; y < h; y++)
  {
    const BioRow r(b, y);
    for (int x = 0; x < w; x++)
    {
      // Widening before the addition keeps the products and sums exact in 64 bits.
      const int64_t gx = int64_t(r.gx0[x]) + r.gx1[x];
      const int64_t gy = int64_t(r.gy0[x]) + r.gy1[x];
      const int64_t dI = int64_t(r.p0[x]) - r.p1[x];
      products[BIO_SUM_GX_GX][x] = gx * gx;
      products[BIO_SUM_GX_GY][x] = gx * gy;
      products[BIO_SUM_GX_DI][x] = gx * dI;
      products[BIO_SUM_GY_GY][x] = gy * gy;
      products[BIO_SUM_GY_DI][x] = gy * dI;
    }
    for (int bx = 0; bx < blocksPerRow; bx++)
    {
      std::fill(rowSums[bx], rowSums[bx] + BIO_NUM_SUMS, 0);
      for (int i = 0; i < BIO_WINDOW_SIDE; i++)
      {
        // Clamping makes an edge column count several times. With w = 8 and bx = 1 the window
        // spans columns 2..9, so column 7 collects the weights 3 + 2 + 1 = 6.
        const int x = Clip3(0, w - 1, bx * BIO_BLOCK - BIO_TAPS_BEFORE + i);
        for (int k = 0; k < BIO_NUM_SUMS; k++)
        {
          rowSums[bx][k] += g_bioWindowWeights[0][i] * products[k][x];
        }
      }
    }
    // Row y is window row j of block row by where clamp(4 by - 2 + j) = y.
    for (int by = 0; by < h / BIO_BLOCK; by++)
    {
      int weight = 0;
      for (int j = 0; j < BIO_WINDOW_SIDE; j++)
      {
        // Adds the weights of all window rows that clamp to y: for by = 0 and y = 0, j = 0, 1 and
        // 2 match and give 1 + 2 + 3 = 6.
        weight += Clip3(0, h - 1, by * BIO_BLOCK - BIO_TAPS_BEFORE + j) == y ? g_bioWindowWeights[0][j] : 0;
      }
      // The weights are positive, so zero means that the window of this block row does not hold
      // row y.
      if (weight == 0)
      {
        continue;
      }
      int64_t* blockSums = sums + size_t(by) * blocksPerRow * BIO_NUM_SUMS;
      for (int bx = 0; bx < blocksPerRow; bx++)
      {
        for (int k = 0; k < BIO_NUM_SUMS; k++)
        {
          blockSums[bx * BIO_NUM_SUMS + k] += weight * rowSums[bx][k];
        }
      }
    }
  }
}

void correctPlain(const BioBlock& b, const int* vx, const int* vy, Pel* dst, int dstStride, int offset, int shift,
                  Pel lo, Pel hi)
{
  const int blocksPerRow = b.width / BIO_BLOCK;
  for (int y = 0; y < b.height; y++)
  {
    const BioRow r(b, y);
    // Offsets are stored per block in raster order: at width 16, sample (5, 6) uses index 1 * 4 +
    // 1 = 5.
    const int* rowVx = vx + (y / BIO_BLOCK) * blocksPerRow;
    const int* rowVy = vy + (y / BIO_BLOCK) * blocksPerRow;
    for (int x = 0; x < b.width; x++)
    {
      const int t = (r.gx0[x] - r.gx1[x]) * rowVx[x / BIO_BLOCK] + (r.gy0[x] - r.gy1[x]) * rowVy[x / BIO_BLOCK];
      // Rounds the magnitude so that both signs behave alike: t = 32 gives 1 and t = -32 gives -1,
      // where (t + 32) >> 6 alone would give 0 for -32.
      const int correction = t > 0 ? (t + 32) >> 6 : -((32 - t) >> 6);
      const int v = (r.p0[x] + r.p1[x] + correction + offset) >> shift;
      dst[x] = Pel(Clip3<int>(lo, hi, v));
    }
    dst += dstStride;
  }
}
}  // namespace

// The entries are matched by position, so their order must follow the members of BioKernels.
const BioKernels g_bioKernelsPlain = {
  filterPlain,
  windowSumsPlain,
  correctPlain,
};

const BioKernels& getBioKernels(KernelIsa isa)
{
  return selectKernelTable<BioKernels, overlayBioKernelsAvx2>(isa, g_bioKernelsPlain, g_bioKernelsSse41);
}
