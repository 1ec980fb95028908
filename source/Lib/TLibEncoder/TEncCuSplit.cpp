// The binary and triple split trials of a coding-tree node: which splits a node offers,
// the two stages (binary, then triple) with the fast rules that drop splits from the
// costs already found, the cancellation of the quadtree split, and the trials that code
// the parts of a split by recursing into the node decision.

#include "TEncCu.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>

#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TEncEntropy.h"
#include "TEncSbac.h"
#include "TEncTop.h"

namespace
{
// The smallest POC distance between the slice and one of its reference pictures.
int nearestReferenceDistance(const TComSlice* slice)
{
  // Stays INT_MAX for a slice without reference pictures, which xSplitCandidates then treats like
  // one with distant references.
  int nearest = INT_MAX;
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    const RefPicList list = RefPicList(l);
    for (int i = 0; i < slice->getNumRefIdx(list); i++)
    {
      nearest = std::min(nearest, std::abs(slice->getPOC() - slice->getRefPOC(list, i)));
    }
  }
  return nearest;
}

// Part geometry of a split of a width x height block in one direction (0 horizontal).
struct SplitPartGeometry
{
  uint32_t width;
  uint32_t height;
  uint32_t subCuMode;  // BinarySubCuMode
  // 1 and 2 are binary halves, 3 and 4 triple centres, 5 and 6 triple outer parts. xCodeSplitPart
  // takes 3 and above as triple.
  int kind;            // of xCopySubCuResultToTemp
};

SplitPartGeometry binaryPart(int direction, uint32_t width, uint32_t height)
{
  return direction == 0 ? SplitPartGeometry{ width, height / 2, BT_SUBCU_HOR, 1 }
                        : SplitPartGeometry{ width / 2, height, BT_SUBCU_VER, 2 };
}

// Part p (0 outer, 1 centre, 2 outer) of a triple split.
SplitPartGeometry triplePart(int direction, uint32_t width, uint32_t height, uint32_t p)
{
  const bool centre = p == 1;
  if (direction == 0)
  {
    // The parts are in the ratio 1:2:1, so a height of 32 gives 8, 16 and 8.
    return centre ? SplitPartGeometry{ width, height / 2, TT_SUBCU_HOR_CENTRE, 3 }
                  : SplitPartGeometry{ width, height / 4, TT_SUBCU_HOR_SIDE, 5 };
  }
  return centre ? SplitPartGeometry{ width / 2, height, TT_SUBCU_VER_CENTRE, 4 }
                : SplitPartGeometry{ width / 4, height, TT_SUBCU_VER_SIDE, 6 };
}
}  // namespace

// ---- node facts and candidates ----

TEncCu::SplitNode TEncCu::xSplitNode(const TComDataCU* best, uint32_t depth, uint32_t width, uint32_t height,
                                     uint32_t splitCode, bool mustSplit) const
{
  const TComSlice* slice = best->getSlice();
  SplitNode node;
  node.depth = depth;
  node.width = width;
  node.height = height;
  node.splitCode = splitCode;
  // The split code holds one 4-bit nibble per binary-tree level, the newest in the highest used
  // nibble.
  node.btDepth = TComDataCU::countBTLevels(splitCode);
  node.mustSplit = mustSplit;
  node.nonISlice = !slice->isIntra();
  node.maxBTSize = CabacSyntax::getMaxBTSize(slice);
  node.maxBTDepth = CabacSyntax::getMaxBTDepth(best, 0);
  node.maxBTSizeDepth = CabacSyntax::getMaxBTSizeDepth(slice);
  node.edges = xBlockEdges(best, width, height);
  // Decides which split a picture edge implies: a binary one if this is set, otherwise a triple
  // one, which xSearchBinaryTripleSplits adds.
  node.edgeAtHalf = (node.edges.bottomOnly || node.edges.rightOnly) && best->isBoundaryAlignedBlock(width, height);
  return node;
}

TEncCu::SplitCandidates TEncCu::xSplitCandidates(const SplitNode& node, TComDataCU* best, TComDataCU* temp,
                                                 bool& quadSplitAllowed) const
{
  const uint32_t w = node.width;
  const uint32_t h = node.height;
  const TComSlice* slice = best->getSlice();
  SplitCandidates cand;
  const bool base = !node.mustSplit && w <= node.maxBTSize && h <= node.maxBTSize && node.btDepth < node.maxBTDepth &&
                    w <= uint32_t(MAX_CU_SIZE);
  // The size tests keep each part at least 4 samples wide and high, so triple splits need more
  // than 8. The shape test stops parts from getting too narrow: 32x8 may split into two 32x4
  // parts, but 64x8 may not split horizontally.
  cand.hor = base && h > 4 && w < 8 * h;
  cand.ver = base && w > 4 && h < 8 * w;
  cand.horTriple = base && h > 8 && w < 8 * h;
  cand.verTriple = base && w > 8 && h < 8 * w;

  if (CabacSyntax::getBTAreaDepth(slice->getSPS()->getCTUSize(), node.depth, w, h) >= node.maxBTDepth + 1)
  {
    cand.clear();
  }

  // No triple split of a triple part in the same direction.
  const uint32_t parentNibble = node.btDepth == 0 ? 0 : (node.splitCode >> (4 * (node.btDepth - 1))) & 15;
  // 6 and 7 mark the centre and outer parts of a horizontal triple split, 10 and 11 those of a
  // vertical one. For code 0x61 at binary depth 2, the parent nibble is 6.
  if (parentNibble == 6 || parentNibble == 7)
  {
    cand.horTriple = false;
  }
  if (parentNibble == 10 || parentNibble == 11)
  {
    cand.verTriple = false;
  }

  if (node.btDepth == 0)
  {
    // The history belongs to one quadtree node. Clearing both records here keeps the parts below
    // from reading the splits of an earlier node, whichever record ends up as best.
    xClearSplitHistory(temp);
    xClearSplitHistory(best);
  }
  else if (DECISION_PRUNING && node.btDepth == 1 && node.nonISlice)
  {
    xApplySplitHistory(best, parentNibble, cand);
  }

  // A skipped block deep in the binary tree is not split further; with distant
  // references the limit is one level deeper.
  if (DECISION_PRUNING && best->getSkipFlag(0) && cand.any() &&
      node.btDepth >= (nearestReferenceDistance(slice) > 1 ? 3u : 2u))
  {
    // The quadtree split goes too, through the caller's flag.
    quadSplitAllowed = false;
    cand.clear();
  }

  // The restriction is computed in xTryBinarySplit from the split of the first half, and is 0 for
  // first halves and triple parts. It removes one binary direction and leaves the triple splits
  // alone.
  if (best->getSplitRestriction() == 1)
  {
    cand.hor = false;
  }
  else if (best->getSplitRestriction() == 2)
  {
    cand.ver = false;
  }

  // A picture edge at the block's half: the binary split the syntax implies.
  if (node.edgeAtHalf && node.depth >= node.maxBTSizeDepth)
  {
    // This comes after all the removals so that an implied split survives them, mustSplit
    // included.
    cand.hor = cand.hor || node.edges.bottomOnly;
    cand.ver = cand.ver || node.edges.rightOnly;
  }
  return cand;
}

// ---- split history ----

uint32_t TEncCu::xSplitProbePart(const TComDataCU* cu, int probe, int direction, uint32_t width, uint32_t height)
{
  const bool vertical = direction == 1;
  switch (probe)
  {
  case SPLIT_PROBE_FIRST: return 0;
  // Partitions are 4x4, so the last one starts 4 samples before the block's right and lower ends.
  case SPLIT_PROBE_LAST: return CabacSyntax::partAtOffset(cu, 0, width - 4, height - 4);
  case SPLIT_PROBE_SECOND_QUARTER:
    // The first partition of the second quarter. In a vertical split of a 32-wide block this is x
    // = 8, and the third-quarter probe below is x = 20, the last column of that quarter.
    return CabacSyntax::partAtOffset(cu, 0, vertical ? width / 4 : 0, vertical ? 0 : height / 4);
  default:
    assert(probe == SPLIT_PROBE_THIRD_QUARTER);
    return vertical ? CabacSyntax::partAtOffset(cu, 0, 3 * width / 4 - 4, height - 4)
                    : CabacSyntax::partAtOffset(cu, 0, width - 4, 3 * height / 4 - 4);
  }
}

// Writes the codes to both records, as either may be the one kept as best and read later by the
// parts of a triple split.
void TEncCu::xRecordSplitHistory(const TComDataCU* source, int direction, uint32_t width, uint32_t height,
                                 TComDataCU* a, TComDataCU* b)
{
  for (int probe = 0; probe < NUM_SPLIT_PROBES; probe++)
  {
    const int code = int(source->getBTSplitCode(xSplitProbePart(source, probe, direction, width, height)));
    a->setSplitSearchPair(uint32_t(probe), uint32_t(direction), code);
    b->setSplitSearchPair(uint32_t(probe), uint32_t(direction), code);
  }
}

void TEncCu::xClearSplitHistory(TComDataCU* cu)
{
  for (uint32_t probe = 0; probe < uint32_t(NUM_SPLIT_PROBES); probe++)
  {
    cu->setSplitSearchPair(probe, 0, 0);
    cu->setSplitSearchPair(probe, 1, 0);
  }
}

// Prunes the splits of a triple part by reusing the binary trial in the same direction, which the
// binary stage has already run at the quadtree node. An outer part covers the same area as half of
// a binary half, and the centre covers the two inner quarters. A recorded value of 0 means there
// is no such trial, and the candidates stay as they are.
void TEncCu::xApplySplitHistory(const TComDataCU* best, uint32_t parentNibble, SplitCandidates& cand)
{
  const bool outer = parentNibble == 7 || parentNibble == 11;
  const bool centre = parentNibble == 6 || parentNibble == 10;
  if (!outer && !centre)
  {
    return;
  }
  // The binary trial of the quadtree node in the triple split's direction tells how the
  // area of this part was split there.
  const uint32_t direction = parentNibble < 8 ? 0 : 1;
  const uint32_t partIdx = best->getBTPartIdx();
  SplitCandidates keep;
  if (outer)
  {
    if (partIdx == 1)
    {
      return;
    }
    const int probe = partIdx == 0 ? SPLIT_PROBE_FIRST : SPLIT_PROBE_LAST;
    const uint32_t v = uint32_t(best->getSplitSearchPair(uint32_t(probe), direction));
    if (v == 0)
    {
      return;
    }
    // One nibble per level, first split lowest: n1 is the split of the node, n2 that of the half
    // and n3 that of the quarter.
    const uint32_t n1 = v & 15;
    const uint32_t n2 = (v >> 4) & 15;
    const uint32_t n3 = (v >> 8) & 15;
    if (n2 == 0)
    {
      // The half holding this quarter was not split again.
      cand.clear();
      return;
    }
    // Only two equal binary splits in a row produce a block with the shape of this outer part;
    // otherwise the trial says nothing about it.
    if (n1 != n2 || (n1 != SPLIT_CODE_HOR_BT && n1 != SPLIT_CODE_VER_BT))
    {
      return;
    }
    // The quarter itself was a block of that trial: keep only the split it chose there.
    switch (n3)
    {
    // The quarter stayed whole in that trial, so keep is left empty and no split is tried.
    case 0: break;
    case SPLIT_CODE_HOR_BT: keep.hor = cand.hor; break;
    case SPLIT_CODE_VER_BT: keep.ver = cand.ver; break;
    // The probes sit at the first and last partitions, which lie in an outer part if the quarter
    // was split in three. That is why the quarter bit is set in the code.
    case SPLIT_CODE_HOR_TT | SPLIT_CODE_QUARTER_BIT: keep.horTriple = cand.horTriple; break;
    case SPLIT_CODE_VER_TT | SPLIT_CODE_QUARTER_BIT: keep.verTriple = cand.verTriple; break;
    default: assert(0);
    }
    cand = keep;
    return;
  }
  if (partIdx != 1)
  {
    return;
  }
  // The centre straddles both halves, so one probe is read on each side of the middle line.
  const uint32_t q = uint32_t(best->getSplitSearchPair(SPLIT_PROBE_SECOND_QUARTER, direction));
  if (q == 0)
  {
    return;
  }
  const uint32_t r = uint32_t(best->getSplitSearchPair(SPLIT_PROBE_THIRD_QUARTER, direction));
  // A second-level split in either half gives no clear answer for the centre, so nothing is
  // pruned.
  if (((q >> 4) & 15) != 0 || ((r >> 4) & 15) != 0)
  {
    return;
  }
  // Neither half around the centre was split again.
  if ((q & 15) == SPLIT_CODE_HOR_BT)
  {
    // A binary split in the same direction cuts the centre along the line between the two halves.
    // It is the only split kept; the triple splits and the other direction are dropped.
    keep.hor = cand.hor;
    cand = keep;
  }
  else if ((q & 15) == SPLIT_CODE_VER_BT)
  {
    keep.ver = cand.ver;
    cand = keep;
  }
}

// ---- the two stages ----

TEncCu::SplitDirectionResult TEncCu::xRunSplitDirection(TComDataCU*& best, TComDataCU*& temp, const SplitNode& node,
                                                        bool triple, int direction, int minQp, int maxQp,
                                                        int codedQp, bool qtCapable)
{
  SplitDirectionResult out;
  out.tried = true;
  SplitTrialParams params;
  params.direction = direction;
  params.codedQp = codedQp;
  params.nonISlice = node.nonISlice;
  params.qtCapable = qtCapable;
  for (int qp = minQp; qp <= maxQp; qp++)
  {
    params.qp = qp;
    SplitTrialResult result;
    if (triple)
    {
      xTryTripleSplit(best, temp, node.depth, node.width, node.height, node.splitCode, params, result);
    }
    else
    {
      xTryBinarySplit(best, temp, node.depth, node.width, node.height, node.splitCode, params, result);
    }
    // Overwritten for each QP, so out describes the trial at maxQp, while best keeps the winner
    // over all QPs.
    out.cost = result.cost;
    out.distortion = double(result.distortion);
    out.bits = params.bits;
    out.equalDistortion = params.equalDistortion;
  }
  return out;
}

// best and temp are references to pointers because a trial may exchange the records. unsplitCost
// is a fixed copy, so the comparisons below still see the unsplit result after best has been
// replaced by a split.
void TEncCu::xSearchBinaryTripleSplits(TComDataCU*& best, TComDataCU*& temp, uint32_t depth, uint32_t width,
                                       uint32_t height, uint32_t splitCode, bool mustSplit, int splitMinQp,
                                       int splitMaxQp, int codedQp, double unsplitCost, bool& quadSplitAllowed)
{
  const SplitNode node = xSplitNode(best, depth, width, height, splitCode, mustSplit);
  SplitCandidates cand = xSplitCandidates(node, best, temp, quadSplitAllowed);
  const uint32_t d = node.btDepth;
  const bool qtCapable =
    node.nonISlice && d == 0 && width >= 2 * CabacSyntax::getMinQtSize(best->getSlice());
  // Horizontal splits first for tall blocks, vertical first otherwise.
  const bool horFirst = width < height;
  const int firstDir = horFirst ? 0 : 1;
  // The best result is an unsplit skip CU deep in the binary tree.
  auto bestIsDeepUnsplitSkip = [&]() {
    // A level count equal to d means that best has no further split at this node. The lambda
    // captures by reference, so each call looks at the current best.
    return DECISION_PRUNING && best->getSkipFlag(0) && best->getBTLevelCount(0) == d && d >= 2;
  };
  auto run = [&](bool triple, int direction) {
    return xRunSplitDirection(best, temp, node, triple, direction, splitMinQp, splitMaxQp, codedQp, qtCapable);
  };

  // ---- binary stage ----
  const bool binaryOffered = cand.hor || cand.ver;
  SplitDirectionResult binary[2];  // [direction]
  bool binaryOn[2] = { false, false };
  binaryOn[firstDir] = firstDir == 0 ? cand.hor : cand.ver;
  if (binaryOn[firstDir])
  {
    binary[firstDir] = run(false, firstDir);
    // The first direction did not beat the unsplit skip block, so the other direction, both triple
    // splits and the quadtree split are all dropped.
    if (bestIsDeepUnsplitSkip())
    {
      (firstDir == 0 ? cand.ver : cand.hor) = false;
      quadSplitAllowed = false;
      cand.horTriple = cand.verTriple = false;
    }
  }
  const int secondDir = 1 - firstDir;
  // Read only now, because the check after the first direction may have cleared the flag.
  binaryOn[secondDir] = secondDir == 0 ? cand.hor : cand.ver;
  // If the first split left the distortion exactly as it was in best, the second direction is not
  // run. binaryOn stays true in that case, so the tests below still count the direction.
  if (binaryOn[secondDir] && !(DECISION_PRUNING && binary[firstDir].equalDistortion))
  {
    binary[secondDir] = run(false, secondDir);
  }

  if (DECISION_PRUNING && binaryOffered && node.nonISlice)
  {
    // The unsplit result clearly beats every binary split: stop splitting here.
    bool keep = true;
    for (int r = 0; r < 2; r++)
    {
      // With a binary cost of 100, an unsplit cost of 94 lets the stop go ahead and one of 95
      // prevents it. A single direction that comes this close is enough to go on.
      if (binaryOn[r] && unsplitCost >= 0.95 * binary[r].cost)
      {
        keep = false;
      }
    }
    if (keep && d <= 1)
    {
      quadSplitAllowed = false;
      cand.horTriple = cand.verTriple = false;
    }
    if (binaryOn[0] && binaryOn[1])
    {
      // A direction whose binary split clearly lost does not try its triple split.
      auto worse = [&](const SplitDirectionResult& a, const SplitDirectionResult& b) {
        // The tests run in order. A cost over 12.5% higher loses outright, such as 1130 against
        // 1000. Otherwise a split that saves more than two bits is not judged by distortion, and
        // the rest lose on distortion, with a stricter condition deeper in the tree.
        if (a.cost > 1.125 * b.cost)
        {
          return true;
        }
        if (a.bits < b.bits - 2)
        {
          return false;
        }
        return d <= 1 ? a.distortion > 1.03 * b.distortion
                      : a.distortion > 1.05 * b.distortion && unsplitCost > b.cost;
      };
      int worseDir = -1;
      if (worse(binary[0], binary[1]))
      {
        worseDir = 0;
      }
      // If each direction counts as worse than the other, this later test wins and the vertical
      // triple split is the one dropped.
      if (worse(binary[1], binary[0]))
      {
        worseDir = 1;
      }
      if (worseDir == 0)
      {
        cand.horTriple = false;
      }
      else if (worseDir == 1)
      {
        cand.verTriple = false;
      }
    }
  }
  // Repeated because the second direction has run since the first check.
  if (binaryOffered && bestIsDeepUnsplitSkip())
  {
    quadSplitAllowed = false;
    cand.horTriple = cand.verTriple = false;
  }

  // ---- triple stage ----
  // A picture edge away from the block's half: the triple split the syntax implies.
  if (!node.edgeAtHalf && node.depth >= node.maxBTSizeDepth)
  {
    // Added after the pruning rules, so that they cannot remove the implied split.
    cand.horTriple = cand.horTriple || node.edges.bottomOnly;
    cand.verTriple = cand.verTriple || node.edges.rightOnly;
  }
  bool tripleOn[2] = { false, false };
  SplitDirectionResult triple[2];
  tripleOn[firstDir] = firstDir == 0 ? cand.horTriple : cand.verTriple;
  if (tripleOn[firstDir])
  {
    triple[firstDir] = run(true, firstDir);
  }
  bool stop = false;
  // Checked between the two triple directions, so a skip block that is still unsplit also saves
  // the second one.
  if ((binaryOffered || tripleOn[firstDir]) && bestIsDeepUnsplitSkip())
  {
    stop = true;
    quadSplitAllowed = false;
  }
  if (!stop)
  {
    tripleOn[secondDir] = secondDir == 0 ? cand.horTriple : cand.verTriple;
    if (tripleOn[secondDir] && !(DECISION_PRUNING && triple[firstDir].equalDistortion))
    {
      triple[secondDir] = run(true, secondDir);
    }
  }

  // ---- quadtree cancellation ----
  if (DECISION_PRUNING && quadSplitAllowed)
  {
    // Three samples of the binary depth in best: the first, last and centre partitions.
    const uint32_t l0 = best->getBTLevelCount(0);
    const uint32_t lLast = best->getBTLevelCount(CabacSyntax::partAtOffset(best, 0, width - 4, height - 4));
    const uint32_t lCentre = best->getBTLevelCount(CabacSyntax::partAtOffset(best, 0, width / 2, height / 2));
    const uint32_t intraExtra = node.nonISlice ? 0 : 1;
    const bool treeSettled = (l0 == 0 && node.maxBTDepth >= 2 + intraExtra) ||
                             (l0 == 1 && lLast == 1 && lCentre == 1 && node.maxBTDepth >= 3 + intraExtra);
    const bool bothDirectionsTried =
      (binaryOn[firstDir] || tripleOn[firstDir]) && (binaryOn[secondDir] || tripleOn[secondDir]);
    // The quadtree split is given up only if each direction had a binary or triple split on offer,
    // so that the flat result does not come from a lack of alternatives.
    if (treeSettled && bothDirectionsTried)
    {
      quadSplitAllowed = false;
    }
  }
}

// ---- the trials ----

void TEncCu::xTryBinarySplit(TComDataCU*& best, TComDataCU*& temp, uint32_t depth, uint32_t width, uint32_t height,
                             uint32_t splitCode, SplitTrialParams& params, SplitTrialResult& result)
{
  m_counters.binarySplitTrials++;
  const SplitNode node = xSplitNode(best, depth, width, height, splitCode, false);
  params.equalDistortion = false;
  const bool horizontal = params.direction == 0;
  const SplitPartGeometry part = binaryPart(params.direction, width, height);
  const uint32_t nibble = horizontal ? SPLIT_CODE_HOR_BT : SPLIT_CODE_VER_BT;

  temp->initTrialCU(depth, params.qp, false, width, height, int(splitCode));
  // Set before the parts are coded, as they are initialised from temp and the split syntax is
  // later written from it.
  temp->storeBTSplitMode(nibble, width, height, node.btDepth);
  // References to the pool slots, so that an exchange of records inside the recursion remains
  // visible here and in later trials. The parts are smaller than the node and so use other slots
  // than best and temp.
  TComDataCU*& subBest = m_ppcBestCU[xSizeClass(part.width)][xSizeClass(part.height)];
  TComDataCU*& subTemp = m_ppcTempCU[xSizeClass(part.width)][xSizeClass(part.height)];

  int codedQp = params.codedQp;
  int restriction = 0;
  for (uint32_t p = 0; p < 2; p++)
  {
    // Slot 0 holds the coder state on entry to a block and slot 1 the state after its best result.
    // The second half thus continues from the end of the first.
    const TEncSbac* start = p == 0 ? xRdCoder(width, height, 0) : xRdCoder(part.width, part.height, 1);
    xCodeSplitPart(subBest, subTemp, temp, node, params.qp, p, part.width, part.height, part.subCuMode, part.kind,
                   restriction, start, codedQp);
    if (p == 0)
    {
      // What the first half chose restricts the second, as the syntax has it.
      restriction = CabacSyntax::getSecondHalfRestriction(nibble, subBest->getBTSplitModeAt(0, node.btDepth + 1),
                                                          !params.nonISlice, params.qtCapable);
    }
  }
  // Only the root of the binary tree records its split history, since only nodes one level below
  // it read that history.
  xFinishSplitTrial(best, temp, node, part.width, part.height, params, result, node.btDepth == 0);
}

void TEncCu::xTryTripleSplit(TComDataCU*& best, TComDataCU*& temp, uint32_t depth, uint32_t width, uint32_t height,
                             uint32_t splitCode, SplitTrialParams& params, SplitTrialResult& result)
{
  m_counters.tripleSplitTrials++;
  const SplitNode node = xSplitNode(best, depth, width, height, splitCode, false);
  params.equalDistortion = false;
  temp->initTrialCU(depth, params.qp, false, width, height, int(splitCode));
  temp->storeBTSplitMode(params.direction == 0 ? SPLIT_CODE_HOR_TT : SPLIT_CODE_VER_TT, width, height, node.btDepth);

  int codedQp = params.codedQp;
  const TEncSbac* start = xRdCoder(width, height, 0);
  for (uint32_t p = 0; p < 3; p++)
  {
    const SplitPartGeometry part = triplePart(params.direction, width, height, p);
    // The centre uses a different size class from the outer parts, so the slots are looked up
    // again for every part.
    TComDataCU*& subBest = m_ppcBestCU[xSizeClass(part.width)][xSizeClass(part.height)];
    TComDataCU*& subTemp = m_ppcTempCU[xSizeClass(part.width)][xSizeClass(part.height)];
    xCodeSplitPart(subBest, subTemp, temp, node, params.qp, p, part.width, part.height, part.subCuMode, part.kind, 0,
                   start, codedQp);
    // Each part starts from the state after the best result of the part before it.
    start = xRdCoder(part.width, part.height, 1);
  }
  // The last part coded is an outer one, and its size selects the coder state that the split
  // syntax continues from.
  const SplitPartGeometry outer = triplePart(params.direction, width, height, 2);
  xFinishSplitTrial(best, temp, node, outer.width, outer.height, params, result, false);
}

// Codes one part by recursing into xSearchCuTree and merges its result into temp. Parts must come
// in coding order, since each takes its coder state from loadFrom and its QP from codedQp, which
// this method updates for the next one.
void TEncCu::xCodeSplitPart(TComDataCU*& subBest, TComDataCU*& subTemp, TComDataCU* temp, const SplitNode& node,
                            int qp, uint32_t partIdx, uint32_t partWidth, uint32_t partHeight, uint32_t subCuMode,
                            int kind, int restriction, const TEncSbac* loadFrom, int& codedQp)
{
  const TComSlice* slice = temp->getSlice();
  const bool useDQP = slice->getPPS()->getUseDQP();
  const bool triple = kind >= 3;
  const uint32_t w = partWidth;
  const uint32_t h = partHeight;
  // As for the quadtree parts: only the best record needs the defaults.
  subBest->initBinarySubCU(temp, partIdx, node.depth, w, h, subCuMode, qp);
  for (TComDataCU* cu : { subTemp, xSpareCU(w, h) })
  {
    cu->initBinarySubCU(temp, partIdx, node.depth, w, h, subCuMode, qp, false);
  }
  if (useDQP)
  {
    // Every part continues the quantisation group of the split block and predicts from
    // the coded QP the part before it left.
    for (TComDataCU* cu : { subBest, subTemp })
    {
      cu->setCodedQP(codedQp);
      cu->setQuantGroupZorderIdx(temp->getQuantGroupZorderIdx());
      cu->setQpPredictionReference(temp->getQpPredictionReference());
    }
  }

  // A part that starts outside the picture is stored as initialised, without a search or any
  // change to codedQp. Its area still counts as coded, which balances the full w * h that
  // xFinishSplitTrial takes back.
  if (!xPartOriginInside(subBest, subBest->getCUPelX(), subBest->getCUPelY()))
  {
    subBest->storeToCtu(node.depth, w, h);
    temp->copyFromQuadSubCU(subBest, partIdx, node.depth, w, h, triple);
    temp->getPic()->addCodedAreaInCTU(int(w * h));
    return;
  }
  // The search starts from slot 0 of the part's size, so the state has to be there before the
  // call.
  xRdCoder(w, h, 0)->load(loadFrom);
  xSearchCuTree(subBest, subTemp, node.depth, w, h, subBest->getBTSplitCode(0), restriction);
  temp->copyFromQuadSubCU(subBest, partIdx, node.depth, w, h, triple);
  if (useDQP)
  {
    // Hands the part's coded QP to temp and, through codedQp, to the next part.
    temp->setCodedQP(subBest->getCodedQP());
    codedQp = temp->getCodedQP();
  }
  // Done before the next part, which may use the same size class and overwrite these results.
  xCopySubCuResultToTemp(temp->getZorderIdxInCtu(), subBest->getZorderIdxInCtu(), node.width, node.height, kind);
}

// Completes a trial once all parts are in temp: adds the split syntax and any delta QP, reports
// the result, lets it compete with best and restores the state for the next trial.
void TEncCu::xFinishSplitTrial(TComDataCU*& best, TComDataCU*& temp, const SplitNode& node, uint32_t lastPartWidth,
                               uint32_t lastPartHeight, SplitTrialParams& params, SplitTrialResult& result,
                               bool recordHistory)
{
  const uint32_t w = node.width;
  const uint32_t h = node.height;
  // The split syntax is costed from the state after the last part, and the reset keeps the parts'
  // bits, already in temp, from being counted twice.
  m_pcRDGoOnSbacCoder->load(xRdCoder(lastPartWidth, lastPartHeight, 1));
  m_pcEntropyCoder->resetBits();
  // At a single picture edge beyond the depth of the maximum BT size the split is implied.
  const bool implied = (node.edges.bottomOnly || node.edges.rightOnly) && node.depth >= node.maxBTSizeDepth;
  if (!implied)
  {
    if (node.btDepth == 0)
    {
      // Written only at the root of the binary tree, as no quadtree split can follow inside it.
      m_pcEntropyCoder->encodeQtSplitFlag(temp, 0, node.depth);
    }
    m_pcEntropyCoder->encodeBTSplitMode(temp, 0, w, h);
  }
  temp->setTotalBits(temp->getTotalBits() + m_pcEntropyCoder->getNumberOfWrittenBits());
  temp->setTotalBins(temp->getTotalBins() + xGoOnBins());
  xSetDefaultRdCost(temp);
  // Runs before the coder state is saved to slot 2, so that the saved state and the total cost
  // both include the delta QP.
  xFinishSplitQuantGroup(temp, node.depth, w, h);
  xRdCoder(w, h, 2)->load(m_pcRDGoOnSbacCoder);

  // Everything the caller needs is read here, because temp is handed to the comparison with best
  // and then initialised again below.
  result.cost = temp->getTotalCost();
  result.distortion = temp->getTotalDistortion();
  params.bits = temp->getTotalBits();
  if (recordHistory)
  {
    xRecordSplitHistory(temp, params.direction, w, h, temp, best);
  }
  // Has to come before the comparison, while best is still the result this trial competes with.
  params.equalDistortion = temp->getTotalDistortion() == best->getTotalDistortion();

  xApplySliceByteLimit(best);
  // The node's size: partition 0 of a split trial holds its first part's size.
  xKeepBestCandidate(best, temp, w, h);
  temp->initTrialCU(node.depth, params.qp, false, w, h, int(node.splitCode));
  // Clears the map and takes back the area that the parts added, so that the next trial of this
  // block starts as if nothing had been coded here.
  xMarkCodedMap(temp, w, h, 0);
  temp->getPic()->addCodedAreaInCTU(-int(w * h));
}

void TEncCu::xMarkCodedMap(const TComDataCU* cu, uint32_t width, uint32_t height, uint8_t fill)
{
  const uint32_t ctuSize = cu->getSlice()->getSPS()->getCTUSize();
  // The map is addressed in 4x4 units relative to the CTU. With 128-sample CTUs, a block at x =
  // 200 starts at 72 inside its CTU, which is column 18.
  cu->getPic()->setCodedMapRect(fill, (cu->getCUPelX() % ctuSize) / 4, (cu->getCUPelY() % ctuSize) / 4, width / 4,
                                height / 4);
}
