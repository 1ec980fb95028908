// Bits of the motion data from the current CABAC context states: MVD components,
// candidates against a predictor, reference and MVP indices, inter direction and the
// affine flag. A bypass bin costs 32768 (one bit); a context-coded bin the cost the
// context bit-cost record holds for its value.

#include <climits>

#include "TEncSbac.h"
#include "TEncSearch.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComSlice.h"

namespace
{
const uint32_t BYPASS_BIN_BITS = 32768;
const int MV_RDCOST_CLASS_SLOT_START = 0;  // the writer state at the start of the block
const int MV_RDCOST_CLASS_SLOT_SEARCH = 6;  // the stored starting state of the search

// Floor of the base-2 logarithm: 8 gives 3, and so does 12. A side of 0 or 1 gives 0.
int log2Size(uint32_t side)
{
  int n = 0;
  while ((1u << (n + 1)) <= side)
  {
    n++;
  }
  return n;
}
}  // namespace

// Prices one component of a motion vector difference as the sum of a non-zero flag, a
// greater-than-one flag, an Exp-Golomb remainder and a sign. Both flags are context-coded; the
// remainder and the sign are bypass bins.
uint32_t TEncSearch::mvComponentBitCost(const TComDataCU* cu, uint32_t partIdx, int value) const
{
  // The low storage bits must be zero, or the shift below would drop part of the difference and
  // price a different vector.
  VEX_CHECK((value & ((1 << Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE) - 1)) == 0,
            "iCurVal == (iCurVal >> Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE << "
            "Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE)\n");
  int v = value >> Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE;  // quarter samples
  const int imvFlag = cu->getiMVFlag(partIdx);
  if (imvFlag != 0 && cu->getSlice()->getSPS()->getIMV())
  {
    // The coarser units replace the quarter-sample value. A stored difference of 64 is 16 quarter
    // samples, 4 whole samples or 1 four-sample step, so it gets cheaper as the unit grows.
    v = imvFlag == 2 ? value >> 6 : value >> 4;  // four samples, one sample
  }
  const ModeBitCosts& c = *m_contextBitCosts;
  uint32_t bits = uint32_t(c.mvdBits[0][v != 0 ? 1 : 0]);
  if (v == 0)
  {
    return bits;
  }
  const uint32_t a = uint32_t(v < 0 ? -v : v);
  bits += uint32_t(c.mvdBits[1][a >= 2 ? 1 : 0]);
  if (a < 2)
  {
    return bits + BYPASS_BIN_BITS;  // sign
  }
  // First-order Exp-Golomb code of a - 2: 2k bins.
  uint32_t k = 1;
  uint32_t m = a - 2;
  // Each pass removes one group of 2^k values. For a = 7, m starts at 5, drops to 3 with k = 2 and
  // stops since 3 < 4: 4 bins, plus the sign.
  while (m >= (1u << k))
  {
    m -= 1u << k;
    k++;
  }
  const uint32_t numBins = 2 * k;
  VEX_CHECK(numBins <= 32, "numBins <= 32\n");
  return bits + numBins * BYPASS_BIN_BITS + BYPASS_BIN_BITS;
}

uint32_t TEncSearch::mvBitCost(const TComPattern& pattern, int x, int y) const
{
  // Positions arrive in the precision of the current search stage and are scaled up to the
  // predictor's before subtracting. The multiplication keeps negative positions well defined where
  // a left shift might not.
  const int shift = m_pcRdCost->getSearchPrecisionShift();
  const MotionVector& pred = *pattern.getPredictor();
  const TComDataCU* cu = pattern.getCU();
  return mvComponentBitCost(cu, pattern.getPartIdx(), x * (1 << shift) - pred.getHor())
         + mvComponentBitCost(cu, pattern.getPartIdx(), y * (1 << shift) - pred.getVer());
}

uint32_t TEncSearch::refIdxBitCost(int refIdx, int numRefs) const
{
  if (numRefs < 2)
  {
    return 0;
  }
  const ModeBitCosts& c = *m_contextBitCosts;
  uint32_t bits = 0;
  // Truncated unary code: the last index needs no closing zero. With 4 references, index 2 is
  // 1,1,0 and index 3 is 1,1,1. The first two bins use contexts, later ones are bypass.
  const int numBins = std::min(refIdx + 1, numRefs - 1);
  for (int b = 0; b < numBins; b++)
  {
    const int bin = b < refIdx ? 1 : 0;
    bits += b < 2 ? uint32_t(c.refIdxBits[b][bin]) : BYPASS_BIN_BITS;
  }
  return bits;
}

// Entries 0 and 1 price the two single-list directions and entry 2 bi-prediction. A P slice has no
// direction to signal, so its entries are zero.
void TEncSearch::fillInterDirBits(bool isPSlice, uint32_t bits[3], const TComDataCU* cu, uint32_t partIdx) const
{
  if (isPSlice)
  {
    bits[0] = bits[1] = bits[2] = 0;
    return;
  }
  const int cw = log2Size(cu->getWidth(CHANNEL_TYPE_LUMA, partIdx)) - 2;
  const int ch = log2Size(cu->getHeight(CHANNEL_TYPE_LUMA, partIdx)) - 2;
  // Larger blocks get lower contexts: 128x128 gives 0, 64x64 gives 1, and 8x8 computes 4, which is
  // clipped to 3.
  const int ctx = Clip3(0, 3, 5 - ((cw + ch + 1) >> 1));
  VEX_CHECK(ctx < 4, "uiCtx < 4\n");
  const ModeBitCosts& c = *m_contextBitCosts;
  bits[2] = uint32_t(c.interDirBits[ctx][1]);
  bits[0] = uint32_t(c.interDirBits[ctx][0] + c.interDirBits[4][0]);
  bits[1] = uint32_t(c.interDirBits[ctx][0] + c.interDirBits[4][1]);
}

// The table is indexed by MVP index, then by the number of candidates. A lone candidate costs
// nothing, and INT_MAX marks combinations that cannot be signalled so that they lose a cost
// comparison.
void TEncSearch::buildMvpIdxBitTable()
{
  const uint32_t impossible = uint32_t(INT_MAX);
  m_auiMVPIdxCost[0][0] = m_auiMVPIdxCost[1][0] = impossible;
  m_auiMVPIdxCost[0][1] = 0;
  m_auiMVPIdxCost[1][1] = impossible;
  m_auiMVPIdxCost[0][2] = uint32_t(m_contextBitCosts->mvpIdxBits[0]);
  m_auiMVPIdxCost[1][2] = uint32_t(m_contextBitCosts->mvpIdxBits[1]);
}

uint32_t TEncSearch::affineFlagBitCost(const TComDataCU* cu, uint32_t partIdx, bool affine) const
{
  const uint32_t ctx = cu->deriveAffineFlagContext(partIdx);
  assert(ctx < 3);
  return uint32_t(m_contextBitCosts->affineFlagBits[ctx][affine ? 1 : 0]);
}

void TEncSearch::storeBestCoderState(const TComDataCU* cu)
{
  const int w = log2Size(cu->getWidth(CHANNEL_TYPE_LUMA, 0)) - 2;
  const int h = log2Size(cu->getHeight(CHANNEL_TYPE_LUMA, 0)) - 2;
  m_ppppcRDSbacCoder[w][h][MV_RDCOST_CLASS_SLOT_START]->store(m_ppppcRDSbacCoder[w][h][MV_RDCOST_CLASS_SLOT_SEARCH]);
}

void TEncSearch::loadStoredCoderState(const TComDataCU* cu)
{
  const int w = log2Size(cu->getWidth(CHANNEL_TYPE_LUMA, 0)) - 2;
  const int h = log2Size(cu->getHeight(CHANNEL_TYPE_LUMA, 0)) - 2;
  m_pcRDGoOnSbacCoder->load(m_ppppcRDSbacCoder[w][h][MV_RDCOST_CLASS_SLOT_SEARCH]);
}

// The order matters: the starting state is copied to the search slot, loaded into the working
// coder, and turned into bit costs. The MVP table comes last because it reads those costs.
void TEncSearch::prepareMotionRate(const TComDataCU* cu)
{
  storeBestCoderState(cu);
  loadStoredCoderState(cu);
  m_pcRDGoOnSbacCoder->fillContextBitCosts(m_contextBitCosts);
  buildMvpIdxBitTable();
}

// Copies just the filled entries; those in dst at or beyond iN keep their old contents and must
// not be read.
void TEncSearch::copyAmvpList(const MvpCandidateList& src, MvpCandidateList& dst)
{
  assert(src.iN >= 0 && src.iN <= MVP_CANDIDATE_CAPACITY);
  dst.iN = src.iN;
  for (int i = 0; i < src.iN; i++)
  {
    dst.m_acMvCand[i] = src.m_acMvCand[i];
  }
}
