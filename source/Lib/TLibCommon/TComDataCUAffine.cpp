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
  // The larger component of the difference decides, so neither one changes too fast across a
  // sub-block.
  const int d = std::max(delta.getAbsHor(), delta.getAbsVer());
  // Without a change along this side a single sub-block covers it; this also keeps the division
  // below from dividing by zero.
  if (d == 0)
  {
    return side;
  }
  // The quotient aims at about one vector unit of change per sub-block. It is then lowered until
  // it divides the side, so that the sub-blocks tile it exactly, at the latest at 1. A side of 32
  // with a difference of 3 goes 10, 9, 8; a side of 16 with a difference of 20 starts at 1 and is
  // returned as 4.
  int n = std::max(1, int(side) / d);
  while (side % uint32_t(n) != 0)
  {
    n--;
  }
  return std::max(4u, uint32_t(n));
}

// Multiplies instead of shifting, because vector differences can be negative and a left shift of a
// negative value is not portable.
int scaleUp(int v, int shift) { return v * (1 << shift); }

}  // namespace

void TComDataCU::completeFourParameterModel(MotionVector* cp, int W, int H)
{
  // A four-parameter model is rotation plus scaling, so two control points fix the third. Blocks
  // less than twice as high as wide derive cp[2] from the top edge, taller ones derive cp[1] from
  // the left edge. With cp[0] = (0,0), a 16x16 block turns cp[1] = (4,2) into cp[2] = (-2,4); an
  // 8x16 block turns cp[2] = (-2,4) into cp[1] = (2,1). The integer divisions truncate towards
  // zero.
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

namespace
{

// An affine predictor rounded to quarter sample; a four-parameter one keeps its model by
// deriving the dependent control point from the two rounded ones.
void normaliseAffinePredictor(MotionVector* cp, int W, int H, bool sixParam)
{
  // Three independent control points have no relation to preserve, so each is simply rounded.
  if (sixParam)
  {
    for (int k = 0; k < 3; k++)
    {
      cp[k] = cp[k].roundToQuarterPel();
    }
    return;
  }
  cp[0] = cp[0].roundToQuarterPel();
  // This has to be the same test as in completeFourParameterModel: the point rounded here is the
  // one that method reads, and the other is overwritten by it.
  if (H / W < 2)
  {
    cp[1] = cp[1].roundToQuarterPel();
  }
  else
  {
    cp[2] = cp[2].roundToQuarterPel();
  }
  TComDataCU::completeFourParameterModel(cp, W, H);
}

void appendAffinePredictor(AffineMvpCandidateList& out, const MotionVector* cp)
{
  // Appends all three control points as one entry. The list has a fixed capacity, so the check
  // must come before the write.
  assert(out.iN < MVP_CANDIDATE_CAPACITY);
  std::copy(cp, cp + 3, out.m_acMvCand[out.iN++]);
}
}  // namespace

void TComDataCU::getAffineSubblockSize(const MotionVector* cp, uint32_t width, uint32_t height, uint32_t& subWidth,
                                       uint32_t& subHeight)
{
  // The top edge sets the sub-block width and the left edge the height, each on its own, so
  // sub-blocks need not be square.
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
  // The size is taken from the control points as passed in. The completion below may rewrite one
  // of them, so swapping the two steps could change the sub-block size and with it the whole
  // field.
  getAffineSubblockSize(cp, uint32_t(W), uint32_t(H), bw, bh);

  if (!sixParam)
  {
    completeFourParameterModel(cp, W, H);
  }

  // The gradients are per minimum unit with 6 fractional bits, hence log2 of the unit plus 6. With
  // 4-sample units the shift is 8: a difference of 8 across a width of 16 gives 8 * 256 / 16 =
  // 128, or two vector units per step.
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
    // Rotation plus scaling leaves two free gradients; the vertical ones are the horizontal ones
    // turned by 90 degrees.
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
      // Evaluates the model at the sub-block's centre. The last two terms add half a sub-block, as
      // size / 8 units of 4 samples. With cp[0] at 0, a gradient of 128, x = 4 and 4-wide
      // sub-blocks this gives 128 + 64 = 192, and 192 >> 6 = 3. The final shift rounds towards
      // minus infinity, so replacing it by a division would change negative vectors.
      const int hor = (64 * cp[0].getHor() + dHorX * (x / mW) + dHorY * (y / mH) + ((dHorX * bwi) >> 3) +
                       ((dHorY * bhi) >> 3)) >> 6;
      const int ver = (64 * cp[0].getVer() + dVerX * (x / mW) + dVerY * (y / mH) + ((dVerX * bwi) >> 3) +
                       ((dVerY * bhi) >> 3)) >> 6;
      field->fillMv(MotionVector(hor, ver), layout, offsetPart(partIdx, uint32_t(x), uint32_t(y)), bw, bh);
    }
  }
  // The corner sub-blocks keep the control points themselves.
  field->fillMv(cp[0], layout, partIdx, bw, bh);
  // These fills must follow the loop, since they replace model values. When a sub-block spans a
  // whole side, corners share it and the later fill wins, so their order matters too.
  field->fillMv(cp[1], layout, offsetPart(partIdx, uint32_t(W) - bw, 0), bw, bh);
  field->fillMv(cp[2], layout, offsetPart(partIdx, 0, uint32_t(H) - bh), bw, bh);
}

void TComDataCU::setAffineMotionField(uint32_t partIdx, const MvRefPair* cp, RefPicList list, bool sixParam)
{
  // Works on a copy because the derivation may rewrite one control point, while the caller's
  // points are constant.
  MotionVector copy[3] = { cp[0].getMv(), cp[1].getMv(), cp[2].getMv() };
  deriveAffineSubblockMvs(partIdx, copy, list, sixParam);
  // One reference index is stored for the entire part, so all three control points have to agree
  // on it.
  assert(cp[0].getRefIdx() == cp[1].getRefIdx() && cp[0].getRefIdx() == cp[2].getRefIdx() &&
         "pcMvField[0].getRefIdx() == pcMvField[1].getRefIdx() && pcMvField[0].getRefIdx() == pcMvField[2].getRefIdx()");
  getCUMvField(list)->fillRefIdx(cp[0].getRefIdx(), getPartitionLayout(), partIdx, getWidth(partIdx),
                                 getHeight(partIdx));
}

void TComDataCU::setAffineCornerMvs(uint32_t partIdx, int unused, const MotionVector* cp, RefPicList list)
{
  (void)unused;
  xSetAffineCorners(getCUMvField(list)->getMvArray(), partIdx, cp);
}

void TComDataCU::setAffineCornerMvds(uint32_t partIdx, const MotionVector* cpMvd, RefPicList list)
{
  // Same corner layout as for the vectors, but written to the array of vector differences.
  xSetAffineCorners(getCUMvField(list)->getMvdArray(), partIdx, cpMvd);
}

void TComDataCU::xSetAffineCorners(MotionVector* target, uint32_t partIdx, const MotionVector* cp)
{
  const uint32_t W = getWidth(partIdx);
  const uint32_t H = getHeight(partIdx);
  const uint32_t mW = m_pcPic->getMinCUWidth();
  const uint32_t mH = m_pcPic->getMinCUHeight();
  // The part is first filled with the mean of cp[1] and cp[2], the model's value at the centre,
  // and the four corner units are then overwritten; the fill would erase them if it came later.
  fillPartRect((cp[1] + cp[2]) >> 1, target, partIdx, W, H);
  target[partIdx] = cp[0];
  target[offsetPart(partIdx, W - mW, 0)] = cp[1];
  target[offsetPart(partIdx, 0, H - mH)] = cp[2];
  // The fourth corner follows from linearity. For cp values (0,0), (4,2) and (-2,4) it is (2,6),
  // and the interior holds (1,3).
  target[offsetPart(partIdx, W - mW, H - mH)] = cp[1] + cp[2] - cp[0];
}

bool TComDataCU::hasAffineNeighbour(uint32_t partIdx) const
{
  // Parts of fewer than 64 samples are turned down without looking at neighbours: 8x8 passes, 4x8
  // does not.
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
  // Each lookup returns the neighbouring CU and writes the partition index inside it. The left
  // lookup must run before indices is initialised, because idx is copied from it there.
  const TComDataCU* candidates[5] = { getLeftNeighbour(idx, lb), nullptr, nullptr, nullptr, nullptr };
  uint32_t indices[5] = { idx, 0, 0, 0, 0 };
  candidates[1] = getAboveNeighbour(indices[1], rt);
  candidates[2] = getAboveRightNeighbour(indices[2], rt);
  candidates[3] = getBelowLeftNeighbour(indices[3], lb);
  candidates[4] = getAboveLeftNeighbour(indices[4], absIdx);
  for (int i = 0; i < 5; i++)
  {
    // A neighbour may be absent, so the null test has to come before the query.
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
  // The corner positions are all derived from the index the neighbour stored for this partition,
  // stepping in raster order by the neighbour's size.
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
  // Signed distance in samples from that origin to this CU. Neighbours to the right or below make
  // it negative, hence the casts before subtracting. Held as double so that the extrapolation
  // divides without losing the fraction.
  c.dx = double(int(m_uiCUPelX) - int(neighbour->ctuPelX() + RasterToPelTables[0][originRaster]));
  c.dy = double(int(m_uiCUPelY) - int(neighbour->ctuPelY() + RasterToPelTables[1][originRaster]));
  return c;
}

namespace
{
// CP0 of the current CU, one component, from the neighbour's corner components d, f, b.
int extrapolatedOrigin(const TComDataCU::AffineNeighbourCorners& c, int d, int f, int b)
{
  // Continues the neighbour's linear motion to this CU's corner and truncates towards zero only at
  // the end. With d = 8, f = 12, b = 4, a 16x16 neighbour, dx = 16 and dy = 8 the result is 8 + 4
  // - 2 = 10.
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
  // The neighbour's change per sample along its top edge, carried over this CU's width. It starts
  // from the already truncated origin, so the order of the roundings affects the result.
  const int cp1h = int(cp0h + (F.getHor() - D.getHor()) * W / c.width);
  const int cp1v = int(cp0v + (F.getVer() - D.getVer()) * W / c.width);
  cp[0] = MotionVector(cp0h, cp0v);
  cp[1] = MotionVector(cp1h, cp1v);
  // The third point is the top-edge difference turned by 90 degrees: (4,2) becomes (-2,4). The
  // neighbour's bottom-left corner enters only through cp[0], unlike in
  // deriveAffineMergeCandidate.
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
    // The affine neighbour with the largest width plus height wins; the strict comparison keeps
    // the earlier one on a tie. A 16x16 left neighbour (32) loses to a 32x8 above neighbour (40),
    // but not to a 24x8 one.
    if (chosen < 0 || candidates[i]->getWidth(indices[i]) + candidates[i]->getHeight(indices[i]) >
                          candidates[chosen]->getWidth(indices[chosen]) + candidates[chosen]->getHeight(indices[chosen]))
    {
      chosen = i;
    }
  }
  if (chosen < 0)
  {
    // Without an affine neighbour only found is written; cp, interDir and paramType keep the
    // caller's values.
    found = -1;
    return;
  }
  const TComDataCU* neighbour = candidates[chosen];
  assert(neighbour && "pcTempCU");
  const uint32_t idx = indices[chosen];
  const double W = getWidth(0);
  const double H = getHeight(0);
  // Control points are grouped by list, three each. Outside B slices only the first three entries
  // are written.
  const int numLists = m_pcSlice->isInterB() ? 2 : 1;
  for (int l = 0; l < numLists; l++)
  {
    const AffineNeighbourCorners c = getAffineNeighbourCorners(neighbour, idx, RefPicList(l));
    const MotionVector &D = c.topLeft, &F = c.topRight, &B = c.bottomLeft;
    const int cp0h = extrapolatedOrigin(c, D.getHor(), F.getHor(), B.getHor());
    const int cp0v = extrapolatedOrigin(c, D.getVer(), F.getVer(), B.getVer());
    // The neighbour's reference index is passed on unchanged, so a negative one remains negative
    // for that list.
    cp[3 * l].setMvRefPair(MotionVector(cp0h, cp0v), c.refIdx);
    cp[3 * l + 1].setMvRefPair(MotionVector(int(cp0h + (F.getHor() - D.getHor()) * W / c.width),
                                            int(cp0v + (F.getVer() - D.getVer()) * W / c.width)),
                               c.refIdx);
    // Here the third point follows the neighbour's own left edge, scaled by this CU's height, so
    // the candidate keeps three independent control points.
    cp[3 * l + 2].setMvRefPair(MotionVector(int(cp0h + (B.getHor() - D.getHor()) * H / c.height),
                                            int(cp0v + (B.getVer() - D.getVer()) * H / c.height)),
                               c.refIdx);
  }
  interDir = neighbour->getInterDir(idx);
  found = 1;
  paramType = 1;
}

bool TComDataCU::addAffineNeighbourCandidate(AffineMvpCandidateList& out, RefPicList list, int refIdx, uint32_t pos,
                                             int dir) const
{
  uint32_t idx = 0;
  const TComDataCU* neighbour = getAmvpNeighbour(idx, pos, dir);
  if (neighbour == nullptr || !neighbour->isAffine(idx))
  {
    return false;
  }
  const int targetPoc = m_pcSlice->getRefPOC(list, refIdx);
  // The requested list is tried first, then the other one. At most one predictor is added per
  // position, since the first match returns.
  for (const RefPicList l : { list, RefPicList(1 - list) })
  {
    const int nbRef = neighbour->getCUMvField(l)->getRefIdx(idx);
    // References are compared by picture order count through the neighbour's own slice, because an
    // index may name different pictures in different slices. Equal counts mean the vectors can be
    // used without scaling.
    if (nbRef >= 0 && neighbour->getSlice()->getRefPOC(l, nbRef) == targetPoc)
    {
      MotionVector cp[3];
      extrapolateAffineControlPoints(neighbour, idx, l, cp);
      appendAffinePredictor(out, cp);
      return true;
    }
  }
  return false;
}

bool TComDataCU::addScaledAffineNeighbourCandidate(AffineMvpCandidateList& out, RefPicList list, int refIdx,
                                                   uint32_t pos, int dir) const
{
  uint32_t idx = 0;
  const TComDataCU* neighbour = getAmvpNeighbour(idx, pos, dir);
  if (neighbour == nullptr || !neighbour->isAffine(idx))
  {
    return false;
  }
  const bool targetLongTerm = m_pcSlice->getIsUsedAsLongTerm(list, refIdx);
  int nbRefPoc = 0;
  bool found = false;
  for (const RefPicList l : { list, RefPicList(1 - list) })
  {
    const int nbRef = neighbour->getCUMvField(l)->getRefIdx(idx);
    // Any reference will do as long as both are long-term or both are short-term; the two kinds
    // are not mixed.
    if (nbRef >= 0 && neighbour->getSlice()->getIsUsedAsLongTerm(l, nbRef) == targetLongTerm)
    {
      nbRefPoc = neighbour->getSlice()->getRefPOC(l, nbRef);
      found = true;
      break;
    }
  }
  if (!found)
  {
    return false;
  }
  // The control points come from the list-`list` motion even when the reference was
  // taken from the other list.
  MotionVector cp[3];
  extrapolateAffineControlPoints(neighbour, idx, list, cp);
  // Only short-term motion is scaled by picture distance; long-term vectors are used as
  // extrapolated. All three points get the same ratio, which keeps the shape of the model apart
  // from rounding.
  if (!targetLongTerm)
  {
    const int curPoc = m_pcSlice->getPOC();
    for (MotionVector& v : cp)
    {
      const MotionVector unscaled = v;
      scaleMvByPocDistance(v, unscaled, curPoc, m_pcSlice->getRefPOC(list, refIdx), curPoc, nbRefPoc);
    }
  }
  appendAffinePredictor(out, cp);
  return true;
}

bool TComDataCU::getAffineCombinationCost(uint32_t partIdx, const MotionVector& cp0, const MotionVector& cp1,
                                          const MotionVector& cp2, int& cost, bool sixParam) const
{
  // Equal control points describe plain translation and are rejected. With four parameters cp2 is
  // not looked at here, as it isn't an independent point.
  if (cp1 == cp0 && (!sixParam || cp2 == cp0))
  {
    return false;
  }
  const int W = getWidth(partIdx);
  const int H = getHeight(partIdx);
  const MotionVector d1 = cp1 - cp0;
  const MotionVector d2 = cp2 - cp0;
  // Rejects differences above half the block size, horizontal components against the width and
  // vertical ones against the height: for 16x8 the limits are 8 and 4.
  if (d1.getAbsHor() > (W >> 1) || d1.getAbsVer() > (H >> 1) || d2.getAbsHor() > (W >> 1) ||
      d2.getAbsVer() > (H >> 1))
  {
    return false;
  }
  // Measures how far the three points are from rotation plus scaling; an exact fit costs 0. For
  // 16x16 with d1 = (4,2), d2 = (-2,4) gives |64 - 64| + |-32 + 32| = 0, and d2 = (-2,3) gives 16.
  // cost is written only when true is returned.
  cost = std::abs(d1.getHor() * H - W * d2.getVer()) + std::abs(W * d2.getHor() + H * d1.getVer());
  return true;
}

void TComDataCU::buildAffineAmvpCandidates(uint32_t puIdx, uint32_t partIdx, RefPicList list, int refIdx,
                                           AffineMvpCandidateList& out, bool sixParam)
{
  // Fills the list in stages until it holds two entries: extrapolated affine neighbours, then
  // combinations of corner vectors, then ordinary predictors used as translation. A negative
  // reference index leaves it empty.
  out.iN = 0;
  if (refIdx < 0)
  {
    return;
  }
  // partIdx is absolute in the CTU here, while the size getters expect an index relative to the
  // CU.
  const uint32_t relIdx = getRelZorderIdx(m_absZIdxInCtu, partIdx);
  const int W = getWidth(relIdx);
  const int H = getHeight(relIdx);
  const uint32_t lt = partIdx;
  uint32_t topLeft = 0;
  uint32_t rt = 0;
  uint32_t lb = 0;
  getTopRightPart(topLeft, rt);
  getBottomLeftPart(lb);

  const bool leftSideAffine =
      leftSideNeighbourPasses(lb, [](const TComDataCU* cu, uint32_t idx) { return cu->isAffine(idx); });

  addSpatialPredictors(
      lb, rt, lt, leftSideAffine,
      [&](uint32_t pos, int dir) { return addAffineNeighbourCandidate(out, list, refIdx, pos, dir); },
      [&](uint32_t pos, int dir) { return addScaledAffineNeighbourCandidate(out, list, refIdx, pos, dir); });
  // A second predictor with the first one's CP0 and CP1 is dropped.
  if (out.iN >= 2 && out.m_acMvCand[0][0] == out.m_acMvCand[1][0] && out.m_acMvCand[0][1] == out.m_acMvCand[1][1])
  {
    // A third predictor moves up into the freed slot; with only two, the count alone drops the
    // duplicate. The comparison uses unrounded vectors, as rounding follows below.
    std::copy(out.m_acMvCand[2], out.m_acMvCand[2] + 3, out.m_acMvCand[1]);
    out.iN--;
  }
  for (int i = 0; i < out.iN; i++)
  {
    normaliseAffinePredictor(out.m_acMvCand[i], W, H, sixParam);
  }

  if (out.iN < 2)
  {
    // Corner vectors of the neighbours, without duplicates: unscaled first, then scaled.
    struct CornerSource
    {
      uint32_t pos;
      int dirs[3];
      // Tells how many entries of dirs are real; the zeros that pad the shorter rows are never
      // visited.
      int numDirs;
      int capacity;
    };
    const CornerSource sources[3] = { { lt, { AMVP_ABOVE_LEFT, AMVP_ABOVE, AMVP_LEFT }, 3, 3 },
                                      { rt, { AMVP_ABOVE, AMVP_ABOVE_RIGHT, 0 }, 2, 2 },
                                      { lb, { AMVP_LEFT, AMVP_BELOW_LEFT, 0 }, 2, 2 } };
    MvpCandidateList corners[3];
    for (int c = 0; c < 3; c++)
    {
      const CornerSource& src = sources[c];
      for (int d = 0; d < src.numDirs; d++)
      {
        addAmvpCandidate(corners[c], list, refIdx, src.pos, src.dirs[d], true);
      }
      // Scaled vectors only fill room the unscaled ones left, up to the capacity of this corner.
      for (int d = 0; d < src.numDirs && corners[c].iN < src.capacity; d++)
      {
        addScaledAmvpCandidate(corners[c], list, refIdx, src.pos, src.dirs[d], true);
      }
    }
    struct Combination
    {
      int cost;
      MotionVector cp[3];
    };
    // Sized for the product of the three corner capacities, 3 * 2 * 2 = 12, so raising a capacity
    // means enlarging this array as well.
    Combination sorted[3 * 2 * 2];
    int numSorted = 0;
    for (int i = 0; i < corners[0].iN; i++)
    {
      for (int j = 0; j < corners[1].iN; j++)
      {
        for (int k = 0; k < corners[2].iN; k++)
        {
          Combination comb{ 0, { corners[0].m_acMvCand[i], corners[1].m_acMvCand[j], corners[2].m_acMvCand[k] } };
          if (!getAffineCombinationCost(relIdx, comb.cp[0], comb.cp[1], comb.cp[2], comb.cost, sixParam))
          {
            continue;
          }
          // After the entries of equal cost.
          int at = numSorted;
          // Insertion from the back keeps the array sorted at all times. Ties stay in the order of
          // the nested loops, which matters because only the cheapest entries are used.
          while (at > 0 && sorted[at - 1].cost > comb.cost)
          {
            sorted[at] = sorted[at - 1];
            at--;
          }
          sorted[at] = comb;
          numSorted++;
        }
      }
    }
    // Takes the cheapest combinations until two predictors exist. Rounding comes after the
    // ranking, so costs refer to the unrounded vectors.
    for (int i = 0; i < numSorted && out.iN < 2; i++)
    {
      normaliseAffinePredictor(sorted[i].cp, W, H, sixParam);
      appendAffinePredictor(out, sorted[i].cp);
    }
  }

  if (out.iN < 2)
  {
    // The ordinary predictors are built in the motion field's own candidate list, so that list is
    // changed as a side effect whenever this stage runs.
    MvpCandidateList* amvp = getCUMvField(list)->getMvpCandidateList();
    buildAmvpCandidates(puIdx, partIdx, list, refIdx, *amvp);
    for (int i = 0; i < amvp->iN && out.iN < 2; i++)
    {
      // Three equal control points make the model a pure translation by the ordinary predictor.
      const MotionVector cp[3] = { amvp->m_acMvCand[i], amvp->m_acMvCand[i], amvp->m_acMvCand[i] };
      appendAffinePredictor(out, cp);
    }
  }
  // The first stage can leave more than two predictors, since only the later stages check the
  // count; the surplus is cut off here.
  out.iN = std::min(out.iN, 2);
}
