// TEncSearch: coding of one intra TU component for the RD search (prediction, residual,
// cross-component prediction, transform, reconstruction, bilateral filter, distortion),
// the luma transform choice (transform skip or the EMT indices, then the template-matching
// block with the KLT) and the save and restore of the best alternative's results.

#include <algorithm>
#include <cassert>
#include <cstring>

#include "TEncSearch.h"

#include "TEncCfg.h"
#include "TEncEntropy.h"
#include "TEncSbac.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSecondaryTransform.h"
#include "TLibCommon/TComReconBilateralFilter.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComUtils.h"

namespace
{
// Sample count of a square with the largest CU side. Block buffers of this size are allocated once
// and then hold smaller TUs densely, with the TU width as the stride.
const size_t INTRA_BLOCK_SAMPLES = size_t(MAX_CU_SIZE) * MAX_CU_SIZE;

// Element 0 of the returned pair is the lowest and element 1 the highest sample value, as the
// reconstruction clip and the trial key read them.
const int32_t* clipBounds(ComponentID compID)
{
  return compID == COMPONENT_Y ? g_ClipParam.Y : (compID == COMPONENT_Cb ? g_ClipParam.U : g_ClipParam.V);
}

// Strides count samples, not bytes. The rows are copied with memcpy, so source and destination
// blocks must not partly overlap.
void copyBlock(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height)
{
  // An identical start address means the block is already in place; returning here also keeps
  // memcpy from being handed overlapping ranges.
  if (src == dst)
  {
    return;
  }
  for (int y = 0; y < height; y++)
  {
    std::memcpy(dst + y * dstStride, src + y * srcStride, sizeof(Pel) * size_t(width));
  }
}

// The TU component's block in the picture reconstruction.
Pel* pictureReconstruction(TComDataCU* cu, ComponentID compID, int& stride)
{
  TComPicYuv* rec = cu->getPic()->getPicYuvRec();
  stride = rec->getStride(compID);
  // The address is that of the CU's first partition. It serves for the TU too because the coding
  // and transfer methods assert a partition index of 0.
  return rec->getSampleAddr(compID, int(cu->getCtuRsAddr()), int(cu->getZorderIdxInCtu()));
}

// The size classes of the CU in the tree being coded: a CU of the separate chroma tree of
// an I slice carries its size in the chroma entries only.
void treeSizeClasses(const TComDataCU* cu, int& w, int& h)
{
  const ChannelType ch = cu->getSlice()->getTextType();
  w = g_aucConvertToBit[cu->getWidth(ch, 0)];
  h = g_aucConvertToBit[cu->getHeight(ch, 0)];
}
}  // namespace

// Allocates the work memory up front, so trials write into existing storage. Sample and level
// buffers are sized for the largest CU, flag buffers for the partitions of a CTU.
TEncSearch::IntraWorkBuffers::IntraWorkBuffers()
{
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    saveCoeff[c].assign(INTRA_BLOCK_SAMPLES, 0);
    saveAuxCoeff[c].assign(INTRA_BLOCK_SAMPLES, 0);
    saveRecon[c].assign(INTRA_BLOCK_SAMPLES, 0);
    sharedPrediction[c].assign(INTRA_BLOCK_SAMPLES, 0);
    for (std::vector<uint8_t>& flags : saveFlags[c])
    {
      flags.assign(MAX_NUM_PARTS_IN_CTU, 0);
    }
  }
  // One plane is enough: the Cb residual is kept because the Cr prediction may read it, and no
  // other component's residual is used that way.
  saveCbResidual.assign(INTRA_BLOCK_SAMPLES, 0);
  for (auto& perMode : lmPrediction)
  {
    for (std::vector<Pel>& block : perMode)
    {
      block.assign(INTRA_BLOCK_SAMPLES, 0);
    }
  }
  for (std::vector<Pel>& plane : lumaResidual)
  {
    plane.assign(INTRA_BLOCK_SAMPLES, 0);
  }
  saveEmtTuIdx.assign(MAX_NUM_PARTS_IN_CTU, 0);
}

TEncSearch::IntraPrimaryTransform::IntraPrimaryTransform()
{
  // Takes capacity but leaves the size at 0. xIntraPrimaryTransform grows the vectors to the block
  // at hand, which needs no reallocation for blocks up to INTRA_BLOCK_SAMPLES.
  residual.reserve(INTRA_BLOCK_SAMPLES);
  coeff.reserve(INTRA_BLOCK_SAMPLES);
}

// Levels of the trial in progress. The buffer is chosen by component and CU size class, so
// successive trials of a CU overwrite each other; a result worth keeping must go through
// xSaveTuResult before the next trial starts.
TCoeff* TEncSearch::xIntraTmpCoeff(ComponentID compID, const TComDataCU* cu)
{
  int w = 0;
  int h = 0;
  treeSizeClasses(cu, w, h);
  return m_residualBuffers[compID].classCoeffs[0][w][h].data();
}

// Companion of xIntraTmpCoeff: the same size class, but array 1, which receives the auxiliary
// levels of the quantiser.
TCoeff* TEncSearch::xIntraTmpAuxCoeff(ComponentID compID, const TComDataCU* cu)
{
  int w = 0;
  int h = 0;
  treeSizeClasses(cu, w, h);
  return m_residualBuffers[compID].classCoeffs[1][w][h].data();
}

// Temporary reconstruction of the trial in progress, shared by the trials of a CU size class in
// the same way as the level buffers.
TComYuv* TEncSearch::xIntraTmpRecon(const TComDataCU* cu)
{
  int w = 0;
  int h = 0;
  treeSizeClasses(cu, w, h);
  return &m_pcQTTempTComYuv[w][h];
}

// Codes one component with the flags already set in the CU. The result is left in the temporary
// level and reconstruction buffers, the picture, the CU's cbf and pred, which ends up holding the
// reconstruction. predictionReuse 0 predicts, 1 predicts and stores the block in the shared
// buffer, 2 takes it from there. lumaResidual[0] is the rebuilt luma residual, lumaResidual[1] the
// one before quantisation. The distortion is added to the caller's sum, and the early returns for
// an absent component, a zero weight or too few levels leave that sum unchanged.
void TEncSearch::xCodeIntraTu(TComYuv* org, TComYuv* pred, TComYuv* resi, LumaResidualPair lumaResidual,
                              bool crossComponent, Distortion& distortion, ComponentID compID, TComTU& tu,
                              int predictionReuse, int* numSignificant)
{
  TComDataCU* cu = tu.getCU();
  const TComRectangle& rect = tu.getRect(compID);
  if (!tu.ProcessComponentSection(compID) || rect.width == 0)
  {
    return;
  }
  // The TU must start where the CU starts: the code below passes partition index 0 throughout and
  // writes levels from the beginning of the temporary buffers.
  assert(tu.GetAbsPartIdxTU() == 0 && "uiAbsPartIdx == 0");
  assert(tu.getCoefficientOffset(compID) == 0 && "rTu.getCoefficientOffset(compID) == 0");
  m_intraCounters.codeIntraTuCalls++;
  const TComSlice& slice = *cu->getSlice();
  const TComSPS& sps = *slice.getSPS();
  const TComPPS& pps = *slice.getPPS();
  const ChromaFormat format = cu->getChromaFormat();
  const ChannelType chType = toChannelType(compID);
  const int width = int(rect.width);
  const int height = int(rect.height);
  const bool ccpEnabled = pps.getCrossComponentPredictionEnabledFlag();
  const bool reconBasedCcp = m_pcEncCfg->getUseReconBasedCrossCPredictionEstimate();

  // 2. The direction (4:2:2 chroma through its mapping).
  uint32_t mode = cu->getIntraDir(chType, 0);
  // The bound keeps the lookup inside the mapping table; a mode at or above it is used unmapped.
  if (isChroma(compID) && format == CHROMA_422 && mode < uint32_t(NUM_CHROMA_422_MAPPED_MODES))
  {
    mode = g_chroma422IntraAngleMappingTable[mode];
  }
  const bool isLmMode = isChroma(compID) && mode >= uint32_t(LM_CHROMA_IDX) && mode <= uint32_t(MAX_LM_CHROMA_IDX);
  // 3.
  const bool useCcp = isChroma(compID) && !isLmMode && crossComponent;
  // A luma TU whose KLT flag the caller set is the template-matching block: its prediction
  // waits in the shared buffer (predictionReuse 2) and its transform is the KLT when the
  // template candidates trained one.
  const bool templateBlock = isLuma(compID) && cu->getKltFlag(0, compID) != 0;
  // The template prediction cannot be derived from the intra direction, so a template block with
  // another reuse value would be coded from the wrong prediction.
  assert(!templateBlock || predictionReuse == 2);
  // A template block may come without a trained KLT. It then keeps its template prediction but
  // goes through the ordinary forward and inverse transforms.
  const bool useKlt = templateBlock && m_templateKlt.useKlt;

  // 4. Prediction.
  Pel* predBlock = pred->getPlane(compID);
  const int predStride = int(pred->getWidth(compID));
  const Pel* orgBlock = org->getPlane(compID);
  const int orgStride = int(org->getWidth(compID));
  Pel* resiBlock = resi->getPlane(compID);
  const int resiStride = int(resi->getWidth(compID));
  Pel* shared = m_intraBuffers.sharedPrediction[compID].data();
  // From LM_CHROMA_IDX + 2 upward the prediction was prepared beforehand, indexed by mode and by
  // chroma component (Cb 0, Cr 1). This test comes first, so predictionReuse has no influence on
  // these modes.
  if (isLmMode && mode >= uint32_t(LM_CHROMA_IDX + 2))
  {
    copyBlock(m_intraBuffers.lmPrediction[mode - (LM_CHROMA_IDX + 2)][compID - 1].data(), width, predBlock,
              predStride, width, height);
  }
  else if (predictionReuse == 2)
  {
    copyBlock(shared, width, predBlock, predStride, width, height);
  }
  else
  {
    const bool smooth = isReferenceSmoothingApplied(chType, mode, uint32_t(width), uint32_t(height), format,
                                                    sps.getIntraSmoothingDisabledFlag());
    // Must come before either predictor, which work from the gathered neighbours rather than from
    // samples passed in.
    xGatherIntraReferences(tu, compID, smooth, cu->isReducedResolution(chType));
    if (isLmMode)
    {
      predictChromaFromLuma(tu, compID, predBlock, predStride, width, height, mode);
    }
    else
    {
      predictIntraBlock(compID, mode, nullptr, 0, predBlock, predStride, tu, smooth, false);
      // Adds to the Cr prediction what the Cb residual tells about it. Cb therefore has to be
      // coded before Cr, and the Cb plane of resi must hold the residual of the chosen Cb
      // alternative; the save and restore methods carry that plane along for this reason.
      if (compID == COMPONENT_Cr && sps.getUseLMChroma())
      {
        predictCrFromCbResidual(tu, compID, predBlock, predStride, width, height, resi->getPlane(COMPONENT_Cb),
                                int(resi->getWidth(COMPONENT_Cb)));
      }
    }
    if (predictionReuse == 1)
    {
      // Stored after the Cb-based correction of Cr, so a later call with reuse 2 gets the finished
      // prediction and does not repeat either step.
      copyBlock(predBlock, predStride, shared, width, width, height);
    }
  }

  // 5. Residual (TU sides are even).
  subtractBlocks(orgBlock, orgStride, predBlock, predStride, resiBlock, resiStride, width, height);

  // 6. Cross-component prediction of the chroma residual.
  if (ccpEnabled)
  {
    if (useCcp)
    {
      // The choice affects only the estimate of the weight. The prediction itself uses the rebuilt
      // residual in lumaResidual[0], the one a decoder also has.
      const Pel* lumaPlane = reconBasedCcp ? lumaResidual[0] : lumaResidual[1];
      const int8_t alpha = xEstimateCrossComponentWeight(tu, compID, lumaPlane, resiBlock, width, height,
                                                         INTRA_RESIDUAL_STRIDE, resiStride);
      // A zero weight predicts nothing, so this would be the same as coding without
      // cross-component prediction. The call ends before any level, cbf, reconstruction or
      // distortion is produced; pred and resi have been overwritten already.
      if (alpha == 0)
      {
        return;
      }
      TComTrQuant::predictChromaResidualFromLuma(tu, compID, lumaResidual[0], INTRA_RESIDUAL_STRIDE, resiBlock,
                                                 resiStride, resiBlock, resiStride, width, height, false);
    }
    else if (isLuma(compID) && !reconBasedCcp)
    {
      // Copied now because the inverse stage later replaces resiBlock with the rebuilt residual,
      // after which the values before quantisation are gone.
      copyBlock(resiBlock, resiStride, lumaResidual[1], INTRA_RESIDUAL_STRIDE, width, height);
    }
  }

  // 7. RDOQ rate tables.
  const int transformIndex = TComTrQuant::getTransformIndex(tu, compID);
  const bool transformSkip = cu->getTransformSkip(0, compID) != 0;
  const bool rdoq = transformSkip ? m_pcEncCfg->getUseRDOQTS() : m_pcEncCfg->getUseRDOQ();
  // Transform indices 1 to 3 store no tables here, so their RDOQ works with the tables left by the
  // last call that did. The order of the trials matters for that reason.
  if (rdoq && (transformIndex < 1 || transformIndex > 3))
  {
    CoefScanParams scan;
    getCoefScanParams(scan, tu, compID);
    m_pcEntropyCoder->storeContextStates(m_pcTrQuant->getEstimatedBits(), uint32_t(width), uint32_t(height), chType,
                                         COEFF_SCAN_TYPE(scan.scanType));
  }

  // 8. The quantiser's lambda, tilted between Cb and Cr when LM chroma is on.
  double lambda = m_pcTrQuant->getComponentLambda(compID);
  // Cb gets a slightly smaller lambda and Cr a slightly larger one: a lambda of 30 becomes 28.125
  // for Cb and 32 for Cr. The lower value favours a more exact Cb, whose residual also feeds the
  // Cr prediction. LM modes keep the plain lambda.
  if (sps.getUseLMChroma() && !isLmMode)
  {
    if (compID == COMPONENT_Cb)
    {
      lambda *= 15.0 / 16.0;
    }
    else if (compID == COMPONENT_Cr)
    {
      lambda *= 16.0 / 15.0;
    }
  }
  // Has to precede the trial key below, which reads the tilted lambda back through getLambda.
  m_pcTrQuant->setLambda(lambda);

  // A trial whose inputs all equal an earlier one's takes its outcome (steps 9 to 16).
  if (!templateBlock)
  {
    // Clears a flag that an earlier trial may have left. For a template block it stays set, as the
    // caller's sign that the KLT block is being tried.
    cu->setKltFlagSubParts(0, compID, 0);
  }
  TEncIntraTuCache::Key trialKey;
  TEncIntraTuCache::Result* trial = nullptr;
  bool mayBeStored = false;
  bool mayRecur = false;
  // A luma TU with a transform takes the secondary transform at every index the search
  // tries its mode with: it never recurs (nor needs a key).
  const bool mayBeReusable = isChroma(compID) || transformSkip || cu->getCUTransquantBypass(0);
  // The two hints stay false when no key can be built, so such a trial is neither looked up nor
  // recorded.
  if (mayBeReusable && xIntraTuTrialKey(tu, compID, templateBlock, trialKey))
  {
    xIntraTuTrialRecurrence(cu, trialKey.params, mayBeStored, mayRecur);
  }
  if (mayBeStored || mayRecur)
  {
    // The coder contexts are part of the comparison along with key and residual, because RDOQ
    // weighs levels by bit estimates taken from them.
    const CabacContexts& contexts = m_pcRDGoOnSbacCoder->getContexts();
    const TEncIntraTuCache::Result* r =
      mayBeStored ? m_intraTuCache.find(trialKey, resiBlock, resiStride, contexts) : nullptr;
    // A hit must leave what a full run would leave: levels, cbf, RDPCM mode, residual, both
    // reconstructions, pred and the distortion. When a step below gains an output, it has to be
    // stored in keepTrial and replayed here as well.
    if (r != nullptr)
    {
      m_intraCounters.tuTrialsReused++;
      const size_t n = size_t(width) * size_t(height);
      std::copy(r->levels, r->levels + n, xIntraTmpCoeff(compID, cu));
      std::copy(r->auxLevels, r->auxLevels + n, xIntraTmpAuxCoeff(compID, cu));
      cu->setExplicitRdpcmModeSubParts(r->rdpcmMode, compID, 0);
      cu->setCbfSubParts(r->cbf, compID, 0);
      // Same exception as in step 11: for transform indices 6 and 7 the caller's count is left
      // untouched.
      if (numSignificant != nullptr && trialKey.params.transformIndex != 6 && trialKey.params.transformIndex != 7)
      {
        *numSignificant = r->numSignificant;
      }
      copyBlock(r->residual, width, resiBlock, resiStride, width, height);
      // The recorded trial ended in step 11, before the reconstruction, so the replay also ends
      // without touching pred, the picture or the distortion.
      if (r->stoppedEarly)
      {
        return;
      }
      // The zero margins are replayed only for a trial with a coded residual; without one the
      // inverse stage did not run.
      if (r->inverted)
      {
        cu->setZeroCoefficientMargins(compID, 0, r->zeroRows, r->zeroCols);
      }
      copyBlock(r->recon, width, predBlock, predStride, width, height);
      TComYuv* tmpRecon = xIntraTmpRecon(cu);
      int picStride = 0;
      Pel* picBlock = pictureReconstruction(cu, compID, picStride);
      copyBlock(r->recon, width, tmpRecon->getPlane(compID), int(tmpRecon->getWidth(compID)), width, height);
      copyBlock(r->recon, width, picBlock, picStride, width, height);
      distortion += r->distortion;
      return;
    }
    if (mayRecur)
    {
      // Reserved while resiBlock still holds the input residual. The following steps overwrite
      // that block, so a later reservation would record the wrong input.
      trial = m_intraTuCache.reserve(trialKey, resiBlock, resiStride, contexts);
    }
  }
  // What the trial leaves, kept for a later one with the same inputs.
  auto keepTrial = [&](bool stoppedEarly, int count, Distortion dist) {
    // Null when the trial is not expected to recur, when it had no key, or when the cache gave no
    // entry.
    if (trial == nullptr)
    {
      return;
    }
    const size_t n = size_t(width) * size_t(height);
    const TCoeff* levels = xIntraTmpCoeff(compID, cu);
    const TCoeff* auxLevels = xIntraTmpAuxCoeff(compID, cu);
    std::copy(levels, levels + n, trial->levels);
    std::copy(auxLevels, auxLevels + n, trial->auxLevels);
    copyBlock(resiBlock, resiStride, trial->residual, width, width, height);
    trial->stoppedEarly = stoppedEarly;
    trial->numSignificant = count;
    // Stored as the whole cbf byte, so the replay can hand it straight back to setCbfSubParts.
    trial->cbf = cu->getCbf(0, compID);
    trial->rdpcmMode = cu->getExplicitRdpcmMode(compID, 0);
    // An early stop has no reconstruction or distortion of its own; pred still holds the plain
    // prediction at that moment.
    if (!stoppedEarly)
    {
      copyBlock(predBlock, predStride, trial->recon, width, width, height);
      trial->distortion = dist;
      trial->inverted = cu->getCbf(0, compID, 0) != 0;
      trial->zeroRows = cu->getZeroRows(compID, 0);
      trial->zeroCols = cu->getZeroCols(compID, 0);
    }
    // Comes last, once the reserved entry has been filled in.
    m_intraTuCache.commit();
  };

  // 9. Clip-bound smoothing.
  if (xIntraOrgAtClipBounds(compID, orgBlock, orgStride, width, height))
  {
    // Changes the residual in place where the original lies at the clip bounds. It must follow the
    // trial lookup, which compares the unsmoothed residual, and precede the transform.
    smoothAtClipBounds(compID, orgBlock, orgStride, resiBlock, resiStride, uint32_t(width), uint32_t(height));
  }

  // 10. Transform and quantisation.
  TCoeff* coeff = xIntraTmpCoeff(compID, cu);
  TCoeff* auxCoeff = xIntraTmpAuxCoeff(compID, cu);
  const QuantParams qp(*cu, compID);
  TCoeff absSum = 0;
  // The primary transform of a residual met in an earlier pass of this CU is reused (the
  // template block's KLT depends on its template, not on the residual alone).
  TComTrQuant::PrimaryTransformReuse reuse;
  IntraPrimaryTransform* primary = nullptr;
  bool primaryHit = false;
  if (!templateBlock)
  {
    // Transform skip gets a kind of its own, so its coefficients are not mistaken for those of a
    // real transform of the same mode and size.
    primary = xIntraPrimaryTransform(cu, compID, cu->getIntraDir(chType, 0),
                                     transformSkip ? INTRA_TRANSFORM_SKIP_KIND : transformIndex, width, height,
                                     resiBlock, resiStride, primaryHit);
    // On a hit the quantiser starts from the stored coefficients; on a miss it writes them into
    // the entry for later passes. The secondary transform and quantisation still run, since those
    // can differ from pass to pass.
    if (primaryHit)
    {
      reuse.source = primary->coeff.data();
      m_intraCounters.primaryTransformsReused++;
    }
    else
    {
      reuse.sink = primary->coeff.data();
    }
    m_pcTrQuant->setPrimaryTransformReuse(&reuse);
  }
  m_pcTrQuant->forwardTransformAndQuantise(tu, compID, resiBlock, resiStride, coeff, auxCoeff, absSum, qp, useKlt);
  // The quantiser holds a pointer to the local variable reuse, which would dangle after this
  // method returns, and the next template block must not see it either.
  m_pcTrQuant->setPrimaryTransformReuse(nullptr);
  if (primary != nullptr && !primaryHit)
  {
    // The forward path may not reach the primary transform. In that case nothing was written to
    // the sink, and the entry must not be matched later.
    primary->valid = reuse.reached;
  }

  // 11. An EMT index 1..3 with two or fewer significant coefficients is not kept.
  int numSignificantCount = 0;
  if (transformIndex != 6 && transformIndex != 7)
  {
    int count = 0;
    // Counting stops at three because the tests only ask whether there are more than two. Levels
    // 5, 0, -1, 0, 0, ... give 2; one more non-zero level gives 3, however many follow.
    for (int i = 0; i < width * height && count < 3; i++)
    {
      count += coeff[i] != 0 ? 1 : 0;
    }
    if (numSignificant != nullptr)
    {
      *numSignificant = count;
    }
    // Leaves before the reconstruction, with the distortion not added. A caller must look at the
    // count before it computes a cost, or the missing distortion would make this trial look better
    // than it is.
    if (transformIndex >= 1 && transformIndex <= 3 && count < 3 && !transformSkip)
    {
      keepTrial(true, count, 0);
      return;
    }
    numSignificantCount = count;
  }

  // 12. Inverse.
  if (absSum == 0)
  {
    // With no level left the inverse is not needed. A zero residual makes the reconstruction equal
    // the prediction, apart from what reversed cross-component prediction adds back in step 13.
    std::fill(coeff, coeff + width * height, 0);
    for (int y = 0; y < height; y++)
    {
      std::fill(resiBlock + y * resiStride, resiBlock + y * resiStride + width, Pel(0));
    }
  }
  else if (useKlt)
  {
    // The inverse has to match the forward transform chosen in step 10, hence the same useKlt
    // test.
    m_pcTrQuant->dequantiseAndInverseKlt(tu, compID, resiBlock, resiStride, coeff, qp);
  }
  else
  {
    m_pcTrQuant->dequantiseAndInverseTransform(tu, compID, resiBlock, resiStride, coeff, qp);
  }

  // 13. Cross-component prediction reversed; the rebuilt luma residual kept.
  if (ccpEnabled)
  {
    if (useCcp)
    {
      // The last argument turns the subtraction of step 6 into an addition. Both directions read
      // the same rebuilt luma residual, so the part removed is exactly what is put back.
      TComTrQuant::predictChromaResidualFromLuma(tu, compID, lumaResidual[0], INTRA_RESIDUAL_STRIDE, resiBlock,
                                                 resiStride, resiBlock, resiStride, width, height, true);
    }
    else if (isLuma(compID))
    {
      // Done under both estimation settings, since the chroma prediction reads this plane in
      // either case. Luma must therefore be coded before chroma.
      copyBlock(resiBlock, resiStride, lumaResidual[0], INTRA_RESIDUAL_STRIDE, width, height);
    }
  }

  // 14. Reconstruction over the prediction buffer, into the temporary and picture
  // reconstructions.
  const int32_t* bounds = clipBounds(compID);
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      Pel& p = predBlock[y * predStride + x];
      // The sum is formed in 32 bits and clipped before it is narrowed to Pel. With bounds 0 and
      // 1023, a prediction of 1000 and a residual of 40 give 1023, not 1040.
      p = Pel(Clip3<int32_t>(bounds[0], bounds[1], int32_t(p) + resiBlock[y * resiStride + x]));
    }
  }
  TComYuv* tmpRecon = xIntraTmpRecon(cu);
  Pel* tmpBlock = tmpRecon->getPlane(compID);
  const int tmpStride = int(tmpRecon->getWidth(compID));
  int picStride = 0;
  Pel* picBlock = pictureReconstruction(cu, compID, picStride);
  // The temporary copy is what the save methods read; the picture copy is what later blocks take
  // their neighbouring samples from.
  copyBlock(predBlock, predStride, tmpBlock, tmpStride, width, height);
  copyBlock(predBlock, predStride, picBlock, picStride, width, height);

  // 15. Bilateral filter of reconstructed luma blocks.
  const int lumaQp = cu->getQP(CHANNEL_TYPE_LUMA, 0);
  // Blocks without a coded residual and blocks below the minimum QP stay unfiltered. The filter
  // works on pred in place, so both reconstructions are written a second time, and it runs before
  // the distortion so that the cost reflects the filtered samples.
  if (sps.getUseBilateralFilter() && isLuma(compID) && absSum != 0 && lumaQp >= BILATERAL_MIN_QP)
  {
    TComReconBilateralFilter::instance().filterIntraBlock(width, height, predBlock, predStride, lumaQp);
    copyBlock(predBlock, predStride, tmpBlock, tmpStride, width, height);
    copyBlock(predBlock, predStride, picBlock, picStride, width, height);
  }

  // 16. Distortion.
  const bool weighted = m_pcEncCfg->getLumaLevelToDeltaQPMapping().mode >= 1;
  const Pel* orgLuma = org->getPlane(COMPONENT_Y);
  const Distortion dist =
    m_pcRdCost->getBlockDistortion(sps.getBitDepth(chType), predBlock, predStride, orgBlock, orgStride, width, height,
                                   compID, weighted ? DIST_SSE_LUMA_WEIGHTED : DIST_SSE, orgLuma,
                                   int(org->getWidth(COMPONENT_Y)), format);
  distortion += dist;
  // Records the distortion of this block alone, not the caller's running sum, so a replay can add
  // it to a different sum.
  keepTrial(false, numSignificantCount, dist);
}

// Decides whether a trial is worth looking up (mayBeStored) and worth recording (mayRecur). These
// are hints: a missed recurrence costs a repeated computation, while a wrong guess is caught by
// the full comparison in the cache. params must come from xIntraTuTrialKey.
void TEncSearch::xIntraTuTrialRecurrence(const TComDataCU* cu, const TrQuantTuParams& params, bool& mayBeStored,
                                         bool& mayRecur) const
{
  // The passes of a CU run its secondary-transform indices 0..3 in order, each (in P and B
  // slices, at most 64 x 64) with EMT CU flag 0 and then 1. A trial recurs in a later pass
  // where its transform stays the same: a transform-skip TU or one whose secondary
  // transform takes no effect, at a later index with which the search tries its mode and
  // that leaves it so; and a chroma TU of the joint tree in the EMT flag 1 pass (the EMT
  // flag changes only luma transforms).
  const TComSlice& slice = *cu->getSlice();
  const ChannelType chType = toChannelType(params.compID);
  const int index = cu->getSecondaryTransformIdx(chType, 0);
  const uint32_t mode = cu->getIntraDir(chType, 0);
  // Only the chroma search of P and B slices tries every mode with every index.
  const bool everyModeEveryIndex = isChroma(params.compID) && !slice.isIntra();
  // Relies on the key builder having set the index to 0 when the secondary transform has no
  // effect, even if the CU's own index is 1 or more.
  const bool noEffect = params.secondaryTransformIdx == 0;
  bool laterIndexKeepsIt = false;
  if (noEffect)
  {
    TrQuantTuParams later = params;
    // The key builder may have cleared the direction, so it is taken from the CU again before
    // later indices are tested.
    later.secondaryTransformDir = int(mode);
    // Looks for one later index that suffices and stops there. At index 1 it tests 2 first and
    // goes on to 3 only if 2 is not searched with this mode or would take effect.
    for (int j = index + 1; j <= NUM_SECONDARY_TRANSFORM_SETS && !laterIndexKeepsIt; j++)
    {
      later.secondaryTransformIdx = j;
      laterIndexKeepsIt = (everyModeEveryIndex || isModeSearchedWithSecondaryIndex(mode, j)) &&
                          !TComTrQuant::secondaryTransformTakesEffect(later);
    }
  }
  const bool emtPasses = slice.getSPS()->getUseIntraEMT() != 0 && cu->getWidth(0) <= 64 && cu->getHeight(0) <= 64;
  const bool emtFlag = cu->getEmtCuFlag(0) != 0;
  // Example: a chroma TU of a P slice whose secondary transform takes effect is recorded in the
  // EMT flag 0 pass and looked up in the flag 1 pass. In the second pass mayRecur is false, so it
  // is not recorded again.
  mayRecur = laterIndexKeepsIt || (everyModeEveryIndex && emtPasses && !emtFlag);
  mayBeStored = (noEffect && index > 0) || (everyModeEveryIndex && emtFlag);
}

// Collects the inputs that decide a trial's outcome, apart from the residual and the contexts,
// which the cache takes separately. Returns false where the outcome depends on something the key
// does not hold. Call it after the quantiser's lambda has been set for this component.
bool TEncSearch::xIntraTuTrialKey(TComTU& tu, ComponentID compID, bool templateBlock, TEncIntraTuCache::Key& key) const
{
  const TComDataCU* cu = tu.getCU();
  const TComSlice& slice = *cu->getSlice();
  // A reduced-resolution CU codes a scaled original, which the key does not tell apart.
  if (templateBlock || slice.getPPS()->getCrossComponentPredictionEnabledFlag() ||
      cu->isReducedResolution(toChannelType(compID)) || m_pcEntropyCoder->getEntropyCoder() != m_pcRDGoOnSbacCoder)
  {
    return false;
  }
  key.params = TComTrQuant::getTuParams(tu, compID);
  if (key.params.persistentRiceAdaptation || !key.params.isIntra)
  {
    return false;
  }
  // Makes trials equal that differ in name only. A transform-skip TU tried at secondary index 0
  // and again at 2 gets the same key, provided the index has no effect on it.
  if (!TComTrQuant::secondaryTransformTakesEffect(key.params))
  {
    key.params.secondaryTransformIdx = 0;
    key.params.secondaryTransformDir = 0;
  }
  // Outputs of the forward path.
  key.params.codedBlockFlag = false;
  // The CU still carries these values from whichever trial ran before. Left in the key, they would
  // keep trials with equal inputs from matching.
  key.params.rdpcmMode = 0;
  key.params.zeroRows = 0;
  key.params.zeroCols = 0;
  const ChannelType tree = slice.getTextType();
  // Picture, POC, position, tree and CU size tie the entry to one block, so a result is not
  // carried over to another block with the same residual.
  key.picture = cu->getPic();
  key.poc = slice.getPOC();
  key.ctuRsAddr = cu->getCtuRsAddr();
  key.zorderIdx = cu->getZorderIdxInCtu();
  key.tree = int(tree);
  key.cuWidth = cu->getWidth(tree, 0);
  key.cuHeight = cu->getHeight(tree, 0);
  key.qp = QuantParams(*cu, compID).Qp;
  key.lambda = m_pcTrQuant->getLambda();
  const int32_t* bounds = clipBounds(compID);
  // The stored reconstruction is already clipped, so trials with other bounds must not share it.
  key.clipLow = bounds[0];
  key.clipHigh = bounds[1];
  key.rdoq = key.params.transformSkip ? m_pcEncCfg->getUseRDOQTS() : m_pcEncCfg->getUseRDOQ();
  return true;
}

// Finds or claims the entry for this component, mode, transform kind and size. With hit set, the
// entry's coefficients belong to exactly this residual. Otherwise the entry holds a copy of the
// residual and is marked invalid; the caller has to fill in the coefficients and then set valid.
// The result is not null in either case.
TEncSearch::IntraPrimaryTransform* TEncSearch::xIntraPrimaryTransform(const TComDataCU* cu, ComponentID compID,
                                                                     uint32_t mode, int kind, int width, int height,
                                                                     const Pel* residual, int residualStride,
                                                                     bool& hit)
{
  const TComSPS* sps = cu->getSlice()->getSPS();
  IntraPrimaryTransform* entry = nullptr;
  for (IntraPrimaryTransform& e : m_intraPrimaryTransforms)
  {
    if (e.sps == sps && e.compID == compID && e.mode == mode && e.kind == kind && e.width == width &&
        e.height == height)
    {
      entry = &e;
      break;
    }
  }
  if (entry != nullptr && entry->valid)
  {
    hit = true;
    for (int y = 0; y < height && hit; y++)
    {
      // Compares row by row because the entry is packed while the incoming residual has its own
      // stride. The loop ends at the first differing row.
      hit = std::memcmp(entry->residual.data() + y * width, residual + y * residualStride,
                        sizeof(Pel) * size_t(width)) == 0;
    }
    if (hit)
    {
      return entry;
    }
  }
  hit = false;
  // An entry with the same description but another residual is overwritten in place, so one
  // description does not spread over several entries. A new description replaces entries in turn,
  // going back to 0 after the last.
  if (entry == nullptr)
  {
    entry = &m_intraPrimaryTransforms[m_intraPrimaryNext];
    m_intraPrimaryNext = (m_intraPrimaryNext + 1) % INTRA_PRIMARY_TRANSFORM_ENTRIES;
    entry->sps = sps;
    entry->compID = compID;
    entry->mode = mode;
    entry->kind = kind;
    entry->width = width;
    entry->height = height;
  }
  // Stays false until the caller confirms that the coefficients were written, so an interrupted
  // fill cannot be taken for a match.
  entry->valid = false;
  const size_t n = size_t(width) * size_t(height);
  if (entry->residual.size() < n)
  {
    // Within the reserved capacity.
    entry->residual.resize(n);
    entry->coeff.resize(n);
  }
  // The copy is needed now: the caller's residual block is overwritten by the rebuilt residual
  // later in the same trial.
  copyBlock(residual, residualStride, entry->residual.data(), width, width, height);
  return entry;
}

// Forgets what was remembered about the current block. The reference state is not tied to a
// position, so this must run before another block is searched or the neighbouring samples change.
// With inCall false, references are gathered and clip tests made afresh on each request.
void TEncSearch::xResetIntraCallState(bool inCall)
{
  m_intraInCall = inCall;
  m_intraLumaMpmCount = -1;
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    m_intraOrgClip[c] = IntraOrgClipTest();
    m_intraRefState[c] = INTRA_REFS_NONE;
  }
}

void TEncSearch::xGatherIntraReferences(TComTU& tu, ComponentID compID, bool smooth, bool reducedResolution)
{
  const IntraReferenceState needed = smooth ? INTRA_REFS_SMOOTHED : INTRA_REFS_PLAIN;
  // Depends on the enumerators rising from NONE over PLAIN to SMOOTHED. After a smoothed gathering
  // a plain request returns here at once; after a plain one a smoothed request gathers again.
  if (m_intraInCall && m_intraRefState[compID] >= needed)
  {
    return;
  }
  gatherIntraReferenceSamples(tu, compID, smooth, reducedResolution);
  if (m_intraInCall)
  {
    m_intraRefState[compID] = needed;
  }
}

bool TEncSearch::xIntraOrgAtClipBounds(ComponentID compID, const Pel* org, int orgStride, int width, int height)
{
  if (!m_intraInCall)
  {
    return true;  // smoothAtClipBounds makes the test itself
  }
  IntraOrgClipTest& test = m_intraOrgClip[compID];
  // The answer is remembered by the address of the original block. New samples written to the same
  // address go unnoticed until xResetIntraCallState.
  if (test.org != org)
  {
    test.org = org;
    test.atBound = hasSamplesAtClipBounds(compID, org, orgStride, uint32_t(width), uint32_t(height));
  }
  return test.atBound;
}

// Moves the luma winner from the temporary buffers into the CU's own level arrays and the given
// reconstruction. Call it while those buffers still hold the best alternative, as they do when
// xSearchLumaTuTree returns.
void TEncSearch::xSaveLumaTuResult(TComTU& tu, TComYuv* recon)
{
  assert(tu.GetTransformDepthRel() == 0 && tu.GetAbsPartIdxTU() == 0 && "uiTrDepth == 0 && uiAbsPartIdx == 0");
  assert(tu.getCoefficientOffset(COMPONENT_Y) == 0 && "coeffOffset == 0");
  TComDataCU* cu = tu.getCU();
  const TComRectangle& rect = tu.getRect(COMPONENT_Y);
  const size_t n = size_t(rect.width) * rect.height;
  std::copy(xIntraTmpCoeff(COMPONENT_Y, cu), xIntraTmpCoeff(COMPONENT_Y, cu) + n, cu->getCoeff(COMPONENT_Y));
  std::copy(xIntraTmpAuxCoeff(COMPONENT_Y, cu), xIntraTmpAuxCoeff(COMPONENT_Y, cu) + n, cu->getArlCoeff(COMPONENT_Y));
  TComYuv* tmp = xIntraTmpRecon(cu);
  copyBlock(tmp->getPlane(COMPONENT_Y), int(tmp->getWidth(COMPONENT_Y)), recon->getPlane(COMPONENT_Y),
            int(recon->getWidth(COMPONENT_Y)), int(rect.width), int(rect.height));
}

// There is one save slot per component, so a second save replaces the first.
void TEncSearch::xSaveTuResult(ComponentID compID, TComTU& tu, TComYuv* resi)
{
  xTransferTuResult(compID, tu, resi, true);
}

// Brings back samples and levels but no CU flags; the caller must also reset the cbf,
// transform-skip flag, EMT index and KLT flag that belong to the saved result.
void TEncSearch::xRestoreTuResult(ComponentID compID, TComTU& tu, TComYuv* resi)
{
  xTransferTuResult(compID, tu, resi, false);
}

// Both directions live in one method so that saving and restoring cover the same set of data. A
// buffer added to one branch needs its counterpart in the other.
void TEncSearch::xTransferTuResult(ComponentID compID, TComTU& tu, TComYuv* resi, bool toSave)
{
  assert(tu.GetTransformDepthRel() == 0 && tu.GetAbsPartIdxTU() == 0 && "uiTrDepth == 0 && uiAbsPartIdx == 0");
  TComDataCU* cu = tu.getCU();
  const TComRectangle& rect = tu.getRect(compID);
  if (!tu.ProcessComponentSection(compID) || rect.width == 0)
  {
    return;
  }
  const int width = int(rect.width);
  const int height = int(rect.height);
  const size_t n = size_t(width) * height;
  TCoeff* coeff = xIntraTmpCoeff(compID, cu);
  TCoeff* auxCoeff = xIntraTmpAuxCoeff(compID, cu);
  TComYuv* tmp = xIntraTmpRecon(cu);
  Pel* tmpBlock = tmp->getPlane(compID);
  const int tmpStride = int(tmp->getWidth(compID));
  Pel* savedRecon = m_intraBuffers.saveRecon[compID].data();
  // The Cb residual belongs to the result when Cr may be predicted from it; restoring Cb without
  // it would let Cr use the residual of a rejected trial.
  const bool withCbResidual = compID == COMPONENT_Cb && cu->getSlice()->getSPS()->getUseLMChroma();
  Pel* cbResidual = resi->getPlane(COMPONENT_Cb);
  const int cbStride = int(resi->getWidth(COMPONENT_Cb));
  if (toSave)
  {
    std::copy(coeff, coeff + n, m_intraBuffers.saveCoeff[compID].begin());
    std::copy(auxCoeff, auxCoeff + n, m_intraBuffers.saveAuxCoeff[compID].begin());
    copyBlock(tmpBlock, tmpStride, savedRecon, width, width, height);
    if (withCbResidual)
    {
      copyBlock(cbResidual, cbStride, m_intraBuffers.saveCbResidual.data(), width, width, height);
    }
    return;
  }
  std::copy(m_intraBuffers.saveCoeff[compID].begin(), m_intraBuffers.saveCoeff[compID].begin() + n, coeff);
  std::copy(m_intraBuffers.saveAuxCoeff[compID].begin(), m_intraBuffers.saveAuxCoeff[compID].begin() + n, auxCoeff);
  copyBlock(savedRecon, width, tmpBlock, tmpStride, width, height);
  int picStride = 0;
  Pel* picBlock = pictureReconstruction(cu, compID, picStride);
  // The picture still shows the last trial, and later blocks would predict from it. The save needs
  // no copy of its own for this, as the temporary and picture reconstructions hold the same
  // samples.
  copyBlock(savedRecon, width, picBlock, picStride, width, height);
  if (withCbResidual)
  {
    copyBlock(m_intraBuffers.saveCbResidual.data(), width, cbResidual, cbStride, width, height);
  }
}

// Tries the luma alternatives and adds the distortion and cost of the best to the caller's sums.
// On return the CU flags, the temporary buffers and the picture describe the winner, while pred
// and resi may still hold the last trial and the go-on coder is not set to the winner's state. On
// entry that coder must be at the CU start.
void TEncSearch::xSearchLumaTuTree(TComYuv* org, TComYuv* pred, TComYuv* resi, LumaResidualPair lumaResidual,
                                   TComTU& tu, Distortion& distortion, double& cost)
{
  assert(tu.GetAbsPartIdxTU() == 0 && tu.GetTransformDepthRel() == 0 && "uiAbsPartIdx == 0 && uiTrDepth == 0");
  assert(tu.ProcessComponentSection(COMPONENT_Y) && "rTu.ProcessComponentSection(COMPONENT_Y)");
  TComDataCU* cu = tu.getCU();
  const TComSlice& slice = *cu->getSlice();
  const TComPPS& pps = *slice.getPPS();
  const TComRectangle& rect = tu.getRect(COMPONENT_Y);
  const uint32_t width = rect.width;
  const uint32_t height = rect.height;
  const bool emtCuFlag = cu->getEmtCuFlag(0) != 0;
  const bool fastAllIntra =
      m_pcEncCfg->getIntraPeriod() == 1 && m_pcEncCfg->getIntraEMT() && m_pcEncCfg->getFastIntraEMT();
  const bool ccpEnabled = pps.getCrossComponentPredictionEnabledFlag();
  const size_t residualSamples = size_t(INTRA_RESIDUAL_STRIDE) * height;
  // Trials write their luma residuals to work buffers, and keepResidual copies those of a new best
  // to the caller's pair. If the caller passed the work buffers themselves, there is nothing to
  // copy.
  LumaResidualPair trialResidual = { m_intraBuffers.lumaResidual[0].data(), m_intraBuffers.lumaResidual[1].data() };
  const bool sameResidual = trialResidual[0] == lumaResidual[0];

  // The bits of a luma alternative, costed with the slice lambda.
  const int* mpmList = xIntraLumaMpmList(cu);
  auto costOf = [&](Distortion dist, uint32_t bitMultiplier) {
    // Counting bits advances the go-on coder's contexts, which is why the CU start state is loaded
    // again between alternatives.
    m_pcEntropyCoder->resetBits();
    xCodeIntraCuHeader(cu, 0, true, false, mpmList);
    xCodeIntraCbfs(tu, true, false);
    xCodeIntraCoefficients(tu, COMPONENT_Y);
    const uint32_t bits = m_pcEntropyCoder->getNumberOfWrittenBits() * bitMultiplier;
    return m_pcRdCost->computeRdCost(bits, dist, DIST_DEFAULT_BASE);
  };
  auto keepResidual = [&]() {
    if (ccpEnabled && !sameResidual)
    {
      std::copy(trialResidual[0], trialResidual[0] + residualSamples, lumaResidual[0]);
      if (!m_pcEncCfg->getUseReconBasedCrossCPredictionEstimate())
      {
        std::copy(trialResidual[1], trialResidual[1] + residualSamples, lumaResidual[1]);
      }
    }
  };

  // Large TUs of inter slices pay four times their bits with RDpenalty on (not with
  // transform skip).
  const bool largeTu = g_aucConvertToBit[width] + g_aucConvertToBit[height] + 2 * MIN_CU_LOG2 >= 10;
  // The size test adds log2 of width and height, so 10 stands for 1024 samples: 32 x 32 and 64 x
  // 16 pay the fourfold bits, 32 x 16 (5 + 4 = 9) does not.
  const uint32_t bitMultiplier = (m_pcEncCfg->getRdPenalty() != 0 && largeTu && !slice.isIntra()) ? 4 : 1;
  const bool tryTemplateKlt = xTemplateKltApplies(cu, width, height);
  // Every alternative starts from the CU start, which the go-on coder holds on entry: no
  // copy of it is needed, and the coder state of the best alternative is not kept.
  const TEncSbac* start = xRdCoder(cu, RD_SLOT_CU_START);

  // The limit applies to the area, not to each side. With a log2 size of 3 it is 64 samples: 8 x 8
  // and 4 x 16 may try transform skip, 8 x 16 may not.
  const uint32_t maxTsSide = 1u << pps.getLog2MaxTransformSkipBlockSize();
  const bool tryTransformSkip = pps.getUseTransformSkip() && width * height <= maxTsSide * maxTsSide &&
                                !cu->getCUTransquantBypass(0) && !emtCuFlag;
  // With no best cost yet, xIntraTrialCannotWin lets the first trial through, so its bits are
  // counted.
  double bestCost = MAX_DOUBLE;
  Distortion bestDist = 0;

  if (tryTransformSkip)
  {
    cu->setKltFlagSubParts(0, COMPONENT_Y, 0);
    cu->setEmtTuIdxSubParts(0, COMPONENT_Y, 0);
    int bestTs = 0;
    uint8_t bestCbf = 0;
    for (int ts = 0; ts < 2; ts++)
    {
      cu->setTransformSkipSubParts(uint8_t(ts), COMPONENT_Y, 0);
      Distortion dist = 0;
      // The first trial stores its prediction in the shared buffer and the second reads it, since
      // transform skip does not change the prediction.
      xCodeIntraTu(org, pred, resi, trialResidual, false, dist, COMPONENT_Y, tu, ts == 0 ? 1 : 2);
      const bool cbf = cu->getCbf(0, COMPONENT_Y, 0) != 0;
      // Transform skip without a coded residual is ruled out: its flag would not be sent, so the
      // result could not be signalled as such.
      const double trialCost = ((ts == 1 && !cbf) || xIntraTrialCannotWin(dist, bestCost)) ? MAX_DOUBLE : costOf(dist, 1);
      if (trialCost < bestCost)
      {
        bestCost = trialCost;
        bestDist = dist;
        bestTs = ts;
        bestCbf = cu->getCbf(0, COMPONENT_Y);
        keepResidual();
        // Needed for the first trial only. If the second wins, its result is still in the
        // temporary buffers.
        if (ts == 0)
        {
          xSaveTuResult(COMPONENT_Y, tu, resi);
        }
      }
      if (ts == 0)
      {
        m_pcRDGoOnSbacCoder->load(start);
      }
    }
    cu->setTransformSkipSubParts(uint8_t(bestTs), COMPONENT_Y, 0);
    if (bestTs == 0)
    {
      xRestoreTuResult(COMPONENT_Y, tu, resi);
      cu->setCbfSubParts(bestCbf, COMPONENT_Y, 0);
    }
  }
  else
  {
    const int numTrials = emtCuFlag ? 3 : 1;
    int bestTrial = -1;
    uint8_t bestCbf = 0;
    bool stopped = false;
    // A decision stored for this block on an earlier route keeps only its own EMT index
    // among the trials after the first.
    uint8_t savedEmtTuIdx = 0;
    // Example: with a saved index of 2, trials 0 and 2 run and trial 1 is skipped; with a saved
    // index of 0, trial 0 alone runs.
    const bool savedRoute = numTrials > 1 && hasSavedRouteDecision(cu, &savedEmtTuIdx);
    // No trial changes these flags: they are set once for all of them.
    cu->setTransformSkipSubParts(0, COMPONENT_Y, 0);
    cu->setKltFlagSubParts(0, COMPONENT_Y, 0);
    for (int trial = 0; trial < numTrials && !stopped; trial++)
    {
      const bool last = trial == numTrials - 1;
      if (trial > 0 && fastAllIntra && bestCbf == 0)
      {
        break;
      }
      if (trial > 0 && savedRoute && trial != int(savedEmtTuIdx))
      {
        continue;
      }
      // A single trial needs no shared prediction. The last of several reads it, which works even
      // when the middle one is skipped, because trial 0 has stored it.
      const int reuse = numTrials == 1 ? 0 : (last ? 2 : 1);
      cu->setEmtTuIdxSubParts(uint8_t(trial), COMPONENT_Y, 0);
      Distortion dist = 0;
      int numSignificant = 0;
      xCodeIntraTu(org, pred, resi, trialResidual, false, dist, COMPONENT_Y, tu, reuse, &numSignificant);
      // The first trial counts whatever its levels. Later ones need more than two, because
      // xCodeIntraTu may have stopped early and left dist at 0, which would otherwise win. The
      // comparison below is strict, so a tie keeps the earlier trial.
      const double trialCost = ((trial == 0 || numSignificant > 2) && !xIntraTrialCannotWin(dist, bestCost))
                                 ? costOf(dist, bitMultiplier)
                                 : MAX_DOUBLE;
      if (trialCost < bestCost)
      {
        bestCost = trialCost;
        bestDist = dist;
        bestTrial = trial;
        bestCbf = cu->getCbf(0, COMPONENT_Y);
        keepResidual();
        const bool fastStop = fastAllIntra && bestCbf == 0;
        // After the last trial, or when the search ends here, nothing overwrites the temporary
        // buffers, so the copy can be spared.
        if (!last && !fastStop)
        {
          xSaveTuResult(COMPONENT_Y, tu, resi);
        }
      }
      if (!last)
      {
        if (fastAllIntra && bestCbf == 0)
        {
          stopped = true;
        }
        else
        {
          m_pcRDGoOnSbacCoder->load(start);
        }
      }
    }
    cu->setEmtTuIdxSubParts(uint8_t(std::max(bestTrial, 0)), COMPONENT_Y, 0);
    // If the last trial won, or the search stopped right after the best, the buffers already hold
    // the winner. Otherwise a later trial may have overwritten them: when trial 1 wins and trial 2
    // runs after it, trial 1 is copied back together with its cbf.
    if (bestTrial != numTrials - 1 && !stopped)
    {
      xRestoreTuResult(COMPONENT_Y, tu, resi);
      cu->setCbfSubParts(bestCbf, COMPONENT_Y, 0);
    }
  }

  // The template-matching block: the temporary buffers and the picture hold the best
  // alternative so far, which is kept aside while it is tried. Without a
  // coded residual its KLT flag would not be coded, so such a result cannot be chosen.
  if (tryTemplateKlt && xPrepareTemplateKltBlock(cu, int(width)))
  {
    // These values go with the samples saved below. xRestoreTuResult does not bring them back, so
    // they are put back by hand if the template block loses.
    const uint8_t bestCbf = cu->getCbf(0, COMPONENT_Y);
    const uint8_t bestTs = cu->getTransformSkip(0, COMPONENT_Y);
    const uint8_t bestEmtTuIdx = cu->getEmtTuIdx(0, COMPONENT_Y);
    xSaveTuResult(COMPONENT_Y, tu, resi);
    m_pcRDGoOnSbacCoder->load(start);
    cu->setEmtTuIdxSubParts(0, COMPONENT_Y, 0);
    cu->setTransformSkipSubParts(0, COMPONENT_Y, 0);
    // This flag is how xCodeIntraTu recognises the template block. The prediction must already be
    // in the shared buffer, where xPrepareTemplateKltBlock has put it.
    cu->setKltFlagSubParts(1, COMPONENT_Y, 0);
    Distortion dist = 0;
    xCodeIntraTu(org, pred, resi, trialResidual, false, dist, COMPONENT_Y, tu, 2);
    const double trialCost = (cu->getCbf(0, COMPONENT_Y, 0) != 0 && !xIntraTrialCannotWin(dist, bestCost))
                               ? costOf(dist, bitMultiplier)
                               : MAX_DOUBLE;
    if (trialCost < bestCost)
    {
      // Nothing has to be copied on a win: the buffers and flags already describe this block. The
      // caller's luma residuals need no update, as the template block is not tried with
      // cross-component prediction on.
      bestCost = trialCost;
      bestDist = dist;
    }
    else
    {
      cu->setKltFlagSubParts(0, COMPONENT_Y, 0);
      cu->setTransformSkipSubParts(bestTs, COMPONENT_Y, 0);
      cu->setEmtTuIdxSubParts(bestEmtTuIdx, COMPONENT_Y, 0);
      xRestoreTuResult(COMPONENT_Y, tu, resi);
      cu->setCbfSubParts(bestCbf, COMPONENT_Y, 0);
    }
  }
  distortion += bestDist;
  cost += bestCost;
}

// Example: with a best cost of 1000, a distortion that alone costs 1000 is rejected. Equality
// suffices because the callers replace the best only for a strictly lower cost.
bool TEncSearch::xIntraTrialCannotWin(Distortion distortion, double bestCost)
{
  // Bits only add to a cost, so a trial whose distortion alone reaches the best cost loses
  // whatever its bits: they need not be counted.
  if (bestCost < MAX_DOUBLE && m_pcRdCost->computeRdCost(0, distortion, DIST_DEFAULT_BASE) >= bestCost)
  {
    m_intraCounters.trialBitsSkipped++;
    return true;
  }
  return false;
}

// Limits the template block to square luma blocks from 4 up to KLT_MAX_BLOCK_SIZE, with EMT flag
// and secondary index both 0, so it is tried in a single combination of the CU passes.
// xSearchLumaTuTree relies on the cross-component condition when it skips the residual copy.
bool TEncSearch::xTemplateKltApplies(const TComDataCU* cu, uint32_t width, uint32_t height) const
{
  const TComSlice& slice = *cu->getSlice();
  const TComSPS& sps = *slice.getSPS();
  return m_pcEncCfg->getIntraTemplateKltTrial() && sps.getUseKLT() != 0 && sps.getUseIntraKLT() != 0 &&
         width == height && width >= 4 &&
         width <= uint32_t(KLT_MAX_BLOCK_SIZE) && !cu->getCUTransquantBypass(0) && cu->getEmtCuFlag(0) == 0 &&
         cu->getSecondaryTransformIdx(CHANNEL_TYPE_LUMA, 0) == 0 &&
         !slice.getPPS()->getCrossComponentPredictionEnabledFlag() && !cu->isReducedResolution(CHANNEL_TYPE_LUMA);
}

// Runs the template search once and remembers the outcome, including a failure, for later calls.
// The stored state is not checked against the CU, so it has to be UNKNOWN again when a new block
// begins. Returns false when no template prediction was found.
bool TEncSearch::xPrepareTemplateKltBlock(TComDataCU* cu, int blockSize)
{
  if (m_templateKlt.state == TemplateKltBlock::UNKNOWN)
  {
    m_intraCounters.templateKltSearches++;
    bool useKlt = false;
    const bool found =
      m_pcTrQuant->predictIntraKltBlock(cu, 0, blockSize, m_templateKlt.prediction.data(), blockSize, useKlt);
    m_templateKlt.state = found ? TemplateKltBlock::FOUND : TemplateKltBlock::NONE;
    m_templateKlt.useKlt = useKlt;
  }
  if (m_templateKlt.state != TemplateKltBlock::FOUND)
  {
    return false;
  }
  const size_t n = size_t(blockSize) * size_t(blockSize);
  // Copied on each call, since the ordinary trials that ran before may have put their own
  // prediction into the shared luma buffer.
  std::copy(m_templateKlt.prediction.begin(), m_templateKlt.prediction.begin() + n,
            m_intraBuffers.sharedPrediction[COMPONENT_Y].begin());
  return true;
}
