// TComSampleAdaptiveOffset: after SAO, the samples of PCM CUs whose loop filtering is
// disabled and of lossless CUs are put back from the CU's unfiltered sample store.
//
// Every leaf CU of each component's own tree is judged by its own flags and restored
// over its own rectangle: in I slices luma from the luma tree and chroma from the chroma
// tree, elsewhere all components from the one tree. The store of a tree holds its CUs in
// coding order, each packed at its own width, so a CU's samples start at the luma area
// of the CUs before it in that tree (scaled down for chroma).

#include "TComSampleAdaptiveOffset.h"

#include "TComCodingTreeWalk.h"

void TComSampleAdaptiveOffset::restoreUnfilteredSamples(TComPic* pic)
{
  const TComSlice* first = pic->getSlice(0);
  const TComSPS& sps = *first->getSPS();
  const bool pcmNoFilter = sps.getUsePCM() && sps.getPCMFilterDisableFlag();
  if (!pcmNoFilter && !first->getPPS()->getTransquantBypassEnabledFlag())
  {
    return;
  }
  const ComponentID lastComp = ComponentID(numValidComponents() - 1);
  for (uint32_t addr = 0; addr < pic->getNumberOfCtusInFrame(); addr++)
  {
    TComDataCU* ctu = pic->getCtu(addr);
    TComSlice* slice = ctu->getSlice();
    if (slice == nullptr)
    {
      continue;
    }
    slice->setTextType(CHANNEL_TYPE_LUMA);
    if (slice->isIntra())
    {
      restoreCuTree(ctu, COMPONENT_Y, COMPONENT_Y, pcmNoFilter);
      if (lastComp != COMPONENT_Y)
      {
        slice->setTextType(CHANNEL_TYPE_CHROMA);
        restoreCuTree(ctu, COMPONENT_Cb, lastComp, pcmNoFilter);
      }
    }
    else
    {
      restoreCuTree(ctu, COMPONENT_Y, lastComp, pcmNoFilter);
    }
  }
}

void TComSampleAdaptiveOffset::restoreCuTree(TComDataCU* ctu, ComponentID firstComp, ComponentID lastComp,
                                             bool pcmNoFilter)
{
  const ChannelType ch = ctu->getSlice()->getTextType();
  if (ctu->isReducedResolution(ch))
  {
    // A reduced-resolution tree stores half-size samples, which the up-sampling has
    // already turned into the picture's samples: nothing to put back.
    return;
  }
  const TComSPS& sps = *ctu->getSlice()->getSPS();
  const uint32_t ctuSize = uint32_t(m_ctuSize);
  uint32_t storeOffset = 0;
  walkCodingTreeLeaves(ctu, 0, 0, ctuSize, ctuSize, [&](uint32_t zIdx, uint32_t width, uint32_t height) {
    const bool pcm = ctu->getPCMFlag(zIdx) != 0;
    const bool lossless = ctu->isLossless(zIdx);
    if ((pcm && pcmNoFilter) || lossless)
    {
      for (int c = firstComp; c <= lastComp; c++)
      {
        const ComponentID compID = ComponentID(c);
        const ChannelType compCh = toChannelType(compID);
        const int shift = lossless && !pcm ? 0 : sps.getBitDepth(compCh) - sps.getPCMBitDepth(compCh);
        restoreCuSamples(ctu, zIdx, width, height, storeOffset, compID, shift);
      }
    }
    storeOffset += width * height;
  });
}

void TComSampleAdaptiveOffset::restoreCuSamples(TComDataCU* ctu, uint32_t zIdx, uint32_t width, uint32_t height,
                                                uint32_t storeOffset, ComponentID compID, int shift)
{
  const int sx = getComponentScaleX(compID, m_chromaFormat);
  const int sy = getComponentScaleY(compID, m_chromaFormat);
  const int w = int(width) >> sx;
  const int h = int(height) >> sy;
  const Pel* store = ctu->getPCMSample(compID) + (storeOffset >> (sx + sy));
  TComPicYuv* rec = ctu->getPic()->getPicYuvRec();
  Pel* dst = rec->getSampleAddr(compID, int(ctu->getCtuRsAddr()), int(zIdx));
  const int stride = rec->getStride(compID);
  for (int y = 0; y < h; y++, dst += stride, store += w)
  {
    for (int x = 0; x < w; x++)
    {
      dst[x] = Pel(store[x] << shift);
    }
  }
}
