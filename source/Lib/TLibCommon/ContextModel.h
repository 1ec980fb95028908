#pragma once
// One CABAC context: a two-rate probability model shared by the encoder's coder and
// the decoder's engine. Both estimates are probabilities of a one-bin in 1/32768; the
// first adapts with the context's own window shift, the second with the fixed shift 8,
// and bins are coded with their mean.

#include <cstdint>

#include "ProbabilityTables.h"

// Contexts an entropy coder may hold in its array.
static const int MAX_NUM_CTX_MOD = 384;

class ContextModel
{
public:
  static const int SECOND_WINDOW_SHIFT = 8;
  static const uint8_t INIT_WINDOW_SHIFT = 4;

  ContextModel() : m_prob0(0), m_prob1(0), m_index(0), m_windowShift(INIT_WINDOW_SHIFT), m_usageCount(0) {}

  // Initialises both estimates from an 8-bit initialisation value at the QP (clipped
  // to 0..51); the window shift becomes 4 and the usage count 0.
  void init(int qp, int initValue);
  // The initialisation state (1..126) of an 8-bit initialisation value at a QP.
  static int initState(int qp, int initValue);

  // Probability of a one-bin used for coding, in 1/32768.
  uint32_t getProb() const { return (uint32_t(m_prob0) + m_prob1) >> 1; }
  // Row of the sub-range table, 0..511.
  uint32_t getRangeRow() const { return (uint32_t(m_prob0) + m_prob1) >> 7; }
  // Cost in 1/32768 bit of coding the bin with the current estimates.
  int32_t getBinCost(uint32_t bin) const
  {
    return FractionalBitTable[(bin << 8) + ((uint32_t(m_prob0) + m_prob1) >> 8)];
  }

  // Adapts both estimates toward the coded bin (any non-zero bin counts as 1): up by
  // (32768 - p) >> shift, or down by p >> shift. With a window shift of at least 1 the
  // estimates stay within 1..32767. Branch-free, as the bins of residual coding are
  // not predictable.
  void update(uint32_t bin)
  {
    const uint32_t up = 0u - uint32_t(bin != 0);
    const uint32_t p0 = m_prob0;
    const uint32_t p1 = m_prob1;
    m_prob0 = uint16_t(p0 + (((32768u - p0) >> m_windowShift) & up) - ((p0 >> m_windowShift) & ~up));
    m_prob1 = uint16_t(p1 + (((32768u - p1) >> SECOND_WINDOW_SHIFT) & up) - ((p1 >> SECOND_WINDOW_SHIFT) & ~up));
  }

  uint16_t getProb0() const { return m_prob0; }
  uint16_t getProb1() const { return m_prob1; }
  void setProbabilities(uint16_t prob0, uint16_t prob1)
  {
    m_prob0 = prob0;
    m_prob1 = prob1;
  }
  uint8_t getWindowShift() const { return m_windowShift; }
  void setWindowShift(uint8_t shift) { m_windowShift = shift; }

  int getIndex() const { return m_index; }
  void setIndex(int index) { m_index = int16_t(index); }

  // Non-zero once a coder has coded a bin with the context since its initialisation.
  int getUsageCount() const { return m_usageCount; }
  void markUsed() { m_usageCount = 1; }
  void resetUsageCount() { m_usageCount = 0; }

private:
  // Eight bytes, so that the copies of whole context sets between trial codings move
  // little memory.
  uint16_t m_prob0;       // first estimate, adapted with m_windowShift
  uint16_t m_prob1;       // second estimate, adapted with SECOND_WINDOW_SHIFT
  int16_t m_index;        // position in the owner's context array (below MAX_NUM_CTX_MOD)
  uint8_t m_windowShift;  // adaptation speed of m_prob0
  uint8_t m_usageCount;   // 0 after initialisation, 1 once used
};
