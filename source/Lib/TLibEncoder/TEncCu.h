#pragma once
// The CU encoder: the rate-distortion decision over the coding tree of each CTU and the
// writing of the decided tree. It owns one set of working CU records and sample buffers
// per block-size class, all made at create, so that the recursive decision never
// allocates.
//
// Block-size classes: a side of 4 << c samples has class c (0..5); per-size members are
// indexed [width class][height class]. RD coder slots of a class: 0 the coder state at
// the start of the block being decided, 1 the state after its best result, 2 the state
// after the last trial; every trial is coded through the RD go-on coder.
//
// Costs are doubles: floor(bits x lambda + distortion + 0.5), or distortion / lambda +
// bits in the bit-domain cost mode; MAX_DOUBLE marks an undecided or rejected
// candidate. A trial replaces the best only when strictly cheaper, so ties keep the
// earlier candidate.
//
// Sources by concern: TEncCu.cpp (create, destroy, init, decideCtu, shared node
// helpers), TEncCuTree.cpp (the recursive decision xSearchCuTree), TEncCuQp.cpp (CU QP,
// delta QP, luma-level table, Hadamard cost), TEncCuChecks.cpp (inter, intra, PCM and
// affine checks, best keeping, services), TEncCuWrite.cpp (CTU syntax writing),
// TEncCuSplit.cpp (binary and triple split trials), TEncCuMerge.cpp (merge, skip and
// FRUC checks), TEncCuReducedResolution.cpp (the reduced-resolution trial of I-slice
// CTUs).

#include <cstdint>

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComMotionInfo.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComYuv.h"
#include "TLibCommon/TypeDef.h"

class TEncTop;
class TEncSearch;
class TComTrQuant;
class TComRdCost;
class TEncEntropy;
class TEncBinCABAC;
class TEncSbac;
class TEncRateCtrl;
class TEncSlice;
struct ModeBitCosts;

class TEncCu
{
public:
  // Block-size classes per direction (4 .. 128 samples).
  static const int NUM_SIZE_CLASSES = 6;
  // Sub-PU merge motion: pairs per set (two per 4x4 sub-block of a CTU, list 0 then list
  // 1) and inter directions per set.
  static const int NUM_SUB_PU_SETS = 3;
  static const int SUB_PU_MOTION_PAIRS = 2 * MAX_NUM_PARTS_IN_CTU;
  static const int SUB_PU_DIRECTIONS = MAX_NUM_PARTS_IN_CTU;
  // Save areas of the reduced-resolution trial: full-resolution luma (stride 128) and
  // reduced luma (stride 64).
  static const int FULL_RES_SAVE_STRIDE = MAX_CU_SIZE;
  static const int REDUCED_SAVE_STRIDE = MAX_CU_SIZE / 2;

  // Work done since construction, for tests and the benchmark. The merge and FRUC checks
  // and the split trials count their own runs; the decision counts the other checks
  // where it calls them.
  struct Counters
  {
    uint64_t nodes = 0;             // xSearchCuTree calls
    uint64_t modeSearchNodes = 0;   // nodes that ran the mode search (steps 6 to 10)
    uint64_t savedRouteHits = 0;    // nodes entered with a stored decision (route state 2)
    uint64_t mergeSkipChecks = 0;
    uint64_t mergeRdTrials[2] = {};  // merge candidates coded with a residual allowed, and without
    uint64_t mergePredictionsReused = 0;  // pre-selection candidates that repeat an earlier one's motion
    uint64_t frucChecks = 0;
    uint64_t affineMergeChecks = 0;
    uint64_t interChecks[3] = {};   // AMVP checks per MV precision
    uint64_t obmcRechecks = 0;
    uint64_t intraChecks = 0;
    uint64_t pcmChecks = 0;
    uint64_t binarySplitTrials = 0;
    uint64_t tripleSplitTrials = 0;
    uint64_t quadSplitTrials = 0;
    uint64_t earlySkips = 0;        // nodes whose merge check reported early skip detection
    uint64_t reducedTrials = 0;     // I-slice CTUs that tried reduced resolution
    uint64_t reducedFixed = 0;      // of them: kept at reduced resolution, fixed up-sampling
    uint64_t reducedNetwork = 0;    // of them: kept at reduced resolution, network up-sampling
  };

  // The luma variant of a CTU that the reduced-resolution trial keeps.
  enum ResolutionChoice
  {
    KEEP_FULL_RESOLUTION = 0,
    REDUCED_FIXED_FILTER = 1,
    REDUCED_NETWORK = 2
  };
  // The choice among the full-resolution cost c and the reduced costs with fixed-filter
  // (m) and network (n) up-sampling: full resolution only when strictly cheapest, so ties
  // favour reduced over full and the network over the fixed filter.
  static ResolutionChoice chooseResolution(double c, double m, double n);

  // False only in the benchmark-only build VEX_BENCH_NO_PRUNING, which measures what the
  // pruning saves: no node reuses a saved route decision, the binary and triple split
  // stages apply none of their fast rules (split history, skip rules, equal distortion,
  // cost ratios, quadtree cancellation), and every merge candidate is coded in full
  // instead of the SATD pre-selection (a block marked skip still tests the first four).
  // The decision-history maps, the saved integer MVs of the motion search and the fast
  // switches (ECU, ESD, FDM, LCTUFast) stay. Only decisions change; the syntax does not.
#ifdef VEX_BENCH_NO_PRUNING
  static constexpr bool DECISION_PRUNING = false;
#else
  static constexpr bool DECISION_PRUNING = true;
#endif

  TEncCu();
  virtual ~TEncCu();
  TEncCu(const TEncCu&) = delete;
  TEncCu& operator=(const TEncCu&) = delete;

  // ==== TEncCu.cpp (CTU entry points) ====
  // maxDepth: log2 of the CTU size - 2 (splits down to the 4x4 unit). Allocates every
  // per-class record and buffer and rebuilds the global unit maps for the CTU size.
  void create(uint8_t maxDepth, uint32_t maxWidth, uint32_t maxHeight, ChromaFormat chromaFormat);
  void destroy();
  // Binds the modules of the encoder top (the slice encoder included) and builds the
  // luma-level table when the luma-level delta-QP mapping is on.
  void init(TEncTop* top);
  void setSliceEncoder(TEncSlice* sliceEncoder) { m_pcSliceEncoder = sliceEncoder; }
  // Set by the slice coder for each decision pass.
  void setFastDeltaQp(bool b) { m_bFastDeltaQP = b; }
  bool getFastDeltaQp() const { return m_bFastDeltaQP; }

  // Decides the CTU: on return the record holds the chosen tree and modes with its cost,
  // distortion, bits and bins, and the CTU's reconstruction is in the picture.
  void decideCtu(TComDataCU* ctu);
  // Writes the CTU's syntax through the entropy front end's coder (TEncCuWrite.cpp).
  void writeCtu(TComDataCU* ctu);
  // Sum of the 8x8 Hadamard costs of the CTU's original luma over the width x height
  // area from its origin, for rate control (TEncCuQp.cpp).
  int ctuIntraHadamardCost(TComDataCU* ctu, int width, int height);

  // Bits of the raw samples of a width x height PCM CU; an unknown chroma format ends
  // the program.
  static uint32_t pcmRawBits(uint32_t width, uint32_t height, ChromaFormat format, int bitDepthLuma,
                             int bitDepthChroma);

  const Counters& getCounters() const { return m_counters; }
  void resetCounters() { m_counters = Counters(); }

  // The pending flags the residual coder clears once it codes them.
  bool getdQPFlag() const { return m_bEncodeDQP; }
  void setdQPFlag(bool b) { m_bEncodeDQP = b; }
  bool getCodeChromaQpAdjFlag() const { return m_bEncodeChromaQpAdj; }
  void setCodeChromaQpAdjFlag(bool b) { m_bEncodeChromaQpAdj = b; }

protected:
  // Inputs and outputs of one binary or triple split trial (TEncCuSplit.cpp).
  struct SplitTrialParams
  {
    int direction = 0;              // 0 horizontal (height divided), 1 vertical
    int qp = 0;
    int codedQp = 0;
    bool nonISlice = false;
    bool qtCapable = false;         // non-I slice, quadtree node, width >= 2 x minimum QT size
    uint32_t bits = 0;              // out: bits of the split result
    bool equalDistortion = false;   // out: the split result's distortion equals the best's
  };
  struct SplitTrialResult
  {
    double cost = MAX_DOUBLE;
    Distortion distortion = 0;
  };

  // ==== TEncCu.cpp: helpers shared by the decision, the checks and the writer ====
  // Where a block lies relative to the picture edges; reduced-resolution blocks are
  // mapped to full resolution first.
  struct BlockEdges
  {
    bool crossesPicture = false;    // right edge at or beyond the width, or bottom at or beyond the height
    bool bottomOnly = false;        // right edge inside, bottom edge outside
    bool rightOnly = false;         // bottom edge inside, right edge outside
  };
  BlockEdges xBlockEdges(const TComDataCU* cu, uint32_t width, uint32_t height) const;
  // Whether the quadtree part at (x, y) (luma samples in the picture, reduced-resolution
  // positions mapped to full resolution) lies inside the picture.
  bool xPartOriginInside(const TComDataCU* cu, uint32_t x, uint32_t y) const;
  // max(minimum QT size of the channel and slice type, min(32, CTU size)).
  uint32_t xFastDeltaQpMaxSize(const TComDataCU* cu) const;
  // Luma coded-block flag bit 0 at partition 0, or (pictures with chroma) a Cb or Cr bit 0.
  static bool xHasRootCbf(const TComDataCU* cu);
  // The intra check evaluates nothing for this trial CU: wider than the fast-delta-QP
  // maximum size under fast delta QP, or larger than LCTU_FAST_MAX_INTRA_SAMPLES with
  // LCTUFast. The decision then skips the intra passes and their inter SATD.
  static const uint32_t LCTU_FAST_MAX_INTRA_SAMPLES = 4096;
  bool xIntraCheckDeclines(const TComDataCU* cu) const;
  // The RD coder of a size class and slot.
  TEncSbac* xRdCoder(uint32_t width, uint32_t height, int slot) const;
  // Under a slice (segment) limited to a number of bytes: when the best CU's bits would
  // pass the limit and the CTU does not start the slice (segment), the best cost becomes
  // MAX_DOUBLE so that a split must win.
  void xApplySliceByteLimit(TComDataCU* best) const;
  // Bins the RD go-on coder has counted since its last bit-count reset.
  uint32_t xGoOnBins() const;
  // The default RD cost of a CU from its total bits and distortion.
  void xSetDefaultRdCost(TComDataCU* cu) const;
  // The index of a side's size class.
  static uint32_t xSizeClass(uint32_t side) { return uint32_t(g_aucConvertToBit[side]); }

  // The coded area reset and the best and trial CU of class sizeClass started for a tree
  // of the CTU (made reduced with reduced), their quantisation group started from the
  // CTU's initial QP; setPending marks the group's delta QP as still to be coded.
  void xStartTreeCus(TComDataCU* ctu, uint32_t sizeClass, bool reduced, bool setPending);

  // ==== TEncCuReducedResolution.cpp (reduced-resolution CTU trial) ====
  // Run inside decideCtu between the luma and the chroma tree of an I-slice CTU whose
  // SPS allows reduced-resolution CTUs: the full-resolution result against the reduced
  // luma tree with fixed-filter and with network up-sampling; leaves the chosen record,
  // both reconstructions and the chosen luma cost. A CTU cut by the picture edge to a
  // visible width or height that is not a multiple of 16 only gets its half-resolution
  // reconstruction.
  void xTryReducedResolution(TComDataCU* ctu);
  // The CTU record and the CU pair of half the CTU size made reduced, with the CTU's
  // initial QP and the reduced lambda, then the reduced luma tree decided.
  void xDecideReducedLumaTree(TComDataCU* ctu);
  // Full-resolution luma cost of the CTU's reconstruction over its visible area, stored
  // as the CTU's cost and distortion.
  double xCtuRdCost(TComDataCU* ctu);
  // The reduced reconstruction (top-left quarter of the CTU's area) into the reduced save
  // area and the half-resolution reconstruction, then up-sampled into the CTU's area by
  // the fixed filter (CNN flag 0) or the network (CNN flag 1).
  void xUpsampleReducedCtuFixed(TComDataCU* ctu);
  void xUpsampleReducedCtu(TComDataCU* ctu);
  // Half-resolution reconstruction of the CTU by network down-scaling of its luma.
  void xDownsampleCtuReconstruction(TComDataCU* ctu);
  // Slice QP - 7 (reduced) or the slice QP, clipped, with lambda 0.57 x 2^((q - 12) / 3)
  // to the RD cost, the quantiser and the slice.
  void xSetReducedResolutionLambda(TComSlice* slice, bool reduced);
  // save: the CTU's visible luma reconstruction into save area A; else back.
  void xStoreFullResolutionRecon(TComDataCU* ctu, bool save);
  // save: the CTU's visible luma reconstruction into save area B; else back, with the
  // reduced save area back into the half-resolution reconstruction.
  void xStoreFixedUpsampledRecon(TComDataCU* ctu, bool save);

  // ==== TEncCuTree.cpp (recursive decision) ====
  // Decides one node: every allowed mode at every trial QP, then the binary, triple and
  // quadtree splits. On return best holds the chosen sub-tree, stored into the CTU, its
  // reconstruction is in the picture and the node's area is marked coded.
  void xSearchCuTree(TComDataCU*& best, TComDataCU*& temp, uint32_t depth, uint32_t width, uint32_t height,
                     uint32_t splitCode, int splitRestriction);

  // ==== TEncCuQp.cpp (CU QP and delta QP) ====
  // Trial QPs of an unsplit node: minimum and maximum, the lowest QP a lossless trial
  // records, whether a lossless trial is added, and the luma-level delta QP in use.
  struct NodeQpRange
  {
    int minQp = 0;
    int maxQp = 0;
    int lowestQp = 0;
    bool addLossless = false;
    bool lumaLevelAdjusted = false;  // the node starts a QG with the luma-level mapping on
  };
  // The base QP of the block: the slice QP moved by its adaptive-QP activity, clipped.
  int xComputeAdaptiveQp(TComDataCU* cu, uint32_t depth);
  void xBuildLumaLevelQpTable();
  // The delta QP of the table for the mean luma of the CU's visible area in org.
  int xLumaLevelDeltaQp(TComDataCU* cu, const TComYuv* org);
  // The QP range of an unsplit node (QG start, luma-level mapping, rate control, lossless
  // trial); at a QG start it also sets the QG start and last coded QP of both CUs.
  NodeQpRange xUnsplitQpRange(TComDataCU* best, TComDataCU* temp, uint32_t depth, uint32_t width,
                              uint32_t height, int baseQp);
  // The QP range of the split trials of a node.
  void xSplitQpRange(TComDataCU* temp, uint32_t depth, uint32_t width, uint32_t height, int baseQp, int& minQp,
                     int& maxQp);
  // Area depth of a node: 2 x QT depth + 2 x log2(enclosing QT side) - log2 w - log2 h.
  uint32_t xAreaDepth(uint32_t depth, uint32_t width, uint32_t height) const;
  // After a split trial at a node that ends a QG (area depth = 2 x maximum delta-QP
  // depth): the QP of its uncoded parts and the delta-QP bits at its first residual.
  void xFinishSplitQuantGroup(TComDataCU* temp, uint32_t depth, uint32_t width, uint32_t height);
  // The rate controller's QP of the current CTU.
  int xRateControlQp() const;

  // ==== TEncCuWrite.cpp (CTU syntax writing) ====
  void xWriteCuTree(TComDataCU* ctu, uint32_t absPartIdx, uint32_t depth, uint32_t width, uint32_t height,
                    int splitRestriction);
  // The terminating bin 0 unless the CTU is the last of its slice segment.
  void xFinishCtu(TComDataCU* ctu);

  // ==== TEncCuSplit.cpp (binary and triple split trials) ====
  void xTryBinarySplit(TComDataCU*& best, TComDataCU*& temp, uint32_t depth, uint32_t width, uint32_t height,
                       uint32_t splitCode, SplitTrialParams& params, SplitTrialResult& result);
  void xTryTripleSplit(TComDataCU*& best, TComDataCU*& temp, uint32_t depth, uint32_t width, uint32_t height,
                       uint32_t splitCode, SplitTrialParams& params, SplitTrialResult& result);
  // The candidates, both stages with their fast rules and the quadtree cancellation of a
  // node (xSearchCuTree step 13). quadSplitAllowed is cleared when the quadtree split is
  // dropped or cancelled; unsplitCost is the node's unsplit cost.
  void xSearchBinaryTripleSplits(TComDataCU*& best, TComDataCU*& temp, uint32_t depth, uint32_t width,
                                 uint32_t height, uint32_t splitCode, bool mustSplit, int splitMinQp, int splitMaxQp,
                                 int codedQp, double unsplitCost, bool& quadSplitAllowed);

  // The mode checks are virtual so that tests can stand in for them.
  // ==== TEncCuMerge.cpp (merge, skip and FRUC checks) ====
  // Sets *earlyDetectionSkipMode when the early skip rule fires; never clears it.
  virtual void xTryMergeSkip(TComDataCU*& best, TComDataCU*& temp, bool* earlyDetectionSkipMode);
  virtual void xTryFrucMerge(TComDataCU*& best, TComDataCU*& temp);

  // ==== TEncCuChecks.cpp (checks, best keeping, services) ====
  void xAddDeltaQpCost(TComDataCU* cu);
  // width and height 0 take the CU's own size.
  void xKeepBestCandidate(TComDataCU*& best, TComDataCU*& temp, uint32_t width = 0, uint32_t height = 0);
  // The closing protocol of a trial that carries its bits, bins, distortion and cost:
  // delta-QP bits, best keeping, re-initialisation of the trial CU.
  void xCloseTrial(TComDataCU*& best, TComDataCU*& temp);
  // mvPrecision: 0 quarter sample, 1 integer, 2 four samples.
  virtual void xTryInterAmvp(TComDataCU*& best, TComDataCU*& temp, int mvPrecision);
  // Re-check of the best inter CU with OBMC on; interKltTrial is handed to the inter
  // residual search (set only by the node's OBMC and KLT re-check).
  virtual void xTryObmc(TComDataCU*& best, TComDataCU*& temp, bool interKltTrial);
  virtual void xTryAffineMerge(TComDataCU*& best, TComDataCU*& temp);
  // cost receives the trial's RD cost, numNonZero its non-zero coefficients.
  virtual void xTryIntra(TComDataCU*& best, TComDataCU*& temp, double& cost, int& numNonZero);
  virtual void xTryPcm(TComDataCU*& best, TComDataCU*& temp);
  void xCopyBestToPicture(TComPic* pic, uint32_t ctuRsAddr, uint32_t absPartIdx, uint32_t depth, uint32_t cuDepth,
                          uint32_t width, uint32_t height, bool halfRes);
  // kind: 0 quadtree quarter, 1 / 2 horizontal / vertical binary half, 3 / 4 centre of a
  // horizontal / vertical triple split, 5 / 6 their outer parts.
  void xCopySubCuResultToTemp(uint32_t parentZIdx, uint32_t subZIdx, uint32_t parentWidth, uint32_t parentHeight,
                              int kind);
  void xCopyOriginalToPcmSamples(TComDataCU* cu, const TComYuv* org);
  void xCollectLevelStatistics(TComDataCU* ctu);
  // sums and counts: 31 entries, index = level magnitude 1..29, 30 for 30 and more.
  static void xAccumulateLevelStatistics(const TCoeff* levels, const TCoeff* companion, int count, double* sums,
                                         uint32_t* counts);

  // ---- per-class records and buffers (made at create) ----
  uint8_t m_uhTotalDepth = 0;
  uint32_t m_numSizeClasses = 0;   // per direction: log2(CTU size) - 1
  ChromaFormat m_chromaFormat = CHROMA_420;
  TComDataCU* m_ppcBestCU[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  TComDataCU* m_ppcTempCU[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  // Initialised with the best and trial CUs of a sub-block at every split: saves and
  // restores a trial CU and holds the best CU during the OBMC re-check.
  TComDataCU* m_ppcSpareCU[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  TComDataCU*& xSpareCU(uint32_t width, uint32_t height)
  {
    return m_ppcSpareCU[xSizeClass(width)][xSizeClass(height)];
  }
  TComYuv* m_ppcPredYuvBest[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  TComYuv* m_ppcResiYuvBest[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  TComYuv* m_ppcRecoYuvBest[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  TComYuv* m_ppcPredYuvTemp[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  TComYuv* m_ppcResiYuvTemp[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  TComYuv* m_ppcRecoYuvTemp[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  TComYuv* m_ppcOrigYuv[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  // (width + 4) x (height + 4): the work buffer of overlapped-block motion compensation.
  TComYuv* m_ppcObmcYuv[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  // The inter prediction before OBMC, kept by the inter check.
  TComYuv* m_ppcPreObmcYuv[NUM_SIZE_CLASSES][NUM_SIZE_CLASSES] = {};
  // One prediction per merge-candidate slot, CTU-sized (TEncCuMerge.cpp).
  TComYuv m_mergeCandYuv[MRG_MAX_NUM_CANDS];
  // The prediction of a FRUC mode or affine merge candidate, made once for its residual
  // and skip passes, CTU-sized.
  TComYuv m_mergeTrialPredYuv;
  // Luma residual pair of the intra searches (stride TEncSearch::INTRA_RESIDUAL_STRIDE).
  Pel* m_lumaResidual[2] = {};
  // Save areas of the reduced-resolution trial.
  Pel* m_fullResSaveA = nullptr;
  Pel* m_fullResSaveB = nullptr;
  Pel* m_reducedSave = nullptr;
  // Up-sampling network output of one CTU (sample / 1023, row stride MAX_CU_SIZE).
  double* m_cnnUpsampleValues = nullptr;
  // Sub-PU merge candidates' motion: SUB_PU_MOTION_PAIRS pairs and SUB_PU_DIRECTIONS
  // inter directions per sub-PU merge type.
  MvRefPair* m_pMvFieldSP[NUM_SUB_PU_SETS] = {};
  uint8_t* m_phInterDirSP[NUM_SUB_PU_SETS] = {};

  // ---- per-node state ----
  // Best inter cost per MV precision (quarter, integer, four samples), reset per node.
  double m_bestInterCost[3] = {};
  bool m_bEncodeDQP = false;           // the QG's delta QP is still to be coded
  bool m_bFastDeltaQP = false;
  bool m_bEncodeChromaQpAdj = false;   // the chroma QP adjustment is still to be coded
  int m_cuChromaQpOffsetIdxPlus1 = 0;  // chroma QP adjustment index of the CU (0 none)
  static const int LUMA_LEVEL_TABLE_SIZE = 1024;
  int m_lumaLevelToDeltaQPLUT[LUMA_LEVEL_TABLE_SIZE] = {};
  int m_lumaQPOffset = 0;              // luma-level delta QP of the current QG

  // ---- bound modules (owned by the encoder top) ----
  TEncTop* m_pcEncCfg = nullptr;
  TEncSearch* m_pcPredSearch = nullptr;
  TComTrQuant* m_pcTrQuant = nullptr;
  TComRdCost* m_pcRdCost = nullptr;
  TEncEntropy* m_pcEntropyCoder = nullptr;
  TEncBinCABAC* m_pcBinCABAC = nullptr;
  TEncSbac**** m_ppppcRDSbacCoder = nullptr;  // [width class][height class][slot]
  TEncSbac* m_pcRDGoOnSbacCoder = nullptr;
  TEncRateCtrl* m_pcRateCtrl = nullptr;
  TEncSlice* m_pcSliceEncoder = nullptr;

  Counters m_counters;

  // ==== private helpers of TEncCuChecks.cpp / TEncCuWrite.cpp (cucheck) ====
  // ---- checks (TEncCuChecks.cpp) ----
  // An intra trial with a non-zero secondary-transform index whose residual would not
  // signal it (numNonZeroNotTs coefficients coded with a transform) and whose decoding
  // with index 0 would differ.
  bool xSecondaryIndexUnsignalled(const TComDataCU* cu, int numNonZeroNotTs) const;
  // The CU predicted with its own motion into pred, then OBMC on (flag set) applied.
  void xPredictWithOwnMotion(TComDataCU* cu, TComYuv* pred);

  // ---- writer (TEncCuWrite.cpp) ----
  void xWriteLeafCu(TComDataCU* ctu, uint32_t absPartIdx, uint32_t depth, uint32_t width, uint32_t height);
  // The CTU's first quantisation group of the tree being coded: from the CTU's initial QP.
  void xStartCtuQuantGroup(TComDataCU* ctu);
  // A quantisation group starting at absPartIdx, predicted from the last coded QP.
  void xStartQuantGroup(TComDataCU* ctu, uint32_t absPartIdx);
  static void xClearCodedArea(TComPic* pic, uint32_t ctuSize);
  // xBlockEdges for the width x height block at absPartIdx of a CTU record.
  BlockEdges xWrittenBlockEdges(const TComDataCU* ctu, uint32_t absPartIdx, uint32_t width, uint32_t height) const;
  // The first sample of the unit at absPartIdx of a CTU record lies inside the picture.
  bool xWrittenPartInside(const TComDataCU* ctu, uint32_t absPartIdx) const;
  // m_leafView onto the CU at absPartIdx of a CTU record.
  void xBindLeafView(TComDataCU* ctu, uint32_t absPartIdx);
  // A view without arrays of its own: the PCM samples of a leaf start at the CTU's coded
  // area before the CU, where the view's sample pointers start when it is bound.
  TComDataCU m_leafView;


  // ==== private helpers of TEncCuSplit.cpp / TEncCuMerge.cpp (cusplit) ====
  // The binary and triple splits a node may still try.
  struct SplitCandidates
  {
    bool hor = false;        // horizontal binary: two width x height/2 halves
    bool ver = false;        // vertical binary
    bool horTriple = false;  // horizontal triple: quarter, half, quarter of the height
    bool verTriple = false;
    bool any() const { return hor || ver || horTriple || verTriple; }
    void clear() { hor = ver = horTriple = verTriple = false; }
  };
  // What the split rules know of a node.
  struct SplitNode
  {
    uint32_t depth = 0;          // quadtree depth
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t splitCode = 0;      // packed split code of the node
    uint32_t btDepth = 0;        // non-zero nibbles of splitCode
    bool mustSplit = false;
    bool nonISlice = false;
    uint32_t maxBTSize = 0;      // of the tree being coded
    uint32_t maxBTDepth = 0;     // with the raise at a single picture edge
    uint32_t maxBTSizeDepth = 0; // quadtree depth of the maximum BT size
    BlockEdges edges;
    bool edgeAtHalf = false;     // the crossed edge lies at the block's half (isBoundaryAlignedBlock)
  };
  SplitNode xSplitNode(const TComDataCU* best, uint32_t depth, uint32_t width, uint32_t height, uint32_t splitCode,
                       bool mustSplit) const;
  // The candidates before any split is tried: shape, area and BT limits, the parent's
  // triple split, the split history of triple parts, the skip rule (which also drops the
  // quadtree split), the node's restriction and the aligned boundary splits. Clears the
  // split history of both CUs at a quadtree node.
  SplitCandidates xSplitCandidates(const SplitNode& node, TComDataCU* best, TComDataCU* temp,
                                   bool& quadSplitAllowed) const;
  // Split history: per direction the split codes of a binary trial at a quadtree node at
  // four probe units of the block (SPLIT_PROBE_*).
  enum SplitProbe
  {
    SPLIT_PROBE_FIRST = 0,          // first unit
    SPLIT_PROBE_LAST = 1,           // last (bottom-right) unit
    SPLIT_PROBE_SECOND_QUARTER = 2, // first unit of the second quarter along the split direction
    SPLIT_PROBE_THIRD_QUARTER = 3,  // last unit of the third quarter along the split direction
    NUM_SPLIT_PROBES = 4
  };
  static uint32_t xSplitProbePart(const TComDataCU* cu, int probe, int direction, uint32_t width, uint32_t height);
  static void xRecordSplitHistory(const TComDataCU* source, int direction, uint32_t width, uint32_t height,
                                  TComDataCU* a, TComDataCU* b);
  static void xClearSplitHistory(TComDataCU* cu);
  // The history rule of a part of a triple split at BT depth 1 in P and B slices.
  static void xApplySplitHistory(const TComDataCU* best, uint32_t parentNibble, SplitCandidates& cand);
  // Runs one direction of a stage for every QP of the split range; false when it was not
  // tried. cost, distortion and bits are those of the last QP.
  struct SplitDirectionResult
  {
    bool tried = false;
    double cost = MAX_DOUBLE;
    double distortion = MAX_DOUBLE;
    int64_t bits = INT32_MAX;
    bool equalDistortion = false;
  };
  SplitDirectionResult xRunSplitDirection(TComDataCU*& best, TComDataCU*& temp, const SplitNode& node, bool triple,
                                          int direction, int minQp, int maxQp, int codedQp, bool qtCapable);
  // Codes part partIdx (BinarySubCuMode subCuMode, kind of xCopySubCuResultToTemp) of a
  // split trial at QP qp: initialises the part's CUs, loads its start coder from loadFrom,
  // recurses and adds the result into temp; a part outside the picture is stored as it
  // is. codedQp is the coded QP the part predicts from, updated to the one it leaves.
  void xCodeSplitPart(TComDataCU*& subBest, TComDataCU*& subTemp, TComDataCU* temp, const SplitNode& node, int qp,
                      uint32_t partIdx, uint32_t partWidth, uint32_t partHeight, uint32_t subCuMode, int kind,
                      int restriction, const TEncSbac* loadFrom, int& codedQp);
  // The common tail of both trials: split bits, delta QP, slot 2, best keeping and the
  // re-initialisation of temp (xTryBinarySplit steps 5 to 9 without the history).
  void xFinishSplitTrial(TComDataCU*& best, TComDataCU*& temp, const SplitNode& node, uint32_t lastPartWidth,
                         uint32_t lastPartHeight, SplitTrialParams& params, SplitTrialResult& result,
                         bool recordHistory);
  // Marks the block's units of the CTU's coded map (fill 1 coded, 0 not coded).
  static void xMarkCodedMap(const TComDataCU* cu, uint32_t width, uint32_t height, uint8_t fill);

  // ---- merge family (TEncCuMerge.cpp) ----
  // Candidates kept after the Hadamard pre-selection.
  static constexpr int MERGE_PRESELECTION_SIZE = 4;
  // The merge list of a CU: candidate c has motion[2c] (list 0) and motion[2c + 1].
  struct MergeCandidates
  {
    MvRefPair motion[2 * MRG_MAX_NUM_CANDS];
    uint8_t interDirs[MRG_MAX_NUM_CANDS] = {};
    bool icFlags[MRG_MAX_NUM_CANDS] = {};
    uint8_t mergeTypes[MRG_MAX_NUM_CANDS] = {};
    int count = 0;
  };
  // Bits (1/32768 bit) of merge index `index` among numCandidates from the context
  // bit-cost record.
  static uint32_t xMergeIndexBits(const ModeBitCosts& costs, int index, int numCandidates);
  // Candidates that reach the RD passes: up to the first pre-selected cost above 1.25 x
  // the lowest (costs ascending, MERGE_PRESELECTION_SIZE entries).
  static int xNumPreselectedMergeCandidates(const double* sortedCosts);
  // The fields and motion of merge candidate c over the CU.
  void xApplyMergeCandidate(TComDataCU* cu, const MergeCandidates& cands, int c) const;
  // The first candidate before c that is regular and has c's direction, IC flag and
  // motion (both lists, reference indices included), or -1.
  static int xEarlierSameMergeCandidate(const MergeCandidates& cands, int c);
  // Motion compensation of the CU with its motion (refinement allowed), then OBMC.
  void xPredictInterWithObmc(TComDataCU* cu, TComYuv* pred);
  // Bi-predicted vectors that the prediction refined in the CU, back into candidate c.
  void xKeepRefinedMergeMotion(const TComDataCU* cu, MergeCandidates& cands, int c);
  // The constructed affine merge candidate of the merge check: the choice of the search,
  // then its residual pass and (after a coded residual) its skip pass.
  void xTryMergeComplex(TComDataCU*& best, TComDataCU*& temp, int numPasses);
  // One trial of the CU with its merge motion as it stands: prediction with OBMC, the
  // residual coding (none when noResidual), the skip flag, the closing protocol. True
  // when no residual was coded.
  // madePrediction: the trial's prediction made already (CTU-sized buffer), else it is made here.
  bool xCodeMergeTrial(TComDataCU*& best, TComDataCU*& temp, bool noResidual,
                       const TComYuv* madePrediction = nullptr);
  // The trial CU into the spare CU of its size, and back.
  void xSaveTrialToSpare(TComDataCU* temp);
  void xRestoreTrialFromSpare(TComDataCU* temp);

  // ==== private helpers of TEncCu.cpp / TEncCuTree.cpp / TEncCuQp.cpp (cutree) ====
  // The three keys a node looks its route up with: which neighbours are decided (key 0)
  // and how far the decided area reaches above-right and below-left (keys 1 and 2, with
  // the split restriction and the part index in their low two bits).
  void xRouteKeys(const TComDataCU* cu, uint32_t width, uint32_t height, int splitRestriction,
                  uint32_t keys[3]) const;
  // The trial CU's inter SATD: all ones, or for an inter best CU of a P/B slice the
  // Hadamard (SAD when lossless) luma cost of the best CU's motion-compensated prediction.
  void xMeasureInterSatd(TComDataCU* best, TComDataCU* temp, uint32_t width, uint32_t height);
};
