/*
 * Holds the sample planes of one picture, each surrounded by a margin, with tables that turn CTU
 * and partition indices into sample offsets. create allocates planes and tables for one geometry,
 * and hasGeometry tells whether they fit another request. m_piPicOrg points at the first picture
 * sample inside each buffer, so margin samples are reached with negative or overlarge offsets.
 * padBorders fills the margins from the picture edges and records that in m_bIsBorderExtended.
 * Memory is released by destroy, not by the destructor.
 */
#include "TComPicYuv.h"

#include <cstring>

#include "TComRom.h"
#include "TComUtils.h"

namespace
{
// 32-byte aligned; a failed allocation throws std::bad_alloc.
Pel* allocPlane(size_t numSamples) { return alignedAlloc<Pel>(numSamples); }
}  // namespace

// Null pointers let destroy run before create and let hasGeometry report that nothing is
// allocated.
TComPicYuv::TComPicYuv()
  : m_iPicWidth(0)
  , m_iPicHeight(0)
  , m_chromaFormatIDC(CHROMA_420)
  , m_iMarginX(0)
  , m_iMarginY(0)
  , m_bIsBorderExtended(false)
{
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    m_apiPicBuf[c] = nullptr;
    m_piPicOrg[c] = nullptr;
  }
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    m_ctuOffsetInBuffer[ch] = nullptr;
    m_subCuOffsetInBuffer[ch] = nullptr;
    m_halfResCtuOffsetInBuffer[ch] = nullptr;
    m_halfResSubCuOffsetInBuffer[ch] = nullptr;
  }
}

TComPicYuv::~TComPicYuv() {}

// Allocates without releasing earlier buffers, so an object that already holds planes needs
// destroy first.
void TComPicYuv::create(int picWidth, int picHeight, ChromaFormat chromaFormat, uint32_t maxCUWidth,
                        uint32_t maxCUHeight, uint32_t maxCUDepth, bool useMargin)
{
  m_iPicWidth = picWidth;
  m_iPicHeight = picHeight;
  m_chromaFormatIDC = chromaFormat;
  m_bIsBorderExtended = false;
  // A 64-sample CTU gives a margin of 64 + 16 = 80 luma samples with useMargin and 16 without.
  // hasGeometry repeats this formula, so the two must change together.
  m_iMarginX = useMargin ? int(maxCUWidth) + 16 : 16;
  m_iMarginY = useMargin ? int(maxCUHeight) + 16 : 16;
  m_maxCUWidth = maxCUWidth;
  m_maxCUHeight = maxCUHeight;
  m_maxCUDepth = maxCUDepth;

  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ComponentID compID = ComponentID(c);
    if (c < getNumberValidComponents())
    {
      const size_t numSamples = size_t(getStride(compID)) * getPlaneHeightWithMargin(compID);
      m_apiPicBuf[c] = allocPlane(numSamples);
      // Skips the top margin rows and then the left margin: with a stride of 2080 and margins of
      // 80 the origin lies 80 * 2080 + 80 = 166480 samples into the buffer.
      m_piPicOrg[c] =
        m_apiPicBuf[c] + getStride(compID) * getVerticalMargin(compID) + getHorizontalMargin(compID);
    }
    else
    {
      m_apiPicBuf[c] = nullptr;
      m_piPicOrg[c] = nullptr;
    }
  }

  // Adds one for a partly covered CTU: a height of 1080 with 64-sample CTUs gives 16 + 1 = 17
  // rows.
  const int numCuInWidth = m_iPicWidth / maxCUWidth + (m_iPicWidth % maxCUWidth != 0);
  const int numCuInHeight = m_iPicHeight / maxCUHeight + (m_iPicHeight % maxCUHeight != 0);
  const int numPartitions = 1 << (2 * maxCUDepth);
  const int partsPerSide = 1 << maxCUDepth;

  // The chroma tables are built for 4:0:0 too, from the scale shifts of Cb.
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    const ComponentID compID = ch == CHANNEL_TYPE_LUMA ? COMPONENT_Y : COMPONENT_Cb;
    const int stride = getStride(compID);
    // CTU size in samples of this channel: 64 luma samples become 32 for a chroma plane with a
    // scale shift of 1.
    const int ctuWidth = int(maxCUWidth) >> getComponentScaleX(compID);
    const int ctuHeight = int(maxCUHeight) >> getComponentScaleY(compID);

    m_ctuOffsetInBuffer[ch] = new int[numCuInWidth * numCuInHeight];
    m_halfResCtuOffsetInBuffer[ch] = new int[numCuInWidth * numCuInHeight];
    for (int row = 0; row < numCuInHeight; row++)
    {
      for (int col = 0; col < numCuInWidth; col++)
      {
        m_ctuOffsetInBuffer[ch][row * numCuInWidth + col] = stride * row * ctuHeight + col * ctuWidth;
        // Half the distance down and across on the same stride. With stride 2080 and 64-sample
        // CTUs, row 1 starts at 2080 * 64 / 2 = 66560, which is 32 rows down, and column 1 adds
        // 32.
        m_halfResCtuOffsetInBuffer[ch][row * numCuInWidth + col] = (stride * row * ctuHeight) / 2 + (col * ctuWidth) / 2;
      }
    }

    m_subCuOffsetInBuffer[ch] = new int[numPartitions];
    m_halfResSubCuOffsetInBuffer[ch] = new int[numPartitions];
    const int partHeight = ctuHeight >> maxCUDepth;
    const int partWidth = ctuWidth >> maxCUDepth;
    for (int r = 0; r < partsPerSide; r++)
    {
      for (int c = 0; c < partsPerSide; c++)
      {
        // Indexed by raster position inside the CTU, so a z-scan index has to go through
        // ZscanToRasterTable first.
        m_subCuOffsetInBuffer[ch][(r << maxCUDepth) + c] = stride * r * partHeight + c * partWidth;
        m_halfResSubCuOffsetInBuffer[ch][(r << maxCUDepth) + c] = (stride * r * partHeight) / 2 + (c * partWidth) / 2;
      }
    }
  }
}

// free and delete[] accept null, so unused chroma planes and repeated calls need no test. The
// stored dimensions remain, but the null luma buffer makes hasGeometry return false.
void TComPicYuv::destroy()
{
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    std::free(m_apiPicBuf[c]);
    m_apiPicBuf[c] = nullptr;
    m_piPicOrg[c] = nullptr;
  }
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    delete[] m_ctuOffsetInBuffer[ch];
    delete[] m_subCuOffsetInBuffer[ch];
    delete[] m_halfResCtuOffsetInBuffer[ch];
    delete[] m_halfResSubCuOffsetInBuffer[ch];
    m_ctuOffsetInBuffer[ch] = nullptr;
    m_subCuOffsetInBuffer[ch] = nullptr;
    m_halfResCtuOffsetInBuffer[ch] = nullptr;
    m_halfResSubCuOffsetInBuffer[ch] = nullptr;
  }
}

// True when create with the same arguments would give buffers of the same layout, so that the
// existing ones can be kept.
bool TComPicYuv::hasGeometry(int picWidth, int picHeight, ChromaFormat chromaFormat, uint32_t maxCUWidth,
                             uint32_t maxCUHeight, uint32_t maxCUDepth, bool useMargin) const
{
  return m_apiPicBuf[COMPONENT_Y] != nullptr && m_iPicWidth == picWidth && m_iPicHeight == picHeight &&
         m_chromaFormatIDC == chromaFormat && m_maxCUWidth == maxCUWidth && m_maxCUHeight == maxCUHeight &&
         m_maxCUDepth == maxCUDepth && m_iMarginX == (useMargin ? int(maxCUWidth) + 16 : 16) &&
         m_iMarginY == (useMargin ? int(maxCUHeight) + 16 : 16);
}

void TComPicYuv::clearPlanes()
{
  for (int c = 0; c < getNumberValidComponents(); c++)
  {
    const ComponentID compID = ComponentID(c);
    // Covers the whole buffer, margins included, which is why it starts at the buffer and not at
    // the picture origin.
    std::memset(m_apiPicBuf[c], 0, sizeof(Pel) * getStride(compID) * getPlaneHeightWithMargin(compID));
  }
}

void TComPicYuv::copyTo(TComPicYuv* pcPicYuvDst, int component, bool withMargins) const
{
  assert(m_iPicWidth == pcPicYuvDst->getWidth(COMPONENT_Y));
  assert(m_iPicHeight == pcPicYuvDst->getHeight(COMPONENT_Y));
  assert(m_chromaFormatIDC == pcPicYuvDst->getChromaFormat());

  // MAX_NUM_COMPONENT as the component selects all planes the chroma format has; another value
  // selects that single plane.
  const int first = component == MAX_NUM_COMPONENT ? 0 : component;
  const int last = component == MAX_NUM_COMPONENT ? getNumberValidComponents() : component + 1;
  for (int c = first; c < last; c++)
  {
    const ComponentID compID = ComponentID(c);
    if (withMargins)
    {
      // The block copy below treats the plane as one run of memory, so stride and full height must
      // agree on both sides.
      assert(getStride(compID) == pcPicYuvDst->getStride(compID));
      assert(getPlaneHeightWithMargin(compID) == pcPicYuvDst->getPlaneHeightWithMargin(compID));
      std::memcpy(pcPicYuvDst->getPlaneBuffer(compID), m_apiPicBuf[c],
                  sizeof(Pel) * getStride(compID) * getPlaneHeightWithMargin(compID));
    }
    else
    {
      // Copies row by row with each picture's own stride, so source and destination may have
      // different margins. The destination's margins are not written.
      copyBlockBytes(pcPicYuvDst->getPlaneOrigin(compID), pcPicYuvDst->getStride(compID) * int(sizeof(Pel)),
                     m_piPicOrg[c], getStride(compID) * int(sizeof(Pel)), getWidth(compID) * int(sizeof(Pel)),
                     getHeight(compID));
    }
  }
}

// Repeats the edge samples outwards. A margin above zero limits the width filled; otherwise the
// full margins are filled. Once the flag is set, later calls return at once, whatever margin they
// ask for.
void TComPicYuv::padBorders(int margin)
{
  if (m_bIsBorderExtended)
  {
    return;
  }
  for (int c = 0; c < getNumberValidComponents(); c++)
  {
    const ComponentID compID = ComponentID(c);
    // A given margin is used unscaled for chroma as well, and the assertion below checks that it
    // fits the smaller chroma margins.
    const int ex = margin > 0 ? margin : getHorizontalMargin(compID);
    const int ey = margin > 0 ? margin : getVerticalMargin(compID);
    const int stride = getStride(compID);
    const int width = getWidth(compID);
    const int height = getHeight(compID);
    assert(ex <= getHorizontalMargin(compID) && ey <= getVerticalMargin(compID));

    Pel* row = m_piPicOrg[c];
    for (int y = 0; y < height; y++, row += stride)
    {
      const Pel left = row[0];
      const Pel right = row[width - 1];
      for (int x = 1; x <= ex; x++)
      {
        row[-x] = left;
        row[width - 1 + x] = right;
      }
    }
    // Rows below and above copy the extended last and first rows, so corners take the corner sample.
    const int rowBytes = (width + 2 * ex) * int(sizeof(Pel));
    // Both pointers start ex samples left of the picture, so the copied rows include the side
    // margins. The loop above must therefore have finished first.
    Pel* lastRow = m_piPicOrg[c] + (height - 1) * stride - ex;
    Pel* firstRow = m_piPicOrg[c] - ex;
    for (int y = 1; y <= ey; y++)
    {
      std::memcpy(lastRow + y * stride, lastRow, rowBytes);
      std::memcpy(firstRow - y * stride, firstRow, rowBytes);
    }
  }
  m_bIsBorderExtended = true;
}

void TComPicYuv::fillLumaMarginWithMidValue(int bitDepth)
{
  // Half of the sample range: 128 for 8 bits, 512 for 10 bits.
  const Pel mid = Pel(1 << (bitDepth - 1));
  const int stride = getStride(COMPONENT_Y);
  const int width = getWidth(COMPONENT_Y);
  const int marginX = getHorizontalMargin(COMPONENT_Y);
  const int marginY = getVerticalMargin(COMPONENT_Y);

  Pel* row = m_piPicOrg[COMPONENT_Y];
  for (int y = 0; y < getHeight(COMPONENT_Y); y++, row += stride)
  {
    // Fills the side margins of the picture rows and leaves the picture samples untouched.
    std::fill(row - marginX, row, mid);
    std::fill(row + width, row + width + marginX, mid);
  }
  // The rows above the picture, full stride with the corners; the rows below stay.
  std::fill(m_apiPicBuf[COMPONENT_Y], m_apiPicBuf[COMPONENT_Y] + size_t(stride) * marginY, mid);
}

Pel* TComPicYuv::getHalfResSampleAddr(ComponentID c, int ctuRsAddr, int absZorderIdx)
{
  // Cb and Cr share one set of offset tables, so the component is reduced to its channel type for
  // the lookup but still selects its own plane.
  const ChannelType ch = toChannelType(c);
  return m_piPicOrg[c] + m_halfResCtuOffsetInBuffer[ch][ctuRsAddr] +
         m_subCuOffsetInBuffer[ch][ZscanToRasterTable[absZorderIdx]];
}
