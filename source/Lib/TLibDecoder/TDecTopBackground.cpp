#include "TDecTop.h"

#include <cstdio>
#include <cstring>

#include "TLibCommon/TComDataCU.h"

namespace
{
// Side of a refresh block in luma samples; also the CTU size that the tool requires.
const int BACKGROUND_BLOCK_SIZE = 128;

TComPic* findPictureByPoc(TComPicList& pictures, int poc)
{
  for (TComPic* pic : pictures)
  {
    if (pic->getPOC() == poc)
    {
      return pic;
    }
  }
  return nullptr;
}

void copyPlaneBlock(const TComPicYuv& src, TComPicYuv& dst, ComponentID comp, int x, int y, int width, int height)
{
  const int stride = src.getStride(comp);
  const Pel* from = src.getPlaneOrigin(comp) + y * stride + x;
  Pel* to = dst.getPlaneOrigin(comp) + y * dst.getStride(comp) + x;
  for (int row = 0; row < height; row++)
  {
    std::memcpy(to + row * dst.getStride(comp), from + row * stride, sizeof(Pel) * size_t(width));
  }
}
}  // namespace

void TDecTop::updateBackgroundPicture(TComSPS& sps, const TComPPS& pps)
{
  if (m_slicePilot->isIntra())
  {
    return;
  }
  const int poc = m_slicePilot->getPOC();
  if (poc == 1)
  {
    createBackgroundPicture(sps, pps);
  }
  else if (m_backgroundPic != nullptr)
  {
    refreshBackgroundPicture(poc);
  }
}

void TDecTop::createBackgroundPicture(TComSPS& sps, const TComPPS& pps)
{
  if (m_backgroundPic == nullptr)
  {
    m_backgroundPic = new TComPic;
  }
  m_backgroundPic->destroy();
  m_backgroundPic->create(sps, pps, nullptr, nullptr);
  m_backgroundPic->getPicYuvRec()->clearPlanes();
  sps.setPicBg(m_backgroundPic);
  // Allocated in every case, so that update marks always have a place.
  m_backgroundPic->createSpliceIdx();

  TComPic* first = findPictureByPoc(m_pictureList, 0);
  if (first == nullptr)
  {
    std::printf("Warning: no picture with POC 0 to start the background picture from\n");
    return;
  }
  TComPicYuv* firstRec = first->getPicYuvRec();
  firstRec->padBorders();
  firstRec->setBorderExtension(true);
  firstRec->copyTo(m_backgroundPic->getPicYuvRec(), MAX_NUM_COMPONENT, true);

  for (uint32_t ctu = 0; ctu < m_backgroundPic->getNumberOfCtusInFrame(); ctu++)
  {
    TComDataCU* record = m_backgroundPic->getCtu(ctu);
    record->startCtu(m_backgroundPic, ctu);
    record->getCUMvField(REF_PIC_LIST_0)->resetAll();
    record->getCUMvField(REF_PIC_LIST_1)->resetAll();
    std::memset(record->getPredictionMode(), MODE_INTRA, record->getTotalNumPart());
  }
}

void TDecTop::refreshBackgroundPicture(int poc)
{
  const TComPic* previous = findPictureByPoc(m_pictureList, poc - 1);
  if (previous == nullptr)
  {
    std::printf("Warning: the picture with POC %d is missing; the background picture is not refreshed\n", poc - 1);
    return;
  }
  const TComPicYuv& src = *previous->getPicYuvRec();
  TComPicYuv& dst = *m_backgroundPic->getPicYuvRec();
  if (src.getWidth(COMPONENT_Y) != dst.getWidth(COMPONENT_Y) || src.getHeight(COMPONENT_Y) != dst.getHeight(COMPONENT_Y) ||
      src.getChromaFormat() != dst.getChromaFormat())
  {
    std::printf("Warning: the picture with POC %d differs in size from the background picture; it is not refreshed\n",
                poc - 1);
    return;
  }
  const int width = dst.getWidth(COMPONENT_Y);
  const int height = dst.getHeight(COMPONENT_Y);
  const uint32_t blocksPerRow = m_backgroundPic->getFrameWidthInCtus();
  for (int y = 0; y < height; y += BACKGROUND_BLOCK_SIZE)
  {
    for (int x = 0; x < width; x += BACKGROUND_BLOCK_SIZE)
    {
      const uint32_t blockAddr = uint32_t(x / BACKGROUND_BLOCK_SIZE) + uint32_t(y / BACKGROUND_BLOCK_SIZE) * blocksPerRow;
      if (m_backgroundPic->getSpliceIdx(blockAddr) != poc - 1)
      {
        continue;
      }
      const int w = std::min(BACKGROUND_BLOCK_SIZE, width - x);
      const int h = std::min(BACKGROUND_BLOCK_SIZE, height - y);
      copyPlaneBlock(src, dst, COMPONENT_Y, x, y, w, h);
      if (dst.getChromaFormat() == CHROMA_420)
      {
        copyPlaneBlock(src, dst, COMPONENT_Cb, x / 2, y / 2, w / 2, h / 2);
        copyPlaneBlock(src, dst, COMPONENT_Cr, x / 2, y / 2, w / 2, h / 2);
      }
    }
  }
  dst.setBorderExtension(false);
  dst.padBorders();
  dst.setBorderExtension(true);
}
