// Intra sample prediction: planar with its position-dependent combination and its
// reference-line filter, DC, the 65 angular modes with 4-tap or 2-tap interpolation and
// their edge filters, and the boundary filters of DC and the diagonal modes.

#include "TComPrediction.h"

#include <cstdlib>
#include <cstring>

#include "TComIntraKernels.h"
#include "TComRom.h"
#include "TComTU.h"
#include "TComUtils.h"

namespace
{
// Angle in 1/32 sample per row and its inverse (8192 / angle, rounded), by the distance
// |d| of a mode from the horizontal or vertical mode.
const int ANGLE_TABLE[17] = { 0, 1, 2, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 26, 29, 32 };
// Used to project the side reference for negative angles; entry 0 is never read, as angle 0 needs
// no projection.
const int INVERSE_ANGLE_TABLE[17] = { 0,   8192, 4096, 2731, 1638, 1170, 910, 745, 630,
                                      546, 482,  431,  390,  356,  315,  282, 256 };

// Position-dependent combination of planar, by size class min(log2 n - 1, 4).
struct PlanarCombinationRow
{
  // Weights are in 1/64. Those by width fade along a row, those by height down a column, and both
  // top-left weights add up for the corner.
  int16_t leftWeight;
  int16_t topLeftByWidth;
  int16_t topWeight;
  int16_t topLeftByHeight;
  int16_t blendWeight;  // g of the reference-line filter
  int16_t filterOrder;
};
const PlanarCombinationRow PLANAR_COMBINATION[5] = {
  { 33, 7, 33, 7, 30, 3 }, { 40, 8, 40, 8, -19, 1 }, { 32, 2, 32, 2, -37, 1 },
  { 31, -2, 31, -2, -4, 3 }, { 20, -2, 20, -2, 5, 5 },
};

int planarSizeClass(int length)
{
  // Sizes 4, 8 and 16 fall into classes 1, 2 and 3, and everything from 32 up shares class 4.
  return std::min(g_aucConvertToBit[length] + MIN_CU_LOG2 - 1, 4);
}

// Boundary filter of modes 3..10 and 58..65, by 10 - mode or mode - 58: the weight of the
// predicted sample, the weights of the reference samples at offsets a and b.
struct NearDiagonalFilter
{
  // The three weights of each table row add up to 16, which the rounding by 8 and the shift by 4
  // in filterBoundaryNearDiagonal rely on; a changed row has to keep that sum.
  int w0, w1, w2, a, b;
};
const NearDiagonalFilter NEAR_DIAGONAL_FILTERS[8] = {
  { 12, 3, 1, 2, 3 }, { 12, 3, 1, 2, 3 }, { 12, 1, 3, 1, 2 }, { 12, 2, 2, 1, 2 },
  { 12, 2, 2, 1, 2 }, { 12, 3, 1, 1, 2 }, { 8, 6, 2, 1, 2 },  { 8, 7, 1, 1, 2 },
};

// x >> shift with shift counts above 31 acting as 31 (0, or -1 for a negative x).
inline int shiftRightSaturated(int x, int shift)
{
  // Shifting by 32 or more is undefined for an int, and large blocks have columns beyond that.
  return x >> std::min(shift, 31);
}

// Reference line accessors of a block origin in an array of stride s.
inline int refTop(const Pel* origin, int s, int k) { return origin[k - s]; }
inline int refLeft(const Pel* origin, int s, int k) { return origin[k * s - 1]; }
inline int refCorner(const Pel* origin, int s) { return origin[-s - 1]; }
}  // namespace

// Reads its neighbours from m_intraRef, an array with the corner at 0, the top samples in row 0
// and the left samples in column 0. It must be filled for this width and height beforehand,
// because they set its stride.
void TComPrediction::predictIntraBlock(ComponentID compID, uint32_t mode, const Pel* dpcmSource, int dpcmStride,
                                       Pel* dst, int dstStride, int width, int height, const IntraBlockTools& tools,
                                       bool useSmoothed, bool losslessDpcm)
{
  assert(g_aucConvertToBit[width] >= -1 && "g_aucConvertToBit[ iWidth ] >= -1");
  assert(g_aucConvertToBit[width] <= MAX_CU_DEPTH - MIN_CU_LOG2 && "g_aucConvertToBit[ iWidth ] <= MAX_CU_DEPTH - MIN_CU_LOG2");
  assert(mode < uint32_t(LM_CHROMA_IDX));
  const int refStride = width + height + 1;
  Pel* ref = m_intraRef[compID][0];
  const Pel* origin = ref + refStride + 1;

  if (losslessDpcm)
  {
    assert(mode == uint32_t(HOR_IDX) || mode == uint32_t(VER_IDX));
    if (mode == uint32_t(HOR_IDX))
    {
      // Each sample is predicted by its source neighbour to the left, so a row becomes the
      // reference sample followed by the source shifted by one. Without a source only the first
      // column is written.
      for (int y = 0; y < height; y++)
      {
        dst[y * dstStride] = Pel(refLeft(origin, refStride, y));
        if (dpcmSource)
        {
          std::memcpy(dst + y * dstStride + 1, dpcmSource + y * dpcmStride, sizeof(Pel) * (width - 1));
        }
      }
    }
    else
    {
      std::memcpy(dst, origin - refStride, sizeof(Pel) * width);
      for (int y = 1; dpcmSource && y < height; y++)
      {
        std::memcpy(dst + y * dstStride, dpcmSource + (y - 1) * dpcmStride, sizeof(Pel) * width);
      }
    }
    return;
  }

  if (mode == uint32_t(PLANAR_IDX))
  {
    // Planar works from the unfiltered reference whatever useSmoothed says, since
    // predictPlanarBlock filters it itself.
    predictPlanarBlock(compID, ref, dst, dstStride, width, height);
    return;
  }

  if (isLuma(compID) && useSmoothed)
  {
    origin = m_intraRef[compID][1] + refStride + 1;
  }
  predictIntraAngular(origin, refStride, dst, dstStride, width, height, compID, mode, tools.edgeFilters,
                      tools.fourTapFilter);

  if (mode == uint32_t(DC_IDX))
  {
    filterDcBoundary(origin, refStride, dst, dstStride, width, height, isChroma(compID));
  }
  else if (tools.boundaryFilter && isLuma(compID) && width > 2 && height > 2)
  {
    // The size condition above is needed because the filters of modes 66 and 2 change four columns
    // or rows.
    if (mode == uint32_t(VDIA_IDX))
    {
      filterBoundaryMode66(origin, refStride, dst, dstStride, width, height);
    }
    else if (mode == 2)
    {
      filterBoundaryMode2(origin, refStride, dst, dstStride, width, height);
    }
    else if ((mode > 2 && mode <= 10) || (mode >= uint32_t(VDIA_IDX - 8) && mode < uint32_t(VDIA_IDX)))
    {
      filterBoundaryNearDiagonal(origin, refStride, dst, dstStride, width, height, mode);
    }
  }
}

void TComPrediction::predictIntraBlock(ComponentID compID, uint32_t mode, const Pel* dpcmSource, int dpcmStride,
                                       Pel* dst, int dstStride, const TComTU& tu, bool useSmoothed, bool losslessDpcm)
{
  const TComDataCU* cu = tu.getCU();
  const uint32_t partIdx = tu.GetAbsPartIdxTU();
  const TComSPS& sps = *cu->getSlice()->getSPS();
  IntraBlockTools tools;
  tools.fourTapFilter = sps.getUseIntra4TapFilter();
  tools.boundaryFilter = sps.getUseIntraBoundaryFilter();
  // Edge filters are dropped for a lossless CU when residual DPCM is enabled, the same two
  // conditions that usesLosslessDpcm tests before it looks at the mode.
  tools.edgeFilters = !(sps.getRdpcmEnabledFlag(!cu->isIntra(partIdx)) && cu->getCUTransquantBypass(partIdx));
  const TComRectangle& rect = tu.getRect(compID);
  predictIntraBlock(compID, mode, dpcmSource, dpcmStride, dst, dstStride, int(rect.width), int(rect.height), tools,
                    useSmoothed, losslessDpcm);
}

// Only the pure horizontal and vertical modes qualify, which is what the assertion in
// predictIntraBlock demands when losslessDpcm is set.
bool TComPrediction::usesLosslessDpcm(const TComTU& tu, uint32_t mode)
{
  const TComDataCU* cu = tu.getCU();
  const uint32_t partIdx = tu.GetAbsPartIdxTU();
  return cu->getSlice()->getSPS()->getRdpcmEnabledFlag(!cu->isIntra(partIdx)) &&
         cu->getCUTransquantBypass(partIdx) && (mode == uint32_t(HOR_IDX) || mode == uint32_t(VER_IDX));
}

// Filters the reference in place, runs the planar kernel on it, restores it and then blends the
// result with the unfiltered samples. ref therefore holds the same samples afterwards as before.
void TComPrediction::predictPlanarBlock(ComponentID compID, Pel* ref, Pel* dst, int dstStride, int width, int height)
{
  const int sideLength = width + height;
  const int refStride = sideLength + 1;
  Pel* origin = ref + refStride + 1;
  const PlanarCombinationRow& byWidth = PLANAR_COMBINATION[planarSizeClass(width)];
  const PlanarCombinationRow& byHeight = PLANAR_COMBINATION[planarSizeClass(height)];
  const PlanarCombinationRow& byMax = PLANAR_COMBINATION[planarSizeClass(std::max(width, height))];

  // The reference as one line centred on the corner: left samples below, top above.
  int32_t* line = m_planarRefLine + sideLength;
  // Index k of the line is top sample k - 1 and index -k is left sample k - 1, so filtering around
  // the corner becomes an ordinary one-dimensional pass.
  line[0] = ref[0];
  for (int k = 1; k <= sideLength; k++)
  {
    line[k] = ref[k];
    line[-k] = ref[k * refStride];
  }

  if (byMax.filterOrder != 0)
  {
    int32_t* filtered = m_planarRefLineFiltered + sideLength;
    filterIntraReference(sideLength, byMax.blendWeight, byMax.filterOrder, line, filtered);
    ref[0] = Pel(filtered[0]);
    for (int k = 1; k <= sideLength; k++)
    {
      ref[k] = Pel(filtered[k]);
      ref[k * refStride] = Pel(filtered[-k]);
    }
  }

  predictPlanar(origin, refStride, dst, dstStride, width, height);

  if (byMax.filterOrder != 0)
  {
    ref[0] = Pel(line[0]);
    for (int k = 1; k <= sideLength; k++)
    {
      ref[k] = Pel(line[k]);
      ref[k * refStride] = Pel(line[-k]);
    }
  }

  // Position-dependent combination with the unfiltered references; the weights halve
  // every column (row), every second one for blocks of 512 samples and more.
  const int slowDown = (g_aucConvertToBit[width] + g_aucConvertToBit[height] + 2 * MIN_CU_LOG2 >= 10) ? 1 : 0;
  // The column weights are the same in every row: computed once, they leave a row loop
  // without shifts that runs in vector form.
  const int corner = line[0];
  int leftWeights[MAX_CU_SIZE];
  int topLeftByWidth[MAX_CU_SIZE];
  for (int x = 0; x < width; x++)
  {
    // When slowDown is 0, a left weight of 33 runs 33, 16, 8, 4, 2, 1, 0 over the first seven
    // columns.
    leftWeights[x] = shiftRightSaturated(byWidth.leftWeight, x >> slowDown);
    topLeftByWidth[x] = shiftRightSaturated(byWidth.topLeftByWidth, x >> slowDown);
  }
  const int lo = g_ClipParam.min(compID);
  const int hi = g_ClipParam.max(compID);
  const int32_t* top = line + 1;
  for (int y = 0; y < height; y++)
  {
    const int left = line[-1 - y];
    const int topWeight = shiftRightSaturated(byHeight.topWeight, y >> slowDown);
    const int topLeftByHeight = shiftRightSaturated(byHeight.topLeftByHeight, y >> slowDown);
    Pel* row = dst + y * dstStride;
    for (int x = 0; x < width; x++)
    {
      // The four weights add up to 64. In the first sample of a 4x4 block they are 40 for left, 40
      // for top, -16 for the corner and 0 for the planar value: with left 100, top 120 and corner
      // 100 the result is 7232 >> 6 = 113.
      const int leftWeight = leftWeights[x];
      const int topLeftWeight = topLeftByWidth[x] + topLeftByHeight;
      const int v = (leftWeight * left + topWeight * top[x] - topLeftWeight * corner +
                     (64 - leftWeight - topWeight + topLeftWeight) * row[x] + 32) >>
                    6;
      row[x] = Pel(Clip3(lo, hi, v));
    }
  }
}

// Smooths the reference line with a symmetric filter of the given order and then mixes the
// original back in. src and dst both point at the corner and are indexed from -halfLength to
// halfLength. An order without a case, 0 included, ends in vexFatal, so predictPlanarBlock tests
// for 0 first.
void TComPrediction::filterIntraReference(int halfLength, int blendWeight, int order, const int32_t* src, int32_t* dst)
{
  // The line with three mirrored samples beyond each end (the end sample not repeated).
  static const int MARGIN = 3;
  // The margin allows the widest filter, which reaches three samples to either side, to run
  // without special cases at the ends.
  int32_t* s = m_refFilterLine + MARGIN + halfLength;
  assert(2 * (halfLength + MARGIN) + 1 <= PRED_REF_FILTER_LINE_SIZE);
  for (int i = -halfLength; i <= halfLength; i++)
  {
    s[i] = src[i];
  }
  for (int j = 1; j <= MARGIN; j++)
  {
    s[-halfLength - j] = s[-halfLength + j - 1];
    s[halfLength + j] = s[halfLength - j + 1];
  }

  // The centre tap plus twice the others is 64 in each set, here 20 + 2 * (15 + 6 + 1). That is
  // why one rounding and shift serves orders 3, 5 and 7.
  static const int TAPS_ORDER_3[4] = { 20, 15, 6, 1 };
  static const int TAPS_ORDER_5[4] = { 16, 14, 7, 3 };
  static const int TAPS_ORDER_7[4] = { 14, 12, 9, 4 };
  switch (order)
  {
  case 1:
    for (int i = -halfLength; i <= halfLength; i++)
    {
      dst[i] = (s[i - 1] + 2 * s[i] + s[i + 1] + 2) >> 2;
    }
    break;
  case 2:
    for (int i = -halfLength; i <= halfLength; i++)
    {
      dst[i] = (s[i - 2] + 4 * s[i - 1] + 6 * s[i] + 4 * s[i + 1] + s[i + 2] + 8) >> 4;
    }
    break;
  case 3:
  case 5:
  case 7:
  {
    const int* c = order == 3 ? TAPS_ORDER_3 : (order == 5 ? TAPS_ORDER_5 : TAPS_ORDER_7);
    for (int i = -halfLength; i <= halfLength; i++)
    {
      dst[i] = (c[0] * s[i] + c[1] * (s[i - 1] + s[i + 1]) + c[2] * (s[i - 2] + s[i + 2]) +
                c[3] * (s[i - 3] + s[i + 3]) + 32) >>
               6;
    }
    break;
  }
  default:
    vexFatal("Invalid intra prediction reference filter order %d", order);
  }

  if (blendWeight != 0)
  {
    for (int i = -halfLength; i <= halfLength; i++)
    {
      // A negative weight pushes the result beyond the filtered value: with -19, an original of
      // 100 and a filtered 96 give (-1900 + 7968 + 32) >> 6 = 95.
      dst[i] = (blendWeight * s[i] + (64 - blendWeight) * dst[i] + 32) >> 6;
    }
  }
}

void TComPrediction::predictPlanar(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width,
                                   int height)
{
  activeIntraKernels().predictPlanar(blockOrigin, refStride, dst, dstStride, width, height);
}

Pel TComPrediction::computeDcValue(const Pel* blockOrigin, int refStride, int width, int height)
{
  assert(width > 0 && height > 0 && "iWidth > 0 && iHeight > 0");
  int sum = 0;
  for (int x = 0; x < width; x++)
  {
    sum += refTop(blockOrigin, refStride, x);
  }
  for (int y = 0; y < height; y++)
  {
    sum += refLeft(blockOrigin, refStride, y);
  }
  // Half the divisor is added to round to nearest. Rectangular blocks need the real division, as 8
  // + 4 = 12 is no power of two.
  return Pel((sum + ((width + height) >> 1)) / (width + height));
}

void TComPrediction::predictIntraAngular(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width,
                                         int height, ComponentID compID, uint32_t mode, bool edgeFilters,
                                         bool fourTap)
{
  assert(mode != uint32_t(PLANAR_IDX) && "dirMode != PLANAR_IDX");
  assert(mode <= uint32_t(VDIA_IDX));
  if (mode == uint32_t(DC_IDX))
  {
    const Pel dc = computeDcValue(blockOrigin, refStride, width, height);
    for (int y = 0; y < height; y++)
    {
      std::fill(dst + y * dstStride, dst + y * dstStride + width, dc);
    }
    return;
  }

  const bool isHorizontal = mode < uint32_t(DIA_IDX);
  // d counts modes away from the pure direction. It is positive towards modes 2 and 66, where it
  // reaches 16 and the angle 32, and negative towards the diagonal through the corner.
  const int d = isHorizontal ? HOR_IDX - int(mode) : int(mode) - VER_IDX;
  const int absD = std::abs(d);
  const int angle = d < 0 ? -ANGLE_TABLE[absD] : ANGLE_TABLE[absD];
  const int sideLength = width + height;

  // The horizontal group runs transposed: its main reference is the left column, and
  // each of its rows (an output column) is a contiguous pass over it.
  const int w = isHorizontal ? height : width;
  const int h = isHorizontal ? width : height;
  const int corner = refCorner(blockOrigin, refStride);

  // main[k] and side[k]: the corner at 0, then the k-th sample of their side; main may
  // be extended to negative indices by projecting the side reference, and holds one
  // copy of its last sample past the end for the vector row kernels' reads.
  Pel mainStore[2 * MAX_CU_SIZE + 2 + MAX_CU_SIZE];
  Pel sideStore[2 * MAX_CU_SIZE + 1];
  Pel* main = mainStore + MAX_CU_SIZE;
  Pel* side = sideStore;
  // The top line (the corner, then the top samples) is contiguous in the reference array,
  // the left line (the corner, then the left samples) one sample per row of it. The side
  // reference is read only by the projection of negative angles and the edge filters.
  const bool edgeFilter = edgeFilters && isLuma(compID) && width <= 16 && height <= 16;
  const bool needSide = angle < 0 || (edgeFilter && absD <= 1);
  const Pel* topLine = blockOrigin - refStride - 1;
  auto copyTopLine = [&](Pel* line) { std::memcpy(line, topLine, sizeof(Pel) * (sideLength + 1)); };
  auto copyLeftLine = [&](Pel* line) {
    for (int k = 0; k <= sideLength; k++)
    {
      line[k] = topLine[k * refStride];
    }
  };
  if (isHorizontal)
  {
    copyLeftLine(main);
  }
  else
  {
    copyTopLine(main);
  }
  if (needSide)
  {
    if (isHorizontal)
    {
      copyTopLine(side);
    }
    else
    {
      copyLeftLine(side);
    }
  }
  main[sideLength + 1] = main[sideLength];
  if (angle < 0)
  {
    const int inverseAngle = INVERSE_ANGLE_TABLE[absD];
    for (int k = -1; k > ((h * angle) >> 5); k--)
    {
      // Moves a position before the corner along the prediction direction onto the side, with
      // rounding. For angle -15 the inverse is 546, so k = -1 reads side[(128 + 546) >> 8], that
      // is side[2]; for angle -32 it reads side[-k].
      main[k] = side[(128 + (-k) * inverseAngle) >> 8];
    }
  }

  Pel transposed[MAX_CU_SIZE * MAX_CU_SIZE];
  const IntraKernels& kernels = activeIntraKernels();
  Pel* out = isHorizontal ? transposed : dst;
  const int outStride = isHorizontal ? MAX_CU_SIZE : dstStride;
  const int lo = g_ClipParam.min(compID);
  const int hi = g_ClipParam.max(compID);

  if (angle == 0)
  {
    for (int y = 0; y < h; y++)
    {
      std::memcpy(out + y * outStride, main + 1, sizeof(Pel) * w);
    }
    if (edgeFilter)
    {
      for (int y = 0; y < h; y++)
      {
        // Carries half of the side's change from the corner into the first column, or the first
        // output row of a horizontal mode: a side of 110 and a corner of 100 lift a predicted 90
        // to 95.
        out[y * outStride] = Pel(Clip3(lo, hi, out[y * outStride] + ((side[y + 1] - corner) >> 1)));
      }
    }
  }
  else
  {
    // w is the length of one pass, so a horizontal mode picks its taps by the block height.
    // Clipping is requested along with the sharp taps only.
    const int32_t(*taps)[4] = w <= 8 ? g_intraSharpInterpolationTaps : g_intraSmoothInterpolationTaps;
    const bool clipFiltered = w <= 8;
    for (int y = 0; y < h; y++)
    {
      // Positions count 1/32 samples. Angle 5 in row 6 gives 35, so i = 1 and f = 3; angle -5 in
      // row 0 gives i = -1 and f = 27.
      const int pos = (y + 1) * angle;
      const int i = pos >> 5;
      const int f = pos & 31;
      Pel* row = out + y * outStride;
      const Pel* m = main + i;
      if (f == 0)
      {
        std::memcpy(row, m + 1, sizeof(Pel) * w);
      }
      else if (fourTap)
      {
        kernels.angularRowFourTap(m, row, w, taps[f], clipFiltered, lo, hi);
      }
      else
      {
        kernels.angularRowTwoTap(m, row, w, f);
      }
    }
    // One mode off the pure direction the correction is a quarter of the change instead of half;
    // modes further away get none.
    if (edgeFilter && absD == 1)
    {
      for (int y = 0; y < h; y++)
      {
        out[y * outStride] = Pel(Clip3(lo, hi, out[y * outStride] + ((side[y + 1] - corner) >> 2)));
      }
    }
  }

  if (isHorizontal)
  {
    kernels.transposeBlock(transposed, MAX_CU_SIZE, dst, dstStride, width, height);
  }
}

void TComPrediction::filterDcBoundary(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width,
                                      int height, bool isChroma)
{
  if (isChroma || width > 16 || height > 16)
  {
    return;
  }
  // The corner sample touches both sides and takes a 1:2:1 mix; the loops below start at 1 so that
  // it is not filtered twice.
  dst[0] = Pel((refLeft(blockOrigin, refStride, 0) + 2 * dst[0] + refTop(blockOrigin, refStride, 0) + 2) >> 2);
  for (int x = 1; x < width; x++)
  {
    dst[x] = Pel((refTop(blockOrigin, refStride, x) + 3 * dst[x] + 2) >> 2);
  }
  for (int y = 1; y < height; y++)
  {
    Pel& p = dst[y * dstStride];
    p = Pel((refLeft(blockOrigin, refStride, y) + 3 * p + 2) >> 2);
  }
}

// Mode 66 predicts from the top right, so the left columns are mixed with the left reference on
// the same diagonal, at y + x + 1. The reference share halves per column: 8, 4, 2 and 1 of 16.
// Height + 3 is the furthest left index read, and it lies inside the reference from a width of 4
// on.
void TComPrediction::filterBoundaryMode66(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width,
                                          int height)
{
  for (int y = 0; y < height; y++)
  {
    Pel* row = dst + y * dstStride;
    row[0] = Pel((8 * row[0] + 8 * refLeft(blockOrigin, refStride, y + 1) + 8) >> 4);
    row[1] = Pel((12 * row[1] + 4 * refLeft(blockOrigin, refStride, y + 2) + 8) >> 4);
    if (width > 2)
    {
      row[2] = Pel((14 * row[2] + 2 * refLeft(blockOrigin, refStride, y + 3) + 8) >> 4);
      row[3] = Pel((15 * row[3] + refLeft(blockOrigin, refStride, y + 4) + 8) >> 4);
    }
  }
}

// Mirror image of filterBoundaryMode66: rows take the place of columns and the top reference that
// of the left, read up to index width + 3.
void TComPrediction::filterBoundaryMode2(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width,
                                         int height)
{
  for (int x = 0; x < width; x++)
  {
    Pel* column = dst + x;
    column[0] = Pel((8 * column[0] + 8 * refTop(blockOrigin, refStride, x + 1) + 8) >> 4);
    column[dstStride] = Pel((12 * column[dstStride] + 4 * refTop(blockOrigin, refStride, x + 2) + 8) >> 4);
    if (height > 2)
    {
      column[2 * dstStride] = Pel((14 * column[2 * dstStride] + 2 * refTop(blockOrigin, refStride, x + 3) + 8) >> 4);
      column[3 * dstStride] = Pel((15 * column[3 * dstStride] + refTop(blockOrigin, refStride, x + 4) + 8) >> 4);
    }
  }
}

// Changes a single line of the block, the first row for modes 3 to 10 and the first column for
// modes 58 to 65, using the reference that the angular pass did not use as its main one.
void TComPrediction::filterBoundaryNearDiagonal(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride,
                                                int width, int height, uint32_t mode)
{
  assert(((mode >= uint32_t(VDIA_IDX - 8) && mode < uint32_t(VDIA_IDX)) || (mode > 2 && mode <= 2 + 8)) &&
         "( uiMode>=(VDIA_IDX-8) && uiMode<VDIA_IDX ) || ( uiMode>2 && uiMode<=(2+8) )");
  if (mode <= 2 + 8)
  {
    // Mode 10 takes entry 0 and mode 3 entry 7. For mode 3 that makes (8 * p + 7 * top[x + 1] +
    // top[x + 2] + 8) >> 4, while entries 0 to 5 leave the predicted sample 12 of 16.
    const NearDiagonalFilter& f = NEAR_DIAGONAL_FILTERS[10 - mode];
    for (int x = 0; x < width; x++)
    {
      dst[x] = Pel((f.w0 * dst[x] + f.w1 * refTop(blockOrigin, refStride, x + f.a) +
                    f.w2 * refTop(blockOrigin, refStride, x + f.b) + 8) >>
                   4);
    }
  }
  else
  {
    // The same table serves the mirrored modes: 58 takes entry 0 and 65 entry 7.
    const NearDiagonalFilter& f = NEAR_DIAGONAL_FILTERS[mode - (VDIA_IDX - 8)];
    for (int y = 0; y < height; y++)
    {
      Pel& p = dst[y * dstStride];
      p = Pel((f.w0 * p + f.w1 * refLeft(blockOrigin, refStride, y + f.a) +
               f.w2 * refLeft(blockOrigin, refStride, y + f.b) + 8) >>
              4);
    }
  }
}
