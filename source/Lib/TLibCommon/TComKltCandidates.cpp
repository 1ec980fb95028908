// KltCandidateList and the constants of the template-matching KLT.

#include "TComKltCandidates.h"

#include <algorithm>

// Defines the per-size constants and keeps a fixed-length candidate list sorted by cost. The list
// is a set of parallel arrays, four of which shift together on an insertion. create() must come
// first; a reset then fills the costs with the search threshold, insertions push those fillers off
// the end, and countValid() tells how many real candidates precede them.
const int g_kltBlockSizes[KLT_NUM_BLOCK_SIZES] = { 4, 8, 16, 32 };
const int g_kltIntraTemplateSize[KLT_NUM_SIZE_ENTRIES] = { 3, 3, 3, 3, 3 };
const int g_kltInterTemplateSize[KLT_NUM_SIZE_ENTRIES] = { 3, 3, 3, 3, 3 };
const int g_kltMaxCandidates[KLT_NUM_SIZE_ENTRIES] = { 100, 100, 100, 100, 100 };
const int g_kltMinCandidates[KLT_NUM_SIZE_ENTRIES] = { 8, 8, 8, 8, 8 };

KltCandidateList::KltCandidateList()
  : cost(nullptr), posX(nullptr), posY(nullptr), refIdx(nullptr), savedPosX(nullptr), savedPosY(nullptr),
    savedRefIdx(nullptr), capacity(0), threshold(0)
{
}

KltCandidateList::~KltCandidateList() { destroy(); }

void KltCandidateList::create()
{
  if (isCreated())
  {
    return;
  }
  capacity = KLT_MAX_CANDIDATES;
  cost = new int32_t[capacity]();
  posX = new int32_t[capacity]();
  posY = new int32_t[capacity]();
  refIdx = new int16_t[capacity]();
  savedPosX = new int32_t[capacity]();
  savedPosY = new int32_t[capacity]();
  savedRefIdx = new int16_t[capacity]();
}

void KltCandidateList::destroy()
{
  delete[] cost;
  delete[] posX;
  delete[] posY;
  delete[] refIdx;
  delete[] savedPosX;
  delete[] savedPosY;
  delete[] savedRefIdx;
  cost = posX = posY = savedPosX = savedPosY = nullptr;
  refIdx = savedRefIdx = nullptr;
  capacity = 0;
}

void KltCandidateList::reset(int searchThreshold)
{
  assert(isCreated());
  threshold = searchThreshold;
  // Only the costs are refilled; positions from an earlier search stay in the other arrays and
  // mean nothing until an insertion overwrites them.
  std::fill(cost, cost + capacity, searchThreshold);
}

void KltCandidateList::insertKltCandidate(int candidateCost, int x, int y, int candidateRefIdx)
{
  assert(candidateCost < worstCost());
  // Binary search over the first capacity - 1 entries for the first entry of higher cost;
  // the entry before it is the last one of cost <= candidateCost.
  const int32_t* const first = cost;
  // The last slot is left out because its entry is lost anyway; when no earlier cost is higher,
  // the new candidate lands there with at = 99 and nothing moves.
  const int32_t* const upper = std::upper_bound(first, first + capacity - 1, int32_t(candidateCost));
  if (upper != cost && upper[-1] == candidateCost)
  {
    return;
  }
  const int at = int(upper - cost);
  const int moved = capacity - 1 - at;
  // Source and destination overlap, so the copy runs from the end: at = 2 moves entries 2..98 to
  // 3..99.
  std::copy_backward(cost + at, cost + at + moved, cost + capacity);
  std::copy_backward(posX + at, posX + at + moved, posX + capacity);
  std::copy_backward(posY + at, posY + at + moved, posY + capacity);
  std::copy_backward(refIdx + at, refIdx + at + moved, refIdx + capacity);
  cost[at] = candidateCost;
  posX[at] = x;
  posY[at] = y;
  refIdx[at] = int16_t(candidateRefIdx);
}

int KltCandidateList::countValid() const
{
  int count = capacity;
  while (count > 0 && cost[count - 1] >= threshold)
  {
    count--;
  }
  return count;
}
