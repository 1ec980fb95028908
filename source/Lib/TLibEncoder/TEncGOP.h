#pragma once
// The GOP coder: codes the pictures of one group of pictures per call and returns their
// access units. This holds the operations the encoder top drives; the coding loop
// itself joins them with its own work.

#include <array>
#include <functional>
#include <list>
#include <string>
#include <sstream>
#include <vector>

#include "TLibCommon/AccessUnitList.h"
#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComAlfTemporalStore.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibCommon/TComStats.h"
#include "TLibCommon/YuvPlaneBuffers.h"
#include "SEIEncoder.h"
#include "TEncAnalyze.h"
#include "SEIwrite.h"

class TEncTop;
class TEncCfg;
class TEncGOP;
class TEncSlice;
class TEncEntropy;
class TEncCavlc;
class TEncSbac;
class TEncBinCABAC;
class TComLoopFilter;
class TEncCNNLoopFilter;
class TEncSampleAdaptiveOffset;
class TEncAdaptiveLoopFilter;
class TEncRateCtrl;
class TComOutputBitstream;

// A clip pair {min, max} quantised as the slice header codes it: each bound shifted down
// by ClipParam::cquantiz, capped at 2^(codedBits - cquantiz) - 1, shifted back and
// clipped to [0, 2^bitDepth - 1].
std::array<int32_t, 2> quantizeClipPair(const std::array<int32_t, 2>& pair, int codedBits, int bitDepth);

// The POC modulo m (m > 0) in 0 .. m - 1, for negative POCs too.
int pocLsb(int poc, int m);

// The coding-order swap of an IRAP field and its partner field within one GOP: with a
// forward swap the partner (entry k + 1) is coded before the IRAP field (entry k), with a
// backward swap the IRAP field (entry k) before its partner (entry k - 1). One record per
// GOP coding call.
class FieldIrapReordering
{
public:
  // Looks for the IRAP field of the call; GOP entries come from cfg.
  void initialize(bool isField, int gopSize, int pocLast, int numPicRcvd, int lastIDR, const TEncGOP* gopEncoder,
                  const TEncCfg* cfg);
  // The entry to code at loop position gopIndex.
  int adjustGopIndex(int gopIndex) const;
  // The loop position to continue from after coding at gopIndex (the adjusted index);
  // the loop increments it. Ends the reordering once the pair is coded.
  int restoreGopIndex(int gopIndex);
  int getIrapGopIndex() const { return m_irapGopIndex; }
  bool isReordering() const { return m_reorder; }

private:
  int m_irapGopIndex = -1;
  bool m_reorder = false;
  bool m_swapForward = false;
};

class TEncGOP
{
public:
  TEncGOP() {}
  virtual ~TEncGOP() {}

  // Clears the long-term test flags.
  void create()
  {
    m_longtermTestPictureHasBeenCoded = 0;
    m_longtermTestPictureHasBeenCoded2 = 0;
  }
  // Binds the encoder top's modules, the SEI encoder and, with ALF, the temporal ALF
  // store; called once by TEncTop::init after the parameter sets.
  void init(TEncTop* top);
  // Codes the numPicRcvd pictures ending at POC pocLast (in input order) from the picture
  // list, appending one access unit per picture to accessUnits and each reconstruction to
  // the last buffers of recList. Virtual so that a test can count the GOPs handed over.
  virtual void encodePictureGroup(int pocLast, int numPicRcvd, std::list<TComPic*>& pictures,
                                  std::list<TComPicYuv*>& recList, std::list<AccessUnitList>& accessUnits,
                                  bool isField, bool isTff, InputColourSpaceConversion snrCsc, bool printFrameMSE,
                                  bool printMSSSIM, TComStats* stats);
  // Releases the stored ALF parameter records (the destroy step of the encoder top).
  void releaseAlfParamSets();


  // ---- SEI messages of the coded pictures (TEncGOPSei.cpp) ----
  // Per picture the coding loop calls, in this order: createLeadingSeiMessages when it
  // writes the parameter sets, createPictureSeiMessages, (slices) writeDecodedPictureHashSei,
  // createPictureTimingSeiMessages, createNestedSeiMessages when "SEIScalableNesting" is
  // on, writePictureSeiMessages and emitDecodingUnitSeis. The access unit then holds the
  // parameter sets; the prefix SEI units of active parameter sets, buffering period,
  // picture timing, the first decoding unit info, each scalable nesting, then every other
  // leading message in creation order; the slices with a decoding unit info SEI before each
  // later decoding unit; the decoded picture hash last.

  // One decoding unit of the picture being written: bits and NAL units accumulated up to
  // and including the unit.
  struct DecodingUnitTally
  {
    int numBits = 0;
    int numNalus = 0;
  };
  typedef std::vector<DecodingUnitTally> DecodingUnitTallies;

  // Binds the SEI encoder to the encoder top (set by init) and the GOP coder's NAL unit
  // type choice.
  void initSei(SEIEncoder::NalUnitTypeChoice chooseNalUnitType);

  // One prefix SEI NAL unit holding the whole list, inserted before pos (pos keeps its
  // element, so later insertions follow); nothing for an empty list.
  void writeSeiNalUnit(const SEIMessages& seiMessages, AccessUnitList& accessUnit, AccessUnitList::iterator& pos,
                       int temporalId, const TComSPS* sps);
  // One NAL unit of the given type per message, in list order, before pos.
  void writeSeiNalUnitPerMessage(NalUnitType naluType, const SEIMessages& seiMessages, AccessUnitList& accessUnit,
                                 AccessUnitList::iterator& pos, int temporalId, const TComSPS* sps);
  void createLeadingSeiMessages(SEIMessages& leadingSeiMessages, const TComSPS* sps, const TComPPS* pps);
  void createPictureSeiMessages(int picInGOP, SEIMessages& leadingSeiMessages, SEIMessages& nestedSeiMessages,
                                TComSlice* slice);
  // irapGopIdx: the picture's GOP index with "EfficientFieldIRAPEnabled", else 0.
  void createPictureTimingSeiMessages(int irapGopIdx, SEIMessages& leadingSeiMessages,
                                      SEIMessages& nestedSeiMessages, SEIMessages& duInfoSeiMessages,
                                      TComSlice* slice, bool isField, const DecodingUnitTallies& duData);
  // Recomputes the decoding-unit values of the picture timing message from the tallies;
  // nothing without a message or without sub-picture HRD parameters.
  void refreshTimingSeiUnits(SEIPictureTiming* pictureTimingSEI, const TComSPS* sps,
                             const DecodingUnitTallies& duData);
  // Wraps each nested message alone in a scalable nesting message of the leading list.
  void createNestedSeiMessages(SEIMessages& leadingSeiMessages, SEIMessages& nestedSeiMessages);
  // Writes the leading messages after the parameter sets at the start of accessUnit. A
  // test write deletes and removes nothing; a real one deletes every message and empties
  // the leading list.
  void emitLeadingSeiInOrder(SEIMessages& leadingSeiMessages, SEIMessages& duInfoSeiMessages,
                             AccessUnitList& accessUnit, int temporalId, const TComSPS* sps, bool testWrite);
  // Adds the NAL units and bits of the test-written leading SEI units to the tallies.
  void addLeadingSeiToUnitTally(const AccessUnitList& testAU, DecodingUnitTallies& duData);
  void writePictureSeiMessages(SEIMessages& leadingSeiMessages, SEIMessages& duInfoSeiMessages,
                               AccessUnitList& accessUnit, int temporalId, const TComSPS* sps,
                               DecodingUnitTallies& duData);
  // A decoding unit info SEI NAL unit before every decoding unit but the first; deletes
  // the list.
  void emitDecodingUnitSeis(SEIMessages& duInfoSeiMessages, AccessUnitList& accessUnit, int temporalId,
                            const TComSPS* sps, const DecodingUnitTallies& duData);
  // With "SEIDecodedPictureHash" on, the hash of the reconstruction as a suffix SEI NAL
  // unit at the end of the access unit; digest receives its text for the report line.
  void writeDecodedPictureHashSei(const TComPic* pic, AccessUnitList& accessUnit, int temporalId,
                                  const TComSPS* sps, std::string& digest);

protected:
  void xComputeDecodingUnitValues(SEIPictureTiming& pictureTiming, const TComSPS& sps,
                                  const DecodingUnitTallies& duData) const;

  SEIEncoder m_seiEncoder;
  SEIWriter m_seiWriter;
  int m_totalCoded = 0;                      // pictures coded so far in the sequence
  int m_lastBPSEI = 0;                       // m_totalCoded at the last buffering period
  int m_iNumPicCoded = 0;                    // pictures already coded in the current GOP
  bool m_bufferingPeriodSEIPresentInAU = false;  // cleared before each picture's messages
  // ---- end of the SEI messages of the coded pictures ----

public:
  // ---- picture order, NAL unit types and reference pictures (TEncGOPStructure.cpp) ----
  // GOP entries coded by the call that ends at pocLast: 1 for the first picture (the
  // first two for fields), else GOPSize. Ends the program when that is not positive.
  void chooseGopSize(int pocLast, int numPicRcvd, bool isField);
  int getGopSize() const { return m_iGopSize; }
  // POC of GOP entry gopId in the call (pocLast, numPicRcvd) and its time offset, the
  // distance back from the newest received picture that findPictureForPoc steps.
  void computeEntryPoc(int gopId, int pocLast, int numPicRcvd, bool isField, int& pocCurr, int& timeOffset) const;
  // The NAL unit type of the picture at pocCurr; periodic refreshes are tested modulo
  // IntraPeriod in unsigned 32-bit arithmetic, so an intra period of -1 matches only at
  // POC - isField = 0.
  NalUnitType chooseNalUnitType(int pocCurr, int lastIDR, bool isField) const;
  // The picture of POC pocCurr in pictures (every picture visited gets current slice 0)
  // and the reconstruction buffer of the time offset in recList. Ends the program when
  // either does not exist.
  void findPictureForPoc(TComPicList& pictures, std::list<TComPicYuv*>& recList, int numPicRcvd, int timeOffset,
                         TComPic*& pic, TComPicYuv*& rec, int pocCurr, bool isField) const;
  // Orders the long-term entries of the slice's own RPS by decreasing POC MSB (ties keep
  // their order) and fills their LSB, MSB cycle and MSB-present fields; the MSB is
  // signalled only when a referenced picture of the list shares the LSB. Ends the
  // program when the slice uses an RPS of the SPS, when a cycle would be negative or
  // when two long-term entries name one POC.
  void arrangeLongTermPictures(TComSlice* slice, const TComPicList& pictures) const;

  // A hand-made reference structure for a picture, set by a test: no option produces
  // long-term pictures or list modification, so a test drives both through the loop with
  // it. Called with RPS_CHOSEN after the slice's RPS is chosen (before the availability
  // check, the marking of the picture list and the long-term arrangement) and with
  // LISTS_PENDING after the active reference counts are set, before the lists are built.
  enum class ReferenceStage
  {
    RPS_CHOSEN,
    LISTS_PENDING
  };
  typedef std::function<void(TComSlice* slice, ReferenceStage stage)> ReferenceStructureHook;
  void setReferenceStructureHook(ReferenceStructureHook hook) { m_referenceStructureHook = std::move(hook); }

  int getLastIDR() const { return m_iLastIDR; }
  void setLastIDR(int poc) { m_iLastIDR = poc; }
  // The last CRA POC, kept by TComSlice::applyRefreshMarking.
  int& lastCraPoc() { return m_pocCRA; }
  int getLastCraPoc() const { return m_pocCRA; }

protected:
  int m_iGopSize = 0;    // GOP entries of the current call
  int m_iLastIDR = 0;    // POC of the last IDR picture
  int m_pocCRA = 0;      // POC of the last CRA picture
  // ---- end of picture order ----

public:
  // ---- GOP coding loop (TEncGOPLoop.cpp, TEncGOPUnits.cpp) ----
  // Each writes one parameter-set NAL unit (temporal id 0) at the end of accessUnit and
  // returns its escaped size in bits.
  uint32_t writeVpsNalUnit(AccessUnitList& accessUnit, const TComVPS* vps);
  uint32_t writeSpsNalUnit(AccessUnitList& accessUnit, const TComSPS* sps);
  uint32_t writePpsNalUnit(AccessUnitList& accessUnit, const TComPPS* pps);
  // VPS, SPS and PPS of the slice, in that order; the sum of their bits.
  uint32_t writeParameterSetNalUnits(AccessUnitList& accessUnit, const TComSlice* slice);
  // Appends the coded slice data to the slice header, which the stored-context table
  // ends with the trailing bits, and empties sliceData; the entropy front end is left
  // pointing at the payload.
  void attachSliceDataToNalUnit(OutputNALUnit& nalu, TComOutputBitstream* sliceData);
  // cabac_zero_words after the last slice of a picture whose bins exceed what its VCL
  // bytes may carry: appended to nalUnitData when enabled, else only reported.
  static void insertPaddingBytes(const TComSlice* slice, const TComPic* pic, uint32_t binCount, uint32_t vclBytes,
                                 std::ostringstream& nalUnitData, bool enabled);
  // Claims the statistics-store entry of (sliceType, sliceQp), or finds it. Returns its
  // index when this call claimed it, else -1.
  static int reserveStatsEntry(int sliceType, int sliceQp, TComStats* stats);

  // The encoder's temporal ALF store (one encoder per process).
  TComAlfTemporalStore& getAlfTemporalStore() { return m_alfStore; }

protected:
  // Steps of one picture of encodePictureGroup.
  void xSetupReferenceStructure(TComSlice* slice, TComPic* pic, int gopEntry, int pocCurr, bool isField);
  void xSetupInterTools(TComSlice* slice, TComPic* pic, int gopEntry);
  void xDecideSlices(TComPic* pic, TComStats* stats);
  // headerBits receives the bits of the slice headers with their stored-context tables.
  void xWriteSlices(TComPic* pic, AccessUnitList& accessUnit, TComStats* stats, uint32_t& totalBits,
                    uint32_t& binCount, uint32_t& vclBytes, DecodingUnitTallies& duData, uint32_t& headerBits);
  // Rate control of a picture (TEncGOPRateCtrl.cpp): the picture's rate state, QP and
  // lambdas before its slices are decided; returns the bits first estimated for it.
  int xRateControlStartPicture(TComPic* pic, int gopEntry);
  // The model and budget updates once the picture is written; totalBits counts its
  // parameter sets and slice NAL units.
  void xRateControlFinishPicture(TComPic* pic, int estimatedBits, uint32_t headerBits, uint32_t totalBits);
  // The temporal switching-point NAL types of step 15.
  NalUnitType xChooseSwitchingPointType(const TComSlice* slice, int gopEntry, NalUnitType type) const;

  // The filter sequence on the reconstruction of a decided picture (slice 0's SPS decides
  // each filter), the parameter sets and picture SEI messages packed on the way.
  void xRunLoopFilters(TComPic* pic, AccessUnitList& accessUnit, int gopEntry, uint32_t& totalBits,
                       SEIMessages& leadingSeiMessages, SEIMessages& nestedSeiMessages);
  // The picture's clip record and g_ClipParam before its first slice is decided.
  void xDecideClipBounds(TComPic* pic, const TComSlice* slice);

public:
  // ---- picture-level filter decisions (TEncGOPNoiseSuppression.cpp, TEncGOPBackground.cpp,
  // TEncGOPDeblockingMetric.cpp, TEncGOPClip.cpp) ----

  // Noise suppression after SAO: filters a copy of the reconstruction, chooses among the
  // six candidates and replaces the chosen parts of the reconstruction.
  void decideNoiseSuppression(TComPic* pic, TComSlice* slice);
  // The choice of decideNoiseSuppression for the picture's reconstruction and its filtered
  // planes: candidate 0 (nothing), 1 (whole picture) or 2..5 (blocks of CTU size >> (c - 2)),
  // each priced with the slice writer's bins on rdCoder from slice's contexts and its luma
  // SSD against the original (in 8-bit units). The first lowest cost wins. Fills the
  // picture's TComPicSym fields and returns the candidate; the reconstruction is not touched.
  static int chooseNoiseSuppression(TComPic* pic, TComSlice* slice, const YuvPlaneBuffers& filtered,
                                    TEncEntropy* entropy, TEncSbac* rdCoder);
  // Luma SSDs between org and each of rec and filtered, per block of blockSize in raster
  // order (ceil divisions), each shifted right by 2 (bitDepth - 8).
  static void measureBlockDistortions(const Pel* org, int orgStride, const Pel* rec, int recStride, const Pel* filtered,
                                      int width, int height, int blockWidth, int blockHeight, int bitDepth,
                                      std::vector<uint64_t>& recSsd, std::vector<uint64_t>& filteredSsd);

  // Block-based background reference for the non-I picture pic (step of the reference
  // set-up): prepares the background picture at POC 1, refreshes it with the blocks chosen
  // at the previous picture and chooses the blocks of pic that refresh it next.
  void updateBackgroundPicture(TComPic* pic, TComSlice* slice);
  // QP of the refreshing CTUs: the configured qp lowered by up to 15 as more frames follow.
  static int backgroundQp(int qp, int framesToBeEncoded, int poc);
  // True when the 32x32 block at (x, y) of cur's original is textured and still against past's.
  static bool isStaticTexturedBlock(const TComPicYuv& cur, const TComPicYuv& past, int x, int y);
  // False when a refreshed neighbour of the 128x128 block at (x, y) of the background
  // reconstruction meets cur's original at a visible seam where the background itself is flat.
  static bool passesSeamTest(const TComPic& background, const TComPicYuv& curOrg, int x, int y);

  // Deblocking offsets of every slice from the blockiness of the luma reconstruction.
  void computeDeblockingMetric(TComPic* pic, uint32_t numSlices);
  // The blockiness average at the edges of transform blocks of trSize; false (no value)
  // when the picture holds fewer than two of them across or down.
  static bool measureBlockiness(const Pel* luma, int stride, int width, int height, int trSize, int bitDepth, int qp,
                                uint64_t& average);
  // A slice's deblocking settings from a measured average, or the PPS values.
  static void applyDeblockingMetric(TComSlice* slice, const TComPPS& pps, bool measured, uint64_t average);

  // Adaptive clipping: bounds quantised with ClipParam::cquantiz as the slice header codes
  // them, and the choice whether signalling them pays.
  static void quantizeClipBounds(ClipParam& out, const ClipParam& in);
  // The record to use: its enabled flag is clear when signalling does not pay.
  static ClipParam decideClipBoundSignalling(const ClipParam& orgRange, int nearY, int nearC, double lambdaY,
                                             double lambdaCb);
  // ---- end of the picture-level filter decisions ----

protected:
  TEncSlice* m_pcSliceEncoder = nullptr;
  TComPicList* m_pcListPic = nullptr;
  TEncEntropy* m_pcEntropyCoder = nullptr;
  TEncCavlc* m_pcCavlcCoder = nullptr;
  TEncSbac* m_pcSbacCoder = nullptr;
  TEncBinCABAC* m_pcBinCABAC = nullptr;
  TComLoopFilter* m_pcLoopFilter = nullptr;
  TEncCNNLoopFilter* m_pcCNNLoopFilter = nullptr;
  TEncSampleAdaptiveOffset* m_pcSAO = nullptr;
  TEncAdaptiveLoopFilter* m_pcALF = nullptr;  // set with ALF only
  TEncRateCtrl* m_pcRateCtrl = nullptr;

  int m_iLastRecoveryPicPOC = 0;
  bool m_bSeqFirst = true;           // parameter sets not yet written
  bool m_bRefreshPending = false;    // CRA refresh state of applyRefreshMarking
  NalUnitType m_associatedIRAPType = NAL_UNIT_CODED_SLICE_IDR_N_LP;
  int m_associatedIRAPPOC = 0;
  // NAL unit type of the last slice written; a leading picture before a trailing one
  // resets the CABAC table choice.
  NalUnitType m_lastSliceNalUnitType = NAL_UNIT_CODED_SLICE_IDR_N_LP;
  TComAlfTemporalStore m_alfStore;
  AlfPictureParams m_alfParams;      // the picture's ALF decision, allocated per call
  bool m_alfParamsAllocated = false;
  TComOutputBitstream* m_sliceDataWriter = nullptr;  // the redirect writer of one call
  std::vector<TComOutputBitstream> m_substreams;     // of the picture being written
  // ---- end of the GOP coding loop ----

public:
  // ---- quality reports and summaries (TEncGOPReport.cpp) ----
  // Per coded picture the coding loop calls reportGopQuality once the access unit is
  // complete except for its prefix SEI units, prints the digest text and "\n", then calls
  // printCodingProgress. The report line goes to standard output without a line end.

  // Reports the picture (reportPictureQuality with its reconstruction) and, in field
  // coding, the interlaced frame once both of its fields are coded. gopIndex is the GOP
  // entry coded; its "encoded" mark must already be set. encTimeSeconds is the
  // process-clock time spent on the picture.
  void reportGopQuality(bool isField, bool isTff, int gopIndex, TComPic* pic, const AccessUnitList& accessUnit,
                        TComPicList& pictures, double encTimeSeconds, InputColourSpaceConversion snrCsc,
                        bool printFrameMSE, bool printMSSSIM);
  // The report line of one picture: quality of rec against the picture's (true)
  // original, access-unit bits (SEI units excluded, start codes included), time and the
  // reference POCs; adds the picture to the accumulators and its bits to the rate
  // sequence.
  void reportPictureQuality(TComPic* pic, const TComPicYuv* rec, const AccessUnitList& accessUnit,
                            double encTimeSeconds, InputColourSpaceConversion snrCsc, bool printFrameMSE,
                            bool printMSSSIM);
  // The line of one interlaced frame from its two coded fields (first in display order
  // first) and their reconstructions; adds it to the interlaced accumulator.
  void reportInterlacedFrameQuality(TComPic* firstField, TComPic* secondField, const TComPicYuv* firstRec,
                                    const TComPicYuv* secondRec, InputColourSpaceConversion snrCsc,
                                    bool printFrameMSE, bool printMSSSIM);
  // Multi-scale SSIM of a reconstructed plane against its original (strides in
  // samples). Planes smaller than the 11x11 window give 0.
  static double computeMsSsim(const Pel* org, int orgStride, const Pel* rec, int recStride, int width, int height,
                              int bitDepth);
  // Bits of an access unit as written in Annex-B form, SEI NAL units left out: each
  // other unit's escaped bytes plus a 4-byte start code when it is the first unit of
  // the access unit or a parameter set, else 3. With verboseness above 0 every unit's
  // type and size is printed.
  static unsigned accessUnitBits(const AccessUnitList& accessUnit, unsigned verboseness);
  // Rate variation measure of the reported access-unit bits: 0 unless GOPSize is 1,
  // IntraPeriod is not 1 and more than 8 frames are to be encoded; 0 when fewer than 9
  // access units were reported.
  double computeRateVariation() const;
  // One progress line on standard error, "Coded picture %d of %d (%.3f sec.)": pictures
  // coded so far in the run, pictures to code (FramesToBeEncoded, which counts fields in
  // field coding) and the process-clock seconds since the program started. Standard
  // output keeps the report format.
  void printCodingProgress(int numCoded) const;

  // End-of-sequence summaries on standard output and the summary files. Ends the
  // program when a summary file cannot be written.
  void printSequenceSummary(int numCoded, bool isField, bool mseBasedSequencePSNR, bool printSequenceMSE,
                            bool printMSSSIM, bool trueBitdepthPSNR, const int bitDepths[MAX_NUM_CHANNEL_TYPE]);
  // The precise-metrics log named by the option "PreciseLog" (replaced). Ends the
  // program when it cannot be written.
  void writePreciseSummary(const std::string& fileName, bool isField, bool trueBitdepthPSNR,
                           const int bitDepths[MAX_NUM_CHANNEL_TYPE]);

  const TEncAnalyze& getAnalyzeAll() const { return m_gcAnalyzeAll; }
  const TEncAnalyze& getAnalyzeExcludingFirst() const { return m_gcAnalyzeExcludingFirst; }
  const TEncAnalyze& getAnalyzeI() const { return m_gcAnalyzeI; }
  const TEncAnalyze& getAnalyzeP() const { return m_gcAnalyzeP; }
  const TEncAnalyze& getAnalyzeB() const { return m_gcAnalyzeB; }
  const TEncAnalyze& getAnalyzeWeighted() const { return m_gcAnalyzeWPSNR; }
  const TEncAnalyze& getAnalyzeInterlaced() const { return m_gcAnalyzeAllField; }
  // Bits of every reported access unit in coding order.
  const std::vector<int>& getAccessUnitBits() const { return m_accessUnitBits; }

protected:
  TEncAnalyze m_gcAnalyzeAll;              // all pictures
  TEncAnalyze m_gcAnalyzeExcludingFirst;   // pictures with POC > 0
  TEncAnalyze m_gcAnalyzeI;                // by the type of slice 0
  TEncAnalyze m_gcAnalyzeP;
  TEncAnalyze m_gcAnalyzeB;
  TEncAnalyze m_gcAnalyzeWPSNR;            // luma-weighted PSNR and MSE (LumaLevelToDeltaQPMode > 0)
  TEncAnalyze m_gcAnalyzeAllField;         // interlaced frames of field coding
  std::vector<int> m_accessUnitBits;       // bits of each reported access unit
  // ---- end of quality reports and summaries ----

protected:
  TEncTop* m_encTop = nullptr;
  ReferenceStructureHook m_referenceStructureHook;
  uint8_t m_longtermTestPictureHasBeenCoded = 0;
  uint8_t m_longtermTestPictureHasBeenCoded2 = 0;
};
