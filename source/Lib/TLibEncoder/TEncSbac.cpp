// The CABAC writer's contexts, slice set-up, state copies and bit-cost records.

#include "TEncSbac.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "TEncBinCoderCABACCounter.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComStats.h"

// Prepares the CABAC writer for a slice, copies its state between instances and turns its context
// probabilities into bit-cost records. A bin coder has to be given through init before a call that
// forwards bins, and a bitstream through setOutputBitstream before resetBitCount.
// initSliceContexts then loads the init tables, clears the Rice counters and starts the coder,
// while load and store move that state between writers. The record functions read the contexts and
// counters as they stand, so their costs hold for the moment of the call.
TEncSbac::TEncSbac()
  : m_pcBitIf(nullptr)
  , m_pcBinIf(nullptr)
  , m_pcCounter(nullptr)
  , m_iAlfCtrl(0)
  , m_iAlfCtrlDepth(0)
  , m_pAuxPointer(nullptr)
{
  std::fill_n(m_golombRiceAdaptationStatistics, NUM_GOLOMB_RICE_STATISTICS, 0u);
}

TEncSbac::~TEncSbac() {}

void TEncSbac::init(TEncBinIf* p)
{
  m_pcBinIf = p;
  // The cast yields null for a bin coder that is not a counter and for a null p, so uninit clears
  // both pointers at once.
  m_pcCounter = dynamic_cast<TEncBinCABACCounter*>(p);
}

// ---- slice, output and bit count ----

void TEncSbac::initSliceContexts(TComSlice* pcSlice)
{
  int initType = pcSlice->getSliceType();
  const int qp = pcSlice->getSliceQp();
  const SliceType chosen = pcSlice->getEncCABACTableIdx();
  // The swap exchanges the B and P rows when the PPS permits it. A P slice whose table index is
  // B_SLICE starts from the B row, while an index of I_SLICE leaves the slice's own type in place.
  if (initType != I_SLICE && (chosen == B_SLICE || chosen == P_SLICE) && pcSlice->getPPS()->getCabacInitPresentFlag())
  {
    initType = chosen;
  }
  m_contexts.initFromTables(initType, qp);
  std::fill_n(m_golombRiceAdaptationStatistics, NUM_GOLOMB_RICE_STATISTICS, 0u);
  m_pcBinIf->startCoding();
  // Window shifts follow the slice's own type even where the init row was swapped.
  loadContextWindowSizes(pcSlice->getSliceType(), pcSlice->getStatsEntryIdx(), pcSlice->getStats());
}

SliceType TEncSbac::chooseCabacInitTable(TComSlice* pcSlice)
{
  if (pcSlice->getSliceType() == I_SLICE)
  {
    return I_SLICE;
  }
  const int qp = pcSlice->getSliceQp();
  const uint32_t costB = m_contexts.estimateInitTableCost(B_SLICE, qp);
  const uint32_t costP = m_contexts.estimateInitTableCost(P_SLICE, qp);
  // A tie goes to the B row, in P slices too: costs of 100 and 100 return B_SLICE, 100 for B and
  // 99 for P return P_SLICE.
  return costP < costB ? P_SLICE : B_SLICE;
}

void TEncSbac::setOutputBitstream(TComBitIf* p)
{
  // Kept here as well as in the bin coder because resetBitCount clears the count of both.
  m_pcBitIf = p;
  m_pcBinIf->attachBitstream(p);
}

void TEncSbac::resetBitCount()
{
  m_pcBinIf->resetBitCounters();
  m_pcBitIf->resetCount();
}

uint32_t TEncSbac::getWrittenBitCount() { return m_pcBinIf->getWrittenBitCount(); }

void TEncSbac::codeTerminatingBin(uint32_t uiBin) { m_pcBinIf->codeTerminatingBin(uiBin); }

void TEncSbac::finishSliceData() { m_pcBinIf->finishCoding(); }

// ---- header operations belong to the CAVLC writer ----

void TEncSbac::codeVpsSyntax(const TComVPS*) { assert(0); }
// As with the other header operations, the body is empty when NDEBUG removes the assert, so the
// call then writes nothing.
void TEncSbac::codeSpsSyntax(const TComSPS*) { assert(0); }
void TEncSbac::codePpsSyntax(const TComPPS*) { assert(0); }
void TEncSbac::codeSliceHeaderSyntax(TComSlice*) { assert(0); }
void TEncSbac::codeEntryPointOffsets(TComSlice*) { assert(0); }
void TEncSbac::codeStoredContextTable(TComSlice*, TComStats*) { assert(0); }

// ---- writer-state copies ----

void TEncSbac::load(const TEncSbac* pSrc)
{
  m_pcBinIf->copyCoderState(pSrc->m_pcBinIf);
  loadContexts(pSrc);
}

// Defined through load so that both directions copy the same set of state.
void TEncSbac::store(TEncSbac* pDest) const { pDest->load(this); }

void TEncSbac::loadContexts(const TEncSbac* pSrc)
{
  m_contexts.copyFrom(pSrc->m_contexts);
  // The Rice counters adapt along with the contexts, so a restored writer needs both to binarise
  // and price coefficients as the source would.
  std::copy_n(pSrc->m_golombRiceAdaptationStatistics, NUM_GOLOMB_RICE_STATISTICS, m_golombRiceAdaptationStatistics);
}

void TEncSbac::loadIntraDirModeLuma(const TEncSbac* pSrc)
{
  m_pcBinIf->copyCoderState(pSrc->m_pcBinIf);
  // Other context sets and the Rice counters keep this writer's values, so this replaces load just
  // where the trial touches no other contexts.
  m_contexts.copySetFrom(CTX_LUMA_INTRA_MODE, pSrc->m_contexts);
}

// ---- stored states ----

void TEncSbac::storeContextStatesForQp(TComStats* pcStats, int sliceType, int entry, int mode, int recordIdx)
{
  // Mode 0 saves this writer's probabilities and leaves its contexts alone; the other modes go the
  // opposite way.
  if (mode == 0)
  {
    assert(entry >= 0 && entry < NUM_STATS_QP_SLOTS);
    m_contexts.storeProbabilities(pcStats->getStoredProbabilities(sliceType, entry));
    return;
  }
  // The test looks at record recordIdx, whereas the load below reads entry. An entry of -1 ends
  // the test before the store is consulted.
  if (entry != -1 && pcStats->getSlot(sliceType, recordIdx).state != 0)
  {
    m_contexts.loadProbabilities(pcStats->getStoredProbabilities(sliceType, entry));
  }
}

void TEncSbac::loadContextWindowSizes(int sliceType, int entry, const TComStats* pcStats)
{
  // This return precedes the assert because a caller without stored windows may pass a null
  // pcStats.
  if (entry == -1)
  {
    return;
  }
  assert(pcStats != nullptr);
  m_contexts.loadWindowShifts(pcStats->getWindowSizes(sliceType, entry));
}

// ---- bit-cost records ----

namespace
{
inline int32_t binCost(const ContextModel& ctx, uint32_t bin) { return ctx.getBinCost(bin); }

void fillPair(int32_t* pair, const ContextModel& ctx)
{
  pair[0] = binCost(ctx, 0);
  pair[1] = binCost(ctx, 1);
}

// Prefix costs of one axis of the last position: entry j the cost of prefix j (j ones,
// then the terminating zero), entry G the cost of the longest prefix (no terminating bin).
void fillLastPositionBits(int32_t* entries, const ContextModel* ctx, uint32_t size, bool isChroma)
{
  static const uint32_t lumaOffsets[] = { 0, 3, 6, 10, 15, 21 };
  // For luma size 16, log2Size 4 gives offset 6 and shift 1, so prefix bins 0 and 1 share context
  // 6 and bins 2 and 3 share context 7. The offset table covers sizes 4 to 128.
  const int log2Size = g_aucConvertToBit[size] + 2;
  const uint32_t groupCount = CoefficientGroupTables.groupIndex[size - 1];
  const uint32_t offset = isChroma ? 0 : lumaOffsets[log2Size - 2];
  // Chroma starts at offset 0 and widens its sharing with the size: shift 0 for 4, 1 for 8 and 2
  // from 16 upwards.
  const uint32_t shift = isChroma ? std::min(2u, size >> 3) : uint32_t((log2Size + 1) >> 2);
  int32_t onesSoFar = 0;
  for (uint32_t j = 0; j < groupCount; j++)
  {
    const ContextModel& c = ctx[offset + (j >> shift)];
    // Entry 2, for example, is the cost of a one in bins 0 and 1 plus that of a zero in bin 2.
    entries[j] = onesSoFar + binCost(c, 0);
    onesSoFar += binCost(c, 1);
  }
  entries[groupCount] = onesSoFar;
}
}  // namespace

void TEncSbac::storeContextStates(CoeffBitEstimates* pcEstimates, uint32_t width, uint32_t height, ChannelType chType,
                                  COEFF_SCAN_TYPE scanType)
{
  CoeffBitEstimates& e = *pcEstimates;
  for (int i = 0; i < NUM_CBF_BIT_CONTEXTS; i++)
  {
    fillPair(e.cbfBits[i], m_contexts.get(CTX_CBF, uint32_t(i)));
  }
  // The root cbf and the three contexts after it.
  for (int i = 0; i < NUM_ROOT_CBF_BIT_CONTEXTS; i++)
  {
    // Addressed by absolute position because the run goes past the end of the root cbf set, which
    // ties this record to the order of the sets.
    fillPair(e.rootCbfBits[i], m_contexts.at(CabacContextSetFirst[CTX_ROOT_CBF] + uint32_t(i)));
  }
  for (int i = 0; i < NUM_SIG_GROUP_BIT_CONTEXTS; i++)
  {
    fillPair(e.sigGroupBits[i], m_contexts.get(CTX_SIG_GROUP, chType, uint32_t(i)));
  }

  const int log2Width = g_aucConvertToBit[width] + 2;
  const int log2Height = g_aucConvertToBit[height] + 2;
  if (chType == CHANNEL_TYPE_LUMA)
  {
    // The size class is the rounded-down mean of both log2 sizes less 2, capped at 2: 4x4 gives
    // offset 0, 8x16 gives 18 and 32x32 gives 36. Entries of the other classes keep their old
    // contents.
    const int s = (log2Width - 2 + log2Height - 2) >> 1;
    const uint32_t offset = 18 * uint32_t(std::min(2, std::max(0, s)));
    for (uint32_t i = offset; i < offset + 18; i++)
    {
      fillPair(e.sigBits[i], m_contexts.get(CTX_SIG, i));
    }
  }
  else
  {
    for (uint32_t i = 0; i < 12; i++)
    {
      // Chroma contexts follow the 3 * 18 luma ones but are stored from entry 0, so they overwrite
      // costs of the first luma class.
      fillPair(e.sigBits[i], m_contexts.get(CTX_SIG, 54 + i));
    }
  }

  const bool isChroma = chType != CHANNEL_TYPE_LUMA;
  const bool vertical = scanType == SCAN_VER;
  const ContextModel* lastX = &m_contexts.get(CTX_LAST_X, chType, 0);
  const ContextModel* lastY = &m_contexts.get(CTX_LAST_Y, chType, 0);
  // The vertical scan codes the positions transposed: X contexts with the height.
  fillLastPositionBits(e.lastXBits[chType], lastX, vertical ? height : width, isChroma);
  fillLastPositionBits(e.lastYBits[chType], lastY, vertical ? width : height, isChroma);

  // Chroma contexts 16 to 21 land in entries 0 to 5, so a reader of the record must index them
  // from 0.
  const uint32_t greaterFirst = isChroma ? 16 : 0;
  const uint32_t greaterCount = isChroma ? 6 : 16;
  for (uint32_t i = 0; i < greaterCount; i++)
  {
    fillPair(e.greaterBits[i], m_contexts.get(CTX_GREATER1, greaterFirst + i));
  }
  for (int i = 0; i < NUM_RICE_STATISTICS_SETS; i++)
  {
    e.riceStatistics[i] = int32_t(m_golombRiceAdaptationStatistics[i]);
  }
}

void TEncSbac::fillContextBitCosts(ModeBitCosts* pcCosts)
{
  ModeBitCosts& c = *pcCosts;
  for (uint32_t i = 0; i < 2; i++)
  {
    fillPair(c.mvdBits[i], m_contexts.get(CTX_MVD, i));
    fillPair(c.refIdxBits[i], m_contexts.get(CTX_REF_IDX, i));
  }
  fillPair(c.mvpIdxBits, m_contexts.get(CTX_MVP_IDX, 0));
  fillPair(c.mergeFlagBits, m_contexts.get(CTX_MERGE_FLAG, 0));
  for (uint32_t i = 0; i < 5; i++)
  {
    // Five entries match the contexts the syntax uses: codeMergeIndex caps its context at 4, and
    // codeInterDirection takes 0 to 3 by block size and 4 for the list choice.
    fillPair(c.mergeIdxBits[i], m_contexts.get(CTX_MERGE_IDX, i));
    fillPair(c.interDirBits[i], m_contexts.get(CTX_INTER_DIR, i));
  }
  for (uint32_t i = 0; i < 3; i++)
  {
    fillPair(c.frucFlagBits[i], m_contexts.get(CTX_FRUC_FLAG, i));
    fillPair(c.frucBilateralBits[i], m_contexts.get(CTX_FRUC_BILATERAL, i));
    fillPair(c.affineFlagBits[i], m_contexts.get(CTX_AFFINE_FLAG, i));
  }
  // Repeats the costs of the merge flag and of the first two merge index contexts side by side in
  // one array.
  fillPair(c.mergeFlagAndIdxBits[0], m_contexts.get(CTX_MERGE_FLAG, 0));
  fillPair(c.mergeFlagAndIdxBits[1], m_contexts.get(CTX_MERGE_IDX, 0));
  fillPair(c.mergeFlagAndIdxBits[2], m_contexts.get(CTX_MERGE_IDX, 1));
}
