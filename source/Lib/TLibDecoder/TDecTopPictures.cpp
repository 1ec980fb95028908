#include "TDecTop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComRom.h"

namespace
{
// The largest number of picture buffers a stream may need at the SPS's level: the
// level's maximum DPB size, larger for pictures well below the level's maximum picture
// size, never above 16. Without a known level below level 6, 16.
uint32_t maxDpbSizeForLevel(const TComSPS& sps)
{
  const uint32_t maxDpbPicBuf = 6;
  const uint32_t largest = 16;
  const Level::Name level = sps.getPTL()->getGeneralPTL()->getLevelIdc();
  const uint32_t maxLumaPs = getMaxLumaPictureSize(level);
  // Below level 6 only the named levels bound the buffer count.
  if (level < Level::LEVEL6 && maxLumaPs == getMaxLumaPictureSize(Level::NONE))
  {
    return largest;
  }
  const uint64_t picSize = uint64_t(sps.getPicWidthInLumaSamples()) * uint64_t(sps.getPicHeightInLumaSamples());
  uint32_t size = maxDpbPicBuf;
  if (picSize <= (maxLumaPs >> 2))
  {
    size = 4 * maxDpbPicBuf;
  }
  else if (picSize <= (maxLumaPs >> 1))
  {
    size = 2 * maxDpbPicBuf;
  }
  else if (picSize <= ((3 * uint64_t(maxLumaPs)) >> 2))
  {
    size = (4 * maxDpbPicBuf) / 3;
  }
  return std::min(size, largest);
}
}  // namespace

bool TDecTop::isInPictureList(const TComPic* pic) const
{
  for (const TComPic* listed : m_pictureList)
  {
    if (listed == pic)
    {
      return true;
    }
  }
  return false;
}

TComPic* TDecTop::getNewPictureBuffer(const TComSPS& sps, const TComPPS& pps, uint32_t temporalLayer)
{
  // After a flush of the whole list the current picture is gone; a new picture must not
  // be taken for it because it reuses the address.
  if (m_pictureList.empty())
  {
    m_pcPic = nullptr;
  }
  // The background picture is prepared through the stored SPS, whose pointer every picture
  // created afterwards copies.
  TComSPS* storedSps = m_parameterSets.getSPS(sps.getSPSId());
  if (storedSps != nullptr && storedSps->getUseBBR())
  {
    updateBackgroundPicture(*storedSps, pps);
  }
  const TComSPS& picSps = storedSps != nullptr ? *storedSps : sps;

  m_dpbSize = int32_t(picSps.getMaxDecPicBuffering(std::min(temporalLayer, picSps.getMaxTLayers() - 1)));
  TComPic* taken = nullptr;
  if (m_pictureList.size() < size_t(std::max(m_dpbSize, 0)))
  {
    taken = new TComPic;
    m_pictureList.push_back(taken);
  }
  else
  {
    // The current picture is never taken while it is still being decoded.
    const TComPic* busy = m_awaitingFirstSliceOfPicture ? nullptr : m_pcPic;
    for (TComPic* pic : m_pictureList)
    {
      if (pic == busy)
      {
        continue;
      }
      if (!pic->getReconMark() && !pic->getOutputMark())
      {
        pic->setOutputMark(false);
        taken = pic;
        break;
      }
      if (!pic->getSlice(0)->isReferenced() && !pic->getOutputMark())
      {
        pic->setOutputMark(false);
        pic->setReconMark(false);
        pic->getPicYuvRec()->setBorderExtension(false);
        taken = pic;
        break;
      }
    }
    if (taken == nullptr)
    {
      // A conforming stream never needs more buffers than its level allows.
      if (m_pictureList.size() >= std::max<size_t>(maxDpbSizeForLevel(picSps), size_t(std::max(m_dpbSize, 0))))
      {
        return nullptr;
      }
      m_dpbSize++;
      taken = new TComPic;
      m_pictureList.push_back(taken);
    }
  }
  // Not destroyed first: create keeps the sample planes of a taken picture of the same
  // geometry instead of freeing them and faulting in new memory for every picture.
  taken->create(picSps, pps, &m_barcUpsamplingNet, &m_barcDownscalingNet);
  return taken;
}

bool TDecTop::insertLostPicture(int lostPoc)
{
  std::printf("\ninserting lost poc : %d\n", lostPoc);
  // The parameter sets of the current slice: its references share its picture size.
  const TComPPS* pps = m_parameterSets.getPPS(m_slicePilot->getPPSId());
  const TComSPS* sps = pps != nullptr ? m_parameterSets.getSPS(pps->getSPSId()) : nullptr;
  if (sps == nullptr)
  {
    return false;
  }
  TComPic* pic = getNewPictureBuffer(*sps, *pps, 0);
  if (pic == nullptr)
  {
    return false;
  }
  pic->getSlice(0)->reset();

  const int pilotPoc = m_slicePilot->getPOC();
  int closestDistance = 1000000;
  for (const TComPic* candidate : m_pictureList)
  {
    const int poc = candidate->getSlice(0)->getPOC();
    const int distance = std::abs(poc - lostPoc);
    if (distance != 0 && distance < closestDistance && poc != pilotPoc && candidate != pic)
    {
      closestDistance = distance;
    }
  }
  for (const TComPic* candidate : m_pictureList)
  {
    const int poc = candidate->getSlice(0)->getPOC();
    if (candidate != pic && std::abs(poc - lostPoc) == closestDistance && poc != pilotPoc)
    {
      std::printf("copying picture %d to %d (%d)\n", poc, lostPoc, pilotPoc);
      const TComPicYuv* source = candidate->getPicYuvRec();
      TComPicYuv* target = pic->getPicYuvRec();
      if (source->getWidth(COMPONENT_Y) == target->getWidth(COMPONENT_Y) &&
          source->getHeight(COMPONENT_Y) == target->getHeight(COMPONENT_Y) &&
          source->getChromaFormat() == target->getChromaFormat())
      {
        source->copyTo(target, MAX_NUM_COMPONENT, true);
      }
      break;
    }
  }

  pic->setCurrSliceIdx(0);
  for (uint32_t ctu = 0; ctu < pic->getNumberOfCtusInFrame(); ctu++)
  {
    pic->getCtu(ctu)->startCtu(pic, ctu);
  }
  TComSlice* slice = pic->getSlice(0);
  slice->setReferenced(true);
  slice->setPOC(lostPoc);
  updateLastTid0Poc(*slice);
  pic->setReconMark(true);
  pic->setOutputMark(true);
  if (m_randomAccessPoc == RANDOM_ACCESS_POC_NONE)
  {
    m_randomAccessPoc = lostPoc;
  }
  return true;
}

TComPic* TDecTop::getPictureInProgress() const
{
  return !m_awaitingFirstSliceOfPicture && m_pcPic != nullptr && isInPictureList(m_pcPic) ? m_pcPic : nullptr;
}

void TDecTop::finishPicture(int& poc, TComPicList*& picList)
{
  const FatalErrorScope fatalErrorsThrow;
  if (m_pcPic == nullptr || !isInPictureList(m_pcPic))
  {
    return;
  }
  // CTUs no slice decoded (a slice lost or refused) hold no data the filters or later
  // pictures could use.
  const size_t missing = size_t(std::count(m_ctuDecoded.begin(), m_ctuDecoded.end(), false));
  if (missing != 0)
  {
    vexFatal("Error: the picture with POC %d is damaged: %zu of its %zu CTUs were not decoded", m_pcPic->getPOC(),
             missing, m_ctuDecoded.size());
  }
  m_gop->runPictureLoopFilters(m_pcPic);
  TComSlice::sortPicListByPOC(m_pictureList);
  poc = m_pcPic->getSlice(m_pcPic->getNumAllocatedSlice() - 1)->getPOC();
  picList = &m_pictureList;
  m_cuDecoder.destroy();
  m_awaitingFirstSliceOfPicture = true;
}

void TDecTop::clearOutputMarks(TComPicList* picList)
{
  if (picList == nullptr || !m_applyNoOutputOfPriorPics)
  {
    return;
  }
  for (TComPic* pic : *picList)
  {
    if (pic->getPOC() != m_noOutputOfPriorPicsPoc)
    {
      pic->setOutputMark(false);
    }
  }
}

void TDecTop::deletePictureBuffers()
{
  for (TComPic* pic : m_pictureList)
  {
    pic->destroy();
    delete pic;
  }
  m_pictureList.clear();
  m_pcPic = nullptr;
  if (m_backgroundPic != nullptr)
  {
    m_backgroundPic->destroy();
    delete m_backgroundPic;
    m_backgroundPic = nullptr;
  }
  destroyPictureFilters();
  m_prediction.releaseWorkBuffers();
  if (m_globalTablesBuilt)
  {
    destroyGlobalTables();
    m_globalTablesBuilt = false;
  }
}
