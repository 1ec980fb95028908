// The GOP coding loop: per picture of the GOP in coding order the slice, its NAL unit
// type and reference lists, the CTU decisions, the in-loop filters, then the access
// unit (parameter sets, slices, SEI messages) and the reconstruction for the output.

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "TLibCommon/TComAdaptiveLoopFilter.h"
#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComLoopFilter.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "AdaptiveMaxBtSize.h"
#include "TEncCavlc.h"
#include "TEncGOP.h"
#include "TEncTop.h"

namespace
{
// The range test relies on the four RADL and RASL types being consecutive in the enumeration, as
// their HEVC codes 6 to 9 are.
bool isLeading(NalUnitType type) { return type >= NAL_UNIT_CODED_SLICE_RADL_N && type <= NAL_UNIT_CODED_SLICE_RASL_R; }

// Covers the TRAIL, TSA and STSA types, which have the consecutive HEVC codes 0 to 5; here too the
// enumeration order carries the test.
bool isTrailingOrSwitching(NalUnitType type)
{
  return type >= NAL_UNIT_CODED_SLICE_TRAIL_N && type <= NAL_UNIT_CODED_SLICE_STSA_R;
}

// Appends the bits of a byte-aligned rbsp tail written on its own, without its stop bit
// and alignment zeros, which belong at the alignment of the destination.
void appendWithoutTrailingBits(TComOutputBitstream& dst, const TComOutputBitstream& tail)
{
  const std::vector<uint8_t>& bytes = tail.getByteVector();
  // The non-zero last byte holds the stop bit. The loop below depends on it: shifting a zero byte
  // never brings up a set bit.
  assert(tail.getNumBitsUntilByteAligned() == 0 && !bytes.empty() && bytes.back() != 0);
  uint32_t trailing = 1;
  for (uint8_t last = bytes.back(); (last & 1) == 0; last >>= 1)
  {
    trailing++;
  }
  // For example, two bytes ending in 0xB0 (1011 0000) have four alignment zeros and the stop bit,
  // so trailing is 5 and 11 bits remain: one whole byte and the top three bits of the second.
  const uint32_t bits = 8 * uint32_t(bytes.size()) - trailing;
  for (uint32_t i = 0; i < bits / 8; i++)
  {
    dst.write(bytes[i], 8);
  }
  // Skipped when the payload ends on a byte boundary. A last byte of 0x80 has trailing 8 and adds
  // nothing, so a lone 0x80 appends no bits at all.
  if (bits % 8 != 0)
  {
    dst.write(uint32_t(bytes[bits / 8]) >> (8 - bits % 8), bits % 8);
  }
}
}  // namespace

// Tries the stronger TSA type first, then STSA, and returns the type it was given when neither can
// be shown to hold. The _N or _R variant follows the slice's non-reference flag, so the choice
// made by encodePictureGroup is kept.
NalUnitType TEncGOP::xChooseSwitchingPointType(const TComSlice* slice, int gopEntry, NalUnitType type) const
{
  const bool nonReference = slice->getTemporalLayerNonReferenceFlag();
  if (slice->isTemporalSwitchPoint(*m_pcListPic) || slice->getSPS()->getTemporalIdNestingFlag())
  {
    return nonReference ? NAL_UNIT_CODED_SLICE_TSA_N : NAL_UNIT_CODED_SLICE_TSA_R;
  }
  if (!slice->isStepwiseTemporalSwitchCandidate(*m_pcListPic))
  {
    return type;
  }
  const int layer = int(slice->getTLayer());
  // Entries after this one in coding order are checked if they are in the same temporal layer: a
  // picture they use must come from a lower layer, or a decoder could not switch up at this
  // picture.
  for (int later = gopEntry + 1; later < m_iGopSize; later++)
  {
    const GOPEntry& entry = m_encTop->getGOPEntry(later);
    if (entry.m_temporalId != layer)
    {
      continue;
    }
    for (int j = 0; j < entry.m_numRefPics; j++)
    {
      if (!entry.m_usedByCurrPic[j])
      {
        continue;
      }
      // Reference pictures are stored as POC distances from the entry. In a GOP with entry POCs 1
      // to 8, entry 6 with distance -2 finds entry 4, while distance -6 gives 0, finds no entry
      // and rules STSA out.
      const int refPoc = entry.m_POC + entry.m_referencePics[j];
      int match = -1;
      for (int k = 0; k < m_iGopSize && match < 0; k++)
      {
        if (m_encTop->getGOPEntry(k).m_POC == refPoc)
        {
          match = k;
        }
      }
      // A used reference outside the GOP's entries cannot be shown to sit below the
      // layer, so the picture is no stepwise switching point.
      if (match < 0 || m_encTop->getGOPEntry(match).m_temporalId >= layer)
      {
        return type;
      }
    }
  }
  return nonReference ? NAL_UNIT_CODED_SLICE_STSA_N : NAL_UNIT_CODED_SLICE_STSA_R;
}

// Takes the slice from its NAL unit type to finished reference lists. The order matters: refresh
// marking, RPS choice, a possible explicit RPS, marking by that RPS, the switching-point type,
// then list sizes and lists. The local type mirrors the slice's type and must be written back when
// it changes.
void TEncGOP::xSetupReferenceStructure(TComSlice* slice, TComPic* pic, int gopEntry, int pocCurr, bool isField)
{
  const bool efficientFieldIrap = m_encTop->getEfficientFieldIRAPEnabled();
  const TComPicList& pictures = *m_pcListPic;

  NalUnitType type = slice->getNalUnitType();
  if (efficientFieldIrap)
  {
    // In this mode the association is stored before the refresh marking and the RPS choice, so an
    // IRAP picture is already its own associated IRAP when they run.
    if (TComSlice::isCodedIRAP(type))
    {
      m_associatedIRAPType = type;
      m_associatedIRAPPOC = pocCurr;
    }
    slice->setAssociatedIRAPType(m_associatedIRAPType);
    slice->setAssociatedIRAPPOC(m_associatedIRAPPOC);
  }

  if (slice->getSPS()->getUseALF())
  {
    m_alfStore.startPicture(type, pocCurr);
  }

  slice->applyRefreshMarking(m_pocCRA, m_bRefreshPending, pictures, efficientFieldIrap);
  m_encTop->chooseRpsForPicture(slice, pocCurr, gopEntry, isField);
  // The hook is optional and runs twice per picture: here with the chosen RPS, before it can be
  // replaced by an explicit one, and again just before the lists are built.
  if (m_referenceStructureHook)
  {
    m_referenceStructureHook(slice, ReferenceStage::RPS_CHOSEN);
  }

  // Without the field mode, the marking and the RPS choice above ran while the members still named
  // the previous IRAP picture; only now does the current one take over.
  if (!efficientFieldIrap)
  {
    if (TComSlice::isCodedIRAP(type))
    {
      m_associatedIRAPType = type;
      m_associatedIRAPPOC = pocCurr;
    }
    slice->setAssociatedIRAPType(m_associatedIRAPType);
    slice->setAssociatedIRAPPOC(m_associatedIRAPPOC);
  }

  const bool useRecoveryPoint = m_encTop->getDecodingRefreshType() == 3;
  // Recognises the field that precedes its associated IRAP field in output order but follows it in
  // coding order: with the IRAP at POC 9, this is the field at POC 8.
  const bool fieldIrapPartner = efficientFieldIrap && isField && TComSlice::isCodedIRAP(m_associatedIRAPType) &&
                                m_associatedIRAPPOC == pocCurr + 1;
  // An explicit RPS replaces the chosen one when a reference is missing, at IRAP pictures and for
  // the field partner of an IRAP. Later code must therefore fetch the RPS from the slice again
  // instead of keeping an earlier pointer.
  if (slice->checkRefPicsAvailable(pictures, slice->getRPS(), false, m_iLastRecoveryPicPOC, useRecoveryPoint) != 0 ||
      TComSlice::isIRAP(type) || fieldIrapPartner)
  {
    slice->buildExplicitRPS(pictures, slice->getRPS(), TComSlice::isIRAP(type), m_iLastRecoveryPicPOC,
                            useRecoveryPoint, efficientFieldIrap);
  }
  slice->markPicsByRPS(pictures, slice->getRPS());

  // Leading pictures keep their RADL or RASL type, and layer 0 has no lower layer to switch up
  // from. The test comes after the marking, so it is given the picture list in its updated state.
  if (slice->getTLayer() > 0 && !isLeading(type))
  {
    type = xChooseSwitchingPointType(slice, gopEntry, type);
    slice->setNalUnitType(type);
  }

  arrangeLongTermPictures(slice, pictures);

  TComRefPicListModification* modification = slice->getRefPicListModification();
  modification->setRefPicListModificationFlagL0(false);
  modification->setRefPicListModificationFlagL1(false);
  const GOPEntry& entry = m_encTop->getGOPEntry(gopEntry);
  const int numRpsPictures = slice->getRPS()->getNumberOfPictures();
  // Neither list may ask for more entries than the RPS has pictures: an entry wanting 4 active
  // references with an RPS of 2 gets 2.
  slice->setNumRefIdx(REF_PIC_LIST_0, std::min(entry.m_numRefPicsActive, numRpsPictures));
  slice->setNumRefIdx(REF_PIC_LIST_1, std::min(entry.m_numRefPicsActive, numRpsPictures));

  if (slice->getSPS()->getUseBBR() && !slice->isIntra())
  {
    // Runs before the lists are built, so the background already holds the blocks chosen at the
    // previous picture. It can count as one more reference, hence the + 1 below: with 4 wanted and
    // 2 in the RPS, the size becomes 3.
    updateBackgroundPicture(pic, slice);
    slice->setNumRefIdx(REF_PIC_LIST_0, std::min(entry.m_numRefPicsActive, numRpsPictures + 1));
    slice->setNumRefIdx(REF_PIC_LIST_1, std::min(entry.m_numRefPicsActive, numRpsPictures + 1));
  }

  if (m_referenceStructureHook)
  {
    m_referenceStructureHook(slice, ReferenceStage::LISTS_PENDING);
  }
  slice->buildRefPicLists(pictures);
  AdaptiveMaxBtSize::instance().applyToSlice(slice);

  // Has to follow buildRefPicLists and precede xSetupInterTools, which reads entry 0 of list 1 for
  // B slices with short lists.
  if (slice->isInterB() && slice->getNumRefIdx(REF_PIC_LIST_1) == 0)
  {
    slice->setSliceType(P_SLICE);
  }
}

// Derives the slice's inter tool flags from the finished reference lists, so it must run after
// xSetupReferenceStructure. Slices added later by xDecideSlices are copied from an earlier one
// instead of passing through here.
void TEncGOP::xSetupInterTools(TComSlice* slice, TComPic* pic, int gopEntry)
{
  // A trailing picture after leading ones goes back to the table of its own type.
  if (isTrailingOrSwitching(slice->getNalUnitType()) && isLeading(m_lastSliceNalUnitType))
  {
    // m_lastSliceNalUnitType still belongs to the previously coded picture here, because
    // xWriteSlices updates it only when a slice has been written.
    m_pcSliceEncoder->setEncCABACTableIdx(slice->getSliceType());
  }
  slice->setEncCABACTableIdx(m_pcSliceEncoder->getEncCABACTableIdx());

  const int poc = slice->getPOC();
  if (!slice->isInterB())
  {
    slice->setCheckLDC(true);
  }
  else
  {
    slice->setColFromL0Flag(slice->chooseCollocatedFromL0());
    // A B slice counts as low delay when no reference in either list has a higher POC than the
    // picture. One future reference is enough to end both loops.
    bool lowDelay = true;
    for (int l = 0; l < NUM_REF_PIC_LIST_01 && lowDelay; l++)
    {
      for (int i = 0; i < slice->getNumRefIdx(RefPicList(l)); i++)
      {
        if (slice->getRefPic(RefPicList(l), i)->getPOC() > poc)
        {
          lowDelay = false;
          break;
        }
      }
    }
    slice->setCheckLDC(lowDelay);
  }

  // For an intra slice no list is visited and the value stays UINT32_MAX. A picture at POC 8 with
  // references 0, 4 and 16 gets 4.
  uint32_t nearest = UINT32_MAX;
  const int numLists = slice->isIntra() ? 0 : slice->isInterB() ? 2 : 1;
  for (int l = 0; l < numLists; l++)
  {
    for (int i = 0; i < slice->getNumRefIdx(RefPicList(l)); i++)
    {
      nearest = std::min(nearest, uint32_t(std::abs(poc - slice->getRefPic(RefPicList(l), i)->getPOC())));
    }
  }
  slice->setNearestRefDistance(nearest);

  // Must come before the getRefPOC calls below, which read the POCs stored here.
  slice->fillRefPOCs();

  // With several references in a list the tool follows the low-delay result. With at most one per
  // list, both must be one picture away: POC 5 with references 4 and 6 qualifies, with 4 and 8 it
  // does not.
  bool proportional = false;
  if (slice->isInterB())
  {
    if (slice->getNumRefIdx(REF_PIC_LIST_0) > 1 || slice->getNumRefIdx(REF_PIC_LIST_1) > 1)
    {
      proportional = slice->getCheckLDC();
    }
    else
    {
      proportional = std::abs(slice->getRefPOC(REF_PIC_LIST_0, 0) - poc) == 1 &&
                     std::abs(slice->getRefPOC(REF_PIC_LIST_1, 0) - poc) == 1;
    }
  }
  slice->setProportionalBiMotionEnabled(proportional);

  slice->mapList1ToList0();

  const int tmvpMode = m_encTop->getTMVPModeId();
  // Mode 1 enables temporal motion prediction for each picture, mode 2 for all but the first entry
  // of the GOP; other values leave it off.
  slice->setEnableTMVPFlag(tmvpMode == 1 || (tmvpMode == 2 && gopEntry != 0));

  if (m_encTop->getUseASR() && !slice->isIntra())
  {
    m_pcSliceEncoder->setupSearchRange(slice);
  }

  // True only if both lists have the same length and the same POCs in the same order. The flag
  // tells the decoder that bi-predicted blocks carry no motion vector difference for list 1, as in
  // HEVC.
  bool mvdL1Zero = false;
  if (slice->isInterB() && slice->getNumRefIdx(REF_PIC_LIST_0) == slice->getNumRefIdx(REF_PIC_LIST_1))
  {
    mvdL1Zero = true;
    for (int i = 0; i < slice->getNumRefIdx(REF_PIC_LIST_1); i++)
    {
      if (slice->getRefPOC(REF_PIC_LIST_1, i) != slice->getRefPOC(REF_PIC_LIST_0, i))
      {
        mvdL1Zero = false;
        break;
      }
    }
  }
  slice->setMvdL1ZeroFlag(mvdL1Zero);
  pic->getSlice(pic->getCurrSliceIdx())->setMvdL1ZeroFlag(mvdL1Zero);
}

// Runs the CTU decisions segment by segment and adds a slice object for each further segment until
// one reaches the end of the picture. Each segment starts where the last one ended; xWriteSlices
// later walks the same objects.
void TEncGOP::xDecideSlices(TComPic* pic, TComStats* stats)
{
  TComSlice* slice = pic->getSlice(0);
  const uint32_t numCtus = pic->getNumberOfCtusInFrame();
  slice->setSliceCurStartCtuTsAddr(0);
  slice->setSliceSegmentCurStartCtuTsAddr(0);
  // n is the index the next added slice will get. The loop has no bound of its own and ends
  // because each pass must move the segment end forward, which the assertion below checks.
  for (uint32_t n = 1;; n++)
  {
    m_pcSliceEncoder->optimiseSliceQp(pic);
    slice->setStats(stats);
    slice->lookupStatsEntry();
    if (slice->isIntra())
    {
      TComPicYuv* org = pic->getPicYuvOrg();
      org->setBorderExtension(false);
      // The fixed-filter half-resolution original serves reduced-resolution CTUs only.
      if (pic->getPicSym()->getSPS().getUseReducedResolutionCtus())
      {
        downsampleLumaPicture2to1(org, pic->getPicYuvHalfOrg());
      }
      else
      {
        org->padBorders();
      }
    }
    m_pcSliceEncoder->decideSliceCtus(pic, false, false);

    const uint32_t segmentEnd = slice->getSliceSegmentCurEndCtuTsAddr();
    assert(segmentEnd > slice->getSliceSegmentCurStartCtuTsAddr() && "the decision pass ends a segment after its start");
    if (segmentEnd >= numCtus)
    {
      break;
    }
    TComSlice* previous = slice;
    slice = pic->addNewSlice();
    assert(slice->getPPS() != nullptr && "pcSlice->getPPS()!=0");
    pic->setCurrSliceIdx(n);
    m_pcSliceEncoder->setSliceIdx(n);
    // The index, start addresses and dependent flag are set after the copy so that it cannot
    // overwrite them with the previous slice's values.
    slice->copyFrom(previous);
    slice->setSliceIdx(n);
    // A segment that ended before its slice did is continued by a dependent segment, which keeps
    // the slice start. With a slice end of 100, a segment end of 40 gives a dependent segment from
    // 40, and a segment end of 100 starts a new slice there.
    const bool dependent = segmentEnd < previous->getSliceCurEndCtuTsAddr();
    if (!dependent)
    {
      slice->setSliceCurStartCtuTsAddr(segmentEnd);
      slice->setSliceBits(0);
    }
    slice->setDependentSliceSegmentFlag(dependent);
    slice->setSliceSegmentCurStartCtuTsAddr(segmentEnd);
  }
}

// Each filter works on the reconstruction left by the one before: deblocking, CNN filter, SAO,
// noise suppression, ALF. Their choices must be final before xWriteSlices codes them. Parameter
// sets and leading SEI messages are put into the access unit here too, ahead of the slices, and
// totalBits starts with the parameter sets.
void TEncGOP::xRunLoopFilters(TComPic* pic, AccessUnitList& accessUnit, int gopEntry, uint32_t& totalBits,
                              SEIMessages& leadingSeiMessages, SEIMessages& nestedSeiMessages)
{
  TComSlice* slice0 = pic->getSlice(0);
  const TComSPS& sps = *slice0->getSPS();
  const TComPPS& pps = *slice0->getPPS();

  // These statistics need the samples before deblocking changes them, so they cannot be collected
  // in the SAO step further down.
  if (sps.getUseSAO() && m_encTop->getSaoCtuBoundary())
  {
    m_pcSAO->collectPreDeblockStatistics(pic);
  }

  m_pcLoopFilter->setLFCrossTile(pps.getLoopFilterAcrossTilesEnabledFlag());
  // Measured on the undeblocked samples; it sets the offsets of the slices, so it has to come
  // before deblockPicture.
  if (m_encTop->getDeblockingFilterMetric())
  {
    computeDeblockingMetric(pic, pic->getNumAllocatedSlice());
  }
  m_pcLoopFilter->deblockPicture(pic);
  // The map allocated by updateBackgroundPicture is released once the CTU decisions and deblocking
  // are done. The pointer is cleared because updateBackgroundPicture deletes whatever map the
  // slice still holds.
  if (const int* qpMap = slice0->getCtuQpMap())
  {
    delete[] qpMap;
    slice0->setCtuQpMap(nullptr);
  }

  m_pcEntropyCoder->setEntropyCoder(m_pcCavlcCoder);

  // Parameter sets and the picture's leading SEI messages.
  totalBits = 0;
  if (m_bSeqFirst || (m_encTop->getReWriteParamSetsFlag() && slice0->isIntra()))
  {
    totalBits = writeParameterSetNalUnits(accessUnit, slice0);
    // The message list lives as long as the picture loop of encodePictureGroup, so anything left
    // from an earlier picture would be sent again with this one.
    assert(leadingSeiMessages.empty() && "leadingSeiMessages.empty()");
    createLeadingSeiMessages(leadingSeiMessages, slice0->getSPS(), slice0->getPPS());
    m_bSeqFirst = false;
  }
  m_bufferingPeriodSEIPresentInAU = false;
  createPictureSeiMessages(gopEntry, leadingSeiMessages, nestedSeiMessages, slice0);
  m_pcEntropyCoder->setBitstream(nullptr);

  // Both messages are printed even when the CNN filter is off. std::clock counts processor time,
  // so with several threads the figure can exceed the elapsed time.
  const std::clock_t cnnStart = std::clock();
  std::printf("POC %d cnn loop filter start.\n", slice0->getPOC());
  if (sps.getUseCNNLoopFilter())
  {
    m_pcCNNLoopFilter->applyToPicture(pic);
  }
  std::printf("POC %d enc cnn done! Time: %.3f sec.\n", slice0->getPOC(), processSecondsSince(cnnStart));

  if (sps.getUseSAO())
  {
    TComBitCounter bitCounter;
    TEncSbac* rdCoder = m_encTop->getRDGoOnSbacCoder();
    rdCoder->setOutputBitstream(&bitCounter);
    m_pcSAO->initRdCoder(rdCoder, slice0);
    bool sliceEnabled[MAX_NUM_COMPONENT] = { false, false, false };
    m_pcSAO->processPicture(pic, sliceEnabled, slice0->getLambdas(), m_encTop->getTestSAODisableAtPictureLevel(),
                            m_encTop->getSaoEncodingRate(), m_encTop->getSaoEncodingRateChroma(),
                            m_encTop->getSaoCtuBoundary());
    m_pcSAO->restoreUnfilteredSamples(pic);
    // The bit counter is local to this block; the shared coder must let go of it before it goes
    // out of scope. The ALF block below does the same.
    rdCoder->setOutputBitstream(nullptr);
    // Cb and Cr share one chroma flag in the slice header, so the Cb decision can stand for both
    // only if they agree.
    assert(sliceEnabled[COMPONENT_Cb] == sliceEnabled[COMPONENT_Cr] &&
           "sliceEnabled[COMPONENT_Cb] == sliceEnabled[COMPONENT_Cr]");
    for (uint32_t s = 0; s < pic->getNumAllocatedSlice(); s++)
    {
      pic->getSlice(s)->setSaoEnabledFlag(CHANNEL_TYPE_LUMA, sliceEnabled[COMPONENT_Y]);
      pic->getSlice(s)->setSaoEnabledFlag(CHANNEL_TYPE_CHROMA, sliceEnabled[COMPONENT_Cb]);
    }
  }

  if (sps.getUseRRCNS())
  {
    decideNoiseSuppression(pic, slice0);
  }

  if (sps.getUseALF())
  {
    m_pcALF->setNumCtusInPic(int(pic->getNumberOfCtusInFrame()));
    TComBitCounter bitCounter;
    TEncSbac* rdCoder = m_encTop->getRDGoOnSbacCoder();
    rdCoder->setOutputBitstream(&bitCounter);
    m_pcEntropyCoder->setEntropyCoder(rdCoder);
    m_pcALF->allocateEncoderBuffers(pic, m_pcEntropyCoder);
    // Allocated at the first picture with ALF and kept for later ones; encodePictureGroup releases
    // it. The contents are cleared for each picture so that no earlier filter choice carries over.
    if (!m_alfParamsAllocated)
    {
      m_pcALF->allocateAlfParams(&m_alfParams);
      m_alfParamsAllocated = true;
    }
    TComAdaptiveLoopFilter::clearAlfParams(&m_alfParams);
    // Layers above the store's own have no stored sets to try and none to fill.
    const int layer = int(slice0->getTLayer());
    const bool layerStored = !slice0->isIntra() && layer < ALF_STORE_LAYERS;
    const double* lambdas = slice0->getLambdas();
    m_pcALF->processPicture(&m_alfParams, lambdas[COMPONENT_Y], lambdas[COMPONENT_Cb],
                            layerStored ? &m_alfStore.getEntry(layer, 0) : nullptr,
                            layerStored ? m_alfStore.getWriteCount(layer) : 0);
    // The decoder's store keeps the same sets by the same rule.
    if (m_alfParams.alf_flag != 0 && !m_alfParams.temproalPredFlag && m_alfParams.filter_mode >= 0)
    {
      // Added after processPicture, which chose among the sets of earlier pictures, so the new set
      // can serve only later ones.
      m_alfStore.storeNewSet(layer, m_alfParams);
    }
    m_pcALF->releaseEncoderBuffers();
    rdCoder->setOutputBitstream(nullptr);
  }
}

// Turns each slice segment into one NAL unit. The slice data is coded first into m_substreams,
// because the header needs the substream sizes as entry points; header, context table and
// substreams are then joined in bitstream order. totalBits is added to, while the other counters
// start at zero.
void TEncGOP::xWriteSlices(TComPic* pic, AccessUnitList& accessUnit, TComStats* stats, uint32_t& totalBits,
                           uint32_t& binCount, uint32_t& vclBytes, DecodingUnitTallies& duData, uint32_t& headerBits)
{
  TComSlice* slice0 = pic->getSlice(0);
  const TComSPS& sps = *slice0->getSPS();
  const TComPicSym& picSym = *pic->getPicSym();
  const uint32_t numCtus = pic->getNumberOfCtusInFrame();
  const uint32_t tileColumns = picSym.getNumTileColumnsMinus1() + 1;
  const bool wavefronts = slice0->getPPS()->getEntropyCodingSyncEnabledFlag();
  const TComHRD& hrd = *sps.getVuiParameters()->getHrdParameters();
  const bool queueDecodingUnits =
    (m_encTop->getPictureTimingSEIEnabled() || m_encTop->getDecodingUnitInfoSEIEnabled()) &&
    sps.getVuiParametersPresentFlag() &&
    (hrd.getNalHrdParametersPresentFlag() || hrd.getVclHrdParametersPresentFlag()) &&
    hrd.getSubPicCpbParamsPresentFlag();

  binCount = 0;
  vclBytes = 0;
  headerBits = 0;
  for (uint32_t s = 0;; s++)
  {
    TComSlice* slice = pic->getSlice(s);
    if (s > 0 && !slice->isIntra())
    {
      slice->checkCollocatedRefIdx(s, pic);
    }
    pic->setCurrSliceIdx(s);
    m_pcSliceEncoder->setSliceIdx(s);
    slice->setRPS(slice0->getRPS());
    slice->setRPSidx(slice0->getRPSidx());
    // The substreams are shared by all segments of the picture; without the reset, a segment would
    // repeat the bits of the one before.
    for (TComOutputBitstream& substream : m_substreams)
    {
      substream.reset();
    }

    m_pcEntropyCoder->setEntropyCoder(m_pcCavlcCoder);
    m_pcCavlcCoder->setAuxPointer(stats);
    m_pcEntropyCoder->resetEntropy(slice);

    OutputNALUnit nalu(slice->getNalUnitType(), int(slice->getTLayer()));
    slice->setNoRaslOutputFlag(TComSlice::isCodedIRAP(slice->getNalUnitType()) &&
                               slice->getNalUnitType() != NAL_UNIT_CODED_SLICE_CRA);
    slice->setEncCABACTableIdx(m_pcSliceEncoder->getEncCABACTableIdx());

    // The stored-context table reflects the statistics before this segment's data
    // updates them, so it is written first, aside; the header carries the entry points
    // and so follows the slice data, and the table is put back behind it.
    TComOutputBitstream contextTable;
    m_pcEntropyCoder->setBitstream(&contextTable);
    m_pcEntropyCoder->encodeStoredContextTable(slice, stats);
    slice->setStatsRecordIdx(reserveStatsEntry(int(slice->getSliceType()), slice->getSliceQp(), stats));

    slice->clearSubstreamSizes();
    uint32_t sliceBins = 0;
    // The ALF parameters are passed only if they have been allocated, otherwise a null pointer.
    m_pcSliceEncoder->writeSliceData(pic, m_substreams.data(), sliceBins, m_alfParamsAllocated ? &m_alfParams : nullptr);
    binCount += sliceBins;

    m_pcEntropyCoder->setEntropyCoder(m_pcCavlcCoder);
    m_pcCavlcCoder->setAuxPointer(stats);
    m_pcEntropyCoder->setBitstream(&nalu.m_Bitstream);
    m_pcEntropyCoder->encodeSliceHeaderSyntax(slice);
    // The table loses its own stop bit here, so the single one written next closes header and
    // table together. headerBits therefore includes the table and the alignment.
    appendWithoutTrailingBits(nalu.m_Bitstream, contextTable);
    nalu.m_Bitstream.writeOneThenAlign();
    headerBits += nalu.m_Bitstream.getWrittenBitCount();

    // The substreams of the segment follow one another, from the one of its first CTU.
    const uint32_t firstCtuTs = slice->getSliceSegmentCurStartCtuTsAddr();
    // Stays 0 for a single tile without wavefronts, or with wavefronts but only one CTU row, where
    // there is just one substream.
    uint32_t firstSubstream = 0;
    if (picSym.getNumTiles() > 1 || (wavefronts && picSym.getFrameHeightInCtus() > 1))
    {
      const uint32_t firstCtuRs = picSym.getCtuTsToRsAddrMap(firstCtuTs);
      const uint32_t tile = picSym.getTileIdxMap(firstCtuRs);
      if (!wavefronts)
      {
        firstSubstream = tile;
      }
      else
      {
        const TComTile* t = picSym.getTComTile(tile);
        const uint32_t tileFirstRow = t->getFirstCtuRsAddr() / picSym.getFrameWidthInCtus();
        const uint32_t row = firstCtuRs / picSym.getFrameWidthInCtus();
        // Counts the CTU rows of all tiles above, then those of the tiles to the left in the same
        // tile row, then the rows inside the tile. With 2 x 2 tiles of 4 rows each, row 6 in tile
        // 3 gives 4 * 2 + 4 * 1 + 2 = 14.
        firstSubstream = tileFirstRow * tileColumns + t->getTileHeightInCtus() * (tile % tileColumns) +
                         (row - tileFirstRow);
      }
    }
    // The last substream has no entry point after it, so the stored sizes number one fewer than
    // the substreams.
    const uint32_t numSubstreams = slice->getNumberOfSubstreamSizes() + 1;
    for (uint32_t i = 0; i < numSubstreams; i++)
    {
      m_sliceDataWriter->appendBitstream(&m_substreams.at(firstSubstream + i));
    }

    attachSliceDataToNalUnit(nalu, m_sliceDataWriter);
    NALUnitEBSP* ebsp = new NALUnitEBSP(nalu);
    accessUnit.push_back(ebsp);
    const uint32_t unitBytes = uint32_t(ebsp->m_nalUnitData.str().size());
    totalBits += unitBytes * 8;
    vclBytes += unitBytes;
    m_lastSliceNalUnitType = slice->getNalUnitType();

    if (queueDecodingUnits)
    {
      // Each tally is cumulative over the whole access unit so far, parameter sets included. A
      // 100-byte parameter set followed by slices of 500 and 300 bytes gives 4800 bits in 2 units,
      // then 7200 bits in 3.
      DecodingUnitTally tally;
      for (const NALUnitEBSP* unit : accessUnit)
      {
        tally.numBits += int(unit->m_nalUnitData.str().size()) * 8;
        tally.numNalus++;
      }
      duData.push_back(tally);
    }

    if (slice->getSliceSegmentCurEndCtuTsAddr() >= numCtus)
    {
      break;
    }
  }
}

// Codes the received pictures in coding order. For each one it sets up slice 0 and its references,
// decides the CTUs, filters, writes the slices, then adds the SEI messages that depend on the
// result and copies the reconstruction out. accessUnits gains one entry per coded picture.
void TEncGOP::encodePictureGroup(int pocLast, int numPicRcvd, std::list<TComPic*>& pictures,
                                 std::list<TComPicYuv*>& recList, std::list<AccessUnitList>& accessUnits,
                                 bool isField, bool isTff, InputColourSpaceConversion snrCsc, bool printFrameMSE,
                                 bool printMSSSIM, TComStats* stats)
{
  chooseGopSize(pocLast, numPicRcvd, isField);
  m_iNumPicCoded = 0;
  m_sliceDataWriter = new TComOutputBitstream();
  SEIMessages leadingSeiMessages;
  SEIMessages nestedSeiMessages;
  SEIMessages duInfoSeiMessages;
  DecodingUnitTallies duData;

  FieldIrapReordering reordering;
  if (m_encTop->getEfficientFieldIRAPEnabled())
  {
    reordering.initialize(isField, m_iGopSize, pocLast, numPicRcvd, m_iLastIDR, this, m_encTop);
  }
  for (int i = 0; i < m_iGopSize; i++)
  {
    m_encTop->getGOPEntry(i).m_isEncoded = false;
  }

  bool lastUsedAlf = false;
  for (int gopIndex = 0; gopIndex < m_iGopSize; gopIndex++)
  {
    // While fields are being reordered, the entry to code differs from the loop index. Each way
    // out of the loop body must therefore restore gopIndex from gopEntry, including the continue
    // below.
    const int gopEntry = reordering.isReordering() ? reordering.adjustGopIndex(gopIndex) : gopIndex;
    const std::clock_t pictureStart = std::clock();

    int pocCurr = 0;
    int timeOffset = 0;
    computeEntryPoc(gopEntry, pocLast, numPicRcvd, isField, pocCurr, timeOffset);
    if (pocCurr >= m_encTop->getFramesToBeEncoded())
    {
      if (reordering.isReordering())
      {
        gopIndex = reordering.restoreGopIndex(gopEntry);
      }
      continue;
    }

    // Called once here to detect a new IDR picture and again below, because the type also depends
    // on m_iLastIDR, which may have just changed.
    const NalUnitType chosenType = chooseNalUnitType(pocCurr, m_iLastIDR, isField);
    if (chosenType == NAL_UNIT_CODED_SLICE_IDR_W_RADL || chosenType == NAL_UNIT_CODED_SLICE_IDR_N_LP)
    {
      m_iLastIDR = pocCurr;
    }

    accessUnits.push_back(AccessUnitList());
    AccessUnitList& accessUnit = accessUnits.back();

    TComPic* pic = nullptr;
    TComPicYuv* recOut = nullptr;
    findPictureForPoc(pictures, recList, numPicRcvd, timeOffset, pic, recOut, pocCurr, isField);

    // A reused picture buffer starts without the CNN loop-filter choices of the picture it
    // held before.
    pic->getPicSym()->clearCnnLoopFilterFlags();

    // Slice 0 of the picture.
    pic->deleteAllSlices();
    pic->addNewSlice();
    m_pcSliceEncoder->setSliceIdx(0);
    pic->setCurrSliceIdx(0);
    TComSlice* slice = nullptr;
    m_pcSliceEncoder->prepareSlice(pic, pocLast, pocCurr, gopEntry, slice, isField);
    pic->setField(isField);
    slice->setLastIDR(m_iLastIDR);
    slice->setSliceIdx(0);
    slice->setLFCrossSliceBoundaryFlag(slice->getPPS()->getLoopFilterAcrossSlicesEnabledFlag());

    const GOPEntry& entry = m_encTop->getGOPEntry(gopEntry);
    // The GOP entry can only turn a B slice into P or I. A slice that prepareSlice made intra
    // stays intra whatever the entry says.
    if (slice->isInterB() && entry.m_sliceType == 'P')
    {
      slice->setSliceType(P_SLICE);
    }
    if (slice->isInterB() && entry.m_sliceType == 'I')
    {
      slice->setSliceType(I_SLICE);
    }

    NalUnitType type = chooseNalUnitType(pocCurr, m_iLastIDR, isField);
    // Pictures that no other picture of their layer refers to take the _N variant of their type.
    // An intra picture in a GOP of size 1 keeps TRAIL_R.
    if (slice->getTemporalLayerNonReferenceFlag())
    {
      if (type == NAL_UNIT_CODED_SLICE_TRAIL_R && !(m_iGopSize == 1 && slice->isIntra()))
      {
        type = NAL_UNIT_CODED_SLICE_TRAIL_N;
      }
      else if (type == NAL_UNIT_CODED_SLICE_RADL_R)
      {
        type = NAL_UNIT_CODED_SLICE_RADL_N;
      }
      else if (type == NAL_UNIT_CODED_SLICE_RASL_R)
      {
        type = NAL_UNIT_CODED_SLICE_RASL_N;
      }
    }
    slice->setNalUnitType(type);

    xSetupReferenceStructure(slice, pic, gopEntry, pocCurr, isField);
    xSetupInterTools(slice, pic, gopEntry);
    const int rcEstimatedBits = m_encTop->getRateControl() ? xRateControlStartPicture(pic, gopEntry) : 0;

    // One substream per CTU row of each tile column with wavefronts, else per tile.
    const TComPicSym& picSym = *pic->getPicSym();
    const uint32_t rowsOfSubstreams = slice->getPPS()->getEntropyCodingSyncEnabledFlag()
                                        ? picSym.getFrameHeightInCtus()
                                        : picSym.getNumTileRowsMinus1() + 1;
    // The size covers the highest index xWriteSlices can form: 8 CTU rows and 2 tile columns with
    // wavefronts give 16 substreams, 0 to 15.
    m_substreams.assign(size_t(rowsOfSubstreams) * (picSym.getNumTileColumnsMinus1() + 1), TComOutputBitstream());
    if (slice->getSPS()->getUseFRUCMgrMode() != 0 && !slice->isIntra())
    {
      pic->getPicSym()->projectRefMotionFields();
    }

    // Sets the picture's clip bounds and the global g_ClipParam, so it must precede the CTU
    // decisions.
    xDecideClipBounds(pic, slice);

    xDecideSlices(pic, stats);
    duData.clear();

    uint32_t totalBits = 0;
    xRunLoopFilters(pic, accessUnit, gopEntry, totalBits, leadingSeiMessages, nestedSeiMessages);

    uint32_t binCount = 0;
    uint32_t vclBytes = 0;
    uint32_t headerBits = 0;
    xWriteSlices(pic, accessUnit, stats, totalBits, binCount, vclBytes, duData, headerBits);
    // accessUnit.back() is the last slice only until SEI units are added, so the padding has to
    // follow xWriteSlices directly.
    insertPaddingBytes(pic->getSlice(0), pic, binCount, vclBytes, accessUnit.back()->m_nalUnitData,
                       m_encTop->getCabacZeroWordPaddingEnabled());

    TComSlice* slice0 = pic->getSlice(0);
    const TComSPS* sps = slice0->getSPS();
    if (!sps->getUseATMVP())
    {
      pic->compressMotionField();
    }
    const double encodeSeconds = processSecondsSince(pictureStart);
    std::string digest;
    writeDecodedPictureHashSei(pic, accessUnit, int(slice0->getTLayer()), sps, digest);
    m_encTop->getGOPEntry(gopEntry).m_isEncoded = true;

    reportGopQuality(isField, isTff, gopEntry, pic, accessUnit, pictures, encodeSeconds, snrCsc, printFrameMSE,
                     printMSSSIM);
    if (!digest.empty())
    {
      static const char* const hashNames[] = { "", "MD5", "CRC", "Checksum" };
      std::printf(" [%s:%s]", hashNames[m_encTop->getDecodedPictureHashSEIEnabled()], digest.c_str());
    }
    if (m_encTop->getRateControl())
    {
      xRateControlFinishPicture(pic, rcEstimatedBits, headerBits, totalBits);
    }

    // Timing messages can carry decoding unit sizes, which are known only now that xWriteSlices
    // has filled duData.
    createPictureTimingSeiMessages(m_encTop->getEfficientFieldIRAPEnabled() ? gopEntry : 0, leadingSeiMessages,
                                   nestedSeiMessages, duInfoSeiMessages, slice0, isField, duData);
    if (m_encTop->getScalableNestingSEIEnabled())
    {
      createNestedSeiMessages(leadingSeiMessages, nestedSeiMessages);
    }
    writePictureSeiMessages(leadingSeiMessages, duInfoSeiMessages, accessUnit, int(slice0->getTLayer()), sps, duData);
    emitDecodingUnitSeis(duInfoSeiMessages, accessUnit, int(slice0->getTLayer()), sps, duData);

    TComPicYuv* rec = pic->getPicYuvRec();
    assert(rec->getWidth(COMPONENT_Y) == recOut->getWidth(COMPONENT_Y) &&
           "m_iPicWidth == pcPicYuvDst->getWidth(COMPONENT_Y)");
    assert(rec->getHeight(COMPONENT_Y) == recOut->getHeight(COMPONENT_Y) &&
           "m_iPicHeight == pcPicYuvDst->getHeight(COMPONENT_Y)");
    assert(rec->getChromaFormat() == recOut->getChromaFormat() &&
           "m_chromaFormatIDC == pcPicYuvDst->getChromaFormat()");
    // Copied after all in-loop filters, so the output matches what later pictures predict from.
    rec->copyTo(recOut, MAX_NUM_COMPONENT, true);
    pic->setReconMark(true);
    // Tests one bit of the mode: values 2 and 3 build the subsampled pictures, 1 does not. They
    // need the finished reconstruction.
    if ((sps->getUseKLT() & 2) != 0)
    {
      m_encTop->getPredSearch()->buildSubSampleReferencePictures(pic);
    }
    m_iNumPicCoded++;
    m_totalCoded++;
    lastUsedAlf = sps->getUseALF();
    std::printf("\n");
    std::fflush(stdout);
    printCodingProgress(m_totalCoded);

    // Restored from the entry just coded, so that the partner of a swapped pair follows.
    if (reordering.isReordering())
    {
      gopIndex = reordering.restoreGopIndex(gopEntry);
    }
  }

  delete m_sliceDataWriter;
  m_sliceDataWriter = nullptr;
  if (lastUsedAlf && m_alfParamsAllocated)
  {
    TComAdaptiveLoopFilter::releaseAlfParams(&m_alfParams);
    m_alfParamsAllocated = false;
  }
  // Entries skipped for lying past the end of the sequence are not counted, so the coded pictures
  // must equal those received.
  assert(m_iNumPicCoded == numPicRcvd && "(m_iNumPicCoded == iNumPicRcvd)");
}
