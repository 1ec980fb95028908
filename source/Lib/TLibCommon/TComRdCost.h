#pragma once
// Distortion measures and rate-distortion cost. TComRdCost holds the lambdas of the
// picture being coded, the cost mode and the chroma distortion weights, the table of
// distortion functions by type and block-width class and the rules that pick one for
// a block. A caller describes one measurement in a DistortionParams record and calls
// the selected function through it.
//
// Distortions are unsigned and normalised to 8-bit precision: sums of absolute values
// are shifted right by bit depth - 8, each squared error by 2 x (bit depth - 8).

#include "CommonDef.h"
#include "TComMotionInfo.h"
#include "TComWeightPredictionParams.h"

class TComPattern;
struct DistortionParams;

typedef Distortion (*FpDistFunc)(DistortionParams*);

// Distortion-function types: a slot of the table and, for the costs, a choice of
// lambda. Width-specific slots follow each family's any-width slot in the order of
// widths 4, 8, 16, 32, 64 and then "a multiple of 16".
enum DistFuncType
{
  DIST_DEFAULT = 0,  // no function; as a cost type the lambda in use
  DIST_SSE = 1,
  DIST_SSE4 = 2,
  DIST_SSE8 = 3,
  DIST_SSE16 = 4,
  DIST_SSE32 = 5,
  DIST_SSE64 = 6,
  DIST_SSE16N = 7,
  DIST_SAD = 8,  // as a cost type the motion lambda (16.16 fixed point)
  DIST_SAD4 = 9,
  DIST_SAD8 = 10,
  DIST_SAD16 = 11,
  DIST_SAD32 = 12,
  DIST_SAD64 = 13,
  DIST_SAD16N = 14,
  DIST_SAD_SUBPEL = 15,  // the same functions as DIST_SAD .. DIST_SAD16N
  DIST_SAD_SUBPEL4 = 16,
  DIST_SAD_SUBPEL8 = 17,
  DIST_SAD_SUBPEL16 = 18,
  DIST_SAD_SUBPEL32 = 19,
  DIST_SAD_SUBPEL64 = 20,
  DIST_SAD_SUBPEL16N = 21,
  DIST_HADAMARD = 22,  // 22..28 all hold the Hadamard dispatcher
  DIST_HADAMARD4 = 23,
  DIST_HADAMARD8 = 24,
  DIST_HADAMARD16 = 25,
  DIST_HADAMARD32 = 26,
  DIST_HADAMARD64 = 27,
  DIST_HADAMARD16N = 28,
  DIST_SAD12 = 43,
  DIST_SAD24 = 44,
  DIST_SAD48 = 45,
  DIST_SAD_SUBPEL12 = 46,
  DIST_SAD_SUBPEL24 = 47,
  DIST_SAD_SUBPEL48 = 48,
  DIST_PICTURE = 50,  // no function; as a cost type the picture lambda
  DIST_SSE_LUMA_WEIGHTED = 51,
  DIST_SSE_LUMA_WEIGHTED4 = 52,
  DIST_SSE_LUMA_WEIGHTED8 = 53,
  DIST_SSE_LUMA_WEIGHTED16 = 54,
  DIST_SSE_LUMA_WEIGHTED32 = 55,
  DIST_SSE_LUMA_WEIGHTED64 = 56,
  DIST_SSE_LUMA_WEIGHTED16N = 57,
  DIST_DEFAULT_BASE = 58,  // no function; as a cost type the base lambda
  DIST_TABLE_SIZE = 64
};

// One block measurement. Strides are in samples.
struct DistortionParams
{
  // Mean-removed SAD only: 0 computes both block sums and keeps them below, 1 reuses
  // the kept original sum and computes only the candidate's, any other value measures
  // without a mean offset.
  int iMeanMode = 0;
  int iOrgSum = 0;
  int iCandSum = 0;
  const Pel* pOrgBlock = nullptr;
  const Pel* pCandBlock = nullptr;
  int iOrgStride = 0;
  int iCandStride = 0;
  // The original luma co-located with the block, read only by the luma-level-weighted
  // SSE; for a luma block the block itself.
  const Pel* pOrgLuma = nullptr;
  int iOrgLumaStride = 0;
  int iRows = 0;
  int iCols = 0;
  int iStep = 1;  // column step in the candidate; every measure requires 1
  bool bMeanRemoved = false;
  FpDistFunc pfnDistortion = nullptr;
  int iBitDepth = 0;
  bool bWeighted = false;
  // The three per-component records of the candidate's reference; read only when
  // bWeighted is set.
  const WeightedPredictionParams* pWeights = nullptr;
  ComponentID compIdx = COMPONENT_Y;
  // Vertical sub-sampling: n measures every (1 << n)-th row and scales the sum by 1 << n.
  int iSubShift = 0;
  // Chroma format of the picture, which places the luma sample co-located with a chroma
  // sample in the luma-level-weighted SSE.
  ChromaFormat chromaFormat = CHROMA_420;
};

static const int LUMA_LEVEL_WEIGHT_TABLE_SIZE = 1024;
// Factor by which a squared error at an original luma level (the index) is multiplied;
// filled once by TComRdCost::buildLumaLevelWeightTable, zeros until then.
extern double g_lumaLevelWeights[LUMA_LEVEL_WEIGHT_TABLE_SIZE];

class TComRdCost
{
public:
  TComRdCost();
  virtual ~TComRdCost();

  // Fills the distortion-function table and sets the lossy cost mode; lambdas and
  // weights stay as they are.
  void initDistortionFunctions();

  void setCostMode(CostMode mode) { m_costMode = mode; }
  CostMode getCostMode() const { return m_costMode; }
  // Sets the base lambda and the motion lambdas derived from it; the lambda in use
  // (cost type DIST_DEFAULT) changes only with resetLambda. The lossless motion cost
  // per bit depends on the luma bit depth (8 for the one-argument form).
  void setLambdaAndMotionCost(double lambda);
  void setLambdaAndMotionCost(double lambda, const int bitDepths[MAX_NUM_CHANNEL_TYPE]);
  void resetLambda() { m_dLambdaInUse = m_dLambdaBase; }
  void setComponentDistortionWeight(ComponentID compID, double weight) { m_dChromaWeight[compID] = weight; }
  void setPictureLambda(double lambda) { m_dPictureLambda = lambda; }

  double getLambda() const { return m_dLambdaBase; }
  double getSqrtLambda() const { return m_dSqrtLambda; }
  double getChromaDistortionWeight() const { return (m_dChromaWeight[COMPONENT_Cb] + m_dChromaWeight[COMPONENT_Cr]) * 0.5; }
  // The 16.16 fixed-point motion lambda floor(65536 x sqrt(lambda)).
  uint32_t getMotionLambdaSad() const { return m_uiMotionLambdaSad; }
  // Cost = distortion / lambda + bits instead of floor(bits x lambda + distortion + 0.5):
  // every cost mode but the standard lossy one.
  bool isBitDomain() const { return m_costMode != COST_STANDARD_LOSSY; }

  // Cost of bits and distortion with the lambda of the type: DIST_DEFAULT, DIST_SAD,
  // DIST_PICTURE or DIST_DEFAULT_BASE. Lossy: floor(bits x lambda + distortion + 0.5);
  // other cost modes distortion / lambda + bits.
  double computeRdCost(uint32_t bits, Distortion distortion, DistFuncType type) const;
  // Picture cost with the picture lambda, without rounding.
  double computePictureRdCost(uint64_t bits, uint64_t distortion) const;

  // The function of the table for a type and block width (widths above 64 and those
  // that are not powers of two take the type's any-width function).
  FpDistFunc getDistortionFunction(DistFuncType type, int width) const;

  // Integer motion search: the original block, bit depth and mean removal (IC CUs) from
  // the pattern, the SAD of the width (12, 24 and 48 have their own), vertical
  // sub-sampling subShift, and weighted distortion with the three records of weights
  // when it is not null; iStep is left as it is.
  void setMotionSearchDistParams(const TComPattern& pattern, const Pel* cand, int candStride,
                                 DistortionParams& params, int subShift = 0,
                                 const WeightedPredictionParams* weights = nullptr) const;
  // Fractional motion search: as above with iStep 1 (the step passed is ignored) and the
  // Hadamard dispatcher or the sub-sample SAD of the width.
  void setSubPelDistParams(const TComPattern& pattern, const Pel* cand, int candStride, int step,
                           DistortionParams& params, bool useHadamard,
                           const WeightedPredictionParams* weights = nullptr) const;
  void setBlockDistParams(DistortionParams& params, int bitDepth, const Pel* org, int orgStride, const Pel* cand,
                          int candStride, int width, int height, bool useHadamard) const;
  void setSizeDistParams(int width, int height, DistFuncType type, DistortionParams& params) const;

  // Distortion of a block with a fresh record. Chroma results are scaled by the
  // component's distortion weight and truncated. orgLuma and orgLumaStride give the
  // original luma at the block's luma position for a chroma block under
  // DIST_SSE_LUMA_WEIGHTED (ignored for luma); chromaFormat is the picture's.
  Distortion getBlockDistortion(int bitDepth, const Pel* cand, int candStride, const Pel* org, int orgStride,
                                int width, int height, ComponentID compID, DistFuncType type, const Pel* orgLuma,
                                int orgLumaStride, ChromaFormat chromaFormat) const;

  // Fills g_lumaLevelWeights: 2^(d / 3) per luma level i, d = 0.03 i - 3 clipped to
  // [0, 12] for SDR content, d = 0.015 i - 7.5 clipped to [-3, 6] otherwise.
  static void buildLumaLevelWeightTable(bool isSDR);

  // The functions of the table. Each switches to its mean-removed form when the record
  // asks for it (SAD, Hadamard) and otherwise to its weighted-prediction form.
  static Distortion distSse(DistortionParams* params);
  static Distortion distSse4(DistortionParams* params);
  static Distortion distSse8(DistortionParams* params);
  static Distortion distSse16(DistortionParams* params);
  static Distortion distSse32(DistortionParams* params);
  static Distortion distSse64(DistortionParams* params);
  static Distortion distSse16N(DistortionParams* params);

  static Distortion distSad(DistortionParams* params);
  static Distortion distSad4(DistortionParams* params);
  static Distortion distSad8(DistortionParams* params);
  static Distortion distSad12(DistortionParams* params);
  static Distortion distSad16(DistortionParams* params);
  static Distortion distSad24(DistortionParams* params);
  static Distortion distSad32(DistortionParams* params);
  static Distortion distSad48(DistortionParams* params);
  static Distortion distSad64(DistortionParams* params);
  static Distortion distSad16N(DistortionParams* params);

  // Any-width SAD after removing the mean difference of the two blocks, over every row
  // (iSubShift is ignored). The width-specific SAD functions have their own mean-removed
  // forms over the rows they measure.
  static Distortion distSadMeanRemoved(DistortionParams* params);

  static Distortion distHadamard(DistortionParams* params);
  // Hadamard of the candidate against the original minus the mean difference of the
  // two blocks; the original block is not written.
  static Distortion distHadamardMeanRemoved(DistortionParams* params);

  static Distortion distSseLumaWeighted(DistortionParams* params);
  static Distortion distSseLumaWeighted4(DistortionParams* params);
  static Distortion distSseLumaWeighted8(DistortionParams* params);
  static Distortion distSseLumaWeighted16(DistortionParams* params);
  static Distortion distSseLumaWeighted32(DistortionParams* params);
  static Distortion distSseLumaWeighted64(DistortionParams* params);
  static Distortion distSseLumaWeighted16N(DistortionParams* params);

  // (org - cand)^2 x the weight of luma level `luma` (clamped to the table), rounded,
  // shifted right by `shift`. For luma the level is the original sample itself.
  static int64_t lumaWeightedSquare(ComponentID compID, int org, int cand, int shift, int luma);

private:
  FpDistFunc m_apfnDistortion[DIST_TABLE_SIZE];
  CostMode m_costMode;
  double m_dChromaWeight[MAX_NUM_COMPONENT];
  double m_dLambdaBase;
  double m_dLambdaInUse;
  double m_dSqrtLambda;
  uint32_t m_uiMotionLambdaSad;
  double m_dPictureLambda;

public:
  // ---- motion-vector rate of the encoder's motion search ----
  // The lambda in force before a CU adjusts it, kept by the slice coder.
  void saveSliceLambda() { m_dSliceLambda = m_dLambdaBase; }
  double getSliceLambda() const { return m_dSliceLambda; }
  // The 16.16 fixed-point motion cost per bit of lossless (transquant-bypass) CUs:
  // floor(65536 x sqrt(0.57 x 2^((4 - 12 - 6 (luma bit depth - 8)) / 3))).
  uint32_t getMotionLambdaLossless() const { return m_uiMotionLambdaLossless; }
  // Chooses the motion cost per bit in force for a CU: the lossless one for a
  // transquant-bypass CU when the cost mode mixes lossless and lossy coding, else the
  // normal one.
  void selectMotionLambda(bool transquantBypass)
  {
    const bool lossless = transquantBypass && m_costMode == COST_MIXED_LOSSLESS_LOSSY_CODING;
    m_uiMotionLambdaInUse = lossless ? m_uiMotionLambdaLossless : m_uiMotionLambdaSad;
  }
  uint32_t getMotionLambdaInUse() const { return m_uiMotionLambdaInUse; }
  // Whole cost of one bit at the motion cost per bit in force.
  uint32_t getCostOfOneBit() const { return m_uiMotionLambdaInUse >> 16; }
  // The predictor that candidate MVs are costed against (1/16 sample).
  void setMotionPredictor(const MotionVector& mv) { m_motionPredictor = mv; }
  const MotionVector& getMotionPredictor() const { return m_motionPredictor; }
  // Left shift that brings a candidate (times 4) to 1/16 sample: 2 for integer, 1 for
  // half-sample and 0 for quarter-sample and final MVs.
  void setSearchPrecisionShift(int shift) { m_searchPrecisionShift = shift; }
  int getSearchPrecisionShift() const { return m_searchPrecisionShift; }
  // Right shift applied to every motion cost (0 by default).
  void setCostScale(int scale) { m_costScale = scale; }
  int getCostScale() const { return m_costScale; }
  // Search-internal cost of bits in 1/32768 bit: (uint32)(int64)(bits x sqrt(lambda)
  // x 2^-15), shifted right by the cost scale.
  uint32_t getMotionCost(uint32_t bits) const
  {
    return uint32_t(int64_t(double(bits) * m_dSqrtLambda / 32768.0)) >> m_costScale;
  }
  // A cost whose bits changed from oldBits to newBits after the fact: each rate term
  // is truncated on its own, as the search computed it.
  uint32_t correctMotionCost(uint32_t cost, uint32_t oldBits, uint32_t newBits) const
  {
    return cost - getMotionCost(oldBits) + getMotionCost(newBits);
  }

private:
  double m_dSliceLambda = 0.0;
  uint32_t m_uiMotionLambdaLossless = 0;
  uint32_t m_uiMotionLambdaInUse = 0;
  MotionVector m_motionPredictor;
  int m_searchPrecisionShift = 0;
  int m_costScale = 0;
};
