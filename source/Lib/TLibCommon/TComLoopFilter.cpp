// TComLoopFilter: the picture pass, the walk over each CTU's coding tree down to the
// leaf CUs, and the luma and chroma edges of a leaf CU.

#include "TComLoopFilter.h"

#include <cstring>

#include "TComCodingTreeWalk.h"

// Deblocks a reconstructed picture in place, with all vertical edges of the picture done before
// the first horizontal one. For each CTU the picture pass clears the marks and strengths of the
// direction and walks the coding tree; each leaf CU then sets its strengths and filters its luma
// edge, its chroma edge or both. The steps share per-unit arrays in z-order, which hold one CTU at
// a time, and m_edgeUnits, which is refilled for each leaf. create() must run before
// deblockPicture().
TComLoopFilter::TComLoopFilter()
  : m_uiNumUnits(0), m_apucStrength{ nullptr, nullptr }, m_edgeNeighbour(nullptr), m_edgeNeighbourIdx(nullptr),
    m_apbEdgeMark{ nullptr, nullptr }, m_bLFCrossTile(true),
    m_kernels(&getDeblockingKernels(KERNEL_ISA_ACTIVE)), m_unitsPerCtuRow(0), m_unitSize(MIN_PU_SIZE)
{
}

// Frees earlier arrays first, so it can be called again with another depth. The unit count is 4 to
// the power of maxTotalDepth, so a depth of 5 gives 1024 units. Only the address of the kernel
// table is kept, so the table must outlive its use here. The new arrays hold no defined values
// until the picture pass clears or fills them.
void TComLoopFilter::create(uint32_t maxTotalDepth, const DeblockingKernels& kernels)
{
  destroy();
  m_uiNumUnits = 1u << (2 * maxTotalDepth);
  m_kernels = &kernels;
  for (int dir = 0; dir < NUM_EDGE_DIR; dir++)
  {
    m_apucStrength[dir] = new uint8_t[m_uiNumUnits];
    m_apbEdgeMark[dir] = new bool[m_uiNumUnits];
  }
  m_edgeNeighbour = new const TComDataCU*[m_uiNumUnits];
  m_edgeNeighbourIdx = new uint32_t[m_uiNumUnits];
}

void TComLoopFilter::destroy()
{
  for (int dir = 0; dir < NUM_EDGE_DIR; dir++)
  {
    delete[] m_apucStrength[dir];
    delete[] m_apbEdgeMark[dir];
    m_apucStrength[dir] = nullptr;
    m_apbEdgeMark[dir] = nullptr;
  }
  delete[] m_edgeNeighbour;
  delete[] m_edgeNeighbourIdx;
  m_edgeNeighbour = nullptr;
  m_edgeNeighbourIdx = nullptr;
}

// Steps by a sample offset in raster order, since z-order indices cannot be added that way. With
// 4-sample units and 32 units per row, dx = 8 and dy = 4 advance the raster index by 32 + 2 = 34.
// The target must stay inside the CTU.
uint32_t TComLoopFilter::xUnitAt(uint32_t zIdx, uint32_t dx, uint32_t dy) const
{
  return g_auiRasterToZscan[ZscanToRasterTable[zIdx] + (dy / m_unitSize) * m_unitsPerCtuRow + dx / m_unitSize];
}

void TComLoopFilter::deblockPicture(TComPic* pic)
{
  assert(m_apucStrength[0] != nullptr);
  assert(pic->getNumPartitionsInCtu() <= m_uiNumUnits);
  m_unitsPerCtuRow = pic->getNumPartInCtuWidth();
  m_unitSize = pic->getMinCUWidth();
  const uint32_t ctuSize = pic->getCtuSize();
  // The direction is the outer loop, so the horizontal edges of a CTU work on samples that the
  // vertical pass has finished, including those of CTUs later in raster order.
  for (DeblockEdgeDir dir : { EDGE_DIR_VER, EDGE_DIR_HOR })
  {
    for (uint32_t addr = 0; addr < pic->getNumberOfCtusInFrame(); addr++)
    {
      TComDataCU* ctu = pic->getCtu(addr);
      TComSlice* slice = ctu->getSlice();
      if (ctu->getPic() == nullptr || slice == nullptr)
      {
        continue;
      }
      // The arrays are reused from CTU to CTU, so strengths left by the previous one would
      // otherwise be taken for this one's. The neighbour arrays are not cleared here; the filters
      // read them only where a strength is set.
      std::memset(m_apucStrength[dir], 0, m_uiNumUnits);
      std::memset(m_apbEdgeMark[dir], 0, m_uiNumUnits * sizeof(bool));
      // The leaf step reads this channel back from the slice to decide which planes to filter, so
      // it must be set before the walk.
      slice->setTextType(CHANNEL_TYPE_LUMA);
      const bool reduced = ctu->isReducedResolution(CHANNEL_TYPE_LUMA);
      // The data of a reduced-resolution CTU covers half the side, so its luma walk starts one
      // depth down: a 128 x 128 CTU is walked as 64 x 64 at depth 1.
      xDeblockCu(ctu, 0, reduced ? 1 : 0, reduced ? ctuSize / 2 : ctuSize, reduced ? ctuSize / 2 : ctuSize, dir);
      // An intra slice gets a second walk for chroma, from depth 0 at full size. The arrays are
      // cleared again so that edges of the luma walk do not count for chroma. In other slices the
      // single walk filters both.
      if (slice->isIntra())
      {
        std::memset(m_apucStrength[dir], 0, m_uiNumUnits);
        std::memset(m_apbEdgeMark[dir], 0, m_uiNumUnits * sizeof(bool));
        slice->setTextType(CHANNEL_TYPE_CHROMA);
        xDeblockCu(ctu, 0, 0, ctuSize, ctuSize, dir);
      }
    }
  }
}

void TComLoopFilter::xDeblockCu(TComDataCU* cu, uint32_t zIdx, uint32_t depth, uint32_t width, uint32_t height,
                                DeblockEdgeDir dir)
{
  if (cu->getPic() == nullptr)
  {
    return;
  }
  walkCodingTreeLeaves(cu, zIdx, depth, width, height,
                       [&](uint32_t leafIdx, uint32_t w, uint32_t h) { xDeblockLeafCu(cu, leafIdx, w, h, dir); });
}

void TComLoopFilter::xDeblockLeafCu(TComDataCU* cu, uint32_t zIdx, uint32_t width, uint32_t height, DeblockEdgeDir dir)
{
  const TComPic* pic = cu->getPic();
  const TComSlice* slice = cu->getSlice();
  const ChannelType ch = slice->getTextType();
  const uint32_t scale = cu->isReducedResolution(ch) ? 2 : 1;
  // A leaf CU: its marks and strengths, then its luma edge, then its chroma edge.
  xSetCuEdgeAvailability(cu, zIdx, dir);
  // One data unit of a reduced CTU stands for 2 x 2 full-resolution units, which are consecutive
  // in z-order, so data unit 3 starts at full unit 12. Multiplying by m goes to full resolution
  // and dividing goes back.
  const uint32_t m = scale == 2 ? 4 : 1;  // full-resolution units per data unit
  const uint32_t fullWidth = width * scale;
  const uint32_t fullHeight = height * scale;
  assert(fullWidth / m_unitSize > 0 && "uiWidthInBaseUnits > 0");
  assert(fullHeight / m_unitSize > 0 && "uiHeightInBaseUnits > 0");
  // The units along the edge, from the CU's first unit one unit row (or column) a step.
  const uint32_t extent = dir == EDGE_DIR_VER ? fullHeight : fullWidth;
  const uint32_t numEdgeUnits = extent / m_unitSize;
  assert(numEdgeUnits <= uint32_t(MAX_NUM_PART_IDXS_IN_CTU_WIDTH));
  const uint32_t raster0 = ZscanToRasterTable[m * zIdx];
  const uint32_t rasterStep = dir == EDGE_DIR_VER ? m_unitsPerCtuRow : 1;
  for (uint32_t k = 0; k < numEdgeUnits; k++)
  {
    // These are full-resolution z-order indices; the luma filter relies on them, and so does the
    // chroma filter outside reduced CTUs.
    m_edgeUnits[k] = g_auiRasterToZscan[raster0 + k * rasterStep];
  }
  xMarkBlockEdges(numEdgeUnits, dir);
  if (dir == EDGE_DIR_VER ? m_cuEdgeFlags.bLeft : m_cuEdgeFlags.bTop)
  {
    for (uint32_t k = 0; k < numEdgeUnits; k++)
    {
      // In a reduced CTU two successive edge units fall on the same data unit: units 0 and 2 of a
      // vertical edge both give 0.
      xBoundaryStrength(cu, dir, m_edgeUnits[k] / m);
    }
  }
  if (ch == CHANNEL_TYPE_LUMA)
  {
    xFilterLumaEdge(cu, zIdx, dir, numEdgeUnits);
  }
  if ((ch == CHANNEL_TYPE_CHROMA || !slice->isIntra()) && pic->getChromaFormat() != CHROMA_400)
  {
    xFilterChromaEdge(cu, zIdx, dir);
  }
}

void TComLoopFilter::xFilterLumaEdge(TComDataCU* cu, uint32_t zIdx, DeblockEdgeDir dir, uint32_t numEdgeUnits)
{
  TComPic* pic = cu->getPic();
  const TComSlice* slice = cu->getSlice();
  const TComSPS& sps = *slice->getSPS();
  const bool reduced = cu->isReducedResolution(CHANNEL_TYPE_LUMA);
  const uint32_t m = reduced ? 4 : 1;
  TComPicYuv* rec = pic->getPicYuvRec();
  const int stride = rec->getStride(COMPONENT_Y);
  Pel* base = rec->getSampleAddr(COMPONENT_Y, int(cu->getCtuRsAddr()), int(m * zIdx));
  const uint32_t numUnits = numEdgeUnits;

  const bool pcmNoFilter = sps.getUsePCM() && sps.getPCMFilterDisableFlag();
  const bool bypassEnabled = slice->getPPS()->getTransquantBypassEnabledFlag();
  const int betaOffsetDiv2 = slice->getDeblockingFilterBetaOffsetDiv2();
  const int tcOffsetDiv2 = slice->getDeblockingFilterTcOffsetDiv2();
  // The table values are scaled from 8 bits to the luma bit depth: 10 bits gives a factor of 4.
  const int scale = 1 << (sps.getBitDepth(CHANNEL_TYPE_LUMA) - 8);
  const ClipParam& clip = pic->getClipParam();

  // One entry per segment of four lines; beta 0 leaves a segment alone.
  const uint32_t segmentsPerUnit = std::max<uint32_t>(1, m_unitSize / 4);
  DeblockLumaParams params[MAX_NUM_PART_IDXS_IN_CTU_WIDTH * 2];
  const uint32_t numSegments = numUnits * segmentsPerUnit;
  assert(numSegments <= MAX_NUM_PART_IDXS_IN_CTU_WIDTH * 2);
  bool anyFiltered = false;
  for (uint32_t i = 0; i < numUnits; i++)
  {
    // Zero tc and beta are the starting point, so a unit with no strength or no neighbour stays
    // unfiltered but still fills its place in the array.
    DeblockLumaParams unit{ 0, 0, false, false, Pel(clip.min(COMPONENT_Y)), Pel(clip.max(COMPONENT_Y)) };
    const uint32_t u = m_edgeUnits[i];
    const int bS = m_apucStrength[dir][u];
    // Strengths are looked up at full resolution, but neighbours, QPs and flags by data unit.
    const uint32_t q = u / m;
    const TComDataCU* cuP = bS != 0 ? m_edgeNeighbour[q] : nullptr;
    if (cuP != nullptr)
    {
      const uint32_t p = m_edgeNeighbourIdx[q];
      // A reduced-resolution CTU stores its luma QP 7 below the QP of its samples.
      const int qpQ = cu->getQP(CHANNEL_TYPE_LUMA, q) + (reduced ? 7 : 0);
      const int qpP = cuP->getQP(CHANNEL_TYPE_LUMA, p) + (cuP->isReducedResolution(CHANNEL_TYPE_LUMA) ? 7 : 0);
      const int qp = (qpQ + qpP + 1) >> 1;
      // Strength 2 moves the index up by two: QPs 30 and 33 average to 32, which without an offset
      // reads entry 34 for strength 2 and entry 32 for strength 1. The clip keeps extreme QPs and
      // offsets inside the table.
      unit.tc = DeblockingTables::tcTable[Clip3(0, DeblockingTables::TC_TABLE_SIZE - 1, qp + 2 * (bS - 1) + 2 * tcOffsetDiv2)] * scale;
      unit.beta = DeblockingTables::betaTable[Clip3(0, DeblockingTables::BETA_TABLE_SIZE - 1, qp + 2 * betaOffsetDiv2)] * scale;
      if (pcmNoFilter || bypassEnabled)
      {
        // Each side is judged alone, so a lossless block keeps its samples while the block across
        // the edge may still be filtered.
        unit.noFilterP = (pcmNoFilter && cuP->getPCMFlag(p) != 0) || cuP->isLossless(p);
        unit.noFilterQ = (pcmNoFilter && cu->getPCMFlag(q) != 0) || cu->isLossless(q);
      }
      anyFiltered = anyFiltered || unit.beta > 0;
    }
    std::fill_n(params + i * segmentsPerUnit, segmentsPerUnit, unit);
  }
  if (anyFiltered)
  {
    m_kernels->filterLumaEdge[dir](base, stride, int(numSegments), params);
  }
}

void TComLoopFilter::xFilterChromaEdge(TComDataCU* cu, uint32_t zIdx, DeblockEdgeDir dir)
{
  TComPic* pic = cu->getPic();
  const TComSlice* slice = cu->getSlice();
  const TComSPS& sps = *slice->getSPS();
  const ChromaFormat format = pic->getChromaFormat();
  const ChannelType ch = slice->getTextType();
  // Unit size in chroma samples, across (pelH) and down (pelV) the picture.
  const uint32_t pelH = m_unitSize >> getComponentScaleX(COMPONENT_Cb, format);
  const uint32_t pelV = m_unitSize >> getComponentScaleY(COMPONENT_Cb, format);
  const uint32_t raster = ZscanToRasterTable[zIdx];
  if (pelH < 8 && pelV < 8)
  {
    // Chroma edges lie on an 8 x 8 grid of chroma samples.
    if (dir == EDGE_DIR_VER && (raster % m_unitsPerCtuRow) % (8 / pelH) != 0)
    {
      return;
    }
    if (dir == EDGE_DIR_HOR && (raster / m_unitsPerCtuRow) % (8 / pelV) != 0)
    {
      return;
    }
  }
  TComPicYuv* rec = pic->getPicYuvRec();
  const int stride = rec->getStride(COMPONENT_Cb);
  // The distance between successive lines along the edge: one row down for a vertical edge, one
  // sample across for a horizontal one.
  const int along = dir == EDGE_DIR_VER ? stride : 1;
  const uint32_t linesPerUnit = dir == EDGE_DIR_VER ? pelV : pelH;
  const uint32_t numUnits =
    (dir == EDGE_DIR_VER ? cu->getHeight(ch, zIdx) : cu->getWidth(ch, zIdx)) / m_unitSize;
  const bool reducedChannel = cu->isReducedResolution(ch);

  const bool pcmNoFilter = sps.getUsePCM() && sps.getPCMFilterDisableFlag();
  const bool bypassEnabled = slice->getPPS()->getTransquantBypassEnabledFlag();
  const int tcOffsetDiv2 = slice->getDeblockingFilterTcOffsetDiv2();
  const int bitDepthShift = sps.getBitDepth(CHANNEL_TYPE_CHROMA) - 8;
  const ClipParam& clip = pic->getClipParam();

  // What both components share per unit: whether it is filtered (strength 2 and a
  // neighbour), the mean QP of its two sides and the sides that keep their samples.
  struct ChromaUnit
  {
    bool on;
    int qp;
    bool noFilterP;
    bool noFilterQ;
  };
  ChromaUnit units[MAX_NUM_PART_IDXS_IN_CTU_WIDTH];
  assert(numUnits <= uint32_t(MAX_NUM_PART_IDXS_IN_CTU_WIDTH));
  bool anyOn = false;
  for (uint32_t i = 0; i < numUnits; i++)
  {
    // Outside a reduced CTU the data units are the edge units of the leaf.
    const uint32_t u = !reducedChannel ? m_edgeUnits[i]
                       : dir == EDGE_DIR_VER ? xUnitAt(zIdx, 0, i * m_unitSize)
                                             : xUnitAt(zIdx, i * m_unitSize, 0);
    const int bS = m_apucStrength[dir][u];
    uint32_t p = 0;
    const TComDataCU* cuP = nullptr;
    if (bS == 2 && !reducedChannel)
    {
      cuP = m_edgeNeighbour[u];
      p = m_edgeNeighbourIdx[u];
    }
    else if (bS == 2)
    {
      cuP = xEdgeNeighbour(cu, dir, u, p);
    }
    ChromaUnit& unit = units[i];
    unit.on = cuP != nullptr;
    if (!unit.on)
    {
      continue;
    }
    anyOn = true;
    // No + 7 here: the chroma tree of a reduced-resolution CTU is coded at full size.
    unit.qp = (cu->getQP(ch, u) + cuP->getQP(ch, p) + 1) >> 1;
    unit.noFilterP = false;
    unit.noFilterQ = false;
    if (pcmNoFilter || bypassEnabled)
    {
      unit.noFilterP = (pcmNoFilter && cuP->getPCMFlag(p) != 0) || cuP->isLossless(p);
      unit.noFilterQ = (pcmNoFilter && cu->getPCMFlag(u) != 0) || cu->isLossless(u);
    }
  }

  if (!anyOn)
  {
    return;
  }
  // Only strength 2 is filtered.
  const int bS = 2;
  // QP offset and clipping limits differ by component, while the unit settings gathered above
  // serve both.
  for (ComponentID comp : { COMPONENT_Cb, COMPONENT_Cr })
  {
    Pel* base = rec->getSampleAddr(comp, int(cu->getCtuRsAddr()), int(zIdx));
    const int qpOffset = slice->getPPS()->getQpOffset(comp);
    // Consecutive units with the same settings are filtered as one run of lines.
    DeblockChromaParams run{};
    uint32_t runStart = 0;
    uint32_t runUnits = 0;
    // Filters the pending run and empties it; with nothing pending it does nothing, so it can be
    // called at every break. A vertical run starting at unit 4 with 2 lines per unit begins 8 rows
    // below base.
    const auto flush = [&]() {
      if (runUnits > 0)
      {
        m_kernels->filterChromaLines[dir](base + int(runStart * linesPerUnit) * along, stride,
                                          int(runUnits * linesPerUnit), run);
      }
      runUnits = 0;
    };
    for (uint32_t i = 0; i < numUnits; i++)
    {
      const ChromaUnit& unit = units[i];
      if (!unit.on)
      {
        // An unfiltered unit must end the run, or its lines would be filtered along with those
        // around it.
        flush();
        continue;
      }
      int qpi = unit.qp + qpOffset;
      // An index past the mapping table drops by 6 in 4:2:0 and is capped at MAX_QP in the other
      // formats. A negative one skips the table, which it cannot index, and the clip below brings
      // the final index into range.
      if (qpi >= CHROMA_QP_MAPPING_TABLE_SIZE)
      {
        qpi = format == CHROMA_420 ? qpi - 6 : std::min(qpi, MAX_QP);
      }
      else if (qpi >= 0)
      {
        qpi = ChromaQpMappingTable[format][qpi];
      }
      DeblockChromaParams params;
      params.tc = DeblockingTables::tcTable[Clip3(0, DeblockingTables::TC_TABLE_SIZE - 1, qpi + 2 * (bS - 1) + 2 * tcOffsetDiv2)]
                  << bitDepthShift;
      params.noFilterP = unit.noFilterP;
      params.noFilterQ = unit.noFilterQ;
      params.clipMin = Pel(clip.min(comp));
      params.clipMax = Pel(clip.max(comp));
      // The clipping limits are not compared because they are the same for the whole component.
      // The test of runUnits keeps the settings of an already flushed run from matching.
      const bool sameAsRun = runUnits > 0 && runStart + runUnits == i && run.tc == params.tc &&
                             run.noFilterP == params.noFilterP && run.noFilterQ == params.noFilterQ;
      if (!sameAsRun)
      {
        flush();
        run = params;
        runStart = i;
      }
      runUnits++;
    }
    // The loop flushes only when a run breaks, so a run that reaches the last unit is still
    // pending here.
    flush();
  }
}
