#pragma once
// The results of intra TU trials of the RD search. The passes of one CU over the
// secondary-transform index and the EMT flag, and the routes of the coding tree that reach
// the same block again, code many TUs whose inputs are all those of an earlier trial: the
// same residual, the same transform as actually applied, the same QP and lambda and the
// same residual-coding contexts at the start. Such a trial gives the same levels,
// reconstruction and distortion, so the search takes them from here instead of running the
// transform, quantisation, inverse transform, reconstruction filter and distortion again.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "TLibCommon/CabacContexts.h"
#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComTrQuant.h"

class TEncIntraTuCache
{
public:
  // Everything a trial's outcome depends on besides its residual and the contexts.
  struct Key
  {
    // The block: its picture (object and POC), CTU, z-order index in the CTU, and the
    // CU size in the tree being coded (the original block is the picture's at that place).
    const void* picture = nullptr;
    int poc = 0;
    uint32_t ctuRsAddr = 0;
    uint32_t zorderIdx = 0;
    int tree = 0;
    uint32_t cuWidth = 0;
    uint32_t cuHeight = 0;
    // The transform inputs of the component; the secondary index and direction are 0 when
    // the secondary transform does not take effect for the TU.
    TrQuantTuParams params;
    int qp = 0;             // QuantParams::Qp of the component
    double lambda = 0;      // the quantiser's working lambda
    int32_t clipLow = 0;    // reconstruction bounds of the component
    int32_t clipHigh = 0;
    bool rdoq = false;      // RDOQ (or RDOQTS for a transform-skip TU) in use
  };

  // What a trial left, width x height samples each (stride = width).
  struct Result
  {
    TCoeff* levels = nullptr;
    TCoeff* auxLevels = nullptr;
    Pel* residual = nullptr;  // the residual buffer at the end of the trial
    Pel* recon = nullptr;     // the filtered reconstruction (unused when stoppedEarly)
    Distortion distortion = 0;
    bool stoppedEarly = false;  // an EMT index kept for two or fewer significant levels
    int numSignificant = 0;     // significant levels counted up to 3
    uint8_t cbf = 0;
    uint8_t rdpcmMode = 0;
    bool inverted = false;  // levels were not all zero: the inverse path set the margins
    uint8_t zeroRows = 0;
    uint8_t zeroCols = 0;
  };

  TEncIntraTuCache() { std::fill(m_buckets, m_buckets + NUM_BUCKETS, -1); }
  TEncIntraTuCache(const TEncIntraTuCache&) = delete;
  TEncIntraTuCache& operator=(const TEncIntraTuCache&) = delete;

  // Room for entryCapacity trials of sampleCapacity samples in all; allocated once.
  void create(size_t sampleCapacity, int entryCapacity);
  void clear();

  // The stored result of a trial with this key, this residual (stride in samples) and these
  // contexts; nullptr when there is none.
  const Result* find(const Key& key, const Pel* residual, int residualStride, const CabacContexts& contexts);
  // A slot for the trial about to run: its key, residual and contexts are kept; the caller
  // fills the result and commits it. nullptr when the block does not fit. A slot not
  // committed is taken again by the next call.
  Result* reserve(const Key& key, const Pel* residual, int residualStride, const CabacContexts& contexts);
  void commit();

  uint64_t getHits() const { return m_hits; }
  uint64_t getStored() const { return m_stored; }

  // The contexts whose states the quantiser's rate tables are computed from (coded block
  // flags, root cbf and the three contexts after it, significance groups, significance,
  // last position, greater-than-one).
  static const int NUM_RESIDUAL_CONTEXTS = 256;

private:
  struct Entry
  {
    Key key;
    uint64_t keyHash = 0;
    int next = -1;            // older entry in the same bucket
    size_t sampleOffset = 0;  // residual key, residual, reconstruction (Pel), then levels
    ContextModel contexts[NUM_RESIDUAL_CONTEXTS];  // the residual contexts at the trial's start
    Result result;
  };
  static const int NUM_BUCKETS = 4096;

  static uint64_t hashOf(const Key& key);
  static bool sameKey(const Key& a, const Key& b);
  const ContextModel* residualContexts(const CabacContexts& contexts) const;

  std::vector<Entry> m_entries;
  std::vector<Pel> m_pels;         // 3 blocks per entry
  std::vector<TCoeff> m_levels;    // 2 blocks per entry
  size_t m_samplesUsed = 0;
  int m_numEntries = 0;
  int m_buckets[NUM_BUCKETS];
  int m_reserved = -1;  // the entry reserve() handed out, not yet committed
  uint32_t m_firstContext = 0;  // the residual contexts in the context numbering
  uint32_t m_numContexts = 0;
  uint64_t m_hits = 0;
  uint64_t m_stored = 0;
};
