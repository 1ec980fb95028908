#pragma once
// Planar picture of 16-bit samples with margins around each plane, so that motion
// compensation may read outside the picture without bounds checks. Offset tables turn
// a CTU raster address and a partition index into a sample address with two table
// reads and two additions.

#include "CommonDef.h"
#include "TComRom.h"

class TComPicYuv
{
public:
  TComPicYuv();
  virtual ~TComPicYuv();

  // Margins are max CU size + 16 with useMargin, 16 otherwise. Pictures without CTU
  // addressing pass the picture size as max CU size and depth 0.
  void create(int picWidth, int picHeight, ChromaFormat chromaFormat, uint32_t maxCUWidth, uint32_t maxCUHeight,
              uint32_t maxCUDepth, bool useMargin);
  // Frees planes and tables; safe to call twice. The destructor releases nothing.
  void destroy();
  // Whether create with these arguments would make the planes and tables it holds now, so
  // that a picture buffer can be taken again without freeing and touching new memory.
  bool hasGeometry(int picWidth, int picHeight, ChromaFormat chromaFormat, uint32_t maxCUWidth, uint32_t maxCUHeight,
                   uint32_t maxCUDepth, bool useMargin) const;

  void clearPlanes();
  // Copies one component, or all valid ones with MAX_NUM_COMPONENT. With margins the
  // whole plane buffers are copied, otherwise only the visible samples.
  void copyTo(TComPicYuv* pcPicYuvDst, int component, bool withMargins) const;
  // Replicates the outermost samples into the margins; margin > 0 overrides the
  // margin width (unscaled, for every component and direction). Does nothing when the
  // borders are already extended.
  void padBorders(int margin = 0);
  void fillLumaMarginWithMidValue(int bitDepth);

  int getWidth(ComponentID c) const { return m_iPicWidth >> getComponentScaleX(c); }
  int getHeight(ComponentID c) const { return m_iPicHeight >> getComponentScaleY(c); }
  ChromaFormat getChromaFormat() const { return m_chromaFormatIDC; }
  int getNumberValidComponents() const { return ::getNumberValidComponents(m_chromaFormatIDC); }
  int getComponentScaleX(ComponentID c) const { return ::getComponentScaleX(c, m_chromaFormatIDC); }
  int getComponentScaleY(ComponentID c) const { return ::getComponentScaleY(c, m_chromaFormatIDC); }

  // Stride in samples, not bytes.
  int getStride(ComponentID c) const { return (m_iPicWidth + 2 * m_iMarginX) >> getComponentScaleX(c); }
  int getPlaneHeightWithMargin(ComponentID c) const { return (m_iPicHeight + 2 * m_iMarginY) >> getComponentScaleY(c); }
  int getHorizontalMargin(ComponentID c) const { return m_iMarginX >> getComponentScaleX(c); }
  int getVerticalMargin(ComponentID c) const { return m_iMarginY >> getComponentScaleY(c); }
  bool isBorderExtended() const { return m_bIsBorderExtended; }
  void setBorderExtension(bool extended) { m_bIsBorderExtended = extended; }

  Pel* getPlaneBuffer(ComponentID c) { return m_apiPicBuf[c]; }
  const Pel* getPlaneBuffer(ComponentID c) const { return m_apiPicBuf[c]; }
  Pel* getPlaneOrigin(ComponentID c) { return m_piPicOrg[c]; }
  const Pel* getPlaneOrigin(ComponentID c) const { return m_piPicOrg[c]; }

  // Address of the top-left sample of a partition (z-order index) of a CTU.
  Pel* getSampleAddr(ComponentID c, int ctuRsAddr, int absZorderIdx)
  {
    const ChannelType ch = toChannelType(c);
    return m_piPicOrg[c] + m_ctuOffsetInBuffer[ch][ctuRsAddr] +
           m_subCuOffsetInBuffer[ch][ZscanToRasterTable[absZorderIdx]];
  }
  const Pel* getSampleAddr(ComponentID c, int ctuRsAddr, int absZorderIdx) const
  {
    return const_cast<TComPicYuv*>(this)->getSampleAddr(c, ctuRsAddr, absZorderIdx);
  }
  Pel* getSampleAddr(ComponentID c, int ctuRsAddr) { return m_piPicOrg[c] + m_ctuOffsetInBuffer[toChannelType(c)][ctuRsAddr]; }
  // The same address for a picture held at half resolution in the top-left quarter.
  Pel* getHalfResSampleAddr(ComponentID c, int ctuRsAddr, int absZorderIdx);

private:
  Pel* m_apiPicBuf[MAX_NUM_COMPONENT];
  Pel* m_piPicOrg[MAX_NUM_COMPONENT];

  int m_iPicWidth;
  int m_iPicHeight;
  ChromaFormat m_chromaFormatIDC;

  int* m_ctuOffsetInBuffer[MAX_NUM_CHANNEL_TYPE];
  int* m_subCuOffsetInBuffer[MAX_NUM_CHANNEL_TYPE];
  int* m_halfResCtuOffsetInBuffer[MAX_NUM_CHANNEL_TYPE];
  int* m_halfResSubCuOffsetInBuffer[MAX_NUM_CHANNEL_TYPE];

  int m_iMarginX;
  int m_iMarginY;
  bool m_bIsBorderExtended;
  // The CTU addressing the offset tables were built for.
  uint32_t m_maxCUWidth = 0;
  uint32_t m_maxCUHeight = 0;
  uint32_t m_maxCUDepth = 0;
};
