#pragma once
// Transform and quantisation of one transform-unit component: residual samples to
// quantised levels (forward path, encoder) and levels back to residual samples (inverse
// path, encoder reconstruction and decoder), with transquant bypass, transform skip,
// rotation, residual DPCM, the primary transforms, scalar quantisation with sign data
// hiding, dequantisation with scaling lists, and cross-component residual prediction.
//
// Sources by concern: TComTrQuant.cpp (object, configuration, TU paths),
// TComTrQuantTransform.cpp (2-D transforms, transform skip), TComTrQuantQuantise.cpp
// (quantiser, sign hiding, dequantiser), TComTrQuantDpcm.cpp (residual DPCM),
// TComTrQuantScalingTables.cpp (quantisation tables), TComTrQuantCrossComponent.cpp.

#include "CommonDef.h"
#include "TComKltCandidates.h"
#include "TComQuantParams.h"
#include "TComScalingList.h"
#include "TComTransformKernels.h"
#include "TComCoeffBitEstimates.h"

class TComDataCU;
class TComTU;
class TComYuv;

// Transform index handed to the 2-D transforms: 0..3 the multiple-transform choice
// (bit 0 horizontal, bit 1 vertical: clear DST-VII, set DCT-II), 6 the default path,
// 7 the multiple-transform path with DCT-II in both directions.
static const int TRANSFORM_INDEX_DEFAULT = 6;
static const int TRANSFORM_INDEX_EMT_DCT2 = 7;

// Residual DPCM directions as stored per component in the CU.
enum RdpcmMode
{
  RDPCM_OFF = 0,
  RDPCM_HOR = 1,
  RDPCM_VER = 2
};

// The quantisation tables are indexed by the size index log2(side) - 1 (sides 2..128,
// SCALING_LIST_SIZE_NUM) of width and height, the list (component 0 Y, 1 Cb, 2 Cr, plus 3
// for CUs that are not intra; SCALING_LIST_NUM) and the QP remainder.
static const int NUM_QP_REMAINDERS = 6;

// Forward scales (rem 0..5) and inverse scales of the quantiser.
extern const int32_t g_quantScales[NUM_QP_REMAINDERS];
extern const int32_t g_invQuantScales[NUM_QP_REMAINDERS];
// Block sides by size index.
extern const int g_scalingListSideLengths[SCALING_LIST_SIZE_NUM];

// What the transform and quantisation of one TU component read from its CU, slice and
// parameter sets, and what they write back to the CU. The caller gathers it from the TU
// iterator for the component.
struct TrQuantTuParams
{
  ComponentID compID = COMPONENT_Y;
  int width = 4;               // of the component, in samples
  int height = 4;
  int bitDepth = 8;            // of the component's channel type
  bool extendedPrecision = false;  // SPS extended precision processing
  bool isIntra = true;         // CU prediction mode
  bool isISlice = true;
  bool transquantBypass = false;
  bool transformSkip = false;  // of the component
  bool rotationEnabled = false;     // SPS transform-skip rotation
  bool implicitRdpcmEnabled = false;  // SPS, used for intra CUs
  bool explicitRdpcmEnabled = false;  // SPS, used for other CUs
  int intraDir = PLANAR_IDX;   // of the component's channel type (4:2:2 chroma already mapped)
  bool signDataHiding = false; // PPS
  int transformIndex = TRANSFORM_INDEX_DEFAULT;  // see TComTrQuant::getTransformIndex
  int ctuSize = MAX_CU_SIZE;   // SPS
  const uint32_t* scan = nullptr;  // coefficient scan (raster positions) of the component

  // Written back to the CU over its area / at the TU's partition.
  bool codedBlockFlag = false;      // forward path: absSum > 0
  int rdpcmMode = RDPCM_OFF;        // forward: the explicit DPCM choice; inverse: read for inter CUs
  int zeroRows = 0;                 // inverse path: all-zero rows at the bottom of the levels
  int zeroCols = 0;                 // and all-zero columns at their right

  // ---- Coefficient contexts, RDOQ, secondary transform and bilateral filter ----
  int scanType = SCAN_DIAG;         // COEFF_SCAN_TYPE of the coefficient scan `scan`
  bool persistentRiceAdaptation = false;  // SPS
  int secondaryTransformIdx = 0;    // CU, of the component's channel type: 0 off, 1..3 the set
  // The intra direction of the component's channel type as stored in the CU (chroma: 67..72
  // for the cross-component and derived modes; no 4:2:2 mapping). Read by the secondary
  // transform.
  int secondaryTransformDir = PLANAR_IDX;
  bool bilateralFilterEnabled = false;  // SPS
  int lumaQp = 0;                   // the CU's luma QP, without the QP-BD offset
  const Pel* prediction = nullptr;  // inter reconstruction at the decoder: the component's prediction
  int predictionStride = 0;

  // Ceiling log2 of the sides (0 for a side of 1); inline, as every TU step asks for them.
  int log2Width() const { return ceilLog2Side(width); }
  int log2Height() const { return ceilLog2Side(height); }
  static int ceilLog2Side(int side) { return side > 1 ? 32 - __builtin_clz(unsigned(side - 1)) : 0; }
  // (log2 width + log2 height) >> 1
  int log2TrSize() const { return (log2Width() + log2Height()) >> 1; }
  // log2 width + log2 height is odd: scaled by 181 with an extra shift.
  bool isOddArea() const { return ((log2Width() + log2Height()) & 1) != 0; }
  // Log2 of the coefficient dynamic range D.
  int maxLog2TrDynamicRange() const { return extendedPrecision ? std::max(15, bitDepth + 6) : 15; }
  // D - bit depth - log2TrSize.
  int transformShift() const { return maxLog2TrDynamicRange() - bitDepth - log2TrSize(); }
  int scalingListType() const { return int(compID) + (isIntra ? 0 : 3); }
  // Transform skip and bypass of a 4-wide intra TU store the levels in reverse raster order.
  bool isRotated() const { return rotationEnabled && width == 4 && isIntra; }
  bool rdpcmEnabled() const { return isIntra ? implicitRdpcmEnabled : explicitRdpcmEnabled; }
};

class TComTrQuant
{
public:
  TComTrQuant();
  ~TComTrQuant();
  TComTrQuant(const TComTrQuant&) = delete;
  TComTrQuant& operator=(const TComTrQuant&) = delete;

  // Stores the options. May be called again (the decoder does at every parameter-set
  // activation): KLT work buffers are allocated when a KLT mode is on and freed when it
  // is switched off.
  void configure(int maxTrSize, int kltMode, bool useRdoq = false, bool useRdoqTs = false,
                 bool useSelectiveRdoq = false, bool isEncoder = false, bool fastTransformSkip = false,
                 bool useAdaptiveQpSelection = false);

  int getMaxTrSize() const { return m_uiMaxTrSize; }
  int getKltMode() const { return m_kltMode; }
  bool getUseRdoq() const { return m_useRdoq; }
  bool getUseRdoqTs() const { return m_useRdoqTs; }
  bool getUseSelectiveRdoq() const { return m_useSelectiveRdoq; }
  bool getUseAdaptiveQpSelection() const { return m_useAdaptiveQpSelection; }
  bool getFastTransformSkip() const { return m_fastTransformSkip; }
  bool isEncoder() const { return m_isEncoder; }

  void setComponentLambda(ComponentID compID, double lambda) { m_componentLambdas[compID] = lambda; }
  double getComponentLambda(ComponentID compID) const { return m_componentLambdas[compID]; }
  void useComponentLambda(ComponentID compID) { m_lambda = m_componentLambdas[compID]; }
  void setLambda(double lambda) { m_lambda = lambda; }
  double getLambda() const { return m_lambda; }

  void setScalingListEnabled(bool enabled) { m_scalingListEnabled = enabled; }
  bool getScalingListEnabled() const { return m_scalingListEnabled; }

  // ---- Transform-unit paths (TComTrQuant.cpp) ----

  // Residual (stride in samples) to levels (raster order of the TU, width x height) and
  // the sum of their magnitudes; fineLevels receives the levels at 7 more bits of
  // precision when adaptive QP selection is on. Sets tu.codedBlockFlag and, after residual
  // DPCM trials, tu.rdpcmMode. With useKlt a luma TU is transformed with the KLT basis
  // derived for its size, and KLT coefficient k is placed at scan position k.
  void forwardTransformAndQuantise(TrQuantTuParams& tu, const Pel* residual, int residualStride, TCoeff* levels,
                                   TCoeff* fineLevels, TCoeff& absSum, const QuantParams& qp, bool useKlt = false);
  // Reuse of the primary transform (or transform skip) of a residual across forward calls,
  // for a search that quantises the same residual under several secondary transforms.
  // While a record is set, a forward call that reaches the primary transform takes its
  // output from source when that is set, else computes it and copies it to sink when
  // that is set (width x height raster, before the secondary transform), and sets
  // reached. Lossless and residual-DPCM TUs never reach it; the caller keys and checks
  // the residual the source belongs to.
  struct PrimaryTransformReuse
  {
    const TCoeff* source = nullptr;
    TCoeff* sink = nullptr;
    bool reached = false;
  };
  void setPrimaryTransformReuse(PrimaryTransformReuse* reuse) { m_primaryReuse = reuse; }
  // Levels to residual. Sets tu.zeroRows / tu.zeroCols from the levels. With useKlt a luma
  // TU is inverse transformed with the KLT basis derived for its size; its levels are
  // expected in KLT order (the caller gathers them from the scan positions).
  void dequantiseAndInverseTransform(TrQuantTuParams& tu, Pel* residual, int residualStride, const TCoeff* levels,
                                     const QuantParams& qp, bool useKlt = false);

  // The residual of one component of an inter CU's single TU at the decoder: the inverse
  // path when the coded-block flag is set, else a zero residual; then, for chroma with a
  // non-zero cross-component weight, the scaled luma residual (lumaResidual) is added.
  // With useKlt the levels are in KLT order and a luma TU takes the KLT basis derived for
  // its size.
  void invTransformInterTu(TrQuantTuParams& tu, Pel* residual, int residualStride, const TCoeff* levels,
                           const QuantParams& qp, int crossComponentAlpha, const Pel* lumaResidual,
                           int lumaResidualStride, int lumaBitDepth, bool useKlt = false);

  // ---- The same paths on the TU iterator (TComTrQuantTu.cpp) ----
  // The record of a component of the TU, gathered from its CU (at the TU's first
  // partition), slice and parameter sets; the outputs are cleared, except the coded-block
  // flag (at transform depth 0) and the explicit DPCM mode, which are read from the CU.
  static TrQuantTuParams getTuParams(const TComTU& tu, ComponentID compID);

  // As the record forms; the coded-block flag and the explicit DPCM mode of the component
  // are written over the CU's area.
  void forwardTransformAndQuantise(TComTU& tu, ComponentID compID, const Pel* residual, int residualStride,
                                   TCoeff* levels, TCoeff* fineLevels, TCoeff& absSum, const QuantParams& qp,
                                   bool useKlt = false);
  // As the record form; the zero-row and zero-column counts of the levels are stored at the
  // TU's partition.
  void dequantiseAndInverseTransform(TComTU& tu, ComponentID compID, Pel* residual, int residualStride,
                                     const TCoeff* levels, const QuantParams& qp, bool useKlt = false);
  // The residual of one component of an inter CU's single TU at the decoder, written into
  // residual at the TU's place: the levels are the CU's coefficients at the TU's offset,
  // the QP that of the CU and component. A square luma TU of 4 to 32 samples whose KLT flag
  // is set takes the inter template KLT when the SPS enables it and the search finds
  // enough candidates (the ordinary transform otherwise); chroma takes cross-component
  // prediction from the luma residual already in residual; the bilateral filter reads
  // the prediction.
  void invTransformInterTu(TComTU& tu, ComponentID compID, TComYuv* residual, const TComYuv* prediction);
  static int getTransformIndex(const TComTU& tu, ComponentID compID);
  // With the weight of the CU for the component at the TU's partition (0: a copy).
  static void predictChromaResidualFromLuma(const TComTU& tu, ComponentID compID, const Pel* lumaResidual,
                                            int lumaStride, const Pel* chromaResidual, int chromaStride,
                                            Pel* target, int targetStride, int width, int height, bool reverse);

  // 6 (default path) when the multiple transforms are off for the CU's prediction type;
  // otherwise for chroma 7, for luma the CU's TU index (0..3) when its multiple-transform
  // flag is set, else 7.
  static int getTransformIndex(ComponentID compID, bool emtEnabledForPredMode, bool emtCuFlag, int emtTuIdx);

  // ---- Two-dimensional transforms (TComTrQuantTransform.cpp) ----
  // Blocks and coefficients are width x height raster arrays; sides 2..128. Only the
  // lowest 32 frequencies of a side longer than 32 are kept. D: log2 dynamic range.

  // Default path: compact DCT-II for sides 4..32, store DCT-II for 2, 64 and 128, the
  // 4x4 DST-VII when dst7Allowed (luma of an intra CU); a kltBlock goes to forwardKlt /
  // inverseKlt instead (square, the inverse unclipped).
  static void forwardTransform2D(int bitDepth, const TCoeff* block, TCoeff* coeff, int width, int height,
                                 bool dst7Allowed, int maxLog2TrDynamicRange, bool kltBlock = false);
  static void inverseTransform2D(int bitDepth, const TCoeff* coeff, TCoeff* block, int width, int height,
                                 int zeroCols, int zeroRows, bool dst7Allowed, int maxLog2TrDynamicRange,
                                 bool kltBlock = false);
  // Multiple-transform path on the basis store, types from the transform index.
  static void forwardEmtTransform2D(int bitDepth, const TCoeff* block, TCoeff* coeff, int width, int height,
                                    int maxLog2TrDynamicRange, int trIdx);
  static void inverseEmtTransform2D(int bitDepth, const TCoeff* coeff, TCoeff* block, int width, int height,
                                    int zeroCols, int zeroRows, int maxLog2TrDynamicRange, int trIdx);

  // Transform skip of a width x height residual (stride in samples) into / out of a raster
  // coefficient block, in reverse raster order when the TU is rotated.
  static void forwardTransformSkip(const TrQuantTuParams& tu, const Pel* residual, int residualStride,
                                   TCoeff* coeff);
  static void inverseTransformSkip(const TrQuantTuParams& tu, const TCoeff* coeff, Pel* residual,
                                   int residualStride);

  // ---- Quantisation (TComTrQuantQuantise.cpp) ----

  // Plain quantisation of coefficients into levels, with sign data hiding.
  void quantiseCoefficients(const TrQuantTuParams& tu, const TCoeff* coeff, TCoeff* levels, TCoeff* fineLevels,
                            TCoeff& absSum, const QuantParams& qp);
  // Whether any coefficient would quantise to a non-zero level (early all-zero test
  // before rate-distortion optimised quantisation).
  bool hasNonZeroQuantisedLevel(const TrQuantTuParams& tu, const TCoeff* coeff, const QuantParams& qp) const;
  // Sign data hiding over the 4x4 groups of a coefficient scan of numCoeff positions.
  // remainders: the rounding remainders of the quantiser (8 fraction bits).
  static void hideSignBits(TCoeff* levels, const TCoeff* coeff, const int* remainders, const uint32_t* scan,
                           int numCoeff, int maxLog2TrDynamicRange);
  // Levels to coefficients; only the part above tu.zeroRows and left of tu.zeroCols is
  // computed, the rest is zero.
  void dequantiseCoefficients(const TrQuantTuParams& tu, const TCoeff* levels, TCoeff* coeff,
                              const QuantParams& qp) const;
  static void dequantiseScaledRightShift(int width, int height, int zeroCols, int zeroRows, const TCoeff* src,
                                         int srcStride, TCoeff* dst, int dstStride, const int32_t* scales, int shift,
                                         int factor, TCoeff inMin, TCoeff inMax, TCoeff outMin, TCoeff outMax);
  static void dequantiseScaledLeftShift(int width, int height, int zeroCols, int zeroRows, const TCoeff* src,
                                        int srcStride, TCoeff* dst, int dstStride, const int32_t* scales, int shift,
                                        int factor, TCoeff inMin, TCoeff inMax, TCoeff outMin, TCoeff outMax);

  // ---- Residual DPCM (TComTrQuantDpcm.cpp) ----

  // Chooses and applies residual DPCM for a transform-skipped or bypassed TU: returns the
  // direction (RDPCM_OFF when DPCM does not apply or off won); for any other direction the
  // levels and absSum stand. Writes the direction to tu.rdpcmMode.
  int forwardResidualDpcm(TrQuantTuParams& tu, const Pel* residual, int residualStride, TCoeff* levels,
                          TCoeff& absSum, const QuantParams& qp);
  // One DPCM pass in the given direction; returns the sum of the level magnitudes.
  TCoeff applyForwardResidualDpcm(const TrQuantTuParams& tu, const Pel* residual, int residualStride,
                                  TCoeff* levels, const QuantParams& qp, int direction);
  // One sample of a transform-skipped TU at raster position pos: quantised into
  // levels[pos], and the level back to the residual the decoder reconstructs from it.
  void quantiseDpcmSample(const TrQuantTuParams& tu, int sample, TCoeff* levels, int pos, const QuantParams& qp,
                          bool halfRounding) const;
  Pel dequantiseDpcmSample(const TrQuantTuParams& tu, TCoeff level, const QuantParams& qp, int pos) const;
  // Undoes residual DPCM on the reconstructed residual (in place).
  static void inverseResidualDpcm(const TrQuantTuParams& tu, Pel* residual, int residualStride);
  // The DPCM direction of the TU: from the intra direction (18 horizontal, 50 vertical) for
  // intra CUs, the stored choice otherwise; RDPCM_OFF when DPCM does not apply.
  static int getRdpcmDirection(const TrQuantTuParams& tu);

  // ---- Quantisation tables (TComTrQuantScalingTables.cpp) ----

  // Every entry of every table from the flat scales, for all 49 shapes, 6 lists and 6
  // remainders. Arrays by channel type (luma, chroma). The decoder calls it for every
  // slice: when the tables already hold the flat fill of the same arguments nothing is
  // rewritten.
  void fillFlatQuantTables(const int maxLog2TrDynamicRange[MAX_NUM_CHANNEL_TYPE],
                           const int bitDepths[MAX_NUM_CHANNEL_TYPE]);
  // With this set the fills write the inverse scales only: a decoder never quantises, and
  // the forward and error-scale tables are two thirds of the fill (about 28 MB).
  void setDequantTablesOnly(bool only)
  {
    m_flatTablesCurrent = m_flatTablesCurrent && only == m_dequantTablesOnly;
    m_dequantTablesOnly = only;
  }
  // Error scales of one entry from its current forward scales.
  void computeRdoqErrorScale(int listId, int widthIdx, int heightIdx, int rem,
                             const int maxLog2TrDynamicRange[MAX_NUM_CHANNEL_TYPE],
                             const int bitDepths[MAX_NUM_CHANNEL_TYPE]);
  // The flat fill, then every square shape, list and remainder from the scaling list:
  // forward and inverse scales and error scales. Non-square shapes keep the flat tables
  // (a neutral weight of 16 everywhere). The decoder may call it too; it reads only the
  // inverse scales.
  void fillScalingListQuantTables(const TComScalingList& scalingList,
                                  const int maxLog2TrDynamicRange[MAX_NUM_CHANNEL_TYPE],
                                  const int bitDepths[MAX_NUM_CHANNEL_TYPE]);
  // Forward / inverse scales of the square entry of a size index from the list's weights
  // (min(8, side)^2 values in raster order, each covering side / 8 positions squared) and
  // its DC weight (position 0 of sides 16 and more). A weight of 0 counts as the neutral
  // 16, in both directions, so that no division by zero occurs.
  void buildQuantTableFromScalingList(const TComScalingList& scalingList, int listId, int sizeIdx, int rem);
  void buildDequantTableFromScalingList(const TComScalingList& scalingList, int listId, int sizeIdx, int rem);

  const int32_t* getQuantScaleTable(int widthIdx, int heightIdx, int listId, int rem) const
  {
    return m_quantScaleTable[widthIdx][heightIdx][listId][rem];
  }
  const int32_t* getDequantScaleTable(int widthIdx, int heightIdx, int listId, int rem) const
  {
    return m_dequantScaleTable[widthIdx][heightIdx][listId][rem];
  }
  const double* getRdoqErrorScale(int widthIdx, int heightIdx, int listId, int rem) const
  {
    return m_rdoqErrorScale[widthIdx][heightIdx][listId][rem];
  }
  double getRdoqErrorScaleFlat(int widthIdx, int heightIdx, int listId, int rem) const
  {
    return m_rdoqErrorScaleFlat[widthIdx][heightIdx][listId][rem];
  }

  // ---- Cross-component residual prediction (TComTrQuantCrossComponent.cpp) ----

  // Chroma residual minus (forward) or plus (reverse, clipped to 16 bits) the luma residual
  // scaled by alpha / 8 after alignment to the chroma bit depth. target may be the chroma
  // block itself.
  static void predictChromaResidualFromLuma(int alpha, int lumaBitDepth, int chromaBitDepth, const Pel* lumaResidual,
                                            int lumaStride, const Pel* chromaResidual, int chromaStride,
                                            Pel* target, int targetStride, int width, int height, bool reverse);

  // ---- Template-matching KLT: candidates (TComTrQuantKlt.cpp), basis and transforms ----
  // ---- (TComTrQuantKltBasis.cpp) ----
  // A KLT block is a square luma block of side N = 4, 8, 16 or 32 (blockSize); T is the
  // template thickness (g_kltIntraTemplateSize / g_kltInterTemplateSize by kltSizeIndex).
  // Everything here needs the buffers that configure makes while a KLT mode is on. The
  // decoder repeats every step, so the order of visits, ties, limits and floating-point
  // operations are part of the coded format.

  // Intra, in this order: the template of the block from the current reconstruction;
  // the candidate search (list reset, then searchIntraKltRegions); the prediction, the
  // rounded average of the best min(K, 8) candidate blocks (false when K is 0, K returned
  // in candidateCount); the training samples (false when K < 8) and the basis.
  void buildIntraKltTemplate(const KltIntraBlockInfo& block, int blockSize, int templateSize);
  void searchIntraKltCandidates(const KltIntraBlockInfo& block, int blockSize, int templateSize);
  // Visits the five regions around the block (above and left inside the CTU, above the
  // CTU, left of the CTU down to and below the block's top), each from its bottom row up
  // and from the right leftwards. A position counts only when its block and template are
  // reconstructed, inside the picture and inside the tile; nothing is found when the
  // block's own template is not.
  void searchIntraKltRegions(const KltIntraBlockInfo& block, int blockSize, int templateSize);
  bool predictFromKltCandidates(Pel* prediction, int predictionStride, int blockSize, int& candidateCount);
  bool prepareIntraKltSamples(const Pel* prediction, int predictionStride, int blockSize);
  // prepareIntraKltSamples, then deriveKltBasis; false when the samples cannot be formed.
  bool prepareIntraKlt(const Pel* prediction, int predictionStride, int blockSize);

  // Inter, in this order: the patch (template from the current reconstruction plus the
  // motion-compensated prediction, stride in samples); the candidate search over the
  // references of both lists at whole samples, then at the quarter-sample phases around
  // the kept candidates; the training samples (false when K < 8) and the basis. Nothing is
  // found when the block's template leaves the picture.
  void buildInterKltPatch(const KltInterBlockInfo& block, const Pel* prediction, int predictionStride,
                          int blockSize, int templateSize);
  void searchInterKltCandidates(const KltInterBlockInfo& block, int blockSize, int templateSize);
  // The whole-sample window of +-32 samples around mv (1/16 sample) in the reference
  // picture of refIdx, rows top to bottom, columns left to right.
  void searchInterKltWindow(const KltInterBlockInfo& block, const MotionVector& mv, int refIdx, int blockSize,
                            int templateSize);
  // Keeps the listed candidates (their count becomes the search count) for the refinement.
  void saveInterKltCandidates();
  void refineInterKltCandidates(int blockSize, int templateSize);
  bool prepareInterKltSamples(int blockSize, int templateSize);
  // prepareInterKltSamples, then deriveKltBasis; false when the samples cannot be formed.
  bool prepareInterKlt(int blockSize, int templateSize);

  // The same steps for the block of a CU at partition partIdx (an index of the CU's own
  // partition arrays), taking the block record from the CU, its picture, slice and
  // parameter sets (TComTrQuantKltCu.cpp). Intra availability inside the CTU comes from the
  // picture's coded map, which must mark exactly the reconstructed units at the time of the
  // search. The inter search reads the quarter-sample phase pictures of the slice's
  // references and the CU's motion; prediction holds the block at the partition's place.
  void buildIntraKltTemplate(const TComDataCU* cu, uint32_t partIdx, int blockSize, int templateSize);
  void searchIntraKltCandidates(const TComDataCU* cu, uint32_t partIdx, int blockSize, int templateSize);
  void buildInterKltPatch(const TComDataCU* cu, uint32_t partIdx, const TComYuv* prediction, int blockSize,
                          int templateSize);
  void searchInterKltCandidates(const TComDataCU* cu, uint32_t partIdx, int blockSize, int templateSize);
  // The template-matching block of an intra CU's luma TU at partIdx, as both programs form
  // it: the template and the candidate search, the prediction (the rounded average of the
  // best min(K, 8) candidates) and, with at least 8 candidates, the KLT basis of the block
  // (useKlt; with fewer the block keeps the ordinary transform). False when no candidate
  // was found: the block has no prediction then.
  bool predictIntraKltBlock(const TComDataCU* cu, uint32_t partIdx, int blockSize, Pel* prediction,
                            int predictionStride, bool& useKlt);
  // dequantiseAndInverseTransform of a KLT block: the levels (raster order, as coded) are
  // read with coefficient k at the k-th position of the TU's scan, the order the inverse
  // KLT takes them in; levels are left unchanged.
  void dequantiseAndInverseKlt(TComTU& tu, ComponentID compID, Pel* residual, int residualStride,
                               const TCoeff* levels, const QuantParams& qp);

  // The basis of a block size from the first numSamples training samples (at least the
  // minimum count): covariance eigenvectors for N = 4 and 8, Gram-matrix eigenvectors
  // mapped to sample space for N = 16 and 32. The integer basis of the size becomes the
  // one forwardKlt and inverseKlt use. Always true.
  bool deriveKltBasis(int blockSize, int numSamples);
  bool deriveKltBasisByCovariance(int blockSize, int numSamples);
  bool deriveKltBasisBySampleGram(int blockSize, int numSamples);
  void computeKltCovariance(int blockSize, int numSamples);
  void computeKltGramMatrix(int blockSize, int numSamples);
  // Replaces the values by their magnitudes and sorts them in descending order, stably;
  // order[i] receives the original index of sorted entry i.
  static void sortEigenvalues(int* order, double* values, int count);
  // KLT of a blockSize x blockSize block (raster order) with the last basis derived for the
  // size: forward shift bitDepth + 2 log2(N) - 5, inverse shift 25 - bitDepth.
  static void forwardKlt(int bitDepth, const TCoeff* residual, TCoeff* coeff, int blockSize);
  static void inverseKlt(int bitDepth, const TCoeff* coeff, TCoeff* residual, int blockSize);

  // K, the valid candidates of the last search (set by the prediction or sample step).
  int getKltCandidateCount() const { return m_kltCandidateCount; }
  int getKltSearchCount() const { return m_kltSearchCount; }
  const KltCandidateList& getKltCandidateList() const { return m_kltCandidateList; }
  // Training sample buffer i (0..99) of 1024 samples, N x N in raster order.
  int16_t* getKltTrainingSamples(int i) { return m_kltCandidateBlocks[i]; }
  // The integer basis of a size: N^2 rows of N^2 values, row k = basis vector k.
  const int16_t* getKltIntegerBasis(int blockSize) const { return m_kltBasis16[kltSizeIndex(blockSize)]; }
  // The template or patch of a size: (N + T)^2 samples, stride N + T.
  const Pel* getKltPatch(int blockSize) const { return m_kltPatches[kltSizeIndex(blockSize)]; }

private:
  void buildQuantTableFromWeights(const int* weights, int dcWeight, int listId, int sizeIdx, int rem);
  void buildDequantTableFromWeights(const int* weights, int dcWeight, int listId, int sizeIdx, int rem);
  void allocateQuantTables();
  void releaseQuantTables();
  void allocateKltBuffers();
  void releaseKltBuffers();
  // Whether the scaling-list tables serve this TU.
  bool scalingListApplies(const TrQuantTuParams& tu) const
  {
    return m_scalingListEnabled && (!tu.transformSkip || (tu.width == 4 && tu.height == 4));
  }

  // Members in the order of the object's description; the RDOQ work arrays, the bit
  // estimates, the slice-QP adaptation statistics and the KLT bases join with their tools.
  TCoeff* m_tempCoeff;  // 128 x 128: primary transform output and dequantised coefficients
  double m_componentLambdas[MAX_NUM_COMPONENT];
  double m_lambda;
  int m_uiMaxTrSize;
  bool m_isEncoder;
  bool m_useRdoq;
  bool m_useRdoqTs;
  int m_kltMode;  // bit 0 intra KLT, bit 1 inter KLT
  bool m_useSelectiveRdoq;
  bool m_useAdaptiveQpSelection;
  bool m_fastTransformSkip;
  bool m_scalingListEnabled;
  bool m_dequantTablesOnly = false;
  PrimaryTransformReuse* m_primaryReuse = nullptr;  // see setPrimaryTransformReuse

  // [log2 width - 1][log2 height - 1][list][rem]: width x height arrays in raster order.
  int32_t* m_quantScaleTable[SCALING_LIST_SIZE_NUM][SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM][NUM_QP_REMAINDERS];
  int32_t* m_dequantScaleTable[SCALING_LIST_SIZE_NUM][SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM][NUM_QP_REMAINDERS];
  double* m_rdoqErrorScale[SCALING_LIST_SIZE_NUM][SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM][NUM_QP_REMAINDERS];
  double m_rdoqErrorScaleFlat[SCALING_LIST_SIZE_NUM][SCALING_LIST_SIZE_NUM][SCALING_LIST_NUM][NUM_QP_REMAINDERS];
  // The arguments of the flat fill the tables hold, while no other fill has overwritten it.
  bool m_flatTablesCurrent;
  int m_flatTablesRange[MAX_NUM_CHANNEL_TYPE];
  int m_flatTablesBitDepths[MAX_NUM_CHANNEL_TYPE];
  // One allocation per table kind; the entry pointers point into it.
  int32_t* m_quantScaleStorage;
  int32_t* m_dequantScaleStorage;
  double* m_rdoqErrorScaleStorage;

  // KLT work buffers, allocated by configure while a KLT mode is on. Per-size arrays by
  // log2(block size) - 2 for the KLT block sizes 4, 8, 16, 32.
  int16_t* m_kltCandidateBlocks[100];  // 1024 samples each
  float* m_kltBasis[4];                // size^2 rows of size^2
  int16_t* m_kltBasis16[4];            // size^2 rows of size^2
  float* m_kltCovariance[4];           // size^2 x size^2
  int16_t* m_kltPatches[4];            // (size + 3)^2
  float* m_kltGramEigenvectors;        // 1024 rows of 1024

  // ---- Template-matching KLT state (TComTrQuantKlt.cpp) ----
  KltCandidateList m_kltCandidateList;
  int m_kltCandidateCount = 0;    // K of the last search
  int m_kltSearchCount = 0;       // inter candidates that the refinement visits
  int m_kltNumRefIndices = 0;     // reference indices handed out by the last search
  // Per reference index: the block's position in the picture it stands for, and for the
  // whole-sample indices of an inter search that picture's phase pictures.
  const Pel** m_kltRefBase = nullptr;
  TComPicYuv* const** m_kltRefPic = nullptr;
  int m_kltRefStride = 0;         // common stride of the pictures of m_kltRefBase
  double* m_kltEigenvalues = nullptr;  // as returned, then the sorted magnitudes
  int* m_kltEigenOrder = nullptr;      // eigenvector index of each sorted position

  // ==== Coefficient contexts, RDOQ, slice QP adaptation, secondary transform, bilateral
  // filter of inter TUs (TComCoeffContexts.cpp, TComTrQuantRdoq.cpp, TComTrQuantSliceQp.cpp,
  // TComSecondaryTransform.cpp, TComTrQuant.cpp) ====
public:
  // ---- Coefficient contexts (inline in TComCoeffContexts.h) ----
  // Shared by the entropy coder's coefficient writer, the parser and RDOQ. levels: the
  // TU's levels (raster, width x height, powers of two; signs ignored); pos: raster
  // position of the coefficient. The template is the five neighbours right (x+1, x+2),
  // below-right, below (y+1, y+2) that lie inside the block: in reverse scan order they
  // are coded before the coefficient. Results are indices within one channel type.

  // 0..17 (luma) or 0..11 (chroma).
  static int getSignificanceContext(const TCoeff* levels, int pos, int width, int height, bool chroma);
  // 1..15 (luma) or 1..5 (chroma).
  static int getGreater1Context(const TCoeff* levels, int pos, int width, int height, bool chroma);
  static int getGreater2Context(const TCoeff* levels, int pos, int width, int height, bool chroma);
  // 0..9.
  static int getRiceParameterFromTemplate(const TCoeff* levels, int pos, int width, int height);
  // The four above from one read of the template: returns the significance context.
  static int getRdoqContexts(const TCoeff* levels, int pos, int width, int height, bool chroma, int& greater1Ctx,
                             int& greater2Ctx, int& riceParam);
  // 0 or 1: whether the group to the right or the group below is significant. groupFlags:
  // raster over the group grid of widthInGroups x heightInGroups; an 8x8 TU (2 x 2 groups)
  // in horizontal scan is laid out as 1 x 4 groups (x = 0, y = group index), in vertical
  // scan as 4 x 1 (y = 0), and the caller gives the position and the flags in that layout.
  static int getSigGroupContext(const uint8_t* groupFlags, int groupX, int groupY, int widthInGroups,
                                int heightInGroups, int scanType);

  // ---- Rate-distortion optimised quantisation (TComTrQuantRdoq.cpp) ----
  // Rates are in 1/32768 bit; a cost is rate * lambda + distortion.

  // The estimates RDOQ reads; the entropy coder's rate estimator fills them for the TU's
  // size and channel type before the TU is quantised.
  CoeffBitEstimates* getEstimatedBits() { return m_estimatedBits; }
  const CoeffBitEstimates* getEstimatedBits() const { return m_estimatedBits; }

  // Levels of one TU component (width and height at least 4) chosen by rate-distortion
  // cost, with coefficient-group zeroing, the last position and coded-block-flag choice
  // and cost-based sign data hiding. absSum grows by the sum of the level magnitudes.
  void quantiseRdo(const TrQuantTuParams& tu, const TCoeff* coeff, TCoeff* levels, TCoeff* fineLevels, TCoeff& absSum,
                   const QuantParams& qp);
  // The level of one coefficient of scaled magnitude lvl (level = lvl >> qBits): maxAbs and
  // maxAbs - 1, and 0 when maxAbs < 3 outside the last position. Writes the cost of the
  // chosen level and the cost of its significance flag; costZero is the cost of level 0.
  int decideCodedLevel(double& costLevel, double costZero, double& costSigFlag, int64_t lvl, int maxAbs, int sigCtx,
                       int greater1Ctx, int greater2Ctx, int riceParam, int gt1Count, int gt2Count, int qBits,
                       double errorScale, bool isLastPosition, bool extendedPrecision,
                       int maxLog2TrDynamicRange) const;
  // The rate of a level magnitude, sign bit included; gt1Count and gt2Count: levels >= 1
  // and > 1 coded in the group so far.
  int getLevelRate(int level, int greater1Ctx, int greater2Ctx, int riceParam, int gt1Count, int gt2Count,
                   bool extendedPrecision, int maxLog2TrDynamicRange) const;
  double getSigGroupRate(int ctx, int flag) const { return m_estimatedBits->sigGroupBits[ctx][flag] * m_lambda; }
  double getSignificanceRate(int ctx, int flag) const { return m_estimatedBits->sigBits[ctx][flag] * m_lambda; }
  // Prefix and suffix rate of a last position (x along the first coded axis: for a
  // vertical scan the caller passes the row as x).
  int getLastPositionRate(int posX, int posY, ChannelType channelType) const;
  double getCost(double rate) const { return rate * m_lambda; }
  static int getBypassBinRate() { return 32768; }

  // ---- Slice QP adaptation (TComTrQuantSliceQp.cpp) ----
  static const int LEVEL_STAT_MAX = 30;  // entry 30 pools every level of 30 and more

  // Offsets 1 from base QP 17 on, 0 below.
  void resetSliceQpOffsets();
  int getSliceQpOffset(int qpBase) const { return m_sliceQpOffset[qpBase]; }
  void clearLevelStatistics();
  // Pools one non-zero luma level of an inter CU with its fine-precision level.
  void addLevelStatistic(TCoeff level, TCoeff fineLevel) { accumulateLevelStatistic(level, fineLevel, m_levelStatSum, m_levelStatCount); }
  // The same pooling into LEVEL_STAT_MAX + 1 sums and counts of the caller's.
  static void accumulateLevelStatistic(TCoeff level, TCoeff fineLevel, double* sums, uint32_t* counts);
  // Adds LEVEL_STAT_MAX + 1 pooled sums and counts to the slice's.
  void addLevelStatistics(const double* sums, const uint32_t* counts);
  int getLevelStatCount(int u) const { return int(m_levelStatCount[u]); }
  double getLevelStatSum(int u) const { return m_levelStatSum[u]; }
  // At the end of a slice of base QP qpBase coded at qpUsed: the QP that would have
  // matched the statistics, within qpUsed +- 3, stored as the offset of qpBase.
  void adaptSliceQpFromLevelStatistics(int qpBase, int qpUsed);

  // ---- Secondary transform (TComSecondaryTransform.cpp) ----
  // Rotations on the process-wide work vector of each direction (16 or 64 elements, 32
  // times the coefficients), for class 0..34 and set 0..2.
  static void forwardSecondaryTransform4x4(int cls, int set);
  static void forwardSecondaryTransform8x8(int cls, int set);
  static void inverseSecondaryTransform4x4(int cls, int set);
  static void inverseSecondaryTransform8x8(int cls, int set);
  static int32_t* getSecondaryTransformWork(bool inverse)
  {
    return inverse ? s_secondaryInverseWork : s_secondaryForwardWork;
  }
  // Whether the TU takes the secondary transform: a non-zero index, sides of 4 and more,
  // not transform skip.
  static bool secondaryTransformApplies(const TrQuantTuParams& tu);
  // Whether the secondary transform changes the TU's coefficients: it applies and its index
  // fits the direction. Otherwise the TU is coded as with index 0.
  static bool secondaryTransformTakesEffect(const TrQuantTuParams& tu);
  // The transform of the low-frequency corner of a primary-transform block (raster,
  // stride tu.width) and its inverse on a dequantised block. An index that does not fit
  // the direction (above 1 for planar and DC) leaves the block unchanged.
  static void applyForwardSecondaryTransform(const TrQuantTuParams& tu, TCoeff* coeff);
  static void applyInverseSecondaryTransform(const TrQuantTuParams& tu, TCoeff* coeff);

  // ---- Bilateral filter of inter TUs (TComTrQuant.cpp) ----
  // A luma TU with coded coefficients, the SPS flag set, the CU's QP at least 18 and a
  // smaller side below 16: invTransformInterTu ends by filtering its reconstruction
  // (tu.prediction plus the residual) and leaves the residual of the filtered block.
  static bool interBilateralFilterApplies(const TrQuantTuParams& tu);

private:
  void allocateRdoqBuffers();
  void releaseRdoqBuffers();

  CoeffBitEstimates* m_estimatedBits = nullptr;
  int32_t m_sliceQpOffset[MAX_QP + 1] = {};
  uint32_t m_levelStatCount[LEVEL_STAT_MAX + 1] = {};  // by level 1..30
  double m_levelStatSum[LEVEL_STAT_MAX + 1] = {};
  // RDOQ work arrays, 128 x 128 entries; cost arrays by scan position, the others by
  // raster position. The cost arrays are kept where the later passes read them: the
  // significance cost at every decided position, the level and uncoded costs where a
  // level was chosen.
  double* m_costLevel = nullptr;       // cost of the chosen level
  double* m_costSigFlag = nullptr;     // cost of its significance flag
  double* m_costZero = nullptr;        // cost of level 0: the uncoded distortion
  // The state of the group walk at each level decision, packed, from which (with the
  // level's template) sign hiding prices the change of a level by one only where it looks.
  uint32_t* m_decisionContext = nullptr;
  // The level-independent pre-pass of RDOQ (TComTrQuantRdoqKernels.h), by raster position.
  int64_t* m_scaledLevel = nullptr;    // capped |c| * q
  int32_t* m_roundedLevel = nullptr;   // its level under half rounding
  double* m_uncodedCost = nullptr;     // the distortion of level 0
  // The levels decided so far as packed template shares (coeffctx::packedTemplateShare)
  // with two zero columns right and two zero rows below (stride width + 2), so that the
  // context templates read them without bounds tests.
  uint32_t* m_templateLevels = nullptr;
  uint32_t* m_templateWritten = nullptr;  // the entries of m_templateLevels one call set
  static int32_t s_secondaryForwardWork[64];
  static int32_t s_secondaryInverseWork[64];
};

#include "TComCoeffContexts.h"
