#pragma once
// The group walk of sign data hiding, shared by the plain quantiser and RDOQ, which differ
// only in what changing one level by one costs.
//
// In every group of 16 scan positions whose first and last non-zero levels are at least 4
// apart, the sign of the first non-zero level is carried by the parity of the group's
// level sum; where the parity disagrees, the one level whose change by one costs least is
// changed.

#include <climits>
#include <cstdlib>

#include "TComTrQuantSetup.h"

namespace trquant
{
static const int SIGN_HIDING_GROUP_SIZE = 16;
static const int SIGN_HIDING_MIN_DISTANCE = 4;  // last - first non-zero scan position in a group

// A candidate change: cost INT64_MAX excludes the position.
struct SignHidingCandidate
{
  int64_t cost;
  int change;  // +1 grows the magnitude, -1 shrinks it
};

// What the cost function of a candidate is told about its group.
struct SignHidingGroup
{
  int firstNZ;       // lowest scan position (0..15) with a non-zero level
  int lastNZ;        // highest
  int signBit;       // 1 when the level at firstNZ is negative
  bool isLastGroup;  // the group holds the TU's last non-zero level
};

inline SignHidingCandidate excludedCandidate() { return { INT64_MAX, 0 }; }

// levels: signed, raster; coeff: the unquantised coefficients (their signs place a change);
// scan: raster position by scan position; every level at scan position numScanPositions
// and above is 0, so the walk starts at the group of the position below it. costOf(n, pos, group) gives the candidate of scan
// position n (raster pos) of the group. Candidates run from the group's lastNZ (in the
// last group) or 15 down to 0; a later candidate replaces the choice only with a strictly
// smaller cost. A level at either end of the entropy-coding range always shrinks.
template <typename CostOf>
void hideSignBitsInGroups(TCoeff* levels, const TCoeff* coeff, const uint32_t* scan, int numScanPositions,
                          int maxLog2TrDynamicRange, CostOf&& costOf)
{
  enum LastGroupState
  {
    LAST_GROUP_NONE,
    LAST_GROUP_CURRENT,
    LAST_GROUP_DONE
  };
  const TCoeff levelMin = entropyCodingMinimum(maxLog2TrDynamicRange);
  const TCoeff levelMax = entropyCodingMaximum(maxLog2TrDynamicRange);
  LastGroupState lastGroup = LAST_GROUP_NONE;
  for (int group = (numScanPositions - 1) / SIGN_HIDING_GROUP_SIZE; group >= 0; group--)
  {
    const uint32_t* groupScan = scan + group * SIGN_HIDING_GROUP_SIZE;
    int lastNZ = -1;
    int firstNZ = SIGN_HIDING_GROUP_SIZE;
    for (int n = SIGN_HIDING_GROUP_SIZE - 1; n >= 0; n--)
    {
      if (levels[groupScan[n]] != 0)
      {
        lastNZ = n;
        break;
      }
    }
    for (int n = 0; n < SIGN_HIDING_GROUP_SIZE; n++)
    {
      if (levels[groupScan[n]] != 0)
      {
        firstNZ = n;
        break;
      }
    }
    if (lastNZ >= 0 && lastGroup == LAST_GROUP_NONE)
    {
      lastGroup = LAST_GROUP_CURRENT;
    }
    if (lastNZ - firstNZ >= SIGN_HIDING_MIN_DISTANCE)
    {
      int sum = 0;
      for (int n = firstNZ; n <= lastNZ; n++)
      {
        sum += levels[groupScan[n]];
      }
      const SignHidingGroup info{ firstNZ, lastNZ, levels[groupScan[firstNZ]] < 0 ? 1 : 0,
                                  lastGroup == LAST_GROUP_CURRENT };
      if (info.signBit != (sum & 1))
      {
        int64_t minCost = INT64_MAX;
        int minPos = -1;
        int finalChange = 0;
        for (int n = info.isLastGroup ? lastNZ : SIGN_HIDING_GROUP_SIZE - 1; n >= 0; n--)
        {
          const uint32_t pos = groupScan[n];
          const SignHidingCandidate candidate = costOf(n, pos, info);
          if (candidate.cost < minCost)
          {
            minCost = candidate.cost;
            minPos = int(pos);
            finalChange = candidate.change;
          }
        }
        if (minPos >= 0)
        {
          if (levels[minPos] == levelMax || levels[minPos] == levelMin)
          {
            finalChange = -1;
          }
          levels[minPos] += coeff[minPos] >= 0 ? finalChange : -finalChange;
        }
      }
    }
    if (lastGroup == LAST_GROUP_CURRENT)
    {
      lastGroup = LAST_GROUP_DONE;
    }
  }
}

// Whether a zero level at scan position n may become the group's new first non-zero
// level: only with the sign the group's parity will carry.
inline bool zeroLevelMayTakeSign(int n, const SignHidingGroup& group, TCoeff coefficient)
{
  return !(n < group.firstNZ && (coefficient < 0 ? 1 : 0) != group.signBit);
}
}  // namespace trquant
