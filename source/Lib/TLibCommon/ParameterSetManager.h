#pragma once
// Owner of the parameter sets of a decoder, by id: for each kind a map from id to the
// set, a changed flag and the bytes of the NAL unit that the set was parsed from, so
// that a re-sent set with new content is noticed.

#include <map>
#include <vector>

#include "TComPPS.h"
#include "TComSPS.h"
#include "TComVPS.h"

template <class T> class ParameterSetStore
{
public:
  struct MapData
  {
    bool bChanged = false;
    std::vector<uint8_t>* pNaluData = nullptr;  // owned; null when no bytes were given
    T* parameterSet = nullptr;                   // owned
  };

  explicit ParameterSetStore(int maxId)
    : m_maxId(maxId)
  {
  }
  ~ParameterSetStore()
  {
    for (auto& entry : m_paramsetMap)
    {
      delete entry.second.pNaluData;
      delete entry.second.parameterSet;
    }
  }
  ParameterSetStore(const ParameterSetStore&) = delete;
  ParameterSetStore& operator=(const ParameterSetStore&) = delete;

  // Takes ownership of ps. A set already stored under the id is deleted; the changed
  // flag is raised when the new NAL unit bytes differ from the stored ones and stays
  // raised until clearChangedFlag.
  void storePS(int psId, T* ps, const std::vector<uint8_t>* naluData)
  {
    assert(psId >= 0);
    assert(psId < m_maxId);
    MapData& data = m_paramsetMap[psId];  // a new entry starts unchanged and empty
    if (!data.bChanged && data.pNaluData != nullptr)
    {
      data.bChanged = naluData == nullptr || *naluData != *data.pNaluData;
    }
    delete data.pNaluData;
    data.pNaluData = naluData != nullptr ? new std::vector<uint8_t>(*naluData) : nullptr;
    if (data.parameterSet != ps)
    {
      delete data.parameterSet;
      data.parameterSet = ps;
    }
  }

  T* getPS(int psId)
  {
    auto it = m_paramsetMap.find(psId);
    return it == m_paramsetMap.end() ? nullptr : it->second.parameterSet;
  }
  const T* getPS(int psId) const
  {
    auto it = m_paramsetMap.find(psId);
    return it == m_paramsetMap.end() ? nullptr : it->second.parameterSet;
  }
  // The set with the lowest id, or null.
  T* getFirstPS() { return m_paramsetMap.empty() ? nullptr : m_paramsetMap.begin()->second.parameterSet; }

  bool getChangedFlag(int psId) const
  {
    auto it = m_paramsetMap.find(psId);
    return it != m_paramsetMap.end() && it->second.bChanged;
  }
  void clearChangedFlag(int psId)
  {
    auto it = m_paramsetMap.find(psId);
    if (it != m_paramsetMap.end())
    {
      it->second.bChanged = false;
    }
  }

private:
  std::map<int, MapData> m_paramsetMap;
  int m_maxId;  // ids are below this bound
};

class ParameterSetManager
{
public:
  static constexpr int MAX_NUM_VPS = 16;
  static constexpr int MAX_NUM_SPS = 16;
  static constexpr int MAX_NUM_PPS = 64;

  ParameterSetManager()
    : m_vpsMap(MAX_NUM_VPS)
    , m_spsMap(MAX_NUM_SPS)
    , m_ppsMap(MAX_NUM_PPS)
  {
  }
  virtual ~ParameterSetManager() {}

  // Store a set under its own id, taking ownership.
  void storeVPS(TComVPS* vps, const std::vector<uint8_t>& naluData) { m_vpsMap.storePS(vps->getVPSId(), vps, &naluData); }
  void storeSPS(TComSPS* sps, const std::vector<uint8_t>& naluData) { m_spsMap.storePS(sps->getSPSId(), sps, &naluData); }
  void storePPS(TComPPS* pps, const std::vector<uint8_t>& naluData) { m_ppsMap.storePS(pps->getPPSId(), pps, &naluData); }

  TComVPS* getVPS(int vpsId) { return m_vpsMap.getPS(vpsId); }
  TComSPS* getSPS(int spsId) { return m_spsMap.getPS(spsId); }
  TComPPS* getPPS(int ppsId) { return m_ppsMap.getPS(ppsId); }
  TComSPS* getFirstSPS() { return m_spsMap.getFirstPS(); }
  TComPPS* getFirstPPS() { return m_ppsMap.getFirstPS(); }

  bool getSPSChangedFlag(int spsId) const { return m_spsMap.getChangedFlag(spsId); }
  void clearSPSChangedFlag(int spsId) { m_spsMap.clearChangedFlag(spsId); }
  bool getPPSChangedFlag(int ppsId) const { return m_ppsMap.getChangedFlag(ppsId); }
  void clearPPSChangedFlag(int ppsId) { m_ppsMap.clearChangedFlag(ppsId); }

  // Activates the PPS with its SPS and VPS for a picture; at a non-IRAP picture the SPS
  // and VPS must be the active ones. A failure prints its warning on standard output
  // (no line end), clears both active ids and returns false.
  bool activatePPS(int ppsId, bool isIRAP);
  int getActiveVPSId() const { return m_activeVPSId; }
  int getActiveSPSId() const { return m_activeSPSId; }
  TComSPS* getActiveSPS() { return m_spsMap.getPS(m_activeSPSId); }

private:
  ParameterSetStore<TComVPS> m_vpsMap;
  ParameterSetStore<TComSPS> m_spsMap;
  ParameterSetStore<TComPPS> m_ppsMap;
  int m_activeVPSId = -1;
  int m_activeSPSId = -1;
};
