// The choice among a CU's merge-complex (corner-motion) candidates: each constructed
// candidate is applied to the CU and its prediction measured; the lowest luma
// distortion wins, the lower index on ties. Rate is not weighed: every candidate costs
// the same flag and a three-bin index.

#include "TEncSearch.h"
#include "TLibCommon/TComDataCU.h"

static_assert(TEncSearch::MERGE_COMPLEX_MAX_CANDS == TComDataCU::MAX_COMPLEX_MERGE_CANDS,
              "the candidate set holds every constructed candidate");

void TEncSearch::evaluateMergeComplexCandidates(TComDataCU* cu, TComYuv* org, const MergeComplexCandidateSet& set,
                                                int& interDir, MergeComplexCandidateRecord& record,
                                                uint32_t& bestIndex, uint32_t& bestDistortion)
{
  const uint32_t width = cu->getWidth(0);
  const uint32_t height = cu->getHeight(0);
  bestDistortion = UINT32_MAX;
  assert(set.numCandidates >= 0 && set.numCandidates <= MERGE_COMPLEX_MAX_CANDS);
  cu->fillPartRectByte(1, cu->getMergeComplexFlag(), 0, width, height);

  // The template: the collected corner motions and, per candidate index, its corner
  // combination.
  MergeComplexCandidateRecord corners;
  std::copy(set.cornerMotion, set.cornerMotion + 2 * NUM_COMPLEX_MERGE_CORNERS, corners.cornerMotion);
  std::copy(set.candidates, set.candidates + set.numCandidates, corners.modelType);
  int distinct[NUM_COMPLEX_MERGE_TYPES][2];
  std::copy(&set.distinct[0][0], &set.distinct[0][0] + 2 * NUM_COMPLEX_MERGE_TYPES, &distinct[0][0]);

  for (int j = 0; j < set.numCandidates; j++)
  {
    MergeComplexCandidateRecord candidate = corners;
    uint8_t dir = 0;
    cu->deriveComplexMergeCandidate(set.candidates, j, set.cornerInterDir, dir, distinct, candidate.cornerMotion);
    cu->fillPartRectRecord(candidate, cu->getMergeComplexCandidates(), 0, width, height);
    cu->applyComplexMergeCandidate(dir, j);
    cu->fillPartRectByte(uint8_t(j), cu->getMergeComplexIndex(), 0, width, height);
    // The prediction walks the lists of the CU's inter direction.
    cu->setInterDirSubParts(dir, 0);
    Distortion distortion = 0;
    xPredictionCost(cu, org, distortion);
    if (distortion < bestDistortion)
    {
      bestDistortion = uint32_t(distortion);
      interDir = dir;
      record = candidate;
      bestIndex = uint32_t(j);
    }
  }
  cu->fillPartRectByte(0, cu->getMergeComplexFlag(), 0, width, height);
}
