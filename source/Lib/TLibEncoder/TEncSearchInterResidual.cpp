// TEncSearch: residual coding and RD cost of an inter CU. codeInterResidualRd codes a
// CU as skipped or searches its residual: per EMT CU flag value the residual tree
// (per component the transform alternatives: KLT, transform skip, EMT index, cross-
// component prediction, against a zero coded-block flag), weighed against a zero root
// coded-block flag, with the bits of the whole CU syntax. Also the prediction cost of
// a CU's current motion.
//
// Rates are whole bits from the RD coders; distortions squared-sample units (chroma
// scaled by its distortion weight). The CU is one TU: partition index, transform depth
// and coefficient offset are 0.

#include <algorithm>
#include <cassert>
#include <cstring>

#include "TEncCfg.h"
#include "TEncEntropy.h"
#include "TEncSbac.h"
#include "TEncSearch.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComReconBilateralFilter.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"

// Shared by every TEncSearch object. While it is false, xEncodeInterResidualTree offers no KLT
// alternative, whatever the SPS flags say.
bool TEncSearch::s_interKltTrial = false;

namespace
{
// The lambda of the residual and CU costs: the RD cost's current lambda, which equals the
// slice lambda unless a luma-level QP adjustment changed it for the CU.
const DistFuncType RESIDUAL_COST = DIST_DEFAULT_BASE;
// Marks an alternative that may not win. Best-cost tests use a strict less-than from this same
// start value, so a rejected entry never replaces anything, and the tie rule for transform skip
// excludes it explicitly.
const double REJECTED_COST = MAX_DOUBLE;

// One transform alternative of a TU component.
struct ResidualAlternative
{
  // The defaults are the plain alternative, which is also what the tree search writes back if
  // nothing later beats its first try.
  bool klt = false;
  bool transformSkip = false;
  int emtIdx = 0;
  bool crossComponent = false;
};

// The alternatives in their search order: KLT (off, on) x transform skip x EMT index x
// cross-component (off, on), where KLT takes none of the others and transform skip EMT
// index 0 only. The first one has everything off. Returns their number.
int listAlternatives(bool tryKlt, bool tryTs, int numEmt, bool tryCcp, ResidualAlternative* out)
{
  // With KLT, transform skip, three EMT indices and cross-component prediction all allowed, the
  // loops give 3 x 2 plain entries, 2 with transform skip and 1 with KLT, 9 in all. The caller's
  // array must hold that many.
  int n = 0;
  for (int klt = 0; klt <= (tryKlt ? 1 : 0); klt++)
  {
    for (int ts = 0; ts <= (tryTs ? 1 : 0); ts++)
    {
      if (klt && ts)
      {
        continue;
      }
      for (int emt = 0; emt < numEmt; emt++)
      {
        // KLT and transform skip both replace the transform that the EMT index would select, so
        // further indices would only repeat the same coding.
        if ((klt || ts) && emt > 0)
        {
          continue;
        }
        for (int ccp = 0; ccp <= (tryCcp ? 1 : 0); ccp++)
        {
          if (klt && ccp)
          {
            continue;
          }
          out[n].klt = klt != 0;
          out[n].transformSkip = ts != 0;
          out[n].emtIdx = emt;
          out[n].crossComponent = ccp != 0;
          n++;
        }
      }
    }
  }
  return n;
}

// Strides and width count samples, not bytes. Rows are copied with memcpy, so source and
// destination must not overlap.
void copyPlane(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    std::memcpy(dst + y * dstStride, src + y * srcStride, sizeof(Pel) * size_t(width));
  }
}

// Only width samples per row are cleared. Whatever lies between width and stride keeps its value.
void clearPlane(Pel* dst, int stride, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    std::fill(dst + y * stride, dst + y * stride + width, Pel(0));
  }
}

// Selects the weighted SSE for the final reconstruction distortion in codeInterResidualRd. The
// residual tree search keeps the plain SSE either way.
bool hasLumaLevelWeighting(const TEncCfg* cfg)
{
  return cfg->getLumaLevelToDeltaQPMapping().mode >= 1;
}
}  // namespace

// Predicts the CU from its current motion into m_tmpYuvPred, overwriting what was there, and
// compares luma only. The result is pure distortion without any rate, handed back both as the
// return value and through the reference.
Distortion TEncSearch::xPredictionCost(TComDataCU* cu, const TComYuv* org, Distortion& distortion)
{
  predictInterPartition(cu, &m_tmpYuvPred, true);
  const int width = int(cu->getWidth(CHANNEL_TYPE_LUMA, 0));
  const int height = int(cu->getHeight(CHANNEL_TYPE_LUMA, 0));
  // The Hadamard measure approximates the cost after a transform. A CU with transquant bypass has
  // no transform, so it is left out there.
  const bool hadamard = m_pcEncCfg->getUseHADME() && cu->getCUTransquantBypass(0) == 0;
  DistortionParams params;
  m_pcRdCost->setBlockDistParams(params, cu->getSlice()->getSPS()->getBitDepth(CHANNEL_TYPE_LUMA),
                                 org->getPlane(COMPONENT_Y), int(org->getWidth(COMPONENT_Y)),
                                 m_tmpYuvPred.getPlane(COMPONENT_Y), int(m_tmpYuvPred.getWidth(COMPONENT_Y)), width,
                                 height, hadamard);
  distortion = params.pfnDistortion(&params);
  return distortion;
}

// Counts the syntax of a skipped CU in bitstream order, stopping where one element makes the rest
// absent. It neither resets the bit counter nor loads contexts, so the caller does both, and sets
// the skip flag first because the flag's value is taken from the CU.
void TEncSearch::xCodeSkipCuSyntax(TComDataCU* cu)
{
  const TComSlice* slice = cu->getSlice();
  if (slice->getPPS()->getTransquantBypassEnabledFlag())
  {
    m_pcEntropyCoder->encodeTransquantBypassFlag(cu, 0, true);
  }
  m_pcEntropyCoder->encodeCuSkipFlag(cu, 0, true);
  m_pcEntropyCoder->encodeFRUCMgrMode(cu, 0, 0);
  // A nonzero mode replaces the merge syntax, so no merge or affine element follows.
  if (cu->getFRUCMgrMode(0) != 0)
  {
    return;
  }
  // One long side is enough: a 16x8 CU codes the flag, an 8x8 CU does not.
  if (cu->getWidth(CHANNEL_TYPE_LUMA, 0) >= 16 || cu->getHeight(CHANNEL_TYPE_LUMA, 0) >= 16)
  {
    m_pcEntropyCoder->encodeMergeComplexFlag(cu, 0);
    if (cu->getMergeComplexFlag(0))
    {
      m_pcEntropyCoder->encodeMergeComplexIndex(cu, 0, true);
    }
  }
  // Tested outside the size check, so a small CU must carry a zero flag here. Otherwise its affine
  // flag and merge index would go uncounted.
  if (cu->getMergeComplexFlag(0))
  {
    return;
  }
  if (cu->hasAffineNeighbour(0))
  {
    m_pcEntropyCoder->encodeAffineFlag(cu, 0);
  }
  // An affine CU needs no merge index. The CU's value is read even when the flag was not coded, so
  // it must be 0 for a CU without an affine neighbour.
  if (!cu->isAffine(0))
  {
    m_pcEntropyCoder->encodeMergeIndex(cu, 0, true);
  }
}

// Counts the whole CU syntax from zero, returns that count and also adds it to bits. The caller
// must have loaded the contexts of the CU start and placed flags and coefficients in the CU, since
// both the path taken and the residual syntax depend on them.
uint32_t TEncSearch::xInterCuBits(TComDataCU* cu, uint32_t& bits)
{
  m_pcEntropyCoder->resetBits();
  // A merge CU without coefficients is coded as skipped. A CU with its own motion takes the full
  // path even when all its cbfs are 0.
  if (!cu->getMergeFlag(0) || cu->hasAnyCbf(0))
  {
    if (cu->getSlice()->getPPS()->getTransquantBypassEnabledFlag())
    {
      m_pcEntropyCoder->encodeTransquantBypassFlag(cu, 0, true);
    }
    m_pcEntropyCoder->encodeCuSkipFlag(cu, 0, true);
    m_pcEntropyCoder->encodePredModeFlag(cu, 0, true);
    m_pcEntropyCoder->encodeCuPrediction(cu, 0);
    m_pcEntropyCoder->encodeObmcFlag(cu, 0, true);
    m_pcEntropyCoder->encodeIllumCompFlag(cu, 0);
    // The delta QP and chroma QP adjustment are priced by the CU decision.
    bool codeDeltaQp = false;
    bool codeChromaQpAdj = false;
    int numNonZero = 0;
    int numNonZeroNotTs = 0;
    // The levels come from the CU's own coefficient arrays, so xSetResidualTree must have copied
    // them there before this count.
    m_pcEntropyCoder->encodeCuResidual(cu, 0, cu->getDepth(CHANNEL_TYPE_LUMA, 0), codeDeltaQp, codeChromaQpAdj,
                                       numNonZero, numNonZeroNotTs);
  }
  else
  {
    // This changes the CU and is not undone here. codeInterResidualRd clears the flag at the start
    // of each trial and reads it back once the trial wins.
    cu->setSkipFlagSubParts(1);
    xCodeSkipCuSyntax(cu);
    m_pcEntropyCoder->encodeIllumCompFlag(cu, 0);
  }
  const uint32_t written = m_pcEntropyCoder->getNumberOfWrittenBits();
  bits += written;
  return written;
}

// Moves the result of xEncodeInterResidualTree out of the temporary buffers. With spatial set, the
// reconstructed residual goes to resi; otherwise the levels go to the CU and resi may be null. It
// must run before the next trial overwrites those buffers.
void TEncSearch::xSetResidualTree(TComTU& tu, bool spatial, TComYuv* resi)
{
  TComDataCU* cu = tu.getCU();
  assert(cu->getDepth(CHANNEL_TYPE_LUMA, 0) == cu->getDepth(CHANNEL_TYPE_LUMA, tu.GetAbsPartIdxTU()) &&
         "pcCU->getDepth(0) == pcCU->getDepth(uiAbsPartIdx)");
  assert(tu.GetTransformDepthRel() == 0 && tu.GetAbsPartIdxTU() == 0 && "uiCurrTrMode == 0 && uiAbsPartIdx == 0");
  const TComYuv* tmp = xIntraTmpRecon(cu);
  for (int c = 0; c < getNumberValidComponents(cu->getChromaFormat()); c++)
  {
    const ComponentID compID = ComponentID(c);
    const TComRectangle& rect = tu.getRect(compID);
    // Components that have no block of their own in this TU are passed over, so their destination
    // stays as it was.
    if (!tu.ProcessComponentSection(compID) || rect.width == 0)
    {
      continue;
    }
    assert(tu.getCoefficientOffset(compID) == 0 && "offset == 0");
    if (spatial)
    {
      copyPlane(tmp->getPlane(compID), int(tmp->getWidth(compID)), resi->getPlane(compID),
                int(resi->getWidth(compID)), int(rect.width), int(rect.height));
    }
    else
    {
      // Levels are stored without a stride, so one run of width x height values covers the block.
      const size_t n = size_t(rect.width) * rect.height;
      std::copy(xIntraTmpCoeff(compID, cu), xIntraTmpCoeff(compID, cu) + n, cu->getCoeff(compID));
      std::copy(xIntraTmpAuxCoeff(compID, cu), xIntraTmpAuxCoeff(compID, cu) + n, cu->getArlCoeff(compID));
    }
  }
}

// Keeps the winning trial's flags and levels while a later trial overwrites them in the CU, and
// puts them back if the later one loses. A restore is meaningful only after a save for the same
// CU. The skip flag and the EMT CU flag are not included; the caller tracks those itself.
void TEncSearch::xTransferInterResidualState(TComDataCU* cu, bool save)
{
  // One TU per CU: every flag is uniform over the CU, so the value at partition 0 stands
  // for the CU area.
  enum SavedFlag
  {
    SAVED_CBF,
    SAVED_RDPCM,
    SAVED_TS,
    SAVED_ALPHA,
    SAVED_KLT,
    SAVED_EMT_TU_IDX
  };
  const size_t lumaSamples = size_t(cu->getWidth(CHANNEL_TYPE_LUMA, 0)) * cu->getHeight(CHANNEL_TYPE_LUMA, 0);
  const ChromaFormat format = cu->getChromaFormat();
  for (int c = 0; c < getNumberValidComponents(format); c++)
  {
    const ComponentID compID = ComponentID(c);
    ResidualWorkBuffers& r = m_residualBuffers[c];
    // Chroma holds fewer samples: a 32x32 CU has 1024 luma samples, and with both chroma scales at
    // 1 the shift by 2 gives 256.
    const size_t n = lumaSamples >> (getComponentScaleX(compID, format) + getComponentScaleY(compID, format));
    uint8_t* flags[] = { &r.partitionBytes[SAVED_CBF][0], &r.partitionBytes[SAVED_RDPCM][0],
                         &r.partitionBytes[SAVED_TS][0], &r.partitionBytes[SAVED_ALPHA][0],
                         &r.partitionBytes[SAVED_KLT][0], &r.partitionBytes[SAVED_EMT_TU_IDX][0] };
    if (save)
    {
      *flags[SAVED_CBF] = cu->getCbf(0, compID);
      *flags[SAVED_RDPCM] = cu->getExplicitRdpcmMode(compID, 0);
      *flags[SAVED_TS] = cu->getTransformSkip(0, compID);
      *flags[SAVED_ALPHA] = uint8_t(int8_t(cu->getCrossComponentPredictionAlpha(0, compID)));
      *flags[SAVED_KLT] = cu->getKltFlag(0, compID);
      *flags[SAVED_EMT_TU_IDX] = cu->getEmtTuIdx(0, compID);
      std::copy(cu->getCoeff(compID), cu->getCoeff(compID) + n, r.cuCoeffs[0].begin());
      std::copy(cu->getArlCoeff(compID), cu->getArlCoeff(compID) + n, r.cuCoeffs[1].begin());
      continue;
    }
    cu->setCbfSubParts(*flags[SAVED_CBF], compID, 0);
    cu->setExplicitRdpcmModeSubParts(*flags[SAVED_RDPCM], compID, 0);
    cu->setTransformSkipSubParts(*flags[SAVED_TS], compID, 0);
    // The weight can be negative and is kept in an unsigned byte. The cast back restores the sign:
    // -4 is stored as 252 and read as -4 again.
    cu->setCrossComponentPredictionAlphaSubParts(int8_t(*flags[SAVED_ALPHA]), compID, 0);
    cu->setKltFlagSubParts(*flags[SAVED_KLT], compID, 0);
    cu->setEmtTuIdxSubParts(*flags[SAVED_EMT_TU_IDX], compID, 0);
    std::copy(r.cuCoeffs[0].begin(), r.cuCoeffs[0].begin() + n, cu->getCoeff(compID));
    std::copy(r.cuCoeffs[1].begin(), r.cuCoeffs[1].begin() + n, cu->getArlCoeff(compID));
  }
}

// Chooses the cheapest coding per component, then counts the bits of all choices together. The
// winners' flags end up in the CU, but levels and reconstructed residual stay in the temporary
// buffers until xSetResidualTree fetches them. Cost, bits, distortion and zeroDistortion are added
// to, so the caller must start them at zero.
void TEncSearch::xEncodeInterResidualTree(TComYuv* resi, double& cost, uint32_t& bits, Distortion& distortion,
                                          Distortion* zeroDistortion, TComTU& tu, const TComYuv* pred)
{
  TComDataCU* cu = tu.getCU();
  assert(tu.GetAbsPartIdxTU() == 0 && tu.GetTransformDepthRel() == 0 && "uiAbsPartIdx == 0 && uiTrMode == 0");
  assert(cu->getDepth(CHANNEL_TYPE_LUMA, 0) == cu->getDepth(CHANNEL_TYPE_LUMA, tu.GetAbsPartIdxTU()) &&
         "pcCU->getDepth(0) == pcCU->getDepth(uiAbsPartIdx)");
  assert(tu.getRect(COMPONENT_Y).x0 == 0 && tu.getRect(COMPONENT_Y).y0 == 0 &&
         "rTu.getRect(COMPONENT_Y).x0 == 0 && rTu.getRect(COMPONENT_Y).y0 == 0");
  const TComSlice& slice = *cu->getSlice();
  const TComSPS& sps = *slice.getSPS();
  const TComPPS& pps = *slice.getPPS();
  const ChromaFormat format = cu->getChromaFormat();
  const int numComponents = getNumberValidComponents(format);
  const bool lossless = cu->isLossless(0);

  TEncSbac* tuStart = xRdCoder(cu, RD_SLOT_TU_START);
  // A snapshot of the contexts on entry. Each alternative and the final count reload it, so that
  // no try is priced with contexts adapted by another.
  tuStart->load(m_pcRDGoOnSbacCoder);
  cu->setEmtTuIdxSubParts(0, COMPONENT_Y, 0);
  m_pcEntropyCoder->resetBits();
  // A zero block of the CU size (every component fits in it), stride the maximum CU width.
  Pel* zeroBlock = m_residualBuffers[COMPONENT_Y].cuSamples.data();
  const int ZERO_BLOCK_STRIDE = int(m_maxCUWidth);
  // The luma sample buffer is free for this purpose because only chroma uses its buffer as
  // cross-component input. It must stay zero throughout, as the chroma passes still read it.
  std::fill(m_residualBuffers[COMPONENT_Y].cuSamples.begin(), m_residualBuffers[COMPONENT_Y].cuSamples.end(), Pel(0));

  TComYuv* tmp = xIntraTmpRecon(cu);
  // Once the luma pass is over, this plane holds the residual of the chosen luma coding, which the
  // chroma passes predict from. Luma must therefore be handled first.
  const Pel* lumaRecResidual = tmp->getPlane(COMPONENT_Y);
  const int lumaRecStride = int(tmp->getWidth(COMPONENT_Y));
  TCoeff bestAbsSum[MAX_NUM_COMPONENT] = {};
  Distortion bestDistSum = 0;

  for (int c = 0; c < numComponents; c++)
  {
    const ComponentID compID = ComponentID(c);
    const TComRectangle& rect = tu.getRect(compID);
    if (!tu.ProcessComponentSection(compID) || rect.width == 0)
    {
      continue;
    }
    assert(tu.getCoefficientOffset(compID) == 0 && "rTu.getCoefficientOffset(compID) == 0");
    const ChannelType chType = toChannelType(compID);
    const int width = int(rect.width);
    const int height = int(rect.height);
    const int bitDepth = sps.getBitDepth(chType);
    const QuantParams qp(*cu, compID);
    Pel* residual = resi->getPlane(compID);
    const int residualStride = int(resi->getWidth(compID));
    Pel* recResidual = tmp->getPlane(compID);
    const int recStride = int(tmp->getWidth(compID));
    TCoeff* coeff = xIntraTmpCoeff(compID, cu);
    TCoeff* auxCoeff = xIntraTmpAuxCoeff(compID, cu);
    const size_t numCoeff = size_t(width) * height;
    const Pel* predBlock = pred->getPlane(compID);
    const int predStride = int(pred->getWidth(compID));

    // Which alternatives apply.
    const uint32_t maxTsSide = 1u << pps.getLog2MaxTransformSkipBlockSize();
    // The limit is on area, not on sides: with a log2 size of 2 the bound is 16 samples, so 4x4
    // and 2x8 qualify and 8x4 does not. For luma the EMT CU flag must be 0 as well.
    const bool tryTs = pps.getUseTransformSkip() && uint32_t(width * height) <= maxTsSide * maxTsSide && !lossless &&
                       (isChroma(compID) || cu->getEmtCuFlag(0) == 0);
    const bool tryKlt = isLuma(compID) && s_interKltTrial && sps.getUseKLT() && sps.getUseInterKLT() &&
                        width == height && width >= 4 && width <= KLT_MAX_BLOCK_SIZE;
    // Reads the luma cbf set at the end of the luma pass. Without luma coefficients there is no
    // luma residual to predict from.
    bool tryCcp = isChroma(compID) && pps.getCrossComponentPredictionEnabledFlag() &&
                  cu->getCbf(0, COMPONENT_Y, 0) != 0;
    int8_t ccpWeight = 0;
    if (tryCcp)
    {
      // The choice of luma source affects the estimated weight only. The prediction itself works
      // from the reconstructed luma residual.
      const Pel* lumaSource = m_pcEncCfg->getUseReconBasedCrossCPredictionEstimate() ? lumaRecResidual
                                                                                     : resi->getPlane(COMPONENT_Y);
      const int lumaStride = m_pcEncCfg->getUseReconBasedCrossCPredictionEstimate() ? lumaRecStride
                                                                                    : int(resi->getWidth(COMPONENT_Y));
      ccpWeight = xEstimateCrossComponentWeight(tu, compID, lumaSource, residual, width, height, lumaStride,
                                                residualStride);
      // A weight of 0 would predict nothing and merely repeat the plain alternative.
      tryCcp = ccpWeight != 0;
    }
    // Only luma with the EMT CU flag set searches several indices. All other cases use index 0.
    const int numEmt = (isLuma(compID) && cu->getEmtCuFlag(0) != 0 && sps.getUseInterEMT() != 0) ? 3 : 1;
    ResidualAlternative alternatives[12];
    const int numAlternatives = listAlternatives(tryKlt, tryTs, numEmt, tryCcp, alternatives);
    m_interCounters.residualAlternatives[c] += uint64_t(numAlternatives);

    // The cross-component input: the residual minus the weighted reconstructed luma residual.
    Pel* ccpInput = m_residualBuffers[c].cuSamples.data();
    const int ccpStride = width;

    double bestCost = REJECTED_COST;
    Distortion bestDist = 0;
    TCoeff bestSum = 0;
    ResidualAlternative best;
    int8_t bestWeight = 0;
    uint8_t bestRdpcm = 0;
    // Holds the best reconstructed residual so far, packed with the block width as stride, while a
    // later alternative works in the shared plane.
    Pel* savedRec = m_intraBuffers.saveRecon[c].data();

    for (int a = 0; a < numAlternatives; a++)
    {
      const ResidualAlternative& alt = alternatives[a];
      const bool first = a == 0;
      m_pcRDGoOnSbacCoder->load(tuStart);
      m_pcEntropyCoder->resetBits();
      // The settings go into the CU before the transform and the bit count, because those calls
      // receive only the TU and have to find them there.
      cu->setTransformSkipSubParts(alt.transformSkip ? 1 : 0, compID, 0);
      cu->setCrossComponentPredictionAlphaSubParts(alt.crossComponent ? ccpWeight : 0, compID, 0);
      if (isLuma(compID))
      {
        cu->setEmtTuIdxSubParts(uint8_t(alt.emtIdx), COMPONENT_Y, 0);
      }
      cu->setKltFlagSubParts(alt.klt ? 1 : 0, compID, 0);

      const bool rdoq = alt.transformSkip ? m_pcEncCfg->getUseRDOQTS() : m_pcEncCfg->getUseRDOQ();
      // The quantiser's bit estimates depend on the coder's contexts. Cr does not refresh them and
      // uses the ones stored for Cb, which has the same channel type and comes earlier in the
      // loop.
      if (compID != COMPONENT_Cr && rdoq && width != 2 && height != 2)
      {
        CoefScanParams scan;
        getCoefScanParams(scan, tu, compID);
        m_pcEntropyCoder->storeContextStates(m_pcTrQuant->getEstimatedBits(), uint32_t(width), uint32_t(height),
                                             chType, COEFF_SCAN_TYPE(scan.scanType));
      }
      m_pcTrQuant->setLambda(m_pcTrQuant->getComponentLambda(compID));

      // The transform writes over the shared buffers, so the best result so far is set aside first
      // and copied back if this alternative loses.
      if (!first)
      {
        std::copy(coeff, coeff + numCoeff, m_intraBuffers.saveCoeff[c].begin());
        std::copy(auxCoeff, auxCoeff + numCoeff, m_intraBuffers.saveAuxCoeff[c].begin());
        copyPlane(recResidual, recStride, savedRec, width, width, height);
      }

      bool rejected = false;
      if (alt.klt)
      {
        // The basis is trained only after an ordinary alternative produced coefficients.
        rejected = true;
        // If the zero cbf has already won, bestSum is 0 and the costly derivation is skipped. The
        // alternative then stays rejected, as it does when prepareInterKlt fails.
        if (bestSum > 0)
        {
          const int templateSize = g_kltInterTemplateSize[kltSizeIndex(width)];
          m_interCounters.kltDerivations++;
          m_pcTrQuant->buildInterKltPatch(cu, 0, pred, width, templateSize);
          m_pcTrQuant->searchInterKltCandidates(cu, 0, width, templateSize);
          rejected = !m_pcTrQuant->prepareInterKlt(width, templateSize);
        }
      }

      const Pel* input = residual;
      int inputStride = residualStride;
      if (alt.crossComponent)
      {
        // Subtracts the weighted luma residual. The matching call after the inverse transform,
        // with the last argument true, adds it back.
        TComTrQuant::predictChromaResidualFromLuma(tu, compID, lumaRecResidual, lumaRecStride, residual,
                                                   residualStride, ccpInput, ccpStride, width, height, false);
        input = ccpInput;
        inputStride = ccpStride;
      }

      TCoeff absSum = 0;
      double altCost = REJECTED_COST;
      Distortion altDist = 0;
      double zeroCost = REJECTED_COST;
      Distortion zeroDist = 0;
      if (!rejected)
      {
        m_pcTrQuant->forwardTransformAndQuantise(tu, compID, input, inputStride, coeff, auxCoeff, absSum, qp,
                                                 alt.klt);
        // Coding no coefficients is priced once with the first alternative, and again for any
        // alternative whose levels all quantise to zero.
        if (first || absSum == 0)
        {
          // Zero coefficients leave the residual (or, with cross-component prediction, the
          // weighted luma residual) as the error.
          zeroDist = m_pcRdCost->getBlockDistortion(bitDepth, input, inputStride, zeroBlock, ZERO_BLOCK_STRIDE, width,
                                                    height, compID, DIST_SSE, nullptr, 0, format);
          m_pcEntropyCoder->encodeZeroCodedBlockFlag(tu, chType);
          // The weight is coded whenever the tool applies, so alternatives that do not use it
          // still pay for signalling 0. Leaving that out would favour them.
          if (tryCcp)
          {
            m_pcEntropyCoder->encodeCrossComponentWeight(tu, compID);
          }
          zeroCost = m_pcRdCost->computeRdCost(m_pcEntropyCoder->getNumberOfWrittenBits(), zeroDist, RESIDUAL_COST);
          // The first alternative has every tool off, so its input is the unmodified residual.
          // Adding only that value gives the distortion of a CU with no residual at all, counted
          // once per component.
          if (first && zeroDistortion != nullptr)
          {
            *zeroDistortion += zeroDist;
          }
        }
        if (absSum == 0)
        {
          altDist = zeroDist;
          // With all levels zero, transform skip or KLT would only repeat the plain zero block.
          // Cross-component prediction is still a distinct choice, since the weighted luma
          // residual remains.
          altCost = ((alt.transformSkip || alt.klt) && !alt.crossComponent) ? REJECTED_COST : zeroCost;
        }
        else
        {
          // Pricing the zero cbf has already advanced the contexts and the bit count. Later
          // alternatives skip that step when they have coefficients, so they arrive here
          // untouched.
          if (first)
          {
            m_pcRDGoOnSbacCoder->load(tuStart);
            m_pcEntropyCoder->resetBits();
          }
          m_pcEntropyCoder->encodeCodedBlockFlag(tu, compID);
          if (tryCcp)
          {
            m_pcEntropyCoder->encodeCrossComponentWeight(tu, compID);
          }
          m_pcEntropyCoder->encodeCoeffNxN(tu, coeff, compID);
          const uint32_t altBits = m_pcEntropyCoder->getNumberOfWrittenBits();

          const TCoeff* levels = coeff;
          if (alt.klt)
          {
            // The inverse KLT reads coefficient k from scan position k.
            TCoeff* kltLevels = m_intraBuffers.saveAuxCoeff[c].data() + numCoeff;
            // Written to the second half of the buffer, because the first half holds the saved
            // levels of the best alternative. The copy also leaves coeff in the raster order that
            // the coefficient coder was given.
            std::copy(coeff, coeff + numCoeff, kltLevels);
            CoefScanParams scan;
            getCoefScanParams(scan, tu, compID);
            reorderRasterToScan(kltLevels, scan.scan, width, height);
            levels = kltLevels;
          }
          m_pcTrQuant->dequantiseAndInverseTransform(tu, compID, recResidual, recStride, levels, qp, alt.klt);
          const int lumaQp = cu->getQP(CHANNEL_TYPE_LUMA, 0);
          // The filter needs the shorter side below 16, so 8x32 is filtered and 16x16 is not. It
          // runs before the distortion is measured, so the cost includes its effect.
          if (isLuma(compID) && sps.getUseBilateralFilter() && lumaQp >= BILATERAL_MIN_QP &&
              std::min(width, height) < 16)
          {
            TComReconBilateralFilter::instance().filterInterBlock(width, height, recResidual, recStride, predBlock,
                                                                  predStride, recResidual, recStride, lumaQp);
          }
          if (alt.crossComponent)
          {
            TComTrQuant::predictChromaResidualFromLuma(tu, compID, lumaRecResidual, lumaRecStride, recResidual,
                                                       recStride, recResidual, recStride, width, height, true);
          }
          // Compared with the original residual rather than the predicted input, so that
          // alternatives with and without cross-component prediction are on the same scale.
          altDist = m_pcRdCost->getBlockDistortion(bitDepth, recResidual, recStride, residual, residualStride, width,
                                                   height, compID, DIST_SSE, nullptr, 0, format);
          altCost = m_pcRdCost->computeRdCost(altBits, altDist, RESIDUAL_COST);
          // Dropping nonzero levels would lose information, so a lossless CU may not choose the
          // zero cbf here.
          if (lossless)
          {
            zeroCost = REJECTED_COST;
          }
        }
      }

      // Ties keep transform skip.
      const bool better = altCost < bestCost || (alt.transformSkip && altCost == bestCost && altCost < REJECTED_COST);
      if (better)
      {
        bestCost = altCost;
        bestDist = altDist;
        bestSum = absSum;
        best = alt;
        bestWeight = alt.crossComponent ? ccpWeight : 0;
        bestRdpcm = cu->getExplicitRdpcmMode(compID, 0);
        // The zero cbf competes through the first alternative. If coding costs 120 and zero costs
        // 100, the best becomes 100 with no levels, and a later alternative at 110 loses.
        if (first && (zeroCost < altCost || absSum == 0))
        {
          std::fill(coeff, coeff + numCoeff, 0);
          std::fill(auxCoeff, auxCoeff + numCoeff, 0);
          bestSum = 0;
          bestCost = zeroCost;
          bestDist = zeroDist;
        }
        // Without levels the plane may still hold the output of an inverse transform. It is
        // rebuilt as what the decoder would get: the weighted luma residual with cross-component
        // prediction, else zero.
        if (bestSum == 0)
        {
          if (alt.crossComponent)
          {
            TComTrQuant::predictChromaResidualFromLuma(tu, compID, lumaRecResidual, lumaRecStride, zeroBlock,
                                                       ZERO_BLOCK_STRIDE, recResidual, recStride, width, height, true);
          }
          else
          {
            clearPlane(recResidual, recStride, width, height);
          }
        }
      }
      else if (!first)
      {
        // The best alternative's levels and residual return to the shared buffers, which must hold
        // the winner when the loop ends.
        std::copy(m_intraBuffers.saveCoeff[c].begin(), m_intraBuffers.saveCoeff[c].begin() + numCoeff, coeff);
        std::copy(m_intraBuffers.saveAuxCoeff[c].begin(), m_intraBuffers.saveAuxCoeff[c].begin() + numCoeff,
                  auxCoeff);
        copyPlane(savedRec, width, recResidual, recStride, width, height);
      }
    }

    // After the loop the CU still carries the settings of the last alternative tried, so the
    // winner's are written back. The cbf follows from whether any level survived.
    cu->setExplicitRdpcmModeSubParts(bestRdpcm, compID, 0);
    cu->setTransformSkipSubParts(best.transformSkip ? 1 : 0, compID, 0);
    cu->setCbfSubParts(bestSum > 0 ? 1 : 0, compID, 0);
    cu->setCrossComponentPredictionAlphaSubParts(bestWeight, compID, 0);
    if (isLuma(compID))
    {
      cu->setEmtTuIdxSubParts(uint8_t(best.emtIdx), COMPONENT_Y, 0);
    }
    cu->setKltFlagSubParts(best.klt ? 1 : 0, compID, 0);
    bestAbsSum[c] = bestSum;
    bestDistSum += bestDist;
  }

  // The bits of the chosen codings, cbfs first (Cb, Cr, luma).
  m_pcRDGoOnSbacCoder->load(tuStart);
  // The alternatives were each priced from the starting contexts. This count codes the winners one
  // after another, so adaptation carries over between components, and its total replaces the sum
  // of the separate costs.
  m_pcEntropyCoder->resetBits();
  static const ComponentID CBF_ORDER[MAX_NUM_COMPONENT] = { COMPONENT_Cb, COMPONENT_Cr, COMPONENT_Y };
  for (ComponentID compID : CBF_ORDER)
  {
    if (int(compID) < numComponents && tu.ProcessComponentSection(compID) && tu.getRect(compID).width > 0)
    {
      m_pcEntropyCoder->encodeCodedBlockFlag(tu, compID);
    }
  }
  for (int c = 0; c < numComponents; c++)
  {
    const ComponentID compID = ComponentID(c);
    if (!tu.ProcessComponentSection(compID) || tu.getRect(compID).width == 0)
    {
      continue;
    }
    // Follows the rule used in the search: a weight is present only if luma has coefficients, and
    // it is coded even when it is 0.
    if (isChroma(compID) && bestAbsSum[COMPONENT_Y] != 0 && pps.getCrossComponentPredictionEnabledFlag())
    {
      m_pcEntropyCoder->encodeCrossComponentWeight(tu, compID);
    }
    if (cu->getCbf(0, compID, 0))
    {
      m_pcEntropyCoder->encodeCoeffNxN(tu, xIntraTmpCoeff(compID, cu), compID);
    }
  }
  const uint32_t treeBits = m_pcEntropyCoder->getNumberOfWrittenBits();
  const double treeCost = m_pcRdCost->computeRdCost(treeBits, bestDistSum, RESIDUAL_COST);

  // The KLT templates of later CUs read the picture reconstruction.
  if (sps.getUseKLT() && sps.getUseInterKLT() && m_pcQTTempTComYuvKlt[0] != nullptr)
  {
    const TComRectangle& rect = tu.getRect(COMPONENT_Y);
    TComYuv* kltRec = &m_pcQTTempTComYuvKlt[g_aucConvertToBit[rect.width]][g_aucConvertToBit[rect.height]];
    Pel* rec = kltRec->getPlane(COMPONENT_Y);
    const int recStride = int(kltRec->getWidth(COMPONENT_Y));
    const Pel* p = pred->getPlane(COMPONENT_Y);
    const int predStride = int(pred->getWidth(COMPONENT_Y));
    const int maxVal = g_ClipParam.max(COMPONENT_Y);
    const int minVal = g_ClipParam.min(COMPONENT_Y);
    for (uint32_t y = 0; y < rect.height; y++)
    {
      for (uint32_t x = 0; x < rect.width; x++)
      {
        // Clipped as a reconstruction would be: with bounds 0 and 1023, a prediction of 1020 plus
        // a residual of 10 is stored as 1023.
        rec[y * recStride + x] = Pel(Clip3(minVal, maxVal, int(p[y * predStride + x]) + lumaRecResidual[y * lumaRecStride + x]));
      }
    }
    kltRec->storeComponentToPicture(COMPONENT_Y, cu->getPic()->getPicYuvRec(), int(cu->getCtuRsAddr()),
                                    cu->getZorderIdxInCtu());
  }

  cost += treeCost;
  bits += treeBits;
  distortion += bestDistSum;
}

// Leaves the CU with its flags, levels, total bits, distortion and cost, fills recon, and stores
// the coder state after the CU in RD_SLOT_TU_BEST. That slot and RD_SLOT_CU_START are the link to
// the caller, who must fill the latter beforehand. With skipResidual set, bestResi is not touched.
// The bestCost argument serves only to end the EMT search early.
Distortion TEncSearch::codeInterResidualRd(TComDataCU* cu, TComYuv* org, TComYuv* pred, TComYuv* resi,
                                           TComYuv* bestResi, TComYuv* recon, bool skipResidual, double bestCost)
{
  assert(!cu->isIntra(0) && "!pcCU->isIntra(0)");
  const uint32_t width = cu->getWidth(CHANNEL_TYPE_LUMA, 0);
  const uint32_t height = cu->getHeight(CHANNEL_TYPE_LUMA, 0);
  const TComSlice& slice = *cu->getSlice();
  const TComSPS& sps = *slice.getSPS();
  const ChromaFormat format = cu->getChromaFormat();
  const int numComponents = getNumberValidComponents(format);
  const DistFuncType sseType = hasLumaLevelWeighting(m_pcEncCfg) ? DIST_SSE_LUMA_WEIGHTED : DIST_SSE;

  // Measures recon against the original over all components, so it may be called only after recon
  // has been filled.
  auto reconstructionDistortion = [&]() {
    Distortion dist = 0;
    for (int c = 0; c < numComponents; c++)
    {
      const ComponentID compID = ComponentID(c);
      dist += m_pcRdCost->getBlockDistortion(sps.getBitDepth(toChannelType(compID)), recon->getPlane(compID),
                                             int(recon->getWidth(compID)), org->getPlane(compID),
                                             int(org->getWidth(compID)), int(width >> recon->getComponentScaleX(compID)),
                                             int(height >> recon->getComponentScaleY(compID)), compID, sseType,
                                             org->getPlane(COMPONENT_Y), int(org->getWidth(COMPONENT_Y)), format);
    }
    return dist;
  };

  if (skipResidual)
  {
    cu->setSkipFlagSubParts(1);
    resi->clear();
    // Clipping to the g_ClipParam bounds: the adaptive bounds when adaptive clipping is
    // active, else the full range, which leaves a prediction unchanged.
    pred->copyPartClippedTo(recon, 0, width, height);
    const Distortion dist = reconstructionDistortion();
    m_pcRDGoOnSbacCoder->load(xRdCoder(cu, RD_SLOT_CU_START));
    m_pcEntropyCoder->resetBits();
    xCodeSkipCuSyntax(cu);
    const uint32_t bits = m_pcEntropyCoder->getNumberOfWrittenBits();
    cu->setTotalBits(bits);
    // The stored total saturates at 32 bits, while the cost and the return value use the full
    // distortion.
    cu->setTotalDistortion(uint32_t(std::min<Distortion>(dist, UINT32_MAX)));
    cu->setTotalCost(m_pcRdCost->computeRdCost(bits, dist, RESIDUAL_COST));
    xRdCoder(cu, RD_SLOT_TU_BEST)->load(m_pcRDGoOnSbacCoder);
    return dist;
  }

  m_interCounters.residualSearches++;
  resi->computeResidual(org, pred, width, height);
  smoothAtClipBounds(org, resi, width, height);

  const bool fastInterEmt = m_pcEncCfg->getInterEMT() && m_pcEncCfg->getFastInterEMT();
  // The trial number is the EMT CU flag value, so a CU with a side above 64 is tried with flag 0
  // only.
  int numTrials = (width <= 64 && height <= 64 && sps.getUseInterEMT() != 0) ? 2 : 1;
  if (fastInterEmt && sps.getUseOBMC() && cu->getOBMCFlag(0) == 0)
  {
    numTrials = 1;
  }

  double bestTrialCost = REJECTED_COST;
  uint32_t bestBits = 0;
  int bestTrial = 0;
  uint8_t bestSkip = 0;
  int lastTrial = 0;
  double trial0Cost = REJECTED_COST;
  bool trial0LumaCbfZero = false;
  TComTU tu(cu);
  for (int t = 0; t < numTrials; t++)
  {
    // Trial 1 is dropped when trial 0 is more than 10 percent above the best known cost: with
    // bestCost 1000, a trial cost of 1150 exceeds 1100 and ends the loop. It is also dropped
    // without luma coefficients, as the EMT index applies to luma alone.
    if (t == 1 && fastInterEmt && (1.1 * bestCost < trial0Cost || trial0LumaCbfZero))
    {
      break;
    }
    // Set after the early exit, so it names the trial whose state the CU really holds.
    lastTrial = t;
    cu->setEmtCuFlagSubParts(uint8_t(t));
    cu->setSkipFlagSubParts(0);
    m_pcRDGoOnSbacCoder->load(xRdCoder(cu, RD_SLOT_CU_START));
    double treeCost = 0;
    uint32_t treeBits = 0;
    Distortion treeDist = 0;
    Distortion zeroDist = 0;
    xEncodeInterResidualTree(resi, treeCost, treeBits, treeDist, &zeroDist, tu, pred);

    m_pcEntropyCoder->resetBits();
    m_pcEntropyCoder->encodeZeroRootCodedBlockFlag();
    double zeroCost = m_pcRdCost->computeRdCost(m_pcEntropyCoder->getNumberOfWrittenBits(), zeroDist, RESIDUAL_COST);
    if (cu->isLossless(0))
    {
      // Makes the zero root flag dearer than the tree, so a lossless CU keeps its residual
      // whenever any cbf is set.
      zeroCost = treeCost + 1;
    }
    // On equal cost the residual is kept. A tree in which every cbf is 0 counts as no residual,
    // whatever the costs say.
    const bool codedResidual = !(zeroCost < treeCost) && cu->hasAnyCbf(0);
    if (!codedResidual)
    {
      // All residual flags have to go before the CU bits are counted, since xInterCuBits decides
      // from the cbfs whether a merge CU becomes skipped.
      cu->clearTuFlagsSubParts(0);
      cu->setCrossComponentPredictionAlphaSubParts(0, COMPONENT_Cb, 0);
      cu->setCrossComponentPredictionAlphaSubParts(0, COMPONENT_Cr, 0);
      cu->clearTransformSkipFlags();
    }
    else
    {
      xSetResidualTree(tu, false, nullptr);
    }

    // The tree search has advanced the contexts, so the full CU syntax is counted again from the
    // state at the CU start.
    m_pcRDGoOnSbacCoder->load(xRdCoder(cu, RD_SLOT_CU_START));
    uint32_t cuBits = 0;
    xInterCuBits(cu, cuBits);
    if (t == 0)
    {
      // Taken after the flags may have been cleared, so it is also true when the zero root flag
      // won over luma coefficients.
      trial0LumaCbfZero = cu->getCbf(0, COMPONENT_Y, 0) == 0;
    }
    const Distortion dist = codedResidual ? treeDist : zeroDist;
    const double trialCost = m_pcRdCost->computeRdCost(cuBits, dist, RESIDUAL_COST);
    if (t == 0)
    {
      trial0Cost = trialCost;
    }
    // The strict comparison leaves a tie with the earlier trial, EMT flag 0.
    if (trialCost < bestTrialCost)
    {
      bestTrialCost = trialCost;
      bestBits = cuBits;
      bestTrial = t;
      if (cu->getMergeFlag(0) && !codedResidual)
      {
        cu->setSkipFlagSubParts(1);
      }
      bestSkip = cu->getSkipFlag(0);
      if (codedResidual)
      {
        xSetResidualTree(tu, true, bestResi);
      }
      else
      {
        bestResi->clear();
      }
      xRdCoder(cu, RD_SLOT_TU_BEST)->load(m_pcRDGoOnSbacCoder);
      // The last possible trial needs no copy, because nothing can overwrite its state in the CU.
      if (t != numTrials - 1)
      {
        xTransferInterResidualState(cu, true);
      }
    }
  }

  cu->setEmtCuFlagSubParts(uint8_t(bestTrial));
  cu->setSkipFlagSubParts(bestSkip);
  // Needed only when a later trial ran and lost. Otherwise the CU and the coder already hold the
  // winner.
  if (bestTrial != lastTrial)
  {
    m_pcRDGoOnSbacCoder->load(xRdCoder(cu, RD_SLOT_TU_BEST));
    xTransferInterResidualState(cu, false);
  }

  recon->addAndClip(pred, bestResi, width, height);
  const Distortion dist = reconstructionDistortion();
  cu->setTotalBits(bestBits);
  cu->setTotalDistortion(uint32_t(std::min<Distortion>(dist, UINT32_MAX)));
  // The bits are those of the winning trial, but the distortion is measured anew on the clipped
  // reconstruction, with luma weighting if configured. The stored cost can therefore differ from
  // the one that decided between trials.
  cu->setTotalCost(m_pcRdCost->computeRdCost(bestBits, dist, RESIDUAL_COST));
  return dist;
}
