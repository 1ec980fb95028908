#pragma once
// A small encoder top for tests: 64x64 4:2:0 8-bit pictures in one 64x64 CTU, a GOP of
// gopSize P entries each referring to the previous picture.

#include "TLibEncoder/TEncTop.h"

namespace enctoptest
{
inline void configureSmallEncoder(TEncCfg& cfg, int gopSize)
{
  cfg.setSourceWidth(64);
  cfg.setSourceHeight(64);
  cfg.setChromaFormatIdc(CHROMA_420);
  cfg.setBitDepth(CHANNEL_TYPE_LUMA, 8);
  cfg.setBitDepth(CHANNEL_TYPE_CHROMA, 8);
  cfg.setMaxCUWidth(64);
  cfg.setMaxCUHeight(64);
  cfg.setMaxTotalCUDepth(4);
  cfg.setMinQTLumaISlice(8);
  cfg.setMinQTChromaISlice(4);
  cfg.setMinQTNonISlice(8);
  cfg.setMaxBTDepth(3);
  cfg.setMaxBTDepthISliceL(3);
  cfg.setMaxBTDepthISliceC(3);
  cfg.setQuadtreeTULog2MaxSize(6);
  cfg.setQuadtreeTULog2MinSize(2);
  cfg.setQuadtreeTUMaxDepthInter(1);
  cfg.setQuadtreeTUMaxDepthIntra(1);
  cfg.setFrameRate(30);
  cfg.setTemporalSubsampleRatio(1);
  cfg.setFramesToBeEncoded(17);
  cfg.setQP(32);
  cfg.setIntraPeriod(-1);
  cfg.setGOPSize(gopSize);
  cfg.setMaxTempLayer(1);
  // One temporal layer, nested, as the application sets up the VPS.
  TComVPS vps;
  vps.setMaxTLayers(1);
  vps.setTemporalNestingFlag(true);
  vps.setMaxLayers(1);
  cfg.setVPS(&vps);
  for (int t = 0; t < MAX_TLAYER; t++)
  {
    cfg.setMaxDecPicBuffering(2, t);
  }
  for (int i = 0; i < gopSize; i++)
  {
    GOPEntry& entry = cfg.getGOPEntry(i);
    entry.m_POC = i + 1;
    entry.m_sliceType = 'P';
    entry.m_numRefPicsActive = 1;
    entry.m_numRefPics = 1;
    entry.m_referencePics[0] = -1;
    entry.m_usedByCurrPic[0] = 1;
  }
}
}  // namespace enctoptest
