// The CABAC parser's contexts, slice set-up, stored states, binarisation readers and
// plain bins.

#include "TDecSbac.h"

#include <algorithm>
#include <cassert>

#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComStats.h"

TDecSbac::TDecSbac()
  : m_pAuxPointer(nullptr)
  , m_pcBitstream(nullptr)
  , m_pcTDecBinIf(nullptr)
  , m_decodingError(nullptr)
{
  std::fill_n(m_golombRiceAdaptationStatistics, NUM_GOLOMB_RICE_STATISTICS, 0u);
}

TDecSbac::~TDecSbac() {}

void TDecSbac::initSliceContexts(TComSlice* pcSlice)
{
  const SliceType sliceType = pcSlice->getSliceType();
  int initType = sliceType;
  if (pcSlice->getPPS()->getCabacInitPresentFlag() && pcSlice->getCabacInitFlag())
  {
    assert(sliceType != I_SLICE);
    initType = sliceType == B_SLICE ? P_SLICE : B_SLICE;
  }
  m_contexts.initFromTables(initType, pcSlice->getSliceQp());
  std::fill_n(m_golombRiceAdaptationStatistics, NUM_GOLOMB_RICE_STATISTICS, 0u);
  // Starts the arithmetic decoder on the current substream, so setInputBitstream must have been
  // called first.
  m_pcTDecBinIf->startDecoding();
  // Window shifts follow the slice's own type even where the init row was swapped.
  loadStoredContextStates(sliceType, pcSlice->getStatsEntryIdx(), pcSlice->getStats());
}

void TDecSbac::setInputBitstream(TComInputBitstream* p)
{
  m_pcBitstream = p;
  m_pcTDecBinIf->attachBitstream(p);
}

// Leaves the bitstream, the bin decoder and any pending decoding error of this parser alone.
void TDecSbac::copyContextsFrom(const TDecSbac* pSrc)
{
  m_contexts.copyFrom(pSrc->m_contexts);
  std::copy_n(pSrc->m_golombRiceAdaptationStatistics, NUM_GOLOMB_RICE_STATISTICS, m_golombRiceAdaptationStatistics);
}

void TDecSbac::saveStoredContextStates(TComStats* pcStats, int sliceType, int e, bool restore, int q)
{
  if (!restore)
  {
    assert(e >= 0 && e < NUM_STATS_QP_SLOTS);
    m_contexts.storeProbabilities(pcStats->getStoredProbabilities(sliceType, e));
    return;
  }
  // Slot q decides whether anything is loaded, while e names the entry that is read. If either
  // check fails, the contexts keep their present state.
  if (e != -1 && pcStats->getSlot(sliceType, q).inUse)
  {
    m_contexts.loadProbabilities(pcStats->getStoredProbabilities(sliceType, e));
  }
}

void TDecSbac::loadStoredContextStates(int sliceType, int tableIdx, const TComStats* pcStats)
{
  if (tableIdx == -1)
  {
    return;
  }
  assert(pcStats != nullptr);
  m_contexts.loadWindowShifts(pcStats->getWindowSizes(sliceType, tableIdx));
}

// ---- binarisation readers ----

void TDecSbac::parseTruncatedBinary(uint32_t& ruiSymbol, uint32_t uiNumSymbols)
{
  assert(uiNumSymbols >= 2);
  uint32_t n = 0;
  while ((2u << n) <= uiNumSymbols)
  {
    n++;
  }
  // n is the floor of log2 of the symbol count, and the first b values take n bins, the others n +
  // 1. For 5 symbols, n = 2 and b = 3: bins 10 give 2, while 11 followed by 1 gives 7 - 3 = 4. For
  // a power of two, the extra bin is never read.
  const uint32_t b = (2u << n) - uiNumSymbols;
  uint32_t v = 0;
  m_pcTDecBinIf->decodeBypassBins(v, int(n));
  if (v >= b)
  {
    uint32_t extra = 0;
    m_pcTDecBinIf->decodeBypassBin(extra);
    v = ((v << 1) | extra) - b;
  }
  ruiSymbol = v;
}

// Each 1 in the prefix adds 2^k and raises k, then k suffix bins follow the closing 0. With order
// 1, the prefix 110 adds 2 + 4 and leaves k = 3, so the suffix 101 gives 6 + 5 = 11.
void TDecSbac::parseExpGolombBypass(uint32_t& ruiSymbol, uint32_t uiCount, const char* overflowMessage)
{
  uint32_t symbol = 0;
  uint32_t bit = 1;
  uint32_t k = uiCount;
  while (bit)
  {
    m_pcTDecBinIf->decodeBypassBin(bit);
    if (bit)
    {
      // Keeps k at 31 or less, so the prefix sum stays below 2^31 and a 31-bin suffix cannot
      // overflow 32 bits.
      if (k >= 31)
      {
        // Longer than the writer's 32-bin code: the value cannot be represented.
        setDecodingError(overflowMessage);
        // The suffix is left unread, so the bins that follow no longer line up with the syntax and
        // only the error is meaningful.
        ruiSymbol = 0;
        return;
      }
      symbol += 1u << k;
      k++;
    }
  }
  if (k)
  {
    uint32_t suffix = 0;
    m_pcTDecBinIf->decodeBypassBins(suffix, int(k));
    symbol += suffix;
  }
  ruiSymbol = symbol;
}

void TDecSbac::parseTruncatedUnaryContexts(uint32_t& ruiSymbol, ContextModel* pcBase, int iOffset,
                                           uint32_t uiMaxSymbol)
{
  ruiSymbol = 0;
  if (uiMaxSymbol == 0)
  {
    return;
  }
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, pcBase[0]);
  while (bin && ruiSymbol < uiMaxSymbol)
  {
    ruiSymbol++;
    // The maximum has no closing 0. With a maximum of 3, bins 110 give 2 and 111 give 3, and one
    // more read would take a bin of the next element.
    if (ruiSymbol == uiMaxSymbol)
    {
      break;
    }
    m_pcTDecBinIf->decodeContextBin(bin, pcBase[iOffset]);
  }
}

// ---- plain bins ----

uint32_t TDecSbac::parseContextFlag()
{
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_CONTEXT_FLAG, 0));
  return bin;
}

uint32_t TDecSbac::parseBypassBin()
{
  // Bypass bins are decoded at equal probability and adapt no context.
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeBypassBin(bin);
  return bin;
}

uint32_t TDecSbac::parseBypassBinAlt() { return parseBypassBin(); }

uint32_t TDecSbac::parseTwoBypassBits()
{
  uint32_t bins = 0;
  m_pcTDecBinIf->decodeBypassBins(bins, 2);
  return bins;
}
