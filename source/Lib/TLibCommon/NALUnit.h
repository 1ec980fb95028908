#pragma once
// The NAL unit header fields shared by the encoder's and the decoder's NAL unit records.

#include <cstdint>

#include "TypeDef.h"

class NALUnit
{
public:
  NALUnit() : m_nalUnitType(NAL_UNIT_INVALID), m_temporalId(0), m_nuhLayerId(0) {}
  NALUnit(NalUnitType nalUnitType, int temporalId = 0, uint32_t nuhLayerId = 0)
    : m_nalUnitType(nalUnitType), m_temporalId(temporalId), m_nuhLayerId(nuhLayerId)
  {
  }
  NALUnit(const NALUnit& src) = default;
  NALUnit& operator=(const NALUnit& src) = default;
  virtual ~NALUnit() {}

  NalUnitType m_nalUnitType;  // nal_unit_type, 0..63
  int m_temporalId;           // nuh_temporal_id_plus1 - 1
  uint32_t m_nuhLayerId;      // nuh_layer_id, 0..63 (0 in this encoder)
};
