// TComLoopFilter: which CU edges are filtered (slice, tile and picture borders) and the
// boundary strength of each edge unit.

#include "TComLoopFilter.h"

#include <cstdlib>

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComRom.h"
#include "TComSlice.h"

namespace
{
// Motion of one list for the strength test: a list without a picture counts as (0, 0).
struct ListMotion
{
  const TComPic* ref;
  MotionVector mv;
};

ListMotion listMotion(const TComDataCU* cu, uint32_t idx, RefPicList list)
{
  const int refIdx = cu->getCUMvField(list)->getRefIdx(idx);
  const TComPic* ref = refIdx < 0 ? nullptr : cu->getSlice()->getRefPic(list, refIdx);
  return ListMotion{ ref, ref != nullptr ? cu->getCUMvField(list)->getMv(idx) : MotionVector() };
}

// Two motion vectors (1/16 luma sample) differ when a component moves one luma sample or more.
bool mvDiffers(const MotionVector& a, const MotionVector& b)
{
  return std::abs(a.getHor() - b.getHor()) >= 16 || std::abs(a.getVer() - b.getVer()) >= 16;
}
}  // namespace

const TComDataCU* TComLoopFilter::xEdgeNeighbour(const TComDataCU* cu, DeblockEdgeDir dir, uint32_t q,
                                                 uint32_t& p) const
{
  const bool sameSlice = !cu->getSlice()->getLFCrossSliceBoundaryFlag();
  const bool sameTile = !m_bLFCrossTile;
  return dir == EDGE_DIR_VER ? cu->getLeftNeighbour(p, q, sameSlice, sameTile)
                             : cu->getAboveNeighbour(p, q, sameSlice, sameTile);
}

void TComLoopFilter::xSetCuEdgeAvailability(const TComDataCU* cu, uint32_t zIdx, DeblockEdgeDir dir)
{
  const TComSlice* slice = cu->getSlice();
  const uint32_t raster = ZscanToRasterTable[zIdx];
  const uint32_t x = cu->getCUPelX() + RasterToPelTables[0][raster];
  const uint32_t y = cu->getCUPelY() + RasterToPelTables[1][raster];
  m_cuEdgeFlags.bInternal = !slice->getDeblockingFilterDisable();
  uint32_t p = 0;
  // Only the edge of the pass's direction is marked, so only its flag is looked up.
  m_cuEdgeFlags.bLeft = dir == EDGE_DIR_VER && x != 0 && m_cuEdgeFlags.bInternal &&
                        xEdgeNeighbour(cu, EDGE_DIR_VER, zIdx, p) != nullptr;
  m_cuEdgeFlags.bTop = dir == EDGE_DIR_HOR && y != 0 && m_cuEdgeFlags.bInternal &&
                       xEdgeNeighbour(cu, EDGE_DIR_HOR, zIdx, p) != nullptr;
}

void TComLoopFilter::xMarkBlockEdges(uint32_t numEdgeUnits, DeblockEdgeDir dir)
{
  // The left column carries bLeft (vertical arrays), the top row bTop (horizontal
  // arrays); no edge inside a CU is marked. A mark starts as the unit's strength. The
  // arrays of the other direction are cleared before their own pass, so only those of
  // this pass are written.
  const bool mark = dir == EDGE_DIR_VER ? m_cuEdgeFlags.bLeft : m_cuEdgeFlags.bTop;
  for (uint32_t k = 0; k < numEdgeUnits; k++)
  {
    const uint32_t u = m_edgeUnits[k];
    m_apbEdgeMark[dir][u] = mark;
    m_apucStrength[dir][u] = mark ? 1 : 0;
  }
}

void TComLoopFilter::xBoundaryStrength(const TComDataCU* cu, DeblockEdgeDir dir, uint32_t q)
{
  const TComSlice* slice = cu->getSlice();
  const ChannelType ch = slice->getTextType();
  uint32_t p = 0;
  const TComDataCU* cuP = xEdgeNeighbour(cu, dir, q, p);
  m_edgeNeighbour[q] = cuP;
  m_edgeNeighbourIdx[q] = p;
  uint8_t bS = 0;
  if (cuP == nullptr)
  {
    bS = 0;
  }
  else if (cuP->isIntra(p) || cu->isIntra(q))
  {
    bS = 2;
  }
  else if (ch == CHANNEL_TYPE_LUMA)
  {
    // The strength entry is read at the data index q (for a reduced CTU not the
    // unit's own index), as both programs do.
    if (m_apucStrength[dir][q] != 0 && ((cu->getCbf(q, COMPONENT_Y) & 1) || (cuP->getCbf(p, COMPONENT_Y) & 1)))
    {
      bS = 1;
    }
    else if (slice->getSliceType() == B_SLICE || cuP->getSlice()->getSliceType() == B_SLICE)
    {
      const ListMotion p0 = listMotion(cuP, p, REF_PIC_LIST_0);
      const ListMotion p1 = listMotion(cuP, p, REF_PIC_LIST_1);
      const ListMotion q0 = listMotion(cu, q, REF_PIC_LIST_0);
      const ListMotion q1 = listMotion(cu, q, REF_PIC_LIST_1);
      if ((p0.ref == q0.ref && p1.ref == q1.ref) || (p0.ref == q1.ref && p1.ref == q0.ref))
      {
        const bool straight = mvDiffers(p0.mv, q0.mv) || mvDiffers(p1.mv, q1.mv);
        const bool crossed = mvDiffers(p0.mv, q1.mv) || mvDiffers(p1.mv, q0.mv);
        if (p0.ref != p1.ref)
        {
          bS = (p0.ref == q0.ref ? straight : crossed) ? 1 : 0;
        }
        else
        {
          bS = straight && crossed ? 1 : 0;
        }
      }
      else
      {
        bS = 1;
      }
    }
    else
    {
      const ListMotion p0 = listMotion(cuP, p, REF_PIC_LIST_0);
      const ListMotion q0 = listMotion(cu, q, REF_PIC_LIST_0);
      bS = (p0.ref != q0.ref || mvDiffers(p0.mv, q0.mv)) ? 1 : 0;
    }
  }
  const uint32_t m = cu->isReducedResolution(ch) ? 4 : 1;
  m_apucStrength[dir][m * q] = bS;
}
