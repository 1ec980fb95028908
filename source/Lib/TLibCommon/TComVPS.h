/*
 * Stores the video parameter set as plain values, with defaults that hold until a setter replaces
 * them. Per-sub-layer limits sit in fixed arrays reached through a checked index. The HRD records
 * sit in three parallel vectors that share one index, so createHrdParamBuffer has to run before an
 * HRD accessor is used. Profile/tier/level and timing are embedded objects handed out by pointer,
 * so callers edit them in place.
 */
#pragma once
// Video parameter set.

#include <vector>

#include "TComHRD.h"
#include "TComProfileTierLevel.h"

class TComVPS
{
public:
  // This array has no member initializer, so the fill is what gives each entry its starting value
  // of 1. A brace form such as {1u} would set entry 0 alone and leave the others at 0.
  TComVPS() { std::fill(m_uiMaxDecPicBuffering, m_uiMaxDecPicBuffering + MAX_TLAYER, 1u); }
  virtual ~TComVPS() {}

  int getVPSId() const { return m_VPSId; }
  void setVPSId(int i) { m_VPSId = i; }
  uint32_t getMaxTLayers() const { return m_uiMaxTLayers; }
  // The argument is a count, so MAX_TLAYER itself is accepted, while an index passed to layer()
  // must stay below it.
  void setMaxTLayers(uint32_t t)
  {
    assert(t <= uint32_t(MAX_TLAYER));
    m_uiMaxTLayers = t;
  }
  uint32_t getMaxLayers() const { return m_uiMaxLayers; }
  void setMaxLayers(uint32_t l) { m_uiMaxLayers = l; }
  bool getTemporalNestingFlag() const { return m_bTemporalIdNestingFlag; }
  void setTemporalNestingFlag(bool b) { m_bTemporalIdNestingFlag = b; }

  uint32_t getNumReorderPics(uint32_t tLayer) const { return m_numReorderPics[layer(tLayer)]; }
  void setNumReorderPics(uint32_t v, uint32_t tLayer) { m_numReorderPics[layer(tLayer)] = v; }
  uint32_t getMaxDecPicBuffering(uint32_t tLayer) const { return m_uiMaxDecPicBuffering[layer(tLayer)]; }
  void setMaxDecPicBuffering(uint32_t v, uint32_t tLayer) { m_uiMaxDecPicBuffering[layer(tLayer)] = v; }
  uint32_t getMaxLatencyIncrease(uint32_t tLayer) const { return m_uiMaxLatencyIncrease[layer(tLayer)]; }
  void setMaxLatencyIncrease(uint32_t v, uint32_t tLayer) { m_uiMaxLatencyIncrease[layer(tLayer)] = v; }

  uint32_t getMaxNuhReservedZeroLayerId() const { return m_maxNuhReservedZeroLayerId; }
  void setMaxNuhReservedZeroLayerId(uint32_t v) { m_maxNuhReservedZeroLayerId = v; }
  uint32_t getMaxOpSets() const { return m_numOpSets; }
  // Stores the count alone: the layer flag table has a fixed size and is neither resized nor
  // cleared here.
  void setMaxOpSets(uint32_t v) { m_numOpSets = v; }
  bool getLayerIdIncludedFlag(uint32_t opsIdx, uint32_t layerId) const
  {
    assert(opsIdx < uint32_t(MAX_VPS_OP_SETS_PLUS1) && layerId < uint32_t(MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1));
    return m_layerIdIncludedFlag[opsIdx][layerId];
  }
  void setLayerIdIncludedFlag(bool v, uint32_t opsIdx, uint32_t layerId)
  {
    assert(opsIdx < uint32_t(MAX_VPS_OP_SETS_PLUS1) && layerId < uint32_t(MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1));
    m_layerIdIncludedFlag[opsIdx][layerId] = v;
  }

  // The HRD records, each with its operation-point index and common-parameters flag.
  uint32_t getNumHrdParameters() const { return uint32_t(m_hrdParameters.size()); }
  // Gives all three vectors the same length, which hrd() relies on. Growing from 1 to 3 keeps
  // entry 0 and appends two default entries; shrinking drops the tail. A resize can move the
  // records, so pointers obtained earlier from getHrdParameters must be fetched again.
  void createHrdParamBuffer(uint32_t numHrdParameters)
  {
    m_hrdParameters.resize(numHrdParameters);
    m_hrdOpSetIdx.resize(numHrdParameters, 0);
    m_cprmsPresentFlag.resize(numHrdParameters, false);
  }
  TComHRD* getHrdParameters(uint32_t i) { return &m_hrdParameters[hrd(i)]; }
  const TComHRD* getHrdParameters(uint32_t i) const { return &m_hrdParameters[hrd(i)]; }
  uint32_t getHrdOpSetIdx(uint32_t i) const { return m_hrdOpSetIdx[hrd(i)]; }
  void setHrdOpSetIdx(uint32_t val, uint32_t i) { m_hrdOpSetIdx[hrd(i)] = val; }
  bool getCprmsPresentFlag(uint32_t i) const { return m_cprmsPresentFlag[hrd(i)]; }
  void setCprmsPresentFlag(bool val, uint32_t i) { m_cprmsPresentFlag[hrd(i)] = val; }

  TimingInfo* getTimingInfo() { return &m_timingInfo; }
  const TimingInfo* getTimingInfo() const { return &m_timingInfo; }
  TComProfileTierLevel* getPTL() { return &m_pcPTL; }
  const TComProfileTierLevel* getPTL() const { return &m_pcPTL; }

private:
  static uint32_t layer(uint32_t tLayer)
  {
    assert(tLayer < MAX_TLAYER);
    return tLayer;
  }
  // Checks the index against the record vector alone, yet guards the other two as well because
  // their lengths change together.
  size_t hrd(uint32_t i) const
  {
    assert(i < m_hrdParameters.size());
    return i;
  }

  int m_VPSId = 0;
  uint32_t m_uiMaxTLayers = 1;
  uint32_t m_uiMaxLayers = 1;
  bool m_bTemporalIdNestingFlag = false;
  uint32_t m_numReorderPics[MAX_TLAYER] = {};
  uint32_t m_uiMaxDecPicBuffering[MAX_TLAYER];
  uint32_t m_uiMaxLatencyIncrease[MAX_TLAYER] = {};
  uint32_t m_maxNuhReservedZeroLayerId = 0;
  uint32_t m_numOpSets = 0;
  std::vector<TComHRD> m_hrdParameters;
  std::vector<uint32_t> m_hrdOpSetIdx;
  std::vector<bool> m_cprmsPresentFlag;
  // Indexed by operation set first and layer id second; all flags start false.
  bool m_layerIdIncludedFlag[MAX_VPS_OP_SETS_PLUS1][MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1] = {};
  TimingInfo m_timingInfo;
  TComProfileTierLevel m_pcPTL;
};
