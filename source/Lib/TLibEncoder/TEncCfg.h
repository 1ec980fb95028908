/*
 * Stores the encoder's settings behind inline setters and getters, nearly all of which pass a
 * value through unchanged and unchecked. Settings are not compared with one another, so the
 * application has to keep related ones consistent. The tile layout is the exception: it is tested
 * on request from the picture size, the CTU size and the tile settings together, so those must be
 * set first. Strings, vectors and structures are copied in, while tables given as plain pointers
 * stay shared with the application and must outlive the record. Most defaults are zero or off, so
 * an unfilled record does not describe a usable encoding.
 */
#pragma once
// The configuration record of the encoder library: one plain value per setting, filled by
// the application before TEncTop::create and read by every encoder module through its
// TEncTop. Settings are named after the options that feed them; sizes are in luma samples
// unless stated otherwise.

#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/SEI.h"
#include "TLibCommon/TComVPS.h"
#include "TLibCommon/TypeDef.h"

// The settings are protected so that a derived class can read them directly. Copying a record
// copies the table pointers but not the tables, so both copies then refer to the same application
// arrays.
class TEncCfg
{
public:
  // Also the number of entries setGopList reads, whatever the GOP size is, so changing it changes
  // what callers must supply.
  static const int MAX_GOP = 64;  // GOP entries: the configured GOP, then the extra RPS entries
  static const int MAX_TIME_SETS = 3;  // clock time-stamp sets of the time-code SEI
  // Fixes both the array size and the number of values setMasteringDisplayPrimaries reads from its
  // caller.
  static const int NUM_MASTERING_PRIMARY_VALUES = 6;  // x, y of three primaries
  static const int NUM_MASTERING_WHITE_POINT_VALUES = 2;

  // The body is empty because the members carry their own initial values; a new setting needs its
  // default at the declaration.
  TEncCfg() {}
  // Virtual so that a derived encoder can be destroyed through this type. Nothing is freed for the
  // pointer tables, which belong to the application.
  virtual ~TEncCfg() {}

  // Ends the program with exit code 1 after a message on standard output when the tile
  // columns or rows cannot be laid out on the picture's CTUs.
  void checkTileLayout() const;
  // The message checkTileLayout prints for this layout, or null when it is possible.
  const char* tileLayoutError() const;

  // ---- Settings with indices or built values ----

  // Conformance window of the coded picture (offsets in luma samples).
  void setConformanceWindow(int left, int right, int top, int bottom) { m_conformanceWindow.setWindow(left, right, top, bottom); }
  // The reference stays tied to the record and shows any later setConformanceWindow call.
  const Window& getConformanceWindow() const { return m_conformanceWindow; }
  // VUI default display window.
  void setDefaultDisplayWindow(int left, int right, int top, int bottom) { m_defaultDisplayWindow.setWindow(left, right, top, bottom); }
  const Window& getDefaultDisplayWindow() const { return m_defaultDisplayWindow; }

  // Padding added to the source picture: index 0 horizontal, 1 vertical.
  void setPad(int horizontal, int vertical)
  {
    // Only stored: the source width and height are not enlarged by the padding here, so the caller
    // has to set those to match.
    m_pad[0] = horizontal;
    m_pad[1] = vertical;
  }
  int getPad(int i) const
  {
    // There are just two directions, so the index has to be 0 or 1.
    assert(i < 2);
    return m_pad[i];
  }

  // The channel type is the array index itself, so it must name a real channel, luma or chroma,
  // and not the count value.
  void setBitDepth(ChannelType channel, int bitDepth) { m_bitDepth[channel] = bitDepth; }
  int getBitDepth(ChannelType channel) const { return m_bitDepth[channel]; }
  // Bit depths of PCM samples (the MSB-extended file bit depths).
  void setPCMBitDepth(ChannelType channel, int bitDepth) { m_pcmBitDepth[channel] = bitDepth; }
  // Reads 8 for a channel that was never set, while getBitDepth reads 0 in that case.
  int getPCMBitDepth(ChannelType channel) const { return m_pcmBitDepth[channel]; }
  // The shift scales coded SAO offsets by a power of two: with a shift of 1 a coded offset of 3
  // acts as 6. Luma and chroma have their own.
  void setSaoOffsetBitShift(ChannelType channel, int shift) { m_saoOffsetBitShift[channel] = shift; }
  int getSaoOffsetBitShift(ChannelType channel) const { return m_saoOffsetBitShift[channel]; }

  // The 64 GOP entries, copied whole.
  void setGopList(const GOPEntry* entries)
  {
    // Reads all 64 entries even for a GOP of 8, so the caller's array must have the full length;
    // unused entries are copied as they are.
    for (int i = 0; i < MAX_GOP; i++)
    {
      m_GOPList[i] = entries[i];
    }
  }
  // Entries beyond the GOP size hold the extra reference picture sets: with a GOP size of 8 and 2
  // extra sets, entries 0 to 9 are in use. The assert guards the array only, not that number in
  // use.
  const GOPEntry& getGOPEntry(int i) const
  {
    assert(i >= 0 && i < MAX_GOP);
    return m_GOPList[i];
  }
  // This overload hands out the stored entry itself, so changes made through it alter the
  // configuration for all later readers.
  GOPEntry& getGOPEntry(int i)
  {
    assert(i >= 0 && i < MAX_GOP);
    return m_GOPList[i];
  }

  // Temporal layers: the number of layers (at most MAX_TLAYER) and per layer the
  // decoded-picture buffer size and reorder count.
  void setMaxTempLayer(int layers) { m_maxTempLayer = layers; }
  // This is a count, so the valid layer indices run from 0 to one less than it. The per-layer
  // methods below check against MAX_TLAYER and not against this value.
  int getMaxTempLayer() const { return m_maxTempLayer; }
  // The value comes first and the layer second. Both are int, so swapped arguments still compile
  // and are caught only if the layer falls out of range.
  void setMaxDecPicBuffering(int pictures, int tLayer)
  {
    assert(tLayer >= 0 && tLayer < MAX_TLAYER);
    m_maxDecPicBuffering[tLayer] = pictures;
  }
  // A layer that was never set reads as 0, which is not a workable buffer size; each layer in use
  // has to be filled.
  int getMaxDecPicBuffering(int tLayer) const
  {
    assert(tLayer >= 0 && tLayer < MAX_TLAYER);
    return m_maxDecPicBuffering[tLayer];
  }
  // Pictures waiting to be reordered occupy the decoded-picture buffer, so this number has to stay
  // below the buffer size given for the same layer.
  void setNumReorderPics(int pictures, int tLayer)
  {
    assert(tLayer >= 0 && tLayer < MAX_TLAYER);
    m_numReorderPics[tLayer] = pictures;
  }
  int getNumReorderPics(int tLayer) const
  {
    assert(tLayer >= 0 && tLayer < MAX_TLAYER);
    return m_numReorderPics[tLayer];
  }

  // Lambda modifiers by temporal id.
  void setLambdaModifier(int tLayer, double value)
  {
    // Here the layer is the first argument, the reverse of setMaxDecPicBuffering and
    // setNumReorderPics.
    assert(tLayer >= 0 && tLayer < MAX_TLAYER);
    m_adLambdaModifier[tLayer] = value;
  }
  // Modifiers start at 0.0 and not at the neutral 1.0, so every layer in use needs an explicit
  // value.
  double getLambdaModifier(int tLayer) const
  {
    assert(tLayer >= 0 && tLayer < MAX_TLAYER);
    return m_adLambdaModifier[tLayer];
  }

  // Per-picture delta QPs indexed by POC; null when no delta-QP file was given. The array
  // belongs to the application.
  void setdQPs(const int* deltas) { m_aidQP = deltas; }
  // Callers have to test for null before indexing. The length of the array is not kept, so the
  // application must provide an entry for each POC that is coded.
  const int* getdQPs() const { return m_aidQP; }

  // Clock time-stamp sets of the time-code SEI.
  void setTimeSet(const TComSEITimeSet& set, int i)
  {
    assert(i >= 0 && i < MAX_TIME_SETS);
    m_timeSetArray[i] = set;
  }
  // The assert covers the storage of three sets; how many of them are filled is told separately by
  // getNumberOfTimesets.
  const TComSEITimeSet& getTimeSet(int i) const
  {
    assert(i >= 0 && i < MAX_TIME_SETS);
    return m_timeSetArray[i];
  }

  // Mastering display colour volume: primaries (x, y of green, blue, red in 1/50000) and
  // white point.
  void setMasteringDisplayPrimaries(const uint16_t* values)
  {
    // Six values are read without a length check. In units of 1/50000 a chromaticity of 0.3 is
    // passed as 15000.
    for (int i = 0; i < NUM_MASTERING_PRIMARY_VALUES; i++)
    {
      m_masteringDisplayPrimaries[i] = values[i];
    }
  }
  const uint16_t* getMasteringDisplayPrimaries() const { return m_masteringDisplayPrimaries; }
  void setMasteringDisplayWhitePoint(const uint16_t* values)
  {
    // Two values, x then y, in the same units as the primaries: 0.3127 is passed as 15635.
    for (int i = 0; i < NUM_MASTERING_WHITE_POINT_VALUES; i++)
    {
      m_masteringDisplayWhitePoint[i] = values[i];
    }
  }
  const uint16_t* getMasteringDisplayWhitePoint() const { return m_masteringDisplayWhitePoint; }

  // Device of the networks; a negative id is stored as 0.
  void setGPUId(int id) { m_gpuId = id < 0 ? 0 : id; }
  // Never negative, because the setter turns an id such as -1 into device 0; a caller cannot use
  // it to find out that no device was chosen.
  int getGPUId() const { return m_gpuId; }

  // The video parameter set: copied in by the application, completed by TEncTop::fillVps.
  void setVPS(const TComVPS* vps) { m_cVPS = *vps; }
  // Points at the record's own copy, so later changes to the application's parameter set are not
  // seen here.
  const TComVPS* getVPS() const { return &m_cVPS; }
  // Used to complete the stored set in place. Calling setVPS afterwards replaces the whole object
  // and loses what was filled in through this pointer.
  TComVPS* getVPS() { return &m_cVPS; }

  // ---- Plain settings ----

  // Picture format (sizes in luma samples).
  void setFrameRate(int value) { m_frameRate = value; }
  // A whole number of pictures per second, so a rate such as 29.97 can only be held rounded.
  int getFrameRate() const { return m_frameRate; }
  void setFrameSkip(unsigned value) { m_frameSkip = value; }
  unsigned getFrameSkip() const { return m_frameSkip; }
  // Starts at 1, the ratio that keeps every picture.
  void setTemporalSubsampleRatio(unsigned value) { m_temporalSubsampleRatio = value; }
  unsigned getTemporalSubsampleRatio() const { return m_temporalSubsampleRatio; }
  // Need not be a multiple of the CTU size: tileLayoutError rounds up, so 1920 samples with CTUs
  // of 128 count as 15 columns.
  void setSourceWidth(int value) { m_sourceWidth = value; }
  int getSourceWidth() const { return m_sourceWidth; }
  // With field coding this is the height of one field, so a frame of 1080 lines is set as 540.
  // With CTUs of 128 the tile check then sees 5 CTU rows and not 9.
  void setSourceHeight(int value) { m_sourceHeight = value; }
  int getSourceHeight() const { return m_sourceHeight; }
  void setFramesToBeEncoded(int value) { m_framesToBeEncoded = value; }
  int getFramesToBeEncoded() const { return m_framesToBeEncoded; }
  // This choice reaches the slice header through the SPS: with CHROMA_400 the chroma SAO flag,
  // weights and QP offsets are not written.
  void setChromaFormatIdc(ChromaFormat value) { m_chromaFormatIdc = value; }
  ChromaFormat getChromaFormatIdc() const { return m_chromaFormatIdc; }
  void setExtendedPrecisionProcessingFlag(bool value) { m_extendedPrecisionProcessingFlag = value; }
  bool getExtendedPrecisionProcessingFlag() const { return m_extendedPrecisionProcessingFlag; }
  // Through the SPS this changes how chroma weighted prediction offsets are coded: at 10 bits
  // codePredWeightTable works with a range of 512 where it otherwise uses 128.
  void setHighPrecisionOffsetsEnabledFlag(bool value) { m_highPrecisionOffsetsEnabledFlag = value; }
  bool getHighPrecisionOffsetsEnabledFlag() const { return m_highPrecisionOffsetsEnabledFlag; }

  // Profile, level and constraints.
  void setProfile(Profile::Name value) { m_profile = value; }
  // NONE until set, so a reader can tell that no profile was chosen.
  Profile::Name getProfile() const { return m_profile; }
  void setTier(Level::Tier value) { m_tier = value; }
  Level::Tier getTier() const { return m_tier; }
  void setLevel(Level::Name value) { m_level = value; }
  Level::Name getLevel() const { return m_level; }
  // This flag and the interlaced one are separate statements about the source and not opposites.
  // Both false leaves the scan type open.
  void setProgressiveSourceFlag(bool value) { m_progressiveSourceFlag = value; }
  bool getProgressiveSourceFlag() const { return m_progressiveSourceFlag; }
  void setInterlacedSourceFlag(bool value) { m_interlacedSourceFlag = value; }
  bool getInterlacedSourceFlag() const { return m_interlacedSourceFlag; }
  void setNonPackedConstraintFlag(bool value) { m_nonPackedConstraintFlag = value; }
  bool getNonPackedConstraintFlag() const { return m_nonPackedConstraintFlag; }
  // Promises that no picture is a field, so it contradicts field coding; nothing here compares the
  // two.
  void setFrameOnlyConstraintFlag(bool value) { m_frameOnlyConstraintFlag = value; }
  bool getFrameOnlyConstraintFlag() const { return m_frameOnlyConstraintFlag; }
  // A limit the stream claims to respect, held apart from the coding bit depths. The caller has to
  // keep those within it, since setBitDepth does not look at it.
  void setBitDepthConstraintValue(unsigned value) { m_bitDepthConstraintValue = value; }
  unsigned getBitDepthConstraintValue() const { return m_bitDepthConstraintValue; }
  // Likewise a claimed limit: the format given to setChromaFormatIdc should not exceed it.
  void setChromaFormatConstraint(ChromaFormat value) { m_chromaFormatConstraint = value; }
  ChromaFormat getChromaFormatConstraint() const { return m_chromaFormatConstraint; }
  // States that the stream has intra pictures only, so it has to agree with the GOP structure; it
  // does not switch inter coding off here.
  void setIntraConstraintFlag(bool value) { m_intraConstraintFlag = value; }
  bool getIntraConstraintFlag() const { return m_intraConstraintFlag; }
  // States that the stream holds a single picture, which has to match the number of pictures
  // encoded.
  void setOnePictureOnlyConstraintFlag(bool value) { m_onePictureOnlyConstraintFlag = value; }
  bool getOnePictureOnlyConstraintFlag() const { return m_onePictureOnlyConstraintFlag; }
  void setLowerBitRateConstraintFlag(bool value) { m_lowerBitRateConstraintFlag = value; }
  bool getLowerBitRateConstraintFlag() const { return m_lowerBitRateConstraintFlag; }

  // Reports and summaries.
  void setMSEBasedSequencePSNR(bool value) { m_mseBasedSequencePSNR = value; }
  // Chooses between averaging errors and averaging decibels, which can differ widely. For two
  // 8-bit pictures with MSE 1 and 100 the mean of the PSNRs is about 38.1 dB, while the PSNR of
  // the mean MSE is about 31.1 dB.
  bool getMSEBasedSequencePSNR() const { return m_mseBasedSequencePSNR; }
  void setPrintFrameMSE(bool value) { m_printFrameMSE = value; }
  bool getPrintFrameMSE() const { return m_printFrameMSE; }
  void setPrintSequenceMSE(bool value) { m_printSequenceMSE = value; }
  bool getPrintSequenceMSE() const { return m_printSequenceMSE; }
  void setTrueBitdepthPSNR(bool value) { m_trueBitdepthPSNR = value; }
  bool getTrueBitdepthPSNR() const { return m_trueBitdepthPSNR; }
  void setPrintMSSSIM(bool value) { m_printMSSSIM = value; }
  bool getPrintMSSSIM() const { return m_printMSSSIM; }
  // The zero words are padding after the slice data. They keep the ratio of bins to bits within
  // the limit of the standard, at the price of a larger stream.
  void setCabacZeroWordPaddingEnabled(bool value) { m_cabacZeroWordPaddingEnabled = value; }
  bool getCabacZeroWordPaddingEnabled() const { return m_cabacZeroWordPaddingEnabled; }
  void setSummaryOutFilename(const std::string& value) { m_summaryOutFilename = value; }
  const std::string& getSummaryOutFilename() const { return m_summaryOutFilename; }
  void setSummaryPicFilenameBase(const std::string& value) { m_summaryPicFilenameBase = value; }
  const std::string& getSummaryPicFilenameBase() const { return m_summaryPicFilenameBase; }
  void setSummaryVerboseness(unsigned value) { m_summaryVerboseness = value; }
  unsigned getSummaryVerboseness() const { return m_summaryVerboseness; }

  // GOP structure.
  void setIntraPeriod(int value) { m_intraPeriod = value; }
  // Signed because -1 is a setting of its own, so do not pass the value through an unsigned type
  // or use it as a divisor untested.
  int getIntraPeriod() const { return m_intraPeriod; }
  void setDecodingRefreshType(int value) { m_decodingRefreshType = value; }
  int getDecodingRefreshType() const { return m_decodingRefreshType; }
  // Repeated parameter sets let a decoder that joins at a later random access point start without
  // having seen the beginning of the stream.
  void setReWriteParamSetsFlag(bool value) { m_reWriteParamSetsFlag = value; }
  bool getReWriteParamSetsFlag() const { return m_reWriteParamSetsFlag; }
  // The GOP entries and the extra reference sets share one array, so this size plus getExtraRPSs
  // must not exceed MAX_GOP.
  void setGOPSize(int value) { m_gopSize = value; }
  int getGOPSize() const { return m_gopSize; }
  void setExtraRPSs(int value) { m_extraRPSs = value; }
  int getExtraRPSs() const { return m_extraRPSs; }
  void setEfficientFieldIRAPEnabled(bool value) { m_efficientFieldIRAPEnabled = value; }
  bool getEfficientFieldIRAPEnabled() const { return m_efficientFieldIRAPEnabled; }
  void setHarmonizeGopFirstFieldCoupleEnabled(bool value) { m_harmonizeGopFirstFieldCoupleEnabled = value; }
  bool getHarmonizeGopFirstFieldCoupleEnabled() const { return m_harmonizeGopFirstFieldCoupleEnabled; }

  // QP and lambda.
  void setQP(int value) { m_qp = value; }
  // Signed: above 8 bits per sample HEVC allows negative QPs, down to -12 at 10 bits.
  int getQP() const { return m_qp; }
  void setIQPFactor(double value) { m_iqpFactor = value; }
  double getIQPFactor() const { return m_iqpFactor; }
  void setIntraQPOffset(int value) { m_intraQPOffset = value; }
  int getIntraQPOffset() const { return m_intraQPOffset; }
  void setLambdaFromQpEnable(bool value) { m_lambdaFromQpEnable = value; }
  bool getLambdaFromQpEnable() const { return m_lambdaFromQpEnable; }
  void setIntraLambdaModifier(const std::vector<double>& value) { m_intraLambdaModifier = value; }
  // Indexed by temporal id only when it is not empty. The vector is copied in whole with no length
  // check, so a reader has to mind its size.
  const std::vector<double>& getIntraLambdaModifier() const { return m_intraLambdaModifier; }
  void setMaxDeltaQP(int value) { m_maxDeltaQP = value; }
  int getMaxDeltaQP() const { return m_maxDeltaQP; }
  void setMaxCuDQPDepth(int value) { m_maxCuDQPDepth = value; }
  int getMaxCuDQPDepth() const { return m_maxCuDQPDepth; }
  // Signed because -1 turns the adjustment off; 0 is a real depth and leaves it on.
  void setMaxCUChromaQpAdjustmentDepth(int value) { m_maxCUChromaQpAdjustmentDepth = value; }
  int getMaxCUChromaQpAdjustmentDepth() const { return m_maxCUChromaQpAdjustmentDepth; }
  // A base offset for the whole picture. The slice header can add offsets of its own when the PPS
  // says so, and HEVC limits the sum to the range -12 to 12.
  void setChromaCbQpOffset(int value) { m_chromaCbQpOffset = value; }
  int getChromaCbQpOffset() const { return m_chromaCbQpOffset; }
  void setChromaCrQpOffset(int value) { m_chromaCrQpOffset = value; }
  int getChromaCrQpOffset() const { return m_chromaCrQpOffset; }
  // Switching this on supplies no numbers: the scales and the offset below start at 0.0 and have
  // setters of their own.
  void setWCGChromaQPControlEnabled(bool value) { m_wcgChromaQPControlEnabled = value; }
  bool getWCGChromaQPControlEnabled() const { return m_wcgChromaQPControlEnabled; }
  void setWCGChromaCbQpScale(double value) { m_wcgChromaCbQpScale = value; }
  double getWCGChromaCbQpScale() const { return m_wcgChromaCbQpScale; }
  void setWCGChromaCrQpScale(double value) { m_wcgChromaCrQpScale = value; }
  double getWCGChromaCrQpScale() const { return m_wcgChromaCrQpScale; }
  void setWCGChromaQpScale(double value) { m_wcgChromaQpScale = value; }
  double getWCGChromaQpScale() const { return m_wcgChromaQpScale; }
  void setWCGChromaQpOffset(double value) { m_wcgChromaQpOffset = value; }
  double getWCGChromaQpOffset() const { return m_wcgChromaQpOffset; }
  void setIsSDR(bool value) { m_isSDR = value; }
  bool getIsSDR() const { return m_isSDR; }
  // The mapping is copied as a whole, so changing the caller's object later has no effect on the
  // encoder.
  void setLumaLevelToDeltaQPMapping(const LumaLevelToDeltaQPMapping& value) { m_lumaLevelToDeltaQPMapping = value; }
  const LumaLevelToDeltaQPMapping& getLumaLevelToDeltaQPMapping() const { return m_lumaLevelToDeltaQPMapping; }
  // Not to be mixed up with setAdaptiveQP below: these are two independent switches with separate
  // storage.
  void setAdaptiveQpSelection(bool value) { m_adaptiveQpSelection = value; }
  bool getAdaptiveQpSelection() const { return m_adaptiveQpSelection; }
  void setAdaptiveQP(bool value) { m_adaptiveQP = value; }
  bool getAdaptiveQP() const { return m_adaptiveQP; }
  // Belongs to setAdaptiveQP and not to the adaptive QP selection. It starts at 0, so enabling
  // adaptation alone leaves no range to adapt in.
  void setMaxQPAdaptationRange(int value) { m_maxQPAdaptationRange = value; }
  int getMaxQPAdaptationRange() const { return m_maxQPAdaptationRange; }
  void setDeltaQpRD(int value) { m_deltaQpRD = value; }
  int getDeltaQpRD() const { return m_deltaQpRD; }
  void setFastDeltaQP(bool value) { m_fastDeltaQP = value; }
  bool getFastDeltaQP() const { return m_fastDeltaQP; }
  void setRecalculateQPAccordingToLambda(bool value) { m_recalculateQPAccordingToLambda = value; }
  bool getRecalculateQPAccordingToLambda() const { return m_recalculateQPAccordingToLambda; }
  // Starts in standard lossy mode; choosing another mode here does not touch the lossless switches
  // such as setTransquantBypassEnableFlag.
  void setCostMode(CostMode value) { m_costMode = value; }
  CostMode getCostMode() const { return m_costMode; }
  void setRdPenalty(int value) { m_rdPenalty = value; }
  int getRdPenalty() const { return m_rdPenalty; }

  // Block partitioning and transform (sizes in luma samples).
  void setMaxCUWidth(unsigned value) { m_maxCUWidth = value; }
  // tileLayoutError asserts that this is above 0 and divides by it, so it has to be set before the
  // tile check.
  unsigned getMaxCUWidth() const { return m_maxCUWidth; }
  // The tile check uses the CTU width for rows as well as columns, so this has to be given the
  // same value as setMaxCUWidth.
  void setMaxCUHeight(unsigned value) { m_maxCUHeight = value; }
  unsigned getMaxCUHeight() const { return m_maxCUHeight; }
  // Intra slices have separate quadtree limits for luma and chroma, while other slices have one
  // limit for both. All three are sizes in samples and not exponents or depths.
  void setMinQTLumaISlice(unsigned value) { m_minQTLumaISlice = value; }
  unsigned getMinQTLumaISlice() const { return m_minQTLumaISlice; }
  void setMinQTChromaISlice(unsigned value) { m_minQTChromaISlice = value; }
  unsigned getMinQTChromaISlice() const { return m_minQTChromaISlice; }
  void setMinQTNonISlice(unsigned value) { m_minQTNonISlice = value; }
  unsigned getMinQTNonISlice() const { return m_minQTNonISlice; }
  // A depth of 0, the default, allows no binary splits. This one serves the slices that are not
  // intra; the two below serve luma and chroma of intra slices.
  void setMaxBTDepth(unsigned value) { m_maxBTDepth = value; }
  unsigned getMaxBTDepth() const { return m_maxBTDepth; }
  void setMaxBTDepthISliceL(unsigned value) { m_maxBTDepthISliceL = value; }
  unsigned getMaxBTDepthISliceL() const { return m_maxBTDepthISliceL; }
  void setMaxBTDepthISliceC(unsigned value) { m_maxBTDepthISliceC = value; }
  unsigned getMaxBTDepthISliceC() const { return m_maxBTDepthISliceC; }
  // Derived by the caller from the CTU size and not recomputed here, so it has to be set again
  // whenever the CTU size changes.
  void setMaxTotalCUDepth(unsigned value) { m_maxTotalCUDepth = value; }
  unsigned getMaxTotalCUDepth() const { return m_maxTotalCUDepth; }
  // An exponent, not a size: 5 stands for 32 samples. It must not lie below the minimum exponent
  // set next.
  void setQuadtreeTULog2MaxSize(unsigned value) { m_quadtreeTULog2MaxSize = value; }
  unsigned getQuadtreeTULog2MaxSize() const { return m_quadtreeTULog2MaxSize; }
  void setQuadtreeTULog2MinSize(unsigned value) { m_quadtreeTULog2MinSize = value; }
  unsigned getQuadtreeTULog2MinSize() const { return m_quadtreeTULog2MinSize; }
  void setQuadtreeTUMaxDepthInter(unsigned value) { m_quadtreeTUMaxDepthInter = value; }
  unsigned getQuadtreeTUMaxDepthInter() const { return m_quadtreeTUMaxDepthInter; }
  void setQuadtreeTUMaxDepthIntra(unsigned value) { m_quadtreeTUMaxDepthIntra = value; }
  unsigned getQuadtreeTUMaxDepthIntra() const { return m_quadtreeTUMaxDepthIntra; }
  void setUseAMP(bool value) { m_useAMP = value; }
  bool getUseAMP() const { return m_useAMP; }
  void setUseTransformSkip(bool value) { m_useTransformSkip = value; }
  bool getUseTransformSkip() const { return m_useTransformSkip; }
  void setUseTransformSkipFast(bool value) { m_useTransformSkipFast = value; }
  bool getUseTransformSkipFast() const { return m_useTransformSkipFast; }
  // Also an exponent, so 2 limits transform skip to 4x4 blocks. It has an effect only together
  // with setUseTransformSkip.
  void setTransformSkipLog2MaxSize(unsigned value) { m_transformSkipLog2MaxSize = value; }
  unsigned getTransformSkipLog2MaxSize() const { return m_transformSkipLog2MaxSize; }
  // Predicts chroma residuals from the luma residual at the same position, which HEVC defines for
  // 4:4:4 only; the chroma format is not checked here.
  void setUseCrossComponentPrediction(bool value) { m_useCrossComponentPrediction = value; }
  bool getUseCrossComponentPrediction() const { return m_useCrossComponentPrediction; }
  void setUseReconBasedCrossCPredictionEstimate(bool value) { m_useReconBasedCrossCPredictionEstimate = value; }
  bool getUseReconBasedCrossCPredictionEstimate() const { return m_useReconBasedCrossCPredictionEstimate; }
  void setUseResidualRotation(bool value) { m_useResidualRotation = value; }
  bool getUseResidualRotation() const { return m_useResidualRotation; }
  void setUseSingleSignificanceMapContext(bool value) { m_useSingleSignificanceMapContext = value; }
  bool getUseSingleSignificanceMapContext() const { return m_useSingleSignificanceMapContext; }
  void setUseGolombRiceParameterAdaptation(bool value) { m_useGolombRiceParameterAdaptation = value; }
  bool getUseGolombRiceParameterAdaptation() const { return m_useGolombRiceParameterAdaptation; }
  // Aligning the arithmetic decoder before bypass bins lets several of them be read at once, at a
  // small cost in bits.
  void setAlignCABACBeforeBypass(bool value) { m_alignCABACBeforeBypass = value; }
  bool getAlignCABACBeforeBypass() const { return m_alignCABACBeforeBypass; }
  // The implicit form follows from the intra prediction direction and needs no syntax, while the
  // explicit form below is signalled for inter blocks. That is why there are two switches.
  void setUseImplicitResidualDPCM(bool value) { m_useImplicitResidualDPCM = value; }
  bool getUseImplicitResidualDPCM() const { return m_useImplicitResidualDPCM; }
  void setUseExplicitResidualDPCM(bool value) { m_useExplicitResidualDPCM = value; }
  bool getUseExplicitResidualDPCM() const { return m_useExplicitResidualDPCM; }
  void setUseRDOQ(bool value) { m_useRDOQ = value; }
  bool getUseRDOQ() const { return m_useRDOQ; }
  // Separate from setUseRDOQ so that transform-skipped blocks, whose levels are not frequency
  // coefficients, can be treated differently.
  void setUseRDOQTS(bool value) { m_useRDOQTS = value; }
  bool getUseRDOQTS() const { return m_useRDOQTS; }
  void setUseSelectiveRDOQ(bool value) { m_useSelectiveRDOQ = value; }
  bool getUseSelectiveRDOQ() const { return m_useSelectiveRDOQ; }
  // With sign hiding one sign bit per coefficient group is not sent but follows from the parity of
  // the summed levels: an odd sum such as 5 means negative. The quantizer has to adjust levels
  // until the parity fits.
  void setSignHideFlag(bool value) { m_signHideFlag = value; }
  bool getSignHideFlag() const { return m_signHideFlag; }
  void setTransquantBypassEnableFlag(bool value) { m_transquantBypassEnableFlag = value; }
  bool getTransquantBypassEnableFlag() const { return m_transquantBypassEnableFlag; }
  // Forcing the bypass on all CUs presumes that setTransquantBypassEnableFlag has allowed it; the
  // two are stored without being compared.
  void setCUTransquantBypassFlagForce(bool value) { m_cuTransquantBypassFlagForce = value; }
  bool getCUTransquantBypassFlagForce() const { return m_cuTransquantBypassFlagForce; }
  void setUseScalingListId(ScalingListMode value) { m_useScalingListId = value; }
  ScalingListMode getUseScalingListId() const { return m_useScalingListId; }
  // Only the name is kept; no file is opened here. It matters when the scaling list mode asks for
  // lists from a file.
  void setScalingListFile(const std::string& value) { m_scalingListFile = value; }
  const std::string& getScalingListFile() const { return m_scalingListFile; }
  void setUsePCM(bool value) { m_usePCM = value; }
  bool getUsePCM() const { return m_usePCM; }
  // Exponents again: 3 to 5 means PCM blocks of 8 to 32 samples. Both are 0 until set, so enabling
  // PCM alone is not enough.
  void setPCMLog2MaxSize(unsigned value) { m_pcmLog2MaxSize = value; }
  unsigned getPCMLog2MaxSize() const { return m_pcmLog2MaxSize; }
  void setPCMLog2MinSize(unsigned value) { m_pcmLog2MinSize = value; }
  unsigned getPCMLog2MinSize() const { return m_pcmLog2MinSize; }
  void setPCMInputBitDepthFlag(bool value) { m_pcmInputBitDepthFlag = value; }
  bool getPCMInputBitDepthFlag() const { return m_pcmInputBitDepthFlag; }
  // Keeps the in-loop filters away from PCM blocks, whose samples are already exact and would only
  // be made worse.
  void setPCMFilterDisableFlag(bool value) { m_pcmFilterDisableFlag = value; }
  bool getPCMFilterDisableFlag() const { return m_pcmFilterDisableFlag; }
  // The meaning is the reverse of the option IntraReferenceSmoothing, so the application has to
  // invert it: an option of 1 is passed as false.
  void setDisableIntraReferenceSmoothing(bool value) { m_disableIntraReferenceSmoothing = value; }
  bool getDisableIntraReferenceSmoothing() const { return m_disableIntraReferenceSmoothing; }
  void setUseStrongIntraSmoothing(bool value) { m_useStrongIntraSmoothing = value; }
  bool getUseStrongIntraSmoothing() const { return m_useStrongIntraSmoothing; }
  // Restricts intra prediction to samples of intra blocks, so that errors in inter-coded
  // neighbours cannot spread into intra areas.
  void setUseConstrainedIntraPred(bool value) { m_useConstrainedIntraPred = value; }
  bool getUseConstrainedIntraPred() const { return m_useConstrainedIntraPred; }
  void setKLT(int value) { m_klt = value; }
  // A bit mask: 1 is intra only, 2 inter only and 3 both. The two switches below are stored apart
  // and are not derived from it, so the caller has to set all three alike.
  int getKLT() const { return m_klt; }
  void setIntraKLT(bool value) { m_intraKLT = value; }
  bool getIntraKLT() const { return m_intraKLT; }
  void setInterKLT(bool value) { m_interKLT = value; }
  bool getInterKLT() const { return m_interKLT; }
  // Whether the intra luma transform search also tries the template-matching KLT block.
  // VexEncoder never chooses that block for intra TUs and leaves this off; tests turn it on
  // to make streams that carry such blocks for the decoder.
  void setIntraTemplateKltTrial(bool value) { m_intraTemplateKltTrial = value; }
  bool getIntraTemplateKltTrial() const { return m_intraTemplateKltTrial; }
  void setIntraEMT(bool value) { m_intraEMT = value; }
  bool getIntraEMT() const { return m_intraEMT; }
  void setInterEMT(bool value) { m_interEMT = value; }
  bool getInterEMT() const { return m_interEMT; }
  // The fast variants are stored independently of setIntraEMT and setInterEMT, so setting one does
  // not turn the transform choice itself on.
  void setFastIntraEMT(bool value) { m_fastIntraEMT = value; }
  bool getFastIntraEMT() const { return m_fastIntraEMT; }
  void setFastInterEMT(bool value) { m_fastInterEMT = value; }
  bool getFastInterEMT() const { return m_fastInterEMT; }
  void setNSST(bool value) { m_nsst = value; }
  bool getNSST() const { return m_nsst; }

  // Search and speed-ups.
  void setFastSearch(int value) { m_fastSearch = value; }
  int getFastSearch() const { return m_fastSearch; }
  // A distance in luma samples in each direction, so the area to search grows with its square.
  // Bi-prediction has its own range below.
  void setSearchRange(int value) { m_searchRange = value; }
  int getSearchRange() const { return m_searchRange; }
  void setBipredSearchRange(int value) { m_bipredSearchRange = value; }
  int getBipredSearchRange() const { return m_bipredSearchRange; }
  void setMinSearchWindow(int value) { m_minSearchWindow = value; }
  int getMinSearchWindow() const { return m_minSearchWindow; }
  void setClipForBiPredMeEnabled(bool value) { m_clipForBiPredMeEnabled = value; }
  bool getClipForBiPredMeEnabled() const { return m_clipForBiPredMeEnabled; }
  void setFastMEAssumingSmootherMVEnabled(bool value) { m_fastMEAssumingSmootherMVEnabled = value; }
  bool getFastMEAssumingSmootherMVEnabled() const { return m_fastMEAssumingSmootherMVEnabled; }
  void setUseASR(bool value) { m_useASR = value; }
  bool getUseASR() const { return m_useASR; }
  void setUseHADME(bool value) { m_useHADME = value; }
  bool getUseHADME() const { return m_useHADME; }
  void setUseFastEnc(bool value) { m_useFastEnc = value; }
  bool getUseFastEnc() const { return m_useFastEnc; }
  void setUseEarlyCU(bool value) { m_useEarlyCU = value; }
  bool getUseEarlyCU() const { return m_useEarlyCU; }
  void setUseFastDecisionForMerge(bool value) { m_useFastDecisionForMerge = value; }
  bool getUseFastDecisionForMerge() const { return m_useFastDecisionForMerge; }
  void setUseCbfFastMode(bool value) { m_useCbfFastMode = value; }
  bool getUseCbfFastMode() const { return m_useCbfFastMode; }
  void setUseEarlySkipDetection(bool value) { m_useEarlySkipDetection = value; }
  bool getUseEarlySkipDetection() const { return m_useEarlySkipDetection; }
  void setSaveLoadEncInfo(bool value) { m_saveLoadEncInfo = value; }
  bool getSaveLoadEncInfo() const { return m_saveLoadEncInfo; }
  void setSaveLoadSplitDecision(bool value) { m_saveLoadSplitDecision = value; }
  bool getSaveLoadSplitDecision() const { return m_saveLoadSplitDecision; }
  void setDisableIntraPUsInInterSlices(bool value) { m_disableIntraPUsInInterSlices = value; }
  bool getDisableIntraPUsInInterSlices() const { return m_disableIntraPUsInInterSlices; }
  void setFastUDIUseMPMEnabled(bool value) { m_fastUDIUseMPMEnabled = value; }
  bool getFastUDIUseMPMEnabled() const { return m_fastUDIUseMPMEnabled; }
  void setFastMEForGenBLowDelayEnabled(bool value) { m_fastMEForGenBLowDelayEnabled = value; }
  bool getFastMEForGenBLowDelayEnabled() const { return m_fastMEForGenBLowDelayEnabled; }
  void setUseBLambdaForNonKeyLowDelayPictures(bool value) { m_useBLambdaForNonKeyLowDelayPictures = value; }
  bool getUseBLambdaForNonKeyLowDelayPictures() const { return m_useBLambdaForNonKeyLowDelayPictures; }
  // An int and not a bool like the switches around it, so values other than 0 and 1 come back
  // unchanged.
  void setLCTUFast(int value) { m_lctuFast = value; }
  int getLCTUFast() const { return m_lctuFast; }

  // In-loop filters.
  void setLoopFilterDisable(bool value) { m_loopFilterDisable = value; }
  // Negative sense: the default false means that deblocking is on.
  bool getLoopFilterDisable() const { return m_loopFilterDisable; }
  // Decides where the two offsets below are sent. For the slice header route the slice's override
  // flag has to be set, since codeSliceHeaderSyntax writes them only then.
  void setLoopFilterOffsetInPPS(bool value) { m_loopFilterOffsetInPPS = value; }
  bool getLoopFilterOffsetInPPS() const { return m_loopFilterOffsetInPPS; }
  // Given in half units, as the slice syntax wants it: 2 stands for a real offset of 4. HEVC
  // allows -6 to 6.
  void setLoopFilterBetaOffset(int value) { m_loopFilterBetaOffset = value; }
  int getLoopFilterBetaOffset() const { return m_loopFilterBetaOffset; }
  void setLoopFilterTcOffset(int value) { m_loopFilterTcOffset = value; }
  int getLoopFilterTcOffset() const { return m_loopFilterTcOffset; }
  void setDeblockingFilterMetric(bool value) { m_deblockingFilterMetric = value; }
  bool getDeblockingFilterMetric() const { return m_deblockingFilterMetric; }
  // The sequence-wide switch. Each slice still carries its own luma and chroma flags, which the
  // header writes only while this is on in the SPS.
  void setUseSAO(bool value) { m_useSAO = value; }
  bool getUseSAO() const { return m_useSAO; }
  void setTestSAODisableAtPictureLevel(bool value) { m_testSAODisableAtPictureLevel = value; }
  bool getTestSAODisableAtPictureLevel() const { return m_testSAODisableAtPictureLevel; }
  void setSaoEncodingRate(double value) { m_saoEncodingRate = value; }
  double getSaoEncodingRate() const { return m_saoEncodingRate; }
  // Separate from the luma rate above; setting one leaves the other at 0.0.
  void setSaoEncodingRateChroma(double value) { m_saoEncodingRateChroma = value; }
  double getSaoEncodingRateChroma() const { return m_saoEncodingRateChroma; }
  void setMaxNumOffsetsPerPic(int value) { m_maxNumOffsetsPerPic = value; }
  int getMaxNumOffsetsPerPic() const { return m_maxNumOffsetsPerPic; }
  void setSaoCtuBoundary(bool value) { m_saoCtuBoundary = value; }
  bool getSaoCtuBoundary() const { return m_saoCtuBoundary; }
  void setCNNLoopFilter(bool value) { m_cnnLoopFilter = value; }
  bool getCNNLoopFilter() const { return m_cnnLoopFilter; }
  void setALF(bool value) { m_alf = value; }
  bool getALF() const { return m_alf; }
  void setBilateralFilter(bool value) { m_bilateralFilter = value; }
  bool getBilateralFilter() const { return m_bilateralFilter; }
  void setRRCNS(bool value) { m_rrcns = value; }
  bool getRRCNS() const { return m_rrcns; }
  // Copied by value. codeClippingBounds writes the bounds attached to the picture and not these,
  // so the two have to be brought together elsewhere.
  void setClipParam(const ClipParam& value) { m_clipParam = value; }
  const ClipParam& getClipParam() const { return m_clipParam; }

  // Slices, tiles and wavefronts (tile sizes in CTUs).
  void setSliceMode(int value) { m_sliceMode = value; }
  int getSliceMode() const { return m_sliceMode; }
  // The unit depends on the slice mode: 1500 means 1500 CTUs in mode 1 but 1500 bytes in mode 2.
  // Set the two together.
  void setSliceArgument(int value) { m_sliceArgument = value; }
  int getSliceArgument() const { return m_sliceArgument; }
  // Segments divide a slice further, and a segment never reaches past the end of its slice. The
  // mode and argument are independent of those for slices.
  void setSliceSegmentMode(int value) { m_sliceSegmentMode = value; }
  int getSliceSegmentMode() const { return m_sliceSegmentMode; }
  void setSliceSegmentArgument(int value) { m_sliceSegmentArgument = value; }
  int getSliceSegmentArgument() const { return m_sliceSegmentArgument; }
  // The slice header carries this choice only when the PPS allows filtering across slices and some
  // filter is active in the slice.
  void setLFCrossSliceBoundaryFlag(bool value) { m_lfCrossSliceBoundaryFlag = value; }
  bool getLFCrossSliceBoundaryFlag() const { return m_lfCrossSliceBoundaryFlag; }
  void setLFCrossTileBoundaryFlag(bool value) { m_lfCrossTileBoundaryFlag = value; }
  bool getLFCrossTileBoundaryFlag() const { return m_lfCrossTileBoundaryFlag; }
  // When this is true, tileLayoutError ignores the explicit column widths and row heights and
  // tests only the number of tiles.
  void setTileUniformSpacingFlag(bool value) { m_tileUniformSpacingFlag = value; }
  bool getTileUniformSpacingFlag() const { return m_tileUniformSpacingFlag; }
  // One less than the number of columns: 4 columns are given as 3, and 0 means the picture is not
  // divided. The tile check refuses 256 and above, and any value not below the picture width in
  // CTUs.
  void setNumColumnsMinus1(int value) { m_numColumnsMinus1 = value; }
  int getNumColumnsMinus1() const { return m_numColumnsMinus1; }
  void setNumRowsMinus1(int value) { m_numRowsMinus1 = value; }
  int getNumRowsMinus1() const { return m_numRowsMinus1; }
  // Lists all columns but the last, which takes the rest. In a picture 15 CTUs wide, widths 5 and
  // 5 leave 5 for the third column, while 5 and 10 are refused because nothing is left.
  void setColumnWidth(const std::vector<unsigned>& value) { m_columnWidth = value; }
  const std::vector<unsigned>& getColumnWidth() const { return m_columnWidth; }
  // The same rule for rows. In the tile check a list that is too short counts missing heights as
  // 0, and entries beyond the row count are ignored.
  void setRowHeight(const std::vector<unsigned>& value) { m_rowHeight = value; }
  const std::vector<unsigned>& getRowHeight() const { return m_rowHeight; }
  // Like tiles, wavefronts split the slice data into substreams, so once this reaches the PPS the
  // slice header starts to carry entry points.
  void setEntropyCodingSyncEnabledFlag(int value) { m_entropyCodingSyncEnabledFlag = value; }
  int getEntropyCodingSyncEnabledFlag() const { return m_entropyCodingSyncEnabledFlag; }

  // Inter tools.
  void setUseWP(bool value) { m_useWP = value; }
  bool getUseWP() const { return m_useWP; }
  // P and B slices have separate switches; the slice header writes a weight table only when the
  // one for its own type is on in the PPS.
  void setUseWPBiPred(bool value) { m_useWPBiPred = value; }
  bool getUseWPBiPred() const { return m_useWPBiPred; }
  // Stored less 2, as the syntax has it: 0 stands for 4x4 regions and 2 for 16x16. Blocks inside
  // one region do not use each other as merge candidates, so they can be searched in parallel.
  void setLog2ParallelMergeLevelMinus2(unsigned value) { m_log2ParallelMergeLevelMinus2 = value; }
  unsigned getLog2ParallelMergeLevelMinus2() const { return m_log2ParallelMergeLevelMinus2; }
  // Starts at 0 and needs a real value before inter slices are coded. codeSliceHeaderSyntax
  // asserts that the slice's count is at most MRG_MAX_NUM_CANDS and sends it as a distance from a
  // base.
  void setMaxNumMergeCand(unsigned value) { m_maxNumMergeCand = value; }
  unsigned getMaxNumMergeCand() const { return m_maxNumMergeCand; }
  void setTMVPModeId(int value) { m_tmvpModeId = value; }
  int getTMVPModeId() const { return m_tmvpModeId; }
  // Through the SPS this also moves the base from which the slice header codes the merge candidate
  // count, so encoder and decoder have to agree on it.
  void setATMVP(bool value) { m_atmvp = value; }
  bool getATMVP() const { return m_atmvp; }
  // An exponent: 2 stands for sub-blocks of 4 samples and 3 for 8.
  void setSubPUTLog2Size(unsigned value) { m_subPUTLog2Size = value; }
  unsigned getSubPUTLog2Size() const { return m_subPUTLog2Size; }
  void setOBMC(bool value) { m_obmc = value; }
  bool getOBMC() const { return m_obmc; }
  void setOBMCBlkSize(int value) { m_obmcBlkSize = value; }
  int getOBMCBlkSize() const { return m_obmcBlkSize; }
  void setFRUCMgrMode(int value) { m_frucMgrMode = value; }
  int getFRUCMgrMode() const { return m_frucMgrMode; }
  void setFRUCRefineFilter(int value) { m_frucRefineFilter = value; }
  int getFRUCRefineFilter() const { return m_frucRefineFilter; }
  // Takes the option FRUCR already multiplied by 16, so an option of 8 is passed as 128; nothing
  // is scaled here.
  void setFRUCRefineRange(int value) { m_frucRefineRange = value; }
  int getFRUCRefineRange() const { return m_frucRefineRange; }
  void setFRUCSmallBlkRefineDepth(int value) { m_frucSmallBlkRefineDepth = value; }
  int getFRUCSmallBlkRefineDepth() const { return m_frucSmallBlkRefineDepth; }
  void setIMV(bool value) { m_imv = value; }
  bool getIMV() const { return m_imv; }
  void setIMVMaxCand(int value) { m_imvMaxCand = value; }
  int getIMVMaxCand() const { return m_imvMaxCand; }
  // Once this is on in the SPS, each inter slice spends one header bit to say whether it applies
  // the tool.
  void setIlluCompEnable(bool value) { m_illuCompEnable = value; }
  bool getIlluCompEnable() const { return m_illuCompEnable; }
  void setAffine(bool value) { m_affine = value; }
  bool getAffine() const { return m_affine; }
  void setMergeComplex(bool value) { m_mergeComplex = value; }
  bool getMergeComplex() const { return m_mergeComplex; }
  void setBIO(bool value) { m_bio = value; }
  bool getBIO() const { return m_bio; }
  void setDMVR(bool value) { m_dmvr = value; }
  bool getDMVR() const { return m_dmvr; }
  void setFrameBasedFRUC(bool value) { m_frameBasedFRUC = value; }
  bool getFrameBasedFRUC() const { return m_frameBasedFRUC; }
  // When this reaches the SPS, inter slice headers carry one more QP difference, between the slice
  // QP and its background QP.
  void setBBR(bool value) { m_bbr = value; }
  bool getBBR() const { return m_bbr; }
  void setBBRWithDQP(bool value) { m_bbrWithDQP = value; }
  bool getBBRWithDQP() const { return m_bbrWithDQP; }
  void setBBRReplaceOneRef(bool value) { m_bbrReplaceOneRef = value; }
  bool getBBRReplaceOneRef() const { return m_bbrReplaceOneRef; }

  // Intra and reduced-resolution tools.
  void setIntraFourTapFilter(bool value) { m_intraFourTapFilter = value; }
  bool getIntraFourTapFilter() const { return m_intraFourTapFilter; }
  void setIntraBoundaryFilter(bool value) { m_intraBoundaryFilter = value; }
  bool getIntraBoundaryFilter() const { return m_intraBoundaryFilter; }
  void setLMChroma(bool value) { m_lmChroma = value; }
  bool getLMChroma() const { return m_lmChroma; }
  // Inter, intra chroma and intra luma are switched separately, and none of the three implies
  // another.
  void setBarcInter(bool value) { m_barcInter = value; }
  bool getBarcInter() const { return m_barcInter; }
  void setBarcIntraChroma(bool value) { m_barcIntraChroma = value; }
  bool getBarcIntraChroma() const { return m_barcIntraChroma; }
  void setBarcIntraLuma(bool value) { m_barcIntraLuma = value; }
  bool getBarcIntraLuma() const { return m_barcIntraLuma; }

  // Rate control.
  void setRateControl(bool value) { m_rateControl = value; }
  bool getRateControl() const { return m_rateControl; }
  // In bits per second, so 5 Mbit/s is 5000000. As an int it cannot exceed about 2.1 Gbit/s.
  void setTargetBitrate(int value) { m_targetBitrate = value; }
  int getTargetBitrate() const { return m_targetBitrate; }
  void setKeepHierarchicalBit(int value) { m_keepHierarchicalBit = value; }
  int getKeepHierarchicalBit() const { return m_keepHierarchicalBit; }
  void setLCULevelRC(bool value) { m_lcuLevelRC = value; }
  bool getLCULevelRC() const { return m_lcuLevelRC; }
  void setUseLCUSeparateModel(bool value) { m_useLCUSeparateModel = value; }
  bool getUseLCUSeparateModel() const { return m_useLCUSeparateModel; }
  void setInitialQP(int value) { m_initialQP = value; }
  int getInitialQP() const { return m_initialQP; }
  void setForceIntraQP(bool value) { m_forceIntraQP = value; }
  bool getForceIntraQP() const { return m_forceIntraQP; }

  // SEI messages.
  void setDecodedPictureHashSEIEnabled(int value) { m_decodedPictureHashSEIEnabled = value; }
  // An int because it selects the kind of hash and not just on or off. The decoder compares the
  // hash with its own picture to detect a mismatch.
  int getDecodedPictureHashSEIEnabled() const { return m_decodedPictureHashSEIEnabled; }
  void setBufferingPeriodSEIEnabled(int value) { m_bufferingPeriodSEIEnabled = value; }
  int getBufferingPeriodSEIEnabled() const { return m_bufferingPeriodSEIEnabled; }
  void setPictureTimingSEIEnabled(int value) { m_pictureTimingSEIEnabled = value; }
  int getPictureTimingSEIEnabled() const { return m_pictureTimingSEIEnabled; }
  void setRecoveryPointSEIEnabled(int value) { m_recoveryPointSEIEnabled = value; }
  int getRecoveryPointSEIEnabled() const { return m_recoveryPointSEIEnabled; }
  // The TMISEI values that follow are stored whether or not this is on; they describe the message
  // and do not enable it.
  void setToneMappingInfoSEIEnabled(bool value) { m_toneMappingInfoSEIEnabled = value; }
  bool getToneMappingInfoSEIEnabled() const { return m_toneMappingInfoSEIEnabled; }
  void setTMISEIToneMapId(int value) { m_tmiseiToneMapId = value; }
  int getTMISEIToneMapId() const { return m_tmiseiToneMapId; }
  // A cancelling message ends an earlier tone mapping and carries no curve, so the remaining
  // values do not matter then.
  void setTMISEIToneMapCancelFlag(bool value) { m_tmiseiToneMapCancelFlag = value; }
  bool getTMISEIToneMapCancelFlag() const { return m_tmiseiToneMapCancelFlag; }
  // Decides whether the mapping lasts for the following pictures or applies to the current one
  // alone.
  void setTMISEIToneMapPersistenceFlag(bool value) { m_tmiseiToneMapPersistenceFlag = value; }
  bool getTMISEIToneMapPersistenceFlag() const { return m_tmiseiToneMapPersistenceFlag; }
  void setTMISEICodedDataBitDepth(int value) { m_tmiseiCodedDataBitDepth = value; }
  int getTMISEICodedDataBitDepth() const { return m_tmiseiCodedDataBitDepth; }
  // Sets the size expected of the coded-interval table: 8 bits mean 256 entries. Changing the
  // depth after the table was given breaks that match.
  void setTMISEITargetBitDepth(int value) { m_tmiseiTargetBitDepth = value; }
  int getTMISEITargetBitDepth() const { return m_tmiseiTargetBitDepth; }
  // Selects which group of values below describes the curve: minimum and maximum, sigmoid midpoint
  // and width, interval starts, pivots, or camera data. The other groups are then not needed.
  void setTMISEIModelID(int value) { m_tmiseiModelID = value; }
  int getTMISEIModelID() const { return m_tmiseiModelID; }
  void setTMISEIMinValue(int value) { m_tmiseiMinValue = value; }
  int getTMISEIMinValue() const { return m_tmiseiMinValue; }
  void setTMISEIMaxValue(int value) { m_tmiseiMaxValue = value; }
  int getTMISEIMaxValue() const { return m_tmiseiMaxValue; }
  void setTMISEISigmoidMidpoint(int value) { m_tmiseiSigmoidMidpoint = value; }
  int getTMISEISigmoidMidpoint() const { return m_tmiseiSigmoidMidpoint; }
  void setTMISEISigmoidWidth(int value) { m_tmiseiSigmoidWidth = value; }
  int getTMISEISigmoidWidth() const { return m_tmiseiSigmoidWidth; }
  void setTMISEIStartOfCodedInterval(int* value) { m_tmiseiStartOfCodedInterval = value; }
  // A const record still hands out a writable pointer, and writing through it changes the
  // application's own table.
  int* getTMISEIStartOfCodedInterval() const { return m_tmiseiStartOfCodedInterval; }
  // Gives the length of both pivot arrays, which are read side by side: entry i of the coded
  // values belongs to entry i of the target values.
  void setTMISEINumPivots(int value) { m_tmiseiNumPivots = value; }
  int getTMISEINumPivots() const { return m_tmiseiNumPivots; }
  void setTMISEICodedPivotValue(int* value) { m_tmiseiCodedPivotValue = value; }
  int* getTMISEICodedPivotValue() const { return m_tmiseiCodedPivotValue; }
  void setTMISEITargetPivotValue(int* value) { m_tmiseiTargetPivotValue = value; }
  int* getTMISEITargetPivotValue() const { return m_tmiseiTargetPivotValue; }
  void setTMISEICameraIsoSpeedIdc(int value) { m_tmiseiCameraIsoSpeedIdc = value; }
  int getTMISEICameraIsoSpeedIdc() const { return m_tmiseiCameraIsoSpeedIdc; }
  void setTMISEICameraIsoSpeedValue(int value) { m_tmiseiCameraIsoSpeedValue = value; }
  int getTMISEICameraIsoSpeedValue() const { return m_tmiseiCameraIsoSpeedValue; }
  void setTMISEIExposureIndexIdc(int value) { m_tmiseiExposureIndexIdc = value; }
  int getTMISEIExposureIndexIdc() const { return m_tmiseiExposureIndexIdc; }
  void setTMISEIExposureIndexValue(int value) { m_tmiseiExposureIndexValue = value; }
  int getTMISEIExposureIndexValue() const { return m_tmiseiExposureIndexValue; }
  // The sign travels apart from the numerator, so the numerator is passed as a magnitude.
  void setTMISEIExposureCompensationValueSignFlag(bool value) { m_tmiseiExposureCompensationValueSignFlag = value; }
  bool getTMISEIExposureCompensationValueSignFlag() const { return m_tmiseiExposureCompensationValueSignFlag; }
  void setTMISEIExposureCompensationValueNumerator(int value) { m_tmiseiExposureCompensationValueNumerator = value; }
  int getTMISEIExposureCompensationValueNumerator() const { return m_tmiseiExposureCompensationValueNumerator; }
  void setTMISEIExposureCompensationValueDenomIdc(int value) { m_tmiseiExposureCompensationValueDenomIdc = value; }
  int getTMISEIExposureCompensationValueDenomIdc() const { return m_tmiseiExposureCompensationValueDenomIdc; }
  void setTMISEIRefScreenLuminanceWhite(int value) { m_tmiseiRefScreenLuminanceWhite = value; }
  int getTMISEIRefScreenLuminanceWhite() const { return m_tmiseiRefScreenLuminanceWhite; }
  void setTMISEIExtendedRangeWhiteLevel(int value) { m_tmiseiExtendedRangeWhiteLevel = value; }
  int getTMISEIExtendedRangeWhiteLevel() const { return m_tmiseiExtendedRangeWhiteLevel; }
  // The three luma code values are expected to rise from black through nominal white to extended
  // white; the setters do not check this.
  void setTMISEINominalBlackLevelLumaCodeValue(int value) { m_tmiseiNominalBlackLevelLumaCodeValue = value; }
  int getTMISEINominalBlackLevelLumaCodeValue() const { return m_tmiseiNominalBlackLevelLumaCodeValue; }
  void setTMISEINominalWhiteLevelLumaCodeValue(int value) { m_tmiseiNominalWhiteLevelLumaCodeValue = value; }
  int getTMISEINominalWhiteLevelLumaCodeValue() const { return m_tmiseiNominalWhiteLevelLumaCodeValue; }
  void setTMISEIExtendedWhiteLevelLumaCodeValue(int value) { m_tmiseiExtendedWhiteLevelLumaCodeValue = value; }
  int getTMISEIExtendedWhiteLevelLumaCodeValue() const { return m_tmiseiExtendedWhiteLevelLumaCodeValue; }
  void setChromaSamplingFilterHintEnabled(bool value) { m_chromaSamplingFilterHintEnabled = value; }
  bool getChromaSamplingFilterHintEnabled() const { return m_chromaSamplingFilterHintEnabled; }
  // The filter choices have an effect only when setChromaSamplingFilterHintEnabled is on.
  void setChromaSamplingHorFilterIdc(int value) { m_chromaSamplingHorFilterIdc = value; }
  int getChromaSamplingHorFilterIdc() const { return m_chromaSamplingHorFilterIdc; }
  void setChromaSamplingVerFilterIdc(int value) { m_chromaSamplingVerFilterIdc = value; }
  int getChromaSamplingVerFilterIdc() const { return m_chromaSamplingVerFilterIdc; }
  void setFramePackingArrangementSEIEnabled(int value) { m_framePackingArrangementSEIEnabled = value; }
  int getFramePackingArrangementSEIEnabled() const { return m_framePackingArrangementSEIEnabled; }
  void setFramePackingArrangementSEIType(int value) { m_framePackingArrangementSEIType = value; }
  int getFramePackingArrangementSEIType() const { return m_framePackingArrangementSEIType; }
  void setFramePackingArrangementSEIId(int value) { m_framePackingArrangementSEIId = value; }
  int getFramePackingArrangementSEIId() const { return m_framePackingArrangementSEIId; }
  void setFramePackingArrangementSEIQuincunx(int value) { m_framePackingArrangementSEIQuincunx = value; }
  int getFramePackingArrangementSEIQuincunx() const { return m_framePackingArrangementSEIQuincunx; }
  // Tells which of the two packed views is the left one. Swapping it exchanges the eyes without
  // any other sign of trouble.
  void setFramePackingArrangementSEIInterpretation(int value) { m_framePackingArrangementSEIInterpretation = value; }
  int getFramePackingArrangementSEIInterpretation() const { return m_framePackingArrangementSEIInterpretation; }
  void setSegmentedRectFramePackingArrangementSEIEnabled(bool value) { m_segmentedRectFramePackingArrangementSEIEnabled = value; }
  bool getSegmentedRectFramePackingArrangementSEIEnabled() const { return m_segmentedRectFramePackingArrangementSEIEnabled; }
  // Ends an earlier arrangement, in which case type and persistence carry no meaning.
  void setSegmentedRectFramePackingArrangementSEICancel(bool value) { m_segmentedRectFramePackingArrangementSEICancel = value; }
  bool getSegmentedRectFramePackingArrangementSEICancel() const { return m_segmentedRectFramePackingArrangementSEICancel; }
  void setSegmentedRectFramePackingArrangementSEIType(int value) { m_segmentedRectFramePackingArrangementSEIType = value; }
  int getSegmentedRectFramePackingArrangementSEIType() const { return m_segmentedRectFramePackingArrangementSEIType; }
  void setSegmentedRectFramePackingArrangementSEIPersistence(bool value) { m_segmentedRectFramePackingArrangementSEIPersistence = value; }
  bool getSegmentedRectFramePackingArrangementSEIPersistence() const { return m_segmentedRectFramePackingArrangementSEIPersistence; }
  // Has no enabling setter beside it, unlike most of the messages here; the angle is the only
  // thing stored.
  void setDisplayOrientationSEIAngle(int value) { m_displayOrientationSEIAngle = value; }
  int getDisplayOrientationSEIAngle() const { return m_displayOrientationSEIAngle; }
  void setTemporalLevel0IndexSEIEnabled(int value) { m_temporalLevel0IndexSEIEnabled = value; }
  int getTemporalLevel0IndexSEIEnabled() const { return m_temporalLevel0IndexSEIEnabled; }
  void setGradualDecodingRefreshInfoEnabled(int value) { m_gradualDecodingRefreshInfoEnabled = value; }
  int getGradualDecodingRefreshInfoEnabled() const { return m_gradualDecodingRefreshInfoEnabled; }
  void setNoDisplaySEITLayer(int value) { m_noDisplaySEITLayer = value; }
  int getNoDisplaySEITLayer() const { return m_noDisplaySEITLayer; }
  void setDecodingUnitInfoSEIEnabled(int value) { m_decodingUnitInfoSEIEnabled = value; }
  int getDecodingUnitInfoSEIEnabled() const { return m_decodingUnitInfoSEIEnabled; }
  void setSOPDescriptionSEIEnabled(int value) { m_sopDescriptionSEIEnabled = value; }
  int getSOPDescriptionSEIEnabled() const { return m_sopDescriptionSEIEnabled; }
  void setScalableNestingSEIEnabled(int value) { m_scalableNestingSEIEnabled = value; }
  int getScalableNestingSEIEnabled() const { return m_scalableNestingSEIEnabled; }
  // Such a message promises that prediction does not reach outside a tile set. The record stores
  // only the switch and does not restrict motion vectors itself.
  void setTmctsSEIEnabled(bool value) { m_tmctsSEIEnabled = value; }
  bool getTmctsSEIEnabled() const { return m_tmctsSEIEnabled; }
  void setTimeCodeSEIEnabled(bool value) { m_timeCodeSEIEnabled = value; }
  bool getTimeCodeSEIEnabled() const { return m_timeCodeSEIEnabled; }
  // Must not exceed MAX_TIME_SETS: the value is stored unchecked, and a loop running up to a
  // larger count would trip the assert in getTimeSet.
  void setNumberOfTimesets(int value) { m_numberOfTimesets = value; }
  int getNumberOfTimesets() const { return m_numberOfTimesets; }
  void setKneeSEIEnabled(bool value) { m_kneeSEIEnabled = value; }
  bool getKneeSEIEnabled() const { return m_kneeSEIEnabled; }
  void setKneeSEIId(int value) { m_kneeSEIId = value; }
  int getKneeSEIId() const { return m_kneeSEIId; }
  // As with tone mapping, a cancelling message ends the earlier one and the knee points are then
  // not needed.
  void setKneeSEICancelFlag(bool value) { m_kneeSEICancelFlag = value; }
  bool getKneeSEICancelFlag() const { return m_kneeSEICancelFlag; }
  void setKneeSEIPersistenceFlag(bool value) { m_kneeSEIPersistenceFlag = value; }
  bool getKneeSEIPersistenceFlag() const { return m_kneeSEIPersistenceFlag; }
  void setKneeSEIInputDrange(int value) { m_kneeSEIInputDrange = value; }
  int getKneeSEIInputDrange() const { return m_kneeSEIInputDrange; }
  void setKneeSEIInputDispLuminance(int value) { m_kneeSEIInputDispLuminance = value; }
  int getKneeSEIInputDispLuminance() const { return m_kneeSEIInputDispLuminance; }
  void setKneeSEIOutputDrange(int value) { m_kneeSEIOutputDrange = value; }
  int getKneeSEIOutputDrange() const { return m_kneeSEIOutputDrange; }
  void setKneeSEIOutputDispLuminance(int value) { m_kneeSEIOutputDispLuminance = value; }
  int getKneeSEIOutputDispLuminance() const { return m_kneeSEIOutputDispLuminance; }
  // One less than the number of points: 3 knee points are given as 2, and both arrays then need 3
  // entries.
  void setKneeSEINumKneePointsMinus1(int value) { m_kneeSEINumKneePointsMinus1 = value; }
  int getKneeSEINumKneePointsMinus1() const { return m_kneeSEINumKneePointsMinus1; }
  // Input and output points are parallel arrays, paired by index. The input points have to be in
  // rising order for the curve to be a function.
  void setKneeSEIInputKneePoint(int* value) { m_kneeSEIInputKneePoint = value; }
  int* getKneeSEIInputKneePoint() const { return m_kneeSEIInputKneePoint; }
  void setKneeSEIOutputKneePoint(int* value) { m_kneeSEIOutputKneePoint = value; }
  int* getKneeSEIOutputKneePoint() const { return m_kneeSEIOutputKneePoint; }
  void setMasteringDisplaySEIEnabled(bool value) { m_masteringDisplaySEIEnabled = value; }
  bool getMasteringDisplaySEIEnabled() const { return m_masteringDisplaySEIEnabled; }
  // In units of 1/10000 cd/m2: a peak of 1000 cd/m2 is passed as 10000000.
  void setMasteringDisplayMaxLuminance(unsigned value) { m_masteringDisplayMaxLuminance = value; }
  unsigned getMasteringDisplayMaxLuminance() const { return m_masteringDisplayMaxLuminance; }
  // Same units as the maximum, so 0.005 cd/m2 is 50. It has to lie below the maximum.
  void setMasteringDisplayMinLuminance(unsigned value) { m_masteringDisplayMinLuminance = value; }
  unsigned getMasteringDisplayMinLuminance() const { return m_masteringDisplayMinLuminance; }
  void setActiveParameterSetsSEIEnabled(int value) { m_activeParameterSetsSEIEnabled = value; }
  int getActiveParameterSetsSEIEnabled() const { return m_activeParameterSetsSEIEnabled; }

  // Video usability information.
  void setVuiParametersPresentFlag(bool value) { m_vuiParametersPresentFlag = value; }
  // The outer gate of the group: when false the stream has no VUI, and the values below are
  // without effect however they are set.
  bool getVuiParametersPresentFlag() const { return m_vuiParametersPresentFlag; }
  void setAspectRatioInfoPresentFlag(bool value) { m_aspectRatioInfoPresentFlag = value; }
  bool getAspectRatioInfoPresentFlag() const { return m_aspectRatioInfoPresentFlag; }
  // Standard ratios are chosen by this code alone; the width and height below count only with the
  // code for an explicit ratio.
  void setAspectRatioIdc(int value) { m_aspectRatioIdc = value; }
  int getAspectRatioIdc() const { return m_aspectRatioIdc; }
  void setSarWidth(int value) { m_sarWidth = value; }
  int getSarWidth() const { return m_sarWidth; }
  void setSarHeight(int value) { m_sarHeight = value; }
  int getSarHeight() const { return m_sarHeight; }
  void setOverscanInfoPresentFlag(bool value) { m_overscanInfoPresentFlag = value; }
  bool getOverscanInfoPresentFlag() const { return m_overscanInfoPresentFlag; }
  // Has a meaning only when the overscan information is present, so setting it alone sends
  // nothing.
  void setOverscanAppropriateFlag(bool value) { m_overscanAppropriateFlag = value; }
  bool getOverscanAppropriateFlag() const { return m_overscanAppropriateFlag; }
  // Gates the video format, the range flag and the colour description, which itself has a second
  // gate.
  void setVideoSignalTypePresentFlag(bool value) { m_videoSignalTypePresentFlag = value; }
  bool getVideoSignalTypePresentFlag() const { return m_videoSignalTypePresentFlag; }
  void setVideoFormat(int value) { m_videoFormat = value; }
  int getVideoFormat() const { return m_videoFormat; }
  // Full range uses all codes, 0 to 255 at 8 bits; otherwise luma runs from 16 to 235. This only
  // describes the samples and does not convert them.
  void setVideoFullRangeFlag(bool value) { m_videoFullRangeFlag = value; }
  bool getVideoFullRangeFlag() const { return m_videoFullRangeFlag; }
  // Needs setVideoSignalTypePresentFlag as well. Primaries, transfer and matrix are sent together,
  // so all three have to be set.
  void setColourDescriptionPresentFlag(bool value) { m_colourDescriptionPresentFlag = value; }
  bool getColourDescriptionPresentFlag() const { return m_colourDescriptionPresentFlag; }
  void setColourPrimaries(int value) { m_colourPrimaries = value; }
  int getColourPrimaries() const { return m_colourPrimaries; }
  void setTransferCharacteristics(int value) { m_transferCharacteristics = value; }
  int getTransferCharacteristics() const { return m_transferCharacteristics; }
  void setMatrixCoefficients(int value) { m_matrixCoefficients = value; }
  int getMatrixCoefficients() const { return m_matrixCoefficients; }
  void setChromaLocInfoPresentFlag(bool value) { m_chromaLocInfoPresentFlag = value; }
  bool getChromaLocInfoPresentFlag() const { return m_chromaLocInfoPresentFlag; }
  // Top and bottom fields have separate positions; for progressive material both should get the
  // same value.
  void setChromaSampleLocTypeTopField(int value) { m_chromaSampleLocTypeTopField = value; }
  int getChromaSampleLocTypeTopField() const { return m_chromaSampleLocTypeTopField; }
  void setChromaSampleLocTypeBottomField(int value) { m_chromaSampleLocTypeBottomField = value; }
  int getChromaSampleLocTypeBottomField() const { return m_chromaSampleLocTypeBottomField; }
  // Promises that all chroma samples have the middle value, 128 at 8 bits or 512 at 10 bits, so a
  // decoder may show the picture as monochrome.
  void setNeutralChromaIndicationFlag(bool value) { m_neutralChromaIndicationFlag = value; }
  bool getNeutralChromaIndicationFlag() const { return m_neutralChromaIndicationFlag; }
  // Makes picture timing messages carry the field or frame structure, so those messages have to be
  // sent too.
  void setFrameFieldInfoPresentFlag(bool value) { m_frameFieldInfoPresentFlag = value; }
  bool getFrameFieldInfoPresentFlag() const { return m_frameFieldInfoPresentFlag; }
  void setPocProportionalToTimingFlag(bool value) { m_pocProportionalToTimingFlag = value; }
  bool getPocProportionalToTimingFlag() const { return m_pocProportionalToTimingFlag; }
  // Less 1, as in the syntax: one clock tick per POC step is 0. It is used only when the POC is
  // declared proportional to time.
  void setNumTicksPocDiffOneMinus1(int value) { m_numTicksPocDiffOneMinus1 = value; }
  int getNumTicksPocDiffOneMinus1() const { return m_numTicksPocDiffOneMinus1; }
  // Gates the remaining values of this group, from the fixed tile structure to the motion vector
  // lengths.
  void setBitstreamRestrictionFlag(bool value) { m_bitstreamRestrictionFlag = value; }
  bool getBitstreamRestrictionFlag() const { return m_bitstreamRestrictionFlag; }
  void setTilesFixedStructureFlag(bool value) { m_tilesFixedStructureFlag = value; }
  bool getTilesFixedStructureFlag() const { return m_tilesFixedStructureFlag; }
  void setMotionVectorsOverPicBoundariesFlag(bool value) { m_motionVectorsOverPicBoundariesFlag = value; }
  bool getMotionVectorsOverPicBoundariesFlag() const { return m_motionVectorsOverPicBoundariesFlag; }
  // 0 imposes nothing. Otherwise no slice segment may exceed 4 / (value + 4) of the picture, so 4
  // promises segments of at most half a picture.
  void setMinSpatialSegmentationIdc(int value) { m_minSpatialSegmentationIdc = value; }
  int getMinSpatialSegmentationIdc() const { return m_minSpatialSegmentationIdc; }
  // A denominator, so a larger value promises fewer bytes per picture; 0 gives no promise. The
  // same holds for the bits per CU below.
  void setMaxBytesPerPicDenom(int value) { m_maxBytesPerPicDenom = value; }
  int getMaxBytesPerPicDenom() const { return m_maxBytesPerPicDenom; }
  void setMaxBitsPerMinCuDenom(int value) { m_maxBitsPerMinCuDenom = value; }
  int getMaxBitsPerMinCuDenom() const { return m_maxBitsPerMinCuDenom; }
  // An exponent in quarter samples: 15 allows 2^15 / 4 = 8192 luma samples in either direction.
  void setLog2MaxMvLengthHorizontal(int value) { m_log2MaxMvLengthHorizontal = value; }
  int getLog2MaxMvLengthHorizontal() const { return m_log2MaxMvLengthHorizontal; }
  void setLog2MaxMvLengthVertical(int value) { m_log2MaxMvLengthVertical = value; }
  int getLog2MaxMvLengthVertical() const { return m_log2MaxMvLengthVertical; }

  // Networks.
  void setDLFramework(const std::string& value) { m_dlFramework = value; }
  // The text is kept as given and not compared with the known names here, so spelling and case
  // have to match what the reader tests for.
  const std::string& getDLFramework() const { return m_dlFramework; }
  void setCNNModelPrefix(const std::string& value) { m_cnnModelPrefix = value; }
  const std::string& getCNNModelPrefix() const { return m_cnnModelPrefix; }
  // Stored independently of the GPU id: choosing a device with setGPUId does not change the mode.
  void setWorkingMode(const std::string& value) { m_workingMode = value; }
  const std::string& getWorkingMode() const { return m_workingMode; }

protected:
  Window m_conformanceWindow;
  Window m_defaultDisplayWindow;
  int m_pad[2] = {};
  int m_bitDepth[MAX_NUM_CHANNEL_TYPE] = {};
  // Two initial values, one for each channel type; any further channel type would start at 0.
  int m_pcmBitDepth[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  int m_saoOffsetBitShift[MAX_NUM_CHANNEL_TYPE] = {};
  GOPEntry m_GOPList[MAX_GOP];
  int m_maxTempLayer = 1;
  int m_maxDecPicBuffering[MAX_TLAYER] = {};
  int m_numReorderPics[MAX_TLAYER] = {};
  double m_adLambdaModifier[MAX_TLAYER] = {};
  // Not owned: neither the destructor nor a later setdQPs call frees the earlier array.
  const int* m_aidQP = nullptr;
  TComSEITimeSet m_timeSetArray[MAX_TIME_SETS];
  uint16_t m_masteringDisplayPrimaries[NUM_MASTERING_PRIMARY_VALUES] = {};
  uint16_t m_masteringDisplayWhitePoint[NUM_MASTERING_WHITE_POINT_VALUES] = {};
  int m_gpuId = 0;
  TComVPS m_cVPS;

  // Picture format (sizes in luma samples).
  int m_frameRate = 0;
  unsigned m_frameSkip = 0;
  unsigned m_temporalSubsampleRatio = 1;
  int m_sourceWidth = 0;
  int m_sourceHeight = 0;  // the field height under field coding
  int m_framesToBeEncoded = 0;
  ChromaFormat m_chromaFormatIdc = CHROMA_420;
  bool m_extendedPrecisionProcessingFlag = false;
  bool m_highPrecisionOffsetsEnabledFlag = false;

  // Profile, level and constraints.
  Profile::Name m_profile = Profile::NONE;
  Level::Tier m_tier = Level::MAIN;
  Level::Name m_level = Level::NONE;
  bool m_progressiveSourceFlag = false;
  bool m_interlacedSourceFlag = false;
  bool m_nonPackedConstraintFlag = false;
  bool m_frameOnlyConstraintFlag = false;
  unsigned m_bitDepthConstraintValue = 0;
  // Starts equal to the default chroma format, so the two agree until one of them is changed.
  ChromaFormat m_chromaFormatConstraint = CHROMA_420;
  bool m_intraConstraintFlag = false;
  bool m_onePictureOnlyConstraintFlag = false;
  bool m_lowerBitRateConstraintFlag = false;

  // Reports and summaries.
  bool m_mseBasedSequencePSNR = false;
  bool m_printFrameMSE = false;
  bool m_printSequenceMSE = false;
  bool m_trueBitdepthPSNR = false;
  bool m_printMSSSIM = false;
  bool m_cabacZeroWordPaddingEnabled = false;
  std::string m_summaryOutFilename;
  std::string m_summaryPicFilenameBase;
  unsigned m_summaryVerboseness = 0;

  // GOP structure.
  int m_intraPeriod = 0;  // -1: no intra refresh
  int m_decodingRefreshType = 0;
  bool m_reWriteParamSetsFlag = false;
  int m_gopSize = 0;
  int m_extraRPSs = 0;  // extra reference picture sets after the GOP entries
  bool m_efficientFieldIRAPEnabled = false;
  bool m_harmonizeGopFirstFieldCoupleEnabled = false;

  // QP and lambda.
  int m_qp = 0;
  double m_iqpFactor = 0.0;
  int m_intraQPOffset = 0;
  bool m_lambdaFromQpEnable = false;
  std::vector<double> m_intraLambdaModifier;  // by temporal id; empty: LambdaModifier0..6 serve intra too
  int m_maxDeltaQP = 0;
  int m_maxCuDQPDepth = 0;
  int m_maxCUChromaQpAdjustmentDepth = -1;  // -1: chroma QP adjustment off
  int m_chromaCbQpOffset = 0;
  int m_chromaCrQpOffset = 0;
  bool m_wcgChromaQPControlEnabled = false;
  double m_wcgChromaCbQpScale = 0.0;
  double m_wcgChromaCrQpScale = 0.0;
  double m_wcgChromaQpScale = 0.0;
  double m_wcgChromaQpOffset = 0.0;
  bool m_isSDR = false;
  LumaLevelToDeltaQPMapping m_lumaLevelToDeltaQPMapping;
  bool m_adaptiveQpSelection = false;
  bool m_adaptiveQP = false;
  int m_maxQPAdaptationRange = 0;
  int m_deltaQpRD = 0;
  bool m_fastDeltaQP = false;
  bool m_recalculateQPAccordingToLambda = false;
  CostMode m_costMode = COST_STANDARD_LOSSY;
  int m_rdPenalty = 0;

  // Block partitioning and transform (sizes in luma samples).
  unsigned m_maxCUWidth = 0;  // CTUSize
  unsigned m_maxCUHeight = 0;  // CTUSize
  unsigned m_minQTLumaISlice = 0;
  unsigned m_minQTChromaISlice = 0;
  unsigned m_minQTNonISlice = 0;
  unsigned m_maxBTDepth = 0;
  unsigned m_maxBTDepthISliceL = 0;
  unsigned m_maxBTDepthISliceC = 0;
  unsigned m_maxTotalCUDepth = 0;  // times the CTU size can be halved while staying above 4
  unsigned m_quadtreeTULog2MaxSize = 0;
  unsigned m_quadtreeTULog2MinSize = 0;
  unsigned m_quadtreeTUMaxDepthInter = 0;
  unsigned m_quadtreeTUMaxDepthIntra = 0;
  bool m_useAMP = false;
  bool m_useTransformSkip = false;
  bool m_useTransformSkipFast = false;
  unsigned m_transformSkipLog2MaxSize = 0;
  bool m_useCrossComponentPrediction = false;
  bool m_useReconBasedCrossCPredictionEstimate = false;
  bool m_useResidualRotation = false;
  bool m_useSingleSignificanceMapContext = false;
  bool m_useGolombRiceParameterAdaptation = false;
  bool m_alignCABACBeforeBypass = false;
  bool m_useImplicitResidualDPCM = false;
  bool m_useExplicitResidualDPCM = false;
  bool m_useRDOQ = false;
  bool m_useRDOQTS = false;
  bool m_useSelectiveRDOQ = false;
  bool m_signHideFlag = false;
  bool m_transquantBypassEnableFlag = false;
  bool m_cuTransquantBypassFlagForce = false;
  ScalingListMode m_useScalingListId = SCALING_LIST_OFF;
  std::string m_scalingListFile;
  bool m_usePCM = false;
  unsigned m_pcmLog2MaxSize = 0;
  unsigned m_pcmLog2MinSize = 0;
  bool m_pcmInputBitDepthFlag = false;
  bool m_pcmFilterDisableFlag = false;
  bool m_disableIntraReferenceSmoothing = false;  // not IntraReferenceSmoothing
  bool m_useStrongIntraSmoothing = false;
  bool m_useConstrainedIntraPred = false;
  int m_klt = 0;  // bit 0 intra, bit 1 inter
  bool m_intraKLT = false;
  bool m_interKLT = false;
  bool m_intraTemplateKltTrial = false;
  bool m_intraEMT = false;
  bool m_interEMT = false;
  bool m_fastIntraEMT = false;
  bool m_fastInterEMT = false;
  bool m_nsst = false;

  // Search and speed-ups.
  int m_fastSearch = 0;
  int m_searchRange = 0;
  int m_bipredSearchRange = 0;
  int m_minSearchWindow = 0;
  bool m_clipForBiPredMeEnabled = false;
  bool m_fastMEAssumingSmootherMVEnabled = false;
  bool m_useASR = false;
  bool m_useHADME = false;
  bool m_useFastEnc = false;
  bool m_useEarlyCU = false;
  bool m_useFastDecisionForMerge = false;
  bool m_useCbfFastMode = false;
  bool m_useEarlySkipDetection = false;
  bool m_saveLoadEncInfo = false;
  bool m_saveLoadSplitDecision = false;
  bool m_disableIntraPUsInInterSlices = false;
  bool m_fastUDIUseMPMEnabled = false;
  bool m_fastMEForGenBLowDelayEnabled = false;
  bool m_useBLambdaForNonKeyLowDelayPictures = false;
  int m_lctuFast = 0;

  // In-loop filters.
  bool m_loopFilterDisable = false;
  bool m_loopFilterOffsetInPPS = false;
  int m_loopFilterBetaOffset = 0;  // beta offset / 2
  int m_loopFilterTcOffset = 0;  // tc offset / 2
  bool m_deblockingFilterMetric = false;
  bool m_useSAO = false;
  bool m_testSAODisableAtPictureLevel = false;
  double m_saoEncodingRate = 0.0;
  double m_saoEncodingRateChroma = 0.0;
  int m_maxNumOffsetsPerPic = 0;
  bool m_saoCtuBoundary = false;
  bool m_cnnLoopFilter = false;
  bool m_alf = false;
  bool m_bilateralFilter = false;
  bool m_rrcns = false;
  ClipParam m_clipParam;  // isActive: AClip

  // Slices, tiles and wavefronts (tile sizes in CTUs).
  int m_sliceMode = 0;  // 0 off, 1 CTUs, 2 bytes, 3 tiles
  int m_sliceArgument = 0;
  int m_sliceSegmentMode = 0;
  int m_sliceSegmentArgument = 0;
  bool m_lfCrossSliceBoundaryFlag = false;
  bool m_lfCrossTileBoundaryFlag = false;
  bool m_tileUniformSpacingFlag = false;
  // Zero columns and rows minus 1 describe an undivided picture, for which the tile check needs no
  // explicit sizes even though uniform spacing is off.
  int m_numColumnsMinus1 = 0;
  int m_numRowsMinus1 = 0;
  std::vector<unsigned> m_columnWidth;
  std::vector<unsigned> m_rowHeight;
  int m_entropyCodingSyncEnabledFlag = 0;  // WaveFrontSynchro

  // Inter tools.
  bool m_useWP = false;  // WeightedPredP
  bool m_useWPBiPred = false;  // WeightedPredB
  unsigned m_log2ParallelMergeLevelMinus2 = 0;
  unsigned m_maxNumMergeCand = 0;
  int m_tmvpModeId = 0;
  bool m_atmvp = false;
  unsigned m_subPUTLog2Size = 0;
  bool m_obmc = false;
  int m_obmcBlkSize = 0;
  int m_frucMgrMode = 0;  // FRUC
  int m_frucRefineFilter = 0;  // FRUCF
  int m_frucRefineRange = 0;  // FRUCR x 16
  int m_frucSmallBlkRefineDepth = 0;  // FRUCRDepth
  bool m_imv = false;
  int m_imvMaxCand = 0;
  bool m_illuCompEnable = false;
  bool m_affine = false;
  bool m_mergeComplex = false;
  bool m_bio = false;
  bool m_dmvr = false;
  bool m_frameBasedFRUC = false;
  bool m_bbr = false;
  bool m_bbrWithDQP = false;
  bool m_bbrReplaceOneRef = false;

  // Intra and reduced-resolution tools.
  bool m_intraFourTapFilter = false;
  bool m_intraBoundaryFilter = false;
  bool m_lmChroma = false;
  bool m_barcInter = false;
  bool m_barcIntraChroma = false;
  bool m_barcIntraLuma = false;

  // Rate control.
  bool m_rateControl = false;
  int m_targetBitrate = 0;  // bits per second
  int m_keepHierarchicalBit = 0;
  bool m_lcuLevelRC = false;
  bool m_useLCUSeparateModel = false;
  int m_initialQP = 0;
  bool m_forceIntraQP = false;

  // SEI messages.
  int m_decodedPictureHashSEIEnabled = 0;  // 0 off, 1 MD5, 2 CRC, 3 checksum
  int m_bufferingPeriodSEIEnabled = 0;
  int m_pictureTimingSEIEnabled = 0;
  int m_recoveryPointSEIEnabled = 0;
  bool m_toneMappingInfoSEIEnabled = false;
  int m_tmiseiToneMapId = 0;
  bool m_tmiseiToneMapCancelFlag = false;
  bool m_tmiseiToneMapPersistenceFlag = false;
  int m_tmiseiCodedDataBitDepth = 0;
  int m_tmiseiTargetBitDepth = 0;
  int m_tmiseiModelID = 0;
  int m_tmiseiMinValue = 0;
  int m_tmiseiMaxValue = 0;
  int m_tmiseiSigmoidMidpoint = 0;
  int m_tmiseiSigmoidWidth = 0;
  int* m_tmiseiStartOfCodedInterval = nullptr;  // 1 << target bit depth entries; owned by the application
  int m_tmiseiNumPivots = 0;
  int* m_tmiseiCodedPivotValue = nullptr;  // TMISEINumPivots entries; owned by the application
  // Shares its length, m_tmiseiNumPivots, and its ownership with the coded pivot array above.
  int* m_tmiseiTargetPivotValue = nullptr;
  int m_tmiseiCameraIsoSpeedIdc = 0;
  int m_tmiseiCameraIsoSpeedValue = 0;
  int m_tmiseiExposureIndexIdc = 0;
  int m_tmiseiExposureIndexValue = 0;
  bool m_tmiseiExposureCompensationValueSignFlag = false;
  int m_tmiseiExposureCompensationValueNumerator = 0;
  int m_tmiseiExposureCompensationValueDenomIdc = 0;
  int m_tmiseiRefScreenLuminanceWhite = 0;
  int m_tmiseiExtendedRangeWhiteLevel = 0;
  int m_tmiseiNominalBlackLevelLumaCodeValue = 0;
  int m_tmiseiNominalWhiteLevelLumaCodeValue = 0;
  int m_tmiseiExtendedWhiteLevelLumaCodeValue = 0;
  bool m_chromaSamplingFilterHintEnabled = false;
  int m_chromaSamplingHorFilterIdc = 0;
  int m_chromaSamplingVerFilterIdc = 0;
  int m_framePackingArrangementSEIEnabled = 0;
  int m_framePackingArrangementSEIType = 0;
  int m_framePackingArrangementSEIId = 0;
  int m_framePackingArrangementSEIQuincunx = 0;
  int m_framePackingArrangementSEIInterpretation = 0;
  bool m_segmentedRectFramePackingArrangementSEIEnabled = false;
  bool m_segmentedRectFramePackingArrangementSEICancel = false;
  int m_segmentedRectFramePackingArrangementSEIType = 0;
  bool m_segmentedRectFramePackingArrangementSEIPersistence = false;
  int m_displayOrientationSEIAngle = 0;
  int m_temporalLevel0IndexSEIEnabled = 0;
  int m_gradualDecodingRefreshInfoEnabled = 0;
  int m_noDisplaySEITLayer = 0;
  int m_decodingUnitInfoSEIEnabled = 0;
  int m_sopDescriptionSEIEnabled = 0;
  int m_scalableNestingSEIEnabled = 0;
  bool m_tmctsSEIEnabled = false;
  bool m_timeCodeSEIEnabled = false;
  int m_numberOfTimesets = 0;
  bool m_kneeSEIEnabled = false;
  int m_kneeSEIId = 0;
  bool m_kneeSEICancelFlag = false;
  bool m_kneeSEIPersistenceFlag = false;
  int m_kneeSEIInputDrange = 0;
  int m_kneeSEIInputDispLuminance = 0;
  int m_kneeSEIOutputDrange = 0;
  int m_kneeSEIOutputDispLuminance = 0;
  int m_kneeSEINumKneePointsMinus1 = 0;
  int* m_kneeSEIInputKneePoint = nullptr;  // KneeSEINumKneePointsMinus1 + 1 entries; owned by the application
  // Same length and ownership as the input points; a null here while the knee message is on leaves
  // the curve without outputs.
  int* m_kneeSEIOutputKneePoint = nullptr;
  bool m_masteringDisplaySEIEnabled = false;
  unsigned m_masteringDisplayMaxLuminance = 0;  // 1/10000 cd/m2
  // In the same units as the maximum luminance above.
  unsigned m_masteringDisplayMinLuminance = 0;
  int m_activeParameterSetsSEIEnabled = 0;

  // Video usability information.
  bool m_vuiParametersPresentFlag = false;
  bool m_aspectRatioInfoPresentFlag = false;
  int m_aspectRatioIdc = 0;
  int m_sarWidth = 0;
  int m_sarHeight = 0;
  bool m_overscanInfoPresentFlag = false;
  bool m_overscanAppropriateFlag = false;
  bool m_videoSignalTypePresentFlag = false;
  int m_videoFormat = 0;
  bool m_videoFullRangeFlag = false;
  bool m_colourDescriptionPresentFlag = false;
  int m_colourPrimaries = 0;
  int m_transferCharacteristics = 0;
  int m_matrixCoefficients = 0;
  bool m_chromaLocInfoPresentFlag = false;
  int m_chromaSampleLocTypeTopField = 0;
  int m_chromaSampleLocTypeBottomField = 0;
  bool m_neutralChromaIndicationFlag = false;
  bool m_frameFieldInfoPresentFlag = false;
  bool m_pocProportionalToTimingFlag = false;
  int m_numTicksPocDiffOneMinus1 = 0;
  bool m_bitstreamRestrictionFlag = false;
  bool m_tilesFixedStructureFlag = false;
  bool m_motionVectorsOverPicBoundariesFlag = false;
  int m_minSpatialSegmentationIdc = 0;
  int m_maxBytesPerPicDenom = 0;
  int m_maxBitsPerMinCuDenom = 0;
  int m_log2MaxMvLengthHorizontal = 0;  // quarter-sample units
  int m_log2MaxMvLengthVertical = 0;

  // Networks.
  std::string m_dlFramework;  // "Caffe" or "Opencv"
  std::string m_cnnModelPrefix;  // model folder of the CNN loop filter
  std::string m_workingMode;  // "GPU" or the CPU
};
