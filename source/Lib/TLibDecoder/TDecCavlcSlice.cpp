// The slice segment header, its reference syntax and weight table, the entry points,
// the adaptive-clipping bounds and the stored-context table.

#include "TDecCavlc.h"
#include "TLibCommon/TComHlsSyntax.h"
#include "TLibCommon/TComStats.h"

// Reads a slice segment header in two calls that share the bitstream position and the slice:
// parseSliceHeaderSyntax fills the slice and records the entry-point offsets as coded, then
// parseStoredContextTable reads on to the first data byte and replaces the offsets with sizes. The
// order of reads is fixed by the syntax, and many elements exist or have their length only because
// of earlier ones, such as the slice type, the reference picture set and the reference counts. A
// dependent segment skips the whole middle of the header, so those slice fields keep what the
// caller put there. A refusal at any depth unwinds to the guarded() call at the top.
void TDecCavlc::parseSliceHeaderSyntax(TComSlice* pcSlice, ParameterSetManager* parameterSetManager, int prevTid0POC)
{
  guarded([&] { xParseSliceHeader(pcSlice, parameterSetManager, prevTid0POC); });
}

// Has to follow parseSliceHeaderSyntax on the same bitstream, since it looks up the table entry by
// the slice type and QP and converts the offsets recorded there.
void TDecCavlc::parseStoredContextTable(TComSlice* pcSlice, TComStats* pcStats)
{
  guarded([&] { xParseStoredContextTable(pcSlice, pcStats); });
}

// Appends the long-term pictures behind the short-term ones already in rps, so the short-term set
// must be complete and the slice POC set before the call.
void TDecCavlc::xParseLongTermPictures(TComSlice* pcSlice, const TComSPS* sps, TComReferencePictureSet* rps, int pocLsb)
{
  const uint32_t bitsForPoc = sps->getBitsForPOC();
  const int64_t maxPocLsb = int64_t(1) << bitsForPoc;
  const int shortTerm = rps->getNumberOfNegativePictures() + rps->getNumberOfPositivePictures();
  // Both long-term counts share the space the short-term pictures leave, so the indices written
  // below stay under MAX_NUM_REF_PICS.
  const uint32_t room = uint32_t(MAX_NUM_REF_PICS - shortTerm);
  const uint32_t numLtrpInSPS =
    sps->getNumLongTermRefPicSPS() > 0 ? xReadUvlcMax("num_long_term_sps", std::min(room, sps->getNumLongTermRefPicSPS())) : 0;
  const uint32_t numLtrpInSH = xReadUvlcMax("num_long_term_pics", room - numLtrpInSPS);
  const int total = int(numLtrpInSPS + numLtrpInSH);
  // With a single SPS candidate the index takes no bits and is inferred as 0.
  const uint32_t ltIdxBits = hls::ceilLog2(sps->getNumLongTermRefPicSPS());
  const int slicePoc = pcSlice->getPOC();

  // The cycle codes depend on the entries before them, so the helper is told of each entry in
  // coding order, through cycleOf or noMsb.
  hls::LongTermMsbCycle msbCycle{ int(numLtrpInSPS) };
  int c = 0;
  // The first coded entry gets the highest index: with 3 short-term and 2 long-term pictures, c =
  // 0 fills entry 4 and c = 1 fills entry 3.
  for (int j = shortTerm + total - 1; j >= shortTerm; j--, c++)
  {
    int lsb;
    bool used;
    if (c < int(numLtrpInSPS))
    {
      const uint32_t idx = ltIdxBits > 0 ? xReadCode(ltIdxBits, "lt_idx_sps") : 0;
      // The bit length rounds up, so 3 candidates use 2 bits and a coded 3 has to be refused
      // before it indexes the SPS tables.
      checkRange("lt_idx_sps", idx, 0, int64_t(sps->getNumLongTermRefPicSPS()) - 1);
      lsb = int(sps->getLtRefPicPocLsbSps(idx));
      used = sps->getUsedByCurrPicLtSPSFlag(idx);
    }
    else
    {
      lsb = int(xReadCode(bitsForPoc, "poc_lsb_lt"));
      used = xReadFlag("used_by_curr_pic_lt_flag");
    }
    const bool msbPresent = xReadFlag("delta_poc_msb_present_flag");
    // Without MSB information the entry's POC is just the LSB value, so the delta POC stored below
    // is then no true picture distance; the MSB-present flag tells the two cases apart.
    int poc = lsb;
    int cycle = 0;
    if (msbPresent)
    {
      const uint32_t coded = xReadUvlc("delta_poc_msb_cycle_lt");
      cycle = msbCycle.cycleOf(c, coded);
      // Removes the slice's own LSBs and the coded number of LSB cycles, then adds the picture's
      // LSBs. With slice POC 300, 8 LSB bits (pocLsb 44), cycle 1 and lsb 250 this gives 300 - 256
      // - 44 + 250 = 250. It is done in 64 bits because a large cycle would overflow an int.
      const int64_t fullPoc = int64_t(slicePoc) - int64_t(cycle) * maxPocLsb - pocLsb + lsb;
      // Half the int range makes the narrowing exact and leaves headroom for the subtraction of
      // the slice POC.
      if (fullPoc < INT32_MIN / 2 || fullPoc > INT32_MAX / 2)
      {
        refuse("delta_poc_msb_cycle_lt = %u gives a long-term POC out of range", coded);
      }
      poc = int(fullPoc);
    }
    else
    {
      msbCycle.noMsb(c);
    }
    rps->setPOC(j, poc);
    rps->setDeltaPOC(j, poc - slicePoc);
    rps->setUsed(j, used);
    rps->setPocLSBLT(j, lsb);
    rps->setDeltaPocMSBCycleLT(j, cycle);
    rps->setDeltaPocMSBPresentFlag(j, msbPresent);
    rps->setCheckLTMSBPresent(j, msbPresent);
  }
  rps->setNumberOfLongtermPictures(total);
  rps->setNumberOfPictures(shortTerm + total);
}

// Needs the final reference picture set and reference counts. The caller calls it only with more
// than one usable picture, so each entry has at least one bit.
void TDecCavlc::xParseRefPicListModification(TComSlice* pcSlice)
{
  TComRefPicListModification* mod = pcSlice->getRefPicListModification();
  const uint32_t numUsed = uint32_t(pcSlice->countUsedByCurrRefs());
  const uint32_t length = hls::ceilLog2(numUsed);
  // A P slice reads list 0 only; its list 1 flag keeps the state from the caller's reset of the
  // modification object.
  for (int l = 0; l < (pcSlice->isInterB() ? 2 : 1); l++)
  {
    const RefPicList list = RefPicList(l);
    const bool modified = xReadFlag(l == 0 ? "ref_pic_list_modification_flag_l0" : "ref_pic_list_modification_flag_l1");
    if (l == 0)
    {
      mod->setRefPicListModificationFlagL0(modified);
    }
    else
    {
      mod->setRefPicListModificationFlagL1(modified);
    }
    if (!modified)
    {
      continue;
    }
    for (int i = 0; i < pcSlice->getNumRefIdx(list); i++)
    {
      const char* name = l == 0 ? "list_entry_l0" : "list_entry_l1";
      const uint32_t entry = xReadCode(length, name);
      // Three usable pictures give 2-bit entries, so the value 3 can be coded but names no
      // picture. The same picture may appear in several entries.
      checkRange(name, entry, 0, int64_t(numUsed) - 1);
      if (l == 0)
      {
        mod->setRefPicSetIdxL0(uint32_t(i), entry);
      }
      else
      {
        mod->setRefPicSetIdxL1(uint32_t(i), entry);
      }
    }
  }
}

// Goes over each list in three passes because the syntax sends all luma flags, then all chroma
// flags, then the weights and offsets. Merging the loops would read the bits in the wrong order.
void TDecCavlc::parsePredWeightTable(TComSlice* pcSlice, const TComSPS* sps)
{
  const bool chroma = sps->getChromaFormatIdc() != CHROMA_400;
  const bool highPrecision = sps->getHighPrecisionOffsetsEnabledFlag();
  // High precision scales the offset range with the bit depth: 10 bits give 512, so offsets run
  // from -512 to 511; otherwise they run from -128 to 127 at any depth.
  const int lumaRange = highPrecision ? (1 << sps->getBitDepth(CHANNEL_TYPE_LUMA)) / 2 : 128;
  const int chromaRange = highPrecision ? (1 << sps->getBitDepth(CHANNEL_TYPE_CHROMA)) / 2 : 128;

  const uint32_t lumaDenom = xReadUvlcMax("luma_log2_weight_denom", 7);
  uint32_t chromaDenom = 0;
  if (chroma)
  {
    const int32_t delta = xReadSvlc("delta_chroma_log2_weight_denom");
    // Keeps the chroma denominator within 0..7 as well; with a luma denominator of 5 the delta may
    // be -5..2.
    checkRange("delta_chroma_log2_weight_denom", delta, -int32_t(lumaDenom), 7 - int32_t(lumaDenom));
    chromaDenom = uint32_t(int32_t(lumaDenom) + delta);
  }

  uint32_t totalSignalledWeightFlags = 0;
  for (int l = 0; l < (pcSlice->isInterB() ? 2 : 1); l++)
  {
    const RefPicList list = RefPicList(l);
    const int numRef = pcSlice->getNumRefIdx(list);
    for (int r = 0; r < numRef; r++)
    {
      WeightedPredictionParams* wp = pcSlice->getWeightParams(list, r);
      wp[COMPONENT_Y].uiLog2WeightDenom = lumaDenom;
      wp[COMPONENT_Cb].uiLog2WeightDenom = chromaDenom;
      wp[COMPONENT_Cr].uiLog2WeightDenom = chromaDenom;
      wp[COMPONENT_Y].bPresentFlag = xReadFlag("luma_weight_flag");
      totalSignalledWeightFlags += wp[COMPONENT_Y].bPresentFlag;
    }
    for (int r = 0; r < numRef; r++)
    {
      WeightedPredictionParams* wp = pcSlice->getWeightParams(list, r);
      // In monochrome no flag is read and both chroma entries count as absent, which gives them
      // the neutral weight below.
      const bool present = chroma && xReadFlag("chroma_weight_flag");
      wp[COMPONENT_Cb].bPresentFlag = present;
      wp[COMPONENT_Cr].bPresentFlag = present;
      // One chroma flag covers both Cb and Cr and so counts twice.
      totalSignalledWeightFlags += 2 * present;
    }
    for (int r = 0; r < numRef; r++)
    {
      WeightedPredictionParams* wp = pcSlice->getWeightParams(list, r);
      WeightedPredictionParams& luma = wp[COMPONENT_Y];
      if (luma.bPresentFlag)
      {
        // The weight is coded as the difference from unity: with denominator 6 unity is 64, and a
        // delta of -10 gives 54.
        luma.iWeight = xReadSvlcRange("delta_luma_weight", -128, 127) + (1 << lumaDenom);
        luma.iOffset = xReadSvlcRange("luma_offset", -lumaRange, lumaRange - 1);
      }
      else
      {
        luma.iWeight = 1 << lumaDenom;
        luma.iOffset = 0;
      }
      for (int c = COMPONENT_Cb; c <= COMPONENT_Cr; c++)
      {
        WeightedPredictionParams& cw = wp[c];
        if (cw.bPresentFlag)
        {
          cw.iWeight = xReadSvlcRange("delta_chroma_weight", -128, 127) + (1 << chromaDenom);
          const int deltaOffset = xReadSvlcRange("delta_chroma_offset", -4 * chromaRange, 4 * chromaRange - 1);
          // The offset is coded against a prediction from the weight that keeps mid-range chroma
          // in place. With range 128, denominator 6 and weight 80 the prediction is 128 - 160 =
          // -32, so a delta of 5 gives -27. At unity weight the prediction is 0. The clip is
          // needed because the delta range is four times as wide as the offset range.
          const int offset = chromaRange + deltaOffset - ((chromaRange * cw.iWeight) >> chromaDenom);
          cw.iOffset = Clip3(-chromaRange, chromaRange - 1, offset);
        }
        else
        {
          cw.iWeight = 1 << chromaDenom;
          cw.iOffset = 0;
        }
      }
    }
    // Clears the flags of the unused entries so that none left from earlier use of the slice looks
    // signalled; their weights are not touched.
    for (int r = numRef; r < MAX_NUM_REF; r++)
    {
      WeightedPredictionParams* wp = pcSlice->getWeightParams(list, r);
      for (int c = 0; c < MAX_NUM_COMPONENT; c++)
      {
        wp[c].bPresentFlag = false;
      }
    }
  }
  // The limit covers both lists together: 8 entries with luma and chroma flags reach 24, and one
  // more luma flag is refused. The weight tables are derived only after this check.
  if (totalSignalledWeightFlags > 24)
  {
    refuse("%u weight flags signalled (luma plus twice chroma), at most 24", totalSignalledWeightFlags);
  }
  pcSlice->deriveWeightTables(*sps);
}

void TDecCavlc::xParseClippingBounds(TComSlice* pcSlice, const TComPPS* pps, bool firstSegment)
{
  // Later segments carry no bounds, so nothing is read and the slice's clipping parameters stay as
  // they are.
  if (!firstSegment)
  {
    return;
  }
  ClipParam& clip = pcSlice->getClipParam();
  // Starts from inactive defaults with the full sample range, such as 0..255 at 8 bits, so every
  // early return below leaves usable bounds. The bit depths are the process-wide ones, so the SPS
  // in use has to be the one that last set them.
  clip = ClipParam();
  clip.setRange(COMPONENT_Y, 0, (1 << ClipParam::nbBitsY) - 1);
  clip.setRange(COMPONENT_Cb, 0, (1 << ClipParam::nbBitsUV) - 1);
  clip.setRange(COMPONENT_Cr, 0, (1 << ClipParam::nbBitsUV) - 1);
  if (!pps->getUseClipQuant())
  {
    return;
  }
  // The bounds are sent without their lowest cquantiz bits. With 10-bit luma and a shift of 2 they
  // take 8 bits, and a coded 255 means 1020, not 1023.
  const int shift = ClipParam::cquantiz;
  const uint32_t bitsY = uint32_t(ClipParam::nbBitsY - shift);
  const uint32_t bitsUV = uint32_t(ClipParam::nbBitsUV - shift);
  clip.isActive = xReadFlag("clip_luma_active_flag");
  // An inactive luma flag ends the syntax; chroma bounds can be sent only together with luma
  // bounds.
  if (!clip.isActive)
  {
    return;
  }
  // Minimum and maximum are read in separate statements because C++ does not fix the evaluation
  // order of function arguments.
  const int32_t yMin = int32_t(xReadCode(bitsY, "clip_luma_min")) << shift;
  const int32_t yMax = int32_t(xReadCode(bitsY, "clip_luma_max")) << shift;
  clip.setRange(COMPONENT_Y, yMin, yMax);
  clip.isChromaActive = xReadFlag("clip_chroma_active_flag");
  if (clip.isChromaActive)
  {
    for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
    {
      const int32_t lo = int32_t(xReadCode(bitsUV, "clip_chroma_min")) << shift;
      const int32_t hi = int32_t(xReadCode(bitsUV, "clip_chroma_max")) << shift;
      clip.setRange(c, lo, hi);
    }
  }
}

namespace
{
// The tile grid of the PPS must fit the SPS picture before any tile layout is built.
bool tileGridFits(const TComPPS* pps, uint32_t widthInCtus, uint32_t heightInCtus)
{
  if (!pps->getTilesEnabledFlag())
  {
    return true;
  }
  // With uniform spacing both sums stay 0 and only the tile counts are tested.
  uint32_t explicitWidth = 0;
  uint32_t explicitHeight = 0;
  if (!pps->getTileUniformSpacingFlag())
  {
    for (int i = 0; i < pps->getNumTileColumnsMinus1(); i++)
    {
      explicitWidth += pps->getTileColumnWidth(uint32_t(i));
    }
    for (int i = 0; i < pps->getNumTileRowsMinus1(); i++)
    {
      explicitHeight += pps->getTileRowHeight(uint32_t(i));
    }
  }
  // The last column and row are not coded and take what is left, so the strict comparison keeps at
  // least one CTU for them. In a picture 10 CTUs wide, explicit widths of 4 and 5 leave 1, while 4
  // and 6 are refused.
  return uint32_t(pps->getNumTileColumnsMinus1()) < widthInCtus && explicitWidth < widthInCtus &&
         uint32_t(pps->getNumTileRowsMinus1()) < heightInCtus && explicitHeight < heightInCtus;
}
}  // namespace

// Reads from the first flag up to the header extension; the stored-context table and the alignment
// are left to parseStoredContextTable. Fields are written to the slice as they are read, so a
// refusal leaves it half filled.
void TDecCavlc::xParseSliceHeader(TComSlice* pcSlice, ParameterSetManager* parameterSetManager, int prevTid0POC)
{
  const NalUnitType nalType = pcSlice->getNalUnitType();
  const bool firstSegment = xReadFlag("first_slice_segment_in_pic_flag");
  if (TComSlice::isCodedIRAP(nalType))
  {
    pcSlice->setNoOutputPriorPicsFlag(xReadFlag("no_output_of_prior_pics_flag"));
  }
  // The id is bounded before the lookup, and an id in range may still name a PPS or SPS that was
  // never received, hence the two null checks.
  const uint32_t ppsId = xReadUvlcMax("slice_pic_parameter_set_id", ParameterSetManager::MAX_NUM_PPS - 1);
  const TComPPS* pps = parameterSetManager->getPPS(int(ppsId));
  if (pps == nullptr)
  {
    refuse("slice_pic_parameter_set_id = %u names no received PPS", ppsId);
  }
  const TComSPS* sps = parameterSetManager->getSPS(pps->getSPSId());
  if (sps == nullptr)
  {
    refuse("PPS %u names SPS %d, which was not received", ppsId, pps->getSPSId());
  }
  pcSlice->setPPSId(int(ppsId));
  const bool chroma = sps->getChromaFormatIdc() != CHROMA_400;

  const uint32_t ctuSize = sps->getCTUSize();
  // Rounds up so that a partial CTU at the border counts: 1080 lines with CTUs of 128 make 9 rows.
  const uint32_t widthInCtus = (uint32_t(sps->getPicWidthInLumaSamples()) + ctuSize - 1) / ctuSize;
  const uint32_t heightInCtus = (uint32_t(sps->getPicHeightInLumaSamples()) + ctuSize - 1) / ctuSize;
  // This can be tested only here, where the PPS is paired with the SPS that gives the picture
  // size.
  if (!tileGridFits(pps, widthInCtus, heightInCtus))
  {
    refuse("the tile grid of PPS %u (%d x %d tiles) does not fit a picture of %u x %u CTUs", ppsId,
           pps->getNumTileColumnsMinus1() + 1, pps->getNumTileRowsMinus1() + 1, widthInCtus, heightInCtus);
  }

  // The order of the operands matters: the flag is in the bitstream only when the two conditions
  // before it hold.
  const bool dependent = pps->getDependentSliceSegmentsEnabledFlag() && !firstSegment &&
                         xReadFlag("dependent_slice_segment_flag");
  pcSlice->setDependentSliceSegmentFlag(dependent);
  const uint32_t numCtus = widthInCtus * heightInCtus;
  uint32_t address = 0;
  if (!firstSegment)
  {
    // A picture of 135 CTUs uses 8 address bits, so 135..255 can be coded and are refused. Address
    // 0 belongs to the first segment, hence the lower limit of 1.
    const uint32_t addressBits = hls::ceilLog2(numCtus);
    if (addressBits == 0)
    {
      refuse("a slice segment other than the first in a picture of one CTU");
    }
    address = xReadCode(addressBits, "slice_segment_address");
    checkRange("slice_segment_address", address, 1, int64_t(numCtus) - 1);
  }
  pcSlice->setSliceSegmentCurStartCtuTsAddr(address);
  // The end is set to the end of the picture, since the header does not say where the segment
  // stops.
  pcSlice->setSliceSegmentCurEndCtuTsAddr(numCtus);

  if (!dependent)
  {
    pcSlice->setSliceCurStartCtuTsAddr(address);
    pcSlice->setSliceCurEndCtuTsAddr(numCtus);
    // The reserved bits are dropped but have to be read to stay in step with the syntax.
    for (int i = 0; i < pps->getNumExtraSliceHeaderBits(); i++)
    {
      xReadFlag("slice_reserved_flag");
    }
    pcSlice->setSliceType(SliceType(xReadUvlcMax("slice_type", I_SLICE)));
    pcSlice->setPicOutputFlag(pps->getOutputFlagPresentFlag() ? xReadFlag("pic_output_flag") : true);

    // The slice fills its own set, and an SPS set is copied into it, so the long-term pictures
    // added later do not alter the SPS.
    TComReferencePictureSet* rps = pcSlice->getLocalRPS();
    *rps = TComReferencePictureSet();
    pcSlice->setRPS(rps);
    // The index stays -1 unless a set of the SPS is chosen below.
    pcSlice->setRPSidx(-1);
    if (pcSlice->getIdrPicFlag())
    {
      pcSlice->setPOC(0);
      pcSlice->setEnableTMVPFlag(false);
    }
    else
    {
      const uint32_t bitsForPoc = sps->getBitsForPOC();
      const int maxPocLsb = 1 << bitsForPoc;
      const int pocLsb = int(xReadCode(bitsForPoc, "slice_pic_order_cnt_lsb"));
      // The mask also works for a negative POC: with 256 LSB values, -3 splits into LSB 253 and
      // MSB -256.
      const int prevLsb = prevTid0POC & (maxPocLsb - 1);
      const int prevMsb = prevTid0POC - prevLsb;
      int pocMsb = prevMsb;
      // Picks the MSB that puts the POC nearest to the previous one. With 256 LSB values, a
      // previous POC of 250 and LSB 4 differ by 246, so the LSB has wrapped and the POC is 260. In
      // the other direction, previous POC 260 and LSB 250 give 250.
      if (pocLsb < prevLsb && prevLsb - pocLsb >= maxPocLsb / 2)
      {
        pocMsb = prevMsb + maxPocLsb;
      }
      else if (pocLsb > prevLsb && pocLsb - prevLsb > maxPocLsb / 2)
      {
        pocMsb = prevMsb - maxPocLsb;
      }
      const bool isBla = nalType == NAL_UNIT_CODED_SLICE_BLA_W_LP || nalType == NAL_UNIT_CODED_SLICE_BLA_W_RADL ||
                         nalType == NAL_UNIT_CODED_SLICE_BLA_N_LP;
      // A BLA picture starts a new POC count, so its MSB part is dropped.
      pcSlice->setPOC((isBla ? 0 : pocMsb) + pocLsb);

      const int numSpsSets = sps->getRPSList()->getNumberOfReferencePictureSets();
      if (xReadFlag("short_term_ref_pic_set_sps_flag"))
      {
        if (numSpsSets == 0)
        {
          refuse("short_term_ref_pic_set_sps_flag = 1 with no reference picture set in SPS %d", sps->getSPSId());
        }
        const uint32_t idx =
          numSpsSets > 1 ? xReadCode(hls::ceilLog2(uint32_t(numSpsSets)), "short_term_ref_pic_set_idx") : 0;
        // Five sets use a 3-bit index, so 5..7 have to be refused before the list is accessed.
        checkRange("short_term_ref_pic_set_idx", idx, 0, numSpsSets - 1);
        *rps = *sps->getRPSList()->getReferencePictureSet(int(idx));
        pcSlice->setRPSidx(int(idx));
      }
      else
      {
        parseShortTermRefPicSet(sps, rps, numSpsSets);
      }
      if (sps->getLongTermRefsPresent())
      {
        xParseLongTermPictures(pcSlice, sps, rps, pocLsb);
      }
      // A BLA picture refers to no earlier picture, but its sets are in the bitstream and had to
      // be read first; only then are they discarded.
      if (isBla)
      {
        *rps = TComReferencePictureSet();
      }
      pcSlice->setEnableTMVPFlag(sps->getTMVPFlagsPresent() && xReadFlag("slice_temporal_mvp_enabled_flag"));
    }

    const bool saoLuma = sps->getUseSAO() && xReadFlag("slice_sao_luma_flag");
    const bool saoChroma = sps->getUseSAO() && chroma && xReadFlag("slice_sao_chroma_flag");
    pcSlice->setSaoEnabledFlag(CHANNEL_TYPE_LUMA, saoLuma);
    pcSlice->setSaoEnabledFlag(CHANNEL_TYPE_CHROMA, saoChroma);
    if (pcSlice->getIdrPicFlag())
    {
      pcSlice->setEnableTMVPFlag(false);
    }

    if (!pcSlice->isIntra())
    {
      if (xReadFlag("num_ref_idx_active_override_flag"))
      {
        pcSlice->setNumRefIdx(REF_PIC_LIST_0, int(xReadUvlcMax("num_ref_idx_l0_active_minus1", MAX_NUM_REF - 1)) + 1);
        // A P slice always gets 0 entries in list 1, so later code can go by the count alone.
        pcSlice->setNumRefIdx(REF_PIC_LIST_1, pcSlice->isInterB()
                                                ? int(xReadUvlcMax("num_ref_idx_l1_active_minus1", MAX_NUM_REF - 1)) + 1
                                                : 0);
      }
      else
      {
        pcSlice->setNumRefIdx(REF_PIC_LIST_0, int(pps->getNumRefIdxL0DefaultActive()));
        pcSlice->setNumRefIdx(REF_PIC_LIST_1, pcSlice->isInterB() ? int(pps->getNumRefIdxL1DefaultActive()) : 0);
      }
    }

    *pcSlice->getRefPicListModification() = TComRefPicListModification();
    // Counting the usable pictures needs the reference picture set complete, long-term part
    // included. With fewer than two there is nothing to reorder and no flags are sent.
    if (pps->getListsModificationPresentFlag() && !pcSlice->isIntra() && pcSlice->countUsedByCurrRefs() > 1)
    {
      xParseRefPicListModification(pcSlice);
    }
    pcSlice->setMvdL1ZeroFlag(pcSlice->isInterB() && xReadFlag("mvd_l1_zero_flag"));
    pcSlice->setCabacInitFlag(!pcSlice->isIntra() && pps->getCabacInitPresentFlag() && xReadFlag("cabac_init_flag"));

    if (pcSlice->getEnableTMVPFlag())
    {
      // A slice that is not B has no flag, and list 0 is inferred.
      pcSlice->setColFromL0Flag(pcSlice->isInterB() ? xReadFlag("collocated_from_l0_flag") : true);
      pcSlice->setColRefIdx(0);
      if (!pcSlice->isIntra())
      {
        const RefPicList colList = pcSlice->getColFromL0Flag() ? REF_PIC_LIST_0 : REF_PIC_LIST_1;
        const int numRef = pcSlice->getNumRefIdx(colList);
        if (numRef > 1)
        {
          // The index is sent only if the list has a choice, and it is bounded by the active count
          // set above.
          pcSlice->setColRefIdx(xReadUvlcMax("collocated_ref_idx", uint32_t(numRef - 1)));
        }
      }
    }
    if ((pcSlice->isInterP() && pps->getUseWP()) || (pcSlice->isInterB() && pps->getWPBiPred()))
    {
      parsePredWeightTable(pcSlice, sps);
    }

    if (pcSlice->isIntra())
    {
      pcSlice->setApplyIC(false);
      pcSlice->setMaxBTSize(32);
    }
    else
    {
      pcSlice->setApplyIC(sps->getIlluCompEnable() && xReadFlag("slice_ic_enabled_flag"));
      const uint32_t log2Ctu = hls::floorLog2(ctuSize);
      // The size is coded as a number of halvings from the CTU size: 128 with a code of 2 gives
      // 32. The limit keeps the result at or above the minimum CU size.
      pcSlice->setMaxBTSize(ctuSize >> xReadUvlcMax("log2_diff_ctu_max_bt_size", log2Ctu - MIN_CU_LOG2));
      const uint32_t base = hls::mergeCandidateBase(sps->getUseATMVP());
      // The count is coded as the distance from the base, and the limit keeps at least one
      // candidate: with a base of 5, codes 0..4 give 5..1.
      pcSlice->setMaxNumMergeCand(base - xReadUvlcMax("five_minus_max_num_merge_cand", base - 1));
    }

    const int qpBdOffsetY = sps->getQpBDOffset(CHANNEL_TYPE_LUMA);
    const int32_t qpDelta = xReadSvlc("slice_qp_delta");
    // The delta itself has no range check, so the sum is formed in 64 bits and the resulting QP is
    // checked instead.
    const int64_t sliceQp = 26 + int64_t(pps->getPicInitQPMinus26()) + qpDelta;
    if (sliceQp < -qpBdOffsetY || sliceQp > MAX_QP)
    {
      refuse("slice_qp_delta = %d gives slice QP %lld out of range (%d..%d)", qpDelta, (long long)sliceQp, -qpBdOffsetY,
             MAX_QP);
    }
    pcSlice->setSliceQp(int(sliceQp));
    if (sps->getUseBBR() && !pcSlice->isIntra())
    {
      const int32_t bgDelta = xReadSvlc("slice_bg_qp_delta");
      // The background delta is subtracted: slice QP 30 and delta 4 give 26.
      const int64_t bgQp = sliceQp - bgDelta;
      if (bgQp < -qpBdOffsetY || bgQp > MAX_QP)
      {
        refuse("slice_bg_qp_delta = %d gives background QP %lld out of range (%d..%d)", bgDelta, (long long)bgQp,
               -qpBdOffsetY, MAX_QP);
      }
      pcSlice->setSliceBgQp(int(bgQp));
    }

    for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
    {
      int delta = 0;
      if (pps->getSliceChromaQpFlag() && chroma)
      {
        const char* name = c == COMPONENT_Cb ? "slice_cb_qp_offset" : "slice_cr_qp_offset";
        delta = xReadSvlcRange(name, -12, 12);
        // The slice offset and the PPS offset are limited one by one and as a sum: 8 in the PPS
        // and 5 here make 13, which is refused.
        if (pps->getQpOffset(c) + delta < -12 || pps->getQpOffset(c) + delta > 12)
        {
          refuse("%s = %d with the PPS offset %d is out of range (-12..12)", name, delta, pps->getQpOffset(c));
        }
      }
      pcSlice->setSliceChromaQpDelta(c, delta);
    }
    pcSlice->setUseChromaQpAdj(pps->getChromaQpOffsetListEnabledFlag() && xReadFlag("cu_chroma_qp_offset_enabled_flag"));

    // There are three sources for the deblocking settings: the slice when it overrides, the PPS
    // when it does not, and fixed defaults with the filter on when the PPS has no control syntax.
    // An override that disables the filter leaves the two offsets unwritten.
    if (pps->getDeblockingFilterControlPresentFlag())
    {
      const bool overrideFlag =
        pps->getDeblockingFilterOverrideEnabledFlag() && xReadFlag("deblocking_filter_override_flag");
      pcSlice->setDeblockingFilterOverrideFlag(overrideFlag);
      if (overrideFlag)
      {
        pcSlice->setDeblockingFilterDisable(xReadFlag("slice_deblocking_filter_disabled_flag"));
        if (!pcSlice->getDeblockingFilterDisable())
        {
          pcSlice->setDeblockingFilterBetaOffsetDiv2(xReadSvlcRange("slice_beta_offset_div2", -6, 6));
          pcSlice->setDeblockingFilterTcOffsetDiv2(xReadSvlcRange("slice_tc_offset_div2", -6, 6));
        }
      }
      else
      {
        pcSlice->setDeblockingFilterDisable(pps->getPPSDeblockingFilterDisabledFlag());
        pcSlice->setDeblockingFilterBetaOffsetDiv2(pps->getDeblockingFilterBetaOffsetDiv2());
        pcSlice->setDeblockingFilterTcOffsetDiv2(pps->getDeblockingFilterTcOffsetDiv2());
      }
    }
    else
    {
      pcSlice->setDeblockingFilterOverrideFlag(false);
      pcSlice->setDeblockingFilterDisable(false);
      pcSlice->setDeblockingFilterBetaOffsetDiv2(0);
      pcSlice->setDeblockingFilterTcOffsetDiv2(0);
    }
    const bool saoUsed = sps->getUseSAO() && (saoLuma || (chroma && saoChroma));
    // The flag is sent only if the PPS allows filtering across slices and at least one of SAO and
    // deblocking is active in this slice; otherwise the PPS value is taken over.
    if (pps->getLoopFilterAcrossSlicesEnabledFlag() && (saoUsed || !pcSlice->getDeblockingFilterDisable()))
    {
      pcSlice->setLFCrossSliceBoundaryFlag(xReadFlag("slice_loop_filter_across_slices_enabled_flag"));
    }
    else
    {
      pcSlice->setLFCrossSliceBoundaryFlag(pps->getLoopFilterAcrossSlicesEnabledFlag());
    }
  }

  // Entry-point offsets as coded (escaped bytes); parseStoredContextTable turns them
  // into substream sizes once the start of the slice data is known.
  pcSlice->clearSubstreamSizes();
  if (pps->getTilesEnabledFlag() || pps->getEntropyCodingSyncEnabledFlag())
  {
    // Offsets count the bytes of the unit with its emulation-prevention bytes, so those removed
    // from the buffer are added back.
    const uint32_t unitBytes = uint32_t(m_pcBitstream->getFifo().size() + m_pcBitstream->getEmulationPreventionPositionCount());
    const uint32_t numEntryPoints =
      xReadUvlcMax("num_entry_point_offsets", std::min(numCtus - 1 - address, unitBytes));
    if (numEntryPoints > 0)
    {
      const uint32_t offsetLenMinus1 = xReadUvlcMax("offset_len_minus1", 31);
      for (uint32_t i = 0; i < numEntryPoints; i++)
      {
        const uint32_t offsetMinus1 = xReadCode(offsetLenMinus1 + 1, "entry_point_offset_minus1");
        // Checking before the 1 is added matters for 32-bit offsets, where 0xFFFFFFFF would wrap
        // to 0.
        checkRange("entry_point_offset_minus1", offsetMinus1, 0, int64_t(unitBytes) - 1);
        pcSlice->addSubstreamSize(offsetMinus1 + 1);
      }
    }
  }

  xParseClippingBounds(pcSlice, pps, firstSegment);

  if (pps->getSliceHeaderExtensionPresentFlag())
  {
    const uint32_t length = xReadUvlcMax("slice_segment_header_extension_length", 256);
    for (uint32_t i = 0; i < length; i++)
    {
      xReadCode(8, "slice_segment_header_extension_data_byte");
    }
  }
}

void TDecCavlc::xDeriveSubstreamSizes(TComSlice* pcSlice)
{
  const uint32_t numEntryPoints = pcSlice->getNumberOfSubstreamSizes();
  if (numEntryPoints == 0)
  {
    return;
  }
  const std::vector<uint32_t>& escapes = m_pcBitstream->getEmulationPreventionPositions();
  // The slice data start in the escaped unit: the bytes read so far plus the escapes among them.
  uint64_t start = m_pcBitstream->getByteLocation();
  // Relies on ascending positions. With 20 bytes read and escapes at 5 and 20, the first moves
  // start to 21, which now puts the second before it and gives 22.
  for (uint32_t p : escapes)
  {
    if (p < start)
    {
      start++;
    }
  }
  const uint64_t unitBytes = m_pcBitstream->getFifo().size() + escapes.size();
  std::vector<uint32_t> sizes;
  for (uint32_t i = 0; i < numEntryPoints; i++)
  {
    const uint32_t offset = pcSlice->getSubstreamSize(i);
    // The 64-bit start keeps the sum from wrapping, and the check covers each substream as start
    // moves on.
    if (start + offset > unitBytes)
    {
      refuse("entry point %u (offset %u bytes) reaches past the end of the NAL unit", i, offset);
    }
    uint32_t inside = 0;
    for (uint32_t p : escapes)
    {
      // With start 22 and offset 100 the substream covers positions 22..121; escapes at 50 and 121
      // both lie inside, so its size becomes 98.
      inside += p >= start && p < start + offset;
    }
    // Every substream must keep at least one payload byte; this also stops the subtraction from
    // wrapping.
    if (inside >= offset)
    {
      refuse("entry point %u of %u bytes holds %u emulation-prevention bytes", i, offset, inside);
    }
    sizes.push_back(offset - inside);
    // Moves on by the coded offset, not the reduced size, because start counts escaped bytes.
    start += offset;
  }
  // The list is replaced only after all entries have passed, as the loop above still reads the
  // coded offsets from it.
  pcSlice->clearSubstreamSizes();
  for (uint32_t size : sizes)
  {
    pcSlice->addSubstreamSize(size);
  }
}

void TDecCavlc::xParseStoredContextTable(TComSlice* pcSlice, TComStats* stats)
{
  // No entry is selected until the whole table has been read, so a refusal leaves -1 here.
  pcSlice->setStatsEntryIdx(-1);
  if (xReadFlag("stored_context_table_present_flag"))
  {
    const bool keep = xReadFlag("stored_context_table_keep_flag");
    const int type = int(pcSlice->getSliceType());
    int idx = -1;
    // Without a statistics object the loop does not run and the table is read and dropped. The
    // first matching slot in use wins.
    for (int i = 0; stats != nullptr && i < NUM_STATS_QP_SLOTS; i++)
    {
      const TComStatsSlot& slot = stats->getSlot(type, i);
      if (slot.inUse == 1 && slot.qp == pcSlice->getSliceQp())
      {
        idx = i;
        break;
      }
    }
    // Read into scratch space and stored only once the header is complete, so that a
    // refused header leaves the entry as it was. Without an entry of this type and QP
    // the table is still read, to stay in step with the bitstream.
    uint8_t flags[MAX_NUM_CTX_MOD] = {};
    uint8_t windows[MAX_NUM_CTX_MOD];
    std::fill(windows, windows + MAX_NUM_CTX_MOD, TComStats::DEFAULT_WINDOW_SIZE);
    if (!keep)
    {
      uint32_t pos = 0;
      // Each code is the number of unflagged contexts before the next flagged one: runs 3 and 0
      // flag contexts 3 and 4. A run that reaches the end has no flagged context after it. Each
      // code without such an end advances by at least one, so the loop terminates.
      while (pos < uint32_t(MAX_NUM_CTX_MOD))
      {
        pos += xReadUvlcMax("stored_context_run", uint32_t(MAX_NUM_CTX_MOD) - pos);
        if (pos < uint32_t(MAX_NUM_CTX_MOD))
        {
          flags[pos++] = 1;
        }
      }
      // The window sizes follow after all the runs, one for each flagged context; the others keep
      // the default size.
      for (int i = 0; i < MAX_NUM_CTX_MOD; i++)
      {
        if (flags[i])
        {
          windows[i] = uint8_t(xReadUvlcMax("stored_context_window_minus5", hls::STORED_CONTEXT_MAX_CODE) +
                               hls::STORED_CONTEXT_WINDOW_OFFSET);
        }
      }
    }
    // The trailing bits come first because the size derivation takes the current byte position as
    // the start of the slice data.
    xReadRbspTrailingBits();
    xDeriveSubstreamSizes(pcSlice);
    pcSlice->setStatsEntryIdx(idx);
    if (idx >= 0)
    {
      stats->setNumSignalledContexts(type, idx, MAX_NUM_CTX_MOD);
      // With the keep flag the flags and windows already stored in the entry stay in use.
      if (!keep)
      {
        std::copy(flags, flags + MAX_NUM_CTX_MOD, stats->getWindowSignalFlags(type, idx));
        std::copy(windows, windows + MAX_NUM_CTX_MOD, stats->getWindowSizes(type, idx));
      }
    }
    return;
  }
  // Without a table the slice keeps entry index -1, but the alignment and the substream sizes are
  // still needed.
  xReadRbspTrailingBits();
  xDeriveSubstreamSizes(pcSlice);
}
