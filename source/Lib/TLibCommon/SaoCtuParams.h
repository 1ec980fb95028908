#pragma once
// The sample-adaptive-offset parameters of one CTU: one record per colour component.
// The picture's symbol store holds one SaoCtuParams per CTU in raster order; the
// encoder's decision, the syntax writer and parser and the SAO filter exchange them.

#include "CommonDef.h"

static const int SAO_MODE_OFF = 0;          // modeIdc: no offsets (1 new offsets, 2 merge)
static const int MAX_NUM_SAO_CLASSES = 32;  // offset slots per component (one per band)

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
