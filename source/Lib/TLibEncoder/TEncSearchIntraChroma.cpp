// TEncSearch: the chroma intra mode search (LM pre-selection, the transform-skip and
// cross-component alternatives of each chroma TU), the cross-component weight estimate
// and PCM coding of a CU.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "TEncSearch.h"

#include "TEncCfg.h"
#include "TEncEntropy.h"
#include "TEncSbac.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"

namespace
{
// |16 x alpha| = 0..16 to the coded weight magnitude.
const uint8_t CrossComponentAlphaMap[17] = { 0, 1, 1, 2, 2, 2, 4, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8 };
// The LM range is inclusive, so modes 67..72 give 6 entries and the DM candidates add 5.
// searchChromaIntraModes sizes its list with this and skips the LM entries itself when the SPS has
// LM chroma off.
const int NUM_CHROMA_CANDIDATES = (MAX_LM_CHROMA_IDX - LM_CHROMA_IDX + 1) + NUM_CHROMA_DM_CANDIDATES;  // 11
const int FIRST_MULTI_FILTER_LM = LM_CHROMA_IDX + 2;  // 69

bool isLmChromaMode(uint32_t mode)
{
  return mode >= uint32_t(LM_CHROMA_IDX) && mode <= uint32_t(MAX_LM_CHROMA_IDX);
}
}  // namespace

// Drops the sign and caps the index at 16, so any input stays inside the 17-entry table. For
// example -5 reads entry 5 and gives 2, while 12 gives 8. The caller puts the sign back.
int TEncSearch::crossComponentAlphaMagnitude(int scaledAlpha)
{
  return CrossComponentAlphaMap[std::min(std::abs(scaledAlpha), 16)];
}

// Least-squares fit of the chroma residual to the luma residual: the slope is sum(l * c) / sum(l *
// l), scaled by 16 and quantized through the table. The weight is returned and also written to the
// CU, where xSearchChromaTuTree reads the alpha of a trial back.
int8_t TEncSearch::xEstimateCrossComponentWeight(TComTU& tu, ComponentID compID, const Pel* lumaResidual,
                                                 const Pel* chromaResidual, int width, int height, int lumaStride,
                                                 int chromaStride)
{
  TComDataCU* cu = tu.getCU();
  const TComSPS& sps = *cu->getSlice()->getSPS();
  // Luma is brought to the chroma bit depth before the fit. With 10-bit luma and 8-bit chroma diff
  // is 2 and a luma residual of 40 counts as 10.
  const int diff = sps.getBitDepth(CHANNEL_TYPE_LUMA) - sps.getBitDepth(CHANNEL_TYPE_CHROMA);
  // 64-bit sums: 32 bits overflow from 10-bit video on.
  int64_t sxx = 0;
  int64_t sxy = 0;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      // Residuals can be negative, so the upscaling multiplies by a power of two instead of
      // shifting a negative value left.
      const int64_t l = diff >= 0 ? int64_t(lumaResidual[y * lumaStride + x] >> diff)
                                  : int64_t(lumaResidual[y * lumaStride + x]) * (int64_t(1) << -diff);
      sxx += l * l;
      sxy += l * int64_t(chromaResidual[y * chromaStride + x]);
    }
  }
  int8_t alpha = 0;
  // An all-zero luma residual gives no slope and would divide by zero; the weight then stays 0.
  if (sxx != 0)
  {
    // The conversion truncates toward zero. With sxx = 1000 and sxy = -400 the scaled slope is
    // -6.4, which becomes -6, has magnitude 4 in the table and ends as alpha -4.
    const int a = Clip3(-16, 16, int(double(sxy) / double(sxx) * 16.0));
    alpha = int8_t(a < 0 ? -crossComponentAlphaMagnitude(a) : crossComponentAlphaMagnitude(a));
  }
  cu->setCrossComponentPredictionAlphaSubParts(alpha, compID, 0);
  return alpha;
}

// Moves the chroma result of the trial just coded out of the shared temporary buffers: levels into
// the CU, samples into recon. It has to run before the next candidate is coded, since that one
// writes to the same buffers. Only a root TU at offset 0 is accepted, so the copies start at the
// beginning of each buffer.
void TEncSearch::xStoreChromaResult(TComYuv* recon, TComTU& tu)
{
  assert(tu.GetTransformDepthRel() == 0 && tu.GetAbsPartIdxTU() == 0 && "uiTrDepth == 0 && uiAbsPartIdx == 0");
  TComDataCU* cu = tu.getCU();
  for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
  {
    assert(tu.getCoefficientOffset(c) == 0 && "offset == 0");
    const TComRectangle& rect = tu.getRect(c);
    if (!tu.ProcessComponentSection(c) || rect.width == 0)
    {
      continue;
    }
    // The levels are stored without gaps between rows, so one copy of width x height values takes
    // the whole block.
    const size_t n = size_t(rect.width) * rect.height;
    std::copy(xIntraTmpCoeff(c, cu), xIntraTmpCoeff(c, cu) + n, cu->getCoeff(c));
    std::copy(xIntraTmpAuxCoeff(c, cu), xIntraTmpAuxCoeff(c, cu) + n, cu->getArlCoeff(c));
    const TComYuv* tmp = xIntraTmpRecon(cu);
    for (uint32_t y = 0; y < rect.height; y++)
    {
      // The samples go row by row because the two buffers have their own strides.
      std::memcpy(recon->getPlane(c) + y * recon->getWidth(c), tmp->getPlane(c) + y * tmp->getWidth(c),
                  sizeof(Pel) * rect.width);
    }
  }
}

// Codes both chroma blocks in the mode already set in the CU, trying transform skip and
// cross-component prediction in up to four combinations per component. The winner's flags end in
// the CU and its levels and samples in the temporary buffers. The distortion is added to the
// caller's value, so the caller must initialize it. With keepCoderState false the coder state
// after Cr is not that of the choice and must be reloaded.
void TEncSearch::xSearchChromaTuTree(TComYuv* org, TComYuv* pred, TComYuv* resi, LumaResidualPair lumaResidual,
                                     Distortion& distortion, TComTU& tu, bool keepCoderState)
{
  assert(tu.GetAbsPartIdxTU() == 0 && tu.GetTransformDepthRel() == 0 &&
         "rTu.GetAbsPartIdxTU() == 0 && uiTrDepth == 0");
  TComDataCU* cu = tu.getCU();
  const TComPPS& pps = *cu->getSlice()->getPPS();
  const TComRectangle& chromaRect = tu.getRect(COMPONENT_Cb);
  if (!tu.ProcessComponentSection(COMPONENT_Cb) || chromaRect.width == 0)
  {
    return;
  }
  const uint32_t maxTs = 1u << pps.getLog2MaxTransformSkipBlockSize();
  const TComRectangle& lumaRect = tu.getRect(COMPONENT_Y);
  // The limit is on the area, not on the sides: with a maximum log2 size of 2, a 2x8 block passes
  // with its 16 samples just as a 4x4 block does.
  bool tryTs = pps.getUseTransformSkip() && chromaRect.width * chromaRect.height <= maxTs * maxTs;
  if (tryTs && m_pcEncCfg->getUseTransformSkipFast())
  {
    // The fast setting also holds the luma block to the limit. In 4:2:0 a 4x4 chroma block belongs
    // to 8x8 luma, so with a limit of 16 samples it is no longer tried.
    tryTs = lumaRect.width * lumaRect.height <= maxTs * maxTs;
  }
  const uint32_t chromaMode = cu->getIntraDir(CHANNEL_TYPE_CHROMA, 0);
  // Cross-component prediction works from the luma residual, so it is pointless when the luma cbf
  // is 0. It is not combined with an LM mode. The luma cbf must therefore be final before this
  // search.
  const bool tryCcp = !isLmChromaMode(chromaMode) && pps.getCrossComponentPredictionEnabledFlag() &&
                      cu->getCbf(0, COMPONENT_Y, 0) != 0;
  const int numTs = tryTs ? 2 : 1;
  const int numCcp = tryCcp ? 2 : 1;
  // The trials are numbered with the cross-component choice running fastest: with both tools on, 0
  // is plain, 1 has the weight, 2 has transform skip and 3 has both.
  const int numAlternatives = numTs * numCcp;

  for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
  {
    // The start state is read back only between alternatives; Cb's is the CU start.
    const TEncSbac* start = xRdCoder(cu, RD_SLOT_CU_START);
    // Cr is coded after Cb, so its trials start from the state that Cb's choice left. A lone trial
    // is not rewound and needs no saved copy.
    if (numAlternatives > 1 && c == COMPONENT_Cr)
    {
      xRdCoder(cu, RD_SLOT_TU_START)->load(m_pcRDGoOnSbacCoder);
      start = xRdCoder(cu, RD_SLOT_TU_START);
    }
    // Cb's winning state is needed as the start of Cr. After Cr the state matters only if the
    // caller counts bits from it.
    const bool keepBestState = c == COMPONENT_Cb || keepCoderState;
    double bestCost = MAX_DOUBLE;
    Distortion bestDist = 0;
    int8_t bestAlpha = 0;
    uint8_t bestCbf = 0;
    uint8_t bestTs = 0;
    int bestAlternative = -1;
    int alternative = 0;
    for (int ts = 0; ts < numTs; ts++)
    {
      for (int ccp = 0; ccp < numCcp; ccp++, alternative++)
      {
        const bool last = alternative == numAlternatives - 1;
        const int reuse = numAlternatives == 1 ? 0 : (alternative == 0 ? 1 : 2);
        // The alpha is read back from the CU after the trial, so a value left by the previous
        // alternative must be cleared first.
        cu->setCrossComponentPredictionAlphaSubParts(0, c, 0);
        cu->setTransformSkipSubParts(uint8_t(ts), c, 0);
        Distortion dist = 0;
        xCodeIntraTu(org, pred, resi, lumaResidual, ccp != 0, dist, c, tu, reuse);
        const int8_t alpha = int8_t(cu->getCrossComponentPredictionAlpha(0, c));
        double cost = 0;
        // Three kinds of trial are dropped without counting bits: a weight of 0, which repeats the
        // trial without prediction; transform skip that leaves no coefficients; and a trial
        // xIntraTrialCannotWin rules out from its distortion. MAX_DOUBLE then fails the strict
        // comparison below.
        if ((ccp != 0 && alpha == 0) || (ts != 0 && cu->getCbf(0, c, 0) == 0) ||
            (numAlternatives > 1 && xIntraTrialCannotWin(dist, bestCost)))
        {
          cost = MAX_DOUBLE;
        }
        else if (numAlternatives > 1)
        {
          const uint32_t bits = xIntraChannelBits(tu, c);
          cost = m_pcRdCost->computeRdCost(bits, dist, DIST_DEFAULT_BASE);
        }
        // On equal cost the earlier alternative stays. A lone trial is taken unconditionally, with
        // no bits counted and its cost left at 0.
        if (cost < bestCost || numAlternatives == 1)
        {
          bestCost = cost;
          bestDist = dist;
          bestAlpha = ccp != 0 ? alpha : 0;
          bestCbf = cu->getCbf(0, c);
          bestTs = uint8_t(ts);
          bestAlternative = alternative;
          // The last trial needs no copy, because its result is still in the working buffers if it
          // wins. An earlier winner would be overwritten by the trials after it.
          if (!last)
          {
            xSaveTuResult(c, tu, resi);
            if (keepBestState)
            {
              xRdCoder(cu, RD_SLOT_TU_BEST)->load(m_pcRDGoOnSbacCoder);
            }
          }
        }
        if (!last)
        {
          m_pcRDGoOnSbacCoder->load(start);
        }
      }
    }
    // A winner other than the last trial is brought back from the saved copy together with its cbf
    // and, where it is needed, its coder state.
    if (bestAlternative != numAlternatives - 1)
    {
      xRestoreTuResult(c, tu, resi);
      cu->setCbfSubParts(bestCbf, c, 0);
      if (keepBestState)
      {
        m_pcRDGoOnSbacCoder->load(xRdCoder(cu, RD_SLOT_TU_BEST));
      }
    }
    // The loop left the last trial's flags in the CU, so the winner's are written here in either
    // case.
    cu->setTransformSkipSubParts(bestTs, c, 0);
    cu->setCrossComponentPredictionAlphaSubParts(bestAlpha, c, 0);
    distortion += bestDist;
  }
}

// Picks the chroma mode by full RD cost. It must follow the luma search of the CU when chroma uses
// its result: the luma cbf and residual feed cross-component prediction, and the distortion is
// added to the total already in the CU. On return recon, levels, flags and mode are those of the
// winner and the coder is back at the CU start.
void TEncSearch::searchChromaIntraModes(TComDataCU* cu, TComYuv* org, TComYuv* pred, TComYuv* resi, TComYuv* recon,
                                        LumaResidualPair lumaResidual)
{
  if (cu->getChromaFormat() == CHROMA_400)
  {
    return;
  }
  const IntraCallScope callScope(*this);
  const TComSlice& slice = *cu->getSlice();
  // A CU of the chroma tree of an I slice: its first pass starts a new set of TU trials
  // (in the joint tree the luma search did).
  if (slice.getTextType() == CHANNEL_TYPE_CHROMA && cu->getSecondaryTransformIdx(CHANNEL_TYPE_CHROMA, 0) == 0)
  {
    m_intraTuCache.clear();
  }
  const TComSPS& sps = *slice.getSPS();
  const bool lmChroma = sps.getUseLMChroma();
  const uint32_t numParts = cu->getTotalNumPart();
  TComTU tu(cu);
  const TComRectangle& rect = tu.getRect(COMPONENT_Cb);
  const int width = int(rect.width);
  const int height = int(rect.height);

  // 1. Candidates, LM luma reference, chroma references.
  int modeList[NUM_CHROMA_CANDIDATES];
  cu->getChromaIntraCandidates(0, modeList);
  if (lmChroma)
  {
    // The LM luma reference is built once, before the first LM prediction, and then serves both
    // components and the LM modes tried below.
    buildLumaReferenceForLM(tu, width, height);
  }
  for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
  {
    xGatherIntraReferences(tu, c, false, cu->isReducedResolution(CHANNEL_TYPE_CHROMA));
  }

  // 2. LM pre-selection of the multi-filter modes 69..72 by Cb + Cr Hadamard cost.
  uint32_t preselectMode = 0;
  if (lmChroma)
  {
    double preDist[4] = { MAX_DOUBLE, MAX_DOUBLE, MAX_DOUBLE, MAX_DOUBLE };
    uint32_t preModes[4] = {};
    for (uint32_t mode = uint32_t(FIRST_MULTI_FILTER_LM); mode <= uint32_t(MAX_LM_CHROMA_IDX); mode++)
    {
      Distortion sum = 0;
      for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
      {
        // Each mode and component has its own buffer: mode 69 maps to entry 0 and mode 72 to entry
        // 3, while c - 1 turns Cb and Cr into 0 and 1. The rows are packed at the block width.
        Pel* dst = m_intraBuffers.lmPrediction[mode - FIRST_MULTI_FILTER_LM][c - 1].data();
        predictChromaFromLuma(tu, c, dst, width, width, height, mode);
        DistortionParams params;
        m_pcRdCost->setBlockDistParams(params, sps.getBitDepth(CHANNEL_TYPE_CHROMA), org->getPlane(c),
                                       int(org->getWidth(c)), dst, width, width, height, true);
        sum += params.pfnDistortion(&params);
      }
      // Modes come in rising order and an equal cost is placed behind, so a tie goes to the lower
      // mode number.
      insertCandidateByCost(mode, double(sum), 4, preModes, preDist);
    }
    preselectMode = preModes[0];
  }

  // 3. Full RD of each candidate.
  double bestCost = MAX_DOUBLE;
  Distortion bestDist = 0;
  uint32_t bestMode = 0;
  bool haveBest = false;
  const int chromaSecondaryIdx = cu->getSecondaryTransformIdx(CHANNEL_TYPE_CHROMA, 0);
  for (int i = 0; i < NUM_CHROMA_CANDIDATES; i++)
  {
    const uint32_t mode = uint32_t(modeList[i]);
    if (isLmChromaMode(mode) && !lmChroma)
    {
      continue;
    }
    // Of the multi-filter modes just the pre-selected one goes on to full RD. Modes 67 and 68 are
    // not part of that contest and are tried directly.
    if (mode >= uint32_t(FIRST_MULTI_FILTER_LM) && mode <= uint32_t(MAX_LM_CHROMA_IDX) && mode != preselectMode)
    {
      continue;
    }
    // In intra slices, secondary indices 2 and 3 leave out planar, DC and the LM modes, the same
    // rule the luma search applies.
    if (slice.isIntra() && !isModeSearchedWithSecondaryIndex(mode, chromaSecondaryIdx))
    {
      continue;
    }
    m_pcRDGoOnSbacCoder->load(xRdCoder(cu, RD_SLOT_CU_START));
    assert(mode <= uint32_t(MAX_LM_CHROMA_IDX) && "uiModeList[uiMode] <= (LM_CHROMA_IDX + NUM_DM_MODES)");
    // The TU search and the bit count read the mode from the CU, so it has to be set before both.
    cu->setIntraDirSubParts(CHANNEL_TYPE_CHROMA, uint8_t(mode), 0);
    Distortion dist = 0;
    // With transform skip the CU bits are counted from the CU start, else from the state
    // the chroma choice leaves.
    const bool bitsFromCuStart = slice.getPPS()->getUseTransformSkip();
    xSearchChromaTuTree(org, pred, resi, lumaResidual, dist, tu, !bitsFromCuStart);
    if (bitsFromCuStart)
    {
      m_pcRDGoOnSbacCoder->load(xRdCoder(cu, RD_SLOT_CU_START));
    }
    // The CU bits are counted only when the distortion leaves a chance to win. They cover the
    // chroma mode, both cbfs and the coefficients still lying in the temporary buffers.
    const double cost =
      xIntraTrialCannotWin(dist, bestCost) ? MAX_DOUBLE
                                           : m_pcRdCost->computeRdCost(xIntraCuBits(tu, false, true), dist, DIST_DEFAULT_BASE);
    if (cost < bestCost)
    {
      haveBest = true;
      bestCost = cost;
      bestDist = dist;
      bestMode = mode;
      xStoreChromaResult(recon, tu);
      for (int c = 1; c < 3; c++)
      {
        const ComponentID compID = ComponentID(c);
        // Slot 0 holds the cbfs, slot 1 the transform skip flags and slot 3 the cross-component
        // weights. Slot 2 is what the luma search uses for its KLT flags.
        std::copy(cu->getCbf(compID), cu->getCbf(compID) + numParts, m_intraBuffers.saveFlags[c][0].begin());
        std::copy(cu->getTransformSkip(compID), cu->getTransformSkip(compID) + numParts,
                  m_intraBuffers.saveFlags[c][1].begin());
        const int8_t* alpha = cu->getCrossComponentPredictionAlpha(compID);
        for (uint32_t p = 0; p < numParts; p++)
        {
          // The signed weight goes through an unsigned byte and back unchanged: -4 is kept as 252
          // and becomes -4 again below.
          m_intraBuffers.saveFlags[c][3][p] = uint8_t(alpha[p]);
        }
      }
    }
  }

  // 4. The best mode's flags.
  if (haveBest)
  {
    for (int c = 1; c < 3; c++)
    {
      const ComponentID compID = ComponentID(c);
      std::copy(m_intraBuffers.saveFlags[c][0].begin(), m_intraBuffers.saveFlags[c][0].begin() + numParts,
                cu->getCbf(compID));
      std::copy(m_intraBuffers.saveFlags[c][1].begin(), m_intraBuffers.saveFlags[c][1].begin() + numParts,
                cu->getTransformSkip(compID));
      int8_t* alpha = cu->getCrossComponentPredictionAlpha(compID);
      for (uint32_t p = 0; p < numParts; p++)
      {
        alpha[p] = int8_t(m_intraBuffers.saveFlags[c][3][p]);
      }
    }
  }
  cu->setIntraDirSubParts(CHANNEL_TYPE_CHROMA, uint8_t(bestMode), 0);
  // The sum is formed in the wider type and capped, so a large distortion saturates instead of
  // wrapping to a small one.
  cu->setTotalDistortion(uint32_t(std::min<Distortion>(Distortion(cu->getTotalDistortion()) + bestDist, UINT32_MAX)));
  m_pcRDGoOnSbacCoder->load(xRdCoder(cu, RD_SLOT_CU_START));
}

// Reduces the samples to the PCM bit depth and rebuilds them from that. With 10-bit video and
// 8-bit PCM the shift is 2: sample 515 is coded as 128 and reconstructed as 512. Prediction and
// residual are cleared because PCM uses neither.
void TEncSearch::xCodePcmSamples(TComDataCU* cu, const Pel* org, Pel* pcm, Pel* pred, Pel* resi, Pel* recon,
                                 int stride, int width, int height, ComponentID compID)
{
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const ChannelType chType = toChannelType(compID);
  const int shift = sps.getBitDepth(chType) - sps.getPCMBitDepth(chType);
  assert(shift >= 0 && "pcmShiftRight >= 0");
  int picStride = 0;
  TComPicYuv* picRec = cu->getPic()->getPicYuvRec();
  picStride = picRec->getStride(compID);
  // The reconstruction also goes straight into the picture, so merely evaluating PCM overwrites
  // the picture samples of this block.
  Pel* picBlock = picRec->getSampleAddr(compID, int(cu->getCtuRsAddr()), int(cu->getZorderIdxInCtu()));
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const int i = y * stride + x;
      pred[i] = 0;
      resi[i] = 0;
      const Pel sample = Pel(org[i] >> shift);
      // The PCM samples are packed at the block width, unlike the other buffers, which use the
      // common stride.
      pcm[y * width + x] = sample;
      recon[i] = Pel(sample << shift);
      picBlock[y * picStride + x] = recon[i];
    }
  }
}

// Costs the CU as PCM and stores it to the CTU. The PCM flag must already be set in the CU:
// without it the header count would go on to the luma mode instead of stopping after the samples.
void TEncSearch::evaluatePcmMode(TComDataCU* cu, TComYuv* org, TComYuv* pred, TComYuv* resi, TComYuv* recon)
{
  // The CU of the tree being coded, as the PCM syntax writes it.
  const uint32_t width = cu->getWidth(0);
  const uint32_t height = cu->getHeight(0);
  const int numComps = getNumberValidComponents(cu->getChromaFormat());
  for (int c = 0; c < numComps; c++)
  {
    const ComponentID compID = ComponentID(c);
    const int w = int(width >> getComponentScaleX(compID, cu->getChromaFormat()));
    const int h = int(height >> getComponentScaleY(compID, cu->getChromaFormat()));
    // The CU's buffers are at least as large as the CU, all with the same stride rule.
    assert(org->getWidth(compID) == pred->getWidth(compID) && org->getWidth(compID) == resi->getWidth(compID) &&
           org->getWidth(compID) == recon->getWidth(compID));
    xCodePcmSamples(cu, org->getPlane(compID), cu->getPCMSample(compID), pred->getPlane(compID),
                    resi->getPlane(compID), recon->getPlane(compID), int(org->getWidth(compID)), w, h, compID);
  }
  m_pcEntropyCoder->resetBits();
  // The PCM syntax includes the samples, so they must be in the CU before the bits are counted.
  xCodeIntraCuHeader(cu, 0, true, false);
  const uint32_t bits = m_pcEntropyCoder->getNumberOfWrittenBits();
  const double cost = m_pcRdCost->computeRdCost(bits, 0, DIST_DEFAULT_BASE);
  m_pcRDGoOnSbacCoder->load(xRdCoder(cu, RD_SLOT_CU_START));
  cu->setTotalCost(cost);
  cu->setTotalBits(bits);
  cu->setTotalDistortion(0);
  cu->storeToCtu(cu->getDepth(0), width, height);
}
