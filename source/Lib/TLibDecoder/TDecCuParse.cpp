// TDecCu: creation of the working records and the parse of a CTU's coding trees.

#include "TDecCu.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "TDecEntropy.h"
#include "TLibCommon/TComBarcNetworks.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComReconBilateralFilter.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"

namespace
{
// Returns the floor of log2: 128 gives 7, 24 gives 4, and both 0 and 1 give 0. Callers pass block
// sides that are powers of two, so there the result is exact.
uint32_t log2Of(uint32_t v)
{
  uint32_t l = 0;
  while ((2u << l) <= v)
  {
    l++;
  }
  return l;
}

const uint32_t MAX_INFERRED_QT_SIZE = 128;  // larger blocks are always split by the quadtree
}  // namespace

// The sub-block arrays have fixed sizes, independent of the CTU size, so they live from
// constructor to destructor while create and destroy handle only the buffers that depend on the
// size. The direction arrays start zeroed by the trailing parentheses.
TDecCu::TDecCu() : m_workBuffer(32768)
{
  for (int i = 0; i < NUM_SUB_PU_SETS; i++)
  {
    m_pMvFieldSP[i] = new MvRefPair[SUB_PU_FIELD_SIZE];
    m_phInterDirSP[i] = new uint8_t[SUB_PU_DIR_SIZE]();
  }
}

TDecCu::~TDecCu()
{
  destroy();
  for (int i = 0; i < NUM_SUB_PU_SETS; i++)
  {
    delete[] m_pMvFieldSP[i];
    delete[] m_phInterDirSP[i];
  }
}

// The three pointers are borrowed: the destructor does not delete them. parseCtuSyntax
// dereferences the entropy decoder at once, so this has to run before the first CTU.
void TDecCu::init(TDecEntropy* entropyDecoder, TComTrQuant* trQuant, TComPrediction* prediction)
{
  m_pcEntropyDecoder = entropyDecoder;
  m_pcTrQuant = trQuant;
  m_pcPrediction = prediction;
}

void TDecCu::create(uint32_t maxDepth, uint32_t maxWidth, uint32_t maxHeight, ChromaFormat chromaFormat)
{
  // Ties the depth to the size: a CTU of 128 needs maxDepth 5, since 4 << 5 is 128. The tables
  // below then get six sizes per direction, 4 to 128.
  assert((1u << 2 << maxDepth) == maxWidth && "(1<<MIN_CU_LOG2<<uiMaxDepth)==uiMaxWidth");
  m_bDQPPending = false;
  m_bChromaQpAdjPending = false;
  // Rebuilt on each call, before the early return, so the z-order and raster maps match this
  // activation even when the buffers are reused.
  buildCtuUnitMaps(int(maxWidth), int(maxHeight), int(maxDepth) + 1);
  if (!m_ppcCU.empty() && m_ctuSize == maxWidth && m_chromaFormat == chromaFormat)
  {
    m_uiMaxDepth = maxDepth + 1;
    return;
  }
  destroy();
  m_uiMaxDepth = maxDepth + 1;
  m_ctuSize = maxWidth;
  m_chromaFormat = chromaFormat;
  const uint32_t numSizes = maxDepth + 1;  // 4 .. CTU size
  m_ppcCU.assign(numSizes, std::vector<TComDataCU*>(numSizes, nullptr));
  for (auto& set : m_yuv)
  {
    set.assign(numSizes, std::vector<TComYuv*>(numSizes, nullptr));
  }
  // Binary and ternary splits produce non-square blocks, so every width is paired with every
  // height. For a CTU of 128 that is 36 view records and 36 buffers in each of the four sets.
  for (uint32_t i = 0; i < numSizes; i++)
  {
    for (uint32_t j = 0; j < numSizes; j++)
    {
      m_ppcCU[i][j] = new TComDataCU;
      for (auto& set : m_yuv)
      {
        set[i][j] = new TComYuv;
        set[i][j]->create(4u << i, 4u << j, chromaFormat);
      }
    }
  }
}

// Clearing the outer vectors leaves nothing to walk, so a second call does nothing, and the empty
// m_ppcCU makes the next create allocate again whatever the CTU size.
void TDecCu::destroy()
{
  for (auto& row : m_ppcCU)
  {
    for (TComDataCU* cu : row)
    {
      cu->destroy();
      delete cu;
    }
  }
  m_ppcCU.clear();
  for (auto& set : m_yuv)
  {
    for (auto& row : set)
    {
      for (TComYuv* yuv : row)
      {
        yuv->destroy();
        delete yuv;
      }
    }
    set.clear();
  }
}

TComDataCU* TDecCu::xViewFor(uint32_t uiWidth, uint32_t uiHeight)
{
  // There is one record per size, so asking for the same size again clears the view handed out
  // before. A caller must be done with a view before another of equal size is requested. Width 64
  // selects index 4.
  TComDataCU* view = m_ppcCU[log2Of(uiWidth) - 2][log2Of(uiHeight) - 2];
  // A view borrows every array; clearing it lets initSubCUView bind it afresh.
  view->destroy();
  return view;
}

TComDataCU* TDecCu::xBindView(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight)
{
  TComDataCU* view = xViewFor(uiWidth, uiHeight);
  // Bound while the slice codes luma, a view covers both trees' arrays, so it also
  // serves the chroma tree of an I slice.
  TComSlice* slice = pCtu->getSlice();
  const ChannelType textType = slice->getTextType();
  slice->setTextType(CHANNEL_TYPE_LUMA);
  view->initSubCUView(pCtu, uiAbsPartIdx);
  slice->setTextType(textType);
  // The restriction is set on the CTU record by xDecodeCuTree, but parseBTSplitMode receives the
  // view, so the view needs its own copy.
  view->setSplitRestriction(pCtu->getSplitRestriction());
  return view;
}

TComYuv* TDecCu::xYuvFor(int set, uint32_t uiWidth, uint32_t uiHeight)
{
  return m_yuv[set][log2Of(uiWidth) - 2][log2Of(uiHeight) - 2];
}

void TDecCu::xPartOrigin(const TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t& x, uint32_t& y) const
{
  // Two steps: the z-order index becomes a raster index, which the pel tables turn into an offset
  // from the CTU origin. In a reduced CTU the result is a position in the half-size tree, not a
  // full-resolution one.
  const uint32_t raster = ZscanToRasterTable[uiAbsPartIdx];
  x = pCtu->getCUPelX() + RasterToPelTables[0][raster];
  y = pCtu->getCUPelY() + RasterToPelTables[1][raster];
}

void TDecCu::xFullResolutionEnd(const TComDataCU* pCtu, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                uint32_t& right, uint32_t& bottom) const
{
  const uint32_t x0 = pCtu->getCUPelX();
  const uint32_t y0 = pCtu->getCUPelY();
  // Depends on the slice's current text type, so that must be set before any geometry test. The
  // chroma tree is walked at full size even when the luma tree is reduced, hence scale 1 for it.
  const bool reduced = pCtu->getSlice()->getTextType() == CHANNEL_TYPE_LUMA &&
                       pCtu->isReducedResolution(CHANNEL_TYPE_LUMA);
  const uint32_t scale = reduced ? 2 : 1;
  // Only the offset inside the CTU is scaled, because the CTU origin is already at full
  // resolution. With x0 = 256, x = 288 and w = 32 in a reduced CTU, right is 256 + 64 + 64 = 384.
  right = x0 + scale * (x - x0) + scale * w;
  bottom = y0 + scale * (y - y0) + scale * h;
}

bool TDecCu::xOriginInside(const TComDataCU* pCtu, uint32_t x, uint32_t y) const
{
  uint32_t right = 0;
  uint32_t bottom = 0;
  xFullResolutionEnd(pCtu, x, y, 0, 0, right, bottom);
  const TComSPS* sps = pCtu->getSlice()->getSPS();
  // With zero width and height the end is the mapped origin itself. The test is strict because a
  // block starting at the picture width has no sample inside.
  return right < uint32_t(sps->getPicWidthInLumaSamples()) && bottom < uint32_t(sps->getPicHeightInLumaSamples());
}

TDecCu::BlockPlace TDecCu::xPlaceBlock(const TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiWidth,
                                        uint32_t uiHeight) const
{
  const TComSlice* slice = pCtu->getSlice();
  const TComSPS* sps = slice->getSPS();
  BlockPlace place{};
  xPartOrigin(pCtu, uiAbsPartIdx, place.x, place.y);
  uint32_t right = 0;
  uint32_t bottom = 0;
  xFullResolutionEnd(pCtu, place.x, place.y, uiWidth, uiHeight, right, bottom);
  // The end is exclusive, so equality still counts as inside: in a picture 1920 wide, a block
  // ending at 1920 fits completely.
  place.insideH = right <= uint32_t(sps->getPicWidthInLumaSamples());
  place.insideV = bottom <= uint32_t(sps->getPicHeightInLumaSamples());
  place.maxBTSize = CabacSyntax::getMaxBTSize(slice);
  place.minBTDepth = CabacSyntax::getMaxBTSizeDepth(slice);
  return place;
}

void TDecCu::parseCtuSyntax(TComDataCU* pCtu, bool& isLastCtuOfSliceSegment)
{
  TComSlice* slice = pCtu->getSlice();
  const TComPPS* pps = slice->getPPS();
  const TComSPS* sps = slice->getSPS();
  TComPic* pic = pCtu->getPic();
  TDecEntropyIf* reader = m_pcEntropyDecoder->getEntropyDecoder();
  slice->setTextType(CHANNEL_TYPE_LUMA);

  // Run once before each tree, so the chroma tree starts from the CTU's initial QP and not from
  // the QP of the last luma CU.
  auto startCtuQuantGroup = [&]() {
    if (pps->getUseDQP())
    {
      m_bDQPPending = true;
      pCtu->setQuantGroupZorderIdx(0);
      const int qp = pCtu->getCtuInitialQP();
      pCtu->setQpPredictionReference(qp);
      pCtu->setCodedQP(qp);
    }
  };
  startCtuQuantGroup();
  if (slice->getUseChromaQpAdj())
  {
    m_bChromaQpAdjPending = true;
  }

  if (slice->isIntra())
  {
    reader->parseChannelNeighbourFlag(pCtu, CHANNEL_TYPE_LUMA);
    if (sps->getUseBarcIntraLuma() && pCtu->isReducedResolution(CHANNEL_TYPE_LUMA))
    {
      reader->parseCuNeighbourFlag(pCtu, 0);
    }
  }

  const uint32_t ctuSize = sps->getCTUSize();
  // Empties the coded-area count and the map of coded 4x4 units. Both trees cover the same
  // positions, so without a reset before each one the chroma tree would see the luma tree's blocks
  // as its own and its coefficient offsets would start too far on.
  auto clearCodedMap = [&]() {
    pic->resetCodedAreaInCTU();
    pic->setCodedMapRect(0, 0, 0, ctuSize / 4, ctuSize / 4);
  };
  clearCodedMap();
  if (pCtu->isReducedResolution(CHANNEL_TYPE_LUMA))
  {
    pCtu->setupReducedResolutionCtu(pic);
    // The half-size tree starts at depth 1 so that the block side equals the CTU size shifted by
    // the depth: 128 >> 1 is 64. Starting at depth 0 would make xDecodeCuTree take the root for a
    // binary-tree block and skip its quadtree stage.
    xDecodeCuTree(pCtu, 0, 1, ctuSize / 2, ctuSize / 2, 0, isLastCtuOfSliceSegment, 0);
  }
  else
  {
    xDecodeCuTree(pCtu, 0, 0, ctuSize, ctuSize, 0, isLastCtuOfSliceSegment, 0);
  }

  if (slice->isIntra())
  {
    // Both trees share the PCM and transquant-bypass flags of the record: the chroma
    // tree's are parsed over a copy of the luma tree's (PCM cleared) and then swapped
    // out, so that the record keeps the luma tree's for the luma reconstruction and the
    // loop filters.
    const uint32_t numParts = pCtu->getPic()->getNumPartitionsInCtu();
    m_chromaTreePcm.assign(pCtu->getPCMFlag(), pCtu->getPCMFlag() + numParts);
    m_chromaTreeBypass.assign(pCtu->getCUTransquantBypass(), pCtu->getCUTransquantBypass() + numParts);
    std::fill(pCtu->getPCMFlag(), pCtu->getPCMFlag() + numParts, uint8_t(0));
    slice->setTextType(CHANNEL_TYPE_CHROMA);
    clearCodedMap();
    startCtuQuantGroup();
    xDecodeCuTree(pCtu, 0, 0, ctuSize, ctuSize, 0, isLastCtuOfSliceSegment, 0);
    slice->setTextType(CHANNEL_TYPE_LUMA);
    xSwapChromaTreeFlags(pCtu);
  }

  // The tree walks only pass isLastCtuOfSliceSegment along; its value is set here, after the last
  // tree.
  uint32_t last = 0;
  reader->parseTerminatingBin(last);
  isLastCtuOfSliceSegment = last != 0;
}

void TDecCu::xSwapChromaTreeFlags(TComDataCU* pCtu)
{
  // An exchange, so calling it twice restores the record. The lengths come from the copies taken
  // in parseCtuSyntax; before the first I-slice CTU the vectors are empty and nothing is swapped.
  std::swap_ranges(m_chromaTreePcm.begin(), m_chromaTreePcm.end(), pCtu->getPCMFlag());
  std::swap_ranges(m_chromaTreeBypass.begin(), m_chromaTreeBypass.end(), pCtu->getCUTransquantBypass());
}

// Opens a quantization group: the last coded QP becomes its prediction reference, and its whole
// area is filled with the predicted QP as a provisional value, which xFinishCu later overwrites CU
// by CU.
void TDecCu::xStartQuantGroup(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight)
{
  m_bDQPPending = true;
  pCtu->setQuantGroupZorderIdx(uiAbsPartIdx);
  pCtu->setQpPredictionReference(pCtu->getCodedQP());
  pCtu->fillQPInRect(pCtu->getPredictedQP(uiAbsPartIdx), uiAbsPartIdx, uiWidth, uiHeight);
}

void TDecCu::xEndQuantGroup(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight)
{
  // A flag still pending means that no QP difference arrived in the group, so the whole area gets
  // the predicted QP, which also becomes the reference for the next group. Otherwise the values
  // written by xFinishCu stay.
  if (pCtu->getSlice()->getPPS()->getUseDQP() && m_bDQPPending)
  {
    pCtu->fillQPInRect(pCtu->getPredictedQP(uiAbsPartIdx), uiAbsPartIdx, uiWidth, uiHeight);
    pCtu->setCodedQP(pCtu->getQP(uiAbsPartIdx));
  }
}

// Handles one tree node in two stages. A node still on the quadtree may split into four and
// return; otherwise a binary or ternary split is inferred or read, and a node without one becomes
// a CU in xDecodeLeafCu. uiDepth counts quadtree levels only and uiBTDepth the levels below, so
// binary and ternary parts keep their parent's uiDepth.
void TDecCu::xDecodeCuTree(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiWidth,
                           uint32_t uiHeight, uint32_t uiBTDepth, bool& isLastCtuOfSliceSegment, int splitConstraint)
{
  TComSlice* slice = pCtu->getSlice();
  const TComSPS* sps = slice->getSPS();
  const TComPPS* pps = slice->getPPS();
  TComPic* pic = pCtu->getPic();
  TDecEntropyIf* reader = m_pcEntropyDecoder->getEntropyDecoder();
  const bool chromaTree = slice->getTextType() == CHANNEL_TYPE_CHROMA;
  const uint32_t ctuSize = sps->getCTUSize();

  const BlockPlace place = xPlaceBlock(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
  const uint32_t x = place.x;
  const uint32_t y = place.y;
  const bool insideH = place.insideH;
  const bool insideV = place.insideV;
  const bool bottomOnly = insideH && !insideV;
  const bool rightOnly = !insideH && insideV;
  const uint32_t maxBTSize = place.maxBTSize;
  const uint32_t minBTDepth = place.minBTDepth;
  // Side of the quadtree node this block belongs to. A 64x64 block reached by two binary splits of
  // a 128x128 node still has qtSize 128, which is how the test below keeps it from returning to
  // quadtree splitting.
  const uint32_t qtSize = ctuSize >> uiDepth;
  const uint32_t minQTSize =
      slice->isIntra() ? (chromaTree ? sps->getMinQTChromaISlice() : sps->getMinQTLumaISlice()) : sps->getMinQTNonISlice();
  // Counts how often the CTU area was halved: for a CTU of 128, a 64x32 block gives 14 - 6 - 5 =
  // 3. One quadtree level halves the area twice, so the PPS depth is doubled for comparison.
  const uint32_t qgDepth = 2 * log2Of(ctuSize) - log2Of(uiWidth) - log2Of(uiHeight);
  const uint32_t qgLimit = 2 * pps->getMaxCuDQPDepth();
  // Partitions in one quarter of the node, the z-order step between its children. With 1024
  // partitions in the CTU and depth 1 it is 1024 >> 2 >> 2 = 64, a 32x32 block in 4x4 units.
  const uint32_t uiQNumParts = (pic->getNumPartitionsInCtu() >> (2 * uiDepth)) >> 2;

  pCtu->setSplitRestriction(splitConstraint);
  assert((uiWidth <= MAX_INFERRED_QT_SIZE || uiWidth == uiHeight) && "uiWidth == uiHeight");

  if (uiAbsPartIdx == 0 && uiDepth == 0 && !slice->isIntra() && sps->getUseBBR())
  {
    reader->parseInterSliceCuFlag(pCtu, 0, 0);
  }

  bool passedQuadtreeStage = false;
  if (uiWidth == uiHeight && uiWidth == qtSize)
  {
    passedQuadtreeStage = true;
    const bool inside = insideH && insideV;
    // A block crossing just one picture edge is left to the binary/ternary stage once the depth
    // allows it. With a picture height of 1080, a 128x128 block at y = 1024 crosses only the
    // bottom: it gets a horizontal split if minBTDepth is 0, and an inferred quadtree split if it
    // is 1. A block crossing both edges is quadtree split at any depth.
    const bool singleEdgeBinary = (bottomOnly || rightOnly) && uiDepth >= minBTDepth;
    bool split = false;
    if (inside)
    {
      if (uiWidth > MAX_INFERRED_QT_SIZE)
      {
        pCtu->setDepthSubParts(uiAbsPartIdx, uiDepth + 1);
      }
      else
      {
        reader->parseQtSplitFlag(pCtu, uiAbsPartIdx, uiDepth);
      }
      split = pCtu->getDepth(uiAbsPartIdx) > uiDepth;
    }
    else if (singleEdgeBinary)
    {
      pCtu->setDepthSubParts(uiAbsPartIdx, uiDepth);
    }
    else
    {
      split = true;
    }

    if (split)
    {
      // Equality opens the group exactly once on the way down; smaller blocks below share it.
      // Leaves that are as large as a group or larger open their own in xDecodeLeafCu.
      if (pps->getUseDQP() && qgDepth == qgLimit)
      {
        xStartQuantGroup(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
      }
      if (slice->getUseChromaQpAdj() && uiDepth == pps->getDiffCuChromaQpOffsetDepth())
      {
        m_bChromaQpAdjPending = true;
      }
      for (uint32_t q = 0; q < 4; q++)
      {
        const uint32_t part = uiAbsPartIdx + q * uiQNumParts;
        uint32_t qx = 0;
        uint32_t qy = 0;
        xPartOrigin(pCtu, part, qx, qy);
        if (xOriginInside(pCtu, qx, qy))
        {
          xDecodeCuTree(pCtu, part, uiDepth + 1, uiWidth / 2, uiHeight / 2, uiBTDepth, isLastCtuOfSliceSegment, 0);
        }
        else
        {
          pCtu->setDepthSubParts(part, uiDepth + 1);
          // A quarter outside the picture has no CU, but its area still counts. CU views take
          // their coefficient offset from this count, so leaving it out would shift the
          // coefficients of all later CUs in the CTU.
          pic->addCodedAreaInCTU(int(uiWidth * uiHeight / 4));
        }
      }
      if (pps->getUseDQP() && qgDepth == qgLimit)
      {
        xEndQuantGroup(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
      }
      return;
    }
  }

  // Binary/ternary stage.
  const uint32_t maxBTDepth = CabacSyntax::getMaxBTDepth(pCtu, uiAbsPartIdx);
  // The last condition limits the area halvings since the quadtree leaf, not just the number of
  // splits. A 16x64 outer part of a ternary split of 64x64 has uiBTDepth 1 but counts 12 - 4 - 6 =
  // 2. The casts keep the subtraction signed.
  const bool btAllowed = !(uiWidth <= 4 && uiHeight <= 4) && uiWidth <= maxBTSize && uiHeight <= maxBTSize &&
                         uiBTDepth < maxBTDepth &&
                         int(2 * log2Of(qtSize)) - int(log2Of(uiWidth)) - int(log2Of(uiHeight)) <= int(maxBTDepth);
  if (bottomOnly || rightOnly)
  {
    if (btAllowed || uiDepth >= minBTDepth)
    {
      // For a block across one edge the split follows from geometry and no bin is read: horizontal
      // at the bottom, vertical at the right, binary if the block is aligned and ternary if not.
      // probe and view are the same record, bound afresh before the mode is stored.
      TComDataCU* probe = xBindView(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
      const bool aligned = probe->isBoundaryAlignedBlock(uiWidth, uiHeight);
      const uint32_t mode = bottomOnly ? (aligned ? SPLIT_CODE_HOR_BT : SPLIT_CODE_HOR_TT)
                                       : (aligned ? SPLIT_CODE_VER_BT : SPLIT_CODE_VER_TT);
      TComDataCU* view = xBindView(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
      view->setSizeSubParts(uiWidth, uiHeight, 0);
      view->storeBTSplitMode(mode, uiWidth, uiHeight, uiBTDepth);
      view->destroy();
    }
  }
  else if (btAllowed)
  {
    TComDataCU* view = xBindView(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
    view->setSizeSubParts(uiWidth, uiHeight, 0);
    reader->parseBTSplitMode(view, 0, uiWidth, uiHeight, uiBTDepth);
    // Only the borrowed arrays are let go. The mode was stored through them into the CTU record,
    // where it is read back below.
    view->destroy();
  }

  const uint32_t mode = (bottomOnly || rightOnly || btAllowed) ? pCtu->getBTSplitModeAt(uiAbsPartIdx, uiBTDepth) : 0;
  CabacSyntax::SplitPart parts[3];
  // Zero parts means no split. Otherwise the parts come with offsets relative to this block, two
  // for a binary and three for a ternary split.
  const uint32_t numParts = CabacSyntax::getSplitParts(mode, uiWidth, uiHeight, parts);
  if (numParts == 0)
  {
    xDecodeLeafCu(pCtu, uiAbsPartIdx, uiDepth, uiWidth, uiHeight);
    return;
  }

  const bool startsGroup = pps->getUseDQP() && qgDepth == qgLimit;
  if (startsGroup)
  {
    xStartQuantGroup(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
  }
  const uint32_t unit = pic->getMinCUWidth();
  int constraint = 0;
  for (uint32_t p = 0; p < numParts; p++)
  {
    uint32_t partIdx = 0;
    uint32_t ctuPart = 0;
    pic->getCtuAndPartFromPosition(x + parts[p].dx, y + parts[p].dy, ctuPart, partIdx);
    // A reduced CTU addresses its half-size tree in its own partitions.
    if (ctuPart != pCtu->getCtuRsAddr())
    {
      // Takes the part's offset from the CTU origin instead of its picture position. With units of
      // 4 and 32 units per row, offset (64, 32) is column 16, row 8, raster index 8 * 32 + 16 =
      // 272, which the table turns into z-order.
      const uint32_t rasterX = (x - pCtu->getCUPelX() + parts[p].dx) / unit;
      const uint32_t rasterY = (y - pCtu->getCUPelY() + parts[p].dy) / unit;
      partIdx = g_auiRasterToZscan[rasterY * pic->getNumPartInCtuWidth() + rasterX];
    }
    if (xOriginInside(pCtu, x + parts[p].dx, y + parts[p].dy))
    {
      xDecodeCuTree(pCtu, partIdx, uiDepth, parts[p].w, parts[p].h, uiBTDepth + 1, isLastCtuOfSliceSegment,
                    numParts == 2 ? constraint : 0);
    }
    else
    {
      // As with quarters outside the picture, the size is recorded and the area counted without
      // parsing anything.
      pCtu->setSizeSubParts(parts[p].w, parts[p].h, partIdx);
      pic->addCodedAreaInCTU(int(parts[p].w * parts[p].h));
    }
    if (p == 0 && numParts == 2)
    {
      constraint = CabacSyntax::getSecondHalfRestriction(mode, pCtu->getBTSplitModeAt(partIdx, uiBTDepth + 1),
                                                         slice->isIntra(),
                                                         !slice->isIntra() && passedQuadtreeStage && qtSize > minQTSize);
    }
  }
  if (startsGroup)
  {
    xEndQuantGroup(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
  }
}

// Parses one CU along one of three paths, each ending in xFinishCu: skipped (merge syntax only),
// PCM (samples only), or prediction followed by coefficients. Size, coded map and QP group are set
// up first because the later parsing steps work on that state.
void TDecCu::xDecodeLeafCu(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiWidth,
                           uint32_t uiHeight)
{
  TComSlice* slice = pCtu->getSlice();
  const TComSPS* sps = slice->getSPS();
  const TComPPS* pps = slice->getPPS();
  TComPic* pic = pCtu->getPic();
  TDecEntropyIf* reader = m_pcEntropyDecoder->getEntropyDecoder();
  const uint32_t ctuSize = sps->getCTUSize();
  assert(g_aucConvertToBit[uiWidth] >= 0 && g_aucConvertToBit[uiHeight] >= 0);

  pCtu->setSizeSubParts(uiWidth, uiHeight, uiAbsPartIdx);
  uint32_t x = 0;
  uint32_t y = 0;
  xPartOrigin(pCtu, uiAbsPartIdx, x, y);
  pic->setCodedMapRect(1, (x - pCtu->getCUPelX()) / 4, (y - pCtu->getCUPelY()) / 4, uiWidth / 4, uiHeight / 4);
  // The view's coefficients start at the coded area before this CU.
  TComDataCU* view = xBindView(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
  const bool luma = slice->getTextType() == CHANNEL_TYPE_LUMA;
  // Added only after the view is bound, so this CU's coefficients begin at the old count and the
  // next CU's begin behind them.
  pic->addCodedAreaInCTU(int(uiWidth * uiHeight));

  const uint32_t qgDepth = 2 * log2Of(ctuSize) - log2Of(uiWidth) - log2Of(uiHeight);
  // Covers a leaf at or above the group size. At equality the tree walk has not opened a group,
  // since it returns for leaves before doing so.
  if (pps->getUseDQP() && qgDepth <= 2 * pps->getMaxCuDQPDepth())
  {
    xStartQuantGroup(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
  }
  if (slice->getUseChromaQpAdj() && uiDepth <= pps->getDiffCuChromaQpOffsetDepth())
  {
    m_bChromaQpAdjPending = true;
  }
  // The bypass and PCM flags are written from the start of the record handed over, so
  // they are parsed on the CU's view.
  if (pps->getTransquantBypassEnabledFlag())
  {
    reader->parseTransquantBypassFlag(view, 0, uiDepth);
  }
  if (!slice->isIntra())
  {
    reader->parseCuSkipFlag(pCtu, uiAbsPartIdx);
  }
  // Sets the OBMC flag as a default over the whole CU. Skipped and PCM CUs return before
  // parseObmcFlag and so keep it.
  pCtu->fillPartRectByte(1, pCtu->getOBMCFlag(), uiAbsPartIdx, uiWidth, uiHeight);

  if (pCtu->getSkipFlag(uiAbsPartIdx))
  {
    view->destroy();
    view->initSubCUViewForChannel(pCtu, uiAbsPartIdx, REF_PIC_LIST_0);
    view->initSubCUViewForChannel(pCtu, uiAbsPartIdx, REF_PIC_LIST_1);
    reader->parseFRUCMgrMode(pCtu, uiAbsPartIdx);
    // A non-zero FRUC mode replaces the other merge syntax, so neither a merge-complex flag, an
    // affine flag nor a merge index is read.
    if (pCtu->getFRUCMgrMode(uiAbsPartIdx) == 0)
    {
      // One long side is enough: an 8x16 CU carries the flag, an 8x8 CU does not.
      if (uiWidth >= 16 || uiHeight >= 16)
      {
        m_pcEntropyDecoder->decodeMergeComplexFlag(pCtu, uiAbsPartIdx);
        if (pCtu->getMergeComplexFlag(uiAbsPartIdx))
        {
          m_pcEntropyDecoder->decodeMergeComplexIndex(pCtu, 0, uiAbsPartIdx);
        }
      }
      if (!pCtu->getMergeComplexFlag(uiAbsPartIdx))
      {
        // The neighbour test decides whether a bin is present at all. A different answer than the
        // encoder's would put every later bin out of step.
        if (sps->getUseAffine() && view->hasAffineNeighbour(0))
        {
          reader->parseAffineFlag(pCtu, uiAbsPartIdx);
        }
        if (!pCtu->isAffine(uiAbsPartIdx))
        {
          m_pcEntropyDecoder->decodeMergeIndex(pCtu, 0, uiAbsPartIdx);
        }
        else if (slice->getMaxNumMergeCand() > uint32_t(TDecEntropy::MAX_MERGE_CANDIDATES))
        {
          xSetStreamError("more than 7 merge candidates in the slice");
        }
        else
        {
          MvRefPair controlPoints[2 * TDecEntropy::MAX_MERGE_CANDIDATES];
          uint8_t interDir = 0;
          int found = 0;
          int paramType = 0;
          view->deriveAffineMergeCandidate(controlPoints, interDir, found, paramType);
          if (paramType != 0 && paramType != 1)
          {
            xSetStreamError("an affine merge neighbour of an unknown affine type");
            // Only types 0 and 1 may enter the record. Parsing goes on with 0, while the first
            // error message stays set for the caller to see.
            paramType = 0;
          }
          pCtu->fillPartRectByte(uint8_t(paramType), pCtu->getAffineParamFlag(), uiAbsPartIdx, uiWidth, uiHeight);
        }
      }
    }
    m_pcEntropyDecoder->decodeIllumCompFlag(pCtu, uiAbsPartIdx, uiDepth);
    view->destroy();
    xFinishCu(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
    return;
  }

  // Skipped CUs have returned by now, so only CUs that may carry a residual get the converted QP.
  // When the PPS enables QP differences, xFinishCu writes the final value over it.
  if (luma && pCtu->isReducedResolution(CHANNEL_TYPE_LUMA))
  {
    pCtu->fillQPInRect(reducedResolutionQp(pCtu->getQP(uiAbsPartIdx), sps->getQpBDOffset(CHANNEL_TYPE_LUMA)),
                       uiAbsPartIdx, uiWidth, uiHeight);
  }
  reader->parsePredModeFlag(pCtu, uiAbsPartIdx);
  // The bounds are log2 values tested against the width: with 3 and 5, widths 8 to 32 may use PCM.
  // Outside them no PCM syntax is read.
  if (pCtu->isIntra(uiAbsPartIdx) && sps->getUsePCM() && uiWidth >= (1u << sps->getPCMLog2MinSize()) &&
      uiWidth <= (1u << sps->getPCMLog2MaxSize()))
  {
    // An earlier PCM CU of the same quadtree leaf may have set this CU's flags.
    pCtu->fillPartRectByte(0, pCtu->getPCMFlag(), uiAbsPartIdx, uiWidth, uiHeight);
    reader->parsePcmSamples(view, 0, uiDepth);
    if (pCtu->getPCMFlag(uiAbsPartIdx))
    {
      view->destroy();
      xFinishCu(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
      return;
    }
  }
  view->destroy();
  // The cleared view is lent as a working record and cleared again afterwards, so that no binding
  // outlives the call.
  m_pcEntropyDecoder->decodeCuPrediction(pCtu, uiAbsPartIdx, uiDepth, view);
  view->destroy();
  reader->parseObmcFlag(pCtu, uiAbsPartIdx);
  m_pcEntropyDecoder->decodeIllumCompFlag(pCtu, uiAbsPartIdx, uiDepth);
  m_pcEntropyDecoder->decodeCoeff(pCtu, uiAbsPartIdx, uiDepth, m_bDQPPending, m_bChromaQpAdjPending);
  xFinishCu(pCtu, uiAbsPartIdx, uiWidth, uiHeight);
}

void TDecCu::xFinishCu(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight)
{
  TComSlice* slice = pCtu->getSlice();
  if (slice->getPPS()->getUseDQP())
  {
    assert(slice->isIntra() || slice->getTextType() == CHANNEL_TYPE_LUMA);
    // CUs ahead of the group's QP difference get the predicted QP, and those from the difference
    // onwards the coded one. With prediction 32 and a coded QP of 35, an earlier CU without
    // residual is stored with 32 and the later ones with 35.
    const int qp = m_bDQPPending ? pCtu->getPredictedQP(uiAbsPartIdx) : pCtu->getCodedQP();
    pCtu->fillQPInRect(qp, uiAbsPartIdx, uiWidth, uiHeight);
    // Becomes the prediction reference when xStartQuantGroup opens the next group.
    pCtu->setCodedQP(pCtu->getQP(uiAbsPartIdx));
  }
  // While the flag is pending no adjustment has been read for this area, so the record is left as
  // it is.
  if (slice->getUseChromaQpAdj() && !m_bChromaQpAdjPending)
  {
    pCtu->fillPartRectByte(pCtu->getCodedChromaQpAdj(), pCtu->getChromaQpAdj(), uiAbsPartIdx, uiWidth, uiHeight);
  }
}
