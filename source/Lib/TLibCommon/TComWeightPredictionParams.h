#pragma once
// The explicit weighted-prediction record of one reference picture and colour component,
// as the slice header carries it. The slice holds one per reference list, reference
// index and component; weighted prediction fills the derived fields before use.

#include <cstdint>

struct WeightedPredictionParams
{
  // As signalled in the slice header.
  bool bPresentFlag = false;
  uint32_t uiLog2WeightDenom = 0;
  int iWeight = 1;
  int iOffset = 0;

  // Derived for the prediction in use (uni- or bi-directional).
  int w = 0;       // weight
  int o = 0;       // offset of this reference, in units of the sample bit depth
  int offset = 0;  // offset added to the prediction (o0 + o1 for bi-prediction)
  int shift = 0;   // log2 denominator (plus one for bi-prediction)
  int round = 0;   // rounding of the denominator alone: 1 << (shift - 1), 0 for shift 0
};
