#pragma once
// The encoder's adaptive loop filter: per picture it designs Wiener filters for the
// luma classes (statistics, class merging, fixed-filter prediction), tries CU on/off
// control, the smaller shapes and the stored sets of earlier pictures, decides chroma,
// leaves the chosen filtering in the reconstruction and fills the picture's record.
//
// Sources: TEncAdaptiveLoopFilter.cpp (picture decision, chroma, RD measures, CU-flag
// restoration), TEncAdaptiveLoopFilterBits.cpp (coefficient bit estimates),
// TEncAdaptiveLoopFilterDesign.cpp (statistics, solver, quantisation, group filters),
// TEncAdaptiveLoopFilterMerge.cpp (fixed filters, class merging, luma design),
// TEncAdaptiveLoopFilterSearch.cpp (CU control, shape and stored-set searches).
//
// Units: distortions of the statistics (matrices, energies, lambdaInt) are full-bit-depth
// squared errors; picture-level distortions (planeSsd) shift every squared difference
// right by 2 x (bit depth - 8). Bits and distortions are unsigned 64-bit; the largest
// 32-bit value stands for "no result yet".

#include <cstdint>
#include <vector>

#include "TLibCommon/TComAdaptiveLoopFilter.h"
#include "TLibCommon/TComAdaptiveLoopFilterKernels.h"
#include "TEncAdaptiveLoopFilterKernels.h"

class TEncEntropy;
class TComSlice;

// What the picture decision returns: the final luma distortion and the record's bits
// (ALF off: the unfiltered distortion and one bit), and the CU-control depth in use.
struct AlfPictureDecision
{
  uint64_t distortion = 0;
  uint64_t bits = 0;
  int controlDepth = 0;
};

class TEncAdaptiveLoopFilter : public TComAdaptiveLoopFilter
{
public:
  static const uint64_t NO_RESULT = 2147483647u;  // largest 32-bit int: no result yet
  static const double NO_COST;                    // 1.7e308

  TEncAdaptiveLoopFilter();
  ~TEncAdaptiveLoopFilter() override;

  void allocateEncoderBuffers(TComPic* pic, TEncEntropy* entropyCoder);
  void releaseEncoderBuffers();

  // Decides the picture's ALF and leaves its filtering in the reconstruction. storedSets
  // are the entries of the picture's temporal layer (null in I slices), numWritten the
  // sets written to that layer since the last reset; layers of 5 or more try none.
  AlfPictureDecision processPicture(AlfPictureParams* out, double lambdaLuma, double lambdaChroma,
                                    AlfPictureParams* storedSets, int numWritten);

  // ---- picture decision (TEncAdaptiveLoopFilter.cpp) ----
  void decideChroma(uint64_t lumaRate, TComPicYuv* org, TComPicYuv* unfiltered, TComPicYuv* rec, TComSlice* slice);
  void xDesignAndFilterChroma(TComPicYuv* org, TComPicYuv* unfiltered, TComPicYuv* rec);
  uint64_t planeSsd(const Pel* a, const Pel* b, int width, int height, int stride) const;
  uint64_t planeSsd(const TComPicYuv* a, const TComPicYuv* b, ComponentID c) const;
  // Bits of a record: the ALF syntax and, with CU control, the CU-flag count and flags.
  uint64_t xAlfParamBits(AlfPictureParams* params, TComSlice* slice);
  void xCalcParamsRdCost(AlfPictureParams* params, uint64_t& rate, uint64_t dist, double& cost, TComSlice* slice);
  void xParamsRdCost(TComPicYuv* org, TComPicYuv* rec, AlfPictureParams* params, uint64_t& rate, uint64_t& dist,
                     double& cost, TComSlice* slice);
  void xChromaRdCost(TComPicYuv* org, TComPicYuv* rec, AlfPictureParams* params, uint64_t& rate, uint64_t& dist,
                     double& cost, TComSlice* slice);
  void restoreUnfilteredCus(TComPicYuv* unfiltered, TComPicYuv* rec);
  void restoreUnfilteredCu(TComDataCU* ctu, TComPicYuv* unfiltered, TComPicYuv* rec);
  void allocateCuFlagBackups();
  void releaseCuFlagBackups();
  void saveCuFlags();
  void restoreCuFlags();
  void initFixedFilters();

  // ---- coefficient bit estimates (TEncAdaptiveLoopFilterBits.cpp) ----
  // halfTaps is 4, 3 or 2 (taps / 2); numCoeff the shape's count (the centre is not coded).
  static int alfGolombLength(int value, int k);
  static int estimateFilterBits(int** filters, int halfTaps, int numCoeff, int numFilters);
  static int estimateCodedFilterBits(int** filters, int halfTaps, int numCoeff, int numFilters, const bool* coded,
                                     int createBitstream);
  static void estimateBitsPerFilter(int** filters, int halfTaps, int numCoeff, int numFilters, int* bitsOut);
  static int sumCoeffBits(int numCoeff, int numFilters, const int* groupOf, int** filters, const int* orders);
  static void decideCodedFilters(bool* codedOut, double& errorSum, const double (*errors)[2], const int* bitsPerFilter,
                                 double lambda, int numFilters);
  uint64_t xCoeffBitsPredicted(int** filters, int halfTaps, int numCoeff, int numFilters, bool write,
                               AlfPictureParams* params, TComSlice* slice);
  uint64_t xCoeffBitsWithZeroFilters(int** filters, int halfTaps, int numCoeff, int numFilters, const bool* coded,
                                     bool write, AlfPictureParams* params, TComSlice* slice);
  double xChooseZeroFilters(bool* codedOut, int** filters, int halfTaps, int numCoeff, int numFilters,
                            const double (*errors)[2], double errorAllCoded, double lambda, TComSlice* slice);
  uint64_t xClassMergeBits(int shape, int numFilters, const int* classToFilter, AlfPictureParams* params,
                           TComSlice* slice, const int8_t* fixedFilterIdx, bool zeroFilters);

  // ---- statistics and design (TEncAdaptiveLoopFilterDesign.cpp) ----
  void xGatherTapSums(int* out, const Pel* plane, int row, int column, int halfSize, int transform, int stride) const;
  void xCollectLumaStatistics(const Pel* org, const Pel* rec, int tap, int stride);
  void xCollectChromaStatistics(const TComPicYuv* org, const TComPicYuv* rec, int tap, int chromaIdc);
  static void mapShapeStatistics(double** matrix9, const double* vector9, double** matrixOut, double* vectorOut,
                                 const int* pattern9, const int* patternShape);
  static void mapShapeVector(const double* vector9, double* vectorOut, const int* pattern9, const int* patternShape);
  static bool choleskyDecompose(double** matrix, double** upper, int n);
  static void solveTransposedTriangular(double** upper, const double* rhs, double* out, int n);
  static void solveTriangular(double** upper, const double* rhs, double* out, int n);
  // Solves E c = y; a failed factorisation adds 1e-4 to E's diagonal (kept) and tries
  // once more; when that fails too the solution is all zeros and the result false.
  static bool solveNormalEquations(double** matrix, const double* vector, double* solution, int n);
  static double quadraticError(double** matrix, const double* vector, const double* coeff, int n);
  static double minimumError(double** matrix, const double* vector, double energy, int n);
  static void xQuantizeCoeffs(int* out, const double* in, int n);
  // Weight of each coefficient of a shape in the filter's sum: 2 (mirrored pair), 1 (centre).
  static const int* coeffWeights(int shape);
  double xSearchQuantizedCoeffs(double* coeffOut, int* intOut, double** matrix, const double* vector, int n,
                                const int* weights, bool fullFilter) const;
  static void sumGroupMatrices(double** out, double*** perClass, const int* classToGroup, int group, int numClasses,
                               int n);
  static void sumGroupVectors(double* out, double** perClass, const int* classToGroup, int group, int numClasses,
                              int n);
  double xDesignGroupFilters(const int* classToGroup, int numClasses, int n, int numGroups, const int* weights,
                             double (*distOut)[2]);

  // ---- luma design and merging (TEncAdaptiveLoopFilterMerge.cpp) ----
  void xDesignLumaFilters(TComPicYuv* org, TComPicYuv* unfilteredPadded, TComPicYuv* rec, uint64_t& bits,
                          uint64_t& dist, double& cost, TComSlice* slice);
  void xDesignForShape(const Pel* org, const Pel* unfiltered, Pel* out, AlfPictureParams* params, int tap, int stride,
                       TComSlice* slice);
  void xMergeClasses(int shape, int& numFilters, const Pel* unfiltered, double lambda, TComSlice* slice,
                     const Pel* org, int stride);
  void xChooseFixedFilters(int shape, const Pel* org, const Pel* unfiltered, int stride, int count, int halfSize);
  double xFixedFilterError(int classIdx, int candidate, int count) const;
  void xDecideFixedFilterClasses(const Pel* org, const Pel* unfiltered, int stride, const int* chosen,
                                 bool* keep);
  void xApplyFixedFilters(const Pel* unfiltered, int stride, const bool* keep);
  void xGreedyMergeClasses(int count);
  void xExpandClassCoeffs(int shape);
  void xFilterLumaPictureEnc(const Pel* unfiltered, Pel* out, int stride);
  void xFinishFilterParams(int shape, int numFilters, AlfPictureParams* params, TComSlice* slice);

  // ---- searches (TEncAdaptiveLoopFilterSearch.cpp) ----
  void xDecideCuFlags(TComDataCU* ctu, int controlDepth, const TComPicYuv* org, const TComPicYuv* unfiltered,
                      const TComPicYuv* filtered, uint64_t& dist, AlfPictureParams* params);
  void xDecideCuFlagsPicture(int controlDepth, const TComPicYuv* org, const TComPicYuv* unfiltered,
                             const TComPicYuv* filtered, uint64_t& dist, AlfPictureParams* params);
  void xSearchCuControl(TComPicYuv* org, TComPicYuv* unfilteredPadded, TComPicYuv* rec, uint64_t& bits,
                        uint64_t& dist, double& cost, TComSlice* slice);
  void xSearchFilterShape(TComPicYuv* org, TComPicYuv* unfilteredPadded, TComPicYuv* rec, uint64_t& bits,
                          uint64_t& dist, double& cost, TComSlice* slice);
  bool xTryStoredParams(AlfPictureParams* stored, TComPicYuv* org, TComPicYuv* unfilteredPadded, TComPicYuv* rec,
                        uint64_t& bits, uint64_t& dist, double& cost, int storeIdx, TComSlice* slice);
  void xUnpackClassCoeffs(int shape, int** packed);

  // ---- access for tests and benchmarks ----
  AlfPictureParams& bestParams() { return m_pcBestParams; }
  AlfPictureParams& trialParams() { return m_pcTrialParams; }
  AlfPictureParams& mergeParams() { return m_pcMergeParams; }
  int16_t** cuOnMap() { return m_cuOnMap; }
  double** statMatrix(int shape, int cls) { return m_statMatrix[shape][cls]; }
  double* statVector(int shape, int cls) { return m_statVector[shape][cls]; }
  double statEnergy(int cls) const { return m_statEnergy[cls]; }
  double** adjustedVectors() { return m_adjustedVector; }
  double*** workMatrices() { return m_workMatrix; }
  double* workEnergies() { return m_workEnergy; }
  int** codedCoeff() { return m_codedCoeff; }
  const int* classToFilter() const { return m_classToFilter; }
  const int8_t* fixedFilterIdx() const { return m_fixedFilterIdx; }
  const int* mergeTable(int numGroups) const { return m_mergeTable[numGroups - 1]; }
  int** fixedCoeffInt() { return m_fixedCoeffInt; }
  const double* fixedFilterBank(int f) const { return m_fixedFilterBank[f]; }
  void setFullStatistics(bool full) { m_bFullStatistics = full; }
  void setUseFixedFilters(bool use) { m_bUseFixedFilters = use; }
  void setLambda(double lambda) { m_dLambda = lambda; }
  void setCurClassCodeImage(int16_t** image) { m_curClassCodeImage = image; }
  void setStatisticsKernels(const AlfStatisticsKernels& k) { m_statKernels = &k; }
  TComPicYuv* workPicture() { return m_pcWorkPicture; }

protected:
  int m_iSliceType = 0;  // of the picture's first slice: 0 B, 1 P, 2 I
  bool m_bPicReferenced = false;
  double m_dLambda = 0;
  double m_dLambdaChroma = 0;
  TEncEntropy* m_pcEntropyCoder = nullptr;  // not owned
  TComPic* m_pcPic = nullptr;               // not owned
  AlfPictureParams m_pcBestParams;
  AlfPictureParams m_pcTrialParams;
  TComPicYuv* m_pcBestPicture = nullptr;  // the picture's work buffer, not owned
  TComPicYuv* m_pcWorkPicture = nullptr;
  uint32_t m_uiNumPartitions = 0;

  double**** m_statMatrix = nullptr;  // [3][25][41][41]
  double*** m_statVector = nullptr;   // [3][25][41]
  double m_statEnergy[ALF_NUM_CLASSES] = {};
  int** m_codedCoeff = nullptr;       // [25][41]
  int16_t** m_cuOnMap = nullptr;      // [height][width], 1 where the sample's CU is filtered
  int16_t** m_cuOnMapSaved = nullptr;
  int16_t** m_curClassCodeImage = nullptr;
  std::vector<Pel> m_fixedFilteredImage;  // luma plane with the unfiltered copy's stride
  std::vector<Pel> m_fixedScratch;
  int m_fixedStride = 0;

  // Merge work: per class (then per group) statistics, the adjusted vectors against the
  // fixed-filtered target and their 9x9 copies.
  double*** m_workMatrix = nullptr;   // [25][41][41]
  double** m_adjustedVector = nullptr;  // [25][41]
  double** m_savedAdjustedVector = nullptr;
  double m_workEnergy[ALF_NUM_CLASSES] = {};
  double m_savedWorkEnergy[ALF_NUM_CLASSES] = {};  // with the saved adjusted vectors
  double*** m_mergeMatrix = nullptr;  // [25][41][41]
  double** m_mergeVector = nullptr;   // [25][41]
  double m_mergeEnergy[ALF_NUM_CLASSES] = {};
  double** m_groupMatrix = nullptr;   // [41][41]
  double** m_groupUpper = nullptr;    // [41][41] Cholesky factor
  int m_mergeTable[ALF_NUM_CLASSES][ALF_NUM_CLASSES] = {};
  double m_groupDist[ALF_NUM_CLASSES][2] = {};  // (forced to zero, coded)
  // Group designs of one merge (xMergeClasses): a group's filter depends only on the set
  // of classes in it, and the candidate filter counts share most of their groups.
  struct GroupDesign
  {
    uint32_t classMask;  // bit c: class c belongs to the group
    double energy;
    double error;
    int coeffInt[ALF_NUM_POSITIONS];
  };
  static const int GROUP_DESIGN_CAPACITY = 2 * ALF_NUM_CLASSES;
  GroupDesign m_groupDesigns[GROUP_DESIGN_CAPACITY] = {};
  int m_numGroupDesigns = 0;

  int m_iEncPicWidth = 0;
  int m_iEncPicHeight = 0;
  AlfPictureParams m_pcMergeParams;
  TEncEntropy* m_pcCostEntropyCoder = nullptr;  // not owned
  int m_aiDiffCoeff[ALF_NUM_CLASSES][ALF_NUM_POSITIONS] = {};
  int m_aiZeroedCoeff[ALF_NUM_CLASSES][ALF_NUM_POSITIONS] = {};
  double m_fixedFilterBank[ALF_NUM_CLASSES * ALF_NUM_FIXED_FILTERS + 1][ALF_MAX_NUM_COEF] = {};

  int8_t m_fixedFilterIdx[ALF_NUM_CLASSES] = {};
  int m_fixedChoice[ALF_NUM_CLASSES] = {};  // candidate kept per class (0..15), -1 none
  bool m_bUseFixedFilters = true;
  bool m_bFixedFiltersChosen = false;
  bool m_bFullStatistics = true;
  int m_classToFilter[ALF_NUM_CLASSES] = {};
  bool m_filterCodedFlags[ALF_NUM_CLASSES] = {};
  bool m_bZeroFilters = false;
  int m_bestControlDepth = 0;
  bool m_buffersAllocated = false;

  const AlfStatisticsKernels* m_statKernels = &activeAlfStatisticsKernels();

  // The shape index of a tap count: 9 -> 0, 7 -> 1, otherwise 2.
  static int shapeOfTap(int tap) { return tap == 9 ? 0 : (tap == 7 ? 1 : 2); }
  // Plane copy between two pictures of the picture size, with margins.
  static void copyPlane(const TComPicYuv* src, TComPicYuv* dst, ComponentID c);
  static void copyLuma(const TComPicYuv* src, TComPicYuv* dst) { copyPlane(src, dst, COMPONENT_Y); }
  // One CU-control trial of the trial record on the work picture's luma at a control
  // depth: true, with the best cost, bits, distortion and best picture's luma replaced,
  // when it is strictly cheaper.
  bool xCuControlTrial(int controlDepth, const TComPicYuv* org, const TComPicYuv* unfiltered, uint64_t& bits,
                       uint64_t& dist, double& cost, TComSlice* slice);
  // Fills m_classCoeff16 from m_classCoeff.
  void loadClassCoeff16();
};
