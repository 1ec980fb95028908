/*
 * Implements a block-sized sample buffer with a plane per colour component, and the copies and
 * arithmetic done on it. Rows are packed, so a plane's width is also its stride. Data typically
 * enters from a picture or from another buffer, is combined here, and leaves through a store into
 * a picture. Whole-buffer methods loop over the valid components and hand each to a per-component
 * method or a block routine. create() has to come before any sample access, and destroy() releases
 * the planes.
 */
#include "TComYuv.h"

#include <cstring>

#include "TComPicYuv.h"
#include "TComRom.h"
#include "TComUtils.h"
#include "TComYuvKernels.h"

namespace
{
// Copies a width x height block of samples; strides in samples.
void copySamples(Pel* dst, int dstStride, const Pel* src, int srcStride, int width, int height)
{
  // copyBlockBytes works in bytes, so both strides and the width are scaled here; the height stays
  // a row count.
  const int pelBytes = int(sizeof(Pel));
  copyBlockBytes(dst, dstStride * pelBytes, src, srcStride * pelBytes, width * pelBytes, height);
}

// An internal invariant broken by the caller: the assertion names it, and without
// assertions the program still stops rather than read or write out of bounds.
[[noreturn]] void failOddWidth()
{
  assert(0);
  std::exit(-1);
}
}  // namespace

// Null planes let the destroy() inside the first create() run without anything to free.
TComYuv::TComYuv() : m_iWidth(0), m_iHeight(0), m_chromaFormatIDC(CHROMA_420)
{
  for (Pel*& plane : m_apiBuf)
  {
    plane = nullptr;
  }
}

// Frees nothing: the planes live until destroy(), which the owner calls.
TComYuv::~TComYuv() {}

void TComYuv::create(uint32_t width, uint32_t height, ChromaFormat chromaFormat)
{
  destroy();  // a second create replaces the planes instead of leaking them
  // Sizes and format are stored before the loop because getWidth(compID) and getHeight(compID)
  // depend on them.
  m_iWidth = width;
  m_iHeight = height;
  m_chromaFormatIDC = chromaFormat;
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ComponentID compID = ComponentID(c);
    // The cast makes the product a size_t rather than a 32-bit value.
    m_apiBuf[c] = alignedAlloc<Pel>(size_t(getWidth(compID)) * getHeight(compID));
  }
}

// Resetting each pointer makes a repeated call harmless and lets clear() skip the plane. The
// stored width, height and format are kept.
void TComYuv::destroy()
{
  for (Pel*& plane : m_apiBuf)
  {
    std::free(plane);
    plane = nullptr;
  }
}

void TComYuv::clear()
{
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ComponentID compID = ComponentID(c);
    if (m_apiBuf[c] != nullptr)
    {
      std::memset(m_apiBuf[c], 0, sizeof(Pel) * getWidth(compID) * getHeight(compID));
    }
  }
}

// Finds block partIdx in raster order. The product is the block's horizontal position if all
// blocks lay in one row; its low bits give the column and its high bits the block row times the
// plane width. The masks need a power-of-two plane width. With width 64, blocks of 16 and partIdx
// 6, 96 splits into column 32 and base 64, so the offset is 32 + 64 * 16 = 1056, which is row 16,
// column 32.
Pel* TComYuv::getSplitPartSampleAddr(ComponentID c, uint32_t partIdx, uint32_t blockWidth)
{
  const uint32_t planeWidth = getWidth(c);
  const uint32_t columnOffset = (partIdx * blockWidth) & (planeWidth - 1);
  uint32_t rowBase = (partIdx * blockWidth) & ~(planeWidth - 1);
  // 4:2:2 chroma blocks are twice as high as wide.
  if (c != COMPONENT_Y && m_chromaFormatIDC == CHROMA_422)
  {
    // With chroma width 32, blocks 8 wide and partIdx 6, the base 32 becomes 64 and the offset's
    // row part 64 * 8 = 512, which is row 16: one block height down.
    rowBase <<= 1;
  }
  return m_apiBuf[c] + columnOffset + rowBase * blockWidth;
}

const Pel* TComYuv::getSplitPartSampleAddr(ComponentID c, uint32_t partIdx, uint32_t blockWidth) const
{
  // Casting const away is sound here because the other overload computes an address and changes no
  // member.
  return const_cast<TComYuv*>(this)->getSplitPartSampleAddr(c, partIdx, blockWidth);
}

void TComYuv::storeToPicture(TComPicYuv* pic, int ctuRsAddr, uint32_t zorderIdx, uint32_t partDepth,
                             uint32_t partIdx, bool halfRes) const
{
  for (int c = 0; c < getNumberValidComponents(); c++)
  {
    storeComponentToPicture(ComponentID(c), pic, ctuRsAddr, zorderIdx, partDepth, partIdx, halfRes);
  }
}

// zorderIdx places the block in the picture's CTU, while partIdx picks the source block in this
// buffer; neither follows from the other. Each step of partDepth halves both sides, so a 64x64
// plane at depth 1 holds four 32x32 blocks, numbered 0 to 3 in raster order.
void TComYuv::storeComponentToPicture(ComponentID c, TComPicYuv* pic, int ctuRsAddr, uint32_t zorderIdx,
                                      uint32_t partDepth, uint32_t partIdx, bool halfRes) const
{
  const uint32_t width = getWidth(c) >> partDepth;
  const uint32_t height = getHeight(c) >> partDepth;
  Pel* dst = halfRes ? pic->getHalfResSampleAddr(c, ctuRsAddr, int(zorderIdx))
                     : pic->getSampleAddr(c, ctuRsAddr, int(zorderIdx));
  copySamples(dst, pic->getStride(c), getSplitPartSampleAddr(c, partIdx, width), int(getWidth(c)), int(width),
              int(height));
}

void TComYuv::loadFromPicture(TComPicYuv* pic, int ctuRsAddr, uint32_t zorderIdx, bool halfRes)
{
  for (int c = 0; c < getNumberValidComponents(); c++)
  {
    loadComponentFromPicture(ComponentID(c), pic, ctuRsAddr, zorderIdx, halfRes);
  }
}

// The buffer's own size sets how much is read, and the samples land at the plane's origin; there
// is no part selection as in the store.
void TComYuv::loadComponentFromPicture(ComponentID c, TComPicYuv* pic, int ctuRsAddr, uint32_t zorderIdx,
                                       bool halfRes)
{
  const Pel* src = halfRes ? pic->getHalfResSampleAddr(c, ctuRsAddr, int(zorderIdx))
                           : pic->getSampleAddr(c, ctuRsAddr, int(zorderIdx));
  copySamples(m_apiBuf[c], int(getWidth(c)), src, pic->getStride(c), int(getWidth(c)), int(getHeight(c)));
}

void TComYuv::copyClippedTo(TComYuv* dst) const
{
  for (int c = 0; c < getNumberValidComponents(); c++)
  {
    copyComponentClippedTo(ComponentID(c), dst);
  }
}

// Copies the whole plane, so dst must be at least as large; its stride may differ.
void TComYuv::copyComponentClippedTo(ComponentID c, TComYuv* dst) const
{
  activeYuvKernels().copyBlockClipped(m_apiBuf[c], int(getWidth(c)), dst->getPlane(c), int(dst->getWidth(c)),
                                      int(getWidth(c)), int(getHeight(c)), Pel(g_ClipParam.min(c)),
                                      Pel(g_ClipParam.max(c)));
}

void TComYuv::copyPartClippedTo(TComYuv* dst, uint32_t partIdx, uint32_t width, uint32_t height) const
{
  for (int c = 0; c < getNumberValidComponents(); c++)
  {
    copyPartClippedComponentTo(ComponentID(c), dst, partIdx, width, height);
  }
}

// Reads and writes at the same partIdx in both buffers. width and height are in luma samples:
// 16x16 becomes 8x8 for 4:2:0 chroma.
void TComYuv::copyPartClippedComponentTo(ComponentID c, TComYuv* dst, uint32_t partIdx, uint32_t width,
                                         uint32_t height) const
{
  activeYuvKernels().copyBlockClipped(getPartSampleAddr(c, partIdx), int(getWidth(c)),
                                      dst->getPartSampleAddr(c, partIdx), int(dst->getWidth(c)),
                                      int(width >> getComponentScaleX(c)), int(height >> getComponentScaleY(c)),
                                      Pel(g_ClipParam.min(c)), Pel(g_ClipParam.max(c)));
}

void TComYuv::copyIntoPart(TComYuv* dst, uint32_t partIdx) const
{
  for (int c = 0; c < getNumberValidComponents(); c++)
  {
    copyComponentIntoPart(ComponentID(c), dst, partIdx);
  }
}

// This buffer is the small one: its entire plane goes into dst at partIdx, so the part must have
// room for this buffer's full size.
void TComYuv::copyComponentIntoPart(ComponentID c, TComYuv* dst, uint32_t partIdx) const
{
  copySamples(dst->getPartSampleAddr(c, partIdx), int(dst->getWidth(c)), m_apiBuf[c], int(getWidth(c)),
              int(getWidth(c)), int(getHeight(c)));
}

void TComYuv::copyPartBlockTo(TComYuv* dst, uint32_t partIdx, uint32_t width, uint32_t height) const
{
  for (int c = 0; c < getNumberValidComponents(); c++)
  {
    copyComponentPartBlockTo(ComponentID(c), dst, partIdx, width, height);
  }
}

void TComYuv::copyComponentPartBlockTo(ComponentID c, TComYuv* dst, uint32_t partIdx, uint32_t width,
                                       uint32_t height) const
{
  const Pel* src = getPartSampleAddr(c, partIdx);
  Pel* target = dst->getPartSampleAddr(c, partIdx);
  // Equal addresses mean source and target are the same block, so there is nothing to copy.
  if (src == target)
  {
    return;
  }
  copySamples(target, int(dst->getWidth(c)), src, int(getWidth(c)), int(width >> getComponentScaleX(c)),
              int(height >> getComponentScaleY(c)));
}

// Here the rectangle is already in samples of component c, so no chroma scaling is applied, unlike
// in the part copies.
void TComYuv::copyComponentRectTo(ComponentID c, TComYuv* dst, const TComRectangle& rect) const
{
  const Pel* src = getSampleAddrXY(c, int(rect.x0), int(rect.y0));
  Pel* target = dst->getSampleAddrXY(c, int(rect.x0), int(rect.y0));
  if (src == target)
  {
    return;
  }
  copySamples(target, int(dst->getWidth(c)), src, int(getWidth(c)), int(rect.width), int(rect.height));
}

// The block lands at (1, 1), leaving row 0 and column 0 of dst untouched as a border. dst
// therefore needs at least width + 1 columns and height + 1 rows.
void TComYuv::copyLumaPartIntoBordered(TComYuv* dst, uint32_t partIdx, uint32_t width, uint32_t height) const
{
  copySamples(dst->getSampleAddrXY(COMPONENT_Y, 1, 1), int(dst->getWidth(COMPONENT_Y)),
              getPartSampleAddr(COMPONENT_Y, partIdx), int(getWidth(COMPONENT_Y)), int(width), int(height));
}

// (x, y) is a sample position in this buffer, and the window must lie inside it; the target is
// addressed by part instead.
void TComYuv::copyLumaWindowToPart(TComYuv* dst, uint32_t partIdx, int x, int y, uint32_t width,
                                   uint32_t height) const
{
  copySamples(dst->getPartSampleAddr(COMPONENT_Y, partIdx), int(dst->getWidth(COMPONENT_Y)),
              getSampleAddrXY(COMPONENT_Y, x, y), int(getWidth(COMPONENT_Y)), int(width), int(height));
}

// Works from the origin of all three planes, not from a part. Component scaling comes from this
// buffer, so a and b must share its chroma format.
void TComYuv::addAndClip(const TComYuv* a, const TComYuv* b, uint32_t width, uint32_t height)
{
  for (int comp = 0; comp < getNumberValidComponents(); comp++)
  {
    const ComponentID c = ComponentID(comp);
    addBlocksClipped(a->getPlane(c), int(a->getWidth(c)), b->getPlane(c), int(b->getWidth(c)), m_apiBuf[c],
                     int(getWidth(c)), Pel(g_ClipParam.min(c)), Pel(g_ClipParam.max(c)),
                     int(width >> getComponentScaleX(c)), int(height >> getComponentScaleY(c)));
  }
}

// Passes no clipping range, unlike addAndClip, because a difference can be negative.
void TComYuv::computeResidual(const TComYuv* a, const TComYuv* b, uint32_t width, uint32_t height)
{
  for (int comp = 0; comp < getNumberValidComponents(); comp++)
  {
    const ComponentID c = ComponentID(comp);
    subtractBlocks(a->getPlane(c), int(a->getWidth(c)), b->getPlane(c), int(b->getWidth(c)), m_apiBuf[c],
                   int(getWidth(c)), int(width >> getComponentScaleX(c)), int(height >> getComponentScaleY(c)));
  }
}

int TComYuv::sumAbsDiffLuma(const TComYuv* pcYuvSrc0) const
{
  assert(pcYuvSrc0->getWidth( COMPONENT_Y ) == getWidth( COMPONENT_Y ));
  const Pel* own = getPlane(COMPONENT_Y);
  const Pel* other = pcYuvSrc0->getPlane(COMPONENT_Y);
  // Equal widths let both planes be walked as one run without strides. The row count comes from
  // the argument, so this buffer must have at least as many rows.
  const size_t count = size_t(pcYuvSrc0->getWidth(COMPONENT_Y)) * pcYuvSrc0->getHeight(COMPONENT_Y);
  int sum = 0;
  for (size_t i = 0; i < count; i++)
  {
    sum += std::abs(other[i] - own[i]);
  }
  return sum;
}

void TComYuv::averageTwoPredictions(const TComYuv* p0, const TComYuv* p1, uint32_t partIdx, uint32_t width,
                                    uint32_t height, const int bitDepths[MAX_NUM_CHANNEL_TYPE], bool skipLuma)
{
  // With skipLuma the loop starts at the first chroma component, and the luma already in this
  // buffer stays as it is.
  for (int comp = skipLuma ? 1 : 0; comp < getNumberValidComponents(); comp++)
  {
    const ComponentID c = ComponentID(comp);
    const int compWidth = int(width >> getComponentScaleX(c));
    const int compHeight = int(height >> getComponentScaleY(c));
    // The test is on the component's width: a luma width of 2 passes for luma but gives 1 for
    // 4:2:0 chroma and stops the program.
    if (compWidth & 1)
    {
      failOddWidth();
    }
    // Both inputs carry the intermediate offset -8192; the offset removes both and rounds.
    const int headroom = std::max(2, 14 - bitDepths[toChannelType(c)]);
    // One more bit than the headroom, to halve the sum. At 8 bits the headroom is 6, shift 7 and
    // offset 64 + 16384 = 16448. Samples 100 and 103 arrive as -1792 and -1600, so (-3392 + 16448)
    // >> 7 = 102.
    const int shift = headroom + 1;
    const int offset = (1 << headroom) + 2 * IF_INTERNAL_OFFS;
    activeYuvKernels().averageBlocks(p0->getPartSampleAddr(c, partIdx), int(p0->getWidth(c)),
                                     p1->getPartSampleAddr(c, partIdx), int(p1->getWidth(c)),
                                     getPartSampleAddr(c, partIdx), int(getWidth(c)), compWidth, compHeight, shift,
                                     offset, Pel(g_ClipParam.min(c)), Pel(g_ClipParam.max(c)));
  }
}

// Takes no bit depth and passes no clipping range or intermediate offset, so it does not replace
// averageTwoPredictions for inputs in intermediate precision.
void TComYuv::averageLuma(const TComYuv* p0, const TComYuv* p1, uint32_t partIdx, uint32_t width, uint32_t height)
{
  if (width & 1)
  {
    failOddWidth();
  }
  averageBlocksRounded(p0->getPartSampleAddr(COMPONENT_Y, partIdx), int(p0->getWidth(COMPONENT_Y)),
                       p1->getPartSampleAddr(COMPONENT_Y, partIdx), int(p1->getWidth(COMPONENT_Y)),
                       getPartSampleAddr(COMPONENT_Y, partIdx), int(getWidth(COMPONENT_Y)), int(width), int(height));
}

// Works in place: this buffer's part is the first operand and no separate destination is passed,
// so its former content is lost. other is read at the same partIdx. The clipping range is handed
// over in either case, and clip tells the kernel whether to apply it.
void TComYuv::doubleAndSubtract(const TComYuv* other, uint32_t partIdx, uint32_t width, uint32_t height, bool clip)
{
  for (int comp = 0; comp < getNumberValidComponents(); comp++)
  {
    const ComponentID c = ComponentID(comp);
    activeYuvKernels().doubleAndSubtractBlocks(getPartSampleAddr(c, partIdx), int(getWidth(c)),
                                               other->getPartSampleAddr(c, partIdx), int(other->getWidth(c)),
                                               int(width >> getComponentScaleX(c)),
                                               int(height >> getComponentScaleY(c)), clip, Pel(g_ClipParam.min(c)),
                                               Pel(g_ClipParam.max(c)));
  }
}
