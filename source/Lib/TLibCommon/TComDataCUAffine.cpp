// Affine motion of a CU: the per-sub-block motion field from three control-point
// vectors, the corner form of the field, the affine neighbour test, the extrapolation of
// control points from an affine neighbour and the affine merge candidate. Encoder and
// decoder derive the same fields, so every rounding step here is bitstream semantics.

#include "TComDataCU.h"
#include "TComPic.h"

namespace
{
// Side of the sub-blocks along one direction: a divisor of side, at least 4.
uint32_t affineSubblockSide(const MotionVector& delta, uint32_t side)
{
  const int d = std::max(delta.getAbsHor(), delta.getAbsVer());
  if (d == 0)
  {
    return side;
  }
  int n = std::max(1, int(side) / d);
  while (side % uint32_t(n) != 0)
  {
    n--;
  }
  return std::max(4u, uint32_t(n));
}

int scaleUp(int v, int shift) { return v * (1 << shift); }
}  // namespace

void TComDataCU::getAffineSubblockSize(const MotionVector* cp, uint32_t width, uint32_t height, uint32_t& subWidth,
                                       uint32_t& subHeight)
{
  subWidth = affineSubblockSide(cp[1] - cp[0], width);
  subHeight = affineSubblockSide(cp[2] - cp[0], height);
}

void TComDataCU::deriveAffineSubblockMvs(uint32_t partIdx, MotionVector* cp, RefPicList list, bool sixParam)
{
  const int W = getWidth(partIdx);
  const int H = getHeight(partIdx);
  const int mW = int(m_pcPic->getMinCUWidth());
  const int mH = int(m_pcPic->getMinCUHeight());
  uint32_t bw = 0;
  uint32_t bh = 0;
  getAffineSubblockSize(cp, uint32_t(W), uint32_t(H), bw, bh);

  if (!sixParam)
  {
    if (H / W < 2)
    {
      cp[2] = MotionVector(cp[0].getHor() - (cp[1].getVer() - cp[0].getVer()) * H / W,
                           cp[0].getVer() + (cp[1].getHor() - cp[0].getHor()) * H / W);
    }
    else
    {
      cp[1] = MotionVector(cp[0].getHor() + (cp[2].getVer() - cp[0].getVer()) * W / H,
                           cp[0].getVer() - (cp[2].getHor() - cp[0].getHor()) * W / H);
    }
  }

  const int sx = (g_aucConvertToBit[mW] + MIN_CU_LOG2) + 6;
  const int sy = (g_aucConvertToBit[mH] + MIN_CU_LOG2) + 6;
  const int dHorX = scaleUp(cp[1].getHor() - cp[0].getHor(), sx) / W;
  int dVerX = 0;
  int dHorY = 0;
  int dVerY = 0;
  if (sixParam)
  {
    dVerX = scaleUp(cp[1].getVer() - cp[0].getVer(), sx) / W;
    dHorY = scaleUp(cp[2].getHor() - cp[0].getHor(), sy) / H;
    dVerY = scaleUp(cp[2].getVer() - cp[0].getVer(), sy) / H;
  }
  else
  {
    dVerX = scaleUp(cp[1].getVer() - cp[0].getVer(), sy) / W;
    dHorY = -dVerX;
    dVerY = dHorX;
  }

  CuMotionField* field = getCUMvField(list);
  const CuPartitionLayout layout = getPartitionLayout();
  const int bwi = int(bw);
  const int bhi = int(bh);
  for (int y = 0; y < H; y += bhi)
  {
    for (int x = 0; x < W; x += bwi)
    {
      const int hor = (64 * cp[0].getHor() + dHorX * (x / mW) + dHorY * (y / mH) + ((dHorX * bwi) >> 3) +
                       ((dHorY * bhi) >> 3)) >> 6;
      const int ver = (64 * cp[0].getVer() + dVerX * (x / mW) + dVerY * (y / mH) + ((dVerX * bwi) >> 3) +
                       ((dVerY * bhi) >> 3)) >> 6;
      field->fillMv(MotionVector(hor, ver), layout, offsetPart(partIdx, uint32_t(x), uint32_t(y)), bw, bh);
    }
  }
  // The corner sub-blocks keep the control points themselves.
  field->fillMv(cp[0], layout, partIdx, bw, bh);
  field->fillMv(cp[1], layout, offsetPart(partIdx, uint32_t(W) - bw, 0), bw, bh);
  field->fillMv(cp[2], layout, offsetPart(partIdx, 0, uint32_t(H) - bh), bw, bh);
}

void TComDataCU::setAffineMotionField(uint32_t partIdx, const MvRefPair* cp, RefPicList list, bool sixParam)
{
  MotionVector copy[3] = { cp[0].getMv(), cp[1].getMv(), cp[2].getMv() };
  deriveAffineSubblockMvs(partIdx, copy, list, sixParam);
  assert(cp[0].getRefIdx() == cp[1].getRefIdx() && cp[0].getRefIdx() == cp[2].getRefIdx() &&
         "pcMvField[0].getRefIdx() == pcMvField[1].getRefIdx() && pcMvField[0].getRefIdx() == pcMvField[2].getRefIdx()");
  getCUMvField(list)->fillRefIdx(cp[0].getRefIdx(), getPartitionLayout(), partIdx, getWidth(partIdx),
                                 getHeight(partIdx));
}

void TComDataCU::setAffineCornerMvs(uint32_t partIdx, int unused, const MotionVector* cp, RefPicList list)
{
  (void)unused;
  const uint32_t W = getWidth(partIdx);
  const uint32_t H = getHeight(partIdx);
  const uint32_t mW = m_pcPic->getMinCUWidth();
  const uint32_t mH = m_pcPic->getMinCUHeight();
  CuMotionField* field = getCUMvField(list);
  const CuPartitionLayout layout = getPartitionLayout();
  field->fillMv((cp[1] + cp[2]) >> 1, layout, partIdx, W, H);
  field->setMv(partIdx, cp[0]);
  field->setMv(offsetPart(partIdx, W - mW, 0), cp[1]);
  field->setMv(offsetPart(partIdx, 0, H - mH), cp[2]);
  field->setMv(offsetPart(partIdx, W - mW, H - mH), cp[1] + cp[2] - cp[0]);
}

bool TComDataCU::hasAffineNeighbour(uint32_t partIdx) const
{
  if (uint32_t(getWidth(partIdx)) * getHeight(partIdx) < 64)
  {
    return false;
  }
  const uint32_t absIdx = addZorderIdx(m_absZIdxInCtu, partIdx);
  uint32_t lt = 0;
  uint32_t rt = 0;
  uint32_t lb = 0;
  getTopRightPart(partIdx, lt, rt);
  getBottomLeftPart(partIdx, lb);
  uint32_t idx = 0;
  const TComDataCU* candidates[5] = { getLeftNeighbour(idx, lb), nullptr, nullptr, nullptr, nullptr };
  uint32_t indices[5] = { idx, 0, 0, 0, 0 };
  candidates[1] = getAboveNeighbour(indices[1], rt);
  candidates[2] = getAboveRightNeighbour(indices[2], rt);
  candidates[3] = getBelowLeftNeighbour(indices[3], lb);
  candidates[4] = getAboveLeftNeighbour(indices[4], absIdx);
  for (int i = 0; i < 5; i++)
  {
    if (candidates[i] != nullptr && candidates[i]->isAffine(indices[i]))
    {
      return true;
    }
  }
  return false;
}

TComDataCU::AffineNeighbourCorners TComDataCU::getAffineNeighbourCorners(const TComDataCU* neighbour,
                                                                        uint32_t neighbourIdx, RefPicList list) const
{
  const uint32_t origin = neighbour->getQTLeafZorderIdxOfPart(neighbourIdx);
  const uint32_t originRaster = ZscanToRasterTable[origin];
  const uint32_t nW = neighbour->getWidth(neighbourIdx);
  const uint32_t nH = neighbour->getHeight(neighbourIdx);
  const uint32_t topRight = g_auiRasterToZscan[originRaster + nW / m_pcPic->getMinCUWidth() - 1];
  const uint32_t bottomLeft = g_auiRasterToZscan[originRaster + (nH / m_pcPic->getMinCUHeight() - 1) *
                                                                     m_pcPic->getNumPartInCtuWidth()];
  const CuMotionField* field = neighbour->getCUMvField(list);
  AffineNeighbourCorners c;
  c.topLeft = field->getMv(origin);
  c.topRight = field->getMv(topRight);
  c.bottomLeft = field->getMv(bottomLeft);
  c.refIdx = field->getRefIdx(origin);
  c.width = nW;
  c.height = nH;
  c.dx = double(int(m_uiCUPelX) - int(neighbour->ctuPelX() + RasterToPelTables[0][originRaster]));
  c.dy = double(int(m_uiCUPelY) - int(neighbour->ctuPelY() + RasterToPelTables[1][originRaster]));
  return c;
}

namespace
{
// CP0 of the current CU, one component, from the neighbour's corner components d, f, b.
int extrapolatedOrigin(const TComDataCU::AffineNeighbourCorners& c, int d, int f, int b)
{
  return int(d + (f - d) * c.dx / c.width + (b - d) * c.dy / c.height);
}
}  // namespace

void TComDataCU::extrapolateAffineControlPoints(const TComDataCU* neighbour, uint32_t neighbourIdx, RefPicList list,
                                                MotionVector* cp) const
{
  const AffineNeighbourCorners c = getAffineNeighbourCorners(neighbour, neighbourIdx, list);
  const double W = getWidth(0);
  const MotionVector &D = c.topLeft, &F = c.topRight, &B = c.bottomLeft;
  const int cp0h = extrapolatedOrigin(c, D.getHor(), F.getHor(), B.getHor());
  const int cp0v = extrapolatedOrigin(c, D.getVer(), F.getVer(), B.getVer());
  const int cp1h = int(cp0h + (F.getHor() - D.getHor()) * W / c.width);
  const int cp1v = int(cp0v + (F.getVer() - D.getVer()) * W / c.width);
  cp[0] = MotionVector(cp0h, cp0v);
  cp[1] = MotionVector(cp1h, cp1v);
  cp[2] = MotionVector(cp0h - (cp1v - cp0v), cp0v + (cp1h - cp0h));
}

void TComDataCU::deriveAffineMergeCandidate(MvRefPair* cp, uint8_t& interDir, int& found, int& paramType) const
{
  uint32_t lt = 0;
  uint32_t rt = 0;
  uint32_t lb = 0;
  getTopRightPart(lt, rt);
  getBottomLeftPart(lb);
  uint32_t indices[5] = {};
  const TComDataCU* candidates[5] = { getLeftNeighbour(indices[0], lb), getAboveNeighbour(indices[1], rt),
                                      getAboveRightNeighbour(indices[2], rt), getBelowLeftNeighbour(indices[3], lb),
                                      getAboveLeftNeighbour(indices[4], m_absZIdxInCtu) };
  int chosen = -1;
  for (int i = 0; i < 5; i++)
  {
    if (candidates[i] == nullptr || !candidates[i]->isAffine(indices[i]))
    {
      continue;
    }
    if (chosen < 0 || candidates[i]->getWidth(indices[i]) + candidates[i]->getHeight(indices[i]) >
                          candidates[chosen]->getWidth(indices[chosen]) + candidates[chosen]->getHeight(indices[chosen]))
    {
      chosen = i;
    }
  }
  if (chosen < 0)
  {
    found = -1;
    return;
  }
  const TComDataCU* neighbour = candidates[chosen];
  assert(neighbour && "pcTempCU");
  const uint32_t idx = indices[chosen];
  const double W = getWidth(0);
  const double H = getHeight(0);
  const int numLists = m_pcSlice->isInterB() ? 2 : 1;
  for (int l = 0; l < numLists; l++)
  {
    const AffineNeighbourCorners c = getAffineNeighbourCorners(neighbour, idx, RefPicList(l));
    const MotionVector &D = c.topLeft, &F = c.topRight, &B = c.bottomLeft;
    const int cp0h = extrapolatedOrigin(c, D.getHor(), F.getHor(), B.getHor());
    const int cp0v = extrapolatedOrigin(c, D.getVer(), F.getVer(), B.getVer());
    cp[3 * l].setMvRefPair(MotionVector(cp0h, cp0v), c.refIdx);
    cp[3 * l + 1].setMvRefPair(MotionVector(int(cp0h + (F.getHor() - D.getHor()) * W / c.width),
                                            int(cp0v + (F.getVer() - D.getVer()) * W / c.width)),
                               c.refIdx);
    cp[3 * l + 2].setMvRefPair(MotionVector(int(cp0h + (B.getHor() - D.getHor()) * H / c.height),
                                            int(cp0v + (B.getVer() - D.getVer()) * H / c.height)),
                               c.refIdx);
  }
  interDir = neighbour->getInterDir(idx);
  found = 1;
  paramType = 1;
}
