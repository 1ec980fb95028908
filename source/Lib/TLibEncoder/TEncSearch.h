#pragma once
// The search engine of the CU decision: intra modes, motion and residual coding. This
// holds the set-up the encoder top drives; the searches join it with their own work.

#include <cstdint>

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
  void init(TEncCfg* cfg, TComTrQuant* trQuant, int searchRange, int bipredSearchRange, int fastSearch,
            uint32_t maxCUWidth, uint32_t maxCUHeight, uint32_t maxTotalDepth, TEncEntropy* entropyCoder,
            TComRdCost* rdCost, TEncSbac**** rdCoders, TEncSbac* rdGoOnCoder)
  {
    m_cfg = cfg;
    m_trQuant = trQuant;
    m_entropyCoder = entropyCoder;
    m_rdCost = rdCost;
    m_rdCoders = rdCoders;
    m_rdGoOnCoder = rdGoOnCoder;
    (void)searchRange, (void)bipredSearchRange, (void)fastSearch, (void)maxCUWidth, (void)maxCUHeight,
      (void)maxTotalDepth;
  }
  void destroy() {}

protected:
  TEncCfg* m_cfg = nullptr;
  TComTrQuant* m_trQuant = nullptr;
  TEncEntropy* m_entropyCoder = nullptr;
  TComRdCost* m_rdCost = nullptr;
  TEncSbac**** m_rdCoders = nullptr;
  TEncSbac* m_rdGoOnCoder = nullptr;
};
