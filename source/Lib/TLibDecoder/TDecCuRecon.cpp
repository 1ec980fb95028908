// TDecCu: the second walk of a CTU's coding trees, from the data the parse stored.
// PCM CUs are reconstructed here and lossless CUs keep their samples for the in-loop
// filters; prediction-coded CUs are not reconstructed yet and stop the slice with a
// message, so that no picture is passed off as decoded.

#include "TDecCu.h"

#include <algorithm>
#include <cassert>

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"

void TDecCu::reconstructCtuSamples(TComDataCU* pCtu)
{
  TComSlice* slice = pCtu->getSlice();
  TComPic* pic = pCtu->getPic();
  const uint32_t ctuSize = slice->getSPS()->getCTUSize();
  auto startTree = [&](ChannelType chType) {
    slice->setTextType(chType);
    pic->setCodedMapRect(0, 0, 0, ctuSize / 4, ctuSize / 4);
    pic->resetCodedAreaInCTU();
  };
  startTree(CHANNEL_TYPE_LUMA);
  if (pCtu->isReducedResolution(CHANNEL_TYPE_LUMA))
  {
    xDecompressCuTree(pCtu, 0, 1, ctuSize / 2, ctuSize / 2);
  }
  else
  {
    xDecompressCuTree(pCtu, 0, 0, ctuSize, ctuSize);
  }
  if (slice->isIntra())
  {
    startTree(CHANNEL_TYPE_CHROMA);
    xDecompressCuTree(pCtu, 0, 0, ctuSize, ctuSize);
  }
  slice->setTextType(CHANNEL_TYPE_LUMA);
}

void TDecCu::xDecompressCuTree(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiWidth,
                               uint32_t uiHeight)
{
  const TComSlice* slice = pCtu->getSlice();
  const TComSPS* sps = slice->getSPS();
  TComPic* pic = pCtu->getPic();
  const uint32_t ctuSize = sps->getCTUSize();
  const uint32_t picWidth = uint32_t(sps->getPicWidthInLumaSamples());
  const uint32_t picHeight = uint32_t(sps->getPicHeightInLumaSamples());
  const bool chromaTree = slice->getTextType() == CHANNEL_TYPE_CHROMA;
  const uint32_t maxBTSize = chromaTree ? 64 : slice->getMaxBTSize();
  uint32_t minBTDepth = 0;
  while ((maxBTSize << minBTDepth) < ctuSize)
  {
    minBTDepth++;
  }

  uint32_t x = 0;
  uint32_t y = 0;
  xPartOrigin(pCtu, uiAbsPartIdx, x, y);
  uint32_t right = 0;
  uint32_t bottom = 0;
  xFullResolutionEnd(pCtu, x, y, uiWidth, uiHeight, right, bottom);
  const bool insideH = right <= picWidth;
  const bool insideV = bottom <= picHeight;
  const bool singleEdge = insideH != insideV;

  if (uiWidth == uiHeight && uiWidth == (ctuSize >> uiDepth))
  {
    const bool singleEdgeBinary = singleEdge && uiDepth >= minBTDepth;
    const bool mustSplit = !(insideH && insideV) && !singleEdgeBinary;
    if ((pCtu->getDepth(uiAbsPartIdx) > uiDepth && !singleEdgeBinary) || mustSplit)
    {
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
          pic->addCodedAreaInCTU(int(uiWidth * uiHeight / 4));
        }
      }
      return;
    }
  }

  const uint32_t btDepth = pCtu->getBTDepth(uiAbsPartIdx, uiWidth, uiHeight);
  const uint32_t mode = pCtu->getBTSplitModeAt(uiAbsPartIdx, btDepth);
  struct Part
  {
    uint32_t dx, dy, w, h;
  };
  Part parts[3];
  uint32_t numParts = 0;
  if (mode == SPLIT_CODE_HOR_BT)
  {
    parts[0] = { 0, 0, uiWidth, uiHeight / 2 };
    parts[1] = { 0, uiHeight / 2, uiWidth, uiHeight / 2 };
    numParts = 2;
  }
  else if (mode == SPLIT_CODE_VER_BT)
  {
    parts[0] = { 0, 0, uiWidth / 2, uiHeight };
    parts[1] = { uiWidth / 2, 0, uiWidth / 2, uiHeight };
    numParts = 2;
  }
  else if ((mode & ~SPLIT_CODE_QUARTER_BIT) == SPLIT_CODE_HOR_TT)
  {
    parts[0] = { 0, 0, uiWidth, uiHeight / 4 };
    parts[1] = { 0, uiHeight / 4, uiWidth, uiHeight / 2 };
    parts[2] = { 0, 3 * uiHeight / 4, uiWidth, uiHeight / 4 };
    numParts = 3;
  }
  else if ((mode & ~SPLIT_CODE_QUARTER_BIT) == SPLIT_CODE_VER_TT)
  {
    parts[0] = { 0, 0, uiWidth / 4, uiHeight };
    parts[1] = { uiWidth / 4, 0, uiWidth / 2, uiHeight };
    parts[2] = { 3 * uiWidth / 4, 0, uiWidth / 4, uiHeight };
    numParts = 3;
  }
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

void TDecCu::xReconstructCu(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiWidth,
                            uint32_t uiHeight)
{
  TComPic* pic = pCtu->getPic();
  pCtu->setPackedPairSubParts(uiAbsPartIdx);
  xYuvFor(0, uiWidth, uiHeight)->clear();
  TComDataCU* view = xBindView(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
  (void)uiDepth;
  if (view->isIntra(0) && view->getPCMFlag(0))
  {
    xDecodePcmTexture(view);
  }
  else
  {
    xSetStreamError("CUs coded with prediction cannot be reconstructed yet");
  }
  if (pCtu->getSlice()->getPPS()->getTransquantBypassEnabledFlag() && view->getCUTransquantBypass(0) &&
      !view->getPCMFlag(0))
  {
    xSaveLosslessSamples(view);
  }
  view->destroy();
  uint32_t x = 0;
  uint32_t y = 0;
  xPartOrigin(pCtu, uiAbsPartIdx, x, y);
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
  width = uint32_t(cu->getWidth(0)) >> getComponentScaleX(comp, cu->getChromaFormat());
  height = uint32_t(cu->getHeight(0)) >> getComponentScaleY(comp, cu->getChromaFormat());
}
}  // namespace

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
  }
}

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
