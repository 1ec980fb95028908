#pragma once
// The prediction object: every intra and inter prediction operation is a member, and
// the object owns the work memory they share, sized for the largest CU (128 x 128)
// plus the interpolation margins, so that predicting a block allocates nothing. The
// encoder's search object derives from it; the decoder owns one. One object serves
// one thread.
//
// Lifecycle: the constructor makes the buffers that do not depend on the chroma
// format (BIO gradients, planar reference lines) and readies the template-matching
// distortion functions. allocateWorkBuffers makes the rest for one chroma format; a
// call with another format releases and re-creates them, a call with the same format
// keeps them and only refreshes the tables. releaseWorkBuffers frees them again; the
// destructor frees everything.

#include <functional>
#include <vector>

#include "CommonDef.h"
#include "TComBioKernels.h"
#include "TComMotionInfo.h"
#include "TComPicYuv.h"
#include "TComRdCost.h"
#include "TComWeightPrediction.h"
#include "TComYuv.h"

class TComDataCU;

// Work-buffer geometry, in samples unless stated.
static const int PRED_BIO_GRADIENT_SIZE = MAX_CU_SIZE * MAX_CU_SIZE;  // one gradient plane, stride MAX_CU_SIZE
static const int PRED_PLANAR_LINE_SIZE = 4 * MAX_CU_SIZE + 1;         // 513 int32: a planar reference line
static const int PRED_REF_FILTER_LINE_SIZE = PRED_PLANAR_LINE_SIZE + 8;  // 521 int32: the line with padding
static const int PRED_INTRA_REF_SIDE = 2 * MAX_CU_SIZE + 1;            // 257: W + H + 1 for a 128 x 128 block
static const int PRED_INTRA_REF_SIZE = PRED_INTRA_REF_SIDE * PRED_INTRA_REF_SIDE;  // 66049
static const int PRED_LM_LUMA_STRIDE = MAX_CU_SIZE / 2 + 2;  // 66: down-sampled luma of a block and its neighbours
static const int PRED_NUM_LM_ALT_FILTERS = 4;
static const int PRED_LM_DIVISION_TABLE_SIZE = 32;
static const int PRED_RECIPROCAL_TABLE_SIZE = 64;
static const int PRED_NUM_SUB_PU_MOTION_SETS = 3;
static const int PRED_SUB_PU_MOTION_SIZE = 2 * MAX_NUM_PARTS_IN_CTU;  // two lists of 1024 sub-blocks
static const int PRED_NUM_FRUC_MERGE_CANDS = 14;
// Sides of the block buffers: the largest CU plus the margins of their users.
static const int PRED_LIST_PREDICTION_SIDE = MAX_CU_SIZE + 4;    // 132
static const int PRED_TEMP_PREDICTION_SIDE = MAX_CU_SIZE + 2;    // 130
static const int PRED_HALF_SAMPLE_WIDTH = MAX_CU_SIZE + 16;      // 144
static const int PRED_HALF_SAMPLE_HEIGHT = MAX_CU_SIZE + 1;      // 129
static const int PRED_INTERMEDIATE_WIDTH = MAX_CU_SIZE + 20;     // 148
static const int PRED_INTERMEDIATE_HEIGHT = MAX_CU_SIZE + 12;    // 140
static const int PRED_NUM_INTERMEDIATE_BLOCKS = 4;
static const int PRED_NUM_SUB_SAMPLE_PHASES = 4;                 // quarter-sample phases per direction

class TComPic;

class TComPrediction : public TComWeightPrediction
{
public:
  TComPrediction();
  virtual ~TComPrediction();

  // Makes the work buffers for chromaFormat (after releasing those of another format)
  // and fills the tables; bitDepth is the luma bit depth, which the linear-model
  // division table depends on. With allocatePictureBuffer, also the picture-sized work
  // buffer of the sub-sample reference pictures, kept while picture size, chroma
  // format and CTU size stay the same. Called once by the encoder and at every
  // picture's first slice by the decoder.
  void allocateWorkBuffers(ChromaFormat chromaFormat, int bitDepth, bool allocatePictureBuffer, int picWidth,
                           int picHeight, uint32_t maxCUWidth, uint32_t maxCUHeight, uint32_t maxDepth);
  // Frees what allocateWorkBuffers made; safe to call at any time, and twice.
  void releaseWorkBuffers();

  // Fills the luma planes of the fifteen quarter-sample phase pictures
  // phasePictures[4 * i + j], i the vertical and j the horizontal phase in quarter
  // samples, from the reconstruction in phasePictures[0], whose border is extended
  // first: the sample of entry 4i + j at a whole position (x, y) is the luma sample at
  // (x + j/4, y + i/4), interpolated with the 8-tap filter, rounded and clipped to the
  // luma clipping range. All sixteen pictures end with extended borders; chroma planes
  // are not written. Needs the picture work buffer (allocateWorkBuffers with
  // allocatePictureBuffer) of the reconstruction's size.
  void buildSubSamplePhasePictures(TComPicYuv* const phasePictures[PRED_NUM_SUB_SAMPLE_PHASES * PRED_NUM_SUB_SAMPLE_PHASES],
                                   int bitDepth);
  // The same for a coded picture once its reconstruction is final: its phase table
  // (entry 0 the reconstruction) at the SPS luma bit depth. Called only when the SPS
  // enables the inter KLT, so the picture owns its fifteen phase pictures.
  void buildSubSampleReferencePictures(TComPic* pic);

  // ---- decoder: the AMVP predictor of a parsed MVP index (TComPredictionAmvpFetch.cpp) ----
  // The predictor of list `list` from the CU's AMVP candidate list (built beforehand by
  // TComDataCU::buildAmvpCandidates): with more than one candidate the one of the CU's
  // MVP index at partIdx, which must be set; otherwise candidate 0, and the CU's MVP
  // index becomes 0 and its MVP count the candidate count over the CU.
  static void fetchAmvpPredictorByIndex(TComDataCU* cu, uint32_t partIdx, RefPicList list, MotionVector& out);
  // The same for the three control points of an affine CU from the list's affine
  // candidates of affineType (0 four-parameter, 1 six-parameter).
  static void fetchAffineAmvpPredictorByIndex(TComDataCU* cu, uint32_t partIdx, RefPicList list, MotionVector* out,
                                              int affineType);

  // ==== Inter prediction: motion compensation and its tools ====
  // Sources: TComPredictionInter.cpp (partition entry, list paths, combination, component
  // interpolation), TComPredictionBio.cpp (optical flow), TComPredictionDmvr.cpp
  // (decoder-side refinement), TComPredictionLic.cpp (illumination compensation),
  // TComPredictionObmc.cpp (overlapped blocks), TComPredictionAffine.cpp (the affine
  // search's luma prediction). Motion vectors are in 1/16 luma sample; block sizes are
  // luma samples and partition indices are relative to the CU. Predictions that are still
  // to be combined are kept at the intermediate precision of the interpolation filter.
  // Encoder and decoder run the same code, so every decision and rounding here is part
  // of the format.

  // Predicts the whole CU (its size at partition 0) into dst at partition 0 from list 0,
  // list 1 or, with REF_PIC_LIST_X, the lists the CU uses, with every tool that the SPS
  // and the CU's flags switch on. partIdx must be -1 or 0. allowDmvr permits decoder-side
  // refinement (the decoder always permits it); refinement writes the refined vectors
  // into the CU.
  void predictInterPartition(TComDataCU* cu, TComYuv* dst, bool allowDmvr, RefPicList refList = REF_PIC_LIST_X,
                             int partIdx = -1);
  // True when a B-slice partition without weighted bi-prediction or FRUC has two
  // references of the same POC and equal vectors: one list-0 prediction serves for both.
  bool isBiMotionRedundant(const TComDataCU* cu, uint32_t partIdx) const;
  // All components of a width x height block of one list into dst at partIdx. bi keeps
  // the output at intermediate precision; bioGradients also computes the luma optical-flow
  // gradients of the list m_currentRefList; wholeBlock predicts the block in one piece with
  // the motion of partIdx and forbids refinement. Sub-blocks with non-uniform motion are
  // predicted in runs of equal motion along each row.
  void predictUniDirectional(TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height, RefPicList list,
                             TComYuv* dst, bool allowDmvr, bool bioGradients, bool bi, bool wholeBlock);
  // A block predicted from the lists in use and combined (weighted prediction, optical
  // flow or the average) into dst. neighbourMotion marks the prediction of a block with a
  // neighbour's motion for OBMC: one piece, no optical flow, no refinement.
  void predictBiDirectional(TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height, TComYuv* dst,
                            bool allowDmvr, bool neighbourMotion);
  // Combines the list predictions pred0 and pred1 at partIdx into dst: refinement when it
  // applies, then optical flow for luma when bioApplied, else the rounded average. With
  // one valid reference index that list's final-precision prediction is copied, clipped.
  void combineBiPredictionWithBio(TComDataCU* cu, TComYuv* pred0, TComYuv* pred1, int refIdx0, int refIdx1,
                                  uint32_t partIdx, uint32_t width, uint32_t height, TComYuv* dst,
                                  const int bitDepths[MAX_NUM_CHANNEL_TYPE], bool bioApplied, bool allowDmvr,
                                  bool neighbourMotion);
  // One component of one list's block: the vector is clipped in place, the block
  // interpolated from refPic into dst at partIdx (at the buffer's origin when frucMode is
  // non-zero, which also selects the SPS FRUC luma filter). bioGradients computes the luma
  // gradients first; interpolate false computes only those. illuminationCompensation
  // applies the CU's fitted scale and offset to the final samples (then converted to
  // intermediate precision when bi).
  void interpolateComponentBlock(ComponentID compID, const TComDataCU* cu, const TComPicYuv* refPic, uint32_t partIdx,
                                 MotionVector& mv, uint32_t width, uint32_t height, TComYuv* dst, bool bi,
                                 int bitDepth, bool bioGradients, int frucMode, bool illuminationCompensation,
                                 bool interpolate = true);
  // The square sub-block side of FRUC motion for a width x height block of the CU: the
  // nominal size of the CU, halved until it fits and divides the block.
  int getFrucSubBlockSize(const TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height) const;
  // max(4, (1 << e) >> refineDepth), e from the log2 CU sides; a depth beyond the width of
  // the shift gives 4.
  static int getNominalFrucSubBlockSize(uint32_t cuWidth, uint32_t cuHeight, int refineDepth);

  // ---- FRUC motion derivation (TComPredictionFruc.cpp, TComPredictionFrucRefine.cpp) ----
  // Motion derived alike by encoder and decoder: bilateral matching (mode 1, B slices)
  // and template matching (modes 2 and 3) at CU level, then per sub-block; the template
  // search also yields one AMVP candidate. Costs are unsigned; FRUC_COST_INVALID means
  // no valid cost. The candidate lists, templates and last bilateral list persist
  // between calls; the stored template result is shared by every prediction object.
  static const uint32_t FRUC_COST_INVALID = 0xFFFFFFFFu;
  // CU-level search of the CU's FRUC mode; on success the CU's motion holds the result
  // over the whole CU. reuseStored (mode 3 only) takes the result the last template
  // search stored for the other mode instead of searching.
  bool deriveFrucMergeMotion(TComDataCU* cu, uint32_t partIdx, bool reuseStored);
  // Sub-block refinement of a CU whose CU-level result is in its motion field; always true.
  bool searchFrucSubBlockMotion(TComDataCU* cu, bool templateMatching);
  // Template-matched vector of list/refIdx for the AMVP list, written over the CU.
  // Virtual so that the encoder can reuse the result of identical inputs.
  virtual bool deriveFrucAmvpCandidate(TComDataCU* cu, uint32_t partIdx, RefPicList list, int refIdx,
                                       const std::vector<MotionVector>& amvpCandidates);
  // The sequence callers follow: for a merge CU the CU-level search and, when it succeeds,
  // the sub-block refinement (template matching for FRUC modes 2 and 3); otherwise the
  // AMVP candidate of list/refIdx. Returns whether motion was derived.
  bool deriveFrucMotion(TComDataCU* cu, uint32_t partIdx, RefPicList list, int refIdx,
                        const std::vector<MotionVector>& amvpCandidates, bool reuseStored);
  // Whether the template search prefers bi-prediction: 2 biCost <= 5 min(cost0, cost1),
  // in unsigned 32-bit arithmetic as the decoder computes it.
  static bool isFrucBiPredictionGood(uint32_t biCost, uint32_t cost0, uint32_t cost1);
  // The stored template result and its flag back to their start state.
  static void resetFrucStoredTemplateResult();

  // Above (4 rows) and left (4 columns) reconstructed templates of the block; false
  // when neither lies in an earlier CU.
  bool prepareFrucTemplate(const TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height);
  uint32_t computeFrucTemplateCost(const TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height,
                                     RefPicList list, const MvRefPair& candidate, uint32_t startCost);
  // Mirrored is written only when a mirrored reference exists.
  uint32_t computeFrucBilateralCost(const TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height,
                                      RefPicList list, const MvRefPair& candidate, MvRefPair& mirrored,
                                      uint32_t startCost);
  // Each template T becomes 2T - P, P its prediction with the list-0 motion.
  void updateFrucTemplatesForSecondList(const TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height,
                                        const MvRefPair& list0Motion);
  // refIdx -1 takes every reference; amvpCandidates may be null.
  void buildFrucCandidateList(const TComDataCU* cu, uint32_t partIdx, RefPicList list, int refIdx,
                              const std::vector<MotionVector>* amvpCandidates);
  void buildFrucSubBlockCandidateList(const TComDataCU* cu, uint32_t partIdx, RefPicList list, const MvRefPair& seed,
                                      int subBlockTerm, int subBlockArea);
  uint32_t selectFrucSubBlockCandidate(MvRefPair best[NUM_REF_PIC_LIST_01], RefPicList& list,
                                         const TComDataCU* cu, uint32_t partIdx, const MotionVector& start,
                                         uint32_t width, uint32_t height, bool templateMatching, bool mvCost);
  void addFrucCandidateUnique(const MvRefPair& candidate, RefPicList list);
  const std::vector<MvRefPair>& getFrucCandidates(RefPicList list) const { return m_frucCandidates[list]; }

  // Pattern refinements of work[list] around it (the other list's entry follows as the
  // mirror in bilateral mode); start is the vector the MV cost is measured from.
  uint32_t refineFrucMvDiamond(MvRefPair work[NUM_REF_PIC_LIST_01], RefPicList list, const TComDataCU* cu,
                                 uint32_t partIdx, const MotionVector& start, uint32_t width, uint32_t height,
                                 uint32_t bestCost, bool templateMatching, bool noMvCost);
  // iterationLimit 0 returns bestCost at once; FRUC_COST_INVALID means no limit.
  uint32_t refineFrucMvCross(MvRefPair work[NUM_REF_PIC_LIST_01], RefPicList list, const TComDataCU* cu,
                               uint32_t partIdx, const MotionVector& start, uint32_t width, uint32_t height,
                               uint32_t bestCost, bool templateMatching, int stepShift, uint32_t iterationLimit,
                               bool noMvCost);
  // Cost evaluations made by the refinements since construction (a profiling count).
  uint64_t getNumFrucRefineEvaluations() const { return m_numFrucRefineEvaluations; }
  // Matching costs taken from an earlier evaluation of the same block, reference and
  // vector under the neighbourhood epoch, since construction (a profiling count).
  uint64_t getNumFrucCostsReused() const { return m_numFrucCostsReused; }

private:
  // One pattern search: pattern of patternSize offsets, step in 1/16 sample.
  uint32_t refineFrucMvPattern(MvRefPair work[NUM_REF_PIC_LIST_01], RefPicList list, const TComDataCU* cu,
                                 uint32_t partIdx, const MotionVector& start, uint32_t width, uint32_t height,
                                 uint32_t bestCost, bool templateMatching, bool diamond, int step,
                                 uint32_t iterationLimit, bool noMvCost);
  // Final-precision luma of a width x height block at partIdx displaced by mv (clipped
  // here) with the SPS FRUC filter.
  void predictFrucLuma(const TComDataCU* cu, const TComPicYuv* refPic, uint32_t partIdx, MotionVector mv,
                       uint32_t width, uint32_t height, Pel* dst, int dstStride);
  // SAD of the luma block, with the mean difference removed (the measure of a CU with
  // illumination compensation) when meanRemoved is set; at most FRUC_COST_INVALID.
  // orgSum, when given, is the sum of org's samples.
  uint32_t frucSad(const TComDataCU* cu, bool meanRemoved, const Pel* org, int orgStride, const Pel* cand,
                     int candStride, uint32_t width, uint32_t height, const int* orgSum = nullptr);
  // The three search stages after a CU-level or AMVP selection.
  uint32_t refineFrucCuLevel(MvRefPair work[NUM_REF_PIC_LIST_01], RefPicList list, const TComDataCU* cu,
                               uint32_t width, uint32_t height, uint32_t cost, bool templateMatching, bool noMvCost);
  bool deriveFrucBilateralMotion(TComDataCU* cu, uint32_t partIdx);
  bool deriveFrucTemplateMotion(TComDataCU* cu, uint32_t partIdx, int mode);
  void storeFrucCuMotion(TComDataCU* cu, const MvRefPair motion[NUM_REF_PIC_LIST_01]);
  bool isFrucCandidateListed(const MvRefPair& candidate, RefPicList list) const;

  int m_frucLastBilateralList = 0;
  uint64_t m_numFrucRefineEvaluations = 0;
  uint64_t m_numFrucCostsReused = 0;
  // The templates hold the doubled target of the second list (updateFrucTemplatesForSecondList).
  bool m_frucTemplateForSecondList = false;
  int m_frucTemplateSum[2] = {};  // of the block's own templates, for the mean-removed SAD
  static MvRefPair s_frucStoredTemplateResult[NUM_REF_PIC_LIST_01];
  static bool s_frucStoredTemplateValid;

public:
  // ---- end of FRUC motion derivation ----

  // Decisions, per block at partIdx. Optical flow: SPS switch, no illumination
  // compensation, no affine or corner motion, not a neighbour prediction, and either
  // proportional same-side motion or references on opposite sides without weighting.
  bool isBioApplicable(const TComDataCU* cu, uint32_t partIdx, bool neighbourMotion) const;
  // Refinement: SPS switch, a merge CU with two references on opposite sides, none of
  // the sub-block, illumination or weighting tools, allowDmvr, not a neighbour prediction.
  bool isDmvrApplicable(const TComDataCU* cu, uint32_t partIdx, bool allowDmvr, bool neighbourMotion) const;

  // ---- bi-directional optical flow ----
  // Horizontal and vertical gradients of a width x height luma block whose top-left source
  // sample is src (the vector's integer position), at the vector's phases; dense output
  // with stride dstStride (the block width). Read 2 samples (rows) before and 3 after.
  void computeBioGradientX(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int fracY,
                           int fracX, int bitDepth);
  void computeBioGradientY(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int fracY,
                           int fracX, int bitDepth);
  // The six 6-tap filter passes of the gradients; each writes
  // sign(s) x ((|s| + offset) >> shift), s the filter sum, sign(0) = +1.
  enum BioPass
  {
    BIO_PASS_GRADIENT_X_INTEGER_ROW,  // horizontal gradient filter on samples, shift 4
    BIO_PASS_GRADIENT_Y_INTEGER_COLUMN,  // vertical gradient filter on samples, shift 4
    BIO_PASS_GRADIENT_X_FIRST,  // vertical interpolation of samples to the offset-free form
    BIO_PASS_GRADIENT_X_SECOND,  // horizontal gradient filter on the first pass
    BIO_PASS_GRADIENT_Y_FIRST,  // vertical gradient filter on samples
    BIO_PASS_GRADIENT_Y_SECOND  // horizontal interpolation of the first pass
  };
  static void bioFilterPass(BioPass pass, const Pel* src, int srcStride, int width, int height, int dstStride,
                            Pel* dst, int phase, int bitDepth);
  // a / b through the reciprocal table, in 64 bits; 0 for b = 0.
  int64_t divideByReciprocalTable(int64_t a, int64_t b) const;

  // ---- decoder-side motion-vector refinement ----
  // One search pass around list's current vector: the pattern candidates at offsets of
  // (1 << shift) / 16 luma samples are compared with the template (templ at partIdx), a
  // candidate winning only with a cost strictly below bestCost. The winner is written over
  // the CU as the list's vector, bestCost updated and bestOffset set to the winning
  // offset in pattern units (left unchanged when nothing wins). Integer candidates (shift
  // 4) are read from the search buffer, half-sample ones (halfSample, shift 3) from the
  // half-sample blocks.
  void refineMotionByDmvr(TComDataCU* cu, uint32_t partIdx, RefPicList list, uint32_t width, uint32_t height,
                          const TComYuv* templ, int shift, Distortion& bestCost, DistortionParams& params,
                          MotionVector& bestOffset, bool halfSample);
  // The one-sample border of the search buffer around list's prediction, interpolated at
  // the list's vector moved by whole samples.
  void fillDmvrSearchBorder(TComDataCU* cu, uint32_t partIdx, RefPicList list, uint32_t width, uint32_t height,
                            TComYuv* searchBuffer);
  // A luma block at mv (clipped here) with the 8-tap filter at intermediate precision.
  void interpolateLumaBlockAtMv(const TComDataCU* cu, const TComPicYuv* refPic, uint32_t partIdx, MotionVector mv,
                                uint32_t width, uint32_t height, Pel* dst, int dstStride, int bitDepth);
  // The two half-sample blocks of list's current vector: width x (height + 1) half a
  // sample up in m_halfSampleBlocks[0][1], (width + 1) x height half a sample left in
  // m_halfSampleBlocks[1][0].
  void prepareDmvrHalfSampleBlocks(TComDataCU* cu, uint32_t partIdx, RefPicList list, uint32_t width,
                                   uint32_t height);

  // ---- work kept for one neighbourhood of a CU ----
  // The caller (the encoder's search) declares with a non-zero epoch that the
  // reconstruction and the CU records around every CU stay as they are until the epoch
  // changes; it must change the epoch whenever they may change. Under an epoch the
  // illumination-compensation fits and the OBMC neighbour predictions with illumination
  // compensation are reused for the same CU. 0 (the default) keeps none of them.
  void setNeighbourhoodEpoch(uint64_t epoch) { m_neighbourhoodEpoch = epoch; }

  // ---- local illumination compensation ----
  // Scale (1/32 units, 0..128) and offset of a component's prediction, fitted by least
  // squares to the reconstructed samples above and left of the CU and the reference
  // samples at the same places displaced by mv.
  void deriveIlluminationCompParams(const TComDataCU* cu, const MotionVector& mv, const TComPicYuv* refPic,
                                    int& scale, int& offset, ComponentID compID, int bitDepth) const;
  // The same with the CU records that hold the above row and the left column (null when
  // a side is unavailable); each side's displacement is clipped with its own record.
  void deriveIlluminationCompParamsFrom(const TComDataCU* cu, const TComDataCU* aboveRecord,
                                        const TComDataCU* leftRecord, const MotionVector& mv,
                                        const TComPicYuv* refPic, int& scale, int& offset, ComponentID compID,
                                        int bitDepth) const;
  // While a CU's prediction is made (an IcParamsScope is open) the reconstruction around
  // it stays as it is, so each sub-block or neighbour prediction of the same vector and
  // reference reuses the fit instead of summing the CU's sides again. Under a
  // neighbourhood epoch (setNeighbourhoodEpoch) the fits are kept for the whole epoch,
  // inside a scope or not.
  class IcParamsScope
  {
  public:
    explicit IcParamsScope(const TComPrediction& p) : m_p(p)
    {
      if (m_p.m_icMemoDepth++ == 0 && m_p.m_neighbourhoodEpoch == 0)
      {
        m_p.m_icMemoUsed = 0;
        m_p.m_icMemoNext = 0;
      }
    }
    ~IcParamsScope() { m_p.m_icMemoDepth--; }
    IcParamsScope(const IcParamsScope&) = delete;
    IcParamsScope& operator=(const IcParamsScope&) = delete;

  private:
    const TComPrediction& m_p;
  };

  // ---- overlapped block motion compensation ----
  // Blends the CU's prediction in block (or, with motionEstimation, takes the neighbours'
  // contribution out of the luma target in block) with predictions made with the motion
  // of its neighbours; tmp receives those predictions. Both buffers are addressed by
  // CU-relative partition index. The CU's motion is swapped in place for each neighbour
  // prediction and restored afterwards.
  void applyOverlappedBlockMC(TComDataCU* cu, TComYuv* block, TComYuv* tmp, bool allowDmvr, bool motionEstimation);
  // The encoder tries many motions on one CU, and the neighbour predictions of each try
  // are the same wherever the neighbour's motion is: with the cache on, the neighbour
  // predictions are kept for the CU last walked and reused while the next walks are of
  // the same CU. Without illumination compensation they depend only on the reference
  // pictures, so the cache must be cleared whenever those may change (the encoder clears
  // it at every slice); with it, only under a neighbourhood epoch (setNeighbourhoodEpoch),
  // as its fit reads the reconstruction around the CU. Off by default.
  void setObmcNeighbourCache(bool on)
  {
    m_obmcCacheOn = on;
    clearObmcNeighbourCache();
  }
  void clearObmcNeighbourCache()
  {
    m_obmcCacheUsed = 0;
    m_obmcCacheCu = CuPlacement();
  }
  // Neighbour predictions made and reused since construction (a profiling count).
  uint64_t getNumObmcCacheHits() const { return m_numObmcCacheHits; }
  // A width x height block at partIdx predicted in one piece with the motion the CU holds
  // there, without optical flow or refinement.
  void predictWithNeighbourMotion(TComDataCU* cu, TComYuv* tmp, uint32_t partIdx, uint32_t width, uint32_t height,
                                  bool allowDmvr);
  // Directions of a neighbour: 0 above, 1 left, 2 below, 3 right.
  static void blendObmcNeighbour(ComponentID compID, const TComDataCU* cu, uint32_t partIdx, TComYuv* block,
                                 const TComYuv* neighbourPrediction, uint32_t width, uint32_t height, int direction,
                                 bool narrow);
  static void removeObmcNeighbour(const TComDataCU* cu, uint32_t partIdx, TComYuv* target,
                                  const TComYuv* neighbourPrediction, uint32_t width, uint32_t height, int direction,
                                  bool narrow);

  // ---- affine luma prediction of the encoder's affine search ----
  // The luma of a width x height block at partIdx from control-point vectors (top-left,
  // top-right, bottom-left; for the four-parameter model the implied bottom-left), in
  // sub-blocks whose size follows from the vector differences. bi keeps intermediate
  // precision.
  void predictAffineLuma(const TComDataCU* cu, const TComPicYuv* refPic, uint32_t partIdx,
                         const MotionVector controlPoints[3], uint32_t width, uint32_t height, TComYuv* dst, bool bi,
                         int bitDepth, bool sixParameter);

  // Component blocks interpolated since construction (a profiling count).
  uint64_t getNumInterpolatedBlocks() const { return m_numInterpolatedBlocks; }

  // A motion of both lists with its inter direction, as OBMC saves and swaps it.
  struct PartitionMotion
  {
    MvRefPair motion[NUM_REF_PIC_LIST_01];
    uint8_t interDir = 0;
  };
  // Fetches the usable motion of the neighbour of partition partIdx in a direction; see
  // TComDataCU::getOBMCNeighbourMotion.
  using ObmcNeighbourFetch = std::function<bool(uint32_t partIdx, int direction, PartitionMotion& neighbour,
                                                PartitionMotion& own, bool& ownSaved)>;

protected:
  // One neighbour blend of the OBMC walk: the partition of the sub-block, the neighbour's
  // motion, the partition's own (restored afterwards) and the blend width.
  struct ObmcTask
  {
    uint32_t part = 0;
    bool narrow = false;
    PartitionMotion neighbour;
    PartitionMotion own;
  };
  // Work lists of the OBMC walk, kept between calls so that the walk allocates only while
  // they grow: the tasks, and per direction the task index of each sub-block (-1: none).
  std::vector<ObmcTask> m_obmcTasks;
  std::vector<int> m_obmcTaskGrid;

  // Where a CU lies: its picture and POC, position and size in luma samples. The keys of
  // the caches of work done for one CU.
  struct CuPlacement
  {
    const TComPic* pic = nullptr;
    int poc = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    static CuPlacement of(const TComDataCU* cu);
    bool operator==(const CuPlacement& o) const
    {
      return pic == o.pic && poc == o.poc && x == o.x && y == o.y && width == o.width && height == o.height;
    }
  };
  // One neighbour prediction of that CU, in the chain of the run's first partition: the
  // run's size, the motion it was made with, and its samples (luma, then each chroma
  // plane, row by row).
  struct ObmcCachedPrediction
  {
    uint32_t width = 0;
    uint32_t height = 0;
    PartitionMotion motion;
    const TComPicYuv* ref[NUM_REF_PIC_LIST_01] = {};
    uint8_t frucMode = 0;
    uint8_t icFlag = 0;
    uint64_t icEpoch = 0;  // the neighbourhood epoch of a prediction with IC
    std::vector<Pel> samples;
    int next = -1;  // the entry made before it for the same partition, -1: none
  };
  // The newest entry of each partition (CU-relative index), valid while its generation
  // is that of the CU the cache holds, so a new CU drops every chain without clearing.
  struct ObmcCacheChain
  {
    uint64_t generation = 0;
    int first = -1;
  };
  static constexpr size_t OBMC_CACHE_ENTRIES = 128;
  // The neighbour prediction of a run: from the cache when it holds it, else made (and
  // kept when cacheable).
  void xObmcNeighbourPrediction(TComDataCU* cu, TComYuv* tmp, uint32_t part, uint32_t width, uint32_t height,
                                bool allowDmvr, const PartitionMotion& neighbour);
  // The fits of the open IcParamsScope or of the epoch m_icMemoEpoch: the CU (record and
  // placement), component, reference and vector each was made for.
  struct IcParamsMemo
  {
    const TComDataCU* cu = nullptr;
    CuPlacement placement;
    ComponentID compID = COMPONENT_Y;
    const TComPicYuv* refPic = nullptr;
    MotionVector mv;
    int bitDepth = 0;
    int scale = 0;
    int offset = 0;
  };
  static constexpr int IC_MEMO_ENTRIES = 16;
  mutable IcParamsMemo m_icMemo[IC_MEMO_ENTRIES];
  mutable int m_icMemoUsed = 0;
  mutable int m_icMemoNext = 0;
  mutable int m_icMemoDepth = 0;
  mutable uint64_t m_icMemoEpoch = 0;

  uint64_t m_neighbourhoodEpoch = 0;
  bool m_obmcCacheOn = false;
  CuPlacement m_obmcCacheCu;
  std::vector<ObmcCachedPrediction> m_obmcCache;
  size_t m_obmcCacheUsed = 0;
  std::vector<ObmcCacheChain> m_obmcCacheChains;
  uint64_t m_obmcCacheGeneration = 0;
  uint64_t m_numObmcCacheHits = 0;

  // The OBMC walk over the CU's sub-blocks with a given neighbour fetch.
  void applyOverlappedBlockMCWith(TComDataCU* cu, TComYuv* block, TComYuv* tmp, bool allowDmvr,
                                  bool motionEstimation, const ObmcNeighbourFetch& fetch);
  // The walk itself, for any callable of the ObmcNeighbourFetch signature (defined and
  // instantiated in TComPredictionObmc.cpp only).
  template <typename Fetch>
  void xApplyObmcWalk(TComDataCU* cu, TComYuv* block, TComYuv* tmp, bool allowDmvr, bool motionEstimation,
                      const Fetch& fetch);

private:
  // One block at phase (fracX, fracY): a single pass when a phase is zero, else a
  // horizontal pass into m_intermediateBlock[0] and a vertical pass from it.
  void interpolateBlock(ComponentID compID, const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
                        int height, int fracX, int fracY, bool isLast, ChromaFormat fmt, int bitDepth,
                        int lumaFilter);
  // The sample of refPic's plane of compID under the integer part of mv for the block at
  // partIdx of the CU (mv in 1/16 luma sample, scaled to the plane's subsampling).
  static const Pel* referenceSamples(const TComPicYuv* refPic, ComponentID compID, const TComDataCU* cu,
                                     uint32_t partIdx, const MotionVector& mv);
  // The sub-block side of the walk of a block (0: the block is one piece).
  uint32_t getMotionSubBlockSize(const TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height) const;
  // Refinement of a bi-predicted block whose list predictions hold luma only; completes
  // chroma (and the optical-flow gradients when bioApplied) at the refined vectors.
  void refineBiMotionByDmvr(TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height, TComYuv* pred0,
                            TComYuv* pred1, TComYuv* dst, bool bioApplied);
  // One gradient: the whole-sample pass alone when onePass, else the first pass (at the
  // vertical phase) into m_intermediateBlock[0] and the second (at the horizontal phase).
  void computeBioGradient(bool onePass, BioPass integerPass, int integerPhase, BioPass firstPass,
                          BioPass secondPass, const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
                          int height, int fracY, int fracX, int bitDepth);
  // Writes the luma of dst at partIdx from two list predictions and their gradients.
  void applyBioToLuma(const TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height, const TComYuv* pred0,
                      const TComYuv* pred1, TComYuv* dst, int bitDepth);

  uint64_t m_numInterpolatedBlocks = 0;
  // The optical-flow fit of a block up to 128 x 128: the window sums of each 4 x 4 block
  // (BioKernels::windowSums) and the offsets vx [0] and vy [1] fitted from them.
  std::vector<int64_t> m_bioWindowSums = std::vector<int64_t>(size_t(BIO_NUM_SUMS) * PRED_BIO_GRADIENT_SIZE / 16);
  std::vector<int> m_bioOffsets[2] = { std::vector<int>(PRED_BIO_GRADIENT_SIZE / 16),
                                       std::vector<int>(PRED_BIO_GRADIENT_SIZE / 16) };
  // ==== end of inter prediction ====

protected:
  // Per reference list, the horizontal [l][0] and vertical [l][1] luma BIO gradients.
  Pel* m_bioGradient[2][2];
  int m_currentRefList;  // the list being predicted (0 or 1), -1 when none; selects the gradient pair
  int32_t* m_planarRefLine;          // reference line of a planar block, unfiltered
  int32_t* m_planarRefLineFiltered;  // the same line after the reference filter
  int32_t* m_refFilterLine;          // padded copy that the reference filter reads

  // Per component, [c][0] the gathered intra reference samples and [c][1] their
  // smoothed version, each used as a square of (W + H + 1)^2 samples.
  Pel* m_intraRef[MAX_NUM_COMPONENT][2];
  int m_iYuvExtSize;  // capacity of one intra reference buffer

  TComYuv m_listPrediction[2];  // per list, a bi-predicted block at intermediate precision
  TComYuv m_tempPrediction;     // temporary prediction block; its chroma format is that of the buffers
  // Sub-sample phase planes of a search window, [horizontal][vertical] half- or
  // quarter-sample phase index.
  TComYuv m_halfSampleBlocks[PRED_NUM_SUB_SAMPLE_PHASES][PRED_NUM_SUB_SAMPLE_PHASES];
  // Intermediate rows of two-pass interpolation; [0] serves motion compensation.
  TComYuv m_intermediateBlock[PRED_NUM_INTERMEDIATE_BLOCKS];

  // Down-sampled luma of linear-model chroma prediction, and the same under the
  // alternative down-sampling filters; stride m_lmLumaStride (0 when released).
  Pel* m_lmLumaBuffer;
  int m_lmLumaStride;
  Pel* m_lmLumaAltBuffer[PRED_NUM_LM_ALT_FILTERS];
  int m_chromaModeCounter;  // non-linear-model chroma candidates already tried by the encoder

  // Entry i - 32, i = 32..63: ((1 << (bitDepth + 4)) + i / 2) / i.
  int32_t m_lmDivisionTable[PRED_LM_DIVISION_TABLE_SIZE];
  // Entry 0 = 0, entry k = (32768 + k / 2) / k.
  int32_t m_icReciprocalTable[PRED_RECIPROCAL_TABLE_SIZE];
  int32_t m_bioReciprocalTable[PRED_RECIPROCAL_TABLE_SIZE];

  // Picture-sized buffer with margins for the sub-sample reference pictures; may be null.
  TComPicYuv* m_subSampleWorkPicture;
  // Distortion functions of template and bilateral matching (DMVR, FRUC).
  TComRdCost m_templateRdCost;

  std::vector<MvRefPair> m_frucCandidates[2];  // per reference list, ordered and without duplicates
  int m_frucSavedIndex;
  TComYuv m_frucTemplate[2];  // the above and the left template blocks
  bool m_frucTemplateAvailable[2];
  uint8_t m_frucMergeCandTypes[PRED_NUM_FRUC_MERGE_CANDS];
  // FRUC matching costs kept under the neighbourhood epoch: the trials of one node (the
  // FRUC modes, IC off and on, the AMVP candidates) evaluate many of the same points. An
  // entry holds the summed SADs of one block, reference and vector, plain and with the
  // mean removed (FRUC_SAD_UNKNOWN: not measured; a sum that large is not kept). The
  // key packs the CU's placement, the block (partition, size), the matching kind, list,
  // reference and vector; the stamp stands for the epoch, picture and POC it was made in.
  struct FrucCostKey
  {
    uint64_t placement = 0;  // CU x, y, width, height, partition
    uint64_t search = 0;     // vector, block width and height, reference, list, kind
  };
  static constexpr uint32_t FRUC_SAD_UNKNOWN = 0xFFFFFFFFu;
  struct FrucCostEntry
  {
    uint64_t stamp = 0;
    FrucCostKey key;
    uint32_t sad[2] = { FRUC_SAD_UNKNOWN, FRUC_SAD_UNKNOWN };  // indexed by mean removal
  };
  // Direct-mapped, 64 KiB: a key replaces whatever entry shares its slot.
  static constexpr size_t FRUC_COST_ENTRIES = 2048;
  std::vector<FrucCostEntry> m_frucCosts;
  uint64_t m_frucCostStamp = 0;
  uint64_t m_frucCostEpoch = 0;
  const TComPic* m_frucCostPic = nullptr;
  int m_frucCostPoc = 0;
  static FrucCostKey frucCostKey(const TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height,
                                 bool bilateral, RefPicList list, const MvRefPair& candidate);
  // The stamp of the current epoch, picture and POC (a new one when any changed); 0
  // without an epoch.
  uint64_t frucStamp(const TComDataCU* cu);
  // The merge candidates of the last FRUC candidate list made under a stamp, with the
  // sub-PU motion m_subPuMotion holds from the same build: the next list of the same CU
  // placement and partition under that stamp takes them instead of building them again.
  uint64_t m_frucMergeStamp = 0;
  uint64_t m_frucMergePlacement = 0;
  int m_frucMergeCount = 0;
  MvRefPair m_frucMergeMotion[2 * PRED_NUM_FRUC_MERGE_CANDS];
  // The entry of key under the current epoch, emptied when it held another key or was
  // made under another stamp; null without an epoch.
  FrucCostEntry* frucCostEntry(const TComDataCU* cu, const FrucCostKey& key);
  // Keeps a measured sum unless it is too large to keep.
  static void keepFrucSad(FrucCostEntry* entry, int meanRemoved, uint64_t sad)
  {
    if (sad < FRUC_SAD_UNKNOWN)
    {
      entry->sad[meanRemoved] = uint32_t(sad);
    }
  }
  // Sub-PU merge motion (two lists of 1024 sub-blocks) and inter direction per sub-block.
  MvRefPair* m_subPuMotion[PRED_NUM_SUB_PU_MOTION_SETS];
  uint8_t* m_subPuInterDir[PRED_NUM_SUB_PU_MOTION_SETS];

private:
  bool hasWorkBuffers() const { return m_intraRef[0][0] != nullptr; }
  void createPictureWorkBuffer(int picWidth, int picHeight, ChromaFormat chromaFormat, uint32_t maxCUWidth,
                               uint32_t maxCUHeight, uint32_t maxDepth);
  void destroyPictureWorkBuffer();

  // ==== Intra prediction ====
  // Reference lines in TComPredictionIntraReference.cpp (their sample operations in
  // TComPattern.cpp), sample prediction in TComPredictionIntra.cpp, linear-model chroma
  // in TComPredictionLM.cpp. TComTU and TComDataCU are named by
  // elaborated type specifiers, so this header includes neither. Reference arrays are
  // the square arrays of m_intraRef described in TComPattern.h; "block origin" is the
  // array's (1, 1), so with stride S the top row is origin[k - S], the left column
  // origin[k * S - 1] and the corner origin[-S - 1]. Samples are clipped to the
  // component's g_ClipParam bounds.
public:
  // ---- reference samples ----
  // Whether the smoothed reference line serves this mode: never with smoothing disabled
  // by the SPS, for chroma outside 4:4:4, or for DC; else by IntraSmoothingThresholds.
  // Sides 4..128.
  static bool isReferenceSmoothingApplied(ChannelType chType, uint32_t mode, uint32_t width, uint32_t height,
                                          ChromaFormat chromaFormat, bool smoothingDisabled);
  // Gathers the reference samples of the TU's component from the picture's
  // reconstruction (or, with reducedResolutionSource, its reduced-resolution one) into
  // m_intraRef[compID][0], substituting the unavailable units, and the smoothed copy into
  // m_intraRef[compID][1] when smooth. The TU starts at its CU's first partition.
  void gatherIntraReferenceSamples(const class TComTU& tu, ComponentID compID, bool smooth,
                                   bool reducedResolutionSource);
  // The availability flags of the TU component's reference units in line order
  // (TComPattern.h); returns how many are set.
  static int markIntraReferenceUnits(const class TComTU& tu, ComponentID compID, bool* unitFlags);

  // ---- sample prediction ----
  // The switches of one intra block.
  struct IntraBlockTools
  {
    bool fourTapFilter = false;   // SPS "IntraFourTapFilter": 4-tap interpolation of fractional positions
    bool boundaryFilter = false;  // SPS "IntraBoundaryFilter": boundary filters of the diagonal modes
    bool edgeFilters = true;      // edge filters of modes 17..19 and 49..51; off for lossless residual DPCM
  };
  // Predicts a width x height block of the component in mode 0..66 from
  // m_intraRef[compID] into dst. Luma takes the smoothed array when useSmoothed, chroma
  // always the gathered one. With losslessDpcm (modes 18 and 50 of a lossless CU with
  // residual DPCM) only the first column (18) or row (50) comes from the references and
  // the rest is the source block dpcmSource shifted by one sample, when one is given.
  void predictIntraBlock(ComponentID compID, uint32_t mode, const Pel* dpcmSource, int dpcmStride, Pel* dst,
                         int dstStride, int width, int height, const IntraBlockTools& tools, bool useSmoothed,
                         bool losslessDpcm);
  // The same for the TU's rectangle of the component, with the switches of its SPS and CU.
  void predictIntraBlock(ComponentID compID, uint32_t mode, const Pel* dpcmSource, int dpcmStride, Pel* dst,
                         int dstStride, const class TComTU& tu, bool useSmoothed, bool losslessDpcm = false);
  // Modes 18 and 50 of a transquant-bypass CU whose SPS enables residual DPCM for its
  // prediction kind (implicit for intra, explicit for inter).
  static bool usesLosslessDpcm(const class TComTU& tu, uint32_t mode);
  // DC (mode 1) and the angular modes 2..66 without the boundary filters.
  static void predictIntraAngular(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width,
                                  int height, ComponentID compID, uint32_t mode, bool edgeFilters, bool fourTap);
  // (sum of the W top and H left samples + (W + H) / 2) / (W + H).
  static Pel computeDcValue(const Pel* blockOrigin, int refStride, int width, int height);
  // The planar value of every sample (IntraKernels::predictPlanar), not clipped.
  static void predictPlanar(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width, int height);
  // Filters a planar reference line src[-halfLength .. halfLength] into dst of the same
  // indices with the filter of the given order (1, 2, 3, 5 or 7), the line mirrored
  // beyond its ends, then blends dst[i] = (g src[i] + (64 - g) dst[i] + 32) >> 6 when
  // blendWeight g is not 0. Another order ends the program with exit code 1.
  void filterIntraReference(int halfLength, int blendWeight, int order, const int32_t* src, int32_t* dst);
  // Boundary filters on a predicted block, from the references they were predicted from
  // (not clipped). DC: luma blocks up to 16 x 16 only.
  static void filterDcBoundary(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width, int height,
                               bool isChroma);
  static void filterBoundaryMode2(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width,
                                  int height);
  static void filterBoundaryMode66(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width,
                                   int height);
  // Modes 3..10 (first row) and 58..65 (first column).
  static void filterBoundaryNearDiagonal(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width,
                                         int height, uint32_t mode);

  // ---- linear-model chroma (modes 67..72, and Cr from the Cb residual) ----
  // What a chroma block's model fit reads around it.
  struct LMNeighbours
  {
    bool leftAvailable = false;   // every left unit of the block available
    bool aboveAvailable = false;  // every above unit of the block available
    const Pel* chromaRec = nullptr;  // the component's reconstruction at the block's top-left sample
    int chromaRecStride = 0;
    int bitDepth = 8;  // chroma bit depth
  };
  // One class of a linear model: luma range [low, high] and clip(((alpha L) >> shift) + beta).
  struct LMClassModel
  {
    int low = 0;
    int high = 0;
    int alpha = 0;
    int beta = 0;
    int shift = 0;
  };
  static const int LM_NUM_CLASSES = 2;
  static const int LM_MAX_PAIRS = 512;
  struct LMModelSet
  {
    LMClassModel classes[LM_NUM_CLASSES];
  };

  // Linear-model chroma needs 4:2:0 (its luma buffers hold two luma rows and columns per
  // chroma sample): an enabled tool with another chroma format ends the program with
  // exit code 1.
  static void checkLMChromaSupport(ChromaFormat chromaFormat, bool lmChromaEnabled);
  // Down-samples the luma of a width x height chroma block (lumaRec: the luma sample at
  // twice the chroma position) and of the two neighbour rows and columns that are
  // available into m_lmLumaBuffer (the main filter) and m_lmLumaAltBuffer[0..3]. The
  // block sits at rows 2..H+1 and columns 2..W+1 of each buffer; rows 0..1 and columns
  // 0..1 hold the neighbours and keep older contents where these are not available.
  void buildLumaReferenceForLM(const Pel* lumaRec, int lumaStride, int width, int height, bool leftAvailable,
                               bool aboveAvailable);
  // Predicts the chroma block in mode 67 (one model) or 68..72 (two models; 69..72 on
  // the alternative down-sampled luma) from the buffers of buildLumaReferenceForLM and,
  // for mode 67, the component's gathered references.
  void predictChromaFromLuma(ComponentID compID, Pel* dst, int dstStride, int width, int height, uint32_t mode,
                             const LMNeighbours& neighbours);
  // Adds the Cr residual predicted from the Cb residual to the Cr prediction, when the
  // model fitted between the gathered Cb and Cr references has a negative slope.
  void predictCrFromCbResidual(Pel* crPred, int crPredStride, int width, int height, const Pel* cbResi,
                               int cbResiStride, const LMNeighbours& neighbours);
  // The same three for the TU's chroma block (width x height, the TU's chroma size), with
  // the neighbours found around it in the picture's reconstruction.
  void buildLumaReferenceForLM(const class TComTU& tu, int width, int height);
  void predictChromaFromLuma(const class TComTU& tu, ComponentID compID, Pel* dst, int dstStride, int width,
                             int height, uint32_t mode);
  void predictCrFromCbResidual(const class TComTU& tu, ComponentID compID, Pel* crPred, int crPredStride, int width,
                               int height, const Pel* cbResi, int cbResiStride);
  // Which sides of the TU's block are available as a whole, and where its
  // reconstruction lies.
  static LMNeighbours findLMNeighbours(const class TComTU& tu, ComponentID compID);
  // Single-model fit over the neighbours: chroma references against the down-sampled
  // luma, or with cbToCr the Cr references against the Cb references.
  void deriveLMParams(ComponentID compID, int width, int height, bool cbToCr, const LMNeighbours& neighbours,
                      int& alpha, int& beta, int& shift) const;
  // Least squares over 1 << log2Count pairs (normalised sums), divisions replaced by
  // m_lmDivisionTable; bitDepth is the chroma bit depth.
  void computeLMModel(int64_t sumL, int64_t sumC, int64_t sumLL, int64_t sumLC, int log2Count, bool cbToCr,
                      int bitDepth, int& alpha, int& beta, int& shift) const;
  // The two-model set of a block from the two neighbour rows and columns; returns 2.
  int deriveTwoModelLMParams(ComponentID compID, int width, int height, int& numClasses, LMModelSet& models,
                             const LMNeighbours& neighbours) const;
  // Splits count pairs at their mean luma into two classes and fits each; 0, or -1 with
  // fewer than 4 pairs (every class then predicts the mid value).
  int classifyLMSamples(int count, const int* luma, const int* chroma, int numClasses, int bitDepth,
                        LMModelSet& models) const;
  // The model of one class of count pairs; 0, or -1 for an empty class (mid value).
  int fitLMClass(int64_t sumL, int64_t sumC, int64_t sumLL, int64_t sumLC, int count, int bitDepth, int& alpha,
                 int& beta, int& shift) const;

private:
  // Unit sides of a component in its samples: the minimum partition, subsampled.
  static int intraUnitWidth(const class TComDataCU* cu, ComponentID compID);
  static int intraUnitHeight(const class TComDataCU* cu, ComponentID compID);
  // The z-order indices in the CTU of the TU's top-left partition and of the top-right
  // and bottom-left ones of a block widthUnits x heightUnits units large.
  static void getIntraReferenceCorners(const class TComTU& tu, int widthUnits, int heightUnits, uint32_t& partIdxLT,
                                       uint32_t& partIdxRT, uint32_t& partIdxLB);
  void predictPlanarBlock(ComponentID compID, Pel* ref, Pel* dst, int dstStride, int width, int height);
  // Steps shared by both fits: normalise the variance eLL and covariance eLC, look up the
  // slope, and derive alpha (at most six significant bits), shift and beta.
  void solveLMModel(int64_t eLL, int64_t eLC, int meanL, int meanC, int bitDepth, int& alpha, int& beta,
                    int& shift) const;
  void fitTwoModelsOnLuma(const Pel* lmLuma, int width, int height, LMModelSet& models,
                          const LMNeighbours& neighbours) const;
  // ==== end of intra prediction ====
};
