// TComDataCU: the neighbours of a partition across CU, CTU, slice and tile borders and
// between CTUs coded at full and at reduced resolution, and the QP prediction of a
// quantisation group.
//
// Indices are z-order indices of 4x4 units. A CTU coded at reduced resolution keeps its
// units in the first quarter of the z-order, i.e. in the top-left quadrant of the raster
// grid; unit (x, y) of that quadrant stands for the full-resolution units (2x, 2y) to
// (2x + 1, 2y + 1). A lookup that crosses into a CTU of the other resolution translates
// the index into that CTU's grid.

#include "TComDataCU.h"
#include "TComPic.h"

namespace
{
// Unit grid of the CTU: W units a row, N in all (CTUs are square).
struct UnitGrid
{
  uint32_t W;
  uint32_t N;
};

UnitGrid gridOf(const TComPic* pic)
{
  return UnitGrid{ pic->getNumPartInCtuWidth(), pic->getNumPartitionsInCtu() };
}

uint32_t z2r(uint32_t z) { return ZscanToRasterTable[z]; }
uint32_t r2z(uint32_t r) { return g_auiRasterToZscan[r]; }
}  // namespace

const TComDataCU* TComDataCU::ctuRecord() const
{
  return m_pcPic->getCtu(m_ctuRsAddr);
}

uint32_t TComDataCU::ctuPelX() const
{
  return (m_ctuRsAddr % m_pcPic->getFrameWidthInCtus()) * ctuSize();
}

uint32_t TComDataCU::ctuPelY() const
{
  return (m_ctuRsAddr / m_pcPic->getFrameWidthInCtus()) * ctuSize();
}

uint32_t TComDataCU::remapNeighbourIdx(NeighbourKind kind, const TComDataCU* neighbourCtu, uint32_t outIdx,
                                       uint32_t curPartIdx, uint32_t offsetUnits) const
{
  const ChannelType ch = getTextType();
  const bool rc = isReducedResolution(ch);
  const bool rn = neighbourCtu->isReducedResolution(ch);
  if (!rc && !rn)
  {
    return outIdx;
  }
  const UnitGrid g = gridOf(m_pcPic);
  const uint32_t W = g.W;
  const uint32_t N = g.N;
  const uint32_t a = offsetUnits;
  const uint32_t c = curPartIdx;
  const uint32_t r = z2r(c);
  // Raster index of the current unit in the other grid.
  const uint32_t inReduced = rc ? r : z2r(c / 4);  // used when the neighbour is reduced
  const uint32_t inFull = rc ? z2r(4 * c) : r;     // used when the neighbour is full
  switch (kind)
  {
  case NB_LEFT:
    return rn ? r2z(inReduced + W / 2 - 1) : r2z(inFull + W - 1);
  case NB_ABOVE:
    return rn ? r2z(inReduced + N / 2 - W) : r2z(inFull + N - W);
  case NB_ABOVE_LEFT_IN_ABOVE:
    return rn ? r2z(inReduced + N / 2 - W - 1) : r2z(inFull + N - W - 1);
  case NB_ABOVE_LEFT_IN_LEFT:
    if (!rn)
    {
      return r2z(inFull - 1);
    }
    if (!rc && inReduced < W)
    {
      // The full-resolution unit lies in the second row, whose above-left neighbour is
      // in the first row of the reduced grid: its last unit of that row.
      return r2z(W / 2 - 1);
    }
    return r2z(inReduced - W / 2 - 1);
  case NB_ABOVE_LEFT_IN_ABOVE_LEFT:
    return rn ? r2z(N / 2 - W / 2 - 1) : outIdx;
  case NB_BELOW_LEFT_IN_LEFT:
    if (!rn)
    {
      return r2z(inFull + 2 * W * (a + 1) - 1);
    }
    return rc ? r2z(r + W * (a + 1) - W / 2 - 1) : r2z(inReduced + W * ((a + 1) >> 1) - W / 2 - 1);
  case NB_ABOVE_RIGHT_IN_ABOVE:
    if (!rn)
    {
      return r2z(inFull + N + 2 * a - W);
    }
    return rc ? r2z(r + a - W + N / 2) : r2z(inReduced + N / 2 + a / 2 - W);
  case NB_ABOVE_RIGHT_IN_ABOVE_RIGHT:
    // The bottom-left area of the above-right CTU: full-resolution column a - 1 of its
    // last row, in the reduced grid column (a - 1) / 2 of the quadrant's last row.
    return rn ? r2z(N / 2 - W + (a - 1) / 2) : outIdx;
  }
  return outIdx;
}

const TComDataCU* TComDataCU::getLeftOrAboveNeighbour(uint32_t& outIdx, uint32_t curPartIdx, bool above,
                                                      bool enforceSliceRestriction, bool enforceTileRestriction) const
{
  const UnitGrid g = gridOf(m_pcPic);
  const int W = int(g.W);
  const uint32_t r = z2r(curPartIdx);
  const int origin = int(z2r(m_absZIdxInCtu));
  if (!(above ? isZeroRow(int(r), W) : isZeroCol(int(r), W)))
  {
    outIdx = r2z(above ? r - g.W : r - 1);
    // Past the CU's first row (column) the neighbour lies inside the CU.
    if (!(above ? isEqualRow(int(r), origin, W) : isEqualCol(int(r), origin, W)))
    {
      outIdx = getRelZorderIdx(m_absZIdxInCtu, outIdx);
      return this;
    }
    return ctuRecord();
  }
  outIdx = r2z(above ? r - g.W + g.N : r + g.W - 1);
  const TComDataCU* ctu = above ? m_pCtuAbove : m_pCtuLeft;
  if ((enforceSliceRestriction && !isSameSlice(ctu)) || (enforceTileRestriction && !isSameTile(ctu)))
  {
    return nullptr;
  }
  if (ctu != nullptr)
  {
    outIdx = remapNeighbourIdx(above ? NB_ABOVE : NB_LEFT, ctu, outIdx, curPartIdx, 0);
  }
  return ctu;
}

const TComDataCU* TComDataCU::getLeftNeighbour(uint32_t& outIdx, uint32_t curPartIdx, bool enforceSliceRestriction,
                                               bool enforceTileRestriction) const
{
  return getLeftOrAboveNeighbour(outIdx, curPartIdx, false, enforceSliceRestriction, enforceTileRestriction);
}

const TComDataCU* TComDataCU::getAboveNeighbour(uint32_t& outIdx, uint32_t curPartIdx, bool enforceSliceRestriction,
                                                bool enforceTileRestriction) const
{
  return getLeftOrAboveNeighbour(outIdx, curPartIdx, true, enforceSliceRestriction, enforceTileRestriction);
}

const TComDataCU* TComDataCU::getAboveLeftNeighbour(uint32_t& outIdx, uint32_t curPartIdx) const
{
  const UnitGrid g = gridOf(m_pcPic);
  const uint32_t r = z2r(curPartIdx);
  const bool firstCol = isZeroCol(int(r), int(g.W));
  const bool firstRow = isZeroRow(int(r), int(g.W));
  const TComDataCU* ctu = nullptr;
  NeighbourKind kind;
  if (!firstCol && !firstRow)
  {
    outIdx = r2z(r - g.W - 1);
    if (!isEqualRowOrCol(int(r), int(z2r(m_absZIdxInCtu)), int(g.W)))
    {
      outIdx = getRelZorderIdx(m_absZIdxInCtu, outIdx);
      return this;
    }
    return ctuRecord();
  }
  if (firstRow && !firstCol)
  {
    outIdx = r2z(r - g.W + g.N - 1);
    ctu = m_pCtuAbove;
    kind = NB_ABOVE_LEFT_IN_ABOVE;
  }
  else if (firstCol && !firstRow)
  {
    outIdx = r2z(r - 1);
    ctu = m_pCtuLeft;
    kind = NB_ABOVE_LEFT_IN_LEFT;
  }
  else
  {
    outIdx = r2z(g.N - 1);
    ctu = m_pCtuAboveLeft;
    kind = NB_ABOVE_LEFT_IN_ABOVE_LEFT;
  }
  if (!isSameSliceAndTile(ctu))
  {
    return nullptr;
  }
  outIdx = remapNeighbourIdx(kind, ctu, outIdx, curPartIdx, 0);
  return ctu;
}

const TComDataCU* TComDataCU::codedNeighbourInCtu(uint32_t& outIdx, uint32_t curRaster, uint32_t targetRaster,
                                                  uint32_t cornerRaster) const
{
  if (m_pcPic->getCodedMap(RasterToPelTables[0][targetRaster] / MIN_PU_SIZE,
                           RasterToPelTables[1][targetRaster] / MIN_PU_SIZE) == 0)
  {
    return nullptr;
  }
  outIdx = r2z(targetRaster);
  if (!isEqualRowOrCol(int(curRaster), int(cornerRaster), int(m_pcPic->getNumPartInCtuWidth())))
  {
    outIdx = getRelZorderIdx(m_absZIdxInCtu, outIdx);
    return this;
  }
  return ctuRecord();
}

const TComDataCU* TComDataCU::getBelowLeftNeighbour(uint32_t& outIdx, uint32_t curPartIdx, uint32_t offsetUnits) const
{
  const UnitGrid g = gridOf(m_pcPic);
  const uint32_t H = m_pcPic->getNumPartInCtuHeight();
  const uint32_t scale = isReducedResolution(getTextType()) ? 2 : 1;
  const uint32_t unitHeight = m_pcPic->getMinCUHeight();
  const uint32_t r = z2r(curPartIdx);
  outIdx = NOT_VALID_PART_IDX;
  const uint32_t sampleRow = scale * (RasterToPelTables[1][r] + offsetUnits * unitHeight) + ctuPelY();
  if (sampleRow >= uint32_t(getSlice()->getSPS()->getPicHeightInLumaSamples()) ||
      int(r) >= (int(H / scale) - int(offsetUnits)) * int(g.W))
  {
    return nullptr;
  }
  if (!isZeroCol(int(r), int(g.W)))
  {
    const uint32_t bottomLeft = z2r(m_absZIdxInCtu) + g.W * (getHeight(0) / unitHeight - 1);
    return codedNeighbourInCtu(outIdx, r, r + offsetUnits * g.W - 1, bottomLeft);
  }
  const TComDataCU* left = m_pCtuLeft;
  if (!isSameSliceAndTile(left))
  {
    return nullptr;
  }
  outIdx = remapNeighbourIdx(NB_BELOW_LEFT_IN_LEFT, left, r2z(r + g.W * (offsetUnits + 1) - 1), curPartIdx,
                             offsetUnits);
  return left;
}

const TComDataCU* TComDataCU::getAboveRightNeighbour(uint32_t& outIdx, uint32_t curPartIdx, uint32_t offsetUnits) const
{
  const UnitGrid g = gridOf(m_pcPic);
  const uint32_t scale = isReducedResolution(getTextType()) ? 2 : 1;
  const uint32_t unitWidth = m_pcPic->getMinCUWidth();
  const uint32_t r = z2r(curPartIdx);
  outIdx = NOT_VALID_PART_IDX;
  const uint32_t sampleCol = scale * (RasterToPelTables[0][r] + offsetUnits * unitWidth) + ctuPelX();
  if (sampleCol >= uint32_t(getSlice()->getSPS()->getPicWidthInLumaSamples()))
  {
    return nullptr;
  }
  const bool firstRow = isZeroRow(int(r), int(g.W));
  if (int(r % g.W) >= int(g.W / scale) - int(offsetUnits))
  {
    // The target lies in the next CTU, which is coded only when it is the above-right one.
    const TComDataCU* aboveRight = m_pCtuAboveRight;
    if (!firstRow || !isSameSliceAndTile(aboveRight))
    {
      return nullptr;
    }
    outIdx = remapNeighbourIdx(NB_ABOVE_RIGHT_IN_ABOVE_RIGHT, aboveRight, r2z(g.N - g.W + offsetUnits - 1),
                               curPartIdx, offsetUnits);
    return aboveRight;
  }
  if (!firstRow)
  {
    const uint32_t topRight = z2r(m_absZIdxInCtu) + getWidth(0) / unitWidth - 1;
    return codedNeighbourInCtu(outIdx, r, r + offsetUnits - g.W, topRight);
  }
  const TComDataCU* above = m_pCtuAbove;
  if (!isSameSliceAndTile(above))
  {
    return nullptr;
  }
  outIdx = remapNeighbourIdx(NB_ABOVE_RIGHT_IN_ABOVE, above, r2z(r + offsetUnits - g.W + g.N), curPartIdx,
                             offsetUnits);
  return above;
}

// ---- QP prediction ----

const TComDataCU* TComDataCU::getQuantGroupLeft(uint32_t& outIdx) const
{
  const uint32_t W = gridOf(m_pcPic).W;
  const uint32_t r = z2r(m_quantGroupZorderIdx);
  if (isZeroCol(int(r), int(W)))
  {
    return nullptr;
  }
  outIdx = r2z(r - 1);
  return ctuRecord();
}

const TComDataCU* TComDataCU::getQuantGroupAbove(uint32_t& outIdx) const
{
  const uint32_t W = gridOf(m_pcPic).W;
  const uint32_t r = z2r(m_quantGroupZorderIdx);
  if (isZeroRow(int(r), int(W)))
  {
    return nullptr;
  }
  outIdx = r2z(r - W);
  return ctuRecord();
}

int TComDataCU::getPredictedQP(uint32_t /*partIdx*/) const
{
  uint32_t idx = 0;
  const TComDataCU* left = getQuantGroupLeft(idx);
  const int qpLeft = left != nullptr ? left->getQP(idx) : m_qpPredictionReference;
  const TComDataCU* above = getQuantGroupAbove(idx);
  const int qpAbove = above != nullptr ? above->getQP(idx) : m_qpPredictionReference;
  return (qpLeft + qpAbove + 1) >> 1;
}

int TComDataCU::getCtuInitialQP() const
{
  const TComPicSym* picSym = m_pcPic->getPicSym();
  const uint32_t tsAddr = picSym->getCtuRsToTsAddrMap(m_ctuRsAddr);
  const int sliceQp = m_pcSlice->getSliceQp();
  if (tsAddr == m_pcSlice->getSliceCurStartCtuTsAddr() || tsAddr == 0)
  {
    return sliceQp;
  }
  const TComDataCU* prev = m_pcPic->getCtu(picSym->getCtuTsToRsAddrMap(tsAddr - 1));
  if (!isSameSlice(prev))
  {
    return sliceQp;
  }
  return isSameSliceTileAndRow(prev) ? prev->getCodedQP(getTextType()) : sliceQp;
}

bool TComDataCU::isLossless(uint32_t partIdx) const
{
  return m_pcSlice->getPPS()->getTransquantBypassEnabledFlag() && getCUTransquantBypass(partIdx) != 0;
}
