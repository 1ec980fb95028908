// The CU encoder's life cycle, the CTU entry point of the decision and the node helpers
// that the decision, the checks and the writer share.

#include "TEncCu.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComTrQuant.h"
#include "TEncSbac.h"
#include "TEncSearch.h"
#include "TEncTop.h"

// Owns the per-size work buffers of the CU encoder and runs the decision for one CTU. create
// allocates the buffers, init takes the shared coding tools from the top encoder, and decideCtu
// then runs the tree search, with a second chroma tree in intra slices. The search works on the
// best and temporary CUs of the CTU's size class, which xStartTreeCus resets before each tree. The
// slice's text type tells the helpers which tree is being coded, so it is set before anything that
// reads it.
TEncCu::TEncCu() {}

TEncCu::~TEncCu()
{
  destroy();
}

// Starts with destroy, so calling it again for another size replaces the earlier buffers instead
// of leaking them.
void TEncCu::create(uint8_t maxDepth, uint32_t maxWidth, uint32_t maxHeight, ChromaFormat chromaFormat)
{
  destroy();
  m_uhTotalDepth = uint8_t(maxDepth + 1);
  m_chromaFormat = chromaFormat;
  const uint32_t uiNumPartitions = 1u << (2 * maxDepth);
  const uint32_t uiMaxWidth = maxWidth;
  const uint32_t uiMaxHeight = maxHeight;
  // With maxDepth 5 there are 1 << 10 = 1024 partitions, and both table entries must then add up
  // to 10.
  assert(uiNumPartitions == 1<<(g_aucConvertToBit[uiMaxWidth] + g_aucConvertToBit[uiMaxHeight]));
  assert(uiMaxWidth>>(m_uhTotalDepth-1) == (1<<MIN_CU_LOG2));
  (void)uiNumPartitions;
  (void)uiMaxWidth;
  (void)uiMaxHeight;

  // Class i stands for a side of 4 << i, so a table entry of 5 gives six classes, with sides 4 to
  // 128.
  m_numSizeClasses = uint32_t(g_aucConvertToBit[maxWidth]) + 1;
  assert(m_numSizeClasses <= uint32_t(NUM_SIZE_CLASSES));
  for (uint32_t i = 0; i < m_numSizeClasses; i++)
  {
    // Width and height classes vary independently, so non-square blocks such as 8x32 get buffers
    // of their own.
    for (uint32_t j = 0; j < m_numSizeClasses; j++)
    {
      const uint32_t w = 4u << i;
      const uint32_t h = 4u << j;
      auto makeCu = [&]() {
        TComDataCU* cu = new TComDataCU;
        cu->create(chromaFormat, uiNumPartitions, maxWidth, maxHeight, MIN_PU_SIZE, w, h);
        return cu;
      };
      m_ppcBestCU[i][j] = makeCu();
      m_ppcTempCU[i][j] = makeCu();
      m_ppcSpareCU[i][j] = makeCu();
      auto makeYuv = [&](uint32_t yw, uint32_t yh) {
        TComYuv* yuv = new TComYuv;
        yuv->create(yw, yh, chromaFormat);
        return yuv;
      };
      m_ppcPredYuvBest[i][j] = makeYuv(w, h);
      m_ppcResiYuvBest[i][j] = makeYuv(w, h);
      m_ppcRecoYuvBest[i][j] = makeYuv(w, h);
      m_ppcPredYuvTemp[i][j] = makeYuv(w, h);
      m_ppcResiYuvTemp[i][j] = makeYuv(w, h);
      m_ppcRecoYuvTemp[i][j] = makeYuv(w, h);
      m_ppcOrigYuv[i][j] = makeYuv(w, h);
      m_ppcPreObmcYuv[i][j] = makeYuv(w, h);
      // This buffer is 4 samples larger than the block in both directions.
      m_ppcObmcYuv[i][j] = makeYuv(w + 4, h + 4);
    }
  }
  for (TComYuv& yuv : m_mergeCandYuv)
  {
    yuv.create(maxWidth, maxHeight, chromaFormat);
  }
  m_mergeTrialPredYuv.create(maxWidth, maxHeight, chromaFormat);
  for (Pel*& plane : m_lumaResidual)
  {
    // The trailing parentheses zero the samples; without them the array would start with
    // indeterminate values.
    plane = new Pel[size_t(MAX_CU_SIZE) * MAX_CU_SIZE]();
  }
  m_fullResSaveA = new Pel[size_t(FULL_RES_SAVE_STRIDE) * MAX_CU_SIZE]();
  m_fullResSaveB = new Pel[size_t(FULL_RES_SAVE_STRIDE) * MAX_CU_SIZE]();
  m_reducedSave = new Pel[size_t(REDUCED_SAVE_STRIDE) * (MAX_CU_SIZE / 2)]();
  m_cnnUpsampleValues = new double[size_t(MAX_CU_SIZE) * MAX_CU_SIZE]();

  for (int ii = 0; ii < NUM_SUB_PU_SETS; ii++)
  {
    m_pMvFieldSP[ii] = new MvRefPair[SUB_PU_MOTION_PAIRS];  // MV zero, reference index -1
    m_phInterDirSP[ii] = new uint8_t[SUB_PU_DIRECTIONS]();
    assert(m_pMvFieldSP[ii] != NULL && m_phInterDirSP[ii] != NULL);
  }

  m_bEncodeDQP = false;
  m_bFastDeltaQP = false;
  m_bEncodeChromaQpAdj = false;
  m_cuChromaQpOffsetIdxPlus1 = 0;

  // The z-order/raster/sample maps of the global tables for this CTU size.
  buildCtuUnitMaps(int(maxWidth), int(maxHeight), int(m_uhTotalDepth));
}

void TEncCu::destroy()
{
  // Walks the full array bounds, not m_numSizeClasses, so slots that create left unfilled must
  // hold null. Freed pointers are reset to null, which lets create and the destructor both call
  // this method.
  for (uint32_t i = 0; i < uint32_t(NUM_SIZE_CLASSES); i++)
  {
    for (uint32_t j = 0; j < uint32_t(NUM_SIZE_CLASSES); j++)
    {
      auto freeCu = [](TComDataCU*& cu) {
        if (cu != nullptr)
        {
          cu->destroy();
          delete cu;
          cu = nullptr;
        }
      };
      freeCu(m_ppcBestCU[i][j]);
      freeCu(m_ppcTempCU[i][j]);
      freeCu(m_ppcSpareCU[i][j]);
      // Each array decays to a pointer to its rows, so the reference taken below is the member's
      // own slot and the null written there persists.
      for (TComYuv* (*set)[NUM_SIZE_CLASSES] : { m_ppcPredYuvBest, m_ppcResiYuvBest, m_ppcRecoYuvBest,
                                                  m_ppcPredYuvTemp, m_ppcResiYuvTemp, m_ppcRecoYuvTemp,
                                                  m_ppcOrigYuv, m_ppcPreObmcYuv, m_ppcObmcYuv })
      {
        TComYuv*& yuv = set[i][j];
        if (yuv != nullptr)
        {
          yuv->destroy();
          delete yuv;
          yuv = nullptr;
        }
      }
    }
  }
  for (TComYuv& yuv : m_mergeCandYuv)
  {
    yuv.destroy();
  }
  m_mergeTrialPredYuv.destroy();
  for (Pel*& plane : m_lumaResidual)
  {
    delete[] plane;
    plane = nullptr;
  }
  // The list holds addresses of the members, so that the null is stored in the member and not in a
  // copy.
  for (Pel** area : { &m_fullResSaveA, &m_fullResSaveB, &m_reducedSave })
  {
    delete[] *area;
    *area = nullptr;
  }
  delete[] m_cnnUpsampleValues;
  m_cnnUpsampleValues = nullptr;
  for (int ii = 0; ii < NUM_SUB_PU_SETS; ii++)
  {
    delete[] m_pMvFieldSP[ii];
    m_pMvFieldSP[ii] = nullptr;
    delete[] m_phInterDirSP[ii];
    m_phInterDirSP[ii] = nullptr;
  }
  m_numSizeClasses = 0;
}

void TEncCu::init(TEncTop* top)
{
  // Only a warning: initialisation carries on with the setting unchanged.
  if (top->getBarcIntraLuma() && top->getMaxCUWidth() != 128)
  {
    std::printf("Warning: BarcIntraLuma codes CTUs at reduced resolution only with a CTU size of 128; with "
                "%ux%u CTUs every CTU keeps full resolution\n",
                top->getMaxCUWidth(), top->getMaxCUHeight());
  }
  // The pointers taken here are borrowed. destroy deletes none of them, so the objects must
  // outlive their use by this encoder.
  m_pcEncCfg = top;
  m_pcPredSearch = top->getPredSearch();
  m_pcTrQuant = top->getTrQuant();
  m_pcRdCost = top->getRdCost();
  m_pcEntropyCoder = top->getEntropyCoder();
  m_pcBinCABAC = top->getBinCABAC();
  m_ppppcRDSbacCoder = top->getRDSbacCoders();
  m_pcRDGoOnSbacCoder = top->getRDGoOnSbacCoder();
  m_pcRateCtrl = top->getRateCtrl();
  m_pcSliceEncoder = top->getSliceEncoder();
  m_lumaQPOffset = 0;
  if (top->getLumaLevelToDeltaQPMapping().isEnabled())
  {
    xBuildLumaLevelQpTable();
  }
}

void TEncCu::decideCtu(TComDataCU* ctu)
{
  TComPic* pic = ctu->getPic();
  TComSlice* slice = ctu->getSlice();
  const uint32_t ctuSize = slice->getSPS()->getCTUSize();
  const uint32_t c = xSizeClass(ctuSize);

  // Must precede the tree start and search, since helpers such as xBlockEdges read the text type
  // from the slice.
  slice->setTextType(CHANNEL_TYPE_LUMA);
  if (!slice->isIntra())
  {
    pic->clearSavedIntMvs();
    pic->clearBlockDecisions();
  }

  xStartTreeCus(ctu, c, false, true);
  // xStartTreeCus resets only the best and temporary CUs, so the spare one is started separately.
  m_ppcSpareCU[c][c]->startCtu(pic, ctu->getCtuRsAddr());
  xSearchCuTree(m_ppcBestCU[c][c], m_ppcTempCU[c][c], 0, ctuSize, ctuSize, 0, 0);

  // Runs between the two trees: the full-resolution luma search is finished, and the chroma tree
  // has not begun.
  if (slice->isIntra() && slice->getSPS()->getUseReducedResolutionCtus())
  {
    xTryReducedResolution(ctu);
  }
  if (slice->isIntra())
  {
    slice->setTextType(CHANNEL_TYPE_CHROMA);
    xStartTreeCus(ctu, c, false, false);
    // The luma totals are kept aside because the chroma search leaves its own in the CTU. The sums
    // are restored afterwards: 900 luma bits and 150 chroma bits end as 1050.
    const double lumaCost = ctu->getTotalCost();
    const uint32_t lumaDistortion = ctu->getTotalDistortion();
    const uint32_t lumaBits = ctu->getTotalBits();
    const uint32_t lumaBins = ctu->getTotalBins();
    xSearchCuTree(m_ppcBestCU[c][c], m_ppcTempCU[c][c], 0, ctuSize, ctuSize, 0, 0);
    ctu->setTotalCost(ctu->getTotalCost() + lumaCost);
    ctu->setTotalDistortion(ctu->getTotalDistortion() + lumaDistortion);
    ctu->setTotalBits(ctu->getTotalBits() + lumaBits);
    ctu->setTotalBins(ctu->getTotalBins() + lumaBins);
    // The text type is slice state that outlives this call, so it goes back to luma for whatever
    // reads it next.
    slice->setTextType(CHANNEL_TYPE_LUMA);
  }

  if (m_pcEncCfg->getAdaptiveQpSelection() && !slice->isIntra())
  {
    xCollectLevelStatistics(ctu);
  }
}

// Resets the best and temporary CUs together, so that both enter the search with the same position
// and QP state.
void TEncCu::xStartTreeCus(TComDataCU* ctu, uint32_t sizeClass, bool reduced, bool setPending)
{
  TComPic* pic = ctu->getPic();
  TComDataCU* pair[2] = { m_ppcBestCU[sizeClass][sizeClass], m_ppcTempCU[sizeClass][sizeClass] };
  pic->resetCodedAreaInCTU();
  for (TComDataCU* cu : pair)
  {
    cu->startCtu(pic, ctu->getCtuRsAddr());
    if (reduced)
    {
      cu->setupReducedResolutionCtu(pic);
    }
  }
  if (ctu->getSlice()->getPPS()->getUseDQP())
  {
    // The flag is only ever raised here. The chroma tree passes false and so keeps the state the
    // luma tree left.
    if (setPending)
    {
      m_bEncodeDQP = true;
    }
    // Every tree starts its quantisation group from the CTU's initial QP.
    const int qp = pair[0]->getCtuInitialQP();
    for (TComDataCU* cu : pair)
    {
      cu->setCodedQP(qp);
      cu->setQpPredictionReference(qp);
      cu->setQuantGroupZorderIdx(0);
    }
  }
}

// ---- node helpers ----

TEncCu::BlockEdges TEncCu::xBlockEdges(const TComDataCU* cu, uint32_t width, uint32_t height) const
{
  const TComSPS* sps = cu->getSlice()->getSPS();
  const TComSlice* slice = cu->getSlice();
  // right and bottom are the last samples inside the block, so a block at x = 1856 of width 64
  // ends at 1919 and still fits a picture 1920 wide.
  uint32_t right = cu->getCUPelX() + width - 1;
  uint32_t bottom = cu->getCUPelY() + height - 1;
  if (cu->isReducedResolution(slice->getTextType()))
  {
    const TComDataCU* ctu = cu->getPic()->getCtu(cu->getCtuRsAddr());
    const uint32_t x0 = ctu->getCUPelX();
    const uint32_t y0 = ctu->getCUPelY();
    // Offsets from the CTU origin and the block size both double at reduced resolution. With x0 =
    // 1792, a block at 1856 of width 32 really ends at 1792 + 128 + 63 = 1983, outside a 1920 wide
    // picture, although the unscaled end of 1887 would look inside.
    right = x0 + 2 * (cu->getCUPelX() - x0) + 2 * width - 1;
    bottom = y0 + 2 * (cu->getCUPelY() - y0) + 2 * height - 1;
  }
  const uint32_t picWidth = uint32_t(sps->getPicWidthInLumaSamples());
  const uint32_t picHeight = uint32_t(sps->getPicHeightInLumaSamples());
  BlockEdges edges;
  const bool outsideRight = right >= picWidth;
  const bool outsideBottom = bottom >= picHeight;
  edges.crossesPicture = outsideRight || outsideBottom;
  // A block that crosses both borders sets neither this flag nor rightOnly, only crossesPicture.
  edges.bottomOnly = !outsideRight && outsideBottom;
  edges.rightOnly = outsideRight && !outsideBottom;
  return edges;
}

// Tests the top-left sample alone, so a part that starts inside and runs over the border still
// counts as inside.
bool TEncCu::xPartOriginInside(const TComDataCU* cu, uint32_t x, uint32_t y) const
{
  const TComSPS* sps = cu->getSlice()->getSPS();
  if (cu->isReducedResolution(cu->getSlice()->getTextType()))
  {
    const TComDataCU* ctu = cu->getPic()->getCtu(cu->getCtuRsAddr());
    x = ctu->getCUPelX() + 2 * (x - ctu->getCUPelX());
    y = ctu->getCUPelY() + 2 * (y - ctu->getCUPelY());
  }
  return x < uint32_t(sps->getPicWidthInLumaSamples()) && y < uint32_t(sps->getPicHeightInLumaSamples());
}

uint32_t TEncCu::xFastDeltaQpMaxSize(const TComDataCU* cu) const
{
  const TComSlice* slice = cu->getSlice();
  // The limit is 32, or the CTU size if smaller, but never below the minimum quadtree size: a
  // minimum of 64 gives 64.
  return std::max(CabacSyntax::getMinQtSize(slice), std::min(32u, slice->getSPS()->getCTUSize()));
}

bool TEncCu::xIntraCheckDeclines(const TComDataCU* cu) const
{
  const uint32_t width = cu->getWidth(0);
  // Looks at the width only, whereas the second test below uses the sample count.
  if (m_bFastDeltaQP && width > xFastDeltaQpMaxSize(cu))
  {
    return true;
  }
  return m_pcEncCfg->getLCTUFast() && width * cu->getHeight(0) > LCTU_FAST_MAX_INTRA_SAMPLES;
}

bool TEncCu::xHasRootCbf(const TComDataCU* cu)
{
  // Only bit 0 of each flag at partition 0 is tested; higher bits do not affect the result.
  if (cu->getCbf(0, COMPONENT_Y) & 1)
  {
    return true;
  }
  // The chroma flags are consulted only when the format has chroma planes.
  if (cu->getChromaFormat() != CHROMA_400)
  {
    return ((cu->getCbf(0, COMPONENT_Cb) | cu->getCbf(0, COMPONENT_Cr)) & 1) != 0;
  }
  return false;
}

TEncSbac* TEncCu::xRdCoder(uint32_t width, uint32_t height, int slot) const
{
  // Width and height index separately, so 8x32 and 32x8 select different table entries.
  return m_ppppcRDSbacCoder[xSizeClass(width)][xSizeClass(height)][slot];
}

uint32_t TEncCu::xGoOnBins() const
{
  const TEncBinCABAC* bins = m_pcRDGoOnSbacCoder->getEncBinIf()->getCabacCoderConst();
  // Reports zero when the bin interface has no CABAC coder behind it.
  return bins != nullptr ? bins->getNumBinsCoded() : 0;
}

void TEncCu::xSetDefaultRdCost(TComDataCU* cu) const
{
  // Uses the totals as they stand, so bits and distortion must be set before the call.
  cu->setTotalCost(m_pcRdCost->computeRdCost(cu->getTotalBits(), cu->getTotalDistortion(), DIST_DEFAULT));
}

uint32_t TEncCu::pcmRawBits(uint32_t width, uint32_t height, ChromaFormat format, int bitDepthLuma,
                            int bitDepthChroma)
{
  const uint32_t n = width * height;
  const uint32_t by = uint32_t(bitDepthLuma);
  const uint32_t bc = uint32_t(bitDepthChroma);
  switch (format)
  {
  case CHROMA_400: return n * by;
  // Two quarter-size chroma planes add half a plane: 8x8 at 8 bits gives 64 * 24 / 2 = 768.
  // Multiplying before the shift keeps the half when the sum is odd: 16 samples at 8 and 9 bits
  // give 16 * 25 / 2 = 200.
  case CHROMA_420: return (n * (2 * by + bc)) >> 1;
  case CHROMA_422: return n * (by + bc);
  case CHROMA_444: return n * (by + 2 * bc);
  // An unknown format ends the process, so no caller receives a count for it.
  default:
    std::printf("ERROR: Unrecognised chroma format in getTotalSamples()\n");
    std::exit(1);
  }
}
