// Plain (scalar) form of the SAO kernels: the reference every vector form matches bit for
// bit. The edge types compute every neighbour sign once: the sign towards the next
// sample is the negated sign the previous sample computed, and the signs between two
// rows are kept in line buffers.

#include "TComSaoKernels.h"

namespace
{
// The row is walked left to right with one running sign, so the two line buffers go unused. With
// offsets {3, 1, 0, -1, -3} and samples 10, 8, 10, the middle one is below both neighbours: the
// signs are -1 and -1, the index is 2 - 1 - 1 = 0, and the result is 8 + 3 = 11 before clipping.
void offsetEdgeHorPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                        const int offsets[SAO_EO_CATEGORIES], const SaoNeighbours& nb, Pel clipMin, Pel clipMax,
                        int8_t*, int8_t*)
{
  // Without a left or right neighbour the border column is left out, since comparing it would read
  // a sample that may not be used; dst keeps what it held there.
  const int startX = nb.left ? 0 : 1;
  const int endX = nb.right ? width : width - 1;
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    int signLeft = saoSign(src[startX] - src[startX - 1]);
    for (int x = startX; x < endX; x++)
    {
      const int signRight = saoSign(src[x] - src[x + 1]);
      dst[x] = saoClip(src[x] + offsets[2 + signRight + signLeft], clipMin, clipMax);
      signLeft = -signRight;
    }
  }
}

void offsetEdgeVerPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                        const int offsets[SAO_EO_CATEGORIES], const SaoNeighbours& nb, Pel clipMin, Pel clipMax,
                        int8_t* signUp, int8_t*)
{
  const int startY = nb.above ? 0 : 1;
  const int endY = nb.below ? height : height - 1;
  // Skipping the first row moves both pointers, which keeps dst aligned with src. The sign line is
  // then filled for whichever row is filtered first.
  src += startY * srcStride;
  dst += startY * dstStride;
  for (int x = 0; x < width; x++)
  {
    signUp[x] = int8_t(saoSign(src[x] - src[x - srcStride]));
  }
  for (int y = startY; y < endY; y++, src += srcStride, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      const int signDown = saoSign(src[x] - src[x + srcStride]);
      dst[x] = saoClip(src[x] + offsets[2 + signDown + signUp[x]], clipMin, clipMax);
      signUp[x] = int8_t(-signDown);
    }
  }
}

// The first and last rows have loops of their own because their end samples depend on the corner
// neighbours. With height 2 the middle loop runs zero times, and upper, already filled for row 1,
// serves the last row directly.
void offsetEdge135Plain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                        const int offsets[SAO_EO_CATEGORIES], const SaoNeighbours& nb, Pel clipMin, Pel clipMax,
                        int8_t* signLine1, int8_t* signLine2)
{
  const int sx = nb.left ? 0 : 1;
  const int ex = nb.right ? width : width - 1;
  int8_t* upper = signLine1;
  int8_t* lower = signLine2;
  // upper[x]: the sign of (x, 1) towards its above-left neighbour (x - 1, 0).
  for (int x = sx; x <= ex; x++)
  {
    // The range includes ex, one past the last filtered column of the middle rows, because the
    // first row looks up upper[x + 1].
    upper[x] = int8_t(saoSign(src[x + srcStride] - src[x - 1]));
  }
  // First row.
  for (int x = nb.aboveLeft ? 0 : 1; x < (nb.above ? ex : 1); x++)
  {
    // Subtracting upper[x + 1] adds the sign of this sample against its below-right neighbour.
    // Column 0 depends on aboveLeft alone: with above false and aboveLeft true, only x = 0 is
    // filtered.
    const int edge = saoSign(src[x] - src[x - 1 - srcStride]) - upper[x + 1];
    dst[x] = saoClip(src[x] + offsets[2 + edge], clipMin, clipMax);
  }
  src += srcStride;
  dst += dstStride;
  for (int y = 1; y < height - 1; y++, src += srcStride, dst += dstStride)
  {
    for (int x = sx; x < ex; x++)
    {
      const int signDown = saoSign(src[x] - src[x + 1 + srcStride]);
      dst[x] = saoClip(src[x] + offsets[2 + signDown + upper[x]], clipMin, clipMax);
      // Stored in the second line because upper[x + 1] is still to be read by the next sample of
      // this row.
      lower[x + 1] = int8_t(-signDown);
    }
    // The loop fills entries from sx + 1 on, so entry sx is computed directly before the lines
    // swap roles.
    lower[sx] = int8_t(saoSign(src[sx + srcStride] - src[sx - 1]));
    std::swap(upper, lower);
  }
  // Last row.
  for (int x = nb.below ? sx : width - 1; x < (nb.belowRight ? width : width - 1); x++)
  {
    // The last column depends on belowRight alone: with below false and belowRight true, only x =
    // width - 1 is filtered.
    const int edge = saoSign(src[x] - src[x + 1 + srcStride]) + upper[x];
    dst[x] = saoClip(src[x] + offsets[2 + edge], clipMin, clipMax);
  }
}

// On this diagonal a sign found at x serves x - 1 in the next row, an entry this row has already
// read. One line can therefore be updated in place.
void offsetEdge45Plain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                       const int offsets[SAO_EO_CATEGORIES], const SaoNeighbours& nb, Pel clipMin, Pel clipMax,
                       int8_t* signLine1, int8_t*)
{
  const int sx = nb.left ? 0 : 1;
  const int ex = nb.right ? width : width - 1;
  // upper[x] (x from -1): the sign of (x, 1) towards its above-right neighbour (x + 1, 0).
  int8_t* upper = signLine1 + 1;
  for (int x = sx - 1; x <= ex - 1; x++)
  {
    // x starts at -1 when a left neighbour exists; the shift of upper by one entry keeps that
    // index inside the buffer.
    upper[x] = int8_t(saoSign(src[x + srcStride] - src[x + 1]));
  }
  // First row.
  for (int x = nb.above ? sx : width - 1; x < (nb.aboveRight ? width : width - 1); x++)
  {
    const int edge = saoSign(src[x] - src[x + 1 - srcStride]) - upper[x - 1];
    dst[x] = saoClip(src[x] + offsets[2 + edge], clipMin, clipMax);
  }
  src += srcStride;
  dst += dstStride;
  for (int y = 1; y < height - 1; y++, src += srcStride, dst += dstStride)
  {
    for (int x = sx; x < ex; x++)
    {
      const int signDown = saoSign(src[x] - src[x - 1 + srcStride]);
      dst[x] = saoClip(src[x] + offsets[2 + signDown + upper[x]], clipMin, clipMax);
      upper[x - 1] = int8_t(-signDown);
    }
    // This entry would come from a sample at ex, which the loop does not visit, so it is computed
    // directly.
    upper[ex - 1] = int8_t(saoSign(src[ex - 1 + srcStride] - src[ex]));
  }
  // Last row.
  for (int x = nb.belowLeft ? 0 : 1; x < (nb.below ? ex : 1); x++)
  {
    const int edge = saoSign(src[x] - src[x - 1 + srcStride]) + upper[x];
    dst[x] = saoClip(src[x] + offsets[2 + edge], clipMin, clipMax);
  }
}

void offsetBandPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int bitDepth,
                     const int offsets[SAO_NUM_BANDS], Pel clipMin, Pel clipMax)
{
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      // A 10-bit sample of 700 lies in band 700 >> 5 = 21 and gets offsets[21]; bands without an
      // offset must hold 0.
      dst[x] = saoClip(src[x] + offsets[saoBandOf(src[x], bitDepth)], clipMin, clipMax);
    }
  }
}

template <int type>
void edgeStatisticsPlain(const Pel* rec, int recStride, const Pel* org, int orgStride, int x0, int x1, int y0, int y1,
                         int64_t diff[SAO_EO_CATEGORIES], int64_t count[SAO_EO_CATEGORIES])
{
  // One signed step reaches neighbour a and its negation reaches b. Type 3 with a stride of 100
  // gives -100 + 1 = -99, so r[x - 99] is above-right and r[x + 99] below-left. The caller must
  // pick ranges whose neighbours are readable.
  const int a = SAO_EO_NEIGHBOUR_DY[type] * recStride + SAO_EO_NEIGHBOUR_DX[type];
  for (int y = y0; y < y1; y++)
  {
    const Pel* r = rec + y * recStride;
    const Pel* o = org + y * orgStride;
    for (int x = x0; x < x1; x++)
    {
      const int k = 2 + saoSign(r[x] - r[x + a]) + saoSign(r[x] - r[x - a]);
      // Totals are added to, not cleared, so the caller zeroes the arrays before the first block.
      diff[k] += o[x] - r[x];
      count[k]++;
    }
  }
}

void bandStatisticsPlain(const Pel* rec, int recStride, const Pel* org, int orgStride, int x0, int x1, int y0, int y1,
                         int bitDepth, int64_t diff[SAO_NUM_BANDS], int64_t count[SAO_NUM_BANDS])
{
  for (int y = y0; y < y1; y++)
  {
    const Pel* r = rec + y * recStride;
    const Pel* o = org + y * orgStride;
    for (int x = x0; x < x1; x++)
    {
      // Classified by the reconstructed sample, as the band filter does, so diff[k] / count[k] is
      // the mean error an offset for band k could cancel.
      const int k = saoBandOf(r[x], bitDepth);
      diff[k] += o[x] - r[x];
      count[k]++;
    }
  }
}
}  // namespace

// The position in each array is the edge type number, so the order must follow SAO_EO_NEIGHBOUR_DX
// and SAO_EO_NEIGHBOUR_DY.
const SaoKernels g_saoKernelsPlain = {
  { offsetEdgeHorPlain, offsetEdgeVerPlain, offsetEdge135Plain, offsetEdge45Plain },
  offsetBandPlain,
  { edgeStatisticsPlain<0>, edgeStatisticsPlain<1>, edgeStatisticsPlain<2>, edgeStatisticsPlain<3> },
  bandStatisticsPlain,
};

const SaoKernels& getSaoKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_saoKernelsPlain, g_saoKernelsSse41);
}
