// Integer motion estimation of one CU against one reference: the search window, the
// full search, the diamond pattern search (FastSearch 1) and the PMVFAST-style
// extended pattern search (FastSearch 2), and the hand-over to the fractional
// refinement. Search positions are integer samples relative to the CU; a point's cost
// is its distortion plus the cost of its MV bits against the predictor, and a point
// replaces the best only when strictly cheaper, so ties keep the earlier point.

#include <algorithm>
#include <climits>
#include <cmath>

#include "TEncCfg.h"
#include "TEncSearch.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRdCostKernels.h"
#include "TLibCommon/TComSlice.h"

namespace
{
// With 1/16 units per sample the shift is 4, so a vector component of 40 stands for 2.5 samples.
// MV_SHIFT takes such a value down to whole samples, and MV_SCALE takes samples back up.
const int MV_SCALE = 1 << (2 + Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE);  // 1/16 units per sample
const int MV_SHIFT = 2 + Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE;

TComDataCU::MvClipBounds boundsOf(const TComDataCU* cu)
{
  const TComSPS* sps = cu->getSlice()->getSPS();
  return TComDataCU::getMvClipBounds(sps->getPicWidthInLumaSamples(), sps->getPicHeightInLumaSamples(),
                                     int(sps->getCTUSize()), int(cu->getCUPelX()), int(cu->getCUPelY()));
}

// A 32-bit vector component clipped to the picture bounds and to what a MotionVector
// holds.
int clipComponent(int v, int lo, int hi)
{
  // The 16-bit limit is applied last, so it holds even where the picture bounds reach beyond what
  // 16 bits can express.
  return Clip3(INT16_MIN, int(INT16_MAX), Clip3(lo, hi, v));
}

// Packs an integer-sample MV into one word for the picture's store, vertical in the upper half and
// horizontal in the lower. The detour through uint16_t keeps the sign bits of a negative
// horizontal value out of the upper half: (-1, 2) becomes 0x0002FFFF. xEstimateMotionForRef
// unpacks it by casting each half back to int16_t, so both sides must keep the same layout.
int32_t packIntegerMv(int hor, int ver)
{
  return int32_t((uint32_t(uint16_t(int16_t(ver))) << 16) | uint32_t(uint16_t(int16_t(hor))));
}
}  // namespace

// Sets m_searchWindow, in whole samples, from a centre and a half size in 1/16 units. The centre
// is clipped to the picture bounds first, then each corner, so a predictor pointing far outside
// still gives a window near the bounds. The right shift rounds towards minus infinity: centre 40
// with half size 64, bounds not reached, gives left = -24 >> 4 = -2 and right = 104 >> 4 = 6. Both
// ends belong to the window.
void TEncSearch::xSetWindowAround(const TComDataCU* cu, int centreHor, int centreVer, int halfSize16)
{
  const TComDataCU::MvClipBounds b = boundsOf(cu);
  // The centre is held in 64 bits so that adding or subtracting the half size cannot overflow. The
  // corner lambda then limits the sum to the int range before narrowing it.
  const int64_t cx = b.clipHor(centreHor);
  const int64_t cy = b.clipVer(centreVer);
  auto corner = [](int64_t v, int lo, int hi) {
    return clipComponent(int(Clip3<int64_t>(INT32_MIN, INT32_MAX, v)), lo, hi) >> MV_SHIFT;
  };
  m_searchWindow.left = corner(cx - halfSize16, b.minHor, b.maxHor);
  m_searchWindow.right = corner(cx + halfSize16, b.minHor, b.maxHor);
  m_searchWindow.top = corner(cy - halfSize16, b.minVer, b.maxVer);
  m_searchWindow.bottom = corner(cy + halfSize16, b.minVer, b.maxVer);
}

void TEncSearch::xSetSearchWindow(const TComDataCU* cu, const MotionVector& mv, int range)
{
  xSetWindowAround(cu, mv.getHor(), mv.getVer(), range * MV_SCALE);
}

// Chooses the explicit weights the distortion functions apply for this reference. It clears the
// old setting first, because m_cDistParam is shared by successive searches and would otherwise
// carry over another reference's weights.
void TEncSearch::xSetWeightedDistParam(const TComDataCU* cu, RefPicList list, int refIdx)
{
  m_cDistParam.bWeighted = false;
  m_cDistParam.pWeights = nullptr;
  if (refIdx < 0)
  {
    return;
  }
  TComSlice* slice = cu->getSlice();
  const TComPPS* pps = slice->getPPS();
  // P slices and B slices have separate PPS switches, so both the slice type and its own flag must
  // agree.
  const bool apply = (slice->getSliceType() == P_SLICE && pps->getUseWP())
                     || (slice->getSliceType() == B_SLICE && pps->getWPBiPred());
  if (!apply)
  {
    return;
  }
  WeightedPredictionParams* wp0 = nullptr;
  WeightedPredictionParams* wp1 = nullptr;
  // An index of -1 marks the list that is not being searched, so only the searched list's weights
  // are picked up below.
  TComWeightPrediction::getWeightParams(cu, list == REF_PIC_LIST_0 ? refIdx : -1,
                                        list == REF_PIC_LIST_1 ? refIdx : -1, wp0, wp1);
  m_cDistParam.bWeighted = true;
  m_cDistParam.pWeights = list == REF_PIC_LIST_0 ? wp0 : wp1;
}

// Measures every 2^shift-th row, starting at offsetRows, for the progressive test in
// xTestSearchPoint. Offset 1 with shift 1, for example, covers the odd rows. The result is the
// plain sum over those rows, and the caller scales it up to the whole block.
Distortion TEncSearch::xRowDistortion(const Pel* cand, int offsetRows, int shift)
{
  const DistortionParams& p = m_cDistParam;
  if (p.bWeighted || p.bMeanRemoved)
  {
    // Works on a copy, so the strides and row count of m_cDistParam stay those of the whole block
    // for the next call.
    DistortionParams rows = p;
    rows.pOrgBlock = p.pOrgBlock + offsetRows * p.iOrgStride;
    rows.pCandBlock = cand + offsetRows * p.iCandStride;
    rows.iOrgStride = p.iOrgStride << shift;
    rows.iCandStride = p.iCandStride << shift;
    rows.iRows = p.iRows >> shift;
    // The widened strides already skip rows, so a sub-shift on top would skip them twice.
    rows.iSubShift = 0;
    rows.iMeanMode = 0;  // each row set sums its own original rows
    rows.compIdx = COMPONENT_Y;  // the weighted measures take the component anew each call
    return rows.pfnDistortion(&rows);
  }
  const uint32_t sum = rdCostKernelsForBitDepth(p.iBitDepth)
                         .sadAnyWidth(p.pOrgBlock + offsetRows * p.iOrgStride, p.iOrgStride << shift,
                                      cand + offsetRows * p.iCandStride, p.iCandStride << shift, p.iCols,
                                      p.iRows >> shift);
  // Brings the sum to an 8-bit scale; at 10 bits a sum of 400 becomes 100. Each row set is shifted
  // on its own, so the total can fall slightly below that of one pass over the block: two sets of
  // 3 give 0 + 0, while 6 >> 2 is 1. The bit depth must be at least 8.
  return Distortion(sum) >> (p.iBitDepth - 8);
}

// Costs one position and records it in s if it beats the best so far. The caller must have set
// s.uiBestCost, normally to UINT32_MAX, and must check the window itself, since no check is made
// here. Method 2 adds up the distortion in row sets and can give up early; the other methods
// measure the block in one call.
void TEncSearch::xTestSearchPoint(const TComPattern& pattern, IntTZSearchStruct& s, int x, int y, uint8_t pointNr,
                                  uint32_t distance)
{
  const Pel* cand = s.piRefY + y * s.iYStride + x;
  m_numSearchPoints++;
  uint32_t dist = 0;
  uint32_t mvCost = 0;
  if (m_motionEstimationSearchMethod != 2)
  {
    m_cDistParam.pCandBlock = cand;
    // With fast encoding, blocks of more than 8 rows are measured on every second row.
    m_cDistParam.iSubShift = (m_pcEncCfg->getUseFastEnc() && m_cDistParam.iRows > 8) ? 1 : 0;
    m_cDistParam.compIdx = COMPONENT_Y;
    dist = uint32_t(m_cDistParam.pfnDistortion(&m_cDistParam));
    keepOriginalSum(m_cDistParam);
    // The rate cannot make a point cheaper, so a distortion at the best cost already
    // rejects it without counting its bits.
    if (dist >= s.uiBestCost)
    {
      return;
    }
    // Positions are passed in quarter samples, which fits the precision shift of 2 that
    // xEstimateMotionForRef sets before the search; x = 3 is passed as 12.
    mvCost = m_pcRdCost->getMotionCost(mvBitCost(pattern, 4 * x, 4 * y));
    // The sum is formed in 64 bits, because a 32-bit sum could wrap round and make a very bad
    // point look cheap.
    if (uint64_t(dist) + mvCost >= s.uiBestCost)
    {
      return;
    }
  }
  else
  {
    mvCost = m_pcRdCost->getMotionCost(mvBitCost(pattern, 4 * x, 4 * y));
    const int rows = m_cDistParam.iRows;
    // The first pass reads four rows for heights 8, 16, 32 and 64: a height of 64 takes shift 4
    // and so rows 0, 16, 32 and 48.
    int shift = rows > 32 ? 4 : (rows > 16 ? 3 : (rows > 8 ? 2 : 1));
    uint64_t partial = xRowDistortion(cand, 0, shift);
    // The rows read so far stand in for the whole block, so this is an estimate. A point can be
    // dropped here although its full distortion would have won, which is the price of the early
    // exit.
    if ((partial << shift) + mvCost >= s.uiBestCost)
    {
      return;
    }
    while (shift > 0)
    {
      // Adds the rows halfway between those already read and so doubles the coverage. With shift
      // 2, rows 0, 4, 8... are joined by 2, 6, 10...; the next turn adds the odd rows, and the sum
      // is then complete.
      partial += xRowDistortion(cand, 1 << (shift - 1), shift);
      // A tie goes on here, unlike in the first test; the check after the loop turns it away if it
      // still holds for the full sum.
      if ((partial << (shift - 1)) + mvCost > s.uiBestCost)
      {
        return;
      }
      shift--;
    }
    if (partial + mvCost >= s.uiBestCost)
    {
      return;
    }
    dist = uint32_t(partial);
  }
  s.uiBestSad = dist;
  s.uiBestCost = dist + mvCost;
  // Zero marks a fresh improvement. xDiamondSearch counts up from here, so the value is the number
  // of rounds since the best last changed.
  s.uiBestRound = 0;
  // The recorded distance steers the later stages: whether the raster scan runs, and whether the
  // star refinement goes on or stops.
  s.uiBestDistance = distance;
  s.ucPointNr = pointNr;
  s.iBestX = x;
  s.iBestY = y;
}

// Tests one ring of points around a fixed start, which does not move even when a point of the ring
// becomes the best. Points outside the window are skipped. The codes number the eight directions
// row by row, 1 to 3 above, 4 and 5 at the sides, 6 to 8 below, and xTwoPointRefinement relies on
// them.
void TEncSearch::xDiamondSearch(const TComPattern& pattern, IntTZSearchStruct& s, int startX, int startY,
                                int distance)
{
  VEX_CHECK(distance != 0, "iDist != 0\n");
  const SearchWindow& w = m_searchWindow;
  // Counted before the tests, so any improvement in this round sets it back to 0.
  s.uiBestRound++;
  auto test = [&](int dx, int dy, uint8_t code, uint32_t recorded) {
    const int x = startX + dx;
    const int y = startY + dy;
    if (w.contains(x, y))
    {
      xTestSearchPoint(pattern, s, x, y, code, recorded);
    }
  };
  const int d = distance;
  if (d == 1)
  {
    test(0, -1, 2, 1);
    test(-1, 0, 4, 1);
    test(1, 0, 5, 1);
    test(0, 1, 7, 1);
  }
  else if (d <= 8)
  {
    // The diagonal points lie at half the distance and are recorded with it. For d = 8 the tips
    // are 8 away and the diagonals at (+-4, +-4) record 4; for d = 2 the diagonals record 1 and so
    // qualify for the two-point refinement.
    const int h = d >> 1;
    test(0, -d, 2, d);
    test(-h, -h, 1, h);
    test(h, -h, 3, h);
    test(-d, 0, 4, d);
    test(d, 0, 5, d);
    test(-h, h, 6, h);
    test(h, h, 8, h);
    test(0, d, 7, d);
  }
  else
  {
    // Large rings have 16 points: four tips and three points along each edge. For d = 16, q is 4
    // and the upper left edge gets (-4, -12), (-8, -8) and (-12, -4). They carry code 0, as no
    // two-point refinement follows at such distances.
    const int q = d >> 2;
    test(0, -d, 0, d);
    test(-d, 0, 0, d);
    test(d, 0, 0, d);
    test(0, d, 0, d);
    for (int k = 1; k < 4; k++)
    {
      test(-k * q, -d + k * q, 0, d);
      test(k * q, -d + k * q, 0, d);
      test(-k * q, d - k * q, 0, d);
      test(k * q, d - k * q, 0, d);
    }
  }
}

// Tests the two positions next to the best point, on its outer side, that the small rings left
// out. A best point directly above the start (code 2), for example, gets its upper left and upper
// right neighbours. Code 0 has no direction and must not come here.
void TEncSearch::xTwoPointRefinement(const TComPattern& pattern, IntTZSearchStruct& s)
{
  const SearchWindow& w = m_searchWindow;
  // The position is copied because the first test may move the best, and the second must still be
  // placed around the old one.
  const int x = s.iBestX;
  const int y = s.iBestY;
  auto test = [&](int dx, int dy) {
    if (w.contains(x + dx, y + dy))
    {
      // Recording distance 2 makes xStarRefinement run another pass from the new point.
      xTestSearchPoint(pattern, s, x + dx, y + dy, 0, 2);
    }
  };
  switch (s.ucPointNr)
  {
  case 1:
    test(-1, 0);
    test(0, -1);
    break;
  case 2:
    if (y - 1 >= w.top)
    {
      test(-1, -1);
      test(1, -1);
    }
    break;
  case 3:
    test(0, -1);
    test(1, 0);
    break;
  case 4:
    if (x - 1 >= w.left)
    {
      test(-1, 1);
      test(-1, -1);
    }
    break;
  case 5:
    if (x + 1 <= w.right)
    {
      test(1, -1);
      test(1, 1);
    }
    break;
  case 6:
    test(-1, 0);
    test(0, 1);
    break;
  case 7:
    if (y + 1 <= w.bottom)
    {
      test(-1, 1);
      test(1, 1);
    }
    break;
  case 8:
    test(1, 0);
    test(0, 1);
    break;
  default:
    VEX_CHECK(false, "false\n");
  }
}

// Repeats the rings around the newest best point until a pass brings nothing better. It ends
// because each further pass needs a strictly lower cost. If the distance is already 0 on entry,
// nothing is searched.
void TEncSearch::xStarRefinement(const TComPattern& pattern, IntTZSearchStruct& s)
{
  while (s.uiBestDistance != 0)
  {
    const int startX = s.iBestX;
    const int startY = s.iBestY;
    // Only an improving point writes the distance, so a 0 after the rings means the centre held.
    s.uiBestDistance = 0;
    s.ucPointNr = 0;
    for (int d = 1; d <= m_iSearchRange; d *= 2)
    {
      xDiamondSearch(pattern, s, startX, startY, d);
    }
    if (s.uiBestDistance == 1)
    {
      // The closest ring won, so the search stops unless one of the two extra points is better and
      // sets the distance to 2.
      s.uiBestDistance = 0;
      if (s.ucPointNr != 0)
      {
        xTwoPointRefinement(pattern, s);
      }
    }
  }
}

// Starts from the better of the clipped predictor and the zero vector, widens the rings around it,
// scans the window coarsely if the best lies far out, and ends with the star refinement. It
// returns the MV in whole samples and the distortion without its MV cost.
void TEncSearch::xDiamondPatternSearch(const TComPattern& pattern, IntTZSearchStruct& s,
                                       const MotionVector& predictor, MotionVector& bestMv, Distortion& bestSad)
{
  MotionVector pred = predictor;
  pattern.getCU()->clipMvToPicture(pred);
  const int predX = pred.getHor() >> MV_SHIFT;
  const int predY = pred.getVer() >> MV_SHIFT;
  s.uiBestCost = UINT32_MAX;
  xTestSearchPoint(pattern, s, predX, predY, 0, 0);
  xTestSearchPoint(pattern, s, 0, 0, 0, 0);

  const int startX = s.iBestX;
  const int startY = s.iBestY;
  const bool earlyStop = m_pcEncCfg->getFastMEAssumingSmootherMVEnabled();
  for (int d = 1; d <= m_iSearchRange; d *= 2)
  {
    xDiamondSearch(pattern, s, startX, startY, d);
    // Three rounds in a row without a gain end the widening. If d = 1 improves and 2, 4 and 8 do
    // not, the search stops after 8.
    if (earlyStop && s.uiBestRound >= 3)
    {
      break;
    }
  }
  if (s.uiBestDistance == 1)
  {
    s.uiBestDistance = 0;
    xTwoPointRefinement(pattern, s);
  }

  const int RASTER_STEP = 5;
  // A best point more than 5 samples out suggests that the start was poor, so the whole window is
  // sampled on a 5-sample grid. A ring tip at 8 triggers this; a diagonal point recorded as 4 does
  // not.
  if (s.uiBestDistance > uint32_t(RASTER_STEP))
  {
    s.uiBestDistance = RASTER_STEP;
    const SearchWindow& w = m_searchWindow;
    for (int y = w.top; y <= w.bottom; y += RASTER_STEP)
    {
      for (int x = w.left; x <= w.right; x += RASTER_STEP)
      {
        xTestSearchPoint(pattern, s, x, y, 0, RASTER_STEP);
      }
    }
  }
  xStarRefinement(pattern, s);

  bestMv.set(s.iBestX, s.iBestY);
  bestSad = s.uiBestSad;
}

// Takes the best of the predictor, the three m_integerMvPredictors and the zero vector, scans a
// grid around it, then picks a full scan or the star refinement. The caller must fill
// m_integerMvPredictors first. A repeated candidate costs time but changes nothing, since an equal
// cost never replaces the best.
void TEncSearch::xExtendedPatternSearch(const TComPattern& pattern, IntTZSearchStruct& s,
                                        const MotionVector& predictor, MotionVector& bestMv, Distortion& bestSad)
{
  const TComDataCU::MvClipBounds b = boundsOf(pattern.getCU());
  s.uiBestCost = UINT32_MAX;
  auto testPredictor = [&](const MotionVector& mv) {
    xTestSearchPoint(pattern, s, b.clipHor(mv.getHor()) >> MV_SHIFT, b.clipVer(mv.getVer()) >> MV_SHIFT, 0, 0);
  };
  testPredictor(predictor);
  for (const MotionVector& mv : m_integerMvPredictors)
  {
    testPredictor(mv);
  }
  xTestSearchPoint(pattern, s, 0, 0, 0, 0);
  const int firstX = s.iBestX;
  const int firstY = s.iBestY;

  // Initial grid of step 4 over +- range / 4 around the best start point.
  const int r = m_iSearchRange >> 2;
  const SearchWindow& w = m_searchWindow;
  const int left = std::max(firstX - r, w.left);
  const int right = std::min(firstX + r, w.right);
  const int top = std::max(firstY - r, w.top);
  const int bottom = std::min(firstY + r, w.bottom);
  const int GRID_STEP = 4;
  for (int y = top; y <= bottom; y += GRID_STEP)
  {
    for (int x = left; x <= right; x += GRID_STEP)
    {
      // Each grid point is tested with its four neighbours and the eight points of the d = 2 ring,
      // 13 positions in all. A best that stays on the grid point itself keeps distance 0, so
      // xStarRefinement then returns at once.
      xTestSearchPoint(pattern, s, x, y, 0, 0);
      const int neighbours[4][3] = { { 0, -1, 2 }, { -1, 0, 4 }, { 1, 0, 5 }, { 0, 1, 7 } };
      for (const auto& n : neighbours)
      {
        if (w.contains(x + n[0], y + n[1]))
        {
          xTestSearchPoint(pattern, s, x + n[0], y + n[1], uint8_t(n[2]), 1);
        }
      }
      xDiamondSearch(pattern, s, x, y, 2);
    }
  }

  // A move of more than 8 samples in either direction means that the candidates were poor guides,
  // so every position of the window is tested. Going from x = 3 to x = 12 is a move of 9 and
  // triggers it.
  if (std::abs(s.iBestX - firstX) > 8 || std::abs(s.iBestY - firstY) > 8)
  {
    for (int y = w.top; y <= w.bottom; y++)
    {
      for (int x = w.left; x <= w.right; x++)
      {
        xTestSearchPoint(pattern, s, x, y, 0, 1);
      }
    }
  }
  else
  {
    xStarRefinement(pattern, s);
  }

  bestMv.set(s.iBestX, s.iBestY);
  bestSad = s.uiBestSad;
}

// Tests every position of the window row by row. It serves bi-prediction, windows around a saved
// MV and any method other than 1 and 2.
void TEncSearch::xFullSearch(const TComPattern& pattern, IntTZSearchStruct& s, MotionVector& bestMv,
                             Distortion& bestSad)
{
  // Always measured in full (or FEN-halved) rows, whatever the pattern-search mode.
  const int savedMethod = m_motionEstimationSearchMethod;
  // xTestSearchPoint picks its measure by this member, so it is switched for the scan and must be
  // restored before returning, or later pattern searches would use the wrong measure.
  m_motionEstimationSearchMethod = 0;
  s.uiBestCost = UINT32_MAX;
  const SearchWindow& w = m_searchWindow;
  for (int y = w.top; y <= w.bottom; y++)
  {
    for (int x = w.left; x <= w.right; x++)
    {
      xTestSearchPoint(pattern, s, x, y, 0, 0);
    }
  }
  m_motionEstimationSearchMethod = savedMethod;
  bestMv.set(s.iBestX, s.iBestY);
  bestSad = s.uiBestSad;
}

// Runs the integer search and then the fractional or MV-precision refinement for one reference. On
// entry bits holds the rate already spent on direction, reference and predictor index; on return
// it includes the MV, and cost is built from that total. With bi set, mv is also an input: the
// centre of the window.
void TEncSearch::xEstimateMotionForRef(TComDataCU* cu, TComYuv* org, uint32_t partIdx, RefPicList list,
                                       const MotionVector* mvPred, int refIdx, MotionVector& mv, uint32_t& bits,
                                       Distortion& cost, bool bi)
{
  VEX_CHECK(int(list) < MAX_NUM_REF_LIST_ADAPT_SR && refIdx < int(MAX_IDX_ADAPT_SR),
            "eRefPicList < MAX_NUM_REF_LIST_ADAPT_SR && iRefIdxPred<Int(MAX_IDX_ADAPT_SR)\n");
  TComSlice* slice = cu->getSlice();
  const TComSPS* sps = slice->getSPS();
  // halfSize shapes the window, while m_iSearchRange limits how far the rings and the grid reach.
  // The background case below changes only the latter.
  const int halfSize = bi ? m_bipredSearchRange : m_aaiAdaptSR[list][refIdx];
  m_iSearchRange = m_aaiAdaptSR[list][refIdx];
  if (slice->getRefPOC(list, refIdx) == -1)
  {
    // The background picture: a wider pattern search only where it was refreshed.
    const TComPic* background = sps->getPicBg();
    const bool refreshed = background != nullptr && background->hasSpliceIdx()
                           && background->getSpliceIdx(cu->getCtuRsAddr()) != 0;
    m_iSearchRange = refreshed ? 8 : 1;
  }

  const uint32_t width = cu->getWidth(CHANNEL_TYPE_LUMA, partIdx);
  const uint32_t height = cu->getHeight(CHANNEL_TYPE_LUMA, partIdx);
  const Pel* orgLuma = org->getPartSampleAddr(COMPONENT_Y, partIdx);
  int orgStride = int(org->getWidth(COMPONENT_Y));
  double weight = 1.0;
  if (bi)
  {
    // Target 2 x original - the other list's prediction (m_listPrediction[1 - list], at
    // sample precision), searched with half weight.
    org->copyPartBlockTo(&m_tempPrediction, partIdx, width, height);
    // With other prediction P and candidate C, the error o - (P + C) / 2 equals half of (2o - P) -
    // C. For o = 100, P = 90 and C = 108 the target is 110 and the difference 2, while the true
    // error is 1; hence the half weight. m_listPrediction of the other list must be formed before
    // this call.
    m_tempPrediction.doubleAndSubtract(&m_listPrediction[1 - int(list)], partIdx, width, height,
                                       m_pcEncCfg->getClipForBiPredMeEnabled());
    orgLuma = m_tempPrediction.getPartSampleAddr(COMPONENT_Y, partIdx);
    orgStride = int(m_tempPrediction.getWidth(COMPONENT_Y));
    weight = 0.5;
  }

  const int bitDepth = sps->getBitDepth(CHANNEL_TYPE_LUMA);
  const bool ic = cu->getICFlag(partIdx) != 0;
  TComPattern pattern;
  pattern.setROIY(orgLuma, int(width), int(height), orgStride);
  pattern.setSearchContext(bitDepth, ic, cu, partIdx, mvPred);

  TComPicYuv* refRec = slice->getRefPic(list, refIdx)->getPicYuvRec();
  IntTZSearchStruct s;
  // Points at the CU's own position in the reference, so offset (0, 0) is the co-located block.
  s.piRefY = refRec->getSampleAddr(COMPONENT_Y, int(cu->getCtuRsAddr()), int(cu->getZorderIdxInCtu() + partIdx));
  s.iYStride = refRec->getStride(COMPONENT_Y);

  // Window.
  TComPic* pic = cu->getPic();
  const uint32_t zIdx = cu->getZorderIdxInCtu() + partIdx;
  const bool savedWindow = !bi && pic->isSavedIntMvValid(zIdx, width, height, list, refIdx);
  if (savedWindow)
  {
    const int32_t saved = pic->getSavedIntMv(zIdx, width, height, list, refIdx);
    const int savedHor = int16_t(uint32_t(saved) & 0xFFFF);
    const int savedVer = int16_t(uint32_t(saved) >> 16);
    // An integer MV found earlier for the same area, list and reference is trusted to within one
    // sample: the full search below then tests at most 3 x 3 positions.
    xSetWindowAround(cu, savedHor * MV_SCALE, savedVer * MV_SCALE, MV_SCALE);
  }
  else if (!bi)
  {
    xSetWindowAround(cu, mvPred->getHor(), mvPred->getVer(), halfSize * MV_SCALE);
  }
  else
  {
    xSetSearchWindow(cu, mv, halfSize);
  }

  // Motion cost and distortion set-up.
  m_pcRdCost->selectMotionLambda(cu->getCUTransquantBypass(partIdx) != 0);
  // Predictor, lambda and precision shift must all be in place before the first point is costed,
  // because each MV cost is counted against them.
  m_pcRdCost->setMotionPredictor(*mvPred);
  m_pcRdCost->setSearchPrecisionShift(2);
  if (ic)
  {
    // Explicit weighting is left out for CUs with the illumination compensation flag, and any
    // setting left by an earlier search is cleared.
    m_cDistParam.bWeighted = false;
    m_cDistParam.pWeights = nullptr;
  }
  else
  {
    xSetWeightedDistParam(cu, list, refIdx);
  }
  m_pcRdCost->setMotionSearchDistParams(pattern, s.piRefY, s.iYStride, m_cDistParam, 0, m_cDistParam.pWeights);

  // Integer search.
  MotionVector integerMv;
  Distortion integerSad = 0;
  const int method = m_motionEstimationSearchMethod;
  if ((method == 1 || method == 2) && !bi && !savedWindow)
  {
    for (int i = 0; i < 3; i++)
    {
      m_integerMvPredictors[i] = cu->getMvSearchCandidate(uint32_t(i)).getMv();
    }
    if (method == 1)
    {
      xDiamondPatternSearch(pattern, s, *mvPred, integerMv, integerSad);
    }
    else
    {
      xExtendedPatternSearch(pattern, s, *mvPred, integerMv, integerSad);
    }
    // Only pattern search results are stored. A later uni-directional call for the same area, list
    // and reference then takes the small saved window.
    pic->setSavedIntMv(zIdx, width, height, list, refIdx, packIntegerMv(integerMv.getHor(), integerMv.getVer()));
  }
  else
  {
    xFullSearch(pattern, s, integerMv, integerSad);
  }

  const int imvFlag = cu->getiMVFlag(partIdx);
  if (imvFlag != 0)
  {
    // Integer (or coarser) precision: no fractional planes.
    mv = integerMv << MV_SHIFT;
    m_pcRdCost->setSearchPrecisionShift(0);
    // The caller has already charged the predictor index. xRefineAmvpWithImv chooses the index
    // again and adds its rate, so the old charge is taken out first to avoid counting it twice.
    bits -= mvpIdxBitCost(std::min(std::max(0, int(cu->getMVPIdx(list, partIdx))), 1));
    xRefineAmvpWithImv(cu, partIdx, list, pattern, s.piRefY, s.iYStride, mv, bits, cost, weight);
    return;
  }

  const bool hadamard = m_pcEncCfg->getUseHADME() && cu->getCUTransquantBypass(partIdx) == 0;
  const Pel* refAtInteger = s.piRefY + integerMv.getVer() * s.iYStride + integerMv.getHor();
  const Distortion refineCost = xFractionalRefinement(pattern, refAtInteger, s.iYStride, integerMv, hadamard, mv);

  // From here mv is in 1/16 units, so the shift of 2 used for integer positions must go before the
  // bits are counted.
  m_pcRdCost->setSearchPrecisionShift(0);
  const uint32_t mvdBits = mvBitCost(pattern, mv.getHor(), mv.getVer());
  bits += mvdBits;
  // The refinement's cost includes the MV rate. It is removed so that the weight touches the
  // distortion only, and then the rate of all bits is added once. With a cost of 1000 and an MV
  // rate of 40, 960 remains, or 480 for a bi search.
  const double distortion = double(refineCost) - double(m_pcRdCost->getMotionCost(mvdBits));
  cost = Distortion(std::floor(distortion * weight)) + m_pcRdCost->getMotionCost(bits);
}
