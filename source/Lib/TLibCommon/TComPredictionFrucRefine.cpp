// FRUC refinement searches: a diamond at quarter-sample step that runs while it improves,
// and a cross whose step and number of iterations the caller chooses. After the first
// iteration only the pattern points around the last improving direction are tried.
// Patterns, visiting order, stop rules and tie-breaks decide decoded motion.

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComPrediction.h"

namespace
{
const int CROSS_SIZE = 4;
const int DIAMOND_SIZE = 8;
const int CROSS_PATTERN[CROSS_SIZE][2] = { { 0, 1 }, { 1, 0 }, { 0, -1 }, { -1, 0 } };
// Neighbouring entries are neighbours on the ring, with axis points at even and diagonals at odd
// indices. refineFrucMvPattern relies on both facts when it narrows the search, so the order
// cannot change freely.
const int DIAMOND_PATTERN[DIAMOND_SIZE][2] = { { 0, 2 }, { 1, 1 }, { 2, 0 }, { 1, -1 },
                                               { 0, -2 }, { -1, -1 }, { -2, 0 }, { -1, 1 } };
const int DIAMOND_STEP = 4;  // a quarter sample in 1/16 units

int wrapIndex(int i, int size)
{
  // The remainder keeps the sign of i in C++, so a second reduction is needed: for -2 and size 8
  // it yields -2, then 6.
  return ((i % size) + size) % size;
}
}  // namespace

uint32_t TComPrediction::refineFrucMvDiamond(MvRefPair work[NUM_REF_PIC_LIST_01], RefPicList list,
                                             const TComDataCU* cu, uint32_t partIdx, const MotionVector& start,
                                             uint32_t width, uint32_t height, uint32_t bestCost,
                                             bool templateMatching, bool noMvCost)
{
  // The diamond passes a limit only to get past the zero check; its loop stops solely when an
  // iteration brings no improvement.
  return refineFrucMvPattern(work, list, cu, partIdx, start, width, height, bestCost, templateMatching, true,
                             DIAMOND_STEP, FRUC_COST_INVALID, noMvCost);
}

uint32_t TComPrediction::refineFrucMvCross(MvRefPair work[NUM_REF_PIC_LIST_01], RefPicList list,
                                           const TComDataCU* cu, uint32_t partIdx, const MotionVector& start,
                                           uint32_t width, uint32_t height, uint32_t bestCost,
                                           bool templateMatching, int stepShift, uint32_t iterationLimit,
                                           bool noMvCost)
{
  return refineFrucMvPattern(work, list, cu, partIdx, start, width, height, bestCost, templateMatching, false,
                             1 << stepShift, iterationLimit, noMvCost);
}

// On entry work holds the starting pair and bestCost its cost; on return work holds the winner.
// Without an improvement both stay as given.
uint32_t TComPrediction::refineFrucMvPattern(MvRefPair work[NUM_REF_PIC_LIST_01], RefPicList list,
                                             const TComDataCU* cu, uint32_t partIdx, const MotionVector& start,
                                             uint32_t width, uint32_t height, uint32_t bestCost,
                                             bool templateMatching, bool diamond, int step,
                                             uint32_t iterationLimit, bool noMvCost)
{
  if (iterationLimit == 0)
  {
    return bestCost;
  }
  const TComSlice* slice = cu->getSlice();
  const int range = slice->getSPS()->getFRUCRefineRange();
  const int size = diamond ? DIAMOND_SIZE : CROSS_SIZE;
  const int (*pattern)[2] = diamond ? DIAMOND_PATTERN : CROSS_PATTERN;
  const RefPicList other = RefPicList(1 - list);

  int first = 0;
  int last = size - 1;
  uint32_t iterations = 0;
  for (;;)
  {
    // The centre is a copy, because work[list] may be replaced while the points around it are
    // still being tried.
    const MotionVector centre = work[list].getMv();
    const int refIdx = work[list].getRefIdx();
    int bestDirection = -1;
    for (int i = first; i <= last; i++)
    {
      // After narrowing, first can be negative and last can reach size.
      const int d = wrapIndex(i, size);
      const MvRefPair candidate(MotionVector(int16_t(centre.getHor() + pattern[d][0] * step),
                                             int16_t(centre.getVer() + pattern[d][1] * step)),
                                refIdx);
      uint32_t mvCost = 0;
      if (!noMvCost)
      {
        // The difference is cut to 16 bits to undo a wrap in the candidate: from 32767, a step of
        // 4 stores -32765, and the difference 65532 becomes -4, a distance of 4.
        const int dx = std::abs(int(int16_t(start.getHor() - candidate.getMv().getHor())));
        const int dy = std::abs(int(int16_t(start.getVer() - candidate.getMv().getVer())));
        if (dx > range || dy > range)
        {
          continue;
        }
        mvCost = uint32_t(dx + dy);
      }
      // Candidates whose vector cost alone exceeds the best total are dropped before any block
      // cost is computed.
      if (mvCost > bestCost)
      {
        continue;
      }
      uint32_t cost = 0;
      // The bilateral cost receives this copy, so the other list changes only when the candidate
      // wins.
      MvRefPair mirrored = work[other];
      if (templateMatching)
      {
        // The pair would predict the same block twice.
        const MvRefPair& o = work[other];
        if (o.getRefIdx() >= 0 && o.getMv() == candidate.getMv()
            && slice->getRefPOC(other, o.getRefIdx()) == slice->getRefPOC(list, refIdx))
        {
          continue;
        }
        cost = computeFrucTemplateCost(cu, partIdx, width, height, list, candidate, mvCost);
      }
      else
      {
        cost = computeFrucBilateralCost(cu, partIdx, width, height, list, candidate, mirrored, mvCost);
      }
      m_numFrucRefineEvaluations++;
      // Strictly less: of equal candidates the first visited stays, and every further iteration
      // needs a lower cost, which also makes the diamond end.
      if (cost < bestCost)
      {
        bestCost = cost;
        work[list] = candidate;
        if (!templateMatching)
        {
          work[other] = mirrored;
        }
        bestDirection = d;
      }
    }
    if (bestDirection < 0)
    {
      break;
    }
    iterations++;
    if (!diamond && iterations >= iterationLimit)
    {
      break;
    }
    // Around an axis point of the diamond five points, around a diagonal or a cross
    // direction three.
    const int spread = (diamond && (bestDirection & 1) == 0) ? 2 : 1;
    // Direction 0 of the diamond gives -2 to 2, thus points 6, 7, 0, 1, 2; direction 1 gives 0, 1,
    // 2.
    first = bestDirection - spread;
    last = bestDirection + spread;
  }
  return bestCost;
}
