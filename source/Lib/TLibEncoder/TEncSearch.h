#pragma once
// The search engine of the CU decision: intra modes, motion and residual coding. This
// holds the set-up the encoder top drives; the searches join it with their own work.

#include <cassert>
#include <cstdint>

#include "TLibCommon/CommonDef.h"

class TEncCfg;
class TComTrQuant;
class TEncEntropy;
class TComRdCost;
class TEncSbac;

class TEncSearch
{
public:
  TEncSearch() {}
  virtual ~TEncSearch() {}

  // Sizes in luma samples; rdCoders is the encoder top's [width class][height class][slot]
  // table of RD coders, rdGoOnCoder the coder trial codings count with.
  void init(TEncCfg* cfg, TComTrQuant* trQuant, int /*searchRange*/, int /*bipredSearchRange*/, int /*fastSearch*/,
            uint32_t /*maxCUWidth*/, uint32_t /*maxCUHeight*/, uint32_t /*maxTotalDepth*/, TEncEntropy* entropyCoder,
            TComRdCost* rdCost, TEncSbac**** rdCoders, TEncSbac* rdGoOnCoder)
  {
    m_cfg = cfg;
    m_trQuant = trQuant;
    m_entropyCoder = entropyCoder;
    m_rdCost = rdCost;
    m_rdCoders = rdCoders;
    m_rdGoOnCoder = rdGoOnCoder;
  }
  void destroy() {}

  // ---- adaptive search range (set per slice by TEncSlice::setupSearchRange) ----
  // Search range in integer luma samples of reference refIdx of list (list < 2,
  // refIdx <= MAX_NUM_REF).
  void setAdaptiveSearchRange(int list, int refIdx, int range)
  {
    assert(list < 2 && refIdx <= MAX_NUM_REF);
    m_aaiAdaptSR[list][refIdx] = range;
  }
  int getAdaptiveSearchRange(int list, int refIdx) const
  {
    assert(list < 2 && refIdx <= MAX_NUM_REF);
    return m_aaiAdaptSR[list][refIdx];
  }

protected:
  int m_aaiAdaptSR[2][MAX_NUM_REF + 1] = {};
  // ---- end of adaptive search range ----

public:

protected:
  TEncCfg* m_cfg = nullptr;
  TComTrQuant* m_trQuant = nullptr;
  TEncEntropy* m_entropyCoder = nullptr;
  TComRdCost* m_rdCost = nullptr;
  TEncSbac**** m_rdCoders = nullptr;
  TEncSbac* m_rdGoOnCoder = nullptr;
};
