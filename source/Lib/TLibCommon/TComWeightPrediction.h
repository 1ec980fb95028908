#pragma once
// Explicit weighted prediction: a motion-compensated prediction, still in intermediate
// precision, is scaled by a weight, shifted by the log2 denominator and moved by an
// offset that the slice header gives per reference picture and component. No data of
// its own: every parameter comes from the records passed in. Base of the prediction
// class; nothing here is virtual.
//
// A record set is the array of MAX_NUM_COMPONENT records (Y, Cb, Cr) of one reference.

#include "CommonDef.h"
#include "TComWeightPredictionParams.h"

class TComDataCU;
class TComSlice;
class TComSPS;
class TComYuv;

// The SPS bit depths by channel type, in the array form the block operations take.
struct ChannelBitDepths
{
  explicit ChannelBitDepths(const TComSPS* sps);
  operator const int*() const { return values; }
  int values[MAX_NUM_CHANNEL_TYPE];
};

class TComWeightPrediction
{
public:
  // Fills the derived fields of the record sets of the references in use (null for a
  // list without one): bi-directional when both are given, which needs weighted
  // bi-prediction enabled, else one-sided. Offsets are scaled to the sample bit depth
  // (1 << (bit depth - 8)) unless high-precision offsets are on. bitDepths per channel
  // type.
  static void deriveWeightParams(WeightedPredictionParams* wp0, WeightedPredictionParams* wp1,
                                 const int bitDepths[MAX_NUM_CHANNEL_TYPE], bool highPrecisionOffsets,
                                 bool weightedBiPred, int numValidComponents);
  // The slice's record sets of reference iRefIdx0 of list 0 and iRefIdx1 of list 1 (a
  // negative index gives none; at least one must be given), derived with the bit depths
  // and offset precision of the slice's SPS and the weighted bi-prediction flag of its
  // PPS. numValidComponents is that of the pictures predicted.
  static void getWeightParams(TComSlice* slice, int numValidComponents, int iRefIdx0, int iRefIdx1,
                              WeightedPredictionParams*& wp0, WeightedPredictionParams*& wp1);

  // Weighted average of two intermediate-precision predictions into dst at partIdx,
  // from the bi-directional derived fields (weight, offset and shift of set 0, weight of
  // set 1). Block size in luma samples; clipped to each component's g_ClipParam pair.
  static void applyBiWeight(const TComYuv* src0, const TComYuv* src1, const int bitDepths[MAX_NUM_CHANNEL_TYPE],
                            uint32_t partIdx, uint32_t width, uint32_t height, const WeightedPredictionParams* wp0,
                            const WeightedPredictionParams* wp1, TComYuv* dst);
  // Weighted single prediction into dst at partIdx, from the one-sided derived fields.
  static void applyUniWeight(const TComYuv* src, const int bitDepths[MAX_NUM_CHANNEL_TYPE], uint32_t partIdx,
                             uint32_t width, uint32_t height, const WeightedPredictionParams* wp, TComYuv* dst);

  // ---- CU-level drivers ----
  // The record sets of the CU's slice for iRefIdx0 of list 0 and iRefIdx1 of list 1 (at
  // least one given), for the valid components of the CU's picture.
  static void getWeightParams(const TComDataCU* cu, int iRefIdx0, int iRefIdx1, WeightedPredictionParams*& wp0,
                              WeightedPredictionParams*& wp1);
  // Weighted prediction of a partition from the list predictions of the references in
  // use (a negative index for a list not used; at least one used). Needs weighted
  // bi-prediction enabled in the PPS. Block size in luma samples.
  static void predictWeightedBi(const TComDataCU* cu, const TComYuv* src0, const TComYuv* src1, int iRefIdx0,
                                int iRefIdx1, uint32_t partIdx, uint32_t width, uint32_t height, TComYuv* dst);
  // One-sided weighted prediction of a partition from the prediction of one list; a
  // negative iRefIdx takes the CU's reference index of that list at the partition.
  // src and dst may be the same buffer.
  static void predictWeightedUni(const TComDataCU* cu, const TComYuv* src, uint32_t partIdx, uint32_t width,
                                 uint32_t height, RefPicList list, TComYuv* dst, int iRefIdx = -1);
};
