// TComDataCU: the decoder's views of a CTU record and the setters only the decoder uses.

#include "TComDataCU.h"

#include <cstring>

#include "TComPic.h"

namespace
{
// A null array stays null in the view, so an array the source lacks cannot turn into a bogus
// non-null pointer.
template <typename T> T* offsetArray(T* array, uint32_t offset)
{
  return array != nullptr ? array + offset : nullptr;
}
}  // namespace

// Turns this object into a window onto source: array pointers are shifted, not copied, so index 0
// here is unit absPartIdx there, writes land in the source, and its arrays must outlive the view.
// Only one channel's arrays and one list's motion are bound; initSubCUView adds the rest.
void TComDataCU::initSubCUViewForChannel(TComDataCU* source, uint32_t absPartIdx, RefPicList list)
{
  assert(source->getTextType() == CHANNEL_TYPE_LUMA && "isLuma(eCType)");
  // The array pointers are overwritten below, so an object holding blocks of its own must not
  // become a view.
  assert(m_partitionBlock == nullptr && m_sampleBlock == nullptr);
  m_arraysAreBorrowed = true;
  m_viewSource = source;
  m_pcPic = source->m_pcPic;
  m_unitsPerCtuRow = source->m_unitsPerCtuRow;
  m_pcSlice = source->m_pcSlice;
  m_ctuRsAddr = source->m_ctuRsAddr;
  m_chromaFormat = source->m_chromaFormat;
  m_unitSize = source->m_unitSize;
  // absPartIdx is taken as counted from the CTU's start and is not added to the source's own
  // index, so source has to begin at the CTU's first unit.
  m_absZIdxInCtu = absPartIdx;
  m_useAbsoluteZIdxToCtu = true;
  // The view runs to the end of the source, not to the end of one CU: with 256 units and
  // absPartIdx 64 it spans 192.
  m_uiNumPartition = source->m_uiNumPartition - absPartIdx;
  m_uiNumPartsAllocated = m_uiNumPartition;
  m_reducedResolution[CHANNEL_TYPE_LUMA] = source->m_reducedResolution[CHANNEL_TYPE_LUMA];
  m_reducedResolution[CHANNEL_TYPE_CHROMA] = source->m_reducedResolution[CHANNEL_TYPE_CHROMA];
  m_interSliceFlag = source->m_interSliceFlag;
  const uint32_t raster = ZscanToRasterTable[absPartIdx];
  const uint32_t unitsPerRow = m_pcPic->getNumPartInCtuWidth();
  // The raster index splits into column and row: with 32 units of 4 samples per row, raster 70 is
  // column 6, row 2, giving offsets of 24 and 8 samples.
  m_uiCUPelX = source->m_uiCUPelX + (raster % unitsPerRow) * m_pcPic->getMinCUWidth();
  m_uiCUPelY = source->m_uiCUPelY + (raster / unitsPerRow) * m_pcPic->getMinCUHeight();
  linkNeighbourCtusFrom(source);
  m_apcCUColocated[REF_PIC_LIST_0] = source->m_apcCUColocated[REF_PIC_LIST_0];
  m_apcCUColocated[REF_PIC_LIST_1] = source->m_apcCUColocated[REF_PIC_LIST_1];
  m_quantGroupZorderIdx = source->m_quantGroupZorderIdx;
  m_qpPredictionReference = source->m_qpPredictionReference;

  for (int a = 0; a < NUM_PART_BYTE_ARRAYS; a++)
  {
    m_partBytes[a] = offsetArray(source->m_partBytes[a], absPartIdx);
  }
  // This is the view's own channel type; the assert above only constrains the source's.
  const ChannelType ch = getTextType();
  for (int a = 0; a < NUM_CHANNEL_BYTE_ARRAYS; a++)
  {
    m_channelBytes[ch][a] = offsetArray(source->m_channelBytes[ch][a], absPartIdx);
  }
  m_mergeComplexCand = offsetArray(source->m_mergeComplexCand, absPartIdx);
  m_apiMVPIdx[list] = offsetArray(source->m_apiMVPIdx[list], absPartIdx);
  m_apiMVPNum[list] = offsetArray(source->m_apiMVPNum[list], absPartIdx);
  m_acCUMvField[list].bindView(source->m_acCUMvField[list], absPartIdx);
  // Bound at offset 0, unlike the motion field above, so indices into these two count from the
  // source's start, not the view's.
  m_acProjMvField[REF_PIC_LIST_0].bindView(source->m_acProjMvField[REF_PIC_LIST_0], 0);
  m_acProjMvField[REF_PIC_LIST_1].bindView(source->m_acProjMvField[REF_PIC_LIST_1], 0);
}

void TComDataCU::initSubCUView(TComDataCU* source, uint32_t absPartIdx)
{
  initSubCUViewForChannel(source, absPartIdx, REF_PIC_LIST_0);
  m_cnnUpsampleFlag = source->m_cnnUpsampleFlag;
  const ChannelType other = getTextType() == CHANNEL_TYPE_LUMA ? CHANNEL_TYPE_CHROMA : CHANNEL_TYPE_LUMA;
  for (int a = 0; a < NUM_CHANNEL_BYTE_ARRAYS; a++)
  {
    m_channelBytes[other][a] = offsetArray(source->m_channelBytes[other][a], absPartIdx);
  }
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    for (int a = 0; a < NUM_COMPONENT_BYTE_ARRAYS; a++)
    {
      m_componentBytes[c][a] = offsetArray(source->m_componentBytes[c][a], absPartIdx);
    }
  }
  m_apiMVPIdx[REF_PIC_LIST_1] = offsetArray(source->m_apiMVPIdx[REF_PIC_LIST_1], absPartIdx);
  m_apiMVPNum[REF_PIC_LIST_1] = offsetArray(source->m_apiMVPNum[REF_PIC_LIST_1], absPartIdx);
  m_acCUMvField[REF_PIC_LIST_1].bindView(source->m_acCUMvField[REF_PIC_LIST_1], absPartIdx);

  // Coefficients lie in coding order: this CU's start where the coded area ends.
  const uint32_t lumaOffset = uint32_t(m_pcPic->getCodedAreaInCTU());
  // The minimum keeps the unsigned subtraction from wrapping: an offset beyond the capacity leaves
  // 0, not a huge count.
  m_sampleCapacity = source->m_sampleCapacity - std::min(source->m_sampleCapacity, lumaOffset);
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const uint32_t offset = componentSamples(ComponentID(c), lumaOffset);
    m_pcTrCoeff[c] = offsetArray(source->m_pcTrCoeff[c], offset);
    m_pcArlCoeff[c] = offsetArray(source->m_pcArlCoeff[c], offset);
    m_pcIPCMSample[c] = offsetArray(source->m_pcIPCMSample[c], offset);
  }
}

void TComDataCU::setDepthSubParts(uint32_t partIdx, uint32_t depth)
{
  const ChannelType ch = getTextType();
  // Each depth step quarters the unit count and halves the side: 1024 units at depth 2 leave 64. A
  // square block is one contiguous run in z-order, which is why memset suffices here, while
  // setSizeSubParts needs a rectangle fill.
  const uint32_t count = m_pcPic->getNumPartitionsInCtu() >> (2 * depth);
  const uint8_t side = uint8_t(ctuSize() >> depth);
  std::memset(m_channelBytes[ch][CH_DEPTH] + partIdx, int(depth), count);
  std::memset(m_channelBytes[ch][CH_WIDTH] + partIdx, side, count);
  std::memset(m_channelBytes[ch][CH_HEIGHT] + partIdx, side, count);
}

void TComDataCU::setSizeSubParts(uint32_t width, uint32_t height, uint32_t partIdx)
{
  assert(width <= 256 && height <= 256);
  const ChannelType ch = getTextType();
  fillPartRect(uint8_t(width), m_channelBytes[ch][CH_WIDTH], partIdx, width, height);
  fillPartRect(uint8_t(height), m_channelBytes[ch][CH_HEIGHT], partIdx, width, height);
}

void TComDataCU::clearTuFlagsSubParts(uint32_t partIdx)
{
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    fillAtPart(m_componentBytes[c][CB_CBF], 0, partIdx);
  }
}

void TComDataCU::setPackedPairSubParts(uint32_t partIdx)
{
  const ChannelType ch = getTextType();
  // The index can exceed one byte, so it is split over two arrays: 300 is stored as 44 low and 1
  // high.
  fillAtPart(m_channelBytes[ch][CH_QT_LEAF_LO], uint8_t(partIdx & 0xFF), partIdx);
  fillAtPart(m_channelBytes[ch][CH_QT_LEAF_HI], uint8_t(partIdx >> 8), partIdx);
}

void TComDataCU::setChromaQpAdjSubParts(uint8_t value, uint32_t partIdx)
{
  fillAtPart(m_partBytes[PB_CHROMA_QP_ADJ], value, partIdx);
}
