#pragma once
// The encoder's explicit weighted-prediction choice for P and B slices: whole-plane mean
// (DC) and mean absolute deviation sum (AC) of each original picture, kept in its slice
// so that later pictures can refer to them; weights from the AC ratio and offsets from
// the DC difference for every reference; and the removal of weights that do not lower
// the weighted SAD enough. The chosen records are what the slice header codes.

#include <cstdint>

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComWeightPredictionParams.h"

class WeightPredAnalysis
{
public:
  // Every record neutral: not present, denominator 0, weight 1, offset 0.
  WeightPredAnalysis();
  virtual ~WeightPredAnalysis() {}

  // AC and DC of each valid component of the slice's original picture, into the slice.
  void computePlaneStatistics(TComSlice* slice);
  // Chooses the denominator, fits and checks the weights of the active references and
  // copies every record into the slice.
  void estimateWeights(TComSlice* slice);
  // The slice's weighted-prediction flags from the PPS when a record is present; else
  // both cleared and every record made neutral, in the analysis and in the slice.
  void applySliceWeightFlags(TComSlice* slice);
  // Fits every active reference with denominator log2Denom; false when a weight or
  // chroma offset cannot be coded with it.
  bool fitWeightsForDenominator(const TComSlice* slice, int log2Denom);
  // Makes the records of a reference neutral (weight 1 << log2Denom) when they lower the
  // weighted SAD by less than 15 % (illumination compensation on) or 1 % (off).
  void dropIneffectiveWeights(const TComSlice* slice, int log2Denom);
  // Mean over the block of |(org << d) - weight x ref - scaled offset|; the offset is in
  // units of the sample bit depth with high-precision offsets, else of 8-bit samples.
  static int64_t weightedSad(int bitDepth, const Pel* org, const Pel* ref, int width, int height, int orgStride,
                             int refStride, int log2Denom, int weight, int offset, bool highPrecision);

  const WeightedPredictionParams* getWeightRecords(RefPicList list, int refIdx) const { return m_wp[list][refIdx]; }

protected:
  void makeAllNeutral();

  WeightedPredictionParams m_wp[NUM_REF_PIC_LIST_01][MAX_NUM_REF][MAX_NUM_COMPONENT];
};
