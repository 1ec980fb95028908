// Motion-compensated prediction of a CU: the partition entry, the one-list and the
// two-list paths with their sub-block walks, the combination of two predictions, and
// the interpolation of one component block from a reference picture.

#include "TComDataCU.h"
#include "TComInterpolationFilter.h"
#include "TComPic.h"
#include "TComPrediction.h"

namespace
{
// 1/16-sample vector units per luma sample, as a shift.
const int MV_FRACTION_BITS = 2 + Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE;
// Side of the sub-blocks of sub-PU, corner-motion and affine motion, in luma samples.
const uint32_t MOTION_SUB_BLOCK_SIZE = 4;
const int FRUC_MERGE_REFINE_MINBLKSIZE = 4;

int log2Of(uint32_t v)
{
  int l = 0;
  while ((2u << l) <= v)
  {
    l++;
  }
  return l;
}

// The partition (index space of the CU record) of the luma sample (x, y) of a block at
// partIdx; x and y are multiples of the minimum unit.
uint32_t subBlockPartIdx(const TComDataCU* cu, uint32_t partIdx, uint32_t x, uint32_t y)
{
  // Partition numbers do not grow by rows, so the index is turned into a raster position, moved
  // there by whole units and turned back. Adding the offsets to partIdx directly would reach the
  // wrong unit.
  const CuPartitionLayout layout = cu->getPartitionLayout();
  return layout.partOfRaster(layout.rasterOfPart(partIdx) + (y / MIN_PU_SIZE) * layout.unitsPerCtuRow
                             + x / MIN_PU_SIZE);
}

const TComPicYuv* referencePicture(const TComDataCU* cu, RefPicList list, int refIdx)
{
  return cu->getSlice()->getRefPic(list, refIdx)->getPicYuvRec();
}

// Weighted prediction follows the list predictions of a block.
bool weightingInForce(const TComSlice* slice)
{
  // P slices and B slices have their own PPS switch. The illumination flag is not looked at here;
  // the caller tests it itself.
  return (slice->getPPS()->getUseWP() && slice->isInterP()) || (slice->getPPS()->getWPBiPred() && slice->isInterB());
}
}  // namespace

// Predicts the whole CU from partition 0. REF_PIC_LIST_X selects prediction from whatever lists
// the motion uses; a named list gives a one-list prediction, weighted in place if the PPS asks for
// it and illumination compensation is off.
void TComPrediction::predictInterPartition(TComDataCU* cu, TComYuv* dst, bool allowDmvr, RefPicList refList,
                                           int partIdx)
{
  assert(partIdx <= 0);
  (void)partIdx;
  const IcParamsScope icScope(*this);
  const uint32_t width = cu->getWidth(0);
  const uint32_t height = cu->getHeight(0);
  if (refList == REF_PIC_LIST_X)
  {
    // Equal motion in both lists would average two identical blocks, so list 0 alone is
    // interpolated. Partition 0 speaks for the whole CU only without sub-block motion, hence the
    // FRUC, merge type, merge complex and affine tests.
    if (isBiMotionRedundant(cu, 0) && cu->getFRUCMgrMode(0) == 0 && cu->getMergeType(0) == 0
        && !cu->getMergeComplexFlag(0) && !cu->isAffine(0))
    {
      predictUniDirectional(cu, 0, width, height, REF_PIC_LIST_0, dst, allowDmvr, false, false, false);
    }
    else
    {
      predictBiDirectional(cu, 0, width, height, dst, allowDmvr, false);
    }
    return;
  }
  // The flag is also passed as bi below, which keeps the samples at intermediate precision until
  // predictWeightedUni reads them from dst and writes the result back there.
  const bool weighted = cu->getSlice()->getPPS()->getUseWP() && !cu->getICFlag(0);
  predictUniDirectional(cu, 0, width, height, refList, dst, allowDmvr, false, weighted, false);
  if (weighted)
  {
    predictWeightedUni(cu, dst, 0, width, height, refList, dst, -1);
  }
}

// Compares pictures by POC rather than by index, since both lists may hold the same picture at
// different positions. Weighted bi-prediction rules redundancy out because each list can carry its
// own weights.
bool TComPrediction::isBiMotionRedundant(const TComDataCU* cu, uint32_t partIdx) const
{
  const TComSlice* slice = cu->getSlice();
  if (!slice->isInterB() || slice->getPPS()->getWPBiPred() || cu->getFRUCMgrMode(partIdx) != 0)
  {
    return false;
  }
  const CuMotionField* field0 = cu->getCUMvField(REF_PIC_LIST_0);
  const CuMotionField* field1 = cu->getCUMvField(REF_PIC_LIST_1);
  const int refIdx0 = field0->getRefIdx(partIdx);
  const int refIdx1 = field1->getRefIdx(partIdx);
  return refIdx0 >= 0 && refIdx1 >= 0
         && slice->getRefPic(REF_PIC_LIST_0, refIdx0)->getPOC() == slice->getRefPic(REF_PIC_LIST_1, refIdx1)->getPOC()
         && field0->getMv(partIdx) == field1->getMv(partIdx);
}

int TComPrediction::getNominalFrucSubBlockSize(uint32_t cuWidth, uint32_t cuHeight, int refineDepth)
{
  // The exponent is the mean of both side logarithms, rounded up. For 16x8 that is (2 + 1 + 1) >>
  // 1 = 2, plus 2, so the size is 16; a depth of 2 then gives 4.
  const int e = (((log2Of(cuWidth) - 2) + (log2Of(cuHeight) - 2) + 1) >> 1) + 2;
  // The depth comes from the SPS; a shift of 31 or more leaves nothing of 1 << e.
  const int size = refineDepth >= 31 ? 0 : (1 << e) >> std::max(0, refineDepth);
  return std::max(size, FRUC_MERGE_REFINE_MINBLKSIZE);
}

int TComPrediction::getFrucSubBlockSize(const TComDataCU* cu, uint32_t partIdx, uint32_t width,
                                        uint32_t height) const
{
  int size = getNominalFrucSubBlockSize(cu->getWidth(partIdx), cu->getHeight(partIdx),
                                        cu->getSlice()->getSPS()->getFRUCSmallBlkRefineDepth());
  // Halves until the size fits the shorter side and divides both sides; the mask test relies on
  // size being a power of two. A 16x8 CU at depth 0 goes from 16 to 8. A block that already has
  // the resulting size gets it back unchanged.
  while (size > int(std::min(width, height)) || ((size - 1) & int(width | height)) != 0)
  {
    size >>= 1;
  }
  assert(size >= FRUC_MERGE_REFINE_MINBLKSIZE);
  return size;
}

// Returns 0 when one motion covers the whole block. predictBiDirectional and predictUniDirectional
// both ask here, and a sub-block handed from the first to the second is not split any further.
uint32_t TComPrediction::getMotionSubBlockSize(const TComDataCU* cu, uint32_t partIdx, uint32_t width,
                                               uint32_t height) const
{
  if (cu->getFRUCMgrMode(partIdx) != 0)
  {
    return uint32_t(getFrucSubBlockSize(cu, partIdx, width, height));
  }
  if (cu->getMergeType(partIdx) != 0 || cu->getMergeComplexFlag(partIdx) || cu->isAffine(partIdx))
  {
    return MOTION_SUB_BLOCK_SIZE;
  }
  return 0;
}

// predictUniDirectional asks this to leave chroma out, and combineBiPredictionWithBio asks it to
// run the refinement. Both must get the same answer for a block, otherwise chroma would go
// unpredicted or be predicted without need.
bool TComPrediction::isDmvrApplicable(const TComDataCU* cu, uint32_t partIdx, bool allowDmvr,
                                      bool neighbourMotion) const
{
  const TComSlice* slice = cu->getSlice();
  const int refIdx0 = cu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(partIdx);
  const int refIdx1 = cu->getCUMvField(REF_PIC_LIST_1)->getRefIdx(partIdx);
  if (refIdx0 < 0 || refIdx1 < 0 || neighbourMotion || !allowDmvr || !slice->getSPS()->getUseDMVR())
  {
    return false;
  }
  const int poc = slice->getPOC();
  const int distance0 = poc - slice->getRefPOC(REF_PIC_LIST_0, refIdx0);
  const int distance1 = poc - slice->getRefPOC(REF_PIC_LIST_1, refIdx1);
  // A negative product means the current picture lies between the two references: POC 8 with
  // references 4 and 12 gives 4 * -4. Two past references give a positive product, and a reference
  // with the current POC gives zero. The product is taken in 64 bits so that it cannot overflow.
  return int64_t(distance0) * distance1 < 0 && cu->getMergeFlag(partIdx) && !cu->getICFlag(partIdx)
         && !cu->isAffine(partIdx) && !cu->getMergeComplexFlag(partIdx) && cu->getFRUCMgrMode(partIdx) == 0
         && cu->getMergeType(partIdx) == 0 && !(slice->getPPS()->getWPBiPred() && slice->isInterB());
}

// Predicts one list into dst, sub-block by sub-block where motion can vary inside the block. Every
// partition visited needs a valid reference index in this list. With bi set the samples stay at
// intermediate precision for a later combination.
void TComPrediction::predictUniDirectional(TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height,
                                           RefPicList list, TComYuv* dst, bool allowDmvr, bool bioGradients,
                                           bool bi, bool wholeBlock)
{
  const uint32_t subBlock = wholeBlock ? 0 : getMotionSubBlockSize(cu, partIdx, width, height);
  const uint32_t blockWidth = subBlock ? subBlock : width;
  const uint32_t blockHeight = subBlock ? subBlock : height;
  const CuMotionField* field = cu->getCUMvField(list);
  const TComSPS* sps = cu->getSlice()->getSPS();

  for (uint32_t y = 0; y < height; y += blockHeight)
  {
    uint32_t x = 0;
    while (x < width)
    {
      const uint32_t part = subBlockPartIdx(cu, partIdx, x, y);
      const int iRefIdx = field->getRefIdx(part);
      assert(iRefIdx >= 0);
      MotionVector mv = field->getMv(part);
      cu->clipMvToPicture(mv);

      // Sub-blocks to the right with the same reference and vector join the run.
      uint32_t runWidth = blockWidth;
      while (x + runWidth < width)
      {
        const uint32_t next = subBlockPartIdx(cu, partIdx, x + runWidth, y);
        // mv has been clipped while the neighbour's vector is read as stored, so sub-blocks
        // sharing a vector that the clip altered are not joined.
        if (field->getRefIdx(next) != iRefIdx || field->getMv(next) != mv)
        {
          break;
        }
        runWidth += blockWidth;
      }

      // A refined block is predicted in luma only here; chroma follows the refinement.
      const bool dmvr = bi && !wholeBlock && isDmvrApplicable(cu, part, allowDmvr, false);
      const int numComponents = dmvr ? 1 : dst->getNumberValidComponents();
      const TComPicYuv* refPic = referencePicture(cu, list, iRefIdx);
      for (int comp = 0; comp < numComponents; comp++)
      {
        const ComponentID compID = ComponentID(comp);
        // interpolateComponentBlock takes the vector by reference and clips it, so each component
        // works on a copy.
        MotionVector compMv = mv;
        interpolateComponentBlock(compID, cu, refPic, part, compMv, runWidth, blockHeight, dst, bi,
                                  sps->getBitDepth(toChannelType(compID)), bioGradients && isLuma(compID) && !dmvr,
                                  0, cu->getICFlag(part) != 0);
      }
      x += runWidth;
    }
  }
}

void TComPrediction::predictBiDirectional(TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height,
                                          TComYuv* dst, bool allowDmvr, bool neighbourMotion)
{
  const TComSlice* slice = cu->getSlice();
  const uint32_t subBlock = neighbourMotion ? 0 : getMotionSubBlockSize(cu, partIdx, width, height);
  const uint32_t blockWidth = subBlock ? subBlock : width;
  const uint32_t blockHeight = subBlock ? subBlock : height;
  const ChannelBitDepths bitDepths(slice->getSPS());

  for (uint32_t y = 0; y < height; y += blockHeight)
  {
    for (uint32_t x = 0; x < width; x += blockWidth)
    {
      const uint32_t part = subBlockPartIdx(cu, partIdx, x, y);
      // Decided once per sub-block, because the gradients gathered during interpolation and the
      // later luma combination must agree on it.
      const bool bio = isBioApplicable(cu, part, neighbourMotion);
      const bool ic = cu->getICFlag(part) != 0;
      int iRefIdx[NUM_REF_PIC_LIST_01];
      for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
      {
        iRefIdx[l] = cu->getCUMvField(RefPicList(l))->getRefIdx(part);
      }
      const bool bothLists = iRefIdx[0] >= 0 && iRefIdx[1] >= 0;
      for (int refList = 0; refList < NUM_REF_PIC_LIST_01; refList++)
      {
        const RefPicList eRefPicList = RefPicList(refList);
        if (iRefIdx[refList] < 0)
        {
          continue;
        }
        const TComDataCU* pcCU = cu;
        assert(iRefIdx[refList] < pcCU->getSlice()->getNumRefIdx(eRefPicList));
        (void)pcCU;
        // Set before the interpolation, which uses it to choose the gradient buffer of this list.
        m_currentRefList = refList;
        // One list without weighting yields finished samples, which combineBiPredictionWithBio
        // merely copies. Averaging and weighting need intermediate precision instead. With
        // illumination compensation weighting is left out, here and in the branches below, and
        // both places must stay in step.
        const bool bi = bothLists || (weightingInForce(slice) && !ic);
        predictUniDirectional(cu, part, blockWidth, blockHeight, eRefPicList, &m_listPrediction[refList], allowDmvr,
                              bio, bi, neighbourMotion);
      }

      if (slice->getPPS()->getWPBiPred() && slice->isInterB() && !ic)
      {
        predictWeightedBi(cu, &m_listPrediction[0], &m_listPrediction[1], iRefIdx[0], iRefIdx[1], part,
                          blockWidth, blockHeight, dst);
      }
      else if (slice->getPPS()->getUseWP() && slice->isInterP() && !ic)
      {
        // Only list 0 is used in a P slice, so -1 stands for the absent second reference.
        const int iRefIdx0 = iRefIdx[0];
        assert(iRefIdx0 >= 0);
        WeightedPredictionParams* wp0 = nullptr;
        WeightedPredictionParams* wp1 = nullptr;
        getWeightParams(cu, iRefIdx0, -1, wp0, wp1);
        applyUniWeight(&m_listPrediction[0], bitDepths, cu->getBufferPartIdx(part), blockWidth, blockHeight, wp0,
                       dst);
      }
      else
      {
        combineBiPredictionWithBio(cu, &m_listPrediction[0], &m_listPrediction[1], iRefIdx[0], iRefIdx[1], part,
                                   blockWidth, blockHeight, dst, bitDepths, bio, allowDmvr, neighbourMotion);
      }
    }
  }
}

// Joins the list predictions of one block. With no list in use dst is left untouched, and with one
// list its samples are copied without averaging.
void TComPrediction::combineBiPredictionWithBio(TComDataCU* cu, TComYuv* pred0, TComYuv* pred1, int refIdx0,
                                                int refIdx1, uint32_t partIdx, uint32_t width, uint32_t height,
                                                TComYuv* dst, const int bitDepths[MAX_NUM_CHANNEL_TYPE],
                                                bool bioApplied, bool allowDmvr, bool neighbourMotion)
{
  if (refIdx0 < 0 && refIdx1 < 0)
  {
    return;
  }
  if (refIdx0 < 0 || refIdx1 < 0)
  {
    (refIdx0 >= 0 ? pred0 : pred1)->copyPartClippedTo(dst, cu->getBufferPartIdx(partIdx), width, height);
    return;
  }
  if (neighbourMotion)
  {
    const bool bBIOapplied = bioApplied;
    assert(bBIOapplied == false);
    (void)bBIOapplied;
  }
  // Refinement has to come first: pred0 and pred1 hold only luma for such a block so far, and the
  // steps below work from them.
  if (isDmvrApplicable(cu, partIdx, allowDmvr, neighbourMotion))
  {
    refineBiMotionByDmvr(cu, partIdx, width, height, pred0, pred1, dst, bioApplied);
  }
  if (bioApplied)
  {
    applyBioToLuma(cu, partIdx, width, height, pred0, pred1, dst, bitDepths[CHANNEL_TYPE_LUMA]);
  }
  dst->averageTwoPredictions(pred0, pred1, cu->getBufferPartIdx(partIdx), width, height, bitDepths, bioApplied);
}

// Runs up to three stages for one component: gradients from the reference, interpolation into dst,
// and illumination compensation on the result. mv is clipped in place, so the caller sees the
// changed vector.
void TComPrediction::interpolateComponentBlock(ComponentID compID, const TComDataCU* cu, const TComPicYuv* refPic,
                                               uint32_t partIdx, MotionVector& mv, uint32_t width, uint32_t height,
                                               TComYuv* dst, bool bi, int bitDepth, bool bioGradients, int frucMode,
                                               bool illuminationCompensation, bool interpolate)
{
  cu->clipMvToPicture(mv);
  assert(bitDepth == cu->getSlice()->getSPS()->getBitDepth( compID == COMPONENT_Y ? CHANNEL_TYPE_LUMA : CHANNEL_TYPE_CHROMA ));

  const int csx = getComponentScaleX(compID, refPic->getChromaFormat());
  const int csy = getComponentScaleY(compID, refPic->getChromaFormat());
  // Each subsampled direction has one more fraction bit. A horizontal 37 is 2 + 5/16 luma samples,
  // but 1 + 5/32 samples in 4:2:0 chroma.
  const int fracX = mv.getHor() & ((1 << (MV_FRACTION_BITS + csx)) - 1);
  const int fracY = mv.getVer() & ((1 << (MV_FRACTION_BITS + csy)) - 1);
  const int refStride = refPic->getStride(compID);
  const Pel* src = referenceSamples(refPic, compID, cu, partIdx, mv);
  // FRUC blocks go to the start of dst rather than to the position of the partition.
  Pel* dstPtr = dst->getPartSampleAddr(compID, frucMode != 0 ? 0 : cu->getBufferPartIdx(partIdx));
  const int dstStride = int(dst->getWidth(compID));
  const int blockWidth = int(width) >> csx;
  const int blockHeight = int(height) >> csy;

  if (bioGradients)
  {
    // Gradients are stored without gaps, one row every blockWidth values, in the slot chosen by
    // m_currentRefList.
    assert(isLuma(compID) && (m_currentRefList == 0 || m_currentRefList == 1));
    computeBioGradientY(src, refStride, m_bioGradient[m_currentRefList][1], blockWidth, blockWidth, blockHeight,
                        fracY, fracX, bitDepth);
    computeBioGradientX(src, refStride, m_bioGradient[m_currentRefList][0], blockWidth, blockWidth, blockHeight,
                        fracY, fracX, bitDepth);
  }
  if (!interpolate)
  {
    return;
  }

  m_numInterpolatedBlocks++;
  // The illumination model works on finished samples, so with it the rounding to sample precision
  // happens even for bi; the shift at the end restores the headroom.
  const bool isLast = !bi || illuminationCompensation;
  const int lumaFilter = frucMode != 0 ? cu->getSlice()->getSPS()->getFRUCRefineFilter() : 0;
  interpolateBlock(compID, src, refStride, dstPtr, dstStride, blockWidth, blockHeight, fracX, fracY, isLast,
                   cu->getPic()->getChromaFormat(), bitDepth, lumaFilter);

  if (illuminationCompensation)
  {
    int scale = 0;
    int offset = 0;
    deriveIlluminationCompParams(cu, mv, refPic, scale, offset, compID, bitDepth);
    applyIlluminationCompModel(dstPtr, dstStride, dstPtr, dstStride, blockWidth, blockHeight, scale, offset, compID,
                               bitDepth);
    if (bi)
    {
      // The same headroom as every other intermediate sample, so that the averaging
      // that follows reads it correctly at any bit depth.
      shiftBlockToIntermediateEven(dstPtr, dstStride, dstPtr, dstStride, blockWidth, blockHeight,
                                   TComInterpolationFilter::getIntermediateHeadroom(bitDepth));
    }
  }
}

const Pel* TComPrediction::referenceSamples(const TComPicYuv* refPic, ComponentID compID, const TComDataCU* cu,
                                           uint32_t partIdx, const MotionVector& mv)
{
  const int shiftHor = MV_FRACTION_BITS + getComponentScaleX(compID, refPic->getChromaFormat());
  const int shiftVer = MV_FRACTION_BITS + getComponentScaleY(compID, refPic->getChromaFormat());
  // partIdx is added by raster position (TComDataCU::addZorderIdx): a sub-block of a trial
  // CU off its own size's grid lies elsewhere than at the plain z-order sum.
  const uint32_t absPartIdx = cu->addZorderIdx(cu->getZorderIdxInCtu(), partIdx);
  // The arithmetic shift rounds towards minus infinity, which fits the masked fraction in
  // interpolateComponentBlock: a luma vector of -3 becomes sample -1 with fraction 13, since -16 +
  // 13 = -3.
  return refPic->getSampleAddr(compID, int(cu->getCtuRsAddr()), int(absPartIdx))
         + (mv.getVer() >> shiftVer) * refPic->getStride(compID) + (mv.getHor() >> shiftHor);
}

void TComPrediction::interpolateBlock(ComponentID compID, const Pel* src, int srcStride, Pel* dst, int dstStride,
                                      int width, int height, int fracX, int fracY, bool isLast, ChromaFormat fmt,
                                      int bitDepth, int lumaFilter)
{
  using TIF = TComInterpolationFilter;
  if (fracY == 0)
  {
    TIF::interpolateHorizontal(compID, src, srcStride, dst, dstStride, width, height, fracX, isLast, fmt, bitDepth,
                               lumaFilter);
    return;
  }
  if (fracX == 0)
  {
    TIF::interpolateVertical(compID, src, srcStride, dst, dstStride, width, height, fracY, true, isLast, fmt,
                             bitDepth, lumaFilter);
    return;
  }
  const int taps = isLuma(compID) ? (lumaFilter == 1 ? NTAPS_BILINEAR : NTAPS_LUMA) : NTAPS_CHROMA;
  // An 8-tap filter needs 3 rows above and 4 below, so a block of height 16 takes 23 rows through
  // the horizontal pass; a 2-tap filter needs none above and one below.
  const int rowsAbove = taps / 2 - 1;
  TComYuv& intermediate = m_intermediateBlock[0];
  Pel* tmp = intermediate.getPlane(COMPONENT_Y);
  const int tmpStride = int(intermediate.getWidth(COMPONENT_Y));
  assert(tmp != nullptr && width <= tmpStride && height + taps - 1 <= int(intermediate.getHeight(COMPONENT_Y)));
  // isLast is false here, so the first pass keeps its extra precision, and rounding happens once,
  // in the vertical pass, when the caller wants it.
  TIF::interpolateHorizontal(compID, src - rowsAbove * srcStride, srcStride, tmp, tmpStride, width,
                             height + taps - 1, fracX, false, fmt, bitDepth, lumaFilter);
  // Starts at the row that corresponds to src; the rows above it are only filter support.
  TIF::interpolateVertical(compID, tmp + rowsAbove * tmpStride, tmpStride, dst, dstStride, width, height, fracY,
                           false, isLast, fmt, bitDepth, lumaFilter);
}
