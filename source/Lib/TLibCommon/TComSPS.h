/*
 * Keeps the settings of one sequence in private fields behind getter and setter pairs. A setter
 * stores its own value and derives nothing else, so whoever changes a bit depth, the CTU size or
 * the KLT option must also set the values that depend on it. Checking is limited to asserts on the
 * temporal layer index, the long-term index and two counts. The scaling list, VUI, profile and
 * reference picture sets are members handed out by reference or pointer, so they can be edited in
 * place and live as long as the SPS. The background picture is only pointed to.
 */
#pragma once
// Sequence parameter set: picture format, partitioning and transform limits, bit
// depths, reference structure, and the enable switches and values of every extended
// and network tool, which each tool reads through its slice's SPS.

#include <string>

#include "TComProfileTierLevel.h"
#include "TComReferencePictureSet.h"
#include "TComScalingList.h"
#include "TComVUI.h"

// Only a pointer to the picture is kept here, so this declaration is enough and the header does
// not have to include the picture's own.
class TComPic;

// Fields of built-in type have an initializer or are filled by the constructor, so reading a fresh
// object is defined. Its values describe no particular sequence until the setters have run.
class TComSPS
{
public:
  TComSPS();
  // Virtual, so an object of a derived class can be deleted through a TComSPS pointer. The parts
  // held by value go with the object; the background picture is not freed here.
  virtual ~TComSPS() {}

  // ---- identity ----
  int getSPSId() const { return m_SPSId; }
  void setSPSId(int i) { m_SPSId = i; }
  int getVPSId() const { return m_VPSId; }
  void setVPSId(int i) { m_VPSId = i; }
  uint32_t getMaxTLayers() const { return m_uiMaxTLayers; }
  // This is a count, so MAX_TLAYER itself is allowed. The per-layer accessors take an index, whose
  // largest legal value is MAX_TLAYER - 1.
  void setMaxTLayers(uint32_t uiMaxTLayers)
  {
    assert(uiMaxTLayers <= MAX_TLAYER);
    m_uiMaxTLayers = uiMaxTLayers;
  }
  bool getTemporalIdNestingFlag() const { return m_bTemporalIdNestingFlag; }
  void setTemporalIdNestingFlag(bool b) { m_bTemporalIdNestingFlag = b; }

  // ---- picture ----
  ChromaFormat getChromaFormatIdc() const { return m_chromaFormatIdc; }
  void setChromaFormatIdc(ChromaFormat fmt) { m_chromaFormatIdc = fmt; }
  int getPicWidthInLumaSamples() const { return m_picWidthInLumaSamples; }
  // The size is stored as given: nothing here rounds it to whole CTUs or checks its sign.
  void setPicWidthInLumaSamples(int w) { m_picWidthInLumaSamples = w; }
  int getPicHeightInLumaSamples() const { return m_picHeightInLumaSamples; }
  void setPicHeightInLumaSamples(int h) { m_picHeightInLumaSamples = h; }
  // The writable overload lets a caller change the window inside the SPS; the const one below
  // serves code that holds a const SPS.
  Window& getConformanceWindow() { return m_conformanceWindow; }
  const Window& getConformanceWindow() const { return m_conformanceWindow; }
  void setConformanceWindow(const Window& w) { m_conformanceWindow = w; }

  // ---- partitioning (sizes in luma samples) ----
  uint32_t getCTUSize() const { return m_CTUSize; }
  // Takes the side itself, not its log2. The coding-tree depth and the minimum sizes stay as they
  // were, so set them again when the CTU changes. The size also decides
  // getUseReducedResolutionCtus.
  void setCTUSize(uint32_t size) { m_CTUSize = size; }
  uint32_t getMinQTLumaISlice() const { return m_uiMinQTLumaISlice; }
  void setMinQTLumaISlice(uint32_t size) { m_uiMinQTLumaISlice = size; }
  uint32_t getMinQTChromaISlice() const { return m_uiMinQTChromaISlice; }
  void setMinQTChromaISlice(uint32_t size) { m_uiMinQTChromaISlice = size; }
  uint32_t getMinQTNonISlice() const { return m_uiMinQTNonISlice; }
  void setMinQTNonISlice(uint32_t size) { m_uiMinQTNonISlice = size; }
  uint32_t getMaxBTDepth() const { return m_uiMaxBTDepth; }
  // The limit for slices other than I; the two ISlice limits below split luma (L) from chroma (C),
  // as the minimum sizes do.
  void setMaxBTDepth(uint32_t depth) { m_uiMaxBTDepth = depth; }
  uint32_t getMaxBTDepthISliceL() const { return m_uiMaxBTDepthISliceL; }
  void setMaxBTDepthISliceL(uint32_t depth) { m_uiMaxBTDepthISliceL = depth; }
  uint32_t getMaxBTDepthISliceC() const { return m_uiMaxBTDepthISliceC; }
  void setMaxBTDepthISliceC(uint32_t depth) { m_uiMaxBTDepthISliceC = depth; }
  // Number of coding-tree levels, derived by the encoder configuration.
  uint32_t getMaxTotalCUDepth() const { return m_uiMaxTotalCUDepth; }
  // Not recomputed by setCTUSize, so the two have to be set as a pair.
  void setMaxTotalCUDepth(uint32_t depth) { m_uiMaxTotalCUDepth = depth; }

  // ---- transform ----
  uint32_t getQuadtreeTULog2MaxSize() const { return m_uiQuadtreeTULog2MaxSize; }
  // A log2 value: 5 stands for a side of 32. The initial 0 would mean a side of 1, so both limits
  // need setting before they are used.
  void setQuadtreeTULog2MaxSize(uint32_t log2Size) { m_uiQuadtreeTULog2MaxSize = log2Size; }
  uint32_t getQuadtreeTULog2MinSize() const { return m_uiQuadtreeTULog2MinSize; }
  void setQuadtreeTULog2MinSize(uint32_t log2Size) { m_uiQuadtreeTULog2MinSize = log2Size; }
  uint32_t getQuadtreeTUMaxDepthInter() const { return m_uiQuadtreeTUMaxDepthInter; }
  void setQuadtreeTUMaxDepthInter(uint32_t depth) { m_uiQuadtreeTUMaxDepthInter = depth; }
  uint32_t getQuadtreeTUMaxDepthIntra() const { return m_uiQuadtreeTUMaxDepthIntra; }
  void setQuadtreeTUMaxDepthIntra(uint32_t depth) { m_uiQuadtreeTUMaxDepthIntra = depth; }

  // ---- bit depths ----
  int getBitDepth(ChannelType type) const { return m_bitDepths[type]; }
  // Luma and chroma have separate entries, and the QP offset of the channel is not updated here.
  // Going from 8 to 10 bits therefore also needs setQpBDOffset with 6 x (10 - 8) = 12.
  void setBitDepth(ChannelType type, int bitDepth) { m_bitDepths[type] = bitDepth; }
  // 6 x (bit depth - 8), set by the caller with the bit depth.
  int getQpBDOffset(ChannelType type) const { return m_qpBDOffset[type]; }
  void setQpBDOffset(ChannelType type, int offset) { m_qpBDOffset[type] = offset; }
  int getPCMBitDepth(ChannelType type) const { return m_pcmBitDepths[type]; }
  // Independent of setBitDepth: changing the coding depth leaves the PCM depth where it was, and
  // the two are not compared here.
  void setPCMBitDepth(ChannelType type, int bitDepth) { m_pcmBitDepths[type] = bitDepth; }

  // ---- PCM ----
  bool getUsePCM() const { return m_usePCM; }
  void setUsePCM(bool b) { m_usePCM = b; }
  uint32_t getPCMLog2MaxSize() const { return m_pcmLog2MaxSize; }
  // The PCM limits are log2 values, like the transform limits: 5 stands for a side of 32.
  void setPCMLog2MaxSize(uint32_t log2Size) { m_pcmLog2MaxSize = log2Size; }
  uint32_t getPCMLog2MinSize() const { return m_uiPCMLog2MinSize; }
  void setPCMLog2MinSize(uint32_t log2Size) { m_uiPCMLog2MinSize = log2Size; }
  bool getPCMFilterDisableFlag() const { return m_bPCMFilterDisableFlag; }
  void setPCMFilterDisableFlag(bool b) { m_bPCMFilterDisableFlag = b; }

  // ---- switches ----
  bool getUseAMP() const { return m_useAMP; }
  void setUseAMP(bool b) { m_useAMP = b; }
  bool getUseSAO() const { return m_bUseSAO; }
  void setUseSAO(bool b) { m_bUseSAO = b; }
  bool getUseCNNLoopFilter() const { return m_useCNNLoopFilter; }
  void setUseCNNLoopFilter(bool b) { m_useCNNLoopFilter = b; }
  bool getScalingListFlag() const { return m_scalingListEnabledFlag; }
  // Enabled and present are two separate flags; setting one leaves the other, and the contents of
  // the scaling list, untouched.
  void setScalingListFlag(bool b) { m_scalingListEnabledFlag = b; }
  bool getScalingListPresentFlag() const { return m_scalingListPresentFlag; }
  void setScalingListPresentFlag(bool b) { m_scalingListPresentFlag = b; }
  bool getUseStrongIntraSmoothing() const { return m_useStrongIntraSmoothing; }
  void setUseStrongIntraSmoothing(bool b) { m_useStrongIntraSmoothing = b; }
  bool getTMVPFlagsPresent() const { return m_TMVPFlagsPresent; }
  void setTMVPFlagsPresent(bool b) { m_TMVPFlagsPresent = b; }
  bool getVuiParametersPresentFlag() const { return m_vuiParametersPresentFlag; }
  // The VUI object exists whatever this flag says, and getVuiParameters never returns null.
  // Callers must test the flag, not the pointer, to learn whether VUI is present.
  void setVuiParametersPresentFlag(bool b) { m_vuiParametersPresentFlag = b; }

  // ---- references ----
  // log2 of the POC LSB range, 4 to 16.
  uint32_t getBitsForPOC() const { return m_uiBitsForPOC; }
  // With 8 bits the LSB range is 256, so POC 260 has LSB 4. The 4 to 16 limit is not checked here;
  // the caller has to keep to it.
  void setBitsForPOC(uint32_t bits) { m_uiBitsForPOC = bits; }
  uint32_t getMaxDecPicBuffering(uint32_t tLayer) const { return m_uiMaxDecPicBuffering[layer(tLayer)]; }
  // The value comes first and the layer second. Both are uint32_t, so the compiler will not notice
  // swapped arguments. The same order holds for the next two setters.
  void setMaxDecPicBuffering(uint32_t v, uint32_t tLayer) { m_uiMaxDecPicBuffering[layer(tLayer)] = v; }
  uint32_t getNumReorderPics(uint32_t tLayer) const { return m_numReorderPics[layer(tLayer)]; }
  void setNumReorderPics(uint32_t v, uint32_t tLayer) { m_numReorderPics[layer(tLayer)] = v; }
  uint32_t getMaxLatencyIncreasePlus1(uint32_t tLayer) const { return m_uiMaxLatencyIncreasePlus1[layer(tLayer)]; }
  void setMaxLatencyIncreasePlus1(uint32_t v, uint32_t tLayer) { m_uiMaxLatencyIncreasePlus1[layer(tLayer)] = v; }
  // Points into this object, so it is never null and must not be deleted or used after the SPS is
  // gone.
  TComRPSList* getRPSList() { return &m_RPSList; }
  const TComRPSList* getRPSList() const { return &m_RPSList; }
  bool getLongTermRefsPresent() const { return m_bLongTermRefsPresent; }
  void setLongTermRefsPresent(bool b) { m_bLongTermRefsPresent = b; }
  uint32_t getNumLongTermRefPicSPS() const { return m_numLongTermRefPicSPS; }
  // Sets how many long-term entries count as valid, without clearing or filling any. The full
  // capacity is allowed because this is a count, not an index.
  void setNumLongTermRefPicSPS(uint32_t n)
  {
    assert(n <= MAX_NUM_LONG_TERM_REF_PICS);
    m_numLongTermRefPicSPS = n;
  }
  // The index is checked against the array's capacity, not against getNumLongTermRefPicSPS.
  // Reading past the count gives zero or an older value without an assert, so loops must stop at
  // the count.
  uint32_t getLtRefPicPocLsbSps(uint32_t index) const { return m_ltRefPicPocLsbSps[ltIndex(index)]; }
  void setLtRefPicPocLsbSps(uint32_t index, uint32_t val) { m_ltRefPicPocLsbSps[ltIndex(index)] = val; }
  bool getUsedByCurrPicLtSPSFlag(uint32_t index) const { return m_usedByCurrPicLtSPSFlag[ltIndex(index)]; }
  void setUsedByCurrPicLtSPSFlag(uint32_t index, bool b) { m_usedByCurrPicLtSPSFlag[ltIndex(index)] = b; }

  // ---- background reference picture ----
  bool getUseBBR() const { return m_useBBR; }
  void setUseBBR(bool b) { m_useBBR = b; }
  // Owned by the encoder or decoder top.
  TComPic* getPicBg() const { return m_pcPicBg; }
  // Stores the address only. The owner has to keep the picture alive while it can be reached from
  // here, and set null or another picture before freeing it.
  void setPicBg(TComPic* pic) { m_pcPicBg = pic; }

  // ---- owned parts ----
  TComScalingList& getScalingList() { return m_scalingList; }
  // Code that gets the SPS as a const reference, as the SAO stage does, ends up in the const
  // overloads and cannot change the part.
  const TComScalingList& getScalingList() const { return m_scalingList; }
  TComVUI* getVuiParameters() { return &m_vuiParameters; }
  const TComVUI* getVuiParameters() const { return &m_vuiParameters; }
  TComProfileTierLevel* getPTL() { return &m_PTL; }
  const TComProfileTierLevel* getPTL() const { return &m_PTL; }

  // ---- range extension ----
  bool getTransformSkipRotationEnabledFlag() const { return m_transformSkipRotationEnabledFlag; }
  void setTransformSkipRotationEnabledFlag(bool b) { m_transformSkipRotationEnabledFlag = b; }
  bool getTransformSkipContextEnabledFlag() const { return m_transformSkipContextEnabledFlag; }
  void setTransformSkipContextEnabledFlag(bool b) { m_transformSkipContextEnabledFlag = b; }
  // One accessor serves both RDPCM kinds: true picks the explicit flag, false the implicit one.
  bool getRdpcmEnabledFlag(bool explicitRdpcm) const { return explicitRdpcm ? m_explicitRdpcmEnabledFlag : m_implicitRdpcmEnabledFlag; }
  // Both branches name bool members, so the conditional yields the member itself and the
  // assignment lands in the chosen flag. The other flag keeps its value. The first argument is the
  // selector and the second the new value.
  void setRdpcmEnabledFlag(bool explicitRdpcm, bool b) { (explicitRdpcm ? m_explicitRdpcmEnabledFlag : m_implicitRdpcmEnabledFlag) = b; }
  bool getExtendedPrecisionProcessingFlag() const { return m_extendedPrecisionProcessingFlag; }
  void setExtendedPrecisionProcessingFlag(bool b) { m_extendedPrecisionProcessingFlag = b; }
  bool getIntraSmoothingDisabledFlag() const { return m_intraSmoothingDisabledFlag; }
  void setIntraSmoothingDisabledFlag(bool b) { m_intraSmoothingDisabledFlag = b; }
  bool getHighPrecisionOffsetsEnabledFlag() const { return m_highPrecisionOffsetsEnabledFlag; }
  void setHighPrecisionOffsetsEnabledFlag(bool b) { m_highPrecisionOffsetsEnabledFlag = b; }
  bool getPersistentRiceAdaptationEnabledFlag() const { return m_persistentRiceAdaptationEnabledFlag; }
  void setPersistentRiceAdaptationEnabledFlag(bool b) { m_persistentRiceAdaptationEnabledFlag = b; }
  bool getCabacBypassAlignmentEnabledFlag() const { return m_cabacBypassAlignmentEnabledFlag; }
  void setCabacBypassAlignmentEnabledFlag(bool b) { m_cabacBypassAlignmentEnabledFlag = b; }

  // ---- network settings (not coded in the bitstream; returned as copies) ----
  std::string getDLframework() const { return m_dlFramework; }
  // The string is copied in, and its getter copies it out, so a caller's string can change or die
  // without affecting the SPS. On hot paths, fetch it once instead of in every iteration.
  void setDLframework(const std::string& s) { m_dlFramework = s; }
  std::string getCaffeModelPrefix() const { return m_caffeModelPrefix; }
  void setCaffeModelPrefix(const std::string& s) { m_caffeModelPrefix = s; }
  std::string getWorkingMode() const { return m_workingMode; }
  void setWorkingMode(const std::string& s) { m_workingMode = s; }
  int getGpuId() const { return m_gpuId; }
  void setGpuId(int id) { m_gpuId = id; }

  // ---- extended tools, in the order the writer carries them ----
  bool getUseATMVP() const { return m_useATMVP; }
  void setUseATMVP(bool b) { m_useATMVP = b; }
  int getSubPUTLog2Size() const { return m_subPUTLog2Size; }
  // A log2 value, so 6 stands for a side of 64.
  void setSubPUTLog2Size(int log2Size) { m_subPUTLog2Size = log2Size; }
  bool getUseOBMC() const { return m_useOBMC; }
  void setUseOBMC(bool b) { m_useOBMC = b; }
  // 4 or 8 luma samples.
  int getOBMCBlkSize() const { return m_OBMCBlkSize; }
  // Not checked against the two sizes named above, and the initial 0 is neither of them, so a size
  // has to be set before OBMC is used.
  void setOBMCBlkSize(int size) { m_OBMCBlkSize = size; }
  bool getIMV() const { return m_useIMV; }
  void setIMV(bool b) { m_useIMV = b; }
  int getIMVMaxCand() const { return m_IMVMaxCand; }
  void setIMVMaxCand(int n) { m_IMVMaxCand = n; }
  int getUseFRUCMgrMode() const { return m_useFRUCMgrMode; }
  // An int, because it carries a mode; code that only needs on or off has to compare it with 0.
  void setUseFRUCMgrMode(int mode) { m_useFRUCMgrMode = mode; }
  int getFRUCRefineFilter() const { return m_FRUCRefineFilter; }
  void setFRUCRefineFilter(int filter) { m_FRUCRefineFilter = filter; }
  // In 1/16 luma samples: 16 x the "FRUCR" option value.
  int getFRUCRefineRange() const { return m_FRUCRefineRange; }
  // Expects the scaled value and does no scaling itself: an option value of 8 must arrive here as
  // 128.
  void setFRUCRefineRange(int rangeIn16thSamples) { m_FRUCRefineRange = rangeIn16thSamples; }
  int getFRUCSmallBlkRefineDepth() const { return m_FRUCSmallBlkRefineDepth; }
  void setFRUCSmallBlkRefineDepth(int depth) { m_FRUCSmallBlkRefineDepth = depth; }
  bool getIlluCompEnable() const { return m_useIC; }
  void setIlluCompEnable(bool b) { m_useIC = b; }
  bool getUseALF() const { return m_useALF; }
  void setUseALF(bool b) { m_useALF = b; }
  int getUseIntraEMT() const { return m_useIntraEMT; }
  // The intra and inter values are ints held apart, so either can be switched without the other.
  void setUseIntraEMT(int v) { m_useIntraEMT = v; }
  int getUseInterEMT() const { return m_useInterEMT; }
  void setUseInterEMT(int v) { m_useInterEMT = v; }
  int getUseIntraKLT() const { return m_useIntraKLT; }
  // Not derived from setUseKLT, nor the other way round. The caller sets all three KLT values and
  // must keep them in step.
  void setUseIntraKLT(int v) { m_useIntraKLT = v; }
  int getUseInterKLT() const { return m_useInterKLT; }
  void setUseInterKLT(int v) { m_useInterKLT = v; }
  // The whole "KLT" option: bit 0 intra, bit 1 inter.
  int getUseKLT() const { return m_useKLT; }
  // For example, 1 is intra only, 2 inter only and 3 both. The bits are not split into the two
  // fields above.
  void setUseKLT(int v) { m_useKLT = v; }
  bool getUseIntra4TapFilter() const { return m_useIntra4TapFilter; }
  void setUseIntra4TapFilter(bool b) { m_useIntra4TapFilter = b; }
  bool getUseIntraBoundaryFilter() const { return m_useIntraBoundaryFilter; }
  void setUseIntraBoundaryFilter(bool b) { m_useIntraBoundaryFilter = b; }
  bool getUseLMChroma() const { return m_useLMChroma; }
  void setUseLMChroma(bool b) { m_useLMChroma = b; }
  bool getUseBIO() const { return m_useBIO; }
  void setUseBIO(bool b) { m_useBIO = b; }
  bool getUseDMVR() const { return m_useDMVR; }
  void setUseDMVR(bool b) { m_useDMVR = b; }
  bool getUseNSST() const { return m_useNSST; }
  void setUseNSST(bool b) { m_useNSST = b; }
  bool getUseAffine() const { return m_useAffine; }
  void setUseAffine(bool b) { m_useAffine = b; }
  bool getUseMRGComplex() const { return m_useMRGComplex; }
  void setUseMRGComplex(bool b) { m_useMRGComplex = b; }
  bool getUseBilateralFilter() const { return m_useBilateralFilter; }
  void setUseBilateralFilter(bool b) { m_useBilateralFilter = b; }
  bool getUseBarcInter() const { return m_useBarcInter; }
  void setUseBarcInter(bool b) { m_useBarcInter = b; }
  bool getUseBarcIntraChroma() const { return m_useBarcIntraChroma; }
  void setUseBarcIntraChroma(bool b) { m_useBarcIntraChroma = b; }
  bool getUseBarcIntraLuma() const { return m_useBarcIntraLuma; }
  // Not sufficient on its own for reduced-resolution CTUs: with this on and a CTU of 64,
  // getUseReducedResolutionCtus is still false. That getter computes its answer on each call, so a
  // later change of either value shows at once.
  void setUseBarcIntraLuma(bool b) { m_useBarcIntraLuma = b; }
  // I-slice CTUs may be coded at reduced resolution, and both programs run the networks
  // for them: BarcIntraLuma with a CTU of 128 (the work areas of the reduced-resolution
  // steps are 128 x 128).
  bool getUseReducedResolutionCtus() const { return m_useBarcIntraLuma && getCTUSize() == 128; }
  bool getUseFrameBasedFRUC() const { return m_useFrameBasedFRUC; }
  void setUseFrameBasedFRUC(bool b) { m_useFrameBasedFRUC = b; }
  bool getUseRRCNS() const { return m_useRRCNS; }
  void setUseRRCNS(bool b) { m_useRRCNS = b; }

private:
  // Passes the index through after checking it, which lets the per-layer getters and setters share
  // one bounds check inside their subscripts. The check disappears when asserts are compiled out,
  // so callers must pass a valid layer anyway.
  static uint32_t layer(uint32_t tLayer)
  {
    assert(tLayer < MAX_TLAYER);
    return tLayer;
  }
  // The same pass-through check for the two long-term arrays, against their fixed capacity.
  static uint32_t ltIndex(uint32_t index)
  {
    assert(index < MAX_NUM_LONG_TERM_REF_PICS);
    return index;
  }

  int m_SPSId = 0;
  int m_VPSId = 0;
  uint32_t m_uiMaxTLayers = 1;
  bool m_bTemporalIdNestingFlag = false;

  ChromaFormat m_chromaFormatIdc = CHROMA_420;
  // 352 x 288 is only a starting size; the real one comes through the setters.
  int m_picWidthInLumaSamples = 352;
  int m_picHeightInLumaSamples = 288;
  Window m_conformanceWindow;

  // As long as this stays 32, getUseReducedResolutionCtus is false whatever the switches say.
  uint32_t m_CTUSize = 32;
  uint32_t m_uiMinQTLumaISlice = 0;
  uint32_t m_uiMinQTChromaISlice = 0;
  uint32_t m_uiMinQTNonISlice = 0;
  uint32_t m_uiMaxBTDepth = 0;
  uint32_t m_uiMaxBTDepthISliceL = 0;
  uint32_t m_uiMaxBTDepthISliceC = 0;
  uint32_t m_uiMaxTotalCUDepth = 3;

  uint32_t m_uiQuadtreeTULog2MaxSize = 0;
  uint32_t m_uiQuadtreeTULog2MinSize = 0;
  uint32_t m_uiQuadtreeTUMaxDepthInter = 0;
  uint32_t m_uiQuadtreeTUMaxDepthIntra = 0;

  // Indexed by channel type, luma and chroma, not by colour component: Cb and Cr share an entry.
  int m_bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  // Agrees with the initial depth of 8: 6 x (8 - 8) = 0.
  int m_qpBDOffset[MAX_NUM_CHANNEL_TYPE] = { 0, 0 };
  int m_pcmBitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };

  bool m_usePCM = false;
  uint32_t m_pcmLog2MaxSize = 5;
  uint32_t m_uiPCMLog2MinSize = 7;
  bool m_bPCMFilterDisableFlag = false;

  bool m_useAMP = false;
  bool m_bUseSAO = false;
  bool m_useCNNLoopFilter = false;
  bool m_scalingListEnabledFlag = false;
  bool m_scalingListPresentFlag = false;
  bool m_useStrongIntraSmoothing = false;
  bool m_TMVPFlagsPresent = false;
  bool m_vuiParametersPresentFlag = false;

  uint32_t m_uiBitsForPOC = 8;
  // Has no initializer because the constructor fills it with 1. Writing { 1 } here would set the
  // first layer only and leave the others at 0.
  uint32_t m_uiMaxDecPicBuffering[MAX_TLAYER];
  uint32_t m_numReorderPics[MAX_TLAYER] = {};
  // In HEVC a value of 0 here means that no latency limit is given, which is why the field is
  // stored plus 1.
  uint32_t m_uiMaxLatencyIncreasePlus1[MAX_TLAYER] = {};
  TComRPSList m_RPSList;
  bool m_bLongTermRefsPresent = false;
  uint32_t m_numLongTermRefPicSPS = 0;
  // Runs parallel to the flag array below: entry i of both describes the same long-term picture.
  uint32_t m_ltRefPicPocLsbSps[MAX_NUM_LONG_TERM_REF_PICS] = {};
  bool m_usedByCurrPicLtSPSFlag[MAX_NUM_LONG_TERM_REF_PICS] = {};

  bool m_useBBR = false;
  // Not owned, and null until setPicBg is called, so test it before use.
  TComPic* m_pcPicBg = nullptr;

  TComScalingList m_scalingList;
  TComVUI m_vuiParameters;
  TComProfileTierLevel m_PTL;

  bool m_transformSkipRotationEnabledFlag = false;
  bool m_transformSkipContextEnabledFlag = false;
  bool m_implicitRdpcmEnabledFlag = false;
  bool m_explicitRdpcmEnabledFlag = false;
  bool m_extendedPrecisionProcessingFlag = false;
  bool m_intraSmoothingDisabledFlag = false;
  bool m_highPrecisionOffsetsEnabledFlag = false;
  bool m_persistentRiceAdaptationEnabledFlag = false;
  bool m_cabacBypassAlignmentEnabledFlag = false;

  std::string m_dlFramework;
  std::string m_caffeModelPrefix;
  std::string m_workingMode;
  int m_gpuId = 0;

  // The switches below have no meaningful construction value: the encoder top or the
  // parser sets them before use. They start cleared so that a fresh SPS is defined.
  bool m_useATMVP = false;
  // Unlike the switches around it, this one does not start at zero.
  int m_subPUTLog2Size = 6;
  bool m_useOBMC = false;
  int m_OBMCBlkSize = 0;
  bool m_useIMV = false;
  int m_IMVMaxCand = 0;
  int m_useFRUCMgrMode = 0;
  int m_FRUCRefineFilter = 0;
  int m_FRUCRefineRange = 0;
  int m_FRUCSmallBlkRefineDepth = 0;
  bool m_useIC = false;
  bool m_useALF = false;
  int m_useIntraEMT = 0;
  int m_useInterEMT = 0;
  int m_useIntraKLT = 0;
  int m_useInterKLT = 0;
  int m_useKLT = 0;
  bool m_useIntra4TapFilter = false;
  bool m_useIntraBoundaryFilter = false;
  bool m_useLMChroma = false;
  bool m_useBIO = false;
  bool m_useDMVR = false;
  bool m_useNSST = false;
  bool m_useAffine = false;
  bool m_useMRGComplex = false;
  bool m_useBilateralFilter = false;
  bool m_useBarcInter = false;
  bool m_useBarcIntraChroma = false;
  bool m_useBarcIntraLuma = false;
  bool m_useFrameBasedFRUC = false;
  bool m_useRRCNS = false;
};
