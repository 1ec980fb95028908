#pragma once
// The decoder library's top object. The application hands it one NAL unit at a time:
// parameter sets are parsed and stored, prefix SEI units wait until their picture is
// known, suffix SEI units go to the current picture, and slices start or continue a
// picture. A slice that starts a new picture is handed back undecoded (decode returns
// true): the application finishes the current picture and passes the same unit again.
// The object owns every decoding object and every picture buffer, and keeps the
// background reference picture.
//
// Sources: TDecTop.cpp (dispatch, SEI queue, slices, activation), TDecTopPictures.cpp
// (picture buffers, concealment, finishing), TDecTopBackground.cpp (background picture),
// TDecTopParsers.cpp (the header and SEI parsers behind the parse operations).
//
// Bitstream conditions that cannot be decoded are refused: a message names the NAL unit
// and the condition, the rest of the unit is dropped, decoding goes on, and the refusal
// is counted (the program then ends with exit code 1). Conditions after which decoding
// cannot go on (among them slice data that stops at a fault, which leaves its picture
// damaged) make decode and finishPicture throw VexFatalError with the message; the
// object is then only fit to be destroyed.

#include <cstdint>
#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "TDecGop.h"
#include "TLibCommon/InputNALUnit.h"
#include "TLibCommon/ParameterSetManager.h"
#include "TLibCommon/SEI.h"
#include "TLibCommon/TComAdaptiveLoopFilter.h"
#include "TLibCommon/TComCNNLoopFilter.h"
#include "TLibCommon/TComConvNet.h"
#include "TLibCommon/TComLoopFilter.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComSampleAdaptiveOffset.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTrQuant.h"
#include "SEIread.h"
#include "TDecBinCoderCABAC.h"
#include "TDecCavlc.h"
#include "TDecCu.h"
#include "TDecEntropy.h"
#include "TDecSbac.h"
#include "TDecSlice.h"

class TComStats;

class TDecTop
{
public:
  // The random-access POC before any random access point was seen.
  static constexpr int RANDOM_ACCESS_POC_NONE = 2147483647;
  // The random-access POC after an IDR picture: every later POC is above it.
  static constexpr int RANDOM_ACCESS_POC_IDR = -2147483647;

  TDecTop();
  virtual ~TDecTop();
  TDecTop(const TDecTop&) = delete;
  TDecTop& operator=(const TDecTop&) = delete;

  void createSlicePilot();
  // Global tables, mismatch count, and the wiring of the decoding objects.
  void init();
  // Handles one NAL unit; skipFrames counts down the slices still to drop. True when the
  // unit is the first slice of a new picture and was not decoded.
  virtual bool decode(InputNALUnit& nalu, int& skipFrames, TComStats* stats);
  // Filters the current picture and hands back its POC and the picture list (sorted by
  // POC); nothing happens without a current picture.
  virtual void finishPicture(int& poc, TComPicList*& picList);
  // The picture whose slices are being decoded (not yet finished), or null.
  TComPic* getPictureInProgress() const;
  // Clears the output mark of every picture other than the one whose
  // NoOutputOfPriorPicsFlag applies, when that flag is pending.
  void clearOutputMarks(TComPicList* picList);
  // Destroys every picture and the background picture, the filters' working data and
  // the global tables.
  void deletePictureBuffers();
  void destroy();

  // ---- settings of the application ----
  void setCnnSettings(const std::string& dlFramework, const std::string& caffeModelPrefix,
                      const std::string& workingMode, int gpuId);
  // Stream of the decoded-SEI text; null means no text.
  void setDecodedSeiTextStream(std::ostream* stream) { m_seiTextStream = stream; }
  void setDecodedPictureHashSEIEnabled(int enabled) { m_gop->setDecodedPictureHashSEIEnabled(enabled); }
  int getHashMismatchCount() const { return m_gop->getHashMismatchCount(); }
  // Slices stopped by a stream fault in their CTU data.
  int getSliceErrorCount() const { return m_gop->getSliceErrorCount(); }
  // NAL units, parameter sets and slices refused so far.
  int getRefusedUnitCount() const { return m_refusedUnitCount; }

  // ---- state the application reads and writes ----
  bool getAwaitingFirstSliceOfPicture() const { return m_awaitingFirstSliceOfPicture; }
  void setAwaitingFirstSliceOfPicture(bool b) { m_awaitingFirstSliceOfPicture = b; }
  bool getAwaitingFirstSliceOfSequence() const { return m_awaitingFirstSliceOfSequence; }
  void setAwaitingFirstSliceOfSequence(bool b) { m_awaitingFirstSliceOfSequence = b; }
  bool getApplyNoOutputOfPriorPics() const { return m_applyNoOutputOfPriorPics; }
  void setApplyNoOutputOfPriorPics(bool b) { m_applyNoOutputOfPriorPics = b; }
  TComPicList& getPictureList() { return m_pictureList; }
  TComPic* getBackgroundPicture() const { return m_backgroundPic; }

protected:
  // Picture-level decoding goes to gop (not owned) instead of the own GOP decoder.
  void useGopDecoder(TDecGop* gop) { m_gop = gop; }
  const TComTrQuant& getTrQuant() const { return m_trQuant; }

  // ---- parsers (TDecTopParsers.cpp); false: the unit was refused (refuse) ----
  virtual bool parseVps(InputNALUnit& nalu, TComVPS& vps);
  virtual bool parseSps(InputNALUnit& nalu, TComSPS& sps);
  virtual bool parsePps(InputNALUnit& nalu, TComPPS& pps);
  // The slice segment header into slice, then the stored-context table.
  virtual bool parseSliceHeader(InputNALUnit& nalu, TComSlice& slice, TComStats* stats);
  // The SEI messages of a prefix or suffix SEI unit, appended to messages.
  virtual bool parseSeiMessages(InputNALUnit& nalu, SEIMessages& messages, const TComSPS* sps);
  // activatePPS of the parameter-set manager.
  virtual bool activatePps(int ppsId, bool isIrap);
  // After a header-parser call: false, with the unit refused, when the parser refused it.
  bool acceptHeaderParse(InputNALUnit& nalu);
  // The SPS of the last activation, or null.
  const TComSPS* getActiveSps();
  // Checks the references of a picture that follows an IRAP picture and records each
  // IRAP picture's POC and type.
  void checkCraReferences(TComSlice& slice);
  // Counts a refused unit and prints "Error: NAL unit of type t refused: <reason>".
  void refuse(const InputNALUnit& nalu, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
  bool decodeSlice(InputNALUnit& nalu, int& skipFrames, TComStats* stats);
  void decodeVps(InputNALUnit& nalu);
  void decodeSps(InputNALUnit& nalu);
  void decodePps(InputNALUnit& nalu);
  void decodeSuffixSei(InputNALUnit& nalu);
  void queuePrefixSei(const InputNALUnit& nalu);
  void parsePendingPrefixSei();
  void discardPendingPrefixSei();
  void updateLastTid0Poc(const TComSlice& slice);
  void applyRandomAccessFlags(TComSlice& pilot);
  bool skipsUntilRandomAccessPoint(TComSlice& pilot, int& skipFrames);
  bool skipsLeadingPictureOfBla(const TComSlice& pilot) const;
  // Steps of an independent slice segment after its picture is known.
  void buildReferenceLists(TComSlice& slice);
  void setupDequantisation(const TComSlice& slice);
  // The picture-size working data of deblocking, SAO, ALF and (when the SPS enables it)
  // the CNN loop filter, made again only when the geometry of the active parameter sets
  // changes.
  void createPictureFilters(const TComSPS& sps, const TComPPS& pps);
  void destroyPictureFilters();
  // Activation at the first slice of a picture, or the checks of a later slice; false
  // refuses the slice.
  bool activateParameterSets(const InputNALUnit& nalu);
  bool activateFirstSlice(const InputNALUnit& nalu);
  bool attachLaterSlice(const InputNALUnit& nalu);

  // ---- pictures (TDecTopPictures.cpp) ----
  // A picture buffer for a picture of the given parameter sets, or null when the picture
  // list may not grow any further.
  TComPic* getNewPictureBuffer(const TComSPS& sps, const TComPPS& pps, uint32_t temporalLayer);
  // Conceals a missing reference picture; false when no buffer could be had.
  bool insertLostPicture(int lostPoc);
  bool isInPictureList(const TComPic* pic) const;

  // ---- background reference picture (TDecTopBackground.cpp) ----
  void updateBackgroundPicture(TComSPS& sps, const TComPPS& pps);
  void createBackgroundPicture(TComSPS& sps, const TComPPS& pps);
  void refreshBackgroundPicture(int poc);

  int32_t m_dpbSize = 0;
  NalUnitType m_lastIrapNalType = NAL_UNIT_INVALID;
  int32_t m_lastIrapPoc = 0;
  int32_t m_randomAccessPoc = RANDOM_ACCESS_POC_NONE;
  TComConvNet m_barcUpsamplingNet;
  TComConvNet m_barcDownscalingNet;
  TComPicList m_pictureList;
  ParameterSetManager m_parameterSets;
  TComSlice* m_slicePilot = nullptr;
  SEIMessages m_pendingSeiMessages;
  TComPrediction m_prediction;
  TComTrQuant m_trQuant;
  TDecGop m_gopDecoder;
  TDecSlice m_sliceDecoder;
  TDecCu m_cuDecoder;
  TDecEntropy m_entropyDecoder;
  TDecCavlc m_cavlcDecoder;
  TDecSbac m_sbacDecoder;
  TDecBinCABAC m_binCabac;
  SEIReader m_seiReader;
  TComLoopFilter m_loopFilter;
  TComSampleAdaptiveOffset m_sao;
  TComPic* m_pcPic = nullptr;
  uint32_t m_uiSliceIdx = 0;
  int32_t m_prevSlicePoc = RANDOM_ACCESS_POC_NONE;
  int32_t m_lastTid0Poc = 0;
  bool m_awaitingFirstSliceOfPicture = true;
  bool m_awaitingFirstSliceOfSequence = true;
  bool m_lastSliceSkipped = false;
  int32_t m_lastSkippedPoc = 0;
  TComPic* m_backgroundPic = nullptr;
  bool m_awaitingFirstSliceOfBitstream = true;
  int32_t m_noOutputOfPriorPicsPoc = -1;
  bool m_applyNoOutputOfPriorPics = false;
  bool m_craNoRaslOutput = false;
  std::ostream* m_seiTextStream = nullptr;
  bool m_randomAccessWarningPrinted = false;
  std::list<InputNALUnit*> m_pendingPrefixSeiNalus;
  std::string m_dlFramework;
  std::string m_caffeModelPrefix;
  std::string m_workingMode;
  int32_t m_gpuId = 0;
  TComAdaptiveLoopFilter m_alf;
  // Its networks stay loaded for the whole run; its work picture follows the geometry.
  TComCNNLoopFilter m_cnnLoopFilter;

  // What the deblocking and SAO working data were last made for.
  struct FilterGeometry
  {
    int width = 0, height = 0;
    ChromaFormat chromaFormat = CHROMA_400;
    uint32_t ctuSize = 0, maxDepth = 0;
    int lumaBitDepth = 0, chromaBitDepth = 0;
    uint32_t saoScaleLuma = 0, saoScaleChroma = 0;
    bool operator==(const FilterGeometry& o) const
    {
      return width == o.width && height == o.height && chromaFormat == o.chromaFormat && ctuSize == o.ctuSize &&
             maxDepth == o.maxDepth && lumaBitDepth == o.lumaBitDepth && chromaBitDepth == o.chromaBitDepth &&
             saoScaleLuma == o.saoScaleLuma && saoScaleChroma == o.saoScaleChroma;
    }
  };
  FilterGeometry m_filterGeometry;
  bool m_filtersCreated = false;
  FilterGeometry m_cnnLoopFilterGeometry;
  bool m_cnnLoopFilterCreated = false;
  TDecGop* m_gop = &m_gopDecoder;  // the GOP decoder in use
  int m_refusedUnitCount = 0;
  // Per CTU of the current picture in tile-scan order: decoded by one of its slices.
  std::vector<bool> m_ctuDecoded;
  bool m_globalTablesBuilt = false;
};
