/*
 * Takes one NAL unit per call and turns it into stored parameter sets, SEI messages or decoded
 * CTUs of the current picture. A slice header is parsed into a spare slice record, the pilot; once
 * the slice has passed the skip tests and the reference check, activation swaps that record into
 * the picture and the slice data is decoded. Prefix SEI units wait in a queue until a slice has
 * activated the SPS they are parsed with. State kept between calls decides whether a slice opens a
 * picture or continues one. init and createSlicePilot have to run before the first slice.
 */
#include "TDecTop.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AUDReader.h"
#include "FDReader.h"
#include "TLibCommon/TComRom.h"

namespace
{
bool isRaslType(NalUnitType type)
{
  return type == NAL_UNIT_CODED_SLICE_RASL_N || type == NAL_UNIT_CODED_SLICE_RASL_R;
}

bool isBlaType(NalUnitType type)
{
  // A range test: it relies on the BLA types being consecutive in the enumeration, with BLA_W_RADL
  // between the two ends.
  return type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_CODED_SLICE_BLA_N_LP;
}

// A new parameter set, stored (and owned by the store) only when it parses.
template <class ParameterSet, class Parse, class Store> void decodeParameterSet(Parse&& parse, Store&& store)
{
  ParameterSet* ps = new ParameterSet;
  // A set that does not parse leaves the store as it was, so an earlier set with the same id stays
  // in use.
  if (!parse(*ps))
  {
    delete ps;
    return;
  }
  store(ps);
}

// Odd types up to 15, and the IRAP types.
bool isReferenceType(NalUnitType type)
{
  // TRAIL_R (1) passes as an odd type and TRAIL_N (0) does not; CRA (21) lies above 15 and passes
  // only through isIRAP.
  return (type <= NAL_UNIT_RESERVED_VCL_R15 && (type & 1) != 0) || TComSlice::isIRAP(type);
}
}  // namespace

TDecTop::TDecTop()
{
}

TDecTop::~TDecTop()
{
  // Units still queued here were copied by queuePrefixSei and never reached a slice, so the queue
  // is their last owner.
  for (InputNALUnit* nalu : m_pendingPrefixSeiNalus)
  {
    delete nalu;
  }
  m_pendingPrefixSeiNalus.clear();
  clearSeiMessageList(m_pendingSeiMessages);
  delete m_slicePilot;
  m_slicePilot = nullptr;
  destroyPictureFilters();
}

// Gives decodeSlice the record it parses into. decodeSlice dereferences the pilot without a null
// test, so this has to run before the first slice and again after destroy, which deletes the
// pilot.
void TDecTop::createSlicePilot()
{
  delete m_slicePilot;
  m_slicePilot = new TComSlice;
  m_uiSliceIdx = 0;
}

// Only links the tools to each other. Whatever depends on the picture size or format is created in
// activateFirstSlice, when the SPS is known.
void TDecTop::init()
{
  initGlobalTables();
  m_globalTablesBuilt = true;
  m_gopDecoder.init(&m_entropyDecoder, &m_sbacDecoder, &m_binCabac, &m_cavlcDecoder, &m_sliceDecoder, &m_loopFilter,
                    &m_alf, &m_sao, &m_cnnLoopFilter);
  m_sliceDecoder.init(&m_entropyDecoder, &m_cuDecoder);
  m_entropyDecoder.setPrediction(&m_prediction);
  m_trQuant.setDequantTablesOnly(true);
}

// Only stores the values; decodeSps copies them into each SPS it stores. A call therefore affects
// the SPSs that arrive after it, not those already in the store.
void TDecTop::setCnnSettings(const std::string& dlFramework, const std::string& caffeModelPrefix,
                             const std::string& workingMode, int gpuId)
{
  m_dlFramework = dlFramework;
  m_caffeModelPrefix = caffeModelPrefix;
  m_workingMode = workingMode;
  m_gpuId = gpuId;
}

void TDecTop::createPictureFilters(const TComSPS& sps, const TComPPS& pps)
{
  // Serves as the key for reusing the filters: it is compared with the geometry they were last
  // created for.
  FilterGeometry geometry;
  geometry.width = int(sps.getPicWidthInLumaSamples());
  geometry.height = int(sps.getPicHeightInLumaSamples());
  geometry.chromaFormat = sps.getChromaFormatIdc();
  geometry.ctuSize = sps.getCTUSize();
  geometry.maxDepth = sps.getMaxTotalCUDepth();
  geometry.lumaBitDepth = sps.getBitDepth(CHANNEL_TYPE_LUMA);
  geometry.chromaBitDepth = sps.getBitDepth(CHANNEL_TYPE_CHROMA);
  // The SAO scales come from the PPS, not the SPS. They belong to the key because SAO is created
  // with them, and two PPSs that share an SPS may differ in them.
  geometry.saoScaleLuma = pps.getLog2SaoOffsetScale(CHANNEL_TYPE_LUMA);
  geometry.saoScaleChroma = pps.getLog2SaoOffsetScale(CHANNEL_TYPE_CHROMA);
  if (sps.getUseALF())
  {
    // Keeps its working data itself when nothing changed. A 4:0:0 stream codes no chroma
    // bit depth; the filter has no chroma plane then and runs at the luma depth.
    const int alfChromaBitDepth =
      geometry.chromaFormat == CHROMA_400 ? geometry.lumaBitDepth : geometry.chromaBitDepth;
    m_alf.create(geometry.width, geometry.height, geometry.chromaFormat, int(geometry.ctuSize), int(geometry.ctuSize),
                 int(geometry.maxDepth), geometry.lumaBitDepth, alfChromaBitDepth);
  }
  // Its blocks are the CTUs. Made again only for a new geometry, so that the work
  // picture is not allocated anew for every picture.
  if (sps.getUseCNNLoopFilter() && !(m_cnnLoopFilterCreated && geometry == m_cnnLoopFilterGeometry))
  {
    m_cnnLoopFilter.create(geometry.width, geometry.height, geometry.chromaFormat, int(geometry.ctuSize),
                           int(geometry.ctuSize), geometry.maxDepth);
    m_cnnLoopFilterGeometry = geometry;
    m_cnnLoopFilterCreated = true;
  }
  // Covers SAO and the deblocking filter only; ALF and the CNN filter were dealt with above, each
  // under its own condition.
  if (m_filtersCreated && geometry == m_filterGeometry)
  {
    return;
  }
  m_sao.create(geometry.width, geometry.height, geometry.chromaFormat, geometry.ctuSize, geometry.ctuSize,
               geometry.maxDepth, geometry.saoScaleLuma, geometry.saoScaleChroma);
  m_loopFilter.create(geometry.maxDepth);
  m_filterGeometry = geometry;
  m_filtersCreated = true;
}

void TDecTop::destroyPictureFilters()
{
  m_alf.destroy();
  m_sao.destroy();
  m_loopFilter.destroy();
  // Makes the next createPictureFilters build SAO and the deblocking filter again, even for an
  // unchanged geometry.
  m_filtersCreated = false;
}

void TDecTop::destroy()
{
  m_gopDecoder.destroy();
  delete m_slicePilot;
  m_slicePilot = nullptr;
}

// Reports a unit that is dropped while decoding goes on with the next one, in contrast to
// vexFatal, which is used where the picture cannot be continued. The arguments follow the printf
// rules, and each call raises the refused count by one.
void TDecTop::refuse(const InputNALUnit& nalu, const char* format, ...)
{
  std::printf("Error: NAL unit of type %d refused: ", int(nalu.m_nalUnitType));
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  m_refusedUnitCount++;
}

// ---------------------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------------------

bool TDecTop::decode(InputNALUnit& nalu, int& skipFrames, TComStats* stats)
{
  // Lives until decode returns, so it covers every parsing and slice step below.
  const FatalErrorScope fatalErrorsThrow;
  if (nalu.m_nuhLayerId != 0)
  {
    std::fprintf(stderr, "Warning: found NAL unit with nuh_layer_id equal to %d. Ignoring.\n", int(nalu.m_nuhLayerId));
    return false;
  }

  const NalUnitType type = nalu.m_nalUnitType;
  // Only the slice types can make decode return true; every other unit is finished within this
  // call.
  switch (type)
  {
  case NAL_UNIT_CODED_SLICE_TRAIL_N:
  case NAL_UNIT_CODED_SLICE_TRAIL_R:
  case NAL_UNIT_CODED_SLICE_TSA_N:
  case NAL_UNIT_CODED_SLICE_TSA_R:
  case NAL_UNIT_CODED_SLICE_STSA_N:
  case NAL_UNIT_CODED_SLICE_STSA_R:
  case NAL_UNIT_CODED_SLICE_RADL_N:
  case NAL_UNIT_CODED_SLICE_RADL_R:
  case NAL_UNIT_CODED_SLICE_RASL_N:
  case NAL_UNIT_CODED_SLICE_RASL_R:
  case NAL_UNIT_CODED_SLICE_BLA_W_LP:
  case NAL_UNIT_CODED_SLICE_BLA_W_RADL:
  case NAL_UNIT_CODED_SLICE_BLA_N_LP:
  case NAL_UNIT_CODED_SLICE_IDR_W_RADL:
  case NAL_UNIT_CODED_SLICE_IDR_N_LP:
  case NAL_UNIT_CODED_SLICE_CRA:
    return decodeSlice(nalu, skipFrames, stats);
  case NAL_UNIT_VPS:
    decodeVps(nalu);
    return false;
  case NAL_UNIT_SPS:
    decodeSps(nalu);
    return false;
  case NAL_UNIT_PPS:
    decodePps(nalu);
    return false;
  case NAL_UNIT_ACCESS_UNIT_DELIMITER:
  {
    AUDReader reader;
    uint32_t picType = 0;
    reader.readAccessUnitDelimiter(&nalu.m_Bitstream, picType);
    std::printf("Note: found NAL_UNIT_ACCESS_UNIT_DELIMITER\n");
    return false;
  }
  // Forgets the random-access state, so the next slice has to be a CRA, BLA or IDR slice again or
  // it is skipped. With the IRAP type invalid, the test for leading pictures of a BLA no longer
  // matches either.
  case NAL_UNIT_EOS:
    m_lastIrapNalType = NAL_UNIT_INVALID;
    m_lastIrapPoc = 0;
    m_randomAccessPoc = RANDOM_ACCESS_POC_NONE;
    m_prevSlicePoc = RANDOM_ACCESS_POC_NONE;
    m_lastSliceSkipped = false;
    m_lastSkippedPoc = 0;
    return false;
  case NAL_UNIT_EOB:
    return false;
  case NAL_UNIT_FILLER_DATA:
  {
    FDReader reader;
    uint32_t size = 0;
    reader.readFillerData(&nalu.m_Bitstream, size);
    std::printf("Note: found NAL_UNIT_FILLER_DATA with %u bytes payload.\n", size);
    return false;
  }
  case NAL_UNIT_PREFIX_SEI:
    queuePrefixSei(nalu);
    return false;
  case NAL_UNIT_SUFFIX_SEI:
    decodeSuffixSei(nalu);
    return false;
  default:
    break;
  }

  // The ranges are tested in ascending order: type 22 is a reserved VCL type, 41 a reserved
  // non-VCL type and 48 an unspecified one.
  if (type <= NAL_UNIT_RESERVED_VCL31)
  {
    std::printf("Note: found reserved VCL NAL unit.\n");
    // Prefix SEI belongs to the VCL unit that follows it. That unit is not decoded, so its
    // messages must not pass to the next picture.
    discardPendingPrefixSei();
  }
  else if (type <= NAL_UNIT_RESERVED_NVCL47)
  {
    std::printf("Note: found reserved NAL unit.\n");
  }
  else
  {
    std::printf("Note: found unspecified NAL unit.\n");
  }
  return false;
}

void TDecTop::decodeVps(InputNALUnit& nalu)
{
  decodeParameterSet<TComVPS>([&](TComVPS& vps) { return parseVps(nalu, vps); },
                              [&](TComVPS* vps) { m_parameterSets.storeVPS(vps, nalu.m_Bitstream.getFifo()); });
}

void TDecTop::decodeSps(InputNALUnit& nalu)
{
  decodeParameterSet<TComSPS>([&](TComSPS& sps) { return parseSps(nalu, sps); },
                              [&](TComSPS* sps) {
                                // A re-sent SPS keeps the background picture of its predecessor.
                                if (sps->getUseBBR())
                                {
                                  sps->setPicBg(m_backgroundPic);
                                }
                                m_parameterSets.storeSPS(sps, nalu.m_Bitstream.getFifo());
                                // The network settings are not coded: every SPS carries the
                                // decoder's own.
                                sps->setDLframework(m_dlFramework);
                                sps->setCaffeModelPrefix(m_caffeModelPrefix);
                                sps->setWorkingMode(m_workingMode);
                                sps->setGpuId(m_gpuId);
                              });
}

void TDecTop::decodePps(InputNALUnit& nalu)
{
  decodeParameterSet<TComPPS>([&](TComPPS& pps) { return parsePps(nalu, pps); },
                              [&](TComPPS* pps) { m_parameterSets.storePPS(pps, nalu.m_Bitstream.getFifo()); });
}

void TDecTop::decodeSuffixSei(InputNALUnit& nalu)
{
  // A flush by the application may have deleted the current picture.
  if (m_pcPic != nullptr && isInPictureList(m_pcPic))
  {
    parseSeiMessages(nalu, m_pcPic->getSEIs(), getActiveSps());
  }
  else
  {
    std::printf("Note: received suffix SEI but no picture currently active.\n");
  }
}

// ---------------------------------------------------------------------------------------
// Prefix SEI queue
// ---------------------------------------------------------------------------------------

void TDecTop::queuePrefixSei(const InputNALUnit& nalu)
{
  // A copy, because the unit is parsed in a later call. The queue owns it until it is parsed,
  // discarded or deleted by the destructor.
  m_pendingPrefixSeiNalus.push_back(new InputNALUnit(nalu));
}

// Parses the queued units in order of arrival and collects their messages in m_pendingSeiMessages.
// It must run after activation, since the parser is given the active SPS; both activation paths
// call it.
void TDecTop::parsePendingPrefixSei()
{
  while (!m_pendingPrefixSeiNalus.empty())
  {
    // Owned here, so that a parse that throws does not lose it.
    const std::unique_ptr<InputNALUnit> nalu(m_pendingPrefixSeiNalus.front());
    m_pendingPrefixSeiNalus.pop_front();
    parseSeiMessages(*nalu, m_pendingSeiMessages, getActiveSps());
  }
}

void TDecTop::discardPendingPrefixSei()
{
  while (!m_pendingPrefixSeiNalus.empty())
  {
    std::printf("Discarding Prefix SEI associated with unknown VCL NAL unit.\n");
    delete m_pendingPrefixSeiNalus.front();
    m_pendingPrefixSeiNalus.pop_front();
  }
}

// ---------------------------------------------------------------------------------------
// Slices
// ---------------------------------------------------------------------------------------

void TDecTop::updateLastTid0Poc(const TComSlice& slice)
{
  const NalUnitType type = slice.getNalUnitType();
  // RADL_R and RASL_R are odd types and would pass isReferenceType, hence the two explicit
  // exclusions.
  if (slice.getTLayer() == 0 && isReferenceType(type) && type != NAL_UNIT_CODED_SLICE_RADL_R &&
      type != NAL_UNIT_CODED_SLICE_RASL_R)
  {
    m_lastTid0Poc = slice.getPOC();
  }
}

// Settles which pictures are output around an IRAP picture. It runs before the skip tests, so a
// skipped slice updates these flags too, and decodeSlice needs m_craNoRaslOutput directly
// afterwards.
void TDecTop::applyRandomAccessFlags(TComSlice& pilot)
{
  const NalUnitType type = pilot.getNalUnitType();
  if (TComSlice::isCodedIRAP(type))
  {
    const bool isCra = type == NAL_UNIT_CODED_SLICE_CRA;
    // Set for every CRA: the pilot is a recycled slice record, so a flag left over from
    // an earlier IRAP picture would otherwise drop the output of every picture before
    // a CRA in mid-sequence and the RASL pictures after it.
    pilot.setNoRaslOutputFlag(!isCra || m_awaitingFirstSliceOfSequence || pilot.getHandleCraAsBlaFlag());
    // With NoRaslOutputFlag set, a CRA always suppresses the output of prior pictures, while IDR
    // and BLA keep the value already in the pilot. At the start of the bitstream there are no
    // prior pictures, so the flag is cleared.
    if (!m_awaitingFirstSliceOfBitstream && pilot.getNoRaslOutputFlag())
    {
      if (isCra)
      {
        pilot.setNoOutputPriorPicsFlag(true);
      }
    }
    else
    {
      pilot.setNoOutputPriorPicsFlag(false);
    }
    if (isCra)
    {
      // Kept between calls: the RASL pictures that follow arrive as slices of their own and test
      // it below.
      m_craNoRaslOutput = pilot.getNoRaslOutputFlag();
    }
  }
  if (TComSlice::isCodedIRAP(type) && pilot.getNoOutputPriorPicsFlag())
  {
    m_noOutputOfPriorPicsPoc = pilot.getPOC();
    m_applyNoOutputOfPriorPics = true;
  }
  else
  {
    m_applyNoOutputOfPriorPics = false;
  }
  // RASL pictures may refer to pictures before the CRA. When decoding starts at that CRA those
  // references do not exist, so the pictures are not shown.
  if (isRaslType(type) && m_craNoRaslOutput)
  {
    pilot.setPicOutputFlag(false);
  }
}

// Decides whether a slice is dropped because decoding has not reached a usable starting point, and
// records that point when it finds it. For example, after a start at a CRA with POC 32, a RASL
// picture with POC 30 is skipped, but a RADL picture with POC 30 is decoded.
bool TDecTop::skipsUntilRandomAccessPoint(TComSlice& pilot, int& skipFrames)
{
  if (skipFrames != 0)
  {
    // Goes down by one for each slice segment that gets here, not for each picture. The search for
    // a random access point starts only after it has reached 0.
    skipFrames--;
    return true;
  }
  const NalUnitType type = pilot.getNalUnitType();
  if (m_randomAccessPoc == RANDOM_ACCESS_POC_NONE)
  {
    if (type == NAL_UNIT_CODED_SLICE_CRA || isBlaType(type))
    {
      m_randomAccessPoc = pilot.getPOC();
    }
    else if (type == NAL_UNIT_CODED_SLICE_IDR_W_RADL || type == NAL_UNIT_CODED_SLICE_IDR_N_LP)
    {
      // An IDR stores a constant instead of its own POC; later RASL slices are compared with that
      // constant.
      m_randomAccessPoc = RANDOM_ACCESS_POC_IDR;
    }
    else
    {
      if (!m_randomAccessWarningPrinted)
      {
        std::printf("\nWarning: this is not a valid random access point and the data is discarded until the first "
                    "CRA picture");
        m_randomAccessWarningPrinted = true;
      }
      return true;
    }
    return false;
  }
  return isRaslType(type) && pilot.getPOC() < m_randomAccessPoc;
}

// RASL pictures of a BLA may refer to pictures from before the splice. With a BLA at POC 16, a
// RASL picture with POC 14 is dropped and a RADL picture with POC 14 is kept.
bool TDecTop::skipsLeadingPictureOfBla(const TComSlice& pilot) const
{
  return isBlaType(m_lastIrapNalType) && pilot.getPOC() < m_lastIrapPoc && isRaslType(pilot.getNalUnitType());
}

// Returns true only when the slice opens a new picture while another is still in progress; the
// slice itself is then not decoded in this call. False covers all other outcomes: decoded, skipped
// or refused. The order matters: parse, skip tests, new-picture test, concealment, activation,
// slice data.
bool TDecTop::decodeSlice(InputNALUnit& nalu, int& skipFrames, TComStats* stats)
{
  TComSlice& pilot = *m_slicePilot;
  pilot.reset();
  // A flush by the application may have deleted the current picture.
  if (!m_awaitingFirstSliceOfPicture && !isInPictureList(m_pcPic))
  {
    m_awaitingFirstSliceOfPicture = true;
  }
  if (m_awaitingFirstSliceOfPicture)
  {
    m_uiSliceIdx = 0;
  }
  else
  {
    // A dependent slice segment codes only part of the header and takes the rest from the segment
    // before it, so the pilot starts as a copy of that one.
    pilot.copyFrom(m_pcPic->getSlice(m_uiSliceIdx - 1));
  }
  const NalUnitType type = nalu.m_nalUnitType;
  // These values belong to the new unit and must be set after copyFrom, which would otherwise
  // overwrite them with those of the previous segment.
  pilot.setSliceIdx(m_uiSliceIdx);
  pilot.setNalUnitType(type);
  pilot.setTemporalLayerNonReferenceFlag(type == NAL_UNIT_CODED_SLICE_TRAIL_N || type == NAL_UNIT_CODED_SLICE_TSA_N ||
                                         type == NAL_UNIT_CODED_SLICE_STSA_N || type == NAL_UNIT_CODED_SLICE_RADL_N ||
                                         type == NAL_UNIT_CODED_SLICE_RASL_N);
  pilot.setReferenced(true);
  pilot.setTLayer(uint32_t(nalu.m_temporalId));

  if (!parseSliceHeader(nalu, pilot, stats))
  {
    return false;
  }
  const TComPPS* pps = m_parameterSets.getPPS(pilot.getPPSId());
  const TComSPS* sps = pps != nullptr ? m_parameterSets.getSPS(pps->getSPSId()) : nullptr;
  if (sps == nullptr)
  {
    refuse(nalu, "the slice refers to a missing parameter set");
    return false;
  }
  // Until activation the pilot works with the stored sets.
  pilot.setSPS(sps);
  pilot.setPPS(pps);
  const bool independent = !pilot.getDependentSliceSegmentFlag();
  // A dependent segment codes no POC. If its slice was skipped, the record copied above is not
  // from that slice, so the remembered POC is used and the skip tests judge the segment by the
  // right picture.
  if (!independent && m_lastSliceSkipped)
  {
    pilot.setPOC(m_lastSkippedPoc);
  }
  updateLastTid0Poc(pilot);
  pilot.setAssociatedIRAPPOC(m_lastIrapPoc);
  pilot.setAssociatedIRAPType(m_lastIrapNalType);

  applyRandomAccessFlags(pilot);
  if (type == NAL_UNIT_CODED_SLICE_CRA && m_craNoRaslOutput)
  {
    // A CRA that starts a sequence has no earlier picture to take high POC bits from, so only the
    // coded low bits count. With 8 POC bits, 300 & 255 gives 44. The temporal layer 0 anchor was
    // set from the old value and must be updated again.
    pilot.setPOC(pilot.getPOC() & ((1 << sps->getBitsForPOC()) - 1));
    updateLastTid0Poc(pilot);
  }

  // Runs before concealment and activation, so a skipped slice neither takes a picture buffer nor
  // causes lost pictures to be inserted.
  const bool skipped = skipsUntilRandomAccessPoint(pilot, skipFrames) || skipsLeadingPictureOfBla(pilot);
  if (skipped)
  {
    m_lastSliceSkipped = true;
    // Read by dependent segments of this slice, which have to be skipped along with it.
    m_lastSkippedPoc = pilot.getPOC();
    return false;
  }
  m_lastSliceSkipped = false;

  // Addresses are still in raster scan here.
  const uint32_t firstCtu = pilot.getSliceSegmentCurStartCtuTsAddr();
  if (independent && pilot.getPOC() != m_prevSlicePoc && !m_awaitingFirstSliceOfSequence && firstCtu != 0)
  {
    std::printf("Warning, the first slice of a picture might have been lost!\n");
  }

  // Reached only while a picture is in progress. An independent segment at CTU 0 then normally
  // belongs to the next picture. Example: with random access at POC 32 and the last slice at POC
  // 30, another slice with POC 30 continues, while one with POC 29 starts a new picture.
  if (independent && firstCtu == 0 && !m_awaitingFirstSliceOfPicture)
  {
    // A new POC always starts a new picture, also for leading pictures decoded after
    // random access (their POCs lie below the random-access POC).
    const bool newPicture = m_prevSlicePoc >= m_randomAccessPoc || pilot.getPOC() != m_prevSlicePoc;
    m_prevSlicePoc = pilot.getPOC();
    if (newPicture)
    {
      return true;
    }
  }

  // Conceal missing references; every concealed picture leaves the loop or adds one.
  if (pilot.getRPS() != nullptr)
  {
    for (int attempt = 0; attempt <= MAX_NUM_REF_PICS; attempt++)
    {
      // The result is the missing POC plus one, so 9 means that POC 8 is missing, and 0 or less
      // ends the loop. At most MAX_NUM_REF_PICS pictures are inserted; the last pass only checks.
      const int lost = pilot.checkRefPicsAvailable(m_pictureList, pilot.getRPS(), true, m_randomAccessPoc);
      if (lost <= 0)
      {
        break;
      }
      if (attempt == MAX_NUM_REF_PICS || !insertLostPicture(lost - 1))
      {
        refuse(nalu, "the missing reference picture with POC %d cannot be concealed", lost - 1);
        return false;
      }
    }
  }

  if (independent)
  {
    m_prevSlicePoc = pilot.getPOC();
  }

  if (!activateParameterSets(nalu))
  {
    return false;
  }
  m_awaitingFirstSliceOfSequence = false;
  m_awaitingFirstSliceOfBitstream = false;
  // From here on the picture is in progress, also for an error that ends decoding.
  m_awaitingFirstSliceOfPicture = false;

  // Activation has swapped the pilot into the picture, so from here on the slice is taken from
  // there and no longer through m_slicePilot.
  TComSlice* slice = m_pcPic->getSlice(m_uiSliceIdx);
  const TComPicSym* picSym = m_pcPic->getPicSym();
  // The map belongs to the picture, so conversion has to wait for activation. In a picture 4 CTUs
  // wide and 2 high with two tile columns of 2 CTUs, raster address 2 becomes tile-scan address 4,
  // since the first tile holds raster addresses 0, 1, 4 and 5.
  slice->setSliceSegmentCurStartCtuTsAddr(picSym->getCtuRsToTsAddrMap(slice->getSliceSegmentCurStartCtuTsAddr()));
  slice->setSliceSegmentCurEndCtuTsAddr(picSym->getCtuRsToTsAddrMap(slice->getSliceSegmentCurEndCtuTsAddr()));
  // A dependent segment inherits the slice addresses from the previous segment, where they were
  // already converted; mapping them twice would give wrong addresses.
  if (independent)
  {
    slice->setSliceCurStartCtuTsAddr(picSym->getCtuRsToTsAddrMap(slice->getSliceCurStartCtuTsAddr()));
    slice->setSliceCurEndCtuTsAddr(picSym->getCtuRsToTsAddrMap(slice->getSliceCurEndCtuTsAddr()));
  }
  m_pcPic->setTLayer(uint32_t(nalu.m_temporalId));

  if (independent)
  {
    buildReferenceLists(*slice);
  }
  m_pcPic->setCurrSliceIdx(m_uiSliceIdx);
  setupDequantisation(*slice);
  if (slice->getSPS()->getUseFRUCMgrMode() != 0 && !slice->isIntra())
  {
    m_pcPic->getPicSym()->projectRefMotionFields();
  }

  // A fault in the slice data shows as a rise of this count, so it is read before and after
  // decoding.
  const int sliceErrorsBefore = m_gop->getSliceErrorCount();
  m_gop->decodeSliceOfPicture(&nalu.m_Bitstream, m_pcPic, stats);
  if (m_gop->getSliceErrorCount() != sliceErrorsBefore)
  {
    // The CTUs after the fault hold no decoded data: the picture cannot be filtered,
    // shown or referenced.
    vexFatal("Error: the picture with POC %d is damaged: its slice data stopped at a fault", m_pcPic->getPOC());
  }
  // The end address is exclusive. Limiting it to the size of the flag vector keeps the loop within
  // one entry per CTU of the picture.
  const uint32_t endTs = std::min<uint32_t>(slice->getSliceSegmentCurEndCtuTsAddr(), uint32_t(m_ctuDecoded.size()));
  for (uint32_t ts = slice->getSliceSegmentCurStartCtuTsAddr(); ts < endTs; ts++)
  {
    m_ctuDecoded[ts] = true;
  }
  // Reached only by a segment decoded without a fault; the next segment copies its header from
  // index m_uiSliceIdx - 1.
  m_uiSliceIdx++;
  return false;
}

// Builds the lists and what is derived from them, in a fixed order: the format check comes first,
// list 1 must be filled before the low-delay test reads it, and the reference POCs before the
// proportional test. Dependent segments keep the lists they inherited.
void TDecTop::buildReferenceLists(TComSlice& slice)
{
  checkCraReferences(slice);
  slice.buildRefPicLists(m_pictureList, true);
  // Prediction, motion fields and filters address a reference as the picture itself: a
  // reference of another format (parameter sets changed outside an IRAP picture) cannot
  // be used.
  const TComSPS& sps = *slice.getSPS();
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    for (int i = 0; i < slice.getNumRefIdx(RefPicList(l)); i++)
    {
      const TComPic* ref = slice.getRefPic(RefPicList(l), i);
      const TComSPS& refSps = ref->getPicSym()->getSPS();
      if (refSps.getPicWidthInLumaSamples() != sps.getPicWidthInLumaSamples() ||
          refSps.getPicHeightInLumaSamples() != sps.getPicHeightInLumaSamples() ||
          refSps.getChromaFormatIdc() != sps.getChromaFormatIdc() || refSps.getCTUSize() != sps.getCTUSize() ||
          refSps.getMaxTotalCUDepth() != sps.getMaxTotalCUDepth() ||
          refSps.getBitDepth(CHANNEL_TYPE_LUMA) != sps.getBitDepth(CHANNEL_TYPE_LUMA) ||
          refSps.getBitDepth(CHANNEL_TYPE_CHROMA) != sps.getBitDepth(CHANNEL_TYPE_CHROMA))
      {
        vexFatal("Error: the reference picture with POC %d has another format than the picture with POC %d",
                 ref->getPOC(), slice.getPOC());
      }
    }
  }

  // A B slice with an empty list 1 gets a copy of list 0, long-term marks included: a list 0 with
  // POCs 8 and 4 gives a list 1 with 8 and 4.
  if (slice.isInterB() && slice.getNumRefIdx(REF_PIC_LIST_1) == 0)
  {
    const int count = slice.getNumRefIdx(REF_PIC_LIST_0);
    slice.setNumRefIdx(REF_PIC_LIST_1, count);
    for (int i = 0; i < count; i++)
    {
      slice.setRefPic(slice.getRefPic(REF_PIC_LIST_0, i), REF_PIC_LIST_1, i);
      slice.setIsUsedAsLongTerm(REF_PIC_LIST_1, i, slice.getIsUsedAsLongTerm(REF_PIC_LIST_0, i));
    }
  }

  if (!slice.isIntra())
  {
    // True when no reference follows the picture in output order. For POC 8, references 4 and 0
    // keep it true and a reference 16 clears it. An intra slice leaves the flag unchanged.
    bool lowDelay = true;
    const int numLists = slice.isInterB() ? 2 : 1;
    for (int l = 0; l < numLists && lowDelay; l++)
    {
      const RefPicList list = RefPicList(l);
      for (int i = 0; i < slice.getNumRefIdx(list); i++)
      {
        if (slice.getRefPic(list, i)->getPOC() > slice.getPOC())
        {
          lowDelay = false;
          break;
        }
      }
    }
    slice.setCheckLDC(lowDelay);
  }
  slice.fillRefPOCs();

  bool proportional = false;
  if (slice.isInterB())
  {
    const int num0 = slice.getNumRefIdx(REF_PIC_LIST_0);
    const int num1 = slice.getNumRefIdx(REF_PIC_LIST_1);
    if (num0 > 1 || num1 > 1)
    {
      proportional = slice.getCheckLDC();
    }
    else if (num0 == 1 && num1 == 1)
    {
      // With one reference per list, both must be exactly one POC away: for POC 5, references 4
      // and 6 qualify, 4 and 8 do not.
      proportional = std::abs(slice.getRefPOC(REF_PIC_LIST_0, 0) - slice.getPOC()) == 1 &&
                     std::abs(slice.getRefPOC(REF_PIC_LIST_1, 0) - slice.getPOC()) == 1;
    }
  }
  slice.setProportionalBiMotionEnabled(proportional);
}

void TDecTop::setupDequantisation(const TComSlice& slice)
{
  const TComSPS& sps = *slice.getSPS();
  const TComPPS& pps = *slice.getPPS();
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { sps.getBitDepth(CHANNEL_TYPE_LUMA), sps.getBitDepth(CHANNEL_TYPE_CHROMA) };
  int maxLog2TrDynamicRange[MAX_NUM_CHANNEL_TYPE];
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    // With extended precision a 10-bit channel gets max(15, 16) = 16 and an 8-bit channel stays at
    // 15.
    maxLog2TrDynamicRange[ch] = sps.getExtendedPrecisionProcessingFlag() ? std::max(15, bitDepths[ch] + 6) : 15;
  }
  if (sps.getScalingListFlag())
  {
    TComScalingList defaults;
    defaults.resetToDefaults();
    // The PPS list takes precedence over the SPS list, and the defaults apply when neither is
    // present. The reference may point to the local defaults, so it must not be kept beyond this
    // block.
    const TComScalingList& list = pps.getScalingListPresentFlag()   ? pps.getScalingList()
                                  : sps.getScalingListPresentFlag() ? sps.getScalingList()
                                                                    : defaults;
    m_trQuant.fillScalingListQuantTables(list, maxLog2TrDynamicRange, bitDepths);
    m_trQuant.setScalingListEnabled(true);
  }
  else
  {
    // Without scaling lists the dequantiser takes its scale from g_invQuantScales and never
    // reads the tables (about 9 MB to fill and fault in at the first slice); a scaling-list
    // fill writes the flat entries itself first.
    m_trQuant.setScalingListEnabled(false);
  }
}

// ---------------------------------------------------------------------------------------
// Activation
// ---------------------------------------------------------------------------------------

bool TDecTop::activateParameterSets(const InputNALUnit& nalu)
{
  return m_awaitingFirstSliceOfPicture ? activateFirstSlice(nalu) : attachLaterSlice(nalu);
}

// Opens a picture: activates the parameter sets, checks that the tools in use can work with them,
// takes a picture buffer, hands the pilot over to it and sizes filters, prediction and CU decoder.
// False means the slice was refused; the caller then leaves the awaiting flags as they were.
bool TDecTop::activateFirstSlice(const InputNALUnit& nalu)
{
  TComSlice& pilot = *m_slicePilot;
  TComPPS* pps = m_parameterSets.getPPS(pilot.getPPSId());
  TComSPS* sps = pps != nullptr ? m_parameterSets.getSPS(pps->getSPSId()) : nullptr;
  if (sps == nullptr)
  {
    refuse(nalu, "the slice refers to a missing parameter set");
    return false;
  }
  // Cleared at the start of the picture so that attachLaterSlice can tell whether a set was
  // replaced while the picture was in progress.
  m_parameterSets.clearSPSChangedFlag(sps->getSPSId());
  m_parameterSets.clearPPSChangedFlag(pps->getPPSId());

  if (!activatePps(pps->getPPSId(), TComSlice::isIRAP(pilot.getNalUnitType())))
  {
    std::printf("Parameter set activation failed!");
    refuse(nalu, "its parameter sets cannot be activated");
    return false;
  }
  parsePendingPrefixSei();

  if (sps->getExtendedPrecisionProcessingFlag() || sps->getBitDepth(CHANNEL_TYPE_LUMA) > 12 ||
      sps->getBitDepth(CHANNEL_TYPE_CHROMA) > 12)
  {
    vexFatal("High bit depth support must be enabled at compile-time in order to decode this bitstream");
  }
  // A picture refused from here on takes its prefix SEI messages with it.
  const auto refusePicture = [&](const std::string& reason) {
    // The reason is passed as an argument rather than as the format, so a percent sign in it would
    // be printed as it is.
    refuse(nalu, "%s", reason.c_str());
    clearSeiMessageList(m_pendingSeiMessages);
    return false;
  };
  // The refresh grid of the background picture is the CTU grid at 128 x 128, and its
  // chroma copy assumes 4:2:0.
  if (sps->getUseBBR() && (sps->getCTUSize() != 128 || sps->getChromaFormatIdc() != CHROMA_420))
  {
    return refusePicture("the background reference picture needs 128 x 128 CTUs and 4:2:0 video");
  }
  // The picture with POC 1 creates the background picture that P and B slices refer to.
  if (sps->getUseBBR() && !pilot.isIntra() && pilot.getPOC() != 1 && m_backgroundPic == nullptr)
  {
    return refusePicture("no background reference picture exists before this picture");
  }

  // A 4:0:0 stream codes no chroma bit depth, so only pictures with chroma are checked.
  if (sps->getUseALF() && sps->getChromaFormatIdc() != CHROMA_400 &&
      sps->getBitDepth(CHANNEL_TYPE_LUMA) != sps->getBitDepth(CHANNEL_TYPE_CHROMA))
  {
    return refusePicture("the adaptive loop filter needs equal luma and chroma bit depths");
  }

  TComPic* pic = getNewPictureBuffer(*sps, *pps, pilot.getTLayer());
  if (pic == nullptr)
  {
    return refusePicture("the picture buffer is full (" + std::to_string(m_pictureList.size()) + " pictures)");
  }
  m_pcPic = pic;
  // One flag per CTU, all false; decodeSlice sets those of each segment it has finished.
  m_ctuDecoded.assign(pic->getNumberOfCtusInFrame(), false);
  // The slice data sets the flags of the CTUs it codes; every other CTU keeps the
  // deblocked samples.
  m_pcPic->getPicSym()->clearCnnLoopFilterFlags();
  pilot.markPicsByRPS(m_pictureList, pilot.getRPS());

  // A new picture must come with exactly one slice record, which the swap exchanges for the pilot.
  // That record becomes the next pilot, and decodeSlice resets it before use.
  assert(m_pcPic->getNumAllocatedSlice() == m_uiSliceIdx + 1);
  m_pcPic->getPicSym()->swapSliceObject(m_slicePilot, m_uiSliceIdx);
  m_pcPic->getSlice(m_uiSliceIdx)->setPic(m_pcPic);
  const TComSPS& picSps = m_pcPic->getPicSym()->getSPS();

  createPictureFilters(picSps, m_pcPic->getPicSym()->getPPS());
  m_prediction.allocateWorkBuffers(picSps.getChromaFormatIdc(), picSps.getBitDepth(CHANNEL_TYPE_LUMA),
                                   picSps.getUseInterKLT() != 0, picSps.getPicWidthInLumaSamples(),
                                   picSps.getPicHeightInLumaSamples(), picSps.getCTUSize(), picSps.getCTUSize(),
                                   picSps.getMaxTotalCUDepth());

  // The first picture-timing message decides between frame and field.
  m_pcPic->setField(false);
  m_pcPic->setTopField(false);
  // Selects without removing: the messages stay in the pending list and are moved to the picture
  // below.
  SEIMessages pictureTiming = selectSeiMessagesByType(m_pendingSeiMessages, SEI::PICTURE_TIMING);
  if (!pictureTiming.empty())
  {
    const uint32_t picStruct = static_cast<const SEIPictureTiming*>(pictureTiming.front())->m_picStruct;
    // A value of 10 gives a field that is not a top field, 9 a top field and 0 a frame.
    const bool isField = picStruct == 1 || picStruct == 2 || (picStruct >= 9 && picStruct <= 12);
    m_pcPic->setField(isField);
    m_pcPic->setTopField(picStruct == 1 || picStruct == 9 || picStruct == 11);
  }
  // The splice moves all pending messages into the picture and leaves the pending list empty for
  // its later slices.
  m_pcPic->getSEIs().splice(m_pcPic->getSEIs().end(), m_pendingSeiMessages);

  m_cuDecoder.create(picSps.getMaxTotalCUDepth(), picSps.getCTUSize(), picSps.getCTUSize(),
                     picSps.getChromaFormatIdc());
  m_cuDecoder.init(&m_entropyDecoder, &m_trQuant, &m_prediction);
  m_trQuant.configure(int(picSps.getCTUSize()), picSps.getUseKLT());
  return true;
}

// Adds a further segment to the current picture. Filters and buffers stay as activateFirstSlice
// made them, so the parameter sets must not have changed in between.
bool TDecTop::attachLaterSlice(const InputNALUnit& nalu)
{
  // A picture has at most one slice segment per CTU.
  if (m_uiSliceIdx >= m_pcPic->getNumberOfCtusInFrame())
  {
    refuse(nalu, "the picture has more slice segments than CTUs");
    return false;
  }
  while (m_pcPic->getNumAllocatedSlice() < m_uiSliceIdx + 1)
  {
    m_pcPic->addNewSlice();
  }
  // Read before the swap, since m_slicePilot refers to another record afterwards.
  const int ppsId = m_slicePilot->getPPSId();
  m_pcPic->getPicSym()->swapSliceObject(m_slicePilot, m_uiSliceIdx);
  TComSlice* slice = m_pcPic->getSlice(m_uiSliceIdx);
  slice->setPic(m_pcPic);

  const TComPPS* pps = m_parameterSets.getPPS(ppsId);
  // activateFirstSlice cleared both flags, so a flag set now means that the set was replaced after
  // the picture began.
  if (pps != nullptr && m_parameterSets.getSPSChangedFlag(pps->getSPSId()))
  {
    vexFatal("Error - a new SPS has been decoded while processing a picture");
  }
  if (m_parameterSets.getPPSChangedFlag(ppsId))
  {
    vexFatal("Error - a new PPS has been decoded while processing a picture");
  }
  parsePendingPrefixSei();
  if (!m_pendingSeiMessages.empty())
  {
    // Of the SEI messages between the slices of a picture only the decoding unit information is
    // kept. It is taken out of the list first, so that clearing the rest does not affect it.
    SEIMessages decodingUnitInfo = takeSeiMessagesByType(m_pendingSeiMessages, SEI::DECODING_UNIT_INFO);
    m_pcPic->getSEIs().splice(m_pcPic->getSEIs().end(), decodingUnitInfo);
    clearSeiMessageList(m_pendingSeiMessages);
  }
  return true;
}
