#pragma once
// The sample-adaptive-offset parameters of one CTU: one record per colour component.
// The picture's symbol store holds one SaoCtuParams per CTU in raster order; the
// encoder's decision, the syntax writer and parser and the SAO filter exchange them.

#include "CommonDef.h"

static const int SAO_MODE_OFF = 0;          // modeIdc: no offsets (1 new offsets, 2 merge)
static const int MAX_NUM_SAO_CLASSES = 32;  // offset slots per component (one per band)
// The other modes, the types and what the CTU syntax carries.
static const int SAO_MODE_NEW = 1;
static const int SAO_MODE_MERGE = 2;
static const int SAO_TYPE_START_EO = 0;  // edge offset classes 0..3
static const int SAO_TYPE_START_BO = 4;  // band offset
static const int SAO_MERGE_LEFT = 0;     // typeIdc of a merge
static const int SAO_MERGE_ABOVE = 1;
static const int SAO_NUM_OFFSETS = 4;    // offsets coded per component
static const int SAO_BAND_POSITION_BITS = 5;
static const int SAO_EDGE_CLASS_BITS = 2;
// Largest coded offset magnitude: 7 for 8-bit samples, 31 from 10 bits on.
inline uint32_t maxSaoOffsetMagnitude(int bitDepth) { return (1u << std::max(0, std::min(bitDepth, 10) - 5)) - 1; }
// The offset slot of the i-th coded edge offset: slot 2 (flat) carries none.
inline int saoEdgeOffsetSlot(int i) { return i < 2 ? i : i + 1; }

struct SaoComponentParams
{
  int32_t modeIdc;
  int32_t typeIdc;      // edge/band type for new offsets, merge direction for a merge; -1 when reset
  int32_t typeAuxInfo;  // first band of a band offset; 0 for the edge types; -1 when reset
  int32_t offset[MAX_NUM_SAO_CLASSES];

  SaoComponentParams() { reset(); }
  void reset()
  {
    modeIdc = SAO_MODE_OFF;
    typeIdc = -1;
    typeAuxInfo = -1;
    std::fill_n(offset, MAX_NUM_SAO_CLASSES, 0);
  }
};

// Y, Cb, Cr.
struct SaoCtuParams
{
  SaoComponentParams params[MAX_NUM_COMPONENT];

  void reset()
  {
    for (SaoComponentParams& component : params)
    {
      component.reset();
    }
  }
  SaoComponentParams& operator[](ComponentID compID) { return params[compID]; }
  const SaoComponentParams& operator[](ComponentID compID) const { return params[compID]; }
};
