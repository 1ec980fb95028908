// TComDataCU: initialisation of trial CUs and sub-CUs for the encoder's mode decision,
// and the working copy of a CTU for its chroma tree.

#include <cstring>

#include "TComDataCU.h"
#include "TComPic.h"

// Binds the CU to a CTU and puts its origin at the CTU's top-left sample, with z-order offset 0.
// The position follows from the raster address: with 10 CTUs per row and a CTU size of 128,
// address 23 is column 3 of row 2, so x is 384 and y is 256.
void TComDataCU::placeAtCtu(TComPic* pic, TComSlice* slice, uint32_t ctuRsAddr)
{
  m_pcPic = pic;
  m_unitsPerCtuRow = pic->getNumPartInCtuWidth();
  m_pcSlice = slice;
  m_ctuRsAddr = ctuRsAddr;
  const uint32_t frameWidthInCtus = pic->getFrameWidthInCtus();
  m_uiCUPelX = (ctuRsAddr % frameWidthInCtus) * pic->getCtuSize();
  m_uiCUPelY = (ctuRsAddr / frameWidthInCtus) * pic->getCtuSize();
  m_absZIdxInCtu = 0;
}

// Carries the CTU's cost, distortion and bit totals over instead of resetting them, unlike
// startSubCU and initTrialCU. The CTU must already be bound to a picture and slice, because
// placeAtCtu reads the frame layout through them.
void TComDataCU::initFromCtu(const TComDataCU* ctu)
{
  placeAtCtu(ctu->m_pcPic, ctu->m_pcSlice, ctu->m_ctuRsAddr);
  m_dTotalCost = ctu->m_dTotalCost;
  m_uiTotalDistortion = ctu->m_uiTotalDistortion;
  m_uiTotalBits = ctu->m_uiTotalBits;
  m_uiTotalBins = ctu->m_uiTotalBins;
  m_uiNumPartition = m_pcPic->getNumPartitionsInCtu();
  std::copy_n(ctu->m_reducedResolution, int(MAX_NUM_CHANNEL_TYPE), m_reducedResolution);
  m_cnnUpsampleFlag = ctu->m_cnnUpsampleFlag;

  // Every per-partition copy below uses this one count, so the assert is what ties those copies to
  // the number of partitions allocated here.
  const uint32_t n = m_uiNumPartition;
  assert(n <= m_uiNumPartsAllocated);
  for (PartByteArray a : { PB_SKIP, PB_PRED_MODE, PB_TRANSQUANT_BYPASS, PB_CHROMA_QP_ADJ, PB_TERNARY_INDEX,
                           PB_EMT_CU_FLAG, PB_PCM_FLAG })
  {
    std::memcpy(m_partBytes[a], ctu->m_partBytes[a], n);
  }
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    for (ChannelByteArray a : { CH_SECONDARY_TRANSFORM_IDX, CH_QP, CH_DEPTH, CH_WIDTH, CH_HEIGHT, CH_SPLIT_CODE_0,
                                CH_SPLIT_CODE_1, CH_SPLIT_CODE_2, CH_SPLIT_CODE_3 })
    {
      std::memcpy(m_channelBytes[ch][a], ctu->m_channelBytes[ch][a], n);
    }
  }
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    for (int a = 0; a < NUM_COMPONENT_BYTE_ARRAYS; a++)
    {
      std::memcpy(m_componentBytes[c][a], ctu->m_componentBytes[c][a], n);
    }
  }
  // The reduced luma tree holds a quarter of the partitions of the full-resolution
  // chroma tree.
  const uint8_t* lumaDir = ctu->m_channelBytes[CHANNEL_TYPE_LUMA][CH_INTRA_DIR];
  uint8_t* dstDir = m_channelBytes[CHANNEL_TYPE_LUMA][CH_INTRA_DIR];
  // The stretch applies only to a chroma copy whose luma is reduced while chroma is not. Four
  // consecutive z-order partitions form a 2x2 square and share one luma direction, so partitions 4
  // to 7 all read luma entry 1.
  if (getTextType() == CHANNEL_TYPE_CHROMA && ctu->isReducedResolution(CHANNEL_TYPE_LUMA) &&
      !ctu->isReducedResolution(CHANNEL_TYPE_CHROMA))
  {
    for (uint32_t p = 0; p < n; p++)
    {
      dstDir[p] = lumaDir[p / 4];
    }
  }
  else
  {
    std::memcpy(dstDir, lumaDir, n);
  }
  const uint32_t ctuSamples = ctuSize() * ctuSize();
  copySampleBuffers(*this, 0, *ctu, 0, ctuSamples, COMPONENT_Y, COMPONENT_Y);
}

// Reads the flags from the picture's own CTU, so m_pcPic and m_ctuRsAddr must be set first. That
// is why the sub-CU initialisers call startSubCU before this.
void TComDataCU::takeReducedResolutionFromCtu()
{
  const TComDataCU* ctu = m_pcPic->getCtu(m_ctuRsAddr);
  const ChannelType ch = getTextType();
  m_reducedResolution[ch] = ctu->m_reducedResolution[ch];
  // A chroma CU takes the luma flag as well, since the two trees may differ in resolution. A luma
  // CU leaves its chroma flag as it was.
  if (ch == CHANNEL_TYPE_CHROMA)
  {
    m_reducedResolution[CHANNEL_TYPE_LUMA] = ctu->m_reducedResolution[CHANNEL_TYPE_LUMA];
  }
}

// Takes the parent's place in the picture but none of its results. The cost starts at MAX_DOUBLE
// so that a real candidate compares lower, while the sums start at 0. Position and partition count
// are left to the caller.
void TComDataCU::startSubCU(const TComDataCU* parent)
{
  m_pcPic = parent->m_pcPic;
  m_unitsPerCtuRow = parent->m_unitsPerCtuRow;
  m_pcSlice = parent->m_pcSlice;
  m_ctuRsAddr = parent->m_ctuRsAddr;
  m_dTotalCost = MAX_DOUBLE;
  m_uiTotalDistortion = 0;
  m_uiTotalBits = 0;
  m_uiTotalBins = 0;
}

void TComDataCU::linkNeighbourCtusFrom(const TComDataCU* other)
{
  m_pCtuAboveLeft = other->m_pCtuAboveLeft;
  m_pCtuAboveRight = other->m_pCtuAboveRight;
  m_pCtuAbove = other->m_pCtuAbove;
  m_pCtuLeft = other->m_pCtuLeft;
}

// Resets the CU for another trial at the place it already occupies. Position, partition count and
// neighbour links are kept, so they must have been set beforehand.
void TComDataCU::initTrialCU(uint32_t depth, int qp, bool transquantBypass, uint32_t width, uint32_t height,
                             int splitCode)
{
  const ChannelType ch = getTextType();
  m_dTotalCost = MAX_DOUBLE;
  m_uiTotalDistortion = 0;
  m_uiTotalBits = 0;
  m_uiTotalBins = 0;
  takeReducedResolutionFromCtu();
  m_cnnUpsampleFlag = 0;

  // One zero dimension is enough to replace both with the stored size of partition 0. This has to
  // happen before setTreeRun is given the new size.
  if (width == 0 || height == 0)
  {
    width = getWidth(ch, 0);
    height = getHeight(ch, 0);
  }
  // The cast through uint32_t keeps a split code with its top bit set positive in 64 bits, so it
  // cannot turn into a negative value such as the -1 that initBinarySubCU passes.
  const int64_t code = splitCode == KEEP_SPLIT_CODE ? int64_t(getBTSplitCode(ch, 0)) : int64_t(uint32_t(splitCode));

  // The rectangle from the CU origin, whatever the index space of the record.
  CuPartitionLayout layout = getPartitionLayout();
  layout.useAbsoluteZIdx = false;
  forEachPartitionRun(layout, 0, width, height, [&](uint32_t first, uint32_t count) {
    resetModeRun(first, count, transquantBypass ? 1 : 0);
    setTreeRun(ch, first, count, qp, depth, width, height, m_absZIdxInCtu, code);
  });
  for (CuMotionField& field : m_acCUMvField)
  {
    field.resetCuArea();
  }
  clearSampleBuffers(width * height, true);
}

// Bit 0 of partUnitIdx selects the right half and bit 1 the lower half, which matches z-order. For
// a parent of 256 partitions and a sub-CU size of 64, index 3 lies 192 partitions on, at offset
// (64, 64).
void TComDataCU::initQuadSubCU(const TComDataCU* parent, uint32_t partUnitIdx, uint32_t depth, int qp,
                               bool withDefaults)
{
  assert(partUnitIdx<4);
  startSubCU(parent);
  m_uiNumPartition = parent->m_uiNumPartition / 4;
  m_absZIdxInCtu = parent->m_absZIdxInCtu + partUnitIdx * m_uiNumPartition;
  const uint32_t size = ctuSize() >> depth;
  m_uiCUPelX = parent->m_uiCUPelX + (partUnitIdx & 1) * size;
  m_uiCUPelY = parent->m_uiCUPelY + (partUnitIdx >> 1) * size;
  m_btPath = 0;
  takeReducedResolutionFromCtu();
  m_cnnUpsampleFlag = parent->m_cnnUpsampleFlag;

  setTreeRun(getTextType(), 0, m_uiNumPartition, qp, depth, size, size, m_absZIdxInCtu, 0);
  // Without defaults, mode data, samples and motion keep their previous content, so a caller
  // passing false must not rely on them.
  if (withDefaults)
  {
    resetModeRun(0, m_uiNumPartition, 0);
    clearSampleBuffers(size * size, true);
    for (CuMotionField& field : m_acCUMvField)
    {
      field.resetCuArea();
    }
  }
  linkNeighbourCtusFrom(parent);
  std::copy_n(parent->m_apcCUColocated, int(NUM_REF_PIC_LIST_01), m_apcCUColocated);
}

void TComDataCU::initBinarySubCU(const TComDataCU* parent, uint32_t partUnitIdx, uint32_t depth, uint32_t width,
                                 uint32_t height, uint32_t splitMode, int qp, bool withDefaults)
{
  // The range test needs the four triple split modes to be consecutive in the enumeration.
  const bool triple = splitMode >= TT_SUBCU_HOR_CENTRE && splitMode <= TT_SUBCU_VER_SIDE;
  if (triple)
  {
    assert(partUnitIdx<3);
  }
  else
  {
    assert(partUnitIdx<2);
  }
  if (splitMode < BT_SUBCU_HOR || splitMode > TT_SUBCU_VER_SIDE)
  {
    assert(splitMode==2);
    splitMode = BT_SUBCU_VER;
  }

  startSubCU(parent);
  uint32_t x = parent->m_uiCUPelX;
  uint32_t y = parent->m_uiCUPelY;
  // Width and height are those of the sub-CU. In a triple split of a CU 64 high, the centre is 32
  // high and starts at height / 2 = 16, while the second side part is 16 high and starts at 3 *
  // height = 48.
  switch (splitMode)
  {
  case BT_SUBCU_HOR: y += partUnitIdx * height; break;
  case BT_SUBCU_VER: x += partUnitIdx * width; break;
  case TT_SUBCU_HOR_CENTRE: y += height / 2; break;
  case TT_SUBCU_VER_CENTRE: x += width / 2; break;
  case TT_SUBCU_HOR_SIDE: y += partUnitIdx == 0 ? 0 : 3 * height; break;
  default: x += partUnitIdx == 0 ? 0 : 3 * width; break;
  }
  m_uiCUPelX = x;
  m_uiCUPelY = y;
  const uint32_t ctu = ctuSize();
  const uint32_t unitsPerRow = numPartsInCtuWidth();
  // A binary or triple part need not be a z-order quarter of its parent, so its index is looked up
  // from its position instead of being added to the parent's.
  m_absZIdxInCtu = g_auiRasterToZscan[((y % ctu) / m_pcPic->getMinCUHeight()) * unitsPerRow +
                                      (x % ctu) / m_pcPic->getMinCUWidth()];
  const bool sidePart = splitMode == TT_SUBCU_HOR_SIDE || splitMode == TT_SUBCU_VER_SIDE;
  m_uiNumPartition = parent->m_uiNumPartition / (sidePart ? 4 : 2);

  std::memcpy(m_splitSearchPairs, parent->m_splitSearchPairs, sizeof(m_splitSearchPairs));
  m_btPartIdx = partUnitIdx;
  linkNeighbourCtusFrom(parent);
  std::copy_n(parent->m_apcCUColocated, int(NUM_REF_PIC_LIST_01), m_apcCUColocated);

  const uint32_t uiRasterSrc = ZscanToRasterTable[parent->m_absZIdxInCtu];
  const uint32_t uiRasterDst = ZscanToRasterTable[m_absZIdxInCtu];
  assert(uiRasterSrc<=uiRasterDst);
  const uint32_t offsetRaster = uiRasterDst - uiRasterSrc;

  takeReducedResolutionFromCtu();
  m_cnnUpsampleFlag = parent->m_cnnUpsampleFlag;
  const ChannelType ch = getTextType();
  // The same unit has a different index in each record: inner addresses this sub-CU and outer the
  // parent, so the split codes must be copied with both.
  forEachNestedRun(unitsPerRow, offsetRaster, width, height, [&](uint32_t inner, uint32_t outer, uint32_t count) {
    if (withDefaults)
    {
      resetModeRun(inner, count, 0);
    }
    setTreeRun(ch, inner, count, qp, depth, width, height, m_absZIdxInCtu, -1);
    for (uint32_t b = 0; b < 4; b++)
    {
      std::memcpy(m_channelBytes[ch][CH_SPLIT_CODE_0 + b] + inner, parent->m_channelBytes[ch][CH_SPLIT_CODE_0 + b] + outer,
                  count);
    }
  });
  if (withDefaults)
  {
    clearSampleBuffers(width * height, true);
    for (CuMotionField& field : m_acCUMvField)
    {
      field.resetCuArea();
    }
  }

  const uint32_t uiBTDepth = getBTLevelCount(0);
  assert(uiBTDepth >= 1);
  // Each binary level owns four bits of the path, so the parent's lower levels stay intact. Part 2
  // at level 3 adds 2 << 8 = 512.
  m_btPath = parent->m_btPath + (uiBTDepth >= 1 ? partUnitIdx << (4 * (uiBTDepth - 1)) : 0);
  deriveQTLeafGeometry();
}
