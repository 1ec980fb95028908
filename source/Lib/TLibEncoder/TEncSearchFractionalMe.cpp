// Half- and quarter-sample refinement of an integer MV. The reference block around the
// integer position is interpolated once per phase into the refinement planes
// (refinementPlane(vertical phase, horizontal phase), quarter samples, one stride), and
// the nine candidates of each pass read their samples from the plane of their phase.
//
// Plane geometry, for a block at the integer MV (sample (0, 0) = the block's top-left):
//   [0][0]        the block itself;
//   [0][2]        column c at x = c - 1/2 (width + 1 columns);
//   [2][0]        row r at y = r - 1/2 (height + 1 rows);
//   [2][2]        both;
//   quarter planes are placed for the best half offset (hx, hy): column 0 of a
//   horizontal quarter phase q is x = q/4 - 1 when the candidates need it there (q = 1
//   with hx < 0, q = 3 with hx <= 0), else x = q/4; rows likewise with hy, and the
//   half phase of the other direction lies at hx/2 (hy/2).
// Intermediate rows (14-bit) of the horizontal passes are kept in
// m_intermediateBlock[0] (integer columns), [1], [2] and [3] (phases 1/4, 1/2, 3/4).

#include "TEncSearch.h"
#include "TLibCommon/TComInterpolationFilter.h"

namespace
{
// Offsets (horizontal, vertical) of the two passes, in test order.
const int HALF_SAMPLE_OFFSETS[9][2] = { { 0, 0 },  { 0, -1 }, { 0, 1 },  { -1, 0 }, { 1, 0 },
                                        { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
const int QUARTER_SAMPLE_OFFSETS[9][2] = { { 0, 0 },  { 0, -1 }, { 0, 1 }, { -1, -1 }, { 1, -1 },
                                           { -1, 0 }, { 1, 0 },  { -1, 1 }, { 1, 1 } };

const int TAPS_BEFORE = NTAPS_LUMA / 2 - 1;  // 3
const int STAGE1_FIRST_ROW = -(TAPS_BEFORE + 1);  // 4 rows above the block

const TFilterCoeff* quarterTaps(int phase)
{
  return g_lumaInterpolationTaps[phase * (NUM_LUMA_INTERPOLATION_PHASES / 4)];
}

template <bool isVertical, bool isFirst, bool isLast>
void filter(int bitDepth, const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int phase)
{
  TComInterpolationFilter::applyTaps<NTAPS_LUMA, isVertical, isFirst, isLast>(
    bitDepth, src, srcStride, dst, dstStride, width, height, quarterTaps(phase), COMPONENT_Y);
}
}  // namespace

void TEncSearch::xBuildRefinementPlanesStage1(const Pel* ref, int refStride, int width, int height, int bitDepth)
{
  const int planeStride = refinementStride();
  Pel* interInteger = m_intermediateBlock[0].getPlane(COMPONENT_Y);
  Pel* interHalf = m_intermediateBlock[2].getPlane(COMPONENT_Y);
  const int interStride = int(m_intermediateBlock[0].getWidth(COMPONENT_Y));
  const int rows = height + NTAPS_LUMA;  // block rows -4 .. height + 3
  const Pel* src = ref + STAGE1_FIRST_ROW * refStride - 1;  // one column left

  // Horizontal pass: integer columns -1 .. width - 1 and half phases at -1/2 .. width - 1/2.
  TComInterpolationFilter::copyIntegerPosition(bitDepth, src, refStride, interInteger, interStride, width + 1, rows,
                                               true, false, COMPONENT_Y);
  filter<false, true, false>(bitDepth, src, refStride, interHalf, interStride, width + 1, rows, 2);

  const int blockRow = -STAGE1_FIRST_ROW;  // intermediate row of block row 0
  // [0][0]: the integer block.
  TComInterpolationFilter::copyIntegerPosition(bitDepth, ref, refStride, refinementPlane(0, 0).getPlane(COMPONENT_Y),
                                               planeStride, width, height, true, true, COMPONENT_Y);
  // [0][2]: horizontal half, rows of the block.
  TComInterpolationFilter::copyIntegerPosition(bitDepth, interHalf + blockRow * interStride, interStride,
                                               refinementPlane(0, 2).getPlane(COMPONENT_Y), planeStride, width + 1,
                                               height, false, true, COMPONENT_Y);
  // [2][0] and [2][2]: vertical half from row -1/2.
  filter<true, false, true>(bitDepth, interInteger + (blockRow - 1) * interStride + 1, interStride,
                            refinementPlane(2, 0).getPlane(COMPONENT_Y), planeStride, width, height + 1, 2);
  filter<true, false, true>(bitDepth, interHalf + (blockRow - 1) * interStride, interStride,
                            refinementPlane(2, 2).getPlane(COMPONENT_Y), planeStride, width + 1, height + 1, 2);
}

void TEncSearch::xBuildRefinementPlanesStage2(const Pel* ref, int refStride, int width, int height, int bitDepth,
                                              const MotionVector& bestHalf)
{
  const int hx = bestHalf.getHor();
  const int hy = bestHalf.getVer();
  const int planeStride = refinementStride();
  const int interStride = int(m_intermediateBlock[0].getWidth(COMPONENT_Y));
  // First column of the horizontal phases 1/4 and 3/4, and first row of the vertical ones.
  const int firstCol[4] = { 0, hx < 0 ? -1 : 0, 0, hx <= 0 ? -1 : 0 };
  const int firstRow[4] = { 0, hy < 0 ? -1 : 0, 0, hy <= 0 ? -1 : 0 };

  // Horizontal 1/4 and 3/4 intermediates over the rows the vertical passes read.
  const int interFirstRow = hy > 0 ? -TAPS_BEFORE : STAGE1_FIRST_ROW;
  const int interRows = height + NTAPS_LUMA - 1 + (hy == 0 ? 1 : 0);
  for (int q = 1; q <= 3; q += 2)
  {
    filter<false, true, false>(bitDepth, ref + interFirstRow * refStride + firstCol[q], refStride,
                               m_intermediateBlock[q].getPlane(COMPONENT_Y), interStride, width, interRows, q);
  }
  auto interRowOf = [&](int q, int blockRow) {
    return m_intermediateBlock[q].getPlane(COMPONENT_Y) + (blockRow - interFirstRow) * interStride;
  };

  // Diagonal planes.
  for (int qy = 1; qy <= 3; qy += 2)
  {
    for (int qx = 1; qx <= 3; qx += 2)
    {
      filter<true, false, true>(bitDepth, interRowOf(qx, firstRow[qy]), interStride,
                                refinementPlane(qy, qx).getPlane(COMPONENT_Y), planeStride, width, height, qy);
    }
  }
  // Horizontal quarter phases at the vertical phase of hy.
  for (int qx = 1; qx <= 3; qx += 2)
  {
    if (hy == 0)
    {
      TComInterpolationFilter::copyIntegerPosition(bitDepth, interRowOf(qx, 0), interStride,
                                                   refinementPlane(0, qx).getPlane(COMPONENT_Y), planeStride, width,
                                                   height, false, true, COMPONENT_Y);
    }
    else
    {
      filter<true, false, true>(bitDepth, interRowOf(qx, hy > 0 ? 0 : -1), interStride,
                                refinementPlane(2, qx).getPlane(COMPONENT_Y), planeStride, width, height, 2);
    }
  }
  // Vertical quarter phases at the horizontal phase of hx, from the stage-1
  // intermediates (rows from block row -4, columns from -1 and -1/2).
  const int stage1BlockRow = -STAGE1_FIRST_ROW;
  const Pel* stage1 = hx == 0 ? m_intermediateBlock[0].getPlane(COMPONENT_Y) + 1
                              : m_intermediateBlock[2].getPlane(COMPONENT_Y) + (hx > 0 ? 1 : 0);
  const int phaseX = hx == 0 ? 0 : 2;
  for (int qy = 1; qy <= 3; qy += 2)
  {
    filter<true, false, true>(bitDepth, stage1 + (stage1BlockRow + firstRow[qy]) * interStride, interStride,
                              refinementPlane(qy, phaseX).getPlane(COMPONENT_Y), planeStride, width, height, qy);
  }
}

Distortion TEncSearch::xSubPelRefinement(const TComPattern& pattern, const MotionVector& basePhase, int step,
                                         MotionVector& mv)
{
  const int (*offsets)[2] = step == 2 ? HALF_SAMPLE_OFFSETS : QUARTER_SAMPLE_OFFSETS;
  const int planeStride = refinementStride();
  Distortion bestCost = ~Distortion(0);
  MotionVector bestOffset;
  const MotionVector base = mv;
  for (int i = 0; i < 9; i++)
  {
    const int ox = offsets[i][0];
    const int oy = offsets[i][1];
    const int h = step * (basePhase.getHor() + ox);
    const int l = step * (basePhase.getVer() + oy);
    const Pel* cand = refinementPlane(l & 3, h & 3).getPlane(COMPONENT_Y);
    if (h == 2 && (l & 1) == 0)
    {
      cand += 1;
    }
    if ((h & 1) == 0 && l == 2)
    {
      cand += planeStride;
    }
    m_cDistParam.pCandBlock = cand;
    m_numSearchPoints++;
    m_cDistParam.compIdx = COMPONENT_Y;  // the weighted measures take the component anew each call
    const Distortion dist = m_cDistParam.pfnDistortion(&m_cDistParam);
    keepOriginalSum(m_cDistParam);
    const Distortion cost =
      dist + m_pcRdCost->getMotionCost(mvBitCost(pattern, 4 * (base.getHor() + ox), 4 * (base.getVer() + oy)));
    if (cost < bestCost)
    {
      bestCost = cost;
      bestOffset.set(ox, oy);
    }
  }
  mv = bestOffset;
  return bestCost;
}

Distortion TEncSearch::xFractionalRefinement(const TComPattern& pattern, const Pel* ref, int refStride,
                                             const MotionVector& integerMv, bool hadamard, MotionVector& finalMv)
{
  const int width = pattern.getROIYWidth();
  const int height = pattern.getROIYHeight();
  const int bitDepth = pattern.getBitDepth();
  const int ix = integerMv.getHor();
  const int iy = integerMv.getVer();

  // Both passes measure with the same function; only the candidate changes.
  m_pcRdCost->setSubPelDistParams(pattern, refinementPlane(0, 0).getPlane(COMPONENT_Y), refinementStride(), 1,
                                  m_cDistParam, hadamard, m_cDistParam.pWeights);
  xBuildRefinementPlanesStage1(ref, refStride, width, height, bitDepth);
  m_pcRdCost->setSearchPrecisionShift(1);
  MotionVector half(2 * ix, 2 * iy);
  xSubPelRefinement(pattern, MotionVector(0, 0), 2, half);

  m_pcRdCost->setSearchPrecisionShift(0);
  xBuildRefinementPlanesStage2(ref, refStride, width, height, bitDepth, half);
  MotionVector quarter(4 * ix + 2 * half.getHor(), 4 * iy + 2 * half.getVer());
  const Distortion cost =
    xSubPelRefinement(pattern, MotionVector(2 * half.getHor(), 2 * half.getVer()), 1, quarter);

  finalMv.set(16 * ix + 8 * half.getHor() + 4 * quarter.getHor(), 16 * iy + 8 * half.getVer() + 4 * quarter.getVer());
  return cost;
}
