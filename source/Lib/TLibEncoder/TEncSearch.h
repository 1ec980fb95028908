#pragma once
// The search engine of the CU decision: intra modes, motion and residual coding. One
// object, owned by the encoder top and initialised once; every buffer a search needs is
// made at init for the largest block and every size class, so no search allocates.
//
// Sources by concern: TEncSearch.cpp (object, init, destroy, clip-bound smoothing),
// TEncSearchRouteCache.cpp (saved per-route decisions of the CU decision),
// TEncSearchMvRate.cpp (bits of the motion data), TEncSearchIntegerMe.cpp (integer
// motion estimation), TEncSearchFractionalMe.cpp (half- and quarter-sample refinement).
// Later searches add their members in their own blocks below.
//
// Motion vectors are in 1/16 luma sample unless stated; bits in 1/32768 bit.

#include <cassert>
#include <cstdint>
#include <vector>

#include "TLibCommon/TComKltCandidates.h"
#include "TLibCommon/TComPattern.h"
#include "TLibCommon/TComPrediction.h"
#include "TEncEntropyIf.h"
#include "TEncIntraTuCache.h"

#include "TLibCommon/CommonDef.h"

class TEncCfg;
class TComTrQuant;
class TEncEntropy;
class TComRdCost;
class TEncSbac;
class TComDataCU;

// Size classes of the per-size sets: class c stands for a side of 4 << c samples.
static const int SEARCH_NUM_SIZE_CLASSES = 6;
static const int MAX_NUM_REF_LIST_ADAPT_SR = 2;
static const int MAX_IDX_ADAPT_SR = 33;

class TEncSearch : public TComPrediction
{
public:
  TEncSearch();
  ~TEncSearch() override;

  // Sizes in luma samples; rdCoders is the encoder top's [width class][height class][slot]
  // table of RD coders, rdGoOnCoder the coder trial codings count with.
  void init(TEncCfg* cfg, TComTrQuant* trQuant, int searchRange, int bipredSearchRange, int fastSearch,
            uint32_t maxCUWidth, uint32_t maxCUHeight, uint32_t maxTotalDepth, TEncEntropy* entropyCoder,
            TComRdCost* rdCost, TEncSbac**** rdCoders, TEncSbac* rdGoOnCoder);
  // Releases what init made; the object may be initialised again afterwards.
  void destroy();
  bool isInitialized() const { return m_isInitialized; }

  int getSearchRange() const { return m_iSearchRange; }
  int getBipredSearchRange() const { return m_bipredSearchRange; }
  int getFastSearch() const { return m_motionEstimationSearchMethod; }
  // Number of size classes of the CTU: log2(max CU width) - 1.
  int getNumSizeClasses() const { return m_numSizeClasses; }

  // ==== route cache (TEncSearchRouteCache.cpp) ====
  // Per block class (width class x 6 + height class) and z-order position of the block's
  // first 4x4 unit, up to MAX_NUM_ROUTE routes (split paths) that reached the block, each
  // with three keys and twelve saved-decision bytes.
  static constexpr uint32_t MAX_NUM_ROUTE = 88;
  static constexpr uint32_t ROUTE_POSITIONS = MAX_NUM_PARTS_IN_CTU;  // 1024
  static const int NUM_ROUTE_FIELDS = 12;
  // Returned by lookupSavedRoute when all routes of a block are taken and none matches:
  // no saved decision exists for it (its state reads 0) and setters ignore it, so the CU
  // decision decides the block afresh.
  static constexpr uint32_t ROUTE_NOT_REUSABLE = MAX_NUM_ROUTE;
  enum RouteField
  {
    ROUTE_STATE = 0,  // 1: entered, 2: results stored
    ROUTE_TERNARY_INDEX = 2,  // luma EMT TU index of the stored result (0..3)
    ROUTE_FRUC_MODE = 5,
    ROUTE_IMV_FLAG = 6,
    ROUTE_IC_FLAG = 7,
    ROUTE_AFFINE_FLAG = 8,
    ROUTE_MERGE_FLAG = 9,
    ROUTE_INTER_DIR = 10  // 3 = bi
  };
  // lookupFlag is the node's binary-tree depth (0 at quadtree nodes). Flag clear: route 0
  // is entered and counted. Otherwise the last route whose three keys match, else the
  // last whose key 0 matches and keys 1 and 2 match without their low 2 bits, else a new
  // route holding the keys.
  uint32_t lookupSavedRoute(uint32_t position, uint32_t widthClass, uint32_t heightClass, uint32_t lookupFlag,
                            const uint32_t keys[3]);
  void resetRouteCount(uint32_t position, uint32_t widthClass, uint32_t heightClass);
  uint32_t getRouteCount(uint32_t position, uint32_t widthClass, uint32_t heightClass) const;
  uint8_t getRouteField(int field, uint32_t route, uint32_t position, uint32_t widthClass,
                        uint32_t heightClass) const;
  void setRouteField(int field, uint32_t route, uint32_t position, uint32_t widthClass, uint32_t heightClass,
                     uint8_t value);
  // Whether the CU decision already stored a decision for this very block (the CU's size
  // class, route index and z-order position) on an earlier route; savedEmtTuIdx, when
  // given, receives that decision's luma EMT TU index. The intra searches then skip the
  // work the stored decision settles.
  bool hasSavedRouteDecision(const TComDataCU* cu, uint8_t* savedEmtTuIdx = nullptr) const;

  // ==== clip-bound smoothing (TEncSearch.cpp) ====
  // Smooths the samples of block (a residual) at the positions where ref (the original)
  // lies at or beyond its component's g_ClipParam bounds: four passes of the wrapped 3x3
  // rounded mean, lowering low positions and raising high ones. Every valid component
  // of the buffers, width x height luma samples from their origins.
  void smoothAtClipBounds(const TComYuv* ref, TComYuv* block, uint32_t width, uint32_t height);
  // One component; strides in samples.
  void smoothAtClipBounds(ComponentID compID, const Pel* ref, int refStride, Pel* block, int blockStride,
                          uint32_t width, uint32_t height);
  // Whether a sample of ref lies at or beyond the component's bounds: only then does
  // smoothAtClipBounds change the block.
  static bool hasSamplesAtClipBounds(ComponentID compID, const Pel* ref, int refStride, uint32_t width,
                                     uint32_t height);

  // ==== motion-vector rate (TEncSearchMvRate.cpp) ====
  // Bits of one MVD component (1/16 units, a multiple of 4), coded at the CU's MV
  // precision at partIdx.
  uint32_t mvComponentBitCost(const TComDataCU* cu, uint32_t partIdx, int value) const;
  // Bits of candidate (x, y), in the unit of the current step times 4, against the
  // pattern's predictor at the RD cost's search-precision shift.
  uint32_t mvBitCost(const TComPattern& pattern, int x, int y) const;
  uint32_t refIdxBitCost(int refIdx, int numRefs) const;
  // Bits of an MVP index of a two-candidate AMVP list.
  uint32_t mvpIdxBitCost(int mvpIdx) const { return m_auiMVPIdxCost[mvpIdx][2]; }
  uint32_t getMvpIdxBitTableEntry(int mvpIdx, int numCands) const { return m_auiMVPIdxCost[mvpIdx][numCands]; }
  // Bits of list 0, list 1 and bi-prediction for the CU.
  void fillInterDirBits(bool isPSlice, uint32_t bits[3], const TComDataCU* cu, uint32_t partIdx) const;
  void buildMvpIdxBitTable();
  uint32_t affineFlagBitCost(const TComDataCU* cu, uint32_t partIdx, bool affine) const;
  // Slot 0 of the CU's size class into its slot 6; the RD go-on coder from that slot 6.
  void storeBestCoderState(const TComDataCU* cu);
  void loadStoredCoderState(const TComDataCU* cu);
  // Before an inter search: store the CU's starting state, load it, refill the context
  // bit costs from it and rebuild the MVP-index table.
  void prepareMotionRate(const TComDataCU* cu);
  static void copyAmvpList(const MvpCandidateList& src, MvpCandidateList& dst);
  ModeBitCosts* getContextBitCosts() { return m_contextBitCosts; }
  const ModeBitCosts* getContextBitCosts() const { return m_contextBitCosts; }

  // ==== integer and fractional motion estimation ====
  // TEncSearchIntegerMe.cpp, TEncSearchFractionalMe.cpp. The inter search calls it per
  // list and reference; bits holds what is owed for direction, reference and MVP index
  // and gains the MVD bits; cost = distortion (halved for bi) + cost(bits). For bi, mv
  // holds this list's current MV and m_listPrediction[1 - list] the other list's
  // prediction at sample precision at partIdx.
  void xEstimateMotionForRef(TComDataCU* cu, TComYuv* org, uint32_t partIdx, RefPicList list,
                             const MotionVector* mvPred, int refIdx, MotionVector& mv, uint32_t& bits,
                             Distortion& cost, bool bi);
  // Search points whose distortion was measured since construction (a profiling count).
  uint64_t getNumSearchPoints() const { return m_numSearchPoints; }

  // ---- adaptive search range (set per slice by TEncSlice::setupSearchRange) ----
  // Search range in integer luma samples of reference refIdx of list (list < 2,
  // refIdx <= MAX_NUM_REF).
  void setAdaptiveSearchRange(int list, int refIdx, int range)
  {
    assert(list < 2 && refIdx <= MAX_NUM_REF);
    m_aaiAdaptSR[list][refIdx] = range;
  }
  int getAdaptiveSearchRange(int list, int refIdx) const
  {
    assert(list < 2 && refIdx <= MAX_NUM_REF);
    return m_aaiAdaptSR[list][refIdx];
  }

protected:
  int m_aaiAdaptSR[MAX_NUM_REF_LIST_ADAPT_SR][MAX_IDX_ADAPT_SR] = {};
  // ---- end of adaptive search range ----

public:

protected:
  // Integer search window, corners in integer samples (inclusive).
  struct SearchWindow
  {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  };
  // State of one integer search.
  struct IntTZSearchStruct
  {
    const Pel* piRefY = nullptr;  // reference at the integer MV (0, 0)
    int iYStride = 0;
    int iBestX = 0;
    int iBestY = 0;
    uint32_t uiBestRound = 0;
    uint32_t uiBestDistance = 0;
    uint32_t uiBestSad = 0;
    uint32_t uiBestCost = UINT32_MAX;
    uint8_t ucPointNr = 0;
  };

  // ---- integer search (TEncSearchIntegerMe.cpp) ----
  // The distortion record must be set up for the pattern (m_cDistParam) before any of these.
  void xTestSearchPoint(const TComPattern& pattern, IntTZSearchStruct& s, int x, int y, uint8_t pointNr,
                        uint32_t distance);
  void xDiamondSearch(const TComPattern& pattern, IntTZSearchStruct& s, int startX, int startY, int distance);
  void xTwoPointRefinement(const TComPattern& pattern, IntTZSearchStruct& s);
  void xDiamondPatternSearch(const TComPattern& pattern, IntTZSearchStruct& s, const MotionVector& predictor,
                             MotionVector& bestMv, Distortion& bestSad);
  void xExtendedPatternSearch(const TComPattern& pattern, IntTZSearchStruct& s, const MotionVector& predictor,
                              MotionVector& bestMv, Distortion& bestSad);
  void xFullSearch(const TComPattern& pattern, IntTZSearchStruct& s, MotionVector& bestMv, Distortion& bestSad);
  // Window of +- range samples around the current MV (bi refinement).
  void xSetSearchWindow(const TComDataCU* cu, const MotionVector& mv, int range);
  // Window around centre (1/16 units): centre clipped to the MV bounds, +- halfSize16
  // (1/16 units), corners clipped to the picture and converted to integer samples.
  void xSetWindowAround(const TComDataCU* cu, int centreHor, int centreVer, int halfSize16);
  // The weighted-prediction flag and records of the motion search for a reference.
  void xSetWeightedDistParam(const TComDataCU* cu, RefPicList list, int refIdx);
  // Star refinement of modes 1 and 2 around the best point.
  void xStarRefinement(const TComPattern& pattern, IntTZSearchStruct& s);
  // Raw distortion of every (1 << shift)-th row from row offsetRows of the candidate.
  Distortion xRowDistortion(const Pel* cand, int offsetRows, int shift);
  // Called after each measure of a search's distortion set-up: the first mean-removed
  // SAD (iMeanMode 0) has kept the original block's sum, which every later candidate of
  // that set-up shares, so from then on only the candidate is summed (iMeanMode 1).
  // TComRdCost's set-up functions start every search at 0 again.
  static void keepOriginalSum(DistortionParams& p)
  {
    if (p.bMeanRemoved && p.iMeanMode == 0)
    {
      p.iMeanMode = 1;
    }
  }

  // ---- fractional refinement (TEncSearchFractionalMe.cpp) ----
  // ref: the reference block at the integer MV; stride in samples.
  void xBuildRefinementPlanesStage1(const Pel* ref, int refStride, int width, int height, int bitDepth);
  void xBuildRefinementPlanesStage2(const Pel* ref, int refStride, int width, int height, int bitDepth,
                                    const MotionVector& bestHalf);
  // One pass over the nine offsets of the step (2 half, 1 quarter) with the distortion
  // record as set up for the planes; mv in step units in, best offset out. Returns
  // distortion + MV cost of the best offset.
  Distortion xSubPelRefinement(const TComPattern& pattern, const MotionVector& basePhase, int step, MotionVector& mv);
  // The whole refinement of an integer MV (integer samples): returns the quarter pass's
  // cost and the final MV in 1/16 units.
  Distortion xFractionalRefinement(const TComPattern& pattern, const Pel* ref, int refStride,
                                   const MotionVector& integerMv, bool hadamard, MotionVector& finalMv);
  // The plane [vertical quarter phase][horizontal quarter phase] of the refinement.
  TComYuv& refinementPlane(int phaseY, int phaseX) { return m_halfSampleBlocks[phaseY][phaseX]; }
  int refinementStride() const { return int(m_halfSampleBlocks[0][0].getWidth(COMPONENT_Y)); }

  // ---- links (set by init, not owned) ----
  TEncCfg* m_pcEncCfg = nullptr;
  TComTrQuant* m_pcTrQuant = nullptr;
  TEncEntropy* m_pcEntropyCoder = nullptr;
  TComRdCost* m_pcRdCost = nullptr;
  TEncSbac**** m_ppppcRDSbacCoder = nullptr;
  TEncSbac* m_pcRDGoOnSbacCoder = nullptr;

  // ---- search settings ----
  int m_iSearchRange = 0;  // range in force for the current estimation (pattern searches)
  int m_bipredSearchRange = 0;
  int m_motionEstimationSearchMethod = 0;  // "FastSearch": 0 full, 1 diamond, 2 PMVFAST
  MotionVector m_integerMvPredictors[3];  // the CU's stored predictors, tested by mode 2
  SearchWindow m_searchWindow;
  // Distortion record of the motion search; per point only the candidate changes.
  DistortionParams m_cDistParam;
  // MVP-index bits [index][candidate count].
  uint32_t m_auiMVPIdxCost[2][3] = {};
  ModeBitCosts* m_contextBitCosts = nullptr;
  bool m_isInitialized = false;
  uint32_t m_maxCUWidth = 0;
  uint32_t m_maxCUHeight = 0;
  uint32_t m_maxTotalDepth = 0;
  int m_numSizeClasses = 0;
  uint64_t m_numSearchPoints = 0;

  // ---- merge search buffers (made with the object) ----
  static const int NUM_SUB_PU_MOTION_SETS = 3;
  static const int NUM_FRUC_EXTRA_ARRAYS = 4;
  static const int NUM_MERGE_SCRATCH_BLOCKS = 8;
  static const int MERGE_SCRATCH_BLOCK_BYTES = 32 * 1024;
  MvRefPair* m_pMvFieldSP[NUM_SUB_PU_MOTION_SETS] = {};
  uint8_t* m_phInterDirSP[NUM_SUB_PU_MOTION_SETS] = {};
  MvRefPair* m_pMvFieldFRUC = nullptr;
  uint8_t* m_phInterDirFRUC = nullptr;
  uint8_t* m_frucExtraArrays[NUM_FRUC_EXTRA_ARRAYS] = {};
  uint8_t* m_mergeScratchBlocks[NUM_MERGE_SCRATCH_BLOCKS] = {};

  // ---- temporary blocks (made at init) ----
  // [width class][height class] of (4 << w) x (4 << h); the second set only with the
  // inter KLT.
  TComYuv* m_pcQTTempTComYuv[SEARCH_NUM_SIZE_CLASSES] = {};
  TComYuv* m_pcQTTempTComYuvKlt[SEARCH_NUM_SIZE_CLASSES] = {};
  TComYuv m_tmpYuvPred;       // maximum CU size
  TComYuv m_blockBuffers[2];  // 128 x 128

  // ---- residual work buffers of the residual searches (made at init) ----
  struct ResidualWorkBuffers
  {
    // [set][width class][height class] coefficients of one block of the class.
    std::vector<TCoeff> classCoeffs[2][SEARCH_NUM_SIZE_CLASSES][SEARCH_NUM_SIZE_CLASSES];
    std::vector<TCoeff> cuCoeffs[2];
    std::vector<uint8_t> partitionBytes[7];  // 4^maxDepth entries each
    std::vector<uint8_t> scratch32k;
    std::vector<uint8_t> scratch64k[2];
    // [set][width class][height class] samples of one block of the class, with a 32 KB
    // buffer per set.
    std::vector<Pel> classSamples[2][SEARCH_NUM_SIZE_CLASSES][SEARCH_NUM_SIZE_CLASSES];
    std::vector<uint8_t> classSamplesScratch[2];
    std::vector<uint8_t> sampleScratch64k[2];
    std::vector<uint8_t> sampleScratch32k;
    std::vector<Pel> cuSamples;  // max CU width x height
  };
  ResidualWorkBuffers m_residualBuffers[MAX_NUM_COMPONENT];
  // The values a smoothing pass computes (max CU size).
  std::vector<Pel> m_smoothingCopy;
  std::vector<uint32_t> m_clipBoundPositions;  // (y << 16) | x of the samples at a bound

  // ---- route cache (made at init) ----
  struct RouteClass
  {
    std::vector<uint32_t> count;                      // [position]
    std::vector<uint32_t> keys[3];                    // [route x 1024 + position]
    std::vector<uint8_t> fields[NUM_ROUTE_FIELDS];    // [route x 1024 + position]
  };
  std::vector<RouteClass> m_routeCache;  // [width class x 6 + height class]
  const RouteClass& routeClass(uint32_t widthClass, uint32_t heightClass) const;
  RouteClass& routeClass(uint32_t widthClass, uint32_t heightClass);

  // ==== intra search (TEncSearchIntraLuma.cpp, TEncSearchIntraChroma.cpp,
  // TEncSearchIntraResidual.cpp) ====
  // A CU is one TU throughout: partition index, transform depth and coefficient offset
  // are 0. Bits in 1/32768 bit, distortions in squared-sample units of the component.
public:
  // Luma residual planes of stride INTRA_RESIDUAL_STRIDE: [0] the reconstructed luma
  // residual, [1] the encoder-side luma residual (before the transform).
  static const int INTRA_RESIDUAL_STRIDE = MAX_CU_SIZE;
  typedef Pel* LumaResidualPair[2];

  // Chooses the CU's luma mode: on return the CU holds the mode and its data, recon its
  // luma reconstruction and the CU total distortion the luma distortion; or, when the
  // inter SATD shows intra cannot win, the total distortion is UINT32_MAX and the inter
  // SATD 0.
  void searchLumaIntraModes(TComDataCU* cu, TComYuv* org, TComYuv* pred, TComYuv* resi, TComYuv* recon,
                            LumaResidualPair lumaResidual);
  // Chooses the chroma mode after the luma mode; adds its distortion to the CU total.
  void searchChromaIntraModes(TComDataCU* cu, TComYuv* org, TComYuv* pred, TComYuv* resi, TComYuv* recon,
                              LumaResidualPair lumaResidual);
  // PCM coding of the CU: samples, reconstruction, cost; the CU is then stored to its CTU.
  void evaluatePcmMode(TComDataCU* cu, TComYuv* org, TComYuv* pred, TComYuv* resi, TComYuv* recon);

  // Sorted insertion into a list of capacity entries (ascending cost; unused entries
  // cost MAX_DOUBLE). A new entry goes behind every entry of equal cost; false when it
  // beats none.
  static bool insertCandidateByCost(uint32_t mode, double cost, uint32_t capacity, uint32_t* modes, double* costs);
  // Number of luma modes that reach full RD for a CU of this size (sides 4..128).
  static uint32_t intraFullRdModeCount(uint32_t width, uint32_t height);
  // Whether the intra searches try the mode with the secondary-transform index: planar, DC
  // and (chroma of I slices) the LM modes only with an index below 2, the angular modes
  // with every index.
  static bool isModeSearchedWithSecondaryIndex(uint32_t mode, int secondaryIdx);
  // |16 x alpha| (0..16) to the coded weight magnitude.
  static int crossComponentAlphaMagnitude(int scaledAlpha);

  // Work counters since construction (profiling only).
  struct IntraSearchCounters
  {
    uint64_t firstPassPredictions = 0;
    uint64_t fullRdCandidates = 0;
    uint64_t codeIntraTuCalls = 0;
    uint64_t templateKltSearches = 0;  // template searches of the intra KLT alternative
    uint64_t primaryTransformsReused = 0;  // forward transforms taken from an earlier pass
    uint64_t firstPassEvaluationsReused = 0;  // refinement modes taken from the index 0 call
    uint64_t tuTrialsReused = 0;  // intra TU trials whose whole outcome was taken from an earlier one
    uint64_t trialBitsSkipped = 0;  // alternatives whose distortion alone lost: bits not counted
  };
  const IntraSearchCounters& getIntraSearchCounters() const { return m_intraCounters; }

protected:
  static const int INTRA_MAX_FULL_RD = 3;
  static const int INTRA_LIST_CAPACITY = INTRA_MAX_FULL_RD + 2 + 3;  // candidates, spares, MPMs
  // RD coder slots of a size class: 0 the CU's start state; 2 and 5 scratch of the TU search.
  static const int RD_SLOT_CU_START = 0;
  static const int RD_SLOT_TU_BEST = 2;
  static const int RD_SLOT_TU_START = 5;

  // What the first pass of a CU with secondary index 0 left for the later indices.
  struct IntraFirstPassStore
  {
    uint32_t numFullRd = 0;
    uint32_t modes[INTRA_MAX_FULL_RD + 2] = {};
    double costs[INTRA_MAX_FULL_RD + 2] = {};
    uint32_t satdModes[INTRA_MAX_FULL_RD + 2] = {};
    double satdCosts[INTRA_MAX_FULL_RD + 2] = {};
    // The distortion and mode bits of every mode the index 0 call evaluated (first pass
    // and refinement): the refinement of a later index evaluates the same block again.
    bool evaluated[NUM_INTRA_MODE] = {};
    Distortion distortions[NUM_INTRA_MODE] = {};
    uint32_t modeBits[NUM_INTRA_MODE] = {};
  };
  // What the search with EMT CU flag 0 left for the one with flag 1.
  struct IntraEmtPassStore
  {
    uint32_t numCandidates = 0;
    uint32_t modes[INTRA_LIST_CAPACITY] = {};
    double costs[INTRA_LIST_CAPACITY] = {};
    double bestCost = 0;
  };
  // Buffers of the intra search at the largest block (128 x 128 samples per component).
  struct IntraWorkBuffers
  {
    IntraWorkBuffers();
    std::vector<TCoeff> saveCoeff[MAX_NUM_COMPONENT];
    std::vector<TCoeff> saveAuxCoeff[MAX_NUM_COMPONENT];
    std::vector<Pel> saveRecon[MAX_NUM_COMPONENT];
    std::vector<Pel> saveCbResidual;
    std::vector<Pel> sharedPrediction[MAX_NUM_COMPONENT];
    std::vector<Pel> lmPrediction[4][2];  // modes 69..72, Cb and Cr; stride = block width
    std::vector<Pel> lumaResidual[2];      // stride INTRA_RESIDUAL_STRIDE
    std::vector<uint8_t> saveFlags[MAX_NUM_COMPONENT][4];  // cbf, transform skip, KLT, CCP alpha
    std::vector<uint8_t> saveEmtTuIdx;
  };

  // A primary transform (or transform skip) of an intra TU residual. The secondary-
  // transform and EMT passes of a CU code the same residuals of the same modes again and
  // differ only from the secondary transform on, so an entry serves a later TU with the
  // same key whose residual is the stored one, sample for sample.
  struct IntraPrimaryTransform
  {
    IntraPrimaryTransform();  // reserves the largest block: no allocation while searching
    const TComSPS* sps = nullptr;  // nullptr: empty
    ComponentID compID = COMPONENT_Y;
    uint32_t mode = 0;  // the component's intra direction in the CU
    int kind = 0;       // transform index 0..7, or INTRA_TRANSFORM_SKIP_KIND
    int width = 0;
    int height = 0;
    bool valid = false;  // coeff holds the transform of residual
    std::vector<Pel> residual;  // width x height
    std::vector<TCoeff> coeff;  // width x height, raster
  };
  static const int INTRA_TRANSFORM_SKIP_KIND = 8;
  // Enough entries for every mode and transform kind of the passes of one CU.
  static const int INTRA_PRIMARY_TRANSFORM_ENTRIES = 64;

  // The template-matching block of the CU whose luma modes are being searched: its
  // prediction does not depend on the mode, so one template search serves every mode of a
  // searchLumaIntraModes call (the basis of the block size stays the one it derived).
  struct TemplateKltBlock
  {
    enum State
    {
      UNKNOWN,  // not searched yet in this call
      FOUND,
      NONE  // no template candidate: the alternative cannot be coded
    };
    State state = UNKNOWN;
    bool useKlt = false;  // at least 8 candidates trained a basis
    std::vector<Pel> prediction = std::vector<Pel>(size_t(KLT_MAX_BLOCK_SIZE) * KLT_MAX_BLOCK_SIZE);  // stride N
  };

  // Bits of mode as the luma direction of the partition, counted from RD slot 0.
  uint32_t xLumaModeBits(TComDataCU* cu, uint32_t mode, uint32_t partIdx, const int* mpmList);
  // mpmList: the CU's luma MPM list, or nullptr to build it.
  void xCodeIntraCuHeader(TComDataCU* cu, uint32_t partIdx, bool luma, bool chroma, const int* mpmList = nullptr);
  void xCodeIntraCbfs(TComTU& tu, bool luma, bool chroma);
  void xCodeIntraCoefficients(TComTU& tu, ComponentID compID);
  uint32_t xIntraCuBits(TComTU& tu, bool luma, bool chroma);
  uint32_t xIntraChannelBits(TComTU& tu, ComponentID compID);

  // predictionReuse: 0 predict, 1 predict and keep in the shared buffer, 2 take the
  // shared prediction. Distortion is added to distortion.
  void xCodeIntraTu(TComYuv* org, TComYuv* pred, TComYuv* resi, LumaResidualPair lumaResidual,
                    bool crossComponent, Distortion& distortion, ComponentID compID, TComTU& tu,
                    int predictionReuse, int* numSignificant = nullptr);
  // The luma transform choice of one intra mode. The go-on coder holds the state of
  // RD_SLOT_CU_START on entry, and every alternative starts from that slot; the state it
  // leaves is that of whichever alternative ran last, which the caller discards by
  // reloading the CU start.
  void xSearchLumaTuTree(TComYuv* org, TComYuv* pred, TComYuv* resi, LumaResidualPair lumaResidual, TComTU& tu,
                         Distortion& distortion, double& cost);
  // Whether an alternative of this distortion cannot cost strictly less than bestCost (the
  // slice lambda's RD cost with no bits already reaches it), so its bits need no counting.
  bool xIntraTrialCannotWin(Distortion distortion, double bestCost);
  // Whether the template KLT is an alternative for the CU's luma TU: the trial turned on
  // in the configuration (tests only), intra KLT in the SPS,
  // a square TU of 4 to 32 samples, and none of the tools it does not combine with here
  // (lossless, transform skip is left to its own alternative, EMT CU flag, secondary
  // transform, cross-component prediction, reduced resolution).
  bool xTemplateKltApplies(const TComDataCU* cu, uint32_t width, uint32_t height) const;
  // The template-matching prediction of the CU's luma block into the shared prediction
  // buffer (searched at the first call of a searchLumaIntraModes call); false when the
  // block has no template candidate.
  bool xPrepareTemplateKltBlock(TComDataCU* cu, int blockSize);
  // The chroma transform choice of one chroma mode, Cb then Cr. The go-on coder holds the
  // state of RD_SLOT_CU_START on entry; Cr's alternatives start from the state of Cb's
  // choice. keepCoderState: the go-on coder ends in the state of Cr's choice (else in that
  // of Cr's last alternative, for a caller that reloads the CU start).
  void xSearchChromaTuTree(TComYuv* org, TComYuv* pred, TComYuv* resi, LumaResidualPair lumaResidual,
                           Distortion& distortion, TComTU& tu, bool keepCoderState);
  void xSaveLumaTuResult(TComTU& tu, TComYuv* recon);
  void xSaveTuResult(ComponentID compID, TComTU& tu, TComYuv* resi);
  void xRestoreTuResult(ComponentID compID, TComTU& tu, TComYuv* resi);
  // The copies of both: temporary buffers to the save buffers (toSave) or back, the
  // restored reconstruction also into the picture.
  void xTransferTuResult(ComponentID compID, TComTU& tu, TComYuv* resi, bool toSave);
  void xStoreChromaResult(TComYuv* recon, TComTU& tu);
  int8_t xEstimateCrossComponentWeight(TComTU& tu, ComponentID compID, const Pel* lumaResidual,
                                       const Pel* chromaResidual, int width, int height, int lumaStride,
                                       int chromaStride);
  void xCodePcmSamples(TComDataCU* cu, const Pel* org, Pel* pcm, Pel* pred, Pel* resi, Pel* recon, int stride,
                       int width, int height, ComponentID compID);

  // The entry for this TU residual (stride in samples): hit when it holds the residual's
  // transform; otherwise an entry (the one of the same key, or the oldest) now keyed to
  // it, its residual stored and its transform not yet valid.
  IntraPrimaryTransform* xIntraPrimaryTransform(const TComDataCU* cu, ComponentID compID, uint32_t mode, int kind,
                                                int width, int height, const Pel* residual, int residualStride,
                                                bool& hit);

  // The temporary coefficients, auxiliary coefficients and reconstruction of a size class.
  TCoeff* xIntraTmpCoeff(ComponentID compID, const TComDataCU* cu);
  TCoeff* xIntraTmpAuxCoeff(ComponentID compID, const TComDataCU* cu);
  TComYuv* xIntraTmpRecon(const TComDataCU* cu);
  TEncSbac* xRdCoder(const TComDataCU* cu, int slot) const;
  // Candidate first-pass cost of one mode (Hadamard or SAD plus mode bits).
  Distortion xFirstPassDistortion(TComDataCU* cu, TComTU& tu, const TComYuv* org, TComYuv* pred, uint32_t mode);

  IntraFirstPassStore m_intraFirstPass;
  IntraEmtPassStore m_intraEmtPass;
  IntraWorkBuffers m_intraBuffers;
  IntraSearchCounters m_intraCounters;
  bool m_intraModeTested[NUM_INTRA_MODE] = {};
  TemplateKltBlock m_templateKlt;
  // One searchLumaIntraModes or searchChromaIntraModes call: its original block and the
  // reconstruction around the CU do not change while it runs (it writes the CU's own
  // area only), so the clip-bound test of the original is made once per component, and
  // the reference samples gathered once serve every TU the call codes.
  struct IntraCallScope
  {
    explicit IntraCallScope(TEncSearch& s) : search(s) { s.xResetIntraCallState(true); }
    ~IntraCallScope() { search.xResetIntraCallState(false); }
    TEncSearch& search;
  };
  void xResetIntraCallState(bool inCall);
  // The luma MPM list of the CU of the running call, built at its first use: it depends
  // only on the neighbours, which stay as they are during the call. numNeighbourMpms as
  // buildLumaMPMList's count.
  const int* xIntraLumaMpmList(const TComDataCU* cu, int* numNeighbourMpms = nullptr);
  // What m_intraRef of a component holds for the running call.
  enum IntraReferenceState
  {
    INTRA_REFS_NONE,
    INTRA_REFS_PLAIN,     // the gathered array
    INTRA_REFS_SMOOTHED,  // the gathered and the smoothed array
  };
  // Gathers the component's reference samples unless the call already holds them.
  void xGatherIntraReferences(TComTU& tu, ComponentID compID, bool smooth, bool reducedResolution);
  struct IntraOrgClipTest
  {
    const Pel* org = nullptr;  // the block tested; nullptr: not tested yet
    bool atBound = false;
  };
  // Whether smoothAtClipBounds can change a residual of this original block.
  bool xIntraOrgAtClipBounds(ComponentID compID, const Pel* org, int orgStride, int width, int height);

  // The key of an intra TU trial of the component as it stands in the CU, with the
  // quantiser's working lambda; false when the trial cannot be reused (a template KLT
  // block, cross-component prediction, persistent Rice adaptation, or a rate estimate taken
  // from another coder than the RD go-on coder).
  bool xIntraTuTrialKey(TComTU& tu, ComponentID compID, bool templateBlock, TEncIntraTuCache::Key& key) const;

  // Whether the trial can have been kept by an earlier pass of the CU (mayBeStored) and
  // whether a later pass can repeat it (mayRecur).
  void xIntraTuTrialRecurrence(const TComDataCU* cu, const TrQuantTuParams& params, bool& mayBeStored,
                               bool& mayRecur) const;

  IntraPrimaryTransform m_intraPrimaryTransforms[INTRA_PRIMARY_TRANSFORM_ENTRIES];
  // The TU trials of the passes of the CU being decided (emptied when its first pass starts).
  TEncIntraTuCache m_intraTuCache;
  int m_intraPrimaryNext = 0;  // the entry a new key replaces, round robin
  IntraOrgClipTest m_intraOrgClip[MAX_NUM_COMPONENT];
  IntraReferenceState m_intraRefState[MAX_NUM_COMPONENT] = {};
  bool m_intraInCall = false;
  static const int INTRA_MPM_CAPACITY = 6;  // NUM_MOST_PROBABLE_MODES
  int m_intraLumaMpm[INTRA_MPM_CAPACITY] = {};
  int m_intraLumaMpmCount = -1;  // -1: not built in the running call
  // ==== end of intra search ====

  // ==== affine motion search (TEncSearchAffine.cpp, TEncSearchAffineGradient.cpp) and
  // merge-complex choice (TEncSearchMergeComplex.cpp) ====
  // Control points are CP0 (top-left), CP1 (top-right) and CP2 (bottom-left), in 1/16
  // sample and always quarter-sample multiples; type 0 is the four-parameter model (two
  // coded points, the third derived), type 1 the six-parameter model. Costs are
  // search-internal: distortion + (uint32)(int64)(bits x sqrt(lambda) x 2^-15), bits in
  // 1/32768 bit.
public:
  static const int AFFINE_MAX_REFS = MAX_IDX_ADAPT_SR;
  static const int AFFINE_MAX_PARAMS = 6;
  static const int AFFINE_MATRIX_SIDE = AFFINE_MAX_PARAMS + 1;  // row 0 is the solver's swap row
  typedef MotionVector AffineTriple[3];
  // The per-(list, reference) results of the four-parameter search of a CU, which the
  // six-parameter search starts from.
  struct AffineFourParameterResults
  {
    MotionVector mv[2][AFFINE_MAX_REFS][3];
  };
  // What the affine search returns when it beats the incoming cost.
  struct AffineSearchResult
  {
    uint32_t cost = UINT32_MAX;  // in: the cost to beat; out: the affine cost
    bool found = false;          // the outputs below were written
    int lastMode = -1;           // 0 list 0, 1 list 1, 2 bi
    int affineType = 0;
    MotionVector mv[2][3];
    MotionVector mvd[2][3];
    int refIdx[2] = { -1, -1 };
    uint8_t interDir = 0;
    int mvpIdx[2] = { -1, -1 };
    int mvpNum[2] = { -1, -1 };
  };
  struct AffineSearchOptions
  {
    int affineType = 0;
    // The block's saved route holds a result that was not bi-predicted.
    bool skipBiSearch = false;
  };
  // Profiling counts since construction.
  struct AffineSearchCounters
  {
    uint64_t gradientIterations = 0;
    uint64_t gradientSearches = 0;
  };
  const AffineSearchCounters& getAffineSearchCounters() const { return m_affineCounters; }

  // The affine search of the CU at partIdx for options.affineType. fourParameter is
  // written by a type-0 search and read by a type-1 search of the same CU. Writes the
  // result and the CU (affine sub-block motion, corner MVDs, reference indices, inter
  // direction, MVP indices and counts) only when its best cost is strictly below
  // result.cost; otherwise the CU's lists are left cleared.
  void xAffineMotionSearch(TComDataCU* cu, TComYuv* org, uint32_t partIdx, AffineSearchResult& result,
                           AffineFourParameterResults& fourParameter, const AffineSearchOptions& options);
  // The affine branch of the inter search, after the HEVC decision of cost hevcCost is
  // on the CU: the four-parameter search, the six-parameter one unless the first clearly
  // lost, and the affine-flag cost comparison. Returns the affine type of the better
  // affine result (0 when none was found); the CU holds that result when it wins, else
  // the HEVC decision restored field for field with the affine flag 0.
  int xChooseAffineOverHevc(TComDataCU* cu, const TComDataCU* bestCu, TComYuv* org, uint32_t partIdx,
                            Distortion hevcCost, bool skipBiSearch);
  // The corner motions and constructed candidates of a CU, as
  // TComDataCU::buildComplexMergeCandidates gives them (fill with
  // cu->buildComplexMergeCandidates(s.cornerInterDir, s.cornerMotion, s.cornerCount,
  // s.distinct, s.candidates, s.numCandidates) after zeroing cornerInterDir and distinct).
  static const int MERGE_COMPLEX_MAX_CANDS = 8;  // TComDataCU::MAX_COMPLEX_MERGE_CANDS
  struct MergeComplexCandidateSet
  {
    uint8_t cornerInterDir[NUM_COMPLEX_MERGE_CORNERS] = {};
    MvRefPair cornerMotion[2 * NUM_COMPLEX_MERGE_CORNERS];
    int cornerCount[2] = {};
    int distinct[NUM_COMPLEX_MERGE_TYPES][2] = {};
    int candidates[MERGE_COMPLEX_MAX_CANDS] = {};
    int numCandidates = 0;
  };
  // Tries every candidate of the set on the CU (merge-complex flag set meanwhile) and
  // returns the one whose prediction has the lowest luma distortion, the lower index on
  // ties: its inter direction, record and index, and the distortion (UINT32_MAX when
  // the set is empty). The CU keeps the motion, record and index of the last candidate
  // tried and its merge-complex flag is cleared.
  void evaluateMergeComplexCandidates(TComDataCU* cu, TComYuv* org, const MergeComplexCandidateSet& set,
                                      int& interDir, MergeComplexCandidateRecord& record, uint32_t& bestIndex,
                                      uint32_t& bestDistortion);
  // Writes a found result over the CU at partIdx: affine and type flags, merge flag 0,
  // per used list the sub-block motion, reference index, corner MVDs, MVP index and
  // count, the other list cleared, and the inter direction.
  static void installAffineResult(TComDataCU* cu, uint32_t partIdx, const AffineSearchResult& result);
  // Builds the CU's affine AMVP list of (list, refIdx) and picks the cheapest predictor
  // (the first on ties); sets the CU's MVP index and count of the list.
  bool xAffineAmvpCandidates(TComDataCU* cu, TComYuv* org, uint32_t partIdx, RefPicList list, int refIdx,
                             AffineTriple predictor, uint32_t& cost, int affineType);
  // Luma SAD of the original against the prediction with triple + the cost of the MVP
  // index mvpIdx of a two-candidate list.
  uint32_t xAffinePrediction(TComDataCU* cu, TComYuv* org, uint32_t partIdx, RefPicList list, int refIdx,
                             const AffineTriple triple, int mvpIdx, int affineType);
  // The iterative estimation of one reference from triple (in/out); bits holds what is
  // owed besides the control-point MVDs and gains those of the best triple. With bi the
  // target is 2 x original - m_listPrediction[1 - list] at half weight.
  void xAffineGradientSearch(TComDataCU* cu, TComYuv* org, uint32_t partIdx, RefPicList list,
                             const AffineTriple predictor, int refIdx, AffineTriple triple, uint32_t& bits,
                             uint32_t& cost, int affineType, bool bi);
  // Re-checks the predictor of the found triple against the other candidates of the CU's
  // affine AMVP list of (list, type); a strictly cheaper one replaces it.
  void xAffineMvdBits(TComDataCU* cu, uint32_t partIdx, RefPicList list, const AffineTriple triple,
                      AffineTriple predictor, int& mvpIdx, uint32_t& bits, uint32_t& cost, int affineType);
  // MVD bits of the coded control points of triple against predictor.
  uint32_t xAffineControlPointBits(const TComDataCU* cu, uint32_t partIdx, const AffineTriple triple,
                                   const AffineTriple predictor, int affineType) const;
  static void copyAffineAmvpInfo(const AffineMvpCandidateList& src, AffineMvpCandidateList& dst);

  // Sobel gradients of a width x height prediction (stride in samples) into blocks of
  // stride gradientStride, border rows and columns copied from their neighbours; height
  // even, width a multiple of 4.
  static void xHorizontalGradients(const Pel* pred, int predStride, int32_t* gradient, int gradientStride, int width,
                                   int height);
  static void xVerticalGradients(const Pel* pred, int predStride, int32_t* gradient, int gradientStride, int width,
                                 int height);
  // Clears rows 0..n of matrix and accumulates the normal equations of the block
  // (n = 4 for type 0, 6 for type 1): rows 1..n, coefficient columns 0..n-1, right-hand
  // side in column n.
  static void xAffineEquations(const Pel* error, const int32_t* gradientX, const int32_t* gradientY, int stride,
                               int64_t matrix[AFFINE_MATRIX_SIDE][AFFINE_MATRIX_SIDE], int width, int height,
                               int affineType);
  // Gaussian elimination with partial pivoting (first largest pivot on ties) of rows
  // 1..n; row 0 is swap space. False, with all parameters 0, when a pivot is zero or a
  // parameter is not finite.
  static bool xSolveLinearSystem(double matrix[AFFINE_MATRIX_SIDE][AFFINE_MATRIX_SIDE], int n, double* params);
  // A control point's change in samples to 1/16 sample: 4 v rounded to the nearest
  // integer (halves away from zero), times 4. A change beyond every control-point bound
  // is clamped first, so that the conversion is defined for any finite value.
  static int affineDeltaToSixteenths(double samples);

protected:
  // The list's affine motion of triple (copied) and refIdx over the CU.
  static void xSetAffineListMotion(TComDataCU* cu, uint32_t partIdx, RefPicList list, const AffineTriple triple,
                            int refIdx, int affineType);
  void xPredictAffine(TComDataCU* cu, uint32_t partIdx, RefPicList list, int refIdx, const AffineTriple triple,
                      TComYuv* dst, int affineType);

  // Work blocks of the gradient search at the largest CU (stride = CU width).
  struct AffineWorkBuffers
  {
    AffineWorkBuffers();
    ~AffineWorkBuffers();
    TComYuv prediction;  // luma only
    std::vector<Pel> error = std::vector<Pel>(size_t(MAX_CU_SIZE) * MAX_CU_SIZE);
    std::vector<int32_t> gradientX = std::vector<int32_t>(size_t(MAX_CU_SIZE) * MAX_CU_SIZE);
    std::vector<int32_t> gradientY = std::vector<int32_t>(size_t(MAX_CU_SIZE) * MAX_CU_SIZE);
  };
  AffineWorkBuffers m_affineBuffers;
  AffineSearchCounters m_affineCounters;
  // The references the last four-parameter search chose for list 0 and list 1 (-1:
  // none); a six-parameter search of a list with several references tries only these.
  static int s_affineFourParameterRefIdx[2];
  // ==== end of affine motion search ====
  // ==== inter search (TEncSearchInter.cpp, TEncSearchInterResidual.cpp) ====
  // AMVP motion of one CU and the residual coding and RD cost of an inter CU. One TU per
  // CU; bits in 1/32768 bit for motion, whole bits for the CU rate.
public:
  // Decides the CU's AMVP motion (list 0, list 1 or bi) and writes it into the CU; pred
  // receives the final prediction (with OBMC), predBeforeObmc the same before OBMC, resi
  // is cleared and org, used as OBMC's motion-estimation target meanwhile, is reloaded
  // from the original picture. obmcScratch is 4 samples wider and higher than the CU.
  // Returns the number of colour components (1 for 4:0:0, else 3).
  int searchInterPrediction(TComDataCU* cu, TComDataCU* bestCu, TComYuv* org, TComYuv* pred, TComYuv* resi,
                            TComYuv* predBeforeObmc, TComYuv* obmcScratch);
  // Codes the inter CU whose prediction is pred: as a skip CU when skipResidual, else
  // with the cheapest residual coding (EMT CU flag trials against a zero root cbf).
  // Sets the CU's residual data, flags, total bits, distortion and cost; recon receives
  // the reconstruction and bestResi its residual; resi is work space. bestCost is the
  // cost of the best mode of the CU so far. Returns the distortion. The RD go-on coder
  // is left in the state after the chosen coding (also in RD coder slot 2).
  Distortion codeInterResidualRd(TComDataCU* cu, TComYuv* org, TComYuv* pred, TComYuv* resi, TComYuv* bestResi,
                                 TComYuv* recon, bool skipResidual, double bestCost);
  // Luma distortion of the CU's prediction with its current motion (both lists) against
  // org: Hadamard with HadamardME (not for transquant-bypass CUs), else SAD. Also written
  // to distortion.
  Distortion xPredictionCost(TComDataCU* cu, const TComYuv* org, Distortion& distortion);

  // The process-wide inter-KLT trial flag: the CU decision sets it for the re-check of a
  // best inter CU with a coded residual and clears it at every node; the inter residual
  // search tries the KLT only while it is set.
  static void setInterKltTrial(bool on) { s_interKltTrial = on; }
  static bool getInterKltTrial() { return s_interKltTrial; }

  // Work counters since construction (profiling only).
  struct InterSearchCounters
  {
    uint64_t searches = 0;
    uint64_t motionEstimations = 0;
    uint64_t residualSearches = 0;
    uint64_t residualAlternatives[MAX_NUM_COMPONENT] = {};
    uint64_t kltDerivations = 0;
    uint64_t frucAmvpDerivations = 0;  // FRUC AMVP candidates searched
    uint64_t frucAmvpReused = 0;       // taken from an identical earlier search of the node
    uint64_t templateCosts = 0;        // AMVP candidate template costs measured
    uint64_t templateCostsReused = 0;  // taken from the node's earlier trials
  };
  const InterSearchCounters& getInterSearchCounters() const { return m_interCounters; }

protected:
  // The AMVP list of (list, refIdx) into the CU with the lowest-template-cost predictor:
  // sets the CU's MVP index and count; biPDistortion receives that template cost.
  void xChooseAmvpPredictor(TComDataCU* cu, TComYuv* org, uint32_t partIdx, RefPicList list, int refIdx,
                            MotionVector& predictor, Distortion& biPDistortion);
  // Template cost of one AMVP candidate: luma SAD of its prediction plus its MVP-index cost.
  Distortion xMvCandidateDistortion(TComDataCU* cu, uint32_t partIdx, TComYuv* org, const MotionVector& candidate,
                                    int candidateIdx, RefPicList list, int refIdx, uint32_t width, uint32_t height);
  // Re-picks the predictor of mv from the CU's AMVP list of `list` by MVD and index bits,
  // correcting bits and cost; nothing for MV-precision CUs.
  void xCheckBestMvp(TComDataCU* cu, RefPicList list, const MotionVector& mv, MotionVector& mvPred, int& mvpIdx,
                     uint32_t& bits, Distortion& cost);
  // The predictor refinement of MV-precision CUs, called by the integer motion search
  // with the pattern and the reference at MV (0, 0): tests the rounded MVD of each AMVP
  // candidate and its eight neighbours at the precision's step; sets mv, the CU's MVP
  // index, adds the MVD and index bits to bits and sets cost. weight is the bi weight.
  void xRefineAmvpWithImv(TComDataCU* cu, uint32_t partIdx, RefPicList list, const TComPattern& pattern,
                          const Pel* refBlock, int refStride, MotionVector& mv, uint32_t& bits, Distortion& cost,
                          double weight);
  // Bits of the MVD mv - pred at the CU's MV precision.
  uint32_t xMvdBits(const TComDataCU* cu, const MotionVector& mv, const MotionVector& pred) const;

  // Adds cost, bits and distortion of the residual coding of every component, and (when
  // given) the distortion of coding every component with zero coefficients.
  void xEncodeInterResidualTree(TComYuv* resi, double& cost, uint32_t& bits, Distortion& distortion,
                                Distortion* zeroDistortion, TComTU& tu, const TComYuv* pred);
  // spatial: every non-empty component's reconstructed residual from the temporary block
  // into resi; else the temporary coefficients into the CU.
  void xSetResidualTree(TComTU& tu, bool spatial, TComYuv* resi);
  // Codes the whole CU syntax from the go-on coder's state; returns the bits (also added
  // to bits).
  uint32_t xInterCuBits(TComDataCU* cu, uint32_t& bits);
  // The syntax of a skip CU from the transquant-bypass flag to the merge index.
  void xCodeSkipCuSyntax(TComDataCU* cu);
  // The per-partition residual flags and coefficients of the CU to (save) or from the
  // temporary arrays of the EMT CU flag trials.
  void xTransferInterResidualState(TComDataCU* cu, bool save);

  InterSearchCounters m_interCounters;
  static bool s_interKltTrial;

public:
  // A CU node of the coding tree starts: the trials until the next call see one
  // neighbourhood (reconstruction, neighbour motion and coded map around the CU), so
  // work that depends only on it and on the CU's placement may be reused among them: the
  // FRUC AMVP candidates, and the base class's illumination-compensation fits and OBMC
  // neighbour predictions with IC. Before the first call (a search called on its own)
  // nothing is reused.
  void beginCuNode()
  {
    m_cuNodeEpoch++;
    setNeighbourhoodEpoch(m_cuNodeEpoch);
  }
  uint64_t getCuNodeEpoch() const { return m_cuNodeEpoch; }
  // The FRUC AMVP candidate of the base class, reused when a trial of the same node asks
  // for the same list, reference, IC flag and AMVP candidates (an MV-precision trial does
  // where rounding leaves the candidates as they were, and so does a trial at another QP):
  // the search reads nothing else that a trial changes.
  bool deriveFrucAmvpCandidate(TComDataCU* cu, uint32_t partIdx, RefPicList list, int refIdx,
                               const std::vector<MotionVector>& amvpCandidates) override;

protected:
  struct FrucAmvpResult
  {
    uint64_t epoch = 0;  // 0: empty
    CuPlacement placement;
    uint32_t partIdx = 0;
    RefPicList list = REF_PIC_LIST_0;
    int refIdx = -1;
    uint8_t icFlag = 0;
    int numCandidates = 0;
    MotionVector candidates[MVP_CANDIDATE_CAPACITY];
    bool derived = false;
    MotionVector mv;  // the vector written over the CU when derived
  };
  static const int FRUC_AMVP_RESULTS = 32;
  FrucAmvpResult m_frucAmvpResults[FRUC_AMVP_RESULTS];
  int m_frucAmvpNext = 0;  // the entry a new result replaces, round robin

  // The template cost of an AMVP candidate (xMvCandidateDistortion without the
  // MVP-index cost) depends on the CU's placement and neighbourhood, the original the
  // search measures against, the reference, the vector and the IC and weighting
  // choice. Within a node every MV-precision and IC trial costs the same candidates
  // again, and list 1 those of the pictures it shares with list 0, so the costs are
  // kept while node, placement and original stay (one generation).
  struct AmvpTemplateCost
  {
    uint64_t generation = 0;  // 0: empty
    const TComPicYuv* refPic = nullptr;
    RefPicList list = REF_PIC_LIST_0;  // with refIdx, compared only for weighted costs
    int refIdx = -1;
    bool weighted = false;
    uint8_t icFlag = 0;
    MotionVector mv;  // the candidate as listed, before clipping
    Distortion distortion = 0;
  };
  // Starts the costs of one search (after the original's OBMC removal): the generation
  // goes on when node, placement and original luma are those of the last search, else a
  // new one starts; outside a node (epoch 0) nothing is kept.
  void xBeginAmvpTemplateCosts(const TComDataCU* cu, const TComYuv* org);
  static const int AMVP_TEMPLATE_COSTS = 32;
  AmvpTemplateCost m_amvpTemplateCosts[AMVP_TEMPLATE_COSTS];
  int m_amvpTemplateCostNext = 0;
  uint64_t m_amvpTemplateGeneration = 0;  // 0: no costs kept for this search
  uint64_t m_amvpTemplateGenerations = 0;  // generations started so far
  uint64_t m_amvpTemplateEpoch = 0;
  CuPlacement m_amvpTemplatePlacement;
  std::vector<Pel> m_amvpTemplateOrg;  // the original luma of the generation, row by row
  uint64_t m_cuNodeEpoch = 0;  // 0: no node declared yet
  // ==== end of inter search ====

private:
  void releaseInitBuffers();
};
