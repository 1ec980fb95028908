// TComDataCU: partition index arithmetic, split codes, QP over the coding tree and the
// per-partition setters.

#include <cstring>

#include "TComDataCU.h"
#include "TComPic.h"

namespace
{
// The table holds the log2 of a size relative to MIN_CU_LOG2, so the constant is added back here.
// A size without an entry reads as negative and trips the assertion; the upper bound is tested
// first so that the lookup stays inside the table.
uint32_t log2Size(uint32_t size)
{
  assert(size <= uint32_t(MAX_CU_SIZE) && g_aucConvertToBit[size] >= 0);
  return uint32_t(g_aucConvertToBit[size] + MIN_CU_LOG2);
}
}  // namespace

// ---- accessors with a rule ----

uint32_t TComDataCU::getBTSplitCode(ChannelType chType, uint32_t idx) const
{
  // The 32-bit code is spread over four byte planes, lowest byte first, which relies on the four
  // CH_SPLIT_CODE planes being consecutive. Each split level owns one nibble, level 0 lowest:
  // bytes 0x74, 0x06, 0, 0 give 0x0674, that is 4 at level 0, 7 at level 1 and 6 at level 2.
  uint8_t* const* bytes = &m_channelBytes[chType][CH_SPLIT_CODE_0];
  return uint32_t(bytes[0][idx]) | uint32_t(bytes[1][idx]) << 8 | uint32_t(bytes[2][idx]) << 16 |
         uint32_t(bytes[3][idx]) << 24;
}

uint32_t TComDataCU::getQTLeafZorderIdxOfPart(uint32_t idx) const
{
  // The index may need more than eight bits and is therefore kept as a low and a high byte plane,
  // under the channel this CU is coded for.
  const ChannelType ch = getTextType();
  return uint32_t(m_channelBytes[ch][CH_QT_LEAF_LO][idx]) | uint32_t(m_channelBytes[ch][CH_QT_LEAF_HI][idx]) << 8;
}

uint8_t TComDataCU::getIntraDir(ChannelType chType, uint32_t idx) const
{
  // When only luma is kept at reduced resolution, a chroma CU counts four partitions for each luma
  // entry. Four consecutive z-order entries form one square, so dividing by four finds the
  // covering one: index 13 reads entry 3.
  if (chType == CHANNEL_TYPE_LUMA && getTextType() == CHANNEL_TYPE_CHROMA &&
      isReducedResolution(CHANNEL_TYPE_LUMA) && !isReducedResolution(CHANNEL_TYPE_CHROMA))
  {
    idx /= 4;
  }
  return m_channelBytes[chType][CH_INTRA_DIR][idx];
}

// ---- index arithmetic ----

uint32_t TComDataCU::offsetPart(uint32_t partIdx, uint32_t dx, uint32_t dy) const
{
  // The offsets are in samples and are truncated to whole units. The sum is formed in raster order
  // because z-order indices can't be added along a row or column. Nothing clips the result: an
  // offset past the right edge would run on into the next raster row, so callers must stay inside
  // the CTU.
  const CuPartitionLayout layout = getPartitionLayout();
  return layout.partOfRaster(layout.rasterOfPart(partIdx) + (dy / MIN_PU_SIZE) * layout.unitsPerCtuRow + dx / MIN_PU_SIZE);
}

uint32_t TComDataCU::getRelZorderIdx(uint32_t uiCUZIdxInCTU, uint32_t uiPartZIdxInCTU) const
{
  // The flag selects how partitions of this CU are numbered: by plain z-order distance from the
  // CU's first partition, or by position relative to it. The two differ once a binary or triple
  // split puts a CU off the quadtree grid.
  if (m_useAbsoluteZIdxToCtu)
  {
    return uiPartZIdxInCTU - uiCUZIdxInCTU;
  }
  return getRelZorderIdxRaster(uiCUZIdxInCTU, uiPartZIdxInCTU);
}

uint32_t TComDataCU::getRelZorderIdxRaster(uint32_t uiCUZIdxInCTU, uint32_t uiPartZIdxInCTU) const
{
  if (uiPartZIdxInCTU == uiCUZIdxInCTU)
  {
    return 0;
  }
  if (uiCUZIdxInCTU == 0)
  {
    return uiPartZIdxInCTU;
  }
  // The part must belong to the CU, so that it lies at or to the right of and below the CU's
  // origin; the unsigned raster difference would wrap otherwise.
  assert(uiCUZIdxInCTU<=uiPartZIdxInCTU);
  // The raster difference is the offset inside the CU, turned back into z-order. For a CU at
  // z-index 1 and a part at 4, the raster positions are 1 and 2, the difference is 1 and so is the
  // result, where plain subtraction would give 3.
  return g_auiRasterToZscan[ZscanToRasterTable[uiPartZIdxInCTU] - ZscanToRasterTable[uiCUZIdxInCTU]];
}

uint32_t TComDataCU::getBufferPartIdx(uint32_t partIdx) const
{
  // With absolute numbering, partIdx is a z-order distance, so adding the CU's index gives the CTU
  // position, which is then made relative through the raster. A CU at 1 with partIdx 3 reaches CTU
  // index 4 and buffer entry 1. Without it, partIdx already has that form.
  return m_useAbsoluteZIdxToCtu ? getRelZorderIdxRaster(m_absZIdxInCtu, m_absZIdxInCtu + partIdx) : partIdx;
}

void TComDataCU::getTopRightPart(uint32_t partIdx, uint32_t& topLeft, uint32_t& topRight) const
{
  // partIdx counts from the CU, but both results are absolute z-order indices in the CTU.
  topLeft = addZorderIdx(m_absZIdxInCtu, partIdx);
  // The last unit of the top row is width in units minus one to the right: a 16-wide part with
  // 4-sample units adds 3 to the raster index.
  topRight = g_auiRasterToZscan[ZscanToRasterTable[topLeft] + getWidth(partIdx) / m_pcPic->getMinCUWidth() - 1];
}

void TComDataCU::getBottomLeftPart(uint32_t partIdx, uint32_t& bottomLeft) const
{
  // As in getTopRightPart, the input is relative to the CU and the output absolute in the CTU. The
  // step is height in units minus one, counted in whole raster rows.
  const uint32_t topLeft = addZorderIdx(m_absZIdxInCtu, partIdx);
  bottomLeft = g_auiRasterToZscan[ZscanToRasterTable[topLeft] +
                                  numPartsInCtuWidth() * (getHeight(partIdx) / m_pcPic->getMinCUHeight() - 1)];
}

void TComDataCU::getTopRightPart(uint32_t& topLeft, uint32_t& topRight) const
{
  // The whole-CU form needs no addZorderIdx, because the CU's own index is already absolute.
  topLeft = m_absZIdxInCtu;
  topRight = g_auiRasterToZscan[ZscanToRasterTable[topLeft] + getWidth(0) / m_pcPic->getMinCUWidth() - 1];
}

void TComDataCU::getBottomLeftPart(uint32_t& bottomLeft) const
{
  bottomLeft = g_auiRasterToZscan[ZscanToRasterTable[m_absZIdxInCtu] +
                                  numPartsInCtuWidth() * (getHeight(0) / m_pcPic->getMinCUHeight() - 1)];
}

void TComDataCU::getBottomRightPart(uint32_t& bottomRight) const
{
  // Both steps are added in raster order before the single conversion back: down to the last unit
  // row, then right to the last unit column.
  bottomRight = g_auiRasterToZscan[ZscanToRasterTable[m_absZIdxInCtu] +
                                   numPartsInCtuWidth() * (getHeight(0) / m_pcPic->getMinCUHeight() - 1) +
                                   getWidth(0) / m_pcPic->getMinCUWidth() - 1];
}

void TComDataCU::getPartIndexAndSize(uint32_t& partIdx, uint32_t& width, uint32_t& height) const
{
  // The CU is reported as one single part that starts at its own first partition.
  partIdx = 0;
  width = getWidth(0);
  height = getHeight(0);
}

void TComDataCU::getMvField(const TComDataCU* cu, uint32_t partIdx, RefPicList list, MvRefPair& out)
{
  // An absent CU yields a zero vector with reference index -1, which readers testing for an index
  // of at least zero treat as an unused list.
  out = cu != nullptr ? cu->getCUMvField(list)->getMvRefPair(partIdx) : MvRefPair(MotionVector(), -1);
}

// ---- split codes ----

uint32_t TComDataCU::getBTSizeDelta(uint32_t partIdx) const
{
  // Counts how many times the block was halved below its quadtree leaf. A nibble with the quarter
  // bit stands for two halvings, another nonzero one for one: code 0x74 gives 1 + 2 = 3, an eighth
  // of the leaf's area.
  uint32_t delta = 0;
  for (uint32_t code = getBTSplitCode(partIdx); code != 0; code >>= 4)
  {
    const uint32_t nibble = code & 15;
    delta += nibble != 0 ? (nibble & SPLIT_CODE_QUARTER_BIT) + 1 : 0;
  }
  return delta;
}

uint32_t TComDataCU::countBTLevels(uint32_t splitCode)
{
  uint32_t levels = 0;
  // Levels are filled from the lowest nibble without gaps, so the first zero nibble ends the
  // count. The level bound is tested before the shift, which keeps a completely filled code from
  // shifting too far.
  while (levels < MAX_BT_LEVELS && ((splitCode >> (4 * levels)) & 15) != 0)
  {
    levels++;
  }
  return levels;
}

int TComDataCU::getSizeDeltaIndex(uint32_t partIdx, uint32_t width, uint32_t height) const
{
  // The difference of the log2 areas is the number of halvings from the leaf to the given block: a
  // 64x64 leaf and a 64x8 block give 12 - 6 - 3 = 3. It is signed, so a block larger than the leaf
  // shows up as negative.
  const uint32_t leafSize = ctuSize() >> getDepth(partIdx);
  return int(2 * log2Size(leafSize)) - int(log2Size(width)) - int(log2Size(height));
}

uint32_t TComDataCU::getBTDepth(uint32_t partIdx, uint32_t width, uint32_t height) const
{
  int iDeltaSizeIdx = getSizeDeltaIndex(partIdx, width, height);
  uint32_t code = getBTSplitCode(partIdx);
  uint32_t depth = 0;
  // Finds the level at which the split path has the given size, by paying off the halvings nibble
  // by nibble. For 64x8 in a 64x64 leaf with code 0x74, 3 drops to 2 and then to 0, giving depth
  // 2. A size between two levels, such as one needing 2 halvings here, ends at -1 and trips the
  // assertion.
  while (iDeltaSizeIdx >= 1 && (code & 15) != 0)
  {
    iDeltaSizeIdx -= int(code & SPLIT_CODE_QUARTER_BIT) + 1;
    code >>= 4;
    depth++;
  }
  assert(iDeltaSizeIdx==0);
  return depth;
}

void TComDataCU::storeBTSplitMode(uint32_t s, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiBTDepth)
{
  const uint32_t uiAbsPartIdx = 0;
  // The stored code must already describe the path down to this block, so levels have to be
  // written from the top downwards.
  assert(uiBTDepth == getBTDepth(uiAbsPartIdx, uiWidth, uiHeight));
  assert(uiBTDepth < MAX_BT_LEVELS);
  // Levels 0-1 are held by byte 0, 2-3 by byte 1, and so on.
  const uint32_t byteIdx = uiBTDepth / 2;
  const uint32_t levelInByte = uiBTDepth - 2 * byteIdx;
  {
    const uint32_t uiBTDepth = levelInByte;
    assert(uiBTDepth <= 1);
    (void)uiBTDepth;
  }
  const uint32_t shift = 4 * levelInByte;
  uint8_t* bytes = m_channelBytes[getTextType()][CH_SPLIT_CODE_0 + byteIdx];
  // Only this level's nibble is replaced; the byte's other nibble is taken from the first
  // partition and written to the whole block. At depth 3 that means byte 1, shift 4, with the
  // nibble of level 2 kept.
  const uint8_t base = uint8_t(bytes[uiAbsPartIdx] & ~(15u << shift));
  auto withNibble = [&](uint32_t nibble) { return uint8_t(base | (nibble << shift)); };

  // Both halves of a binary split shrink alike, so one nibble serves the entire block. A mode of 0
  // takes this path too and clears the level.
  if ((s & 2) == 0)
  {
    fillPartRect(withNibble(s), bytes, uiAbsPartIdx, uiWidth, uiHeight);
    return;
  }
  // The outer parts of a triple split are a quarter of the block and the centre is a half, so they
  // need different nibbles for the size arithmetic to work. Mode 6 is stored as 7 in the quarters
  // and 6 in the centre.
  const uint8_t quarter = withNibble(s | SPLIT_CODE_QUARTER_BIT);
  const uint8_t centre = withNibble(s & 14);
  switch (s >> 2)
  {
  case 1:  // horizontal: quarter, half, quarter stacked
    // With a height of 32 the strips start at 0, 8 and 24 and are 8, 16 and 8 high.
    fillPartRect(quarter, bytes, uiAbsPartIdx, uiWidth, uiHeight / 4);
    fillPartRect(centre, bytes, offsetPart(uiAbsPartIdx, 0, uiHeight / 4), uiWidth, uiHeight / 2);
    fillPartRect(quarter, bytes, offsetPart(uiAbsPartIdx, 0, 3 * uiHeight / 4), uiWidth, uiHeight / 4);
    break;
  case 2:  // vertical: quarter, half, quarter side by side
    fillPartRect(quarter, bytes, uiAbsPartIdx, uiWidth / 4, uiHeight);
    fillPartRect(centre, bytes, offsetPart(uiAbsPartIdx, uiWidth / 4, 0), uiWidth / 2, uiHeight);
    fillPartRect(quarter, bytes, offsetPart(uiAbsPartIdx, 3 * uiWidth / 4, 0), uiWidth / 4, uiHeight);
    break;
  default: assert(0); break;
  }
}

void TComDataCU::deriveQTLeafGeometry()
{
  // Recovers where the CU lies inside its quadtree leaf, once from its position and once by
  // replaying the split path; the closing assertion compares the two.
  const uint32_t unitsPerRow = numPartsInCtuWidth();
  const uint32_t leafSize = ctuSize() >> getDepth(0);
  const uint32_t leafUnits = leafSize / MIN_PU_SIZE;
  const uint32_t uiZorderIdx = m_absZIdxInCtu;
  const uint32_t raster = ZscanToRasterTable[uiZorderIdx];
  const uint32_t cuX = raster % unitsPerRow;
  const uint32_t cuY = raster / unitsPerRow;
  // A quadtree leaf starts at a multiple of its own size, so dropping the remainder gives its
  // origin. With a leaf of 4 units, a CU at column 6 belongs to the leaf at column 4 and has an
  // offset of 2 units.
  const uint32_t leafX = cuX - cuX % leafUnits;
  const uint32_t leafY = cuY - cuY % leafUnits;
  m_uiQTLeafZorderIdx = g_auiRasterToZscan[leafY * unitsPerRow + leafX];
  m_qtLeafOffsetX = int((cuX - leafX) * MIN_PU_SIZE);
  m_qtLeafOffsetY = int((cuY - leafY) * MIN_PU_SIZE);

  const uint32_t code = getBTSplitCode(0);
  const uint32_t uiBTDepth = countBTLevels(code);
  // Only meaningful for a CU below at least one binary or triple split.
  assert(uiBTDepth>=1);

  // The rectangle of each level's parts inside the leaf, in samples; part [0] is carried
  // to the next level.
  uint32_t xParent[3] = { 0, 0, 0 };
  uint32_t yParent[3] = { 0, 0, 0 };
  uint32_t wParent = leafSize;
  uint32_t hParent = leafSize;
  int areaOffset = 0;
  for (uint32_t level = 0; level < uiBTDepth; level++)
  {
    const uint32_t nibble = (code >> (4 * level)) & 15;
    // m_btPath has the same layout as the split code, one nibble per level, but holds which part
    // was entered at each level.
    const uint32_t part = (m_btPath >> (4 * level)) & 15;
    const int area = int((wParent / MIN_PU_SIZE) * (hParent / MIN_PU_SIZE));
    const bool horizontal = (nibble >> 2) == 1;
    const bool tripleSplit = (nibble & 2) != 0;
    // The references pick the direction being split, so one body serves horizontal and vertical
    // splits alike.
    uint32_t& extent = horizontal ? hParent : wParent;
    uint32_t* origin = horizontal ? yParent : xParent;
    uint32_t* across = horizontal ? xParent : yParent;
    assert(part < (tripleSplit ? 3u : 2u));
    if (!tripleSplit)
    {
      // The extent is halved first because the second part starts one new extent further on.
      extent /= 2;
      origin[part] = origin[0] + part * extent;
      // The area offset counts the units of the parts coded before this one. In a leaf of 64
      // units, entering part 1 of a triple split adds 16; entering part 1 of a binary split of
      // that 32-unit part adds 16 more, giving 32.
      areaOffset += int(part) * area / 2;
    }
    else
    {
      static const uint32_t quarterOffsets[3] = { 0, 1, 3 };  // in quarters of the extent
      // Here the origin has to be computed before the extent changes, since the offsets are
      // quarters of the parent. For an extent of 32, part 2 starts at 24 and is 8 long.
      origin[part] = origin[0] + quarterOffsets[part] * extent / 4;
      areaOffset += int(quarterOffsets[part]) * area / 4;
      extent = part == 1 ? extent / 2 : extent / 4;
    }
    // The coordinate across the split is unchanged but must be copied to the same slot, because
    // both coordinates of that slot become the parent's next.
    across[part] = across[0];
    xParent[0] = xParent[part];
    yParent[0] = yParent[part];
  }
  m_qtLeafAreaOffset = areaOffset;
  assert(uiZorderIdx == m_uiQTLeafZorderIdx + g_auiRasterToZscan[(yParent[0]>>MIN_CU_LOG2)*getPic()->getNumPartInCtuWidth() + (xParent[0]>>MIN_CU_LOG2)]);
}

// ---- QP over the coding tree ----

void TComDataCU::setQPOfUncodedParts(int qp, uint32_t partIdx, uint32_t depth, uint32_t width, uint32_t height,
                                     uint32_t& foundIdx, bool& stop)
{
  // Walks the tree in coding order and writes qp into each leaf ahead of the first one with a
  // residual. stop is shared by reference through the recursion, so once it is set the remaining
  // siblings return at once. The caller has to start with it false; foundIdx is written only when
  // a coded leaf is found.
  if (stop)
  {
    return;
  }
  if (depth < getDepth(partIdx))
  {
    // A quarter of the partitions at this depth, which is the z-order distance between the four
    // children: 256 partitions at depth 1 give 64 / 4 = 16.
    const uint32_t step = (m_pcPic->getNumPartitionsInCtu() >> (2 * depth)) / 4;
    for (uint32_t i = 0; i < 4; i++)
    {
      setQPOfUncodedParts(qp, partIdx + i * step, depth + 1, width / 2, height / 2, foundIdx, stop);
    }
    return;
  }
  // Binary and triple splits keep depth unchanged, so the level to look at is derived from the
  // current block size. A zero nibble there means that the block is not split further.
  const uint32_t nibble = getBTSplitModeAt(partIdx, getBTDepth(partIdx, width, height));
  switch (nibble)
  {
  case SPLIT_CODE_HOR_BT:
    setQPOfUncodedParts(qp, partIdx, depth, width, height / 2, foundIdx, stop);
    setQPOfUncodedParts(qp, offsetPart(partIdx, 0, height / 2), depth, width, height / 2, foundIdx, stop);
    return;
  case SPLIT_CODE_VER_BT:
    setQPOfUncodedParts(qp, partIdx, depth, width / 2, height, foundIdx, stop);
    setQPOfUncodedParts(qp, offsetPart(partIdx, width / 2, 0), depth, width / 2, height, foundIdx, stop);
    return;
  case SPLIT_CODE_HOR_TT:
  // partIdx is the first quarter of the split, whose stored nibble carries the quarter bit, so
  // both forms have to be accepted.
  case SPLIT_CODE_HOR_TT | SPLIT_CODE_QUARTER_BIT:
    setQPOfUncodedParts(qp, partIdx, depth, width, height / 4, foundIdx, stop);
    setQPOfUncodedParts(qp, offsetPart(partIdx, 0, height / 4), depth, width, height / 2, foundIdx, stop);
    setQPOfUncodedParts(qp, offsetPart(partIdx, 0, 3 * height / 4), depth, width, height / 4, foundIdx, stop);
    return;
  case SPLIT_CODE_VER_TT:
  case SPLIT_CODE_VER_TT | SPLIT_CODE_QUARTER_BIT:
    setQPOfUncodedParts(qp, partIdx, depth, width / 4, height, foundIdx, stop);
    setQPOfUncodedParts(qp, offsetPart(partIdx, width / 4, 0), depth, width / 2, height, foundIdx, stop);
    setQPOfUncodedParts(qp, offsetPart(partIdx, 3 * width / 4, 0), depth, width / 4, height, foundIdx, stop);
    return;
  default: break;
  }

  // A leaf CU.
  const bool hasChroma = m_chromaFormat != CHROMA_400;
  const bool lumaResidual = getCbf(partIdx, COMPONENT_Y) != 0;
  // The format is tested first, so that chroma flags are not read when there are no chroma planes.
  const bool chromaResidual = hasChroma && (getCbf(partIdx, COMPONENT_Cb) != 0 || getCbf(partIdx, COMPONENT_Cr) != 0);
  bool residual;
  // Outside intra slices a residual of either kind makes the leaf coded. In an intra slice only
  // the channel this CU belongs to counts.
  if (!m_pcSlice->isIntra())
  {
    residual = lumaResidual || chromaResidual;
  }
  else
  {
    residual = getTextType() == CHANNEL_TYPE_LUMA ? lumaResidual : chromaResidual;
  }
  if (residual)
  {
    stop = true;
    foundIdx = partIdx;
  }
  else
  {
    fillQPInRect(qp, partIdx, width, height);
  }
}

void TComDataCU::fillQPInRect(int qp, uint32_t partIdx, uint32_t width, uint32_t height)
{
  // Outside intra slices the QP is written under the luma channel only. The cast keeps the bit
  // pattern of a negative QP: -3 is stored as 253.
  assert(m_pcSlice->isIntra() || getTextType() == CHANNEL_TYPE_LUMA);
  fillPartRect(uint8_t(int8_t(qp)), m_channelBytes[getTextType()][CH_QP], partIdx, width, height);
}

// ---- rectangle fills and setters ----

void TComDataCU::fillPartRectRecord(const MergeComplexCandidateRecord& record, MergeComplexCandidateRecord* entries,
                                    uint32_t partIdx, uint32_t width, uint32_t height) const
{
  fillPartRect(record, entries, partIdx, width, height);
}

void TComDataCU::fillPartRectByte(uint8_t value, uint8_t* entries, uint32_t partIdx, uint32_t width,
                                  uint32_t height) const
{
  fillPartRect(value, entries, partIdx, width, height);
}

void TComDataCU::fillAtPart(uint8_t* entries, uint8_t value, uint32_t partIdx)
{
  // The area comes from the size stored at partIdx, so width and height have to be set before any
  // setter that goes through here.
  fillPartRect(value, entries, partIdx, getWidth(partIdx), getHeight(partIdx));
}

void TComDataCU::fillOverCu(uint8_t* entries, uint8_t value)
{
  fillAtPart(entries, value, 0);
}

void TComDataCU::setCbfSubParts(uint8_t cbf, ComponentID compID, uint32_t partIdx)
{
  fillAtPart(m_componentBytes[compID][CB_CBF], cbf, partIdx);
}

void TComDataCU::setiMVFlagSubParts(uint8_t flag)
{
  fillOverCu(m_partBytes[PB_IMV_FLAG], flag);
}

void TComDataCU::setOBMCFlagSubParts(uint8_t flag)
{
  fillOverCu(m_partBytes[PB_OBMC_FLAG], flag);
}

void TComDataCU::setICFlagSubParts(uint8_t flag)
{
  fillOverCu(m_partBytes[PB_IC_FLAG], flag);
}

void TComDataCU::setSkipFlagSubParts(uint8_t flag)
{
  fillOverCu(m_partBytes[PB_SKIP], flag);
}

void TComDataCU::setSecondaryTransformIdxSubParts(ChannelType chType, uint8_t idx)
{
  fillOverCu(m_channelBytes[chType][CH_SECONDARY_TRANSFORM_IDX], idx);
}

void TComDataCU::setPredModeSubParts(PredMode mode)
{
  fillOverCu(m_partBytes[PB_PRED_MODE], uint8_t(mode));
}

void TComDataCU::setChromaQpAdjSubParts(uint8_t value)
{
  fillOverCu(m_partBytes[PB_CHROMA_QP_ADJ], value);
}

void TComDataCU::setIntraDirSubParts(ChannelType chType, uint8_t dir, uint32_t partIdx)
{
  fillAtPart(m_channelBytes[chType][CH_INTRA_DIR], dir, partIdx);
}

void TComDataCU::setMergeFlagSubParts(uint8_t flag, uint32_t partIdx)
{
  fillAtPart(m_partBytes[PB_MERGE_FLAG], flag, partIdx);
}

void TComDataCU::setMergeIndexSubParts(uint8_t idx, uint32_t partIdx)
{
  fillAtPart(m_partBytes[PB_MERGE_INDEX], idx, partIdx);
}

void TComDataCU::setFRUCMgrModeSubParts(uint8_t mode)
{
  fillOverCu(m_partBytes[PB_FRUC_MODE], mode);
}

void TComDataCU::setMergeTypeSubParts(uint8_t type)
{
  fillOverCu(m_partBytes[PB_MERGE_TYPE], type);
}

void TComDataCU::setInterDirSubParts(uint8_t dir, uint32_t partIdx)
{
  fillAtPart(m_partBytes[PB_INTER_DIR], dir, partIdx);
}

void TComDataCU::setMVPIdxSubParts(int idx, RefPicList list, uint32_t partIdx)
{
  // The entries are signed but filled as raw bytes; -1 is written as 0xFF.
  fillAtPart(reinterpret_cast<uint8_t*>(m_apiMVPIdx[list]), uint8_t(int8_t(idx)), partIdx);
}

void TComDataCU::setMVPNumSubParts(int num, RefPicList list, uint32_t partIdx)
{
  fillAtPart(reinterpret_cast<uint8_t*>(m_apiMVPNum[list]), uint8_t(int8_t(num)), partIdx);
}

void TComDataCU::setCuTernaryIndexSubParts(uint8_t idx, uint32_t partIdx)
{
  fillAtPart(m_partBytes[PB_TERNARY_INDEX], idx, partIdx);
}

void TComDataCU::setCuTernaryIndexSubParts(uint8_t idx, bool skip, uint32_t partIdx)
{
  // With skip set, the stored index is left as it was, not cleared.
  if (!skip)
  {
    setCuTernaryIndexSubParts(idx, partIdx);
  }
}

void TComDataCU::setEmtCuFlagSubParts(uint8_t flag)
{
  fillOverCu(m_partBytes[PB_EMT_CU_FLAG], flag);
}

void TComDataCU::clearTransformSkipFlags()
{
  // Clears the flag of every component over the whole CU, whatever part was set last.
  for (auto& component : m_componentBytes)
  {
    fillOverCu(component[CB_TRANSFORM_SKIP], 0);
  }
}

void TComDataCU::setTransformSkipSubParts(uint8_t flag, uint32_t partIdx)
{
  setTransformSkipSubParts(flag, COMPONENT_Y, partIdx);
}

void TComDataCU::setTransformSkipSubParts(uint8_t flag, ComponentID compID, uint32_t partIdx)
{
  fillAtPart(m_componentBytes[compID][CB_TRANSFORM_SKIP], flag, partIdx);
}

void TComDataCU::setCrossComponentPredictionAlphaSubParts(int8_t alpha, ComponentID compID, uint32_t partIdx)
{
  // A negative alpha keeps its bit pattern in the byte plane, so -8 is stored as 248.
  fillAtPart(m_componentBytes[compID][CB_CCP_ALPHA], uint8_t(alpha), partIdx);
}

void TComDataCU::setExplicitRdpcmModeSubParts(uint8_t mode, ComponentID compID, uint32_t partIdx)
{
  fillAtPart(m_componentBytes[compID][CB_EXPLICIT_RDPCM], mode, partIdx);
}

void TComDataCU::setKltFlagSubParts(uint8_t flag, ComponentID compID, uint32_t partIdx)
{
  fillAtPart(m_componentBytes[compID][CB_KLT_FLAG], flag, partIdx);
}

void TComDataCU::setEmtTuIdxSubParts(uint8_t idx, uint32_t partIdx)
{
  setEmtTuIdxSubParts(idx, COMPONENT_Y, partIdx);
}

void TComDataCU::setEmtTuIdxSubParts(uint8_t idx, ComponentID compID, uint32_t partIdx)
{
  fillAtPart(m_componentBytes[compID][CB_EMT_TU_IDX], idx, partIdx);
}

void TComDataCU::setCUTransquantBypassSubParts(uint8_t flag, uint32_t partIdx, uint32_t /*depth*/)
{
  // The depth is ignored; the area follows from the size stored at partIdx.
  fillAtPart(m_partBytes[PB_TRANSQUANT_BYPASS], flag, partIdx);
}

void TComDataCU::setPCMFlagSubParts(uint32_t partIdx, uint32_t /*depth*/)
{
  // Can only raise the flag; there is no value argument to clear it with.
  fillAtPart(m_partBytes[PB_PCM_FLAG], 1, partIdx);
}
