/*
 * Keeps a background reference picture in step with decoding. The slice pilot's type and POC
 * select the step: the non-intra slice with POC 1 creates the picture from the one with POC 0, and
 * later non-intra pictures refresh it from the picture one POC earlier, looked up in the picture
 * list. A missing source only prints a warning, so decoding goes on.
 */
#include "TDecTop.h"

#include <cstdio>
#include <cstring>

#include "TLibCommon/TComDataCU.h"

namespace
{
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
}  // namespace

// Needs the new picture's parsed header in the slice pilot. POC 5, for example, refreshes from POC
// 4.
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
  // Set before the search below, which may return early, so the SPS then still points at the
  // cleared picture.
  sps.setPicBg(m_backgroundPic);
  // Allocated in every case, so that update marks always have a place.
  m_backgroundPic->createSpliceIdx();

  TComPic* first = findPictureByPoc(m_pictureList, 0);
  if (first == nullptr)
  {
    std::printf("Warning: no picture with POC 0 to start the background picture from\n");
    return;
  }
  m_backgroundPic->startBackgroundFrom(*first);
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
  m_backgroundPic->refreshBackgroundBlocks(*previous, poc - 1);
}
