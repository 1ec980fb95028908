// TComSampleAdaptiveOffset: parameter conversion, merge candidates and resolution, and
// the filtering of blocks, CTUs and the decoder's picture.

#include "TComSampleAdaptiveOffset.h"

#include <cstdio>
#include <cstring>

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComSlice.h"

// Writes the message and ends the process, so callers need no recovery path after it. The flush
// comes first because abort does not promise to write out buffered text.
void TComSampleAdaptiveOffset::internalError(const char* text)
{
  std::fputs(text, stderr);
  std::fflush(stderr);
  std::abort();
}

// Leaves the object without a picture size or buffers; create must run before any filtering. The
// null pointers let destroy run at any time, and a sign line width of 0 makes the first
// prepareSignLines allocate.
TComSampleAdaptiveOffset::TComSampleAdaptiveOffset()
  : m_offsetShift{ 0, 0, 0 }, m_pcPicYuvSaoSrc(nullptr), m_picWidth(0), m_picHeight(0), m_ctuSize(0),
    m_numCtusInWidth(0), m_numCtusInHeight(0), m_numCtusInPic(0), m_signLineBufWidth(0), m_signLineBuf1(nullptr),
    m_signLineBuf2(nullptr), m_chromaFormat(CHROMA_420), m_picSaoEnabled{ false, false, false },
    m_kernels(&getSaoKernels(KERNEL_ISA_ACTIVE))
{
}

// The sign lines are freed here and not in destroy, since they survive a new create and are reused
// when the CTU size is unchanged.
TComSampleAdaptiveOffset::~TComSampleAdaptiveOffset()
{
  destroy();
  delete[] m_signLineBuf1;
  delete[] m_signLineBuf2;
}

// May be called again for another format, as it first releases the old picture copy. The kernel
// table is kept by address and has to outlive this object.
void TComSampleAdaptiveOffset::create(int picWidth, int picHeight, ChromaFormat format, uint32_t maxCUWidth,
                                      uint32_t maxCUHeight, uint32_t maxCUDepth, uint32_t lumaBitShift,
                                      uint32_t chromaBitShift, const SaoKernels& kernels)
{
  destroy();
  assert(maxCUWidth == maxCUHeight && "maxCUWidth == maxCUHeight");
  m_kernels = &kernels;
  m_picWidth = picWidth;
  m_picHeight = picHeight;
  m_chromaFormat = format;
  m_ctuSize = int(maxCUWidth);
  // Rounds up so that a partial CTU at the right or bottom edge counts: 1080 rows with a CTU of
  // 128 give (1080 + 127) / 128 = 9 CTU rows.
  m_numCtusInWidth = (picWidth + m_ctuSize - 1) / m_ctuSize;
  m_numCtusInHeight = (picHeight + m_ctuSize - 1) / m_ctuSize;
  m_numCtusInPic = m_numCtusInWidth * m_numCtusInHeight;
  m_pcPicYuvSaoSrc = new TComPicYuv;
  m_pcPicYuvSaoSrc->create(picWidth, picHeight, format, maxCUWidth, maxCUHeight, maxCUDepth, true);
  m_offsetShift[COMPONENT_Y] = int(lumaBitShift);
  m_offsetShift[COMPONENT_Cb] = int(chromaBitShift);
  m_offsetShift[COMPONENT_Cr] = int(chromaBitShift);
}

// Resetting the pointer to null makes a second call do nothing, which create and the destructor
// rely on.
void TComSampleAdaptiveOffset::destroy()
{
  if (m_pcPicYuvSaoSrc != nullptr)
  {
    m_pcPicYuvSaoSrc->destroy();
    delete m_pcPicYuvSaoSrc;
    m_pcPicYuvSaoSrc = nullptr;
  }
}

// Reallocates only when the CTU size has changed since the last call, so calling it for every
// block is cheap. Each line has one entry more than the CTU is wide.
void TComSampleAdaptiveOffset::prepareSignLines()
{
  if (m_signLineBufWidth != m_ctuSize)
  {
    delete[] m_signLineBuf1;
    delete[] m_signLineBuf2;
    m_signLineBuf1 = new int8_t[m_ctuSize + 1];
    m_signLineBuf2 = new int8_t[m_ctuSize + 1];
    m_signLineBufWidth = m_ctuSize;
  }
}

// Turns coded offsets into sample offsets by scaling them with the component's shift. Source and
// destination may be the same array, as in resolveCtuParams, so the input is copied before the
// output is zeroed.
void TComSampleAdaptiveOffset::convertOffsets(ComponentID compID, int typeIdc, int typeAuxInfo, int* dstOffsets,
                                              const int* srcOffsets) const
{
  int coded[MAX_NUM_SAO_CLASSES];
  std::copy_n(srcOffsets, MAX_NUM_SAO_CLASSES, coded);
  std::fill_n(dstOffsets, MAX_NUM_SAO_CLASSES, 0);
  // Multiplying by a power of two also works for negative offsets, where a left shift is undefined
  // before C++20. With a shift of 2, -3 becomes -12.
  const int scale = 1 << m_offsetShift[compID];
  if (typeIdc == SAO_TYPE_START_BO)
  {
    for (int i = 0; i < SAO_NUM_OFFSETS; i++)
    {
      // The bands wrap around at the end: with 32 classes and 4 offsets, a start of 30 fills 30,
      // 31, 0 and 1.
      const int k = (typeAuxInfo + i) % MAX_NUM_SAO_CLASSES;
      dstOffsets[k] = coded[k] * scale;
    }
  }
  else
  {
    for (int c = 0; c < SAO_EO_CATEGORIES; c++)
    {
      dstOffsets[c] = coded[c] * scale;
    }
    // Samples that belong to no edge category must stay unchanged, so their coded offset has to be
    // 0.
    assert(dstOffsets[SAO_CLASS_EO_PLAIN] == 0 && "dstOffsets[SAO_CLASS_EO_PLAIN] == 0");
  }
}

// Returns the number of candidates, 0 to 2, and sets a missing one to null. The pointers lead into
// ctuParams, so they show whatever state those entries have at the time of use.
int TComSampleAdaptiveOffset::collectMergeCandidates(const TComPic* pic, int ctuRsAddr, SaoCtuParams* ctuParams,
                                                     SaoCtuParams* candidates[2]) const
{
  const int x = ctuRsAddr % m_numCtusInWidth;
  const int y = ctuRsAddr / m_numCtusInWidth;
  candidates[SAO_MERGE_LEFT] = nullptr;
  candidates[SAO_MERGE_ABOVE] = nullptr;
  // In the first column the previous address is the last CTU of the row above, not a left
  // neighbour, hence the test on x.
  if (x >= 1 && pic->isSaoMergeAvailable(uint32_t(ctuRsAddr), uint32_t(ctuRsAddr - 1)))
  {
    candidates[SAO_MERGE_LEFT] = &ctuParams[ctuRsAddr - 1];
  }
  if (y >= 1 && pic->isSaoMergeAvailable(uint32_t(ctuRsAddr), uint32_t(ctuRsAddr - m_numCtusInWidth)))
  {
    candidates[SAO_MERGE_ABOVE] = &ctuParams[ctuRsAddr - m_numCtusInWidth];
  }
  return (candidates[SAO_MERGE_LEFT] != nullptr ? 1 : 0) + (candidates[SAO_MERGE_ABOVE] != nullptr ? 1 : 0);
}

// Rewrites the parameters in place, leaving each component off or new with scaled offsets. Run it
// once per CTU: with a shift of 2, an offset of 3 becomes 12, and a second run would make it 48.
void TComSampleAdaptiveOffset::resolveCtuParams(SaoCtuParams& ctuParams, SaoCtuParams* candidates[2]) const
{
  for (int c = 0; c < numValidComponents(); c++)
  {
    const ComponentID compID = ComponentID(c);
    SaoComponentParams& params = ctuParams[compID];
    switch (params.modeIdc)
    {
    case SAO_MODE_OFF: break;
    case SAO_MODE_NEW:
      convertOffsets(compID, params.typeIdc, params.typeAuxInfo, params.offset, params.offset);
      break;
    case SAO_MODE_MERGE:
    {
      // In merge mode typeIdc holds the merge direction, not an SAO type. The candidate is already
      // resolved, so its copied offsets must not be scaled again, and its mode replaces the merge
      // mode.
      const SaoCtuParams* mergeTarget = candidates[params.typeIdc];
      assert(mergeTarget != NULL && "mergeTarget != NULL");
      params = (*mergeTarget)[compID];
      break;
    }
    default: internalError("Not a supported mode");
    }
  }
}

// Filters one block of one component with offsets that are already scaled. The eight flags tell
// the edge kernels which neighbours may be used; the band kernel takes none of them.
void TComSampleAdaptiveOffset::applyOffsetsToBlock(int bitDepth, int typeIdc, const int* offsets, const Pel* src,
                                                   Pel* dst, int srcStride, int dstStride, int width, int height,
                                                   bool left, bool right, bool above, bool below, bool aboveLeft,
                                                   bool aboveRight, bool belowLeft, bool belowRight,
                                                   ComponentID compID, const ClipParam& clip)
{
  prepareSignLines();
  const Pel clipMin = Pel(clip.min(compID));
  const Pel clipMax = Pel(clip.max(compID));
  if (typeIdc >= SAO_TYPE_START_EO && typeIdc < SAO_TYPE_START_EO + SAO_NUM_EO_TYPES)
  {
    SaoNeighbours nb;
    nb.left = left;
    nb.right = right;
    nb.above = above;
    nb.below = below;
    nb.aboveLeft = aboveLeft;
    nb.aboveRight = aboveRight;
    nb.belowLeft = belowLeft;
    nb.belowRight = belowRight;
    m_kernels->offsetEdge[typeIdc - SAO_TYPE_START_EO](src, srcStride, dst, dstStride, width, height, offsets, nb,
                                                        clipMin, clipMax, m_signLineBuf1, m_signLineBuf2);
  }
  else if (typeIdc == SAO_TYPE_START_BO)
  {
    m_kernels->offsetBand(src, srcStride, dst, dstStride, width, height, bitDepth, offsets, clipMin, clipMax);
  }
  else
  {
    internalError("Not a supported SAO types\n");
  }
}

// Gives the CTU's area in luma samples, cut at the picture edge: with 1080 rows and a CTU of 128,
// the last row starts at 1024 and is 56 high.
void TComSampleAdaptiveOffset::ctuRectangle(int ctuRsAddr, int& x, int& y, int& width, int& height) const
{
  x = m_ctuSize * (ctuRsAddr % m_numCtusInWidth);
  y = m_ctuSize * (ctuRsAddr / m_numCtusInWidth);
  width = std::min(m_ctuSize, m_picWidth - x);
  height = std::min(m_ctuSize, m_picHeight - y);
}

// Needs resolved parameters. Components that are off are not written, so dst must already hold
// their samples.
void TComSampleAdaptiveOffset::applyToCtu(int ctuRsAddr, const TComPicYuv* src, TComPicYuv* dst,
                                          const SaoCtuParams& ctuParams, const TComPic* pic)
{
  bool anyOn = false;
  for (int c = 0; c < numValidComponents(); c++)
  {
    anyOn = anyOn || ctuParams[ComponentID(c)].modeIdc != SAO_MODE_OFF;
  }
  if (!anyOn)
  {
    return;
  }
  bool left, right, above, below, aboveLeft, aboveRight, belowLeft, belowRight;
  pic->getPicSym()->getNeighbourCtuAvailability(uint32_t(ctuRsAddr), left, right, above, below, aboveLeft,
                                                 aboveRight, belowLeft, belowRight);
  int x, y, width, height;
  ctuRectangle(ctuRsAddr, x, y, width, height);
  const TComSPS& sps = pic->getPicSym()->getSPS();
  for (int c = 0; c < numValidComponents(); c++)
  {
    const ComponentID compID = ComponentID(c);
    const SaoComponentParams& params = ctuParams[compID];
    if (params.modeIdc == SAO_MODE_OFF)
    {
      continue;
    }
    const int sx = getComponentScaleX(compID, m_chromaFormat);
    const int sy = getComponentScaleY(compID, m_chromaFormat);
    const int srcStride = src->getStride(compID);
    const int dstStride = dst->getStride(compID);
    // Luma position and size are shifted down to the component's grid: in 4:2:0, a CTU at x = 128
    // that is 128 wide starts at 64 and is 64 wide in chroma.
    const Pel* srcBlock = src->getPlaneOrigin(compID) + (y >> sy) * srcStride + (x >> sx);
    Pel* dstBlock = dst->getPlaneOrigin(compID) + (y >> sy) * dstStride + (x >> sx);
    applyOffsetsToBlock(sps.getBitDepth(toChannelType(compID)), params.typeIdc, params.offset, srcBlock, dstBlock,
                        srcStride, dstStride, width >> sx, height >> sy, left, right, above, below, aboveLeft,
                        aboveRight, belowLeft, belowRight, compID, pic->getClipParam());
  }
}

// Runs once per picture, before applyToPicture, which reads the enable flags gathered here. Raster
// order matters: a CTU's left and above candidates have to be resolved before it copies from them.
void TComSampleAdaptiveOffset::resolvePictureParams(const TComPic* pic, SaoCtuParams* ctuParams)
{
  std::fill_n(m_picSaoEnabled, int(MAX_NUM_COMPONENT), false);
  for (int addr = 0; addr < m_numCtusInPic; addr++)
  {
    SaoCtuParams* candidates[2];
    collectMergeCandidates(pic, addr, ctuParams, candidates);
    resolveCtuParams(ctuParams[addr], candidates);
    for (int c = 0; c < numValidComponents(); c++)
    {
      m_picSaoEnabled[c] = m_picSaoEnabled[c] || ctuParams[addr][ComponentID(c)].modeIdc != SAO_MODE_OFF;
    }
  }
}

// Uses the parameters stored in the picture's own symbol data, so that is the array
// resolvePictureParams must have been given.
void TComSampleAdaptiveOffset::applyToPicture(TComPic* pic)
{
  bool anyOn = false;
  for (int c = 0; c < numValidComponents(); c++)
  {
    anyOn = anyOn || m_picSaoEnabled[c];
  }
  if (!anyOn)
  {
    return;
  }
  TComPicYuv* rec = pic->getPicYuvRec();
  // Edge classes compare a sample with its neighbours, so every CTU reads from this unfiltered
  // copy. Reading from rec would let a CTU see samples its left or above neighbour has already
  // changed.
  rec->copyTo(m_pcPicYuvSaoSrc, MAX_NUM_COMPONENT, true);
  SaoCtuParams* ctuParams = pic->getPicSym()->getSAOCtuParams();
  for (int addr = 0; addr < m_numCtusInPic; addr++)
  {
    applyToCtu(addr, m_pcPicYuvSaoSrc, rec, ctuParams[addr], pic);
  }
}
