#pragma once
// Context states kept across pictures: a later slice of the same slice type and QP
// may start from the probabilities that an earlier slice reached and signal
// per-context adaptation window sizes. Each slice type has NUM_STATS_QP_SLOTS slots;
// a slot is bound to one QP when first used (it is not indexed by the QP) and is
// never unbound.

#include "CommonDef.h"
#include "ContextModel.h"

struct TComStatsSlot
{
  int32_t qp = 0;
  uint8_t inUse = 0;
  uint8_t isNew = 0;  // bound for the picture being coded
  int32_t state = -1; // stored probabilities are loaded only while non-zero
};

class TComStats
{
public:
  // Number of slice types that keep stored probabilities (B and P).
  static constexpr int NUM_STORED_SLICE_TYPES = 2;
  static constexpr uint8_t DEFAULT_WINDOW_SIZE = 4;

  TComStats();
  virtual ~TComStats();
  TComStats(const TComStats&) = delete;
  TComStats& operator=(const TComStats&) = delete;

  TComStatsSlot& getSlot(int sliceType, int slot)
  {
    assert(sliceType < NUMBER_OF_SLICE_TYPES && slot < NUM_STATS_QP_SLOTS);
    return m_slots[sliceType][slot];
  }
  const TComStatsSlot& getSlot(int sliceType, int slot) const
  {
    assert(sliceType < NUMBER_OF_SLICE_TYPES && slot < NUM_STATS_QP_SLOTS);
    return m_slots[sliceType][slot];
  }

  // Whether the window size of each context of the slot is signalled.
  uint8_t* getWindowSignalFlags(int sliceType, int slot) { return m_windowSignalFlags[sliceType][slot]; }
  const uint8_t* getWindowSignalFlags(int sliceType, int slot) const { return m_windowSignalFlags[sliceType][slot]; }
  uint8_t* getWindowSizes(int sliceType, int slot) { return m_windowSizes[sliceType][slot]; }
  const uint8_t* getWindowSizes(int sliceType, int slot) const { return m_windowSizes[sliceType][slot]; }
  // Context count recorded when the slot's window data was derived (0 when none is flagged).
  int32_t getNumSignalledContexts(int sliceType, int slot) const { return m_numSignalledContexts[sliceType][slot]; }
  void setNumSignalledContexts(int sliceType, int slot, int32_t n) { m_numSignalledContexts[sliceType][slot] = n; }

  // Stored probability of each context (row ctx holds one value), B and P slices only.
  uint16_t** getStoredProbabilities(int sliceType, int slot)
  {
    assert(sliceType < NUM_STORED_SLICE_TYPES && slot < NUM_STATS_QP_SLOTS);
    return m_storedProbabilities[sliceType][slot];
  }

  int32_t getLastIrapPoc() const { return m_lastIrapPoc; }
  void setLastIrapPoc(int32_t poc) { m_lastIrapPoc = poc; }
  // Set once the B and P states stored before the last random-access picture have
  // been reset by the first slice after it; cleared at every random-access picture.
  bool getPostIrapResetDone() const { return m_postIrapResetDone; }
  void setPostIrapResetDone(bool b) { m_postIrapResetDone = b; }

private:
  uint8_t m_windowSignalFlags[NUMBER_OF_SLICE_TYPES][NUM_STATS_QP_SLOTS][MAX_NUM_CTX_MOD];
  int32_t m_numSignalledContexts[NUMBER_OF_SLICE_TYPES][NUM_STATS_QP_SLOTS];
  uint8_t m_windowSizes[NUMBER_OF_SLICE_TYPES][NUM_STATS_QP_SLOTS][MAX_NUM_CTX_MOD];
  TComStatsSlot m_slots[NUMBER_OF_SLICE_TYPES][NUM_STATS_QP_SLOTS];
  uint16_t** m_storedProbabilities[NUM_STORED_SLICE_TYPES][NUM_STATS_QP_SLOTS];
  int32_t m_lastIrapPoc;
  bool m_postIrapResetDone;
};
