// TEncSlice: the writing pass of a slice segment (the decided CTUs with their filter
// syntax into the substreams) and the per-context adaptation windows of the stored
// context states. All CTU addresses are tile-scan addresses unless named raster.

#include "TEncSlice.h"

#include <algorithm>
#include <cassert>

#include "TLibCommon/AlfPictureParams.h"
#include "TLibCommon/SaoCtuParams.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComStats.h"
#include "TLibCommon/TComTrQuant.h"
#include "TEncBinCoderCABAC.h"
#include "TEncCfg.h"
#include "TEncCu.h"
#include "TEncEntropy.h"

// Codes one bypass bin for block-wise mode. When it is 0, the second flag follows and nothing
// else; otherwise the candidate index goes out in two bypass bits, followed by one context-coded
// flag per block. writeSliceData calls this once per picture, at tile-scan address 0.
void TEncSlice::writeNoiseSuppressorFlags(TEncEntropy* entropy, TComPic* pic)
{
  TComPicSym* picSym = pic->getPicSym();
  const TComSPS& sps = picSym->getSPS();
  const uint32_t blockWise = picSym->getNsEnabledFlag();
  entropy->encodeBypassBin(blockWise);
  if (!blockWise)
  {
    entropy->encodeBypassBinAlt(picSym->getNsSecondFlag());
    return;
  }
  const uint32_t shift = uint32_t(picSym->getNsCandidateIdx());
  entropy->encodeTwoBypassBits(shift);
  // The index halves the block size per step, and the max keeps the divisions below from dividing
  // by zero. Both counts round up, so cut-off blocks at the right and bottom edges get a flag too.
  // With a CTU size of 128 and index 2, blocks are 32 wide: 1920x1080 gives 60 per row and (1080 +
  // 31) / 32 = 34 rows, 2040 flags.
  const uint32_t block = std::max(1u, sps.getCTUSize() >> shift);
  const uint32_t perRow = (uint32_t(sps.getPicWidthInLumaSamples()) + block - 1) / block;
  const uint32_t rows = (uint32_t(sps.getPicHeightInLumaSamples()) + block - 1) / block;
  // The loop below reads the decisions as one run starting at index 0, so the whole grid has to
  // fit the room reserved for all CTUs together.
  assert(size_t(perRow) * rows <= size_t(pic->getNumberOfCtusInFrame()) * NS_BLOCK_DECISIONS_PER_CTU);
  const int32_t* flags = picSym->getNsBlockDecisions(0);
  for (uint32_t i = 0; i < perRow * rows; i++)
  {
    entropy->encodeContextFlag(flags[i] != 0 ? 1 : 0);
  }
}

// Codes the CTUs from the segment's start address up to, but not including, its end address, each
// into the substream it maps to. Context resets and loads come first for a CTU, then filter
// syntax, then the CTU itself, then state saving and substream closing. After the loop, the state
// needed by later segments and slices is kept, and binCount receives the bins of this segment.
void TEncSlice::writeSliceData(TComPic* pic, TComOutputBitstream* substreams, uint32_t& binCount,
                               AlfPictureParams* alfParams)
{
  TComSlice* slice = pic->getSlice(pic->getCurrSliceIdx());
  const TComSPS* sps = slice->getSPS();
  const TComPPS* pps = slice->getPPS();
  TComPicSym* picSym = pic->getPicSym();
  const uint32_t numCtus = pic->getNumberOfCtusInFrame();
  const uint32_t widthInCtus = pic->getFrameWidthInCtus();
  const bool wavefronts = pps->getEntropyCodingSyncEnabledFlag();
  const uint32_t startTs = slice->getSliceSegmentCurStartCtuTsAddr();
  const uint32_t boundTs = slice->getSliceSegmentCurEndCtuTsAddr();
  TComStats* stats = slice->getStats();
  const int sliceType = int(slice->getSliceType());

  m_writingSlice = slice;
  m_pcEntropyCoder->setEntropyCoder(m_pcSbacCoder);
  m_pcSbacCoder->setAuxPointer(stats);
  m_pcEntropyCoder->resetEntropy(slice);
  m_pcBinCABAC->resetNumBinsCoded();
  m_pcBinCABAC->setBinCountingEnabled(true);
  // An index of -1 means no bins are recorded. Otherwise the store allocated here has to live
  // until deriveStoredContextStates has run its trials on it.
  const bool recording = slice->getStatsRecordIdx() != -1;
  if (recording)
  {
    m_pcBinCABAC->allocateBinStore();
  }

  // Comes after resetEntropy, which would otherwise wipe the loaded contexts. The state was saved
  // at the end of an earlier call.
  if (continuesPreviousSegment(pic, slice, startTs))
  {
    m_pcSbacCoder->loadContexts(&m_lastSliceSegmentEndContextState);
  }

  const bool sliceSao[MAX_NUM_COMPONENT] = { slice->getSaoEnabledFlag(CHANNEL_TYPE_LUMA),
                                             slice->getSaoEnabledFlag(CHANNEL_TYPE_CHROMA),
                                             slice->getSaoEnabledFlag(CHANNEL_TYPE_CHROMA) };
  const bool hasChroma = sps->getChromaFormatIdc() != CHROMA_400;
  // The picture's middle CTU, where P and B slices store their context states.
  const uint32_t storeTs = std::min(numCtus / 2 + widthInCtus / 2, numCtus - 1);

  for (uint32_t ts = startTs; ts < boundTs; ts++)
  {
    const uint32_t rs = picSym->getCtuTsToRsAddrMap(ts);
    const TComTile* tile = picSym->getTComTile(picSym->getTileIdxMap(rs));
    const uint32_t tileFirstRs = tile->getFirstCtuRsAddr();
    const uint32_t tileStartX = tileFirstRs % widthInCtus;
    const uint32_t tileStartY = tileFirstRs / widthInCtus;
    const uint32_t ctuX = rs % widthInCtus;
    const uint32_t ctuY = rs / widthInCtus;
    TComDataCU* ctu = pic->getCtu(rs);
    TComOutputBitstream& substream = substreams[pic->getSubstreamIndex(rs, true, slice)];
    m_pcEntropyCoder->setBitstream(&substream);

    if (rs == tileFirstRs)
    {
      // The segment's first CTU is skipped because the reset before the loop has already served
      // it, and a second one would discard contexts loaded from the previous segment.
      if (ts != startTs)
      {
        m_pcEntropyCoder->resetEntropy(slice);
      }
    }
    else if (wavefronts && ctuX == tileStartX)
    {
      if (ts != startTs)
      {
        m_pcEntropyCoder->resetEntropy(slice);
      }
      // When the source is not available, the row simply starts from the contexts it has at this
      // point. When it is, the sync state replaces them, even for a segment that has just loaded
      // its predecessor's contexts.
      if (wavefrontSourceAvailable(pic, ctu))
      {
        m_pcSbacCoder->loadContexts(&m_entropyCodingSyncContextState);
      }
    }

    // Placed after the resets and loads above, so none of them can overwrite the injected states,
    // and before the first bin of the picture is coded.
    if (ts == 0)
    {
      injectStoredStates(m_pcSbacCoder, slice);
    }

    // ALF parameters are coded once per picture, so alfParams may be null for a segment that does
    // not contain raster CTU 0. The control flag and depth are set on the coder before the syntax
    // is written.
    if (sps->getUseALF() && rs == 0)
    {
      assert(alfParams != nullptr);
      m_pcSbacCoder->setAlfCtrl(alfParams->cu_control_flag ? 1 : 0);
      if (alfParams->cu_control_flag)
      {
        m_pcSbacCoder->setAlfCtrlDepth(alfParams->cu_control_depth);
      }
      m_pcEntropyCoder->encodeAlfPictureParams(alfParams, sps->getMaxTotalCUDepth(), slice);
      if (alfParams->cu_control_flag)
      {
        m_pcEntropyCoder->encodeAlfCtrlFlags(alfParams);
      }
    }

    if (sps->getUseCNNLoopFilter())
    {
      for (ComponentID comp : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
      {
        m_pcEntropyCoder->encodeCabacOnlyPartFlag(comp, picSym->getCnnLoopFilterFlags(), ctu);
      }
    }

    if (sps->getUseSAO())
    {
      // Both chroma components share one slice flag, and 4:0:0 forces them off. With all three
      // off, the CTU carries no SAO syntax.
      const bool enabled[MAX_NUM_COMPONENT] = { sliceSao[0], hasChroma && sliceSao[1], hasChroma && sliceSao[2] };
      if (enabled[0] || enabled[1] || enabled[2])
      {
        // The position tests come first because the addresses are unsigned: in the top row, rs -
        // widthInCtus would wrap around to a huge value.
        const bool leftMerge = ctuX > 0 && pic->isSaoMergeAvailable(rs, rs - 1);
        const bool aboveMerge = ctuY > 0 && pic->isSaoMergeAvailable(rs, rs - widthInCtus);
        m_pcEntropyCoder->encodeSaoCtuParams(picSym->getSAOCtuParams()[rs], sps->getBitDepth(CHANNEL_TYPE_LUMA),
                                             sps->getBitDepth(CHANNEL_TYPE_CHROMA), enabled, leftMerge, aboveMerge,
                                             false);
      }
    }

    if (sps->getUseRRCNS() && ts == 0)
    {
      writeNoiseSuppressorFlags(m_pcEntropyCoder, pic);
    }

    m_pcCuEncoder->writeCtu(ctu);
    // Saved after the second CTU of a tile row, for the first CTU of the row below to load.
    if (wavefronts && ctuX == tileStartX + 1)
    {
      m_entropyCodingSyncContextState.loadContexts(m_pcSbacCoder);
    }

    // Intra slices store nothing, and a negative index means there is no entry to store into. The
    // CTU is already coded here, so its bins have shaped the stored states.
    if (!slice->isIntra() && stats != nullptr && slice->getFirstFreeStatsEntryIdx() >= 0 && ts == storeTs)
    {
      m_pcSbacCoder->storeContextStatesForQp(stats, sliceType, slice->getFirstFreeStatsEntryIdx(), 0, 0);
    }

    // A substream ends with the segment, with each tile and, with wavefronts, with each
    // CTU row of a tile.
    const bool lastInSegment = ts + 1 == boundTs;
    const bool tileRowEnd = ctuX + 1 == tileStartX + tile->getTileWidthInCtus();
    const bool tileEnd = tileRowEnd && ctuY + 1 == tileStartY + tile->getTileHeightInCtus();
    if (lastInSegment || (tileRowEnd && (tileEnd || wavefronts)))
    {
      // The order matters: the terminating bin, then the coder's flush, then a one bit and
      // alignment. Only then is the written bit count a whole number of bytes, as the shift by 3
      // below expects.
      m_pcEntropyCoder->encodeTerminatingBin(1);
      m_pcEntropyCoder->finishSliceData();
      substream.writeOneThenAlign();
      if (!lastInSegment)
      {
        // Entry points count the emulation-prevention bytes the NAL unit will carry.
        slice->addSubstreamSize((substream.getWrittenBitCount() >> 3) + substream.countEmulationPatterns());
      }
    }
  }

  // Kept for a following segment, which loads it before its first CTU.
  if (pps->getDependentSliceSegmentsEnabledFlag())
  {
    m_lastSliceSegmentEndContextState.loadContexts(m_pcSbacCoder);
  }
  if (m_pcCfg->getAdaptiveQpSelection())
  {
    // Offsets are kept for base QPs 0..51 only.
    const int qpBase = slice->getSliceQpBase();
    if (qpBase >= 0 && qpBase <= MAX_QP && slice->getSliceQp() >= 0)
    {
      m_pcTrQuant->adaptSliceQpFromLevelStatistics(qpBase, slice->getSliceQp());
    }
  }
  m_cabacInitType = slice->getEncCABACTableIdx();
  m_encCABACTableIdx = pps->getCabacInitPresentFlag() && !pps->getDependentSliceSegmentsEnabledFlag()
                           ? m_pcEntropyCoder->chooseCabacInitTable(slice)
                           : slice->getSliceType();
  binCount = m_pcBinCABAC->getNumBinsCoded();
  m_pcBinCABAC->setBinCountingEnabled(false);
  // The trials need both the bin store and m_writingSlice, so the store is released and the
  // pointer cleared only afterwards. They use their own bin coder and leave binCount alone.
  if (recording)
  {
    deriveStoredContextStates(sliceType, slice->getStatsRecordIdx(), stats);
    m_pcBinCABAC->releaseBinStore();
    m_pcBinCABAC->setBinRecording(false);
  }
  if (stats != nullptr)
  {
    slice->invalidateStatsEntry();
  }
  m_writingSlice = nullptr;
}

// Codes the recorded bins of one context with a throwaway coder and returns the bits written,
// including the final flush. Contexts start from the slice's initial values plus the injected
// states, and the coder of the writing pass is not touched.
uint32_t TEncSlice::countWindowTrialBits(const TComSlice* slice, uint32_t ctxNumber, uint8_t windowShift,
                                         const uint8_t* bins, uint32_t numBins)
{
  TComOutputBitstream bitstream;
  TEncBinCABAC binCoder;
  TEncSbac coder;
  coder.init(&binCoder);
  coder.setOutputBitstream(&bitstream);
  coder.initSliceContexts(const_cast<TComSlice*>(slice));
  injectStoredStates(&coder, slice);
  ContextModel& context = coder.getContexts().at(ctxNumber);
  // Set last, so that neither the initialisation nor the injected states can replace the window
  // under trial.
  context.setWindowShift(windowShift);
  for (uint32_t i = 0; i < numBins; i++)
  {
    binCoder.codeContextBin(bins[i], context);
  }
  binCoder.finishCoding();
  return bitstream.getWrittenBitCount();
}

// Picks an adaptation window for each context by coding its recorded bins with four candidate
// shifts and keeping the cheapest. Trial costs of 120, 118, 118 and 121 bits make the second
// window win: its flag is 1 and its size FIRST_WINDOW + 1. A context without bins keeps the first
// window and a flag of 0.
void TEncSlice::deriveStoredContextStates(int sliceType, int storeIdx, TComStats* stats)
{
  assert(stats != nullptr);
  static const uint8_t FIRST_WINDOW = ContextModel::INIT_WINDOW_SHIFT;
  static const int NUM_WINDOWS = 4;
  uint8_t* flags = stats->getWindowSignalFlags(sliceType, storeIdx);
  uint8_t* windows = stats->getWindowSizes(sliceType, storeIdx);
  const int numContexts = m_pcSbacCoder->getNumContextModels();
  bool anyFlagged = false;
  for (int ctx = 0; ctx < numContexts; ctx++)
  {
    const uint32_t numBins = m_pcBinCABAC->getBinStoreCount(uint32_t(ctx));
    int winner = 0;
    if (numBins > 0)
    {
      assert(m_writingSlice != nullptr);
      uint32_t bestBits = 0;
      for (int k = 0; k < NUM_WINDOWS; k++)
      {
        const uint32_t bits = countWindowTrialBits(m_writingSlice, uint32_t(ctx), uint8_t(FIRST_WINDOW + k),
                                                   m_pcBinCABAC->getBinStoreRow(uint32_t(ctx)), numBins);
        // Strictly fewer bits win, so ties keep the smaller window.
        if (k == 0 || bits < bestBits)
        {
          bestBits = bits;
          winner = k;
        }
      }
    }
    flags[ctx] = winner != 0 ? 1 : 0;
    windows[ctx] = uint8_t(FIRST_WINDOW + winner);
    anyFlagged = anyFlagged || winner != 0;
  }
  // Signalling is all or nothing: one context off the first window makes the count cover all of
  // them, otherwise it is 0.
  stats->setNumSignalledContexts(sliceType, storeIdx, anyFlagged ? numContexts : 0);
}
