/*
 * Keeps trial results in two flat sample arrays and an entry table, reached through hash buckets
 * that chain entries by index. A caller first asks find; on a miss it calls reserve, fills the
 * returned result and calls commit, which alone makes the entry visible to find. Committed entries
 * are not dropped singly: when space runs out, reserve clears the whole store. Pointers into the
 * store therefore hold only until a later reserve clears and overwrites it, or create is called.
 */
#include "TEncIntraTuCache.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace
{
// The residual-coding sets lie together in the context numbering, from the coded block
// flags to the greater-than-one flags.
const CabacContextSetId FIRST_RESIDUAL_SET = CTX_CBF;
// find compares only the contexts from the first to the last of these sets, so a set that affects
// a trial must be numbered within the range.
const CabacContextSetId LAST_RESIDUAL_SET = CTX_GREATER1;

void copyRows(const Pel* src, int srcStride, Pel* dst, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    // Rows are packed without the gaps of the source, so the stored stride is the block width.
    std::memcpy(dst + size_t(y) * width, src + size_t(y) * srcStride, sizeof(Pel) * size_t(width));
  }
}

bool sameRows(const Pel* stored, const Pel* src, int srcStride, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    if (std::memcmp(stored + size_t(y) * width, src + size_t(y) * srcStride, sizeof(Pel) * size_t(width)) != 0)
    {
      return false;
    }
  }
  return true;
}

// Every input field of the transform and quantisation of an intra TU; the fields the
// forward path writes (coded block flag, zero margins, the DPCM mode of an intra TU, which
// follows from its direction) are outputs.
bool sameTransformInputs(const TrQuantTuParams& a, const TrQuantTuParams& b)
{
  return a.compID == b.compID && a.width == b.width && a.height == b.height && a.bitDepth == b.bitDepth &&
         a.extendedPrecision == b.extendedPrecision && a.isIntra == b.isIntra && a.isISlice == b.isISlice &&
         a.transquantBypass == b.transquantBypass && a.transformSkip == b.transformSkip &&
         a.rotationEnabled == b.rotationEnabled && a.implicitRdpcmEnabled == b.implicitRdpcmEnabled &&
         a.explicitRdpcmEnabled == b.explicitRdpcmEnabled && a.intraDir == b.intraDir &&
         a.signDataHiding == b.signDataHiding && a.transformIndex == b.transformIndex && a.ctuSize == b.ctuSize &&
         a.scan == b.scan && a.scanType == b.scanType && a.persistentRiceAdaptation == b.persistentRiceAdaptation &&
         a.secondaryTransformIdx == b.secondaryTransformIdx &&
         a.secondaryTransformDir == b.secondaryTransformDir &&
         a.bilateralFilterEnabled == b.bilateralFilterEnabled && a.lumaQp == b.lumaQp &&
         a.prediction == b.prediction && a.predictionStride == b.predictionStride;
}
}  // namespace

void TEncIntraTuCache::create(size_t sampleCapacity, int entryCapacity)
{
  // Buckets and count are reset before the table is replaced; otherwise the clear below would walk
  // the old count over new and possibly fewer entries.
  std::fill(m_buckets, m_buckets + NUM_BUCKETS, -1);
  m_numEntries = 0;
  m_entries.assign(size_t(entryCapacity), Entry());
  m_pels.assign(3 * sampleCapacity, 0);
  m_levels.assign(2 * sampleCapacity, 0);
  m_firstContext = CabacContextSetFirst[FIRST_RESIDUAL_SET];
  // The count runs to the end of the last set: if the first set began at 40 and the last at 200
  // with 2 x 12 contexts, it would be 200 + 24 - 40 = 184.
  m_numContexts = CabacContextSetFirst[LAST_RESIDUAL_SET] +
                  CabacContextSetTable[LAST_RESIDUAL_SET].rows * CabacContextSetTable[LAST_RESIDUAL_SET].columns -
                  m_firstContext;
  assert(m_numContexts <= uint32_t(NUM_RESIDUAL_CONTEXTS) && "the residual contexts fit an entry");
  clear();
}

void TEncIntraTuCache::clear()
{
  // Only the buckets of committed entries are in use (a store holds few of them).
  for (int i = 0; i < m_numEntries; i++)
  {
    m_buckets[m_entries[size_t(i)].keyHash % uint64_t(NUM_BUCKETS)] = -1;
  }
  m_numEntries = 0;
  m_samplesUsed = 0;
  m_reserved = -1;
}

uint64_t TEncIntraTuCache::hashOf(const Key& key)
{
  // The block, the component and the transform choice: an entry's bucket holds few others.
  const TrQuantTuParams& p = key.params;
  // Each value hashed here is also compared by sameKey, so equal keys share a hash and a bucket; a
  // field hashed but not compared would make matching trials miss each other. Lambda, the clipping
  // bounds and the TU size are left out, and sameKey alone tells them apart.
  const uint64_t values[] = { uint64_t(uint32_t(key.poc)), key.ctuRsAddr, key.zorderIdx, key.cuWidth, key.cuHeight,
                              uint64_t(key.tree), uint64_t(p.compID), uint64_t(p.intraDir), uint64_t(p.transformIndex),
                              uint64_t(p.transformSkip), uint64_t(p.secondaryTransformIdx),
                              uint64_t(p.secondaryTransformDir), uint64_t(uint32_t(key.qp)) };
  uint64_t h = 0x243f6a8885a308d3ull;
  for (uint64_t v : values)
  {
    h = (h ^ v) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  return h * 0xff51afd7ed558ccdull;
}

bool TEncIntraTuCache::sameKey(const Key& a, const Key& b)
{
  // Lambda is compared exactly, so the slightest difference is a miss.
  return a.picture == b.picture && a.poc == b.poc && a.ctuRsAddr == b.ctuRsAddr && a.zorderIdx == b.zorderIdx &&
         a.tree == b.tree && a.cuWidth == b.cuWidth && a.cuHeight == b.cuHeight && a.qp == b.qp &&
         a.lambda == b.lambda && a.clipLow == b.clipLow && a.clipHigh == b.clipHigh && a.rdoq == b.rdoq &&
         sameTransformInputs(a.params, b.params);
}

const ContextModel* TEncIntraTuCache::residualContexts(const CabacContexts& contexts) const
{
  return &contexts.at(m_firstContext);
}

const TEncIntraTuCache::Result* TEncIntraTuCache::find(const Key& key, const Pel* residual, int residualStride,
                                                       const CabacContexts& contexts)
{
  const uint64_t keyHash = hashOf(key);
  const ContextModel* state = residualContexts(contexts);
  for (int i = m_buckets[keyHash % uint64_t(NUM_BUCKETS)]; i >= 0; i = m_entries[size_t(i)].next)
  {
    const Entry& e = m_entries[size_t(i)];
    // The cheap hash test comes first. sameKey must precede sameRows, because the stored rows are
    // packed to the stored block's width: only equal sizes keep the comparison inside that block.
    if (e.keyHash != keyHash || !sameKey(e.key, key) ||
        !sameRows(&m_pels[e.sampleOffset], residual, residualStride, key.params.width, key.params.height))
    {
      continue;
    }
    // Copies of one state are byte for byte the same (the coders copy contexts whole).
    if (std::memcmp(state, e.contexts, sizeof(ContextModel) * m_numContexts) == 0)
    {
      m_hits++;
      return &e.result;
    }
  }
  return nullptr;
}

TEncIntraTuCache::Result* TEncIntraTuCache::reserve(const Key& key, const Pel* residual, int residualStride,
                                                    const CabacContexts& contexts)
{
  const size_t n = size_t(key.params.width) * size_t(key.params.height);
  const size_t capacity = m_levels.size() / 2;
  // An oversized block returns before the clear below, so it costs no stored results. A store that
  // was never created has no entries and also ends here.
  if (n > capacity || m_entries.empty())
  {
    return nullptr;
  }
  if (m_samplesUsed + n > capacity || m_numEntries == int(m_entries.size()))
  {
    // Full: the oldest results are the least likely to be met again; start afresh.
    clear();
  }
  m_reserved = m_numEntries;
  Entry& e = m_entries[size_t(m_reserved)];
  e.key = key;
  e.keyHash = hashOf(key);
  e.sampleOffset = m_samplesUsed;
  std::memcpy(static_cast<void*>(e.contexts), residualContexts(contexts), sizeof(ContextModel) * m_numContexts);
  // Each sample takes three Pels and two levels: with 64 samples used and a 4x4 block, the
  // residual key starts at 192, the trial's residual at 208, its reconstruction at 224, and the
  // two level blocks at 128 and 144.
  Pel* pels = &m_pels[3 * m_samplesUsed];
  copyRows(residual, residualStride, pels, key.params.width, key.params.height);
  e.sampleOffset = 3 * m_samplesUsed;
  e.result = Result();
  e.result.residual = pels + n;
  e.result.recon = pels + 2 * n;
  e.result.levels = &m_levels[2 * m_samplesUsed];
  e.result.auxLevels = e.result.levels + n;
  return &e.result;
}

void TEncIntraTuCache::commit()
{
  assert(m_reserved >= 0 && "a reserved entry to commit");
  Entry& e = m_entries[size_t(m_reserved)];
  const size_t n = size_t(e.key.params.width) * size_t(e.key.params.height);
  const int bucket = int(e.keyHash % uint64_t(NUM_BUCKETS));
  // New entries go to the head of the chain, so next is a lower index or -1, and find meets the
  // newest entry first.
  e.next = m_buckets[bucket];
  m_buckets[bucket] = m_reserved;
  m_numEntries++;
  m_samplesUsed += n;
  m_reserved = -1;
  m_stored++;
}
