// TDecCu: the second walk of a CTU's coding trees, from the data the parse stored:
// intra and PCM CUs, and inter CUs with regular, sub-PU, FRUC, affine or merge-complex
// merge or with (affine) AMVP motion, are reconstructed into the picture, and lossless CUs
// keep their samples for the in-loop filters. I-slice CTUs keep their half-size luma in the
// half-resolution reconstruction, which reduced-resolution CTUs take their intra
// references from and are brought back to full resolution from. Luma blocks with the
// template KLT repeat the encoder's template search for their prediction and basis.

#include "TDecCu.h"

#include <algorithm>
#include <cassert>

#include "TLibCommon/TComBlockDownsample.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComReconBilateralFilter.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComUtils.h"

void TDecCu::reconstructCtuSamples(TComDataCU* pCtu)
{
  TComSlice* slice = pCtu->getSlice();
  TComPic* pic = pCtu->getPic();
  const uint32_t ctuSize = slice->getSPS()->getCTUSize();
  // Both walks cover the whole CTU, so each must start from an empty coded map and a zero area
  // count; otherwise the chroma walk would begin with the luma walk's tally. The map has one entry
  // per 4 x 4 samples, 32 x 32 entries for a CTU of 128.
  auto startTree = [&](ChannelType chType) {
    slice->setTextType(chType);
    pic->setCodedMapRect(0, 0, 0, ctuSize / 4, ctuSize / 4);
    pic->resetCodedAreaInCTU();
  };
  startTree(CHANNEL_TYPE_LUMA);
  if (pCtu->isReducedResolution(CHANNEL_TYPE_LUMA))
  {
    // The half-resolution steps work on areas of 128 x 128.
    if (ctuSize != REDUCED_RESOLUTION_CTU_SIZE)
    {
      xSetStreamError("reduced-resolution CTUs need a CTU size of 128");
      return;
    }
    // The half-size tree is entered at depth 1 with 64 x 64, because the walk recognises quadtree
    // nodes by width == ctuSize >> depth, here 128 >> 1 = 64. Depth 0 with this size would never
    // take a quadtree split.
    xDecompressCuTree(pCtu, 0, 1, ctuSize / 2, ctuSize / 2);
    xRestoreReducedCtu(pCtu);
  }
  else
  {
    xDecompressCuTree(pCtu, 0, 0, ctuSize, ctuSize);
    // Only reduced CTUs, which exist with 128 CTUs only, read the half-resolution picture.
    if (slice->isIntra() && ctuSize == REDUCED_RESOLUTION_CTU_SIZE)
    {
      // Has to follow the luma walk, since its input is the finished full-resolution luma of this
      // CTU.
      xDownsampleCtuToHalfResolution(pCtu);
    }
  }
  if (slice->isIntra())
  {
    // The chroma tree's own PCM and bypass flags for its walk, the luma tree's after it.
    startTree(CHANNEL_TYPE_CHROMA);
    xSwapChromaTreeFlags(pCtu);
    // The chroma tree is walked at full size even when the luma tree was reduced. Sizes and
    // positions stay in luma samples throughout the walk; cuBlockGeometry and the TU rectangles
    // turn them into chroma sizes.
    xDecompressCuTree(pCtu, 0, 0, ctuSize, ctuSize);
    xSwapChromaTreeFlags(pCtu);
  }
  slice->setTextType(CHANNEL_TYPE_LUMA);
}

// Recurses through one node of the coding tree: quadtree splits first, then the split mode stored
// for this level, and a node without parts is a CU. Only quadtree splits raise uiDepth. A square
// made by two binary splits, such as 64x64 to 64x32 to 32x32 at depth 1 of a 128 CTU, therefore
// fails the 128 >> 1 test and cannot be quadtree-split again.
void TDecCu::xDecompressCuTree(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiWidth,
                               uint32_t uiHeight)
{
  TComPic* pic = pCtu->getPic();
  const uint32_t ctuSize = pCtu->getSlice()->getSPS()->getCTUSize();
  const BlockPlace place = xPlaceBlock(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
  const uint32_t x = place.x;
  const uint32_t y = place.y;
  const bool insideH = place.insideH;
  const bool insideV = place.insideV;
  const uint32_t minBTDepth = place.minBTDepth;
  const bool singleEdge = insideH != insideV;

  if (uiWidth == uiHeight && uiWidth == (ctuSize >> uiDepth))
  {
    // A block crossing exactly one picture edge is left to the binary split below once uiDepth
    // reaches minBTDepth, whatever quadtree depth is stored. One that crosses both edges, or a
    // single edge at a smaller depth, must be quartered. With minBTDepth 1, a 64x64 node at depth
    // 1 over the bottom edge goes to the binary path; with minBTDepth 2 it is quartered.
    const bool singleEdgeBinary = singleEdge && uiDepth >= minBTDepth;
    const bool mustSplit = !(insideH && insideV) && !singleEdgeBinary;
    if ((pCtu->getDepth(uiAbsPartIdx) > uiDepth && !singleEdgeBinary) || mustSplit)
    {
      // Z-order keeps the four quadrants in consecutive runs of equal length. With 1024 partitions
      // in the CTU and depth 1, the node has 1024 >> 2 = 256 partitions and each quadrant 64.
      const uint32_t quarter = (pic->getNumPartitionsInCtu() >> (2 * uiDepth)) >> 2;
      for (uint32_t q = 0; q < 4; q++)
      {
        const uint32_t part = uiAbsPartIdx + q * quarter;
        uint32_t qx = 0;
        uint32_t qy = 0;
        xPartOrigin(pCtu, part, qx, qy);
        if (xOriginInside(pCtu, qx, qy))
        {
          xDecompressCuTree(pCtu, part, uiDepth + 1, uiWidth / 2, uiHeight / 2);
        }
        else
        {
          // A quadrant starting outside the picture has no CU, yet its area is still counted, so
          // that the tally stays in step with the position in the CTU.
          pic->addCodedAreaInCTU(int(uiWidth * uiHeight / 4));
        }
      }
      return;
    }
  }

  // The binary depth is not passed down the recursion but worked out again from the part and the
  // block's size; it selects which of the split modes stored for this part applies to this node.
  const uint32_t btDepth = pCtu->getBTDepth(uiAbsPartIdx, uiWidth, uiHeight);
  const uint32_t mode = pCtu->getBTSplitModeAt(uiAbsPartIdx, btDepth);
  CabacSyntax::SplitPart parts[3];
  const uint32_t numParts = CabacSyntax::getSplitParts(mode, uiWidth, uiHeight, parts);
  if (numParts == 0)
  {
    xReconstructCu(pCtu, uiAbsPartIdx, uiDepth, uiWidth, uiHeight);
    return;
  }
  for (uint32_t p = 0; p < numParts; p++)
  {
    const uint32_t px = x + parts[p].dx;
    const uint32_t py = y + parts[p].dy;
    if (xOriginInside(pCtu, px, py))
    {
      const uint32_t unit = pic->getMinCUWidth();
      // Parts of these splits need not begin at a quarter of the node's partitions, so the index
      // is found by position. With units of 4 and 32 units per row, a part 64 right and 32 down
      // from the CTU origin gives 8 * 32 + 16 = 272 in raster order, which the table turns into
      // z-order.
      const uint32_t raster = ((py - pCtu->getCUPelY()) / unit) * pic->getNumPartInCtuWidth() +
                              (px - pCtu->getCUPelX()) / unit;
      xDecompressCuTree(pCtu, g_auiRasterToZscan[raster], uiDepth, parts[p].w, parts[p].h);
    }
    else
    {
      pic->addCodedAreaInCTU(int(parts[p].w * parts[p].h));
    }
  }
}

// Handles one leaf of the tree. A view is bound to the CU's part of the CTU so that the methods
// called from here address the CU from partition 0; work after the view is destroyed uses the CTU
// and uiAbsPartIdx again.
void TDecCu::xReconstructCu(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiWidth,
                            uint32_t uiHeight)
{
  TComPic* pic = pCtu->getPic();
  pCtu->setPackedPairSubParts(uiAbsPartIdx);
  xYuvFor(0, uiWidth, uiHeight)->clear();
  TComDataCU* view = xBindView(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
  (void)uiDepth;
  const bool pcm = view->getPCMFlag(0) != 0;
  if (view->isIntra(0))
  {
    if (pcm)
    {
      xDecodePcmTexture(view);
    }
    else
    {
      xReconstructIntra(view);
    }
  }
  else
  {
    xDeriveMergeMotion(view);
    // Motion derivation can fail on a bad stream; without this test motion compensation would run
    // on motion that was never set.
    if (!hasStreamError())
    {
      xReconstructInter(view);
    }
  }
  // PCM CUs are left out because their sample arrays already hold the coded samples, and saving
  // would replace them with the values scaled to the internal bit depth.
  if (pCtu->getSlice()->getPPS()->getTransquantBypassEnabledFlag() && view->getCUTransquantBypass(0) && !pcm)
  {
    xSaveLosslessSamples(view);
  }
  view->destroy();
  uint32_t x = 0;
  uint32_t y = 0;
  xPartOrigin(pCtu, uiAbsPartIdx, x, y);
  // The CU is marked only once its samples are in the picture. The rectangle is relative to the
  // CTU and in units of 4 samples, so a 16x8 CU marks 4 x 2 entries.
  pic->setCodedMapRect(1, (x - pCtu->getCUPelX()) / 4, (y - pCtu->getCUPelY()) / 4, uiWidth / 4, uiHeight / 4);
  pic->addCodedAreaInCTU(int(uiWidth * uiHeight));
}

namespace
{
// The components of the tree being walked: luma only in the luma tree of an I slice,
// chroma only in its chroma tree, all three elsewhere (none of chroma for 4:0:0).
void componentRange(const TComDataCU* cu, int& first, int& last)
{
  const TComSlice* slice = cu->getSlice();
  const bool hasChroma = cu->getChromaFormat() != CHROMA_400;
  first = slice->getTextType() == CHANNEL_TYPE_CHROMA ? int(COMPONENT_Cb) : int(COMPONENT_Y);
  last = (!hasChroma || (slice->isIntra() && slice->getTextType() == CHANNEL_TYPE_LUMA)) ? int(COMPONENT_Y)
                                                                                        : int(COMPONENT_Cr);
}

// Copies (or, with shift, scales) a CU's block between its sample array (width
// samples per row) and the reconstruction picture.
void cuBlockGeometry(const TComDataCU* cu, ComponentID comp, uint32_t& width, uint32_t& height)
{
  // The CU's width and height are luma sizes, shifted down by the component's subsampling: a 16x8
  // CU in 4:2:0 yields 8x4 for Cb and Cr.
  width = uint32_t(cu->getWidth(0)) >> getComponentScaleX(comp, cu->getChromaFormat());
  height = uint32_t(cu->getHeight(0)) >> getComponentScaleY(comp, cu->getChromaFormat());
}
}  // namespace

// Writes PCM samples straight to the picture, without prediction or residual. The sample array is
// packed, with the block width as its row length, while the picture has its own stride.
void TDecCu::xDecodePcmTexture(TComDataCU* pCu)
{
  const TComSPS* sps = pCu->getSlice()->getSPS();
  TComPicYuv* reco = pCu->getPic()->getPicYuvRec();
  int first = 0;
  int last = 0;
  componentRange(pCu, first, last);
  for (int c = first; c <= last; c++)
  {
    const ComponentID comp = ComponentID(c);
    const ChannelType ch = toChannelType(comp);
    uint32_t width = 0;
    uint32_t height = 0;
    cuBlockGeometry(pCu, comp, width, height);
    // Raises the samples to the internal bit depth: with 10 bits internal and 8 bits PCM the shift
    // is 2, and a sample of 200 becomes 800. The PCM depth must not exceed the internal one, as a
    // negative shift is undefined.
    const int shift = sps->getBitDepth(ch) - sps->getPCMBitDepth(ch);
    const Pel* samples = pCu->getPCMSample(comp);
    Pel* dst = reco->getSampleAddr(comp, int(pCu->getCtuRsAddr()), int(pCu->getZorderIdxInCtu()));
    const int stride = reco->getStride(comp);
    for (uint32_t row = 0; row < height; row++)
    {
      for (uint32_t col = 0; col < width; col++)
      {
        dst[row * stride + col] = Pel(samples[row * width + col] << shift);
      }
    }
    // Luma of a reduced CTU also goes to the half-resolution picture, where later reduced blocks
    // find their references. It is copied from the picture block just written, so the bit-depth
    // scaling is already applied; strides and width are given in bytes.
    if (xWritesHalfResolution(pCu, comp))
    {
      TComPicYuv* half = pCu->getPic()->getPicYuvReducedRec();
      copyBlockBytes(half->getHalfResSampleAddr(comp, int(pCu->getCtuRsAddr()), int(pCu->getZorderIdxInCtu())),
                     half->getStride(comp) * int(sizeof(Pel)), dst, stride * int(sizeof(Pel)),
                     int(width * sizeof(Pel)), int(height));
    }
  }
}

// Copies the CU's reconstruction into the arrays that otherwise carry PCM samples, in the same
// packed layout. It must run after the CU is stored and before an in-loop filter changes the
// picture.
void TDecCu::xSaveLosslessSamples(TComDataCU* pCu)
{
  const TComPicYuv* reco = pCu->getPic()->getPicYuvRec();
  int first = 0;
  int last = 0;
  componentRange(pCu, first, last);
  for (int c = first; c <= last; c++)
  {
    const ComponentID comp = ComponentID(c);
    uint32_t width = 0;
    uint32_t height = 0;
    cuBlockGeometry(pCu, comp, width, height);
    const Pel* src = reco->getSampleAddr(comp, int(pCu->getCtuRsAddr()), int(pCu->getZorderIdxInCtu()));
    const int stride = reco->getStride(comp);
    Pel* samples = pCu->getPCMSample(comp);
    for (uint32_t row = 0; row < height; row++)
    {
      std::copy(src + row * stride, src + row * stride + width, samples + row * width);
    }
  }
}

// The components must be processed in the order Y, Cb, Cr, because they share one residual buffer:
// chroma may be predicted from the luma residual, and Cr from the Cb residual.
void TDecCu::xReconstructIntra(TComDataCU* pCu)
{
  const uint32_t width = pCu->getWidth(0);
  const uint32_t height = pCu->getHeight(0);
  TComYuv* reco = xYuvFor(1, width, height);
  TComYuv* resi = xYuvFor(0, width, height);
  TComTU tu(pCu);
  int first = 0;
  int last = 0;
  componentRange(pCu, first, last);
  for (int c = first; c <= last; c++)
  {
    const ComponentID comp = ComponentID(c);
    if (comp == COMPONENT_Y && pCu->getSlice()->getSPS()->getUseIntraKLT() && pCu->getKltFlag(0, COMPONENT_Y))
    {
      xReconstructTemplateKltBlock(reco, resi, tu);
      if (hasStreamError())
      {
        return;
      }
    }
    else
    {
      xReconstructIntraBlock(reco, resi, comp, tu);
    }
  }
}

// The template search yields both the prediction and, through useKlt, whether the residual uses
// the derived basis. The prediction is written into the reconstruction buffer, where
// xFinishIntraBlock adds the residual in place.
void TDecCu::xReconstructTemplateKltBlock(TComYuv* reco, TComYuv* resi, TComTU& rTu)
{
  TComDataCU* cu = rTu.getCU();
  const TComRectangle& rect = rTu.getRect(COMPONENT_Y);
  const int w = int(rect.width);
  const int h = int(rect.height);
  if (w == 0)
  {
    return;
  }
  // The parser reads the flag of square luma TUs of 4 to 32 samples only.
  assert(w == h && "uiWidth == uiHeight");
  Pel* pred = reco->getSampleAddrXY(COMPONENT_Y, int(rect.x0), int(rect.y0));
  const int stride = int(reco->getWidth(COMPONENT_Y));
  Pel* res = resi->getSampleAddrXY(COMPONENT_Y, int(rect.x0), int(rect.y0));
  const int resStride = int(resi->getWidth(COMPONENT_Y));
  bool useKlt = false;
  // The search has to run even when no coefficients are coded, since it is also what produces the
  // prediction.
  if (!m_pcTrQuant->predictIntraKltBlock(cu, rTu.GetAbsPartIdxTU(), w, pred, stride, useKlt))
  {
    xSetStreamError("a template-KLT intra block without any template candidate");
    return;
  }
  if (cu->getCbf(0, COMPONENT_Y, rTu.GetTransformDepthRel(COMPONENT_Y)))
  {
    const TCoeff* levels = cu->getCoeff(COMPONENT_Y) + rTu.getCoefficientOffset(COMPONENT_Y);
    const QuantParams qp(*cu, COMPONENT_Y);
    // A block with the flag set can still end up without a usable basis; its levels then go
    // through the regular inverse transform.
    if (useKlt)
    {
      m_pcTrQuant->dequantiseAndInverseKlt(rTu, COMPONENT_Y, res, resStride, levels, qp);
    }
    else
    {
      m_pcTrQuant->dequantiseAndInverseTransform(rTu, COMPONENT_Y, res, resStride, levels, qp);
    }
  }
  else
  {
    for (int y = 0; y < h; y++)
    {
      std::fill(res + y * resStride, res + y * resStride + w, Pel(0));
    }
  }
  xFinishIntraBlock(reco, resi, COMPONENT_Y, rTu);
}

// Predicts into the reconstruction buffer, builds the residual in its own buffer and leaves the
// addition to xFinishIntraBlock. Both buffers are addressed by the TU rectangle, with the buffer
// width as the stride.
void TDecCu::xReconstructIntraBlock(TComYuv* reco, TComYuv* resi, ComponentID compID, TComTU& rTu)
{
  TComDataCU* cu = rTu.getCU();
  const TComSPS* sps = cu->getSlice()->getSPS();
  const ChromaFormat format = cu->getChromaFormat();
  const ChannelType ch = toChannelType(compID);
  const TComRectangle& rect = rTu.getRect(compID);
  const int w = int(rect.width);
  const int h = int(rect.height);
  if (w == 0)
  {
    return;
  }
  uint32_t mode = cu->getIntraDir(ch, 0);
  const bool lm = ch == CHANNEL_TYPE_CHROMA && isLMChromaMode(mode);
  // 4:2:2 chroma has half the horizontal but the full vertical resolution, so an angle chosen for
  // luma proportions has to be remapped. Linear-model modes have no direction and would index the
  // table wrongly.
  if (ch == CHANNEL_TYPE_CHROMA && format == CHROMA_422 && !lm)
  {
    mode = g_chroma422IntraAngleMappingTable[mode];
  }
  // Decided on the remapped mode, hence after the 4:2:2 table. The same result goes to the
  // reference gathering and to the prediction, which have to agree on whether filtered references
  // are in use.
  const bool smooth = TComPrediction::isReferenceSmoothingApplied(ch, mode, uint32_t(w), uint32_t(h), format,
                                                                  sps->getIntraSmoothingDisabledFlag());
  m_pcPrediction->gatherIntraReferenceSamples(rTu, compID, smooth, cu->isReducedResolution(ch));

  Pel* pred = reco->getSampleAddrXY(compID, int(rect.x0), int(rect.y0));
  const int stride = int(reco->getWidth(compID));
  Pel* res = resi->getSampleAddrXY(compID, int(rect.x0), int(rect.y0));
  const int resStride = int(resi->getWidth(compID));
  if (lm)
  {
    // Supplies the luma samples at chroma size that the next call fits its model to, so the two
    // calls cannot be swapped.
    m_pcPrediction->buildLumaReferenceForLM(rTu, w, h);
    m_pcPrediction->predictChromaFromLuma(rTu, compID, pred, stride, w, h, mode);
  }
  else
  {
    // The ordinary prediction also for a lossless block with implicit residual DPCM: its
    // residual carries the differences, which the inverse transform accumulates, as the
    // encoder codes it (the sample-wise DPCM form needs the block's own samples).
    m_pcPrediction->predictIntraBlock(compID, mode, nullptr, 0, pred, stride, rTu, smooth, false);
    // An ordinary Cr prediction is corrected from the Cb residual of the TU, as the
    // encoder predicts it; the linear-model modes are not.
    if (compID == COMPONENT_Cr && sps->getUseLMChroma())
    {
      // Cb is complete by now, so the residual read here already includes any cross-component part
      // added to Cb below.
      m_pcPrediction->predictCrFromCbResidual(rTu, compID, pred, stride, w, h,
                                              resi->getSampleAddrXY(COMPONENT_Cb, int(rect.x0), int(rect.y0)),
                                              int(resi->getWidth(COMPONENT_Cb)));
    }
  }

  if (cu->getCbf(0, compID, rTu.GetTransformDepthRel(compID)))
  {
    m_pcTrQuant->dequantiseAndInverseTransform(rTu, compID, res, resStride,
                                               cu->getCoeff(compID) + rTu.getCoefficientOffset(compID),
                                               QuantParams(*cu, compID));
  }
  else
  {
    // The residual is written even without coded coefficients, because xFinishIntraBlock adds it
    // unconditionally and later components may predict from it.
    for (int y = 0; y < h; y++)
    {
      std::fill(res + y * resStride, res + y * resStride + w, Pel(0));
    }
  }
  // Adds a share of the luma residual to the chroma residual, with res as both input and output.
  // It follows the inverse transform, which would overwrite it, and also applies to blocks whose
  // own residual is zero.
  if (ch == CHANNEL_TYPE_CHROMA && cu->getCrossComponentPredictionAlpha(0, compID) != 0)
  {
    const Pel* lumaRes = resi->getSampleAddrXY(COMPONENT_Y, int(rect.x0), int(rect.y0));
    TComTrQuant::predictChromaResidualFromLuma(rTu, compID, lumaRes, int(resi->getWidth(COMPONENT_Y)), res,
                                               resStride, res, resStride, w, h, false);
  }
  xFinishIntraBlock(reco, resi, compID, rTu);
}

// Common end of both intra paths: adds the residual, clips, filters luma where allowed and stores
// the block. On entry the reconstruction buffer holds the prediction, on return the final samples.
void TDecCu::xFinishIntraBlock(TComYuv* reco, const TComYuv* resi, ComponentID compID, TComTU& rTu)
{
  TComDataCU* cu = rTu.getCU();
  const TComSPS* sps = cu->getSlice()->getSPS();
  const TComRectangle& rect = rTu.getRect(compID);
  const int w = int(rect.width);
  const int h = int(rect.height);
  Pel* pred = reco->getSampleAddrXY(compID, int(rect.x0), int(rect.y0));
  const int stride = int(reco->getWidth(compID));
  const Pel* res = resi->getSampleAddrXY(compID, int(rect.x0), int(rect.y0));
  const int resStride = int(resi->getWidth(compID));
  const Pel lo = Pel(g_ClipParam.min(compID));
  const Pel hi = Pel(g_ClipParam.max(compID));
  for (int y = 0; y < h; y++)
  {
    for (int x = 0; x < w; x++)
    {
      // The bounds are those of the component's clipping range. With bounds 0 and 1023, a
      // prediction of 1000 and a residual of 60 give 1060, stored as 1023.
      pred[y * stride + x] = std::min(hi, std::max(lo, Pel(pred[y * stride + x] + res[y * resStride + x])));
    }
  }
  // The process-wide filter: its weight tables are built at start-up.
  if (compID == COMPONENT_Y && sps->getUseBilateralFilter() && cu->getCbf(0, COMPONENT_Y) != 0 &&
      cu->getQP(CHANNEL_TYPE_LUMA, 0) >= BILATERAL_MIN_QP)
  {
    // Runs in place before the block is stored, so both the full picture and the half-resolution
    // picture receive the filtered samples. Blocks without a coded luma residual, or below the
    // minimum QP, keep the clipped sum.
    TComReconBilateralFilter::instance().filterIntraBlock(w, h, pred, stride, cu->getQP(CHANNEL_TYPE_LUMA, 0));
  }
  reco->storeComponentToPicture(compID, cu->getPic()->getPicYuvRec(), int(cu->getCtuRsAddr()),
                                cu->getZorderIdxInCtu());
  if (xWritesHalfResolution(cu, compID))
  {
    reco->storeComponentToPicture(compID, cu->getPic()->getPicYuvReducedRec(), int(cu->getCtuRsAddr()),
                                  cu->getZorderIdxInCtu(), 0, 0, true);
  }
}

// True just for luma of a reduced CTU during a luma walk. Chroma of such a CTU is coded at full
// size and does not go to the half-resolution picture.
bool TDecCu::xWritesHalfResolution(const TComDataCU* cu, ComponentID compID)
{
  return compID == COMPONENT_Y && cu->isReducedResolution(CHANNEL_TYPE_LUMA) &&
         cu->getSlice()->getTextType() == CHANNEL_TYPE_LUMA;
}

void TDecCu::xRestoreReducedCtu(TComDataCU* pCtu)
{
  TComPic* pic = pCtu->getPic();
  // The half-size luma lies in the full-resolution picture, in the area that upsampling fills, so
  // it has to be copied away first.
  pic->copyReducedCtuToHalfResolution(pCtu->getCtuRsAddr());
  // The network needs both the sequence's tool and this CTU's own flag; otherwise the fixed filter
  // is used.
  if (pCtu->getSlice()->getSPS()->getUseBarcIntraLuma() && pCtu->getCnnUpsampleFlag() != 0)
  {
    // The workspace is sized for the largest CU and kept as a member, so only the first such CTU
    // allocates it.
    m_cnnUpsampleValues.resize(size_t(MAX_CU_SIZE) * MAX_CU_SIZE);
    pic->upsampleReducedCtuNetwork(pCtu->getCtuRsAddr(), m_cnnUpsampleValues.data());
  }
  else
  {
    pic->upsampleReducedCtuFixed(pCtu->getCtuRsAddr());
  }
}

// Makes the half-resolution luma of a CTU that was coded at full size, so that a reduced neighbour
// finds references there whichever way this CTU was coded.
void TDecCu::xDownsampleCtuToHalfResolution(TComDataCU* pCtu)
{
  TComPic* pic = pCtu->getPic();
  if (pCtu->getSlice()->getSPS()->getUseBarcIntraLuma())
  {
    pic->downsampleCtuNetwork(pCtu->getCtuRsAddr());
    return;
  }
  int width = 0;
  int height = 0;
  // A CTU at the right or bottom edge may reach past the picture, so only its visible part is
  // filtered.
  pic->getVisibleCtuSize(pCtu->getCtuRsAddr(), width, height);
  TComPicYuv* rec = pic->getPicYuvRec();
  TComPicYuv* half = pic->getPicYuvReducedRec();
  const int addr = int(pCtu->getCtuRsAddr());
  // The two comparisons are false in the picture's top row and left column of CTUs, where no
  // samples lie beyond that border of the block.
  resampleBlockFiveTap(rec->getSampleAddr(COMPONENT_Y, addr), half->getHalfResSampleAddr(COMPONENT_Y, addr, 0),
                       rec->getStride(COMPONENT_Y), half->getStride(COMPONENT_Y), width, height,
                       pCtu->getCUPelY() != 0, pCtu->getCUPelX() != 0, COMPONENT_Y);
}

// Turns the parsed syntax of an inter CU into motion for all its units. The order of the tests
// matters: FRUC and affine merge CUs also carry the merge flag, so regular merge may be tried only
// after them, and what remains is AMVP. A failure sets the stream error, which keeps the caller
// from predicting.
void TDecCu::xDeriveMergeMotion(TComDataCU* pCu)
{
  const TComSlice* slice = pCu->getSlice();
  const uint32_t width = pCu->getWidth(0);
  const uint32_t height = pCu->getHeight(0);
  if (pCu->getMergeFlag(0) && pCu->getFRUCMgrMode(0) != 0)
  {
    // First finds motion for the whole CU, which the sub-block search then starts from and
    // refines. Modes 2 and 3 pass true to that search, other modes false.
    if (!m_pcPrediction->deriveFrucMergeMotion(pCu, 0, false))
    {
      xSetStreamError("a FRUC merge CU without any motion candidate");
      return;
    }
    const uint32_t mode = pCu->getFRUCMgrMode(0);
    m_pcPrediction->searchFrucSubBlockMotion(pCu, mode == 2 || mode == 3);
    return;
  }
  if (pCu->getMergeComplexFlag(0))
  {
    xDeriveMergeComplexMotion(pCu);
    return;
  }
  if (pCu->getMergeFlag(0) && pCu->isAffine(0))
  {
    MvRefPair controlPoints[2 * 3];
    uint8_t interDir = 0;
    int found = 0;
    int paramType = 0;
    pCu->deriveAffineMergeCandidate(controlPoints, interDir, found, paramType);
    // A negative result means no affine neighbour was found. The parameter type is stored as a
    // flag, so values other than 0 and 1 are rejected before they could be folded into 1.
    if (found < 0 || (paramType != 0 && paramType != 1))
    {
      xSetStreamError("an affine merge CU without a usable affine neighbour");
      return;
    }
    pCu->fillPartRectByte(uint8_t(paramType != 0), pCu->getAffineParamFlag(), 0, width, height);
    pCu->setInterDirSubParts(interDir, 0);
    for (int l = 0; l < 2; l++)
    {
      const RefPicList list = RefPicList(l);
      if (slice->getNumRefIdx(list) > 0)
      {
        pCu->setMVPIdxSubParts(0, list, 0);
        pCu->setMVPNumSubParts(0, list, 0);
        pCu->getCUMvField(list)->fillMvd(MotionVector(), pCu->getPartitionLayout(), 0, width, height);
        // Each list owns three consecutive control points: list 0 starts at entry 0, list 1 at
        // entry 3.
        pCu->setAffineMotionField(0, controlPoints + 3 * l, list, paramType != 0);
      }
    }
    return;
  }
  if (pCu->getMergeFlag(0))
  {
    MvRefPair motion[2 * MRG_MAX_NUM_CANDS];
    uint8_t interDirs[MRG_MAX_NUM_CANDS] = {};
    bool icFlags[MRG_MAX_NUM_CANDS] = {};
    uint8_t mergeTypes[MRG_MAX_NUM_CANDS] = {};
    int numValid = 0;
    const uint32_t m = pCu->getMergeIndex(0);
    // The list is built only as far as the coded index. The index is capped for this call so that
    // it stays within the arrays; an index too large is still refused by the check after it, which
    // must precede the first use of m as a subscript.
    pCu->buildMergeCandidates(0, 0, motion, interDirs, numValid, icFlags, mergeTypes, m_pMvFieldSP, m_phInterDirSP,
                              int(std::min<uint32_t>(m, MRG_MAX_NUM_CANDS - 1)));
    if (int(m) >= numValid)
    {
      xSetStreamError("a merge index past the merge candidates");
      return;
    }
    pCu->setInterDirSubParts(interDirs[m], 0);
    pCu->fillPartRectByte(slice->getApplyIC() && icFlags[m] ? 1 : 0, pCu->getICFlag(), 0, width, height);
    for (int l = 0; l < 2; l++)
    {
      const RefPicList list = RefPicList(l);
      if (slice->getNumRefIdx(list) > 0)
      {
        pCu->setMVPIdxSubParts(0, list, 0);
        pCu->setMVPNumSubParts(0, list, 0);
        CuMotionField* field = pCu->getCUMvField(list);
        // Candidates store their two lists side by side: candidate 3 has list 0 at entry 6 and
        // list 1 at entry 7.
        field->fillMvRefPair(motion[2 * m + l], pCu->getPartitionLayout(), 0, width, height);
      }
    }
    pCu->setMergeTypeSubParts(mergeTypes[m]);
    if (mergeTypes[m] != MRG_TYPE_REGULAR)
    {
      // Sub-PU candidates replace the uniform motion just filled in with motion per sub-block,
      // from the buffers that buildMergeCandidates was given. Applied before the fill, it would be
      // overwritten.
      pCu->applySubPuMotion(m_pMvFieldSP[mergeTypes[m]], m_phInterDirSP[mergeTypes[m]]);
    }
    return;
  }
  for (int l = 0; l < 2; l++)
  {
    const RefPicList list = RefPicList(l);
    // Bit 0 of the inter direction stands for list 0 and bit 1 for list 1, so 3 means both.
    if (slice->getNumRefIdx(list) == 0 || !(pCu->getInterDir(0) & (1 << l)))
    {
      continue;
    }
    CuMotionField* field = pCu->getCUMvField(list);
    if (pCu->isAffine(0))
    {
      xDeriveAffineAmvpMotion(pCu, list);
      continue;
    }
    MotionVector mvd = field->getMvd(0);
    // The difference is coded in coarser steps when the CU's flag is set: a parsed (3, -1) becomes
    // (12, -4) with flag 1 and (48, -16) with flag 2.
    const int scale = pCu->getiMVFlag(0) == 1 ? 4 : pCu->getiMVFlag(0) == 2 ? 16 : 1;
    mvd = MotionVector(mvd.getHor() * scale, mvd.getVer() * scale);
    const int refIdx = field->getRefIdx(0);
    // Rebuilds the predictor list in the motion field; the fetch below picks from it by the parsed
    // index, so it must come second.
    pCu->buildAmvpCandidates(0, pCu->getZorderIdxInCtu(), list, refIdx, *field->getMvpCandidateList(),
                             m_pcPrediction);
    MotionVector predictor;
    TComPrediction::fetchAmvpPredictorByIndex(pCu, 0, list, predictor);
    const MotionVector mv(predictor.getHor() + mvd.getHor(), predictor.getVer() + mvd.getVer());
    field->fillMvRefPair(MvRefPair(mv, refIdx), pCu->getPartitionLayout(), 0, width, height);
    // The scaled difference replaces the parsed one, so running this twice on a CU with a nonzero
    // flag would scale it twice.
    field->setMvd(0, mvd);
  }
}

// Builds the motion from a combination of corner candidates: the corners are gathered, the coded
// index picks a combination, and its aligned corner motions are stored with the CU before being
// applied.
void TDecCu::xDeriveMergeComplexMotion(TComDataCU* pCu)
{
  const TComSlice* slice = pCu->getSlice();
  const uint32_t width = pCu->getWidth(0);
  const uint32_t height = pCu->getHeight(0);
  uint8_t cornerInterDir[NUM_COMPLEX_MERGE_CORNERS] = {};
  MvRefPair cornerMotion[2 * NUM_COMPLEX_MERGE_CORNERS];
  int cornerCount[2] = {};
  int distinct[NUM_COMPLEX_MERGE_TYPES][2] = {};
  int candidates[TComDataCU::MAX_COMPLEX_MERGE_CANDS] = {};
  int numCandidates = 0;
  pCu->buildComplexMergeCandidates(cornerInterDir, cornerMotion, cornerCount, distinct, candidates, numCandidates);
  const int index = pCu->getMergeComplexIndex(0);
  if (index >= numCandidates)
  {
    xSetStreamError("a merge-complex index past the merge-complex candidates");
    return;
  }
  // The record holds every corner motion and the candidate list; the chosen candidate's
  // aligned corner motions replace the first entries, as the encoder stores it.
  MergeComplexCandidateRecord record;
  std::copy(cornerMotion, cornerMotion + 2 * NUM_COMPLEX_MERGE_CORNERS, record.cornerMotion);
  std::copy(candidates, candidates + numCandidates, record.modelType);
  uint8_t interDir = 0;
  // Rewrites the record's corner motions in place and returns the lists the chosen corners have in
  // common; zero means there is none, so nothing could be predicted.
  pCu->deriveComplexMergeCandidate(candidates, index, cornerInterDir, interDir, distinct, record.cornerMotion);
  if (interDir == 0)
  {
    xSetStreamError("a merge-complex candidate whose corners share no reference list");
    return;
  }
  // The record must be in place before the candidate is applied, as that call is handed only the
  // direction and the index.
  pCu->fillPartRectRecord(record, pCu->getMergeComplexCandidates(), 0, width, height);
  pCu->fillPartRectByte(0, pCu->getICFlag(), 0, width, height);
  pCu->setMergeTypeSubParts(MRG_TYPE_REGULAR);
  pCu->applyComplexMergeCandidate(interDir, index);
  pCu->setInterDirSubParts(interDir, 0);
  for (int l = 0; l < 2; l++)
  {
    const RefPicList list = RefPicList(l);
    if (slice->getNumRefIdx(list) > 0 && (interDir & (1 << l)) != 0)
    {
      pCu->setMVPIdxSubParts(0, list, 0);
      pCu->setMVPNumSubParts(0, list, 0);
    }
  }
}

// Adds the parsed differences to the predicted control points of one list and spreads the
// resulting model over the CU's sub-blocks.
void TDecCu::xDeriveAffineAmvpMotion(TComDataCU* pCu, RefPicList list)
{
  const int w = int(pCu->getWidth(0));
  const int h = int(pCu->getHeight(0));
  CuMotionField* field = pCu->getCUMvField(list);
  const int refIdx = field->getRefIdx(0);
  if (refIdx < 0)
  {
    xSetStreamError("an affine AMVP CU without a reference index");
    return;
  }
  const int affineType = pCu->getAffineParamFlag(0);
  pCu->buildAffineAmvpCandidates(0, pCu->getZorderIdxInCtu(), list, refIdx,
                                 *field->getAffineMvpCandidateList(affineType), affineType != 0);
  MotionVector cp[3];
  TComPrediction::fetchAffineAmvpPredictorByIndex(pCu, 0, list, cp, affineType);
  // The differences sit at the top-left, top-right and bottom-left units of the CU.
  const uint32_t unit = pCu->getPic()->getMinCUWidth();
  const uint32_t unitsPerRow = pCu->getPic()->getNumPartInCtuWidth();
  const uint32_t originRaster = ZscanToRasterTable[pCu->getZorderIdxInCtu()];
  // Converts a sample offset in the CU to a partition index relative to the CU. With units of 4,
  // an aligned 16x16 CU has its top-right unit at index 5 and its bottom-left unit at index 10.
  auto partAt = [&](int dx, int dy) {
    return g_auiRasterToZscan[originRaster + uint32_t(dy) / unit * unitsPerRow + uint32_t(dx) / unit] -
           pCu->getZorderIdxInCtu();
  };
  const MotionVector mvd[3] = { field->getMvd(0), field->getMvd(partAt(w - int(unit), 0)),
                                field->getMvd(partAt(0, h - int(unit))) };
  auto add = [](MotionVector& a, const MotionVector& b) { a = MotionVector(a.getHor() + b.getHor(), a.getVer() + b.getVer()); };
  if (affineType != 0)
  {
    for (int k = 0; k < 3; k++)
    {
      add(cp[k], mvd[k]);
    }
  }
  else
  {
    // Four parameters: tall CUs carry the bottom-left point and derive the top-right
    // one, all others the reverse, as the writer and the parser decide.
    const bool tall = h / w >= 2;
    add(cp[0], mvd[0]);
    add(cp[tall ? 2 : 1], mvd[tall ? 2 : 1]);
    TComDataCU::completeFourParameterModel(cp, w, h);
  }
  pCu->deriveAffineSubblockMvs(0, cp, list, affineType != 0);
}

// Predicts the whole CU, adds the residual and stores all components in one pass, since inter CUs
// have no separate chroma tree. Buffer 1 holds the prediction and later the result, buffer 0 the
// residual and buffer 2 is lent to the overlapped prediction.
void TDecCu::xReconstructInter(TComDataCU* pCu)
{
  const uint32_t width = pCu->getWidth(0);
  const uint32_t height = pCu->getHeight(0);
  TComYuv* pred = xYuvFor(1, width, height);
  TComYuv* resi = xYuvFor(0, width, height);
  m_pcPrediction->predictInterPartition(pCu, pred, true);
  // Blends the finished prediction with predictions from neighbouring motion, so it belongs after
  // the regular prediction and before the residual is added.
  m_pcPrediction->applyOverlappedBlockMC(pCu, pred, xYuvFor(2, width, height), true, false);
  TComTU tu(pCu);
  const int numComponents = pCu->getChromaFormat() == CHROMA_400 ? 1 : 3;
  for (int c = 0; c < numComponents; c++)
  {
    m_pcTrQuant->invTransformInterTu(tu, ComponentID(c), resi, pred);
  }
  // Clipped to the picture's bounds with or without a coded residual, as the encoder
  // reconstructs: under adaptive clipping a prediction from a reference picture of wider
  // bounds may lie outside them (the residual is zero without coded block flags).
  pred->addAndClip(pred, resi, width, height);
  for (int c = 0; c < numComponents; c++)
  {
    pred->storeComponentToPicture(ComponentID(c), pCu->getPic()->getPicYuvRec(), int(pCu->getCtuRsAddr()),
                                  pCu->getZorderIdxInCtu());
  }
}
