// TComDataCU: decisions that several coding stages take from a CU's data in the same
// way: the coefficient scan of small intra blocks, the neighbour motion that OBMC
// blends, the test for proportional same-side bi-prediction, the window of the
// template search, and whether a CTU, block or partition crosses, or lies inside the
// aligned part of, a picture edge.

#include <cstdlib>

#include "TComDataCU.h"
#include "TComPic.h"

// Takes decisions from a CU's stored modes, motion and position without changing the CU. The OBMC
// part fetches a neighbour's motion and reports whether it differs from the current one. The
// boundary methods build on each other: a CTU or block is first classified by the picture edge it
// crosses, and the partition and alignment tests go on only when exactly one edge is crossed.
// Positions in a CTU coded at reduced resolution are converted to full picture extent before they
// are compared with the picture size.
COEFF_SCAN_TYPE TComDataCU::selectCoeffScanType(uint32_t partIdx, uint32_t width, uint32_t height,
                                                bool isChroma) const
{
  if (!isIntra(partIdx))
  {
    return SCAN_DIAG;
  }
  // The limits follow the chroma subsampling: 4x4 for 4:2:0, 4 wide and 8 high for 4:2:2, and 8x8
  // for 4:4:4 and for luma.
  const uint32_t maxWidth = isChroma && m_chromaFormat != CHROMA_444 ? 4 : 8;
  const uint32_t maxHeight = isChroma && m_chromaFormat == CHROMA_420 ? 4 : 8;
  if (width > maxWidth || height > maxHeight)
  {
    return SCAN_DIAG;
  }
  int mode = getIntraDir(isChroma ? CHANNEL_TYPE_CHROMA : CHANNEL_TYPE_LUMA, partIdx);
  // With 4:2:2 the chroma grid is not square, so the mode is mapped to its angle in that grid
  // before its direction is judged.
  if (isChroma && m_chromaFormat == CHROMA_422)
  {
    // The linear-model modes have no direction (and lie beyond the mapping table).
    if (isLMChromaMode(uint32_t(mode)))
    {
      return SCAN_DIAG;
    }
    mode = g_chroma422IntraAngleMappingTable[mode];
  }
  // The scan runs across the prediction direction: modes within 9 steps of vertical use the
  // horizontal scan, and those near horizontal the vertical one.
  if (std::abs(mode - VER_IDX) <= 9)
  {
    return SCAN_HOR;
  }
  if (std::abs(mode - HOR_IDX) <= 9)
  {
    return SCAN_VER;
  }
  return SCAN_DIAG;
}

// Returns true only when the neighbour is inter coded and its motion differs from the current one.
// The above and left neighbours may lie in another CU, while below and right are read from this
// CU, so the caller asks for those only where the CU has such a unit.
bool TComDataCU::getOBMCNeighbourMotion(uint32_t partIdx, MvRefPair* neighbourMotion, uint8_t& neighbourInterDir,
                                        int dir, MvRefPair* curMotion, uint8_t& curInterDir, uint32_t zIdxBase,
                                        bool& curFetched) const
{
  const TComDataCU* cu = nullptr;
  uint32_t idx = 0;
  switch (dir)
  {
  case OBMC_NEIGHBOUR_ABOVE:
    cu = getAboveNeighbour(idx, addZorderIdx(zIdxBase, partIdx));
    break;
  case OBMC_NEIGHBOUR_LEFT:
    cu = getLeftNeighbour(idx, addZorderIdx(zIdxBase, partIdx));
    break;
  case OBMC_NEIGHBOUR_BELOW:
    cu = this;
    idx = offsetPart(partIdx, 0, m_pcPic->getMinCUHeight());
    break;
  case OBMC_NEIGHBOUR_RIGHT:
    cu = this;
    idx = offsetPart(partIdx, m_pcPic->getMinCUWidth(), 0);
    break;
  default:
    return false;
  }
  if (cu == nullptr || cu->isIntra(idx) || cu->getInterDir(idx) == 0)
  {
    return false;
  }
  // The current motion is read once and kept by the caller through curFetched. The flag must be
  // reset whenever partIdx changes, or the comparison uses the motion of an earlier partition.
  if (!curFetched)
  {
    curInterDir = getInterDir(partIdx);
    for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
    {
      curMotion[l] = getCUMvField(RefPicList(l))->getMvRefPair(partIdx);
    }
    curFetched = true;
  }
  neighbourInterDir = cu->getInterDir(idx);
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    neighbourMotion[l] = cu->getCUMvField(RefPicList(l))->getMvRefPair(idx);
  }
  // A different direction already decides the result; otherwise just the lists in use are
  // compared. The neighbour's motion has been written by now even if the result is false.
  if (neighbourInterDir != curInterDir)
  {
    return true;
  }
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    if ((curInterDir & (1 << l)) && neighbourMotion[l] != curMotion[l])
    {
      return true;
    }
  }
  return false;
}

bool TComDataCU::isProportionalSameSideBiMotion(uint32_t partIdx) const
{
  if (!m_pcSlice->getProportionalBiMotionEnabled() || !m_pcSlice->getCheckLDC())
  {
    return false;
  }
  const MvRefPair m0 = getCUMvField(REF_PIC_LIST_0)->getMvRefPair(partIdx);
  const MvRefPair m1 = getCUMvField(REF_PIC_LIST_1)->getMvRefPair(partIdx);
  if (m0.getRefIdx() < 0 || m1.getRefIdx() < 0)
  {
    return false;
  }
  const int cur = m_pcSlice->getPOC();
  const int d0 = m_pcSlice->getRefPOC(REF_PIC_LIST_0, m0.getRefIdx()) - cur;
  const int d1 = m_pcSlice->getRefPOC(REF_PIC_LIST_1, m1.getRefIdx()) - cur;
  // Both references must lie on the same side of the current picture, at different distances; a
  // distance of 0 makes the product 0 and is rejected too.
  if (d0 == d1 || d0 * d1 <= 0)
  {
    return false;
  }
  const MotionVector& mv0 = m0.getMv();
  const MotionVector& mv1 = m1.getMv();
  if (mv0 == MotionVector() || mv1 == MotionVector())
  {
    return false;
  }
  // Cross-multiplication tests mv0 / d0 == mv1 / d1 without division. With d0 = -1 and d1 = -2,
  // the vectors (4, -2) and (8, -4) pass: -8 equals -8 and 4 equals 4.
  return mv1.getHor() * d0 == mv0.getHor() * d1 && mv1.getVer() * d0 == mv0.getVer() * d1;
}

void getTemplateSearchRange(const TComDataCU* cu, int templateType, int& left, int& right, int& top, int& bottom,
                            int lowerBound, int templateSize, int blockY, int blockX, int offsetYInCtu,
                            int offsetXInCtu)
{
  const TComSPS* sps = cu->getSlice()->getSPS();
  getTemplateSearchRange(sps->getPicWidthInLumaSamples(), sps->getPicHeightInLumaSamples(), int(sps->getCTUSize()),
                         templateType, left, right, top, bottom, lowerBound, templateSize, blockY, blockX,
                         offsetYInCtu, offsetXInCtu);
}

void getTemplateSearchRange(int picWidth, int picHeight, int ctuSize, int templateType, int& left, int& right,
                            int& top, int& bottom, int lowerBound, int templateSize, int blockY, int blockX,
                            int offsetYInCtu, int offsetXInCtu)
{
  // The last position left of / above the CTU at which a templateSize block fits.
  const int lastLeftOfCtu = blockX - templateSize - offsetXInCtu;
  // Subtracting the offset in the CTU gives the CTU's own origin, so a block at 300 with offset 44
  // and template size 8 has its last position at 300 - 8 - 44 = 248, just before 256.
  const int lastAboveCtu = blockY - templateSize - offsetYInCtu;
  // The three windows do not overlap: type 0 starts one column right of where types 1 and 2 end,
  // and type 2 starts one row below type 1.
  switch (templateType)
  {
  case 0:
    right = std::min(picWidth - templateSize, blockX + 64);
    left = std::max(lowerBound, lastLeftOfCtu + 1);
    bottom = lastAboveCtu;
    top = std::max(lowerBound, blockY - 64);
    break;
  case 1:
    left = std::max(lowerBound, blockX - 64);
    right = lastLeftOfCtu;
    top = std::max(lowerBound, lastAboveCtu);
    bottom = blockY;
    break;
  case 2:
    left = std::max(lowerBound, blockX - 64);
    // The window can be empty: at offset 100 in the CTU, left is blockX - 64 but right at most
    // blockX - 100. Callers must expect left > right.
    right = lastLeftOfCtu;
    top = blockY + 1;
    bottom = std::min(lastAboveCtu + ctuSize, picHeight - templateSize);
    break;
  default:
    // An unknown type leaves the four bounds as the caller passed them.
    return;
  }
  // Picture positions become displacements relative to the block.
  left -= blockX;
  right -= blockX;
  top -= blockY;
  bottom -= blockY;
}

// BOUNDARY_NONE covers two cases: the CTU lies fully inside, or it crosses both the right and the
// bottom edge. With a height of 1080 and CTUs of 128, row 8 ends at sample 1151 and so crosses the
// bottom edge.
int TComDataCU::getCtuBoundaryType() const
{
  const TComSPS* sps = m_pcSlice->getSPS();
  const uint32_t size = ctuSize();
  const uint32_t frameWidthInCtus = m_pcPic->getFrameWidthInCtus();
  const bool rightInside = (m_ctuRsAddr % frameWidthInCtus + 1) * size - 1 < uint32_t(sps->getPicWidthInLumaSamples());
  const bool bottomInside = (m_ctuRsAddr / frameWidthInCtus + 1) * size - 1 < uint32_t(sps->getPicHeightInLumaSamples());
  if (rightInside && !bottomInside)
  {
    return BOUNDARY_BOTTOM_ONLY;
  }
  if (!rightInside && bottomInside)
  {
    return BOUNDARY_RIGHT_ONLY;
  }
  return BOUNDARY_NONE;
}

int TComDataCU::getBlockBoundaryType(uint32_t width, uint32_t height) const
{
  const TComSPS* sps = m_pcSlice->getSPS();
  // A block of a reduced-resolution CTU covers twice its extent in the picture.
  const uint32_t reduced = isReducedResolution(getTextType()) ? 1 : 0;
  // For a reduced CTU this equals the CTU origin plus twice the block's end in the CTU, minus 1.
  // Origin 256, offset 16 and width 16 give 287 + 32 = 319, which is 256 + 64 - 1.
  const uint32_t lastX = m_uiCUPelX + width - 1 + (m_uiCUPelX + width - ctuPelX()) * reduced;
  const uint32_t lastY = m_uiCUPelY + height - 1 + (m_uiCUPelY + height - ctuPelY()) * reduced;
  const bool xInside = lastX < uint32_t(sps->getPicWidthInLumaSamples());
  const bool yInside = lastY < uint32_t(sps->getPicHeightInLumaSamples());
  if (xInside && !yInside)
  {
    return BOUNDARY_BOTTOM_ONLY;
  }
  if (!xInside && yInside)
  {
    return BOUNDARY_RIGHT_ONLY;
  }
  return BOUNDARY_NONE;
}

bool TComDataCU::isBoundaryPartInside(uint32_t partIdx) const
{
  if (!m_pcSlice->isIntra())
  {
    return false;
  }
  const int boundary = getCtuBoundaryType();
  if (boundary == BOUNDARY_NONE)
  {
    return false;
  }
  const TComSPS* sps = m_pcSlice->getSPS();
  const uint32_t size = ctuSize();
  const uint32_t limit = getTextType() == CHANNEL_TYPE_CHROMA ? 64 : m_pcSlice->getMaxBTSize();
  // The part of the CTU inside the picture, split greedily into halvings of the CTU
  // down to the limit.
  uint32_t remainder = boundary == BOUNDARY_BOTTOM_ONLY ? uint32_t(sps->getPicHeightInLumaSamples()) % size
                                                        : uint32_t(sps->getPicWidthInLumaSamples()) % size;
  // Counts the halvings from the CTU size down to the limit: 128 with limit 32 gives two, 64 and
  // 32. If the limit is not below the CTU size the loop does not run, the region stays 0 and the
  // result is false.
  const int steps = int(g_aucConvertToBit[size]) - int(g_aucConvertToBit[std::min<uint32_t>(limit, MAX_CU_SIZE)]);
  uint32_t region = 0;
  uint32_t half = size;
  for (int i = 0; i < steps; i++)
  {
    half /= 2;
    if (remainder > half)
    {
      region += half;
      remainder -= half;
    }
  }
  if (region == 0)
  {
    return false;
  }
  uint32_t absIdx = addZorderIdx(m_absZIdxInCtu, partIdx);
  if (isReducedResolution(getTextType()))
  {
    // Four units of the full grid stand for one reduced unit, so this index addresses the same
    // place in full-resolution samples, the scale in which region is measured.
    absIdx *= 4;
  }
  const uint32_t raster = ZscanToRasterTable[absIdx];
  const uint32_t position = boundary == BOUNDARY_BOTTOM_ONLY ? RasterToPelTables[1][raster] : RasterToPelTables[0][raster];
  return position < region;
}

// True when the picture edge runs exactly through the middle of the block, so that halving it puts
// one half inside. With height 1080 and CTUs of 128, 56 rows remain; a block of height 16 at row
// 48 matches, as 48 + 8 = 56.
bool TComDataCU::isBoundaryAlignedBlock(uint32_t width, uint32_t height) const
{
  const int boundary = getBlockBoundaryType(width, height);
  if (boundary == BOUNDARY_NONE)
  {
    return false;
  }
  const TComSPS* sps = m_pcSlice->getSPS();
  const uint32_t size = ctuSize();
  const bool reduced = isReducedResolution(getTextType());
  const uint32_t raster = ZscanToRasterTable[reduced ? 4 * m_absZIdxInCtu : m_absZIdxInCtu];
  // Half the block's extent in the picture: a reduced block covers twice its size.
  if (boundary == BOUNDARY_BOTTOM_ONLY)
  {
    return uint32_t(sps->getPicHeightInLumaSamples()) % size == RasterToPelTables[1][raster] + (reduced ? height : height / 2);
  }
  return uint32_t(sps->getPicWidthInLumaSamples()) % size == RasterToPelTables[0][raster] + (reduced ? width : width / 2);
}
