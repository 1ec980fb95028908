#include "TComPic.h"

#include "TComSlice.h"

TComPic::TComPic()
  : m_uiTLayer(0)
  , m_bUsedByCurr(false)
  , m_bIsLongTerm(false)
  , m_upsamplingNet(nullptr)
  , m_downscalingNet(nullptr)
  , m_bReconMark(false)
  , m_bCheckLTMSB(false)
  , m_isField(false)
  , m_isTopField(false)
  , m_uiCurrSliceIdx(0)
  , m_sps(nullptr)
  , m_pps(nullptr)
{
  for (TComPicYuv*& buffer : m_apcPicYuv)
  {
    buffer = nullptr;
  }
}

TComPic::~TComPic()
{
  clearSeiMessageList(m_SEIs);
  deleteAllSlices();
}

void TComPic::create(const TComSPS& sps, const TComPPS& pps, TComConvNet* upsamplingNet, TComConvNet* downscalingNet)
{
  m_upsamplingNet = upsamplingNet;
  m_downscalingNet = downscalingNet;
  m_sps = &sps;
  m_pps = &pps;

  deleteAllSlices();
  addNewSlice();

  const uint32_t ctuSize = sps.getCTUSize();
  for (TComPicYuv*& buffer : m_apcPicYuv)
  {
    if (buffer != nullptr)
    {
      buffer->destroy();
    }
    else
    {
      buffer = new TComPicYuv;
    }
    buffer->create(sps.getPicWidthInLumaSamples(), sps.getPicHeightInLumaSamples(), sps.getChromaFormatIdc(), ctuSize,
                   ctuSize, sps.getMaxTotalCUDepth(), true);
  }

  clearSeiMessageList(m_SEIs);
  m_bUsedByCurr = false;
}

void TComPic::destroy()
{
  deleteAllSlices();
  for (TComPicYuv*& buffer : m_apcPicYuv)
  {
    if (buffer != nullptr)
    {
      buffer->destroy();
      delete buffer;
      buffer = nullptr;
    }
  }
  clearSeiMessageList(m_SEIs);
}

TComSlice* TComPic::addNewSlice()
{
  TComSlice* slice = new TComSlice;
  if (!m_apSlices.empty())
  {
    slice->copyFrom(m_apSlices.back());
    slice->reset();
  }
  slice->setSPS(m_sps);
  slice->setPPS(m_pps);
  if (m_pps != nullptr)
  {
    slice->setPPSId(m_pps->getPPSId());
  }
  slice->setPic(this);
  m_apSlices.push_back(slice);
  return slice;
}

void TComPic::deleteAllSlices()
{
  for (TComSlice* slice : m_apSlices)
  {
    delete slice;
  }
  m_apSlices.clear();
}

int TComPic::getPOC() const
{
  return getSlice()->getPOC();
}
