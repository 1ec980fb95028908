#pragma once
// Block-sized planar work buffer: predictions, residuals, reconstructions and original
// blocks of a CU. Planes are packed (the stride of a plane is its width, in samples)
// and 32-byte aligned. Buffers are usually created with the CTU size and reused for
// every CU; partition indices are z-order indices of 4x4 luma units relative to the
// buffer's top-left corner, turned into sample positions by the global unit maps
// (TComRom), so those maps must be built for the CTU size in use.
//
// Block sizes given in luma samples are scaled per component by the chroma format.
// Operations over all components loop over the valid ones only (luma alone in 4:0:0).
// Every clipping operation clips to its component's g_ClipParam pair.

#include "CommonDef.h"
#include "TComRom.h"

class TComPicYuv;

class TComYuv
{
public:
  TComYuv();
  // Releases nothing: owners call destroy first.
  virtual ~TComYuv();

  // All three planes are allocated whatever the chroma format; in 4:0:0 the chroma
  // planes get (width / 2) x height samples and stay unused.
  void create(uint32_t width, uint32_t height, ChromaFormat chromaFormat);
  void destroy();
  void clear();

  uint32_t getWidth(ComponentID c) const { return m_iWidth >> getComponentScaleX(c); }
  uint32_t getHeight(ComponentID c) const { return m_iHeight >> getComponentScaleY(c); }
  ChromaFormat getChromaFormat() const { return m_chromaFormatIDC; }
  int getNumberValidComponents() const { return ::getNumberValidComponents(m_chromaFormatIDC); }
  int getComponentScaleX(ComponentID c) const { return ::getComponentScaleX(c, m_chromaFormatIDC); }
  int getComponentScaleY(ComponentID c) const { return ::getComponentScaleY(c, m_chromaFormatIDC); }

  Pel* getPlane(ComponentID c) { return m_apiBuf[c]; }
  const Pel* getPlane(ComponentID c) const { return m_apiBuf[c]; }
  // Top-left sample of a partition (z-order index); asserts that it lies in the plane.
  Pel* getPartSampleAddr(ComponentID c, uint32_t partIdx)
  {
    const uint32_t raster = ZscanToRasterTable[partIdx];
    const uint32_t blkX = RasterToPelTables[0][raster] >> getComponentScaleX(c);
    const uint32_t blkY = RasterToPelTables[1][raster] >> getComponentScaleY(c);
    assert((blkX<getWidth(c) && blkY<getHeight(c)));
    return m_apiBuf[c] + blkX + blkY * getWidth(c);
  }
  const Pel* getPartSampleAddr(ComponentID c, uint32_t partIdx) const
  {
    return const_cast<TComYuv*>(this)->getPartSampleAddr(c, partIdx);
  }
  // Block partIdx, in raster order, of the plane split into equal square blocks of
  // blockWidth samples (a power-of-two plane width is assumed).
  Pel* getSplitPartSampleAddr(ComponentID c, uint32_t partIdx, uint32_t blockWidth);
  const Pel* getSplitPartSampleAddr(ComponentID c, uint32_t partIdx, uint32_t blockWidth) const;
  Pel* getSampleAddrXY(ComponentID c, int x, int y) { return m_apiBuf[c] + y * int(getWidth(c)) + x; }
  const Pel* getSampleAddrXY(ComponentID c, int x, int y) const { return m_apiBuf[c] + y * int(getWidth(c)) + x; }

  // Copies block partIdx of the buffer split at depth partDepth into the picture at the
  // CU with z-order index zorderIdx of CTU ctuRsAddr. With halfRes the CTU is placed by
  // the half-resolution CTU offsets; the offset inside the CTU stays full-resolution.
  void storeToPicture(TComPicYuv* pic, int ctuRsAddr, uint32_t zorderIdx, uint32_t partDepth = 0,
                      uint32_t partIdx = 0, bool halfRes = false) const;
  void storeComponentToPicture(ComponentID c, TComPicYuv* pic, int ctuRsAddr, uint32_t zorderIdx,
                               uint32_t partDepth = 0, uint32_t partIdx = 0, bool halfRes = false) const;
  // Fills the whole buffer from the picture at the same address rule.
  void loadFromPicture(TComPicYuv* pic, int ctuRsAddr, uint32_t zorderIdx, bool halfRes = false);
  void loadComponentFromPicture(ComponentID c, TComPicYuv* pic, int ctuRsAddr, uint32_t zorderIdx,
                                bool halfRes = false);

  // The whole buffer into the start of dst, clipped.
  void copyClippedTo(TComYuv* dst) const;
  void copyComponentClippedTo(ComponentID c, TComYuv* dst) const;
  // The block at partIdx into the same partition of dst, clipped.
  void copyPartClippedTo(TComYuv* dst, uint32_t partIdx, uint32_t width, uint32_t height) const;
  void copyPartClippedComponentTo(ComponentID c, TComYuv* dst, uint32_t partIdx, uint32_t width,
                                  uint32_t height) const;
  // The whole buffer into dst at partIdx.
  void copyIntoPart(TComYuv* dst, uint32_t partIdx) const;
  void copyComponentIntoPart(ComponentID c, TComYuv* dst, uint32_t partIdx) const;
  // The block at partIdx into the same partition of dst; nothing when both are the same.
  void copyPartBlockTo(TComYuv* dst, uint32_t partIdx, uint32_t width, uint32_t height) const;
  void copyComponentPartBlockTo(ComponentID c, TComYuv* dst, uint32_t partIdx, uint32_t width,
                                uint32_t height) const;
  // A rectangle of the component (its own samples) into the same place of dst; nothing
  // when both are the same.
  void copyComponentRectTo(ComponentID c, TComYuv* dst, const TComRectangle& rect) const;
  // The luma block at partIdx into dst's luma plane at (1, 1).
  void copyLumaPartIntoBordered(TComYuv* dst, uint32_t partIdx, uint32_t width, uint32_t height) const;
  // The luma window at (x, y) of this buffer into dst's luma plane at partIdx.
  void copyLumaWindowToPart(TComYuv* dst, uint32_t partIdx, int x, int y, uint32_t width, uint32_t height) const;

  // From the plane starts: this = clip(a + b), this = a - b. Luma width and height even.
  void addAndClip(const TComYuv* a, const TComYuv* b, uint32_t width, uint32_t height);
  void computeResidual(const TComYuv* a, const TComYuv* b, uint32_t width, uint32_t height);
  // Sum of |other - this| over the whole luma plane of other's size; the luma widths must match.
  int sumAbsDiffLuma(const TComYuv* other) const;

  // Bi-prediction average of two intermediate-precision predictions into the block at
  // partIdx: (p0 + p1 + (1 << S) + 16384) >> (S + 1), S = max(2, 14 - bit depth),
  // clipped; bitDepths per channel type. Odd component widths end the program.
  void averageTwoPredictions(const TComYuv* p0, const TComYuv* p1, uint32_t partIdx, uint32_t width,
                             uint32_t height, const int bitDepths[MAX_NUM_CHANNEL_TYPE], bool skipLuma);
  // Luma only: (p0 + p1 + 1) >> 1 over the block at partIdx. An odd width ends the program.
  void averageLuma(const TComYuv* p0, const TComYuv* p1, uint32_t partIdx, uint32_t width, uint32_t height);
  // this = 2 * this - other over the block at partIdx: clipped when clip is set, else
  // its low 16 bits.
  void doubleAndSubtract(const TComYuv* other, uint32_t partIdx, uint32_t width, uint32_t height, bool clip);

private:
  Pel* m_apiBuf[MAX_NUM_COMPONENT];
  uint32_t m_iWidth;
  uint32_t m_iHeight;
  ChromaFormat m_chromaFormatIDC;
};

// value >> shift for shift >= 0, value << -shift otherwise.
inline int rightShiftSigned(int value, int shift)
{
  return shift >= 0 ? value >> shift : int(unsigned(value) << -shift);
}
