// TEncCu: the CU syntax of a decided CTU over its coding trees. The same walk prices a
// CTU on the RD coder in the decision pass and writes it into the slice data. It reads
// the CTU record, writes only the fields the syntax itself reads (split restriction,
// quantisation-group start and last coded QP, coded QP), and keeps the picture's coded
// map and coded area as the decision and the parser do, so that neighbour contexts and
// coefficient offsets agree with the decoder.

#include "TEncCu.h"

#include <cassert>

#include "AdaptiveMaxBtSize.h"
#include "TEncEntropy.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"

using namespace CabacSyntax;

namespace
{
// Blocks wider than this are always split by the quadtree: no split flag is coded.
const uint32_t MAX_CODED_QT_SPLIT_SIZE = 128;
}  // namespace

void TEncCu::writeCtu(TComDataCU* ctu)
{
  TComSlice* slice = ctu->getSlice();
  const TComSPS* sps = slice->getSPS();
  TComPic* pic = ctu->getPic();
  const uint32_t ctuSize = sps->getCTUSize();

  slice->setTextType(CHANNEL_TYPE_LUMA);
  xStartCtuQuantGroup(ctu);
  if (slice->getUseChromaQpAdj())
  {
    m_bEncodeChromaQpAdj = true;
  }
  xClearCodedArea(pic, ctuSize);

  if (slice->isIntra())
  {
    m_pcEntropyCoder->encodeChannelNeighbourFlag(ctu, CHANNEL_TYPE_LUMA);
    // The parser reads the up-sampling choice only where the SPS enables the tool.
    if (sps->getUseBarcIntraLuma() && ctu->isReducedResolution(CHANNEL_TYPE_LUMA))
    {
      m_pcEntropyCoder->encodeCuNeighbourFlag(ctu, 0);
    }
  }
  if (ctu->isReducedResolution(CHANNEL_TYPE_LUMA))
  {
    xWriteCuTree(ctu, 0, 1, ctuSize / 2, ctuSize / 2, 0);
  }
  else
  {
    xWriteCuTree(ctu, 0, 0, ctuSize, ctuSize, 0);
  }

  if (slice->isIntra())
  {
    // The separate chroma tree, always at full resolution.
    slice->setTextType(CHANNEL_TYPE_CHROMA);
    xClearCodedArea(pic, ctuSize);
    xStartCtuQuantGroup(ctu);
    xWriteCuTree(ctu, 0, 0, ctuSize, ctuSize, 0);
    slice->setTextType(CHANNEL_TYPE_LUMA);
  }
  pic->setCodedMapRect(0, 0, 0, ctuSize / 4, ctuSize / 4);
  xFinishCtu(ctu);
}

void TEncCu::xWriteCuTree(TComDataCU* ctu, uint32_t absPartIdx, uint32_t depth, uint32_t width, uint32_t height,
                          int restriction)
{
  TComSlice* slice = ctu->getSlice();
  const TComSPS* sps = slice->getSPS();
  const TComPPS* pps = slice->getPPS();
  TComPic* pic = ctu->getPic();
  const uint32_t ctuSize = sps->getCTUSize();

  ctu->setSplitRestriction(restriction);
  if (sps->getUseBBR() && !slice->isIntra() && depth == 0 && absPartIdx == 0)
  {
    m_pcEntropyCoder->encodeInterSliceCuFlag(ctu, 0);
  }

  const BlockEdges edges = xWrittenBlockEdges(ctu, absPartIdx, width, height);
  const uint32_t maxBTSizeDepth = getMaxBTSizeDepth(slice);
  const bool oneEdge = edges.bottomOnly || edges.rightOnly;
  // A block cut by a single picture edge at or below the depth of the maximum BT size
  // has its split implied: nothing is coded for it.
  const bool impliedBinary = oneEdge && depth >= maxBTSizeDepth;
  const uint32_t areaDepth = xAreaDepth(depth, width, height);
  const bool startsQuantGroupIfSplit = pps->getUseDQP() && areaDepth == 2 * pps->getMaxCuDQPDepth();
  assert((width <= MAX_CODED_QT_SPLIT_SIZE || width == height) && "uiWidth == uiHeight");

  const uint32_t qtSize = ctuSize >> depth;
  const bool quadtreeNode = width == height && width == qtSize;
  if (quadtreeNode)
  {
    if (!edges.crossesPicture)
    {
      if (width <= MAX_CODED_QT_SPLIT_SIZE)
      {
        m_pcEntropyCoder->encodeQtSplitFlag(ctu, absPartIdx, depth);
      }
      else
      {
        assert(depth < ctu->getDepth(absPartIdx) && "uiDepth < pcCU->getDepth( uiAbsPartIdx )");
      }
    }
    else if (!impliedBinary)
    {
      assert(depth < ctu->getDepth(absPartIdx) && "uiDepth < pcCU->getDepth(uiAbsPartIdx)");
    }
    if (depth < ctu->getDepth(absPartIdx) && !impliedBinary)
    {
      if (startsQuantGroupIfSplit)
      {
        xStartQuantGroup(ctu, absPartIdx);
      }
      if (slice->getUseChromaQpAdj() && depth == pps->getDiffCuChromaQpOffsetDepth())
      {
        m_bEncodeChromaQpAdj = true;
      }
      const uint32_t step = (pic->getNumPartitionsInCtu() >> (2 * depth)) >> 2;
      for (uint32_t q = 0; q < 4; q++)
      {
        const uint32_t part = absPartIdx + q * step;
        if (xWrittenPartInside(ctu, part))
        {
          xWriteCuTree(ctu, part, depth + 1, width / 2, height / 2, 0);
        }
        else
        {
          pic->addCodedAreaInCTU(int(width * height / 4));
        }
      }
      return;
    }
  }

  // Binary and triple stage.
  const uint32_t minQtSize = getMinQtSize(slice);
  const bool quadtreeCapable = !slice->isIntra() && quadtreeNode && qtSize > minQtSize;
  const uint32_t maxBTSize = getMaxBTSize(slice);
  const uint32_t maxBTDepth = getMaxBTDepth(ctu, absPartIdx);
  const uint32_t btDepth = ctu->getBTDepth(absPartIdx, width, height);
  const bool splitCodable = !(width <= 4 && height <= 4) && width <= maxBTSize && height <= maxBTSize &&
                            btDepth < maxBTDepth;
  if (splitCodable && !oneEdge)
  {
    m_pcEntropyCoder->encodeBTSplitMode(ctu, absPartIdx, width, height);
  }
  const uint32_t mode = (splitCodable || impliedBinary) ? ctu->getBTSplitModeAt(absPartIdx, btDepth) : 0;
  SplitPart parts[3];
  const uint32_t numParts = getSplitParts(mode, width, height, parts);
  if (numParts == 0)
  {
    xWriteLeafCu(ctu, absPartIdx, depth, width, height);
    return;
  }
  if ((mode & ~SPLIT_CODE_QUARTER_BIT) == SPLIT_CODE_HOR_TT)
  {
    assert(height > 8 && "uiHeight>(uiMinBTSize<<1)");
  }
  if ((mode & ~SPLIT_CODE_QUARTER_BIT) == SPLIT_CODE_VER_TT)
  {
    assert(width > 8 && "uiWidth>(uiMinBTSize<<1)");
  }
  if (startsQuantGroupIfSplit)
  {
    xStartQuantGroup(ctu, absPartIdx);
  }

  int secondRestriction = 0;
  for (uint32_t i = 0; i < numParts; i++)
  {
    const uint32_t part = partAtOffset(ctu, absPartIdx, parts[i].dx, parts[i].dy);
    if (xWrittenPartInside(ctu, part))
    {
      xWriteCuTree(ctu, part, depth, parts[i].w, parts[i].h, i == 1 && numParts == 2 ? secondRestriction : 0);
    }
    else
    {
      pic->addCodedAreaInCTU(int(parts[i].w * parts[i].h));
    }
    if (i == 0 && numParts == 2)
    {
      secondRestriction = getSecondHalfRestriction(mode, ctu->getBTSplitModeAt(part, btDepth + 1), slice->isIntra(),
                                                   quadtreeCapable);
    }
  }
}

void TEncCu::xWriteLeafCu(TComDataCU* ctu, uint32_t absPartIdx, uint32_t depth, uint32_t width, uint32_t height)
{
  TComSlice* slice = ctu->getSlice();
  const TComSPS* sps = slice->getSPS();
  const TComPPS* pps = slice->getPPS();
  TComPic* pic = ctu->getPic();

  // PCM samples lie in the CTU's sample buffers at the area coded before the CU, where
  // a view of the CU bound now starts; the residual offsets count the CU itself.
  const bool skipped = ctu->getSkipFlag(absPartIdx) != 0;
  const bool pcmCodable = !skipped && ctu->isIntra(absPartIdx) && sps->getUsePCM() &&
                          width >= (1u << sps->getPCMLog2MinSize()) && width <= (1u << sps->getPCMLog2MaxSize());
  if (pcmCodable)
  {
    xBindLeafView(ctu, absPartIdx);
  }
  const uint32_t raster = ZscanToRasterTable[absPartIdx];
  pic->addCodedAreaInCTU(int(width * height));
  pic->setCodedMapRect(1, RasterToPelTables[0][raster] / 4, RasterToPelTables[1][raster] / 4, width / 4, height / 4);
  if (!slice->isIntra())
  {
    AdaptiveMaxBtSize::instance().addCodedCu(slice->getHierarchyDepth(), width, height);
  }

  const uint32_t areaDepth = xAreaDepth(depth, width, height);
  if (pps->getUseDQP() && areaDepth <= 2 * pps->getMaxCuDQPDepth())
  {
    xStartQuantGroup(ctu, absPartIdx);
  }
  if (slice->getUseChromaQpAdj() && depth <= pps->getDiffCuChromaQpOffsetDepth())
  {
    m_bEncodeChromaQpAdj = true;
  }

  if (pps->getTransquantBypassEnabledFlag())
  {
    m_pcEntropyCoder->encodeTransquantBypassFlag(ctu, absPartIdx);
  }
  m_pcEntropyCoder->encodeCuSkipFlag(ctu, absPartIdx);
  if (skipped)
  {
    m_pcEntropyCoder->encodeMergeData(ctu, absPartIdx);
    m_pcEntropyCoder->encodeIllumCompFlag(ctu, absPartIdx);
  }
  else
  {
    m_pcEntropyCoder->encodePredModeFlag(ctu, absPartIdx);
    bool pcm = false;
    if (pcmCodable && slice->isIntra() && slice->getTextType() == CHANNEL_TYPE_CHROMA)
    {
      // The record's PCM flags are the luma tree's; the chroma tree of an I slice is
      // never PCM-coded, so its PCM flag is 0.
      m_pcEntropyCoder->encodeTerminatingBin(0);
      m_leafView.destroy();
    }
    else if (pcmCodable)
    {
      m_pcEntropyCoder->encodePcmSamples(&m_leafView, 0);
      pcm = m_leafView.getPCMFlag(0) != 0;
      m_leafView.destroy();
    }
    if (!pcm)
    {
      m_pcEntropyCoder->encodeCuPrediction(ctu, absPartIdx);
      m_pcEntropyCoder->encodeObmcFlag(ctu, absPartIdx);
      m_pcEntropyCoder->encodeIllumCompFlag(ctu, absPartIdx);
      int numNonZero = 0;
      int numNonZeroNotTs = 0;
      m_pcEntropyCoder->encodeCuResidual(ctu, absPartIdx, depth, m_bEncodeDQP, m_bEncodeChromaQpAdj, numNonZero,
                                         numNonZeroNotTs);
    }
  }
  if (pps->getUseDQP())
  {
    ctu->setCodedQP(ctu->getQP(absPartIdx));
  }
}

void TEncCu::xFinishCtu(TComDataCU* ctu)
{
  TComPic* pic = ctu->getPic();
  const TComSlice* slice = pic->getSlice(pic->getCurrSliceIdx());
  const uint32_t ctuTsAddr = pic->getPicSym()->getCtuRsToTsAddrMap(ctu->getCtuRsAddr());
  // The end of the slice segment is coded by slice coding with the segment's last bin.
  if (slice->getSliceSegmentCurEndCtuTsAddr() != ctuTsAddr + 1)
  {
    m_pcEntropyCoder->encodeTerminatingBin(0);
  }
}

// ==== writer helpers ====

void TEncCu::xStartCtuQuantGroup(TComDataCU* ctu)
{
  if (!ctu->getSlice()->getPPS()->getUseDQP())
  {
    return;
  }
  m_bEncodeDQP = true;
  const int qp = ctu->getCtuInitialQP();
  ctu->setQuantGroupZorderIdx(0);
  ctu->setQpPredictionReference(qp);
  ctu->setCodedQP(qp);
}

void TEncCu::xStartQuantGroup(TComDataCU* ctu, uint32_t absPartIdx)
{
  m_bEncodeDQP = true;
  ctu->setQuantGroupZorderIdx(absPartIdx);
  ctu->setQpPredictionReference(ctu->getCodedQP());
}

void TEncCu::xClearCodedArea(TComPic* pic, uint32_t ctuSize)
{
  pic->resetCodedAreaInCTU();
  pic->setCodedMapRect(0, 0, 0, ctuSize / 4, ctuSize / 4);
}

TEncCu::BlockEdges TEncCu::xWrittenBlockEdges(const TComDataCU* ctu, uint32_t absPartIdx, uint32_t width,
                                               uint32_t height) const
{
  // The luma tree of a reduced-resolution CTU addresses half-size samples from the CTU
  // origin; the edge tests are made at full resolution.
  const uint32_t scale =
      ctu->getSlice()->getTextType() == CHANNEL_TYPE_LUMA && ctu->isReducedResolution(CHANNEL_TYPE_LUMA) ? 2 : 1;
  const uint32_t raster = ZscanToRasterTable[absPartIdx];
  const uint32_t end[2] = { ctu->getCUPelX() + scale * (RasterToPelTables[0][raster] + width),
                            ctu->getCUPelY() + scale * (RasterToPelTables[1][raster] + height) };
  const TComSPS* sps = ctu->getSlice()->getSPS();
  const bool outsideRight = end[0] > uint32_t(sps->getPicWidthInLumaSamples());
  const bool outsideBottom = end[1] > uint32_t(sps->getPicHeightInLumaSamples());
  BlockEdges edges;
  edges.crossesPicture = outsideRight || outsideBottom;
  edges.bottomOnly = !outsideRight && outsideBottom;
  edges.rightOnly = outsideRight && !outsideBottom;
  return edges;
}

bool TEncCu::xWrittenPartInside(const TComDataCU* ctu, uint32_t absPartIdx) const
{
  const uint32_t raster = ZscanToRasterTable[absPartIdx];
  return xPartOriginInside(ctu, ctu->getCUPelX() + RasterToPelTables[0][raster],
                           ctu->getCUPelY() + RasterToPelTables[1][raster]);
}

void TEncCu::xBindLeafView(TComDataCU* ctu, uint32_t absPartIdx)
{
  // A view binds the arrays of both trees while the slice codes luma.
  TComSlice* slice = ctu->getSlice();
  const ChannelType textType = slice->getTextType();
  slice->setTextType(CHANNEL_TYPE_LUMA);
  m_leafView.initSubCUView(ctu, absPartIdx);
  slice->setTextType(textType);
}
