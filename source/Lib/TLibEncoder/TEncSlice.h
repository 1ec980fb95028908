#pragma once
// The slice coder: sets up slice 0 of each picture (type, QP, lambdas, reference counts,
// deblocking and slice-mode fields), tries several slice QPs when asked, derives the
// lambdas of trial QPs for the CU encoder and the adaptive search range, and down-samples
// a luma plane 2:1. Its two CTU passes decide every CTU of a slice through the CU encoder
// (TEncSliceDecide.cpp, with the slice and segment CTU ranges) and write the decided
// CTUs with their filter syntax into the slice's substreams (TEncSliceWrite.cpp).

#include <cstdint>
#include <vector>

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TypeDef.h"
#include "TEncSbac.h"
#include "WeightPredAnalysis.h"

class TEncTop;
class TEncCfg;
class TEncGOP;
class TEncCu;
class TEncSearch;
class TEncEntropy;
class TEncBinCABAC;
class TComTrQuant;
class TComRdCost;
class TEncRateCtrl;
class TComOutputBitstream;
class TComStats;
class TComDataCU;
struct AlfPictureParams;

class TEncSlice : public WeightPredAnalysis
{
public:
  TEncSlice() {}
  ~TEncSlice() override {}
  TEncSlice(const TEncSlice&) = delete;
  TEncSlice& operator=(const TEncSlice&) = delete;

  // Creates the prediction and residual pictures (with margins) when not yet present.
  // Sizes in luma samples; maxDepth is the maximum total CU depth.
  void create(int width, int height, ChromaFormat chromaFormat, uint32_t maxCUWidth, uint32_t maxCUHeight,
              uint8_t maxDepth);
  void destroy();
  // Binds the modules of the encoder top and sizes the trial arrays for DeltaQpRD.
  void init(TEncTop* top);

  // Sets up slice 0 of pic for the picture at pocCurr (GOP entry gopId) of the GOP that
  // ends at pocLast; slice receives it.
  void prepareSlice(TComPic* pic, int pocLast, int pocCurr, int gopId, TComSlice*& slice, bool isField);
  // The lambda of a trial QP of a CU, handed on through setupLambdas; returns it.
  double lambdaForQp(TComSlice* slice, int qp);
  // Luma lambda and the chroma distortion weights to the RD cost, the three lambdas to
  // the quantiser and the slice.
  void setupLambdas(TComSlice* slice, double lambda, int qp);
  void resetQpAndLambda(TComPic* pic, int qp, double lambda);
  // The search range of every active reference, from its POC distance.
  void setupSearchRange(TComSlice* slice);
  // Codes the current slice once per trial QP (DeltaQpRD > 0) and keeps the QP of the
  // lowest picture cost, the first on ties. Ends the program under rate control or with
  // slices of a fixed number of bytes.
  void optimiseSliceQp(TComPic* pic);
  // The 8-bit-normalised intra Hadamard cost of every CTU of the current slice into
  // ctuCosts (by raster address, sized to the picture's CTUs); returns their sum.
  int64_t estimateIntraCostForRc(TComPic* pic, std::vector<int>& ctuCosts) const;

  // ---- the CTU passes (TEncSliceDecide.cpp, TEncSliceWrite.cpp) ----
  // The decision pass over the CTUs of the current slice segment: each CTU is decided by
  // the CU encoder and written once on the RD coder to count its bits; it leaves the
  // picture totals below and the slice and segment ends (a byte-limited slice or segment
  // ends before the CTU that overflows it, which the next one codes again). With
  // compressEntireSlice (the slice-QP trial) the segment limits are ignored. Virtual so
  // that a stand-in pass can take its place.
  virtual void decideSliceCtus(TComPic* pic, bool compressEntireSlice, bool fastDeltaQp);
  // The writing pass over the CTUs of the current slice segment, with the per-CTU filter
  // syntax, into substreams (indexed as TComPic::getSubstreamIndex numbers them); appends
  // the sizes of the substreams it ends before the last CTU to the slice. binCount
  // receives the bins coded; alfParams is the picture's ALF record (read when the SPS
  // enables ALF). Virtual like the decision pass.
  virtual void writeSliceData(TComPic* pic, TComOutputBitstream* substreams, uint32_t& binCount,
                              AlfPictureParams* alfParams);
  // The bounding CTU (tile-scan address, exclusive) of a slice or segment of mode and
  // argument (1 CTUs, 2 bytes, 3 tiles) that starts at start. reachedTile: the bound was
  // clipped to the end of the starting tile.
  static void ctuRangeForSliceMode(uint32_t start, uint32_t& bound, bool& reachedTile, const TComPic* pic, int mode,
                                   uint32_t argument);
  // The picture's noise-suppressor flags from its TComPicSym fields, as the first CTU of
  // the picture carries them: the block-wise flag, then the block-size shift and one flag
  // per block in raster order, or the picture-wide flag. The GOP coder's decision prices
  // its candidates with the same call.
  static void writeNoiseSuppressorFlags(TEncEntropy* entropy, TComPic* pic);
  // Sets the slice end and segment end of the current slice from its modes at its slice
  // and segment starts; start and bound receive the CTUs (tile scan) to code.
  void findSliceCtuRange(uint32_t& start, uint32_t& bound, TComPic* pic) const;
  // The per-context adaptation windows of entry storeIdx of sliceType from the bins the
  // writing pass recorded: the window shift (4..7) that codes a context's bins in the
  // fewest bits, flagged when it is not 4. Called by the writing pass. The bin store
  // records nothing today, so every flag is 0 and no trial coder is made.
  void deriveStoredContextStates(int sliceType, int storeIdx, TComStats* stats);
  // Bits of numBins bins coded with context ctxNumber from its state at the start of
  // slice (stored states included) with the given window shift, on a fresh coder.
  static uint32_t countWindowTrialBits(const TComSlice* slice, uint32_t ctxNumber, uint8_t windowShift,
                                       const uint8_t* bins, uint32_t numBins);

  int getNumTrialQps() const { return int(m_trialIntQp.size()); }
  double getTrialLambda(int idx) const { return m_trialLambda.at(size_t(idx)); }
  double getTrialQp(int idx) const { return m_trialQp.at(size_t(idx)); }
  int getTrialIntQp(int idx) const { return m_trialIntQp.at(size_t(idx)); }
  int getGopId() const { return m_gopID; }
  uint32_t getSliceIdx() const { return m_sliceIdx; }
  void setSliceIdx(uint32_t idx) { m_sliceIdx = idx; }
  SliceType getEncCABACTableIdx() const { return m_encCABACTableIdx; }
  void setEncCABACTableIdx(SliceType idx) { m_encCABACTableIdx = idx; }
  uint64_t getPicTotalBits() const { return m_uiPicTotalBits; }
  uint64_t getPicDist() const { return m_uiPicDist; }
  double getPicRdCost() const { return m_dPicRdCost; }

protected:
  // Hierarchy depth of the picture at pocCurr within its GOP.
  int hierarchyDepthOf(int pocCurr, bool isField) const;
  SliceType sliceTypeOf(int pocLast, int pocCurr, bool isField) const;
  // The lambda of qp for the current GOP entry before its temporal-layer modifier;
  // depthQp is the QP the hierarchy-depth factor reads.
  double baseLambda(SliceType sliceType, int depth, bool isField, double qp, double depthQp) const;
  double lambdaModifier(SliceType sliceType) const;
  int clipQp(double qp, const TComSlice* slice) const;

  // ---- rules both CTU passes follow ----
  // A dependent segment starting at startTs continues from the contexts at the end of the
  // previous segment, unless it starts a tile or, with wavefronts, a row of its tile (each
  // row starts afresh).
  static bool continuesPreviousSegment(const TComPic* pic, const TComSlice* slice, uint32_t startTs);
  // A wavefront row start takes the snapshot when the CTU above-right lies in the picture
  // and in the same slice and tile.
  static bool wavefrontSourceAvailable(const TComPic* pic, const TComDataCU* ctu);
  // At the picture's first CTU of a P or B slice whose store slot is live, every context
  // of coder takes the stored state of the slice's load entry as both estimates.
  static void injectStoredStates(TEncSbac* coder, const TComSlice* slice);
  // Rate control of one CTU: its lambda to the RD cost and the quantiser and its QP to
  // the controller; returns the lambda the RD cost had before.
  double xRateControlCtuStart(const TComPic* pic, const TComSlice* slice);
  // The CTU's bits, QP and lambda to the controller; the RD cost gets sliceLambda back.
  void xRateControlCtuFinish(const TComSlice* slice, const TComDataCU* ctu, uint32_t bits, double sliceLambda);

  TComPicYuv* m_apcPicYuvPred = nullptr;
  TComPicYuv* m_apcPicYuvResi = nullptr;

  TEncTop* m_encTop = nullptr;
  const TEncCfg* m_pcCfg = nullptr;
  TComPicList* m_pcListPic = nullptr;
  TEncGOP* m_pcGOPEncoder = nullptr;
  TEncCu* m_pcCuEncoder = nullptr;
  TEncSearch* m_pcPredSearch = nullptr;
  TEncEntropy* m_pcEntropyCoder = nullptr;
  TEncSbac* m_pcSbacCoder = nullptr;
  TEncBinCABAC* m_pcBinCABAC = nullptr;
  TComTrQuant* m_pcTrQuant = nullptr;
  TComRdCost* m_pcRdCost = nullptr;
  TEncSbac**** m_ppppcRDSbacCoder = nullptr;  // [width class][height class][slot]
  TEncSbac* m_pcRDGoOnSbacCoder = nullptr;
  TEncRateCtrl* m_pcRateCtrl = nullptr;

  // Trials of optimiseSliceQp: base, base + 1, base - 1, base + 2, ...
  std::vector<double> m_trialLambda;
  std::vector<double> m_trialQp;
  std::vector<int> m_trialIntQp;

  // Totals of the last decision pass.
  uint64_t m_uiPicTotalBits = 0;
  uint64_t m_uiPicDist = 0;
  double m_dPicRdCost = 0.0;

  uint32_t m_sliceIdx = 0;
  int m_gopID = 0;
  // Context states at the end of the last slice segment and at the wavefront
  // synchronisation point.
  TEncSbac m_lastSliceSegmentEndContextState;
  TEncSbac m_entropyCodingSyncContextState;
  SliceType m_encCABACTableIdx = I_SLICE;
  SliceType m_cabacInitType = I_SLICE;
  // The slice of the writing pass under way, whose start state the window trials code from.
  const TComSlice* m_writingSlice = nullptr;
};

// 2:1 down-sampling of a plane (strides in samples): output (r, c) is centred on source
// (2r + 1, 2c + 1) of a symmetric 11-tap filter applied vertically, then horizontally,
// each pass normalised by 128 with truncating division and clipped to the luma bounds of
// g_ClipParam. Reads 5 samples beyond every edge of the source; writes width/2 samples
// of each of height/2 rows and zeroes the rest of the first width samples of the row.
void downsamplePlane2to1(const Pel* src, Pel* dst, int srcStride, int dstStride, int width, int height);
// The luma plane of src into dst with extended borders around both.
void downsampleLumaPicture2to1(TComPicYuv* src, TComPicYuv* dst);

// The Hadamard cost of one 8x8 block of samples: the absolute sum of its unnormalised
// two-dimensional Hadamard coefficients without the DC coefficient, (S + 2) >> 2.
int hadamard8x8Cost(const Pel* block, int stride);
// The sum of hadamard8x8Cost over the whole 8x8 blocks of a width x height area; a
// remainder narrower or shorter than 8 samples is not counted.
int64_t areaIntraHadamardCost(const Pel* org, int stride, int width, int height);
