// Corner-motion (merge-complex) candidates: the motion just outside the CU's corners,
// the combinations of corners that form candidates and their order, and the alignment
// of one combination's corner vectors to a common reference per list. The decoder
// derives the same list, so the order below is bitstream semantics.

#include "TComDataCU.h"
#include "TComPic.h"

namespace
{
// Corners A, B and C are the spatial ones at the top-left, top-right and bottom-left, and D is the
// temporal one at the bottom-right. The values index the corner arrays, in which corner k has its
// two lists at 2 * k and 2 * k + 1.
const int CORNER_A = 0;
const int CORNER_B = 1;
const int CORNER_C = 2;
const int CORNER_D = 3;

// Corners of each combination, -1 ends a row.
const int COMBINATION_CORNERS[NUM_COMPLEX_MERGE_TYPES][4] = {
  { CORNER_A, CORNER_B, CORNER_C, CORNER_D }, { CORNER_A, CORNER_B, CORNER_C, -1 }, { CORNER_A, CORNER_B, CORNER_D, -1 },
  { CORNER_A, CORNER_C, CORNER_D, -1 },       { CORNER_B, CORNER_C, CORNER_D, -1 }, { CORNER_A, CORNER_B, -1, -1 },
  { CORNER_A, CORNER_C, -1, -1 },             { CORNER_B, CORNER_C, -1, -1 },       { CORNER_A, CORNER_D, -1, -1 },
  { CORNER_B, CORNER_D, -1, -1 },             { CORNER_C, CORNER_D, -1, -1 }
};

int numCorners(int comb)
{
  int n = 0;
  while (n < 4 && COMBINATION_CORNERS[comb][n] >= 0)
  {
    n++;
  }
  return n;
}

bool inCombination(int comb, int corner)
{
  const int* row = COMBINATION_CORNERS[comb];
  return std::find(row, row + 4, corner) != row + 4;
}

// The two-corner combination of corners a < b.
int pairCombination(int a, int b)
{
  // The two-corner rows start at index 5, and each lists its smaller corner first, so the
  // arguments must be in ascending order.
  for (int comb = 5; comb < NUM_COMPLEX_MERGE_TYPES; comb++)
  {
    if (COMBINATION_CORNERS[comb][0] == a && COMBINATION_CORNERS[comb][1] == b)
    {
      return comb;
    }
  }
  assert(0);
  return -1;
}
}  // namespace

// Counts, for each list, the different motions among the available corners of one combination. A
// corner that repeats an earlier one loses its available flag, so callers that still need the
// flags must pass a copy. If A and B are equal and C differs, the count is 2. It is added to
// distinct, so those entries must be zero beforehand.
void TComDataCU::countDistinctCornerMotions(bool* available, const MvRefPair* cornerMotion, int (*distinct)[2],
                                            int comb)
{
  for (int l = 0; l < 2; l++)
  {
    int count = 0;
    for (int k = 0; k < 4; k++)
    {
      if (!inCombination(comb, k) || !available[2 * k + l])
      {
        continue;
      }
      for (int j = 0; j < k; j++)
      {
        if (inCombination(comb, j) && available[2 * j + l] && cornerMotion[2 * j + l] == cornerMotion[2 * k + l])
        {
          available[2 * k + l] = false;
          break;
        }
      }
      count += available[2 * k + l] ? 1 : 0;
    }
    distinct[comb][l] += count;
  }
}

// Chooses which combinations become candidates and in which order. The branch depends on how many
// corners have motion in a list, with list 0 tested before list 1. Fewer than two distinct motions
// in both lists leaves the result empty.
void TComDataCU::orderComplexMergeCandidates(const bool* available, const MvRefPair* cornerMotion,
                                             int (*distinct)[2], const int* cornerCount, int* candidates,
                                             int& numCandidates) const
{
  numCandidates = 0;
  bool counted[NUM_COMPLEX_MERGE_TYPES] = {};
  // Each combination is counted at most once, since countDistinctCornerMotions accumulates and a
  // second run would double the values.
  auto count = [&](int comb) {
    if (!counted[comb])
    {
      bool copy[2 * NUM_COMPLEX_MERGE_CORNERS];
      std::copy(available, available + 2 * NUM_COMPLEX_MERGE_CORNERS, copy);
      countDistinctCornerMotions(copy, cornerMotion, distinct, comb);
      counted[comb] = true;
    }
  };
  // The counts over all four corners are needed first, because listWith decides the branch from
  // them.
  count(0);
  auto add = [&](int comb) {
    // Once the maximum is reached, further combinations are dropped silently, so the order of the
    // calls below decides which ones survive.
    if (numCandidates < MAX_COMPLEX_MERGE_CANDS)
    {
      candidates[numCandidates++] = comb;
    }
  };
  // A combination is valid if one list has motion at all of its corners and at least two of these
  // motions differ. Equal motion at every corner would describe a plain translation, which the
  // regular merge list can already express.
  auto valid = [&](int comb) {
    count(comb);
    for (int l = 0; l < 2; l++)
    {
      bool all = true;
      for (int k = 0; k < numCorners(comb); k++)
      {
        all = all && available[2 * COMBINATION_CORNERS[comb][k] + l];
      }
      if (all && distinct[comb][l] > 1)
      {
        return true;
      }
    }
    return false;
  };
  auto addIfValid = [&](std::initializer_list<int> combs) {
    for (int comb : combs)
    {
      if (valid(comb))
      {
        add(comb);
      }
    }
  };
  // An unconditional combination takes the all-corner counts as its own.
  auto addWithAllCornerCounts = [&](int comb) {
    distinct[comb][0] = distinct[0][0];
    distinct[comb][1] = distinct[0][1];
    counted[comb] = true;
    add(comb);
  };
  auto listWith = [&](int corners) {
    for (int l = 0; l < 2; l++)
    {
      if (cornerCount[l] == corners && distinct[0][l] > 1)
      {
        return l;
      }
    }
    return -1;
  };
  // A corner is missing only when neither list has motion there. In the three-corner case one list
  // covers three corners, so at most one of the four branches below runs.
  auto missing = [&](int corner) { return !available[2 * corner] && !available[2 * corner + 1]; };

  if (listWith(4) >= 0)
  {
    addIfValid({ 7, 6, 1, 5, 9, 10, 8 });
    addWithAllCornerCounts(0);
    addIfValid({ 2, 4, 3 });
  }
  else if (listWith(3) >= 0)
  {
    if (missing(CORNER_D))
    {
      addIfValid({ 7, 6 });
      addWithAllCornerCounts(1);
      addIfValid({ 5 });
    }
    if (missing(CORNER_C))
    {
      addIfValid({ 5, 9, 8 });
      addWithAllCornerCounts(2);
    }
    if (missing(CORNER_B))
    {
      addIfValid({ 6, 10, 8 });
      addWithAllCornerCounts(3);
    }
    if (missing(CORNER_A))
    {
      addIfValid({ 7, 9, 10 });
      addWithAllCornerCounts(4);
    }
  }
  else
  {
    const int l = listWith(2);
    if (l >= 0)
    {
      int found[2] = { -1, -1 };
      int n = 0;
      for (int k = 0; k < 4 && n < 2; k++)
      {
        if (available[2 * k + l])
        {
          found[n++] = k;
        }
      }
      // The scan runs upwards, so found is already in the ascending order that pairCombination
      // requires.
      addWithAllCornerCounts(pairCombination(found[0], found[1]));
    }
  }
}

// Collects the corner motions, then has them turned into an ordered candidate list. A, B and C
// come from spatial neighbours and D from the collocated picture, if temporal prediction is
// enabled. The distinct counts must be zero on entry, because they are accumulated.
void TComDataCU::buildComplexMergeCandidates(uint8_t* cornerInterDir, MvRefPair* cornerMotion, int* cornerCount,
                                             int (*distinct)[2], int* candidates, int& numCandidates) const
{
  bool available[2 * NUM_COMPLEX_MERGE_CORNERS] = {};
  cornerCount[0] = cornerCount[1] = 0;
  for (int i = 0; i < 2 * NUM_COMPLEX_MERGE_CORNERS; i++)
  {
    cornerMotion[i].setMvRefPair(MotionVector(), -1);
  }
  const int numLists = m_pcSlice->isInterB() ? 2 : 1;
  uint32_t lt = 0;
  uint32_t rt = 0;
  uint32_t lb = 0;
  getTopRightPart(lt, rt);
  getBottomLeftPart(lb);
  struct Source
  {
    uint32_t pos;
    int dirs[3];
    int numDirs;
  };
  // Each row gives the positions tried for one corner in order of preference. The trailing 0 in
  // the shorter rows is padding that numDirs keeps out of the loop.
  const Source sources[3] = { { lt, { AMVP_ABOVE_LEFT, AMVP_LEFT, AMVP_ABOVE }, 3 },
                              { rt, { AMVP_ABOVE_RIGHT, AMVP_ABOVE, 0 }, 2 },
                              { lb, { AMVP_BELOW_LEFT, AMVP_LEFT, 0 }, 2 } };
  for (int corner = 0; corner < 3; corner++)
  {
    for (int d = 0; d < sources[corner].numDirs; d++)
    {
      uint32_t idx = 0;
      const TComDataCU* nb = getAmvpNeighbour(idx, sources[corner].pos, sources[corner].dirs[d]);
      if (nb == nullptr || nb->isIntra(idx))
      {
        continue;
      }
      for (int l = 0; l < numLists; l++)
      {
        const MvRefPair motion = nb->getCUMvField(RefPicList(l))->getMvRefPair(idx);
        // The first neighbour with motion in a list wins for that list, and the search goes on for
        // the other one. The two lists of a corner may thus come from different neighbours.
        if (!available[2 * corner + l] && motion.getRefIdx() >= 0)
        {
          cornerMotion[2 * corner + l] = motion;
          available[2 * corner + l] = true;
          cornerCount[l]++;
        }
      }
    }
    cornerInterDir[corner] = uint8_t((available[2 * corner] ? 1 : 0) | (available[2 * corner + 1] ? 2 : 0));
  }
  if (m_pcSlice->getEnableTMVPFlag())
  {
    uint32_t bottomRight = 0;
    getBottomRightPart(bottomRight);
    uint32_t ctu = 0;
    uint32_t part = 0;
    if (getColocatedBottomRightPos(ZscanToRasterTable[bottomRight], false, ctu, part))
    {
      for (int l = 0; l < numLists; l++)
      {
        MotionVector mv;
        // The temporal vector is already fitted to reference index 0 by getColocatedMv, so the
        // corner is stored with that index.
        if (getColocatedMv(RefPicList(l), ctu, part, mv, 0))
        {
          cornerMotion[2 * CORNER_D + l].setMvRefPair(mv, 0);
          available[2 * CORNER_D + l] = true;
          cornerCount[l]++;
          cornerInterDir[CORNER_D] |= uint8_t(1 << l);
        }
      }
    }
  }
  orderComplexMergeCandidates(available, cornerMotion, distinct, cornerCount, candidates, numCandidates);
}

// Turns one entry of the candidate list into its final corner vectors. An index outside the
// combination table returns with the outputs unchanged.
void TComDataCU::deriveComplexMergeCandidate(const int* candidates, int entry, const uint8_t* cornerInterDir,
                                             uint8_t& interDir, int (*distinct)[2], MvRefPair* cornerMotion) const
{
  const int comb = candidates[entry];
  if (comb < 0 || comb >= NUM_COMPLEX_MERGE_TYPES)
  {
    assert(0);
    return;
  }
  const int n = numCorners(comb);
  MvRefPair motion[2 * NUM_COMPLEX_MERGE_CORNERS];
  interDir = 3;
  for (int k = 0; k < n; k++)
  {
    const int corner = COMBINATION_CORNERS[comb][k];
    motion[2 * k] = cornerMotion[2 * corner];
    motion[2 * k + 1] = cornerMotion[2 * corner + 1];
    // A list is usable only if all corners of the combination have motion in it, hence the AND.
    // Directions 3, 1 and 3 leave 1, so only list 0 remains.
    interDir &= cornerInterDir[corner];
  }
  const int curPoc = m_pcSlice->getPOC();
  for (int l = 0; l < 2; l++)
  {
    // A list with one distinct motion needs no alignment, as all its corners already use the same
    // reference.
    if ((interDir & (1 << l)) == 0 || distinct[comb][l] <= 1)
    {
      continue;
    }
    const RefPicList list = RefPicList(l);
    // The most used reference index, the smaller one on ties.
    int target = -1;
    int best = 0;
    bool shared = true;
    for (int k = 0; k < n; k++)
    {
      const int ref = motion[2 * k + l].getRefIdx();
      shared = shared && ref == motion[l].getRefIdx();
      int uses = 0;
      for (int j = 0; j < n; j++)
      {
        uses += motion[2 * j + l].getRefIdx() == ref ? 1 : 0;
      }
      // Reference indices 1, 0 and 1 give target 1, used twice, while 1 and 0 tie at one use each
      // and give 0.
      if (uses > best || (uses == best && ref < target))
      {
        best = uses;
        target = ref;
      }
    }
    if (!shared)
    {
      const int tb = Clip3(-128, 127, curPoc - m_pcSlice->getRefPOC(list, target));
      for (int k = 0; k < n; k++)
      {
        MvRefPair& m = motion[2 * k + l];
        // Different indices can stand for the same reference picture. The vector is then valid as
        // it is, and only its index changes in the loop below.
        if (m_pcSlice->getEqualRef(list, m.getRefIdx(), target))
        {
          continue;
        }
        const int td = Clip3(-128, 127, curPoc - m_pcSlice->getRefPOC(list, m.getRefIdx()));
        // Equal distances need no scaling, and a distance of zero must not reach the division.
        if (td != tb && td != 0)
        {
          // Fixed-point form of tb / td without a division per vector component. For td = 8 and tb
          // = 4, tx is 16388 / 8 = 2048 and the factor is (8192 + 32) >> 6 = 128, half of the 256
          // that equal distances would give.
          const int tx = (16384 + std::abs(td / 2)) / td;
          const int factor = Clip3(-1024, 1023, (tb * tx + 32) >> 6);
          m.setMv(m.getMv().scaleByFactor(factor));
        }
      }
    }
    for (int k = 0; k < n; k++)
    {
      motion[2 * k + l].setMvRefPair(motion[2 * k + l].getMv(), target);
    }
  }
  // The result replaces the input in packed order: slot k now holds the k-th corner of the
  // combination, not corner k. Deriving another entry therefore needs a fresh copy of the corner
  // motions.
  std::copy(motion, motion + 2 * n, cornerMotion);
}

// Writes the chosen candidate into the motion fields of the whole CU, using the record stored at
// partition 0. A list the candidate does not use is filled with reference index -1, so that no
// earlier motion remains in it.
void TComDataCU::applyComplexMergeCandidate(uint8_t interDir, int candidateIdx)
{
  assert(interDir >= 1 && interDir <= 3);
  const MergeComplexCandidateRecord& record = getMergeComplexCandidate(0);
  const CuPartitionLayout layout = getPartitionLayout();
  for (int l = 0; l < 2; l++)
  {
    CuMotionField* field = getCUMvField(RefPicList(l));
    if (interDir & (1 << l))
    {
      field->applyComplexMergeRecord(record, candidateIdx, l, layout, 0, getWidth(0), getHeight(0));
    }
    else
    {
      field->fillMvRefPair(MvRefPair(MotionVector(), -1), layout, 0, getWidth(0), getHeight(0));
    }
  }
}
