#pragma once
// Small rules of the parameter-set and slice-header syntax that the writer (TEncCavlc)
// and the parser (TDecCavlc) must apply identically.

#include <cstdint>

#include "CommonDef.h"

namespace hls
{
// Smallest k with 2^k >= n (0 for n <= 1): the width of an index among n choices.
inline uint32_t ceilLog2(uint32_t n)
{
  uint32_t k = 0;
  while (k < 32 && (uint64_t(1) << k) < n)
  {
    k++;
  }
  return k;
}

// log2 of a power of two (floor for other values; 0 for 0).
inline uint32_t floorLog2(uint32_t n)
{
  uint32_t k = 0;
  while (n > 1)
  {
    n >>= 1;
    k++;
  }
  return k;
}

// Units of the conformance and default display window offsets in luma samples
// (SubWidthC, SubHeightC).
inline int windowUnitX(ChromaFormat fmt)
{
  assert(fmt >= 0 && fmt < NUM_CHROMA_FORMAT);
  return (fmt == CHROMA_420 || fmt == CHROMA_422) ? 2 : 1;
}
inline int windowUnitY(ChromaFormat fmt)
{
  assert(fmt >= 0 && fmt < NUM_CHROMA_FORMAT);
  return fmt == CHROMA_420 ? 2 : 1;
}

// Start of the delta coding of an explicit scaling list without DC value.
static const int SCALING_LIST_START_VALUE = 8;

// The slice-header candidate count is coded against 7 with ATMVP and 5 without.
inline uint32_t mergeCandidateBase(bool atmvp) { return atmvp ? 7 : 5; }

// Stored-context table: a flagged context's window (5, 6 or 7) is coded minus 5;
// unflagged contexts keep the default window 4.
static const uint32_t STORED_CONTEXT_WINDOW_OFFSET = 5;
static const uint32_t STORED_CONTEXT_MAX_CODE = 2;

// delta_poc_msb_cycle_lt of the long-term entries of a slice header: entry c (in
// coding order) codes its MSB cycle minus the running cycle, except the first entry of
// each group (the SPS-listed ones, then the explicit ones), which codes the cycle
// itself. An explicit group whose first entry has no MSB restarts the running cycle.
class LongTermMsbCycle
{
public:
  explicit LongTermMsbCycle(int numLtrpInSPS) : m_numLtrpInSPS(numLtrpInSPS) {}
  bool isGroupStart(int c) const { return c == 0 || c == m_numLtrpInSPS; }
  // The value the entry codes (writer) for its cycle; records the cycle.
  int codedValue(int c, int cycle)
  {
    const int coded = isGroupStart(c) ? cycle : cycle - m_running;
    m_running = cycle;
    return coded;
  }
  // The cycle of an entry from its coded value (parser); records the cycle.
  int cycleOf(int c, uint32_t coded)
  {
    const int64_t cycle = int64_t(coded) + (isGroupStart(c) ? 0 : m_running);
    m_running = int(std::min<int64_t>(cycle, INT32_MAX));
    return m_running;
  }
  // An entry without MSB.
  void noMsb(int c)
  {
    if (c == m_numLtrpInSPS)
    {
      m_running = 0;
    }
  }

private:
  int m_numLtrpInSPS;
  int m_running = 0;
};
}  // namespace hls
