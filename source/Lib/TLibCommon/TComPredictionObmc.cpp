// Overlapped block motion compensation: each sub-block on the boundary of a CU's motion
// (every sub-block when the motion varies inside the CU) is predicted again with the
// motion of a neighbour, and the two predictions are blended with weights that fall off
// with the distance from the shared edge. The motion-estimation form takes the
// neighbours' contribution out of a luma target instead.

#include <algorithm>

#include "TComDataCU.h"
#include "TComObmcKernels.h"
#include "TComPic.h"
#include "TComPrediction.h"

namespace
{
const int OBMC_LUMA_LINES = 4;
const int OBMC_CHROMA_LINES = 2;

bool isSubPuMergeType(uint8_t mergeType)
{
  return mergeType == 1 || mergeType == 2;
}

// The kernel's line arguments for a direction: lines are rows for above and below, and
// line 0 is the last row or column for below and right.
bool linesAreRows(int direction)
{
  return direction == OBMC_NEIGHBOUR_ABOVE || direction == OBMC_NEIGHBOUR_BELOW;
}
bool linesFromEnd(int direction)
{
  return direction == OBMC_NEIGHBOUR_BELOW || direction == OBMC_NEIGHBOUR_RIGHT;
}
}  // namespace

void TComPrediction::applyOverlappedBlockMC(TComDataCU* cu, TComYuv* block, TComYuv* tmp, bool allowDmvr,
                                            bool motionEstimation)
{
  // The CU-data fetch is called directly (inlined into the walk), not through a
  // std::function: the walk asks it for every boundary sub-block and direction.
  auto fetch = [cu](uint32_t partIdx, int direction, PartitionMotion& neighbour, PartitionMotion& own,
                    bool& ownSaved) {
    return cu->getOBMCNeighbourMotion(partIdx, neighbour.motion, neighbour.interDir, direction, own.motion,
                                      own.interDir, cu->getZorderIdxInCtu(), ownSaved);
  };
  xApplyObmcWalk(cu, block, tmp, allowDmvr, motionEstimation, fetch);
}

void TComPrediction::applyOverlappedBlockMCWith(TComDataCU* cu, TComYuv* block, TComYuv* tmp, bool allowDmvr,
                                                bool motionEstimation, const ObmcNeighbourFetch& fetch)
{
  xApplyObmcWalk(cu, block, tmp, allowDmvr, motionEstimation, fetch);
}

template <typename Fetch>
void TComPrediction::xApplyObmcWalk(TComDataCU* cu, TComYuv* block, TComYuv* tmp, bool allowDmvr,
                                    bool motionEstimation, const Fetch& fetch)
{
  const TComSPS* sps = cu->getSlice()->getSPS();
  if (!sps->getUseOBMC() || !cu->getOBMCFlag(0))
  {
    return;
  }
  const IcParamsScope icScope(*this);
  const uint32_t cuWidth = cu->getWidth(0);
  const uint32_t cuHeight = cu->getHeight(0);
  const uint32_t unit = cu->getPic()->getMinCUWidth();
  const uint32_t widthUnits = cuWidth / unit;
  const uint32_t heightUnits = cuHeight / unit;
  const uint32_t blockSize = uint32_t(sps->getOBMCBlkSize());
  const uint32_t step = blockSize / unit;
  // Sub-blocks are blockSize square, but never reach beyond the CU: a CU narrower than
  // the block size is predicted and blended over its own samples only.
  const uint32_t blockWidth = std::min(blockSize, cuWidth);
  const uint32_t blockHeight = std::min(blockSize, cuHeight);
  const ChromaFormat fmt = cu->getPic()->getChromaFormat();
  const bool hasChroma = fmt != CHROMA_400;
  const int chromaScaleX = getComponentScaleX(COMPONENT_Cb, fmt);
  const int chromaScaleY = getComponentScaleY(COMPONENT_Cb, fmt);

  const bool subBlockMotion = isSubPuMergeType(cu->getMergeType(0)) || cu->getFRUCMgrMode(0) != 0
                              || cu->isAffine(0) || cu->getMergeComplexFlag(0);
  const int numDirections = subBlockMotion ? 4 : 2;
  const int frucSubBlock = getNominalFrucSubBlockSize(cuWidth, cuHeight, sps->getFRUCSmallBlkRefineDepth());
  const bool subPuOf4 = (1 << sps->getSubPUTLog2Size()) == 4;
  const CuPartitionLayout layout = cu->getPartitionLayout();
  const uint32_t cuRaster = layout.rasterOfPart(0);

  // First every neighbour is asked, in the walk's order (x outer, y inner, directions in
  // turn); then the blends are made direction by direction. Sub-blocks of a row (above,
  // below) or column (left, right) that take the same motion are predicted and blended as
  // one block: every sample of a neighbour prediction depends only on its position, the
  // motion and the CU, so the result is that of predicting each sub-block alone, and each
  // sub-block still receives its directions in order.
  const uint32_t blocksWide = (widthUnits + step - 1) / step;
  const uint32_t blocksHigh = (heightUnits + step - 1) / step;
  m_obmcTasks.clear();
  m_obmcTaskGrid.assign(size_t(numDirections) * blocksWide * blocksHigh, -1);
  for (uint32_t x = 0; x < widthUnits; x += step)
  {
    for (uint32_t y = 0; y < heightUnits; y += step)
    {
      if (!subBlockMotion && x != 0 && y != 0)
      {
        continue;
      }
      bool ownSaved = false;
      PartitionMotion own;
      int narrow = -1;
      const uint32_t part = layout.partOfRaster(cuRaster + y * layout.unitsPerCtuRow + x);
      for (int direction = 0; direction < numDirections; direction++)
      {
        if ((direction == OBMC_NEIGHBOUR_RIGHT && x == widthUnits - 1)
            || (direction == OBMC_NEIGHBOUR_BELOW && y == heightUnits - 1))
        {
          continue;
        }
        if (!subBlockMotion
            && ((direction == OBMC_NEIGHBOUR_ABOVE && y != 0) || (direction == OBMC_NEIGHBOUR_LEFT && x != 0)))
        {
          continue;
        }
        ObmcTask task;
        if (!fetch(part, direction, task.neighbour, own, ownSaved))
        {
          continue;
        }
        // The partition's flags, read once for the sub-block's directions.
        if (narrow < 0)
        {
          narrow = cuWidth * cuHeight < 64 || (isSubPuMergeType(cu->getMergeType(part)) && subPuOf4)
                   || (cu->getFRUCMgrMode(part) != 0 && frucSubBlock == 4) || cu->isAffine(part)
                   || cu->getMergeComplexFlag(part);
        }
        task.part = part;
        task.narrow = narrow != 0;
        task.own = own;
        m_obmcTaskGrid[(size_t(direction) * blocksHigh + y / step) * blocksWide + x / step] =
          int(m_obmcTasks.size());
        m_obmcTasks.push_back(task);
      }
    }
  }

  // Whether the task at grid position b may join the run of task a: the same motion and
  // blend, and the same partition flags that the prediction reads.
  auto joins = [&](const ObmcTask& a, int b) {
    if (b < 0)
    {
      return false;
    }
    const ObmcTask& t = m_obmcTasks[size_t(b)];
    return t.narrow == a.narrow && t.neighbour.interDir == a.neighbour.interDir
           && t.neighbour.motion[0] == a.neighbour.motion[0] && t.neighbour.motion[1] == a.neighbour.motion[1]
           && cu->getICFlag(t.part) == cu->getICFlag(a.part) && cu->getFRUCMgrMode(t.part) == cu->getFRUCMgrMode(a.part);
  };
  for (int direction = 0; direction < numDirections; direction++)
  {
    const bool rows = direction == OBMC_NEIGHBOUR_ABOVE || direction == OBMC_NEIGHBOUR_BELOW;
    const int* grid = &m_obmcTaskGrid[size_t(direction) * blocksHigh * blocksWide];
    for (uint32_t line = 0; line < (rows ? blocksHigh : blocksWide); line++)
    {
      const uint32_t length = rows ? blocksWide : blocksHigh;
      auto at = [&](uint32_t i) { return rows ? grid[line * blocksWide + i] : grid[i * blocksWide + line]; };
      uint32_t i = 0;
      while (i < length)
      {
        const int first = at(i);
        if (first < 0)
        {
          i++;
          continue;
        }
        const ObmcTask& task = m_obmcTasks[size_t(first)];
        uint32_t runBlocks = 1;
        while (i + runBlocks < length && joins(task, at(i + runBlocks)))
        {
          runBlocks++;
        }
        i += runBlocks;
        // The blend reads only the lines nearest the edge. Every sample of a neighbour
        // prediction depends only on its position, so above and left (whose lines start at
        // the run's first partition) the prediction is made of those lines alone, for the
        // motion-estimation form too (the cached predictions serve both forms). Chroma
        // keeps at least two lines either way: its 4-tap rows and the average take even
        // widths, and the illumination-compensation model works on pairs of rows.
        const uint32_t lumaLines = uint32_t(OBMC_LUMA_LINES >> (task.narrow ? 1 : 0));
        const uint32_t chromaLines = hasChroma ? uint32_t(OBMC_CHROMA_LINES >> (task.narrow ? 1 : 0)) : 0;
        uint32_t runWidth = rows ? runBlocks * blockWidth : blockWidth;
        uint32_t runHeight = rows ? blockHeight : runBlocks * blockHeight;
        if (direction == OBMC_NEIGHBOUR_ABOVE)
        {
          runHeight = std::min(runHeight, std::max(lumaLines, hasChroma ? std::max(chromaLines, 2u) << chromaScaleY : 0));
        }
        else if (direction == OBMC_NEIGHBOUR_LEFT)
        {
          runWidth = std::min(runWidth, std::max(lumaLines, hasChroma ? std::max(chromaLines, 2u) << chromaScaleX : 0));
        }
        const uint32_t part = task.part;

        // The neighbour's motion stands in for the partition's own while it is predicted.
        const uint8_t affineFlag = cu->getAffineFlag()[part];
        cu->getAffineFlag()[part] = 0;
        for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
        {
          cu->getCUMvField(RefPicList(l))->setMv(part, task.neighbour.motion[l].getMv());
          cu->getCUMvField(RefPicList(l))->setRefIdx(part, task.neighbour.motion[l].getRefIdx());
        }
        cu->getInterDir()[part] = task.neighbour.interDir;

        xObmcNeighbourPrediction(cu, tmp, part, runWidth, runHeight, allowDmvr, task.neighbour);
        if (motionEstimation)
        {
          removeObmcNeighbour(cu, part, block, tmp, runWidth, runHeight, direction, task.narrow);
        }
        else
        {
          blendObmcNeighbour(COMPONENT_Y, cu, part, block, tmp, runWidth, runHeight, direction, task.narrow);
          if (hasChroma)
          {
            const uint32_t chromaWidth = runWidth >> chromaScaleX;
            const uint32_t chromaHeight = runHeight >> chromaScaleY;
            blendObmcNeighbour(COMPONENT_Cb, cu, part, block, tmp, chromaWidth, chromaHeight, direction,
                               task.narrow);
            blendObmcNeighbour(COMPONENT_Cr, cu, part, block, tmp, chromaWidth, chromaHeight, direction,
                               task.narrow);
          }
        }

        cu->getAffineFlag()[part] = affineFlag;
        for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
        {
          cu->getCUMvField(RefPicList(l))->setMv(part, task.own.motion[l].getMv());
          cu->getCUMvField(RefPicList(l))->setRefIdx(part, task.own.motion[l].getRefIdx());
        }
        cu->getInterDir()[part] = task.own.interDir;
      }
    }
  }
}

TComPrediction::CuPlacement TComPrediction::CuPlacement::of(const TComDataCU* cu)
{
  CuPlacement p;
  p.pic = cu->getPic();
  p.poc = cu->getSlice()->getPOC();
  p.x = cu->getCUPelX();
  p.y = cu->getCUPelY();
  p.width = cu->getWidth(0);
  p.height = cu->getHeight(0);
  return p;
}

void TComPrediction::xObmcNeighbourPrediction(TComDataCU* cu, TComYuv* tmp, uint32_t part, uint32_t width,
                                              uint32_t height, bool allowDmvr, const PartitionMotion& neighbour)
{
  // Illumination compensation fits its model to the reconstruction around the CU, which
  // the cache follows only through the caller's neighbourhood epoch.
  const uint8_t icFlag = cu->getICFlag(part);
  if (!m_obmcCacheOn || (icFlag != 0 && m_neighbourhoodEpoch == 0))
  {
    predictWithNeighbourMotion(cu, tmp, part, width, height, allowDmvr);
    return;
  }
  const CuPlacement cuKey = CuPlacement::of(cu);
  if (!(cuKey == m_obmcCacheCu))
  {
    m_obmcCacheCu = cuKey;
    m_obmcCacheUsed = 0;
    m_obmcCacheGeneration++;
  }
  if (m_obmcCacheChains.size() <= part)
  {
    m_obmcCacheChains.resize(part + 1);
  }
  ObmcCacheChain& chain = m_obmcCacheChains[part];
  if (chain.generation != m_obmcCacheGeneration)
  {
    chain.generation = m_obmcCacheGeneration;
    chain.first = -1;
  }
  const TComSlice* slice = cu->getSlice();
  const TComPicYuv* ref[NUM_REF_PIC_LIST_01] = {};
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    const int refIdx = neighbour.motion[l].getRefIdx();
    ref[l] = refIdx >= 0 ? slice->getRefPic(RefPicList(l), refIdx)->getPicYuvRec() : nullptr;
  }
  const uint8_t frucMode = cu->getFRUCMgrMode(part);
  const uint32_t bufferPart = cu->getBufferPartIdx(part);
  const int numComponents = tmp->getNumberValidComponents();
  const ChromaFormat fmt = tmp->getChromaFormat();
  // Copies the run between tmp and an entry's samples, in either direction.
  auto transfer = [&](std::vector<Pel>& samples, bool toTmp) {
    size_t offset = 0;
    for (int c = 0; c < numComponents; c++)
    {
      const ComponentID compID = ComponentID(c);
      const uint32_t w = width >> getComponentScaleX(compID, fmt);
      const uint32_t h = height >> getComponentScaleY(compID, fmt);
      Pel* plane = tmp->getPartSampleAddr(compID, bufferPart);
      const uint32_t stride = tmp->getWidth(compID);
      for (uint32_t y = 0; y < h; y++, offset += w)
      {
        if (toTmp)
        {
          std::copy_n(samples.data() + offset, w, plane + y * stride);
        }
        else
        {
          std::copy_n(plane + y * stride, w, samples.data() + offset);
        }
      }
    }
  };
  // At most one entry matches: one is made only when none does.
  for (int i = chain.first; i >= 0; i = m_obmcCache[size_t(i)].next)
  {
    ObmcCachedPrediction& e = m_obmcCache[size_t(i)];
    if (e.width == width && e.height == height && e.frucMode == frucMode && e.icFlag == icFlag
        && (icFlag == 0 || e.icEpoch == m_neighbourhoodEpoch) && e.motion.interDir == neighbour.interDir
        && e.motion.motion[0] == neighbour.motion[0] && e.motion.motion[1] == neighbour.motion[1]
        && e.ref[0] == ref[0] && e.ref[1] == ref[1])
    {
      transfer(e.samples, true);
      m_numObmcCacheHits++;
      return;
    }
  }
  predictWithNeighbourMotion(cu, tmp, part, width, height, allowDmvr);
  if (m_obmcCacheUsed == OBMC_CACHE_ENTRIES)
  {
    return;
  }
  if (m_obmcCache.size() <= m_obmcCacheUsed)
  {
    m_obmcCache.resize(m_obmcCacheUsed + 1);
  }
  ObmcCachedPrediction& e = m_obmcCache[m_obmcCacheUsed];
  e.next = chain.first;
  chain.first = int(m_obmcCacheUsed++);
  e.width = width;
  e.height = height;
  e.frucMode = frucMode;
  e.icFlag = icFlag;
  e.icEpoch = m_neighbourhoodEpoch;
  e.motion = neighbour;
  e.ref[0] = ref[0];
  e.ref[1] = ref[1];
  size_t size = 0;
  for (int c = 0; c < numComponents; c++)
  {
    const ComponentID compID = ComponentID(c);
    size += size_t(width >> getComponentScaleX(compID, fmt)) * (height >> getComponentScaleY(compID, fmt));
  }
  if (e.samples.size() < size)
  {
    e.samples.resize(size);
  }
  transfer(e.samples, false);
}

void TComPrediction::predictWithNeighbourMotion(TComDataCU* cu, TComYuv* tmp, uint32_t partIdx, uint32_t width,
                                                uint32_t height, bool allowDmvr)
{
  if (isBiMotionRedundant(cu, partIdx))
  {
    predictUniDirectional(cu, partIdx, width, height, REF_PIC_LIST_0, tmp, allowDmvr, false, false, true);
  }
  else
  {
    predictBiDirectional(cu, partIdx, width, height, tmp, allowDmvr, true);
  }
}

void TComPrediction::blendObmcNeighbour(ComponentID compID, const TComDataCU* cu, uint32_t partIdx, TComYuv* block,
                                        const TComYuv* neighbourPrediction, uint32_t width, uint32_t height,
                                        int direction, bool narrow)
{
  if (width == 0 || height == 0)
  {
    return;
  }
  const bool rows = linesAreRows(direction);
  const int lines = std::min((isLuma(compID) ? OBMC_LUMA_LINES : OBMC_CHROMA_LINES) >> (narrow ? 1 : 0),
                             int(rows ? height : width));
  const uint32_t bufferPart = cu->getBufferPartIdx(partIdx);
  activeObmcKernels().blendLines(block->getPartSampleAddr(compID, bufferPart), int(block->getWidth(compID)),
                                 neighbourPrediction->getPartSampleAddr(compID, bufferPart),
                                 int(neighbourPrediction->getWidth(compID)), int(width), int(height), rows,
                                 linesFromEnd(direction), lines, false);
}

void TComPrediction::removeObmcNeighbour(const TComDataCU* cu, uint32_t partIdx, TComYuv* target,
                                         const TComYuv* neighbourPrediction, uint32_t width, uint32_t height,
                                         int direction, bool narrow)
{
  if (width == 0 || height == 0)
  {
    return;
  }
  const bool rows = linesAreRows(direction);
  const int lines = std::min(OBMC_LUMA_LINES >> (narrow ? 1 : 0), int(rows ? height : width));
  const uint32_t bufferPart = cu->getBufferPartIdx(partIdx);
  activeObmcKernels().blendLines(target->getPartSampleAddr(COMPONENT_Y, bufferPart),
                                 int(target->getWidth(COMPONENT_Y)),
                                 neighbourPrediction->getPartSampleAddr(COMPONENT_Y, bufferPart),
                                 int(neighbourPrediction->getWidth(COMPONENT_Y)), int(width), int(height), rows,
                                 linesFromEnd(direction), lines, true);
}
