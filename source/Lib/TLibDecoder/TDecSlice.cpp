/*
 * Decodes one slice segment CTU by CTU: each CTU gets its substream and entropy contexts, then its
 * filter parameters and syntax are read, and its samples are reconstructed before the next one
 * starts. Two context stores link the steps: one passes the state after the second CTU of a tile
 * row to the row below, the other passes the state at the end of a segment to a dependent segment
 * that follows. Segments therefore have to be decoded in stream order with the same object. Every
 * error ends in one routine that reports it, gives the rest of the picture fresh records and makes
 * the call return false.
 */
#include "TDecSlice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "TDecCu.h"
#include "TDecEntropy.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComStats.h"

// Returns false in every case, so callers can report and leave in one statement.
bool TDecSlice::fail(TComPic* pic, const char* reason) const
{
  const TComSlice* slice = pic->getSlice(pic->getCurrSliceIdx());
  std::fflush(stdout);
  std::fprintf(stderr, "Error: slice of the picture with POC %d stopped: %s\n", slice->getPOC(), reason);
  // The CTUs that the stopped segment leaves undecoded get records of this picture, so that
  // its loop filters and the pictures that refer to it read defined data, not the records
  // of an earlier picture (or none).
  const TComPicSym* picSym = pic->getPicSym();
  const uint32_t numCtus = pic->getNumberOfCtusInFrame();
  // A start address beyond the picture falls back to 0, which restarts every CTU. Otherwise the
  // restart begins at the segment's first CTU, including those already parsed, and runs in
  // tile-scan order to the end of the picture.
  const uint32_t startTs = slice->getSliceSegmentCurStartCtuTsAddr() < numCtus ? slice->getSliceSegmentCurStartCtuTsAddr() : 0;
  for (uint32_t ts = startTs; ts < numCtus; ts++)
  {
    const uint32_t rs = picSym->getCtuTsToRsAddrMap(ts);
    pic->getCtu(rs)->startCtu(pic, rs);
  }
  return false;
}

// Reads the picture-level flags and, if enabled, one decision per block. The result is false only
// if the block grid exceeds the room in the picture record.
bool TDecSlice::parseNoiseSuppressorFlags(TComPic* pic, TDecSbac* sbacDecoder)
{
  TComPicSym* picSym = pic->getPicSym();
  const TComSPS& sps = picSym->getSPS();
  const uint32_t enabled = sbacDecoder->parseBypassBin();
  picSym->setNsEnabledFlag(uint8_t(enabled));
  if (!enabled)
  {
    picSym->setNsSecondFlag(uint8_t(sbacDecoder->parseBypassBinAlt()));
    return true;
  }
  const uint32_t shift = sbacDecoder->parseTwoBypassBits();
  picSym->setNsCandidateIdx(int(shift));
  // Two bits give a shift of 0 to 3. A CTU size of 128 with shift 2 gives blocks of 32, and a
  // 1920x1080 picture then has 60 by 34 of them, partial blocks at the border counting as whole
  // ones.
  const uint32_t block = std::max(1u, sps.getCTUSize() >> shift);
  const uint32_t perRow = (uint32_t(sps.getPicWidthInLumaSamples()) + block - 1) / block;
  const uint32_t rows = (uint32_t(sps.getPicHeightInLumaSamples()) + block - 1) / block;
  // Checked before the first write, as the stream chooses the block size and with it the number of
  // entries. The product is formed in size_t.
  if (size_t(perRow) * rows > size_t(pic->getNumberOfCtusInFrame()) * NS_BLOCK_DECISIONS_PER_CTU)
  {
    return false;
  }
  int32_t* flags = picSym->getNsBlockDecisions(0);
  for (uint32_t i = 0; i < perRow * rows; i++)
  {
    flags[i] = int32_t(sbacDecoder->parseContextFlag());
  }
  return true;
}

bool TDecSlice::decodeSliceCtus(TComInputBitstream** substreams, uint32_t numSubstreams, TComPic* pic,
                                TDecSbac* sbacDecoder, AlfPictureParams* alfParams)
{
  TComSlice* slice = pic->getSlice(pic->getCurrSliceIdx());
  const TComSPS* sps = slice->getSPS();
  const TComPPS* pps = slice->getPPS();
  TComPicSym* picSym = pic->getPicSym();
  const uint32_t numCtus = pic->getNumberOfCtusInFrame();
  const uint32_t widthInCtus = pic->getFrameWidthInCtus();
  const bool wavefronts = pps->getEntropyCodingSyncEnabledFlag();
  const uint32_t startTs = slice->getSliceSegmentCurStartCtuTsAddr();
  const uint32_t startRs = picSym->getCtuTsToRsAddrMap(startTs);

  if (startRs >= numCtus)
  {
    return fail(pic, "the slice segment starts past the last CTU");
  }
  // The networks serve reduced-resolution CTUs, which exist with 128 CTUs only (a reduced
  // CTU of another size stops the slice when it is reconstructed).
  const bool barcIntra = slice->isIntra() && sps->getUseReducedResolutionCtus();
  if (barcIntra)
  {
    pic->initBarcNetworks();
  }

  m_pcEntropyDecoder->setEntropyDecoder(sbacDecoder);
  sbacDecoder->setInputBitstream(substreams[0]);
  // Contexts start fresh here for the segment's first CTU; a dependent segment may replace them
  // just below. The loop relies on this set-up and does not repeat it for that CTU.
  sbacDecoder->initSliceContexts(slice);
  pic->getPicYuvRec()->fillLumaMarginWithMidValue(sps->getBitDepth(CHANNEL_TYPE_LUMA));

  // Substream numbers count over the picture, while the array starts with this segment's first
  // one. If the segment starts in substream 3, a CTU in substream 5 reads from entry 2.
  const uint32_t firstSubstream = pic->getSubstreamIndex(startRs, true, slice);
  if (pps->getDependentSliceSegmentsEnabledFlag() && slice->getDependentSliceSegmentFlag())
  {
    const TComTile* tile = picSym->getTComTile(picSym->getTileIdxMap(startRs));
    const bool tileStart = tile->getFirstCtuRsAddr() == startRs;
    // A segment starting a row of its tile with wavefronts (every CTU of a one-CTU-wide
    // tile) starts from fresh contexts and the row above's (the loop below), not from the
    // previous segment's.
    const bool wavefrontRowStart = wavefronts && startRs % widthInCtus == tile->getFirstCtuRsAddr() % widthInCtus;
    if (!tileStart && !wavefrontRowStart)
    {
      sbacDecoder->copyContextsFrom(&m_cSegmentEndContextStore);
    }
  }

  const bool sliceSao[MAX_NUM_COMPONENT] = { slice->getSaoEnabledFlag(CHANNEL_TYPE_LUMA),
                                             slice->getSaoEnabledFlag(CHANNEL_TYPE_CHROMA),
                                             slice->getSaoEnabledFlag(CHANNEL_TYPE_CHROMA) };
  const bool hasChroma = sps->getChromaFormatIdc() != CHROMA_400;
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { sps->getBitDepth(CHANNEL_TYPE_LUMA),
                                                sps->getBitDepth(CHANNEL_TYPE_CHROMA) };
  slice->deriveBoundaryHalvings();

  bool isLastCtuOfSliceSegment = false;
  // The end flag that parseCtuSyntax sets is the only regular way out, so the address has to be
  // checked on every pass.
  for (uint32_t ts = startTs; !isLastCtuOfSliceSegment; ts++)
  {
    if (ts >= numCtus)
    {
      return fail(pic, "the slice segment runs past the last CTU without its end flag");
    }
    const uint32_t rs = picSym->getCtuTsToRsAddrMap(ts);
    const TComTile* tile = picSym->getTComTile(picSym->getTileIdxMap(rs));
    const uint32_t tileFirstRs = tile->getFirstCtuRsAddr();
    const uint32_t tileStartX = tileFirstRs % widthInCtus;
    const uint32_t ctuX = rs % widthInCtus;
    const uint32_t ctuY = rs / widthInCtus;
    const uint32_t substream = pic->getSubstreamIndex(rs, true, slice) - firstSubstream;
    if (substream >= numSubstreams)
    {
      return fail(pic, "a CTU lies in a substream the slice has no entry point for");
    }

    TComDataCU* ctu = pic->getCtu(rs);
    ctu->startCtu(pic, rs);
    sbacDecoder->setInputBitstream(substreams[substream]);

    // Stored context states of P and B pictures: loaded at the picture's first CTU
    // while the entry's mark is set, stored at its middle CTU.
    TComStats* stats = slice->getStats();
    const int sliceType = int(slice->getSliceType());
    // Contexts loaded at CTU 0 survive, because the reset code below skips the segment's first
    // CTU.
    if (ts == 0 && !slice->isIntra() && stats != nullptr && slice->getStatsEntryIdx() != -1 &&
        stats->getSlot(sliceType, slice->getStatsEntryIdx()).state != 0)
    {
      sbacDecoder->saveStoredContextStates(stats, sliceType, slice->getStatsEntryIdx(), true,
                                           slice->getStatsEntryIdx());
    }

    if (sps->getUseALF() && rs == 0)
    {
      m_pcEntropyDecoder->decodeAlfPictureParams(alfParams, sps->getMaxTotalCUDepth(), slice);
    }

    if (rs == tileFirstRs)
    {
      // A tile never inherits contexts from the tile before it.
      if (ts != startTs)
      {
        sbacDecoder->initSliceContexts(slice);
      }
    }
    else if (wavefronts && ctuX == tileStartX)
    {
      // Every row start inside a tile, a dependent segment's first CTU included, starts
      // from fresh contexts (those of the set-up at the segment's first CTU) and takes
      // the row above's when it belongs to the same slice.
      if (ts != startTs)
      {
        sbacDecoder->initSliceContexts(slice);
      }
      const TComDataCU* above = ctu->getCtuAbove();
      // The row above hands over its state after its second CTU, so that CTU has to exist and
      // share the slice and tile. Otherwise the fresh contexts stay, as in a tile one CTU wide.
      if (above != nullptr && ctuX + 1 < widthInCtus)
      {
        const TComDataCU* aboveRight = pic->getCtu(rs - widthInCtus + 1);
        if (ctu->isSameSliceAndTile(aboveRight))
        {
          sbacDecoder->copyContextsFrom(&m_cWavefrontContextStore);
        }
      }
    }

    if (sps->getUseCNNLoopFilter())
    {
      // Each CTU owns three consecutive entries: CTU 5 has 15 to 17. They are cleared first so
      // that flags not read are 0.
      uint8_t* flags = picSym->getCnnLoopFilterFlags() + 3 * rs;
      flags[0] = flags[1] = flags[2] = 0;
      sbacDecoder->parseCnnLoopFilterCtuFlags(picSym->getCnnLoopFilterFlags(), ctu);
    }

    if (sps->getUseSAO())
    {
      SaoCtuParams& params = picSym->getSAOCtuParams()[rs];
      // Reset even if no component is enabled, so the filter does not see parameters of an earlier
      // picture.
      params = SaoCtuParams();
      bool enabled[MAX_NUM_COMPONENT] = { sliceSao[0], hasChroma && sliceSao[1], hasChroma && sliceSao[2] };
      if (enabled[0] || enabled[1] || enabled[2])
      {
        // The start of the slice is used, not that of the segment, so a dependent segment may
        // merge with CTUs of the segments before it in the same slice.
        const uint32_t sliceStartRs = picSym->getCtuTsToRsAddrMap(slice->getSliceCurStartCtuTsAddr());
        const uint32_t tileIdx = picSym->getTileIdxMap(rs);
        const bool leftMerge = ctuX > 0 && rs - 1 >= sliceStartRs && picSym->getTileIdxMap(rs - 1) == tileIdx;
        const bool aboveMerge =
            ctuY > 0 && rs - widthInCtus >= sliceStartRs && picSym->getTileIdxMap(rs - widthInCtus) == tileIdx;
        sbacDecoder->parseSaoBlkParam(params, enabled, leftMerge, aboveMerge, bitDepths);
      }
    }

    if (sps->getUseRRCNS() && ts == 0 && !parseNoiseSuppressorFlags(pic, sbacDecoder))
    {
      return fail(pic, "more noise-suppressor block flags than the picture holds");
    }

    m_pcCuDecoder->parseCtuSyntax(ctu, isLastCtuOfSliceSegment);
    // Parse errors are only recorded while the CTU is read. Testing them here keeps the
    // substituted values out of the reconstruction, and clearing them lets the next segment start
    // without an old error.
    if (m_pcEntropyDecoder->hasDecodingError() || sbacDecoder->hasDecodingError())
    {
      const char* reason = m_pcEntropyDecoder->hasDecodingError() ? m_pcEntropyDecoder->getDecodingError()
                                                                   : sbacDecoder->getDecodingError();
      m_pcEntropyDecoder->clearDecodingError();
      sbacDecoder->clearDecodingError();
      return fail(pic, reason);
    }
    m_pcCuDecoder->reconstructCtuSamples(ctu);
    if (m_pcCuDecoder->hasStreamError())
    {
      const char* reason = m_pcCuDecoder->getStreamError();
      m_pcCuDecoder->clearStreamError();
      return fail(pic, reason);
    }

    if (sps->getUseBBR() && !slice->isIntra())
    {
      // The CTU joins the background picture once; its QP follows the flag.
      TComPic* background = sps->getPicBg();
      if (ctu->getInterSliceFlag())
      {
        // A splice index other than 0 marks a CTU that is already taken, which a valid stream does
        // not use again.
        if (background == nullptr || !background->hasSpliceIdx() || background->getSpliceIdx(rs) != 0)
        {
          return fail(pic, "a CTU is spliced into the background picture a second time");
        }
        background->setSpliceIdx(rs, slice->getPOC());
      }
      const int qp = ctu->getInterSliceFlag() ? slice->getSliceBgQp() : slice->getSliceQp();
      // Runs after the CTU has been reconstructed, so the new QP reaches only later readers of the
      // record. The entries are single bytes, which allows memset, and the cast keeps a negative
      // QP intact.
      std::memset(ctu->getQP(), int(int8_t(qp)), pic->getNumPartitionsInCtu());
    }

    // Taken right after the second CTU of the row, before a substream end can be processed in a
    // tile two CTUs wide.
    if (wavefronts && ctuX == tileStartX + 1)
    {
      m_cWavefrontContextStore.copyContextsFrom(sbacDecoder);
    }

    if (!slice->isIntra() && stats != nullptr && slice->getFirstFreeStatsEntryIdx() >= 0 &&
        ts == std::min(numCtus / 2 + widthInCtus / 2, numCtus - 1))
    {
      sbacDecoder->saveStoredContextStates(stats, sliceType, slice->getFirstFreeStatsEntryIdx(), false, 0);
    }

    if (isLastCtuOfSliceSegment)
    {
      sbacDecoder->finishSliceData(false);
      if (!slice->getDependentSliceSegmentFlag())
      {
        // End addresses are exclusive, hence ts + 1. A dependent segment moves only the segment
        // end.
        slice->setSliceCurEndCtuTsAddr(ts + 1);
      }
      slice->setSliceSegmentCurEndCtuTsAddr(ts + 1);
    }
    else if (ctuX + 1 == tileStartX + tile->getTileWidthInCtus() &&
             (ctuY + 1 == tileFirstRs / widthInCtus + tile->getTileHeightInCtus() || wavefronts))
    {
      uint32_t bit = 0;
      sbacDecoder->parseTerminatingBin(bit);
      if (bit != 1)
      {
        return fail(pic, "a substream does not end with its end-of-substream bit");
      }
      sbacDecoder->finishSliceData(true);
    }
  }

  if (pps->getDependentSliceSegmentsEnabledFlag())
  {
    // Kept for a dependent segment that may follow. A segment that failed returns earlier and
    // leaves the store as it was.
    m_cSegmentEndContextStore.copyContextsFrom(sbacDecoder);
  }
  if (barcIntra)
  {
    // Has to wait for the loop to finish, as it works on the reconstructed CTUs.
    pic->upsampleReducedPicture();
  }
  return true;
}
