#pragma once
// Distortion against a candidate under explicit weighted prediction: the candidate
// sample c counts as P(c) = Pel(((w x c + round) >> shift) + offset) with the values of
// the measured component's record (wrapping to 16 bits, not clipping). The SAD, SSE
// and Hadamard functions of TComRdCost switch to these when the record's bWeighted is
// set.

#include "TComRdCost.h"

class TComRdCostWeightPrediction
{
public:
  // SAD over every row (iSubShift is ignored). Sets compIdx to MAX_NUM_COMPONENT, so
  // the caller names the component again before the next weighted measurement.
  static Distortion distSadWeighted(DistortionParams* params);
  // SSE (iSubShift must be 0); the luma-level weights are not applied. Sets compIdx to
  // MAX_NUM_COMPONENT.
  static Distortion distSseWeighted(DistortionParams* params);
  // Hadamard with 8x8 tiles when both sides are multiples of 8, else 4x4 tiles when
  // both are multiples of 4, else 2x2 tiles. Leaves compIdx as it is.
  static Distortion distHadamardWeighted(DistortionParams* params);

  // One tile of the weighted Hadamard; `step` is the column step in the candidate.
  static uint32_t hadamard8x8Weighted(const WeightedPredictionParams& wp, const Pel* org, const Pel* cand,
                                      int orgStride, int candStride, int step);
  static uint32_t hadamard4x4Weighted(const WeightedPredictionParams& wp, const Pel* org, const Pel* cand,
                                      int orgStride, int candStride, int step);
  static uint32_t hadamard2x2Weighted(const WeightedPredictionParams& wp, const Pel* org, const Pel* cand,
                                      int orgStride, int candStride, int step);
};
