/*
 * Manages one picture: its sample buffers, the slices and CTUs reached through m_picSym, and
 * several per-block encoder caches. create() must run before the functions that use the CTU
 * geometry and may be called again on the same object, in which case buffers of matching geometry
 * are kept. destroy() releases the buffers, and it has to be called before the object goes away
 * because the destructor does not do so. The coded map, block decisions and saved integer vectors
 * are left untouched by both, so they carry over until they are overwritten or cleared.
 */
#include "TComPic.h"

#include <cstring>
#include <memory>

#include "TComDataCU.h"
#include "TComRom.h"
#include "TComSlice.h"

namespace
{
// One entry per z-order unit, width class, height class, list and reference index. The factors
// must match the strides of blockClassIndex() and savedMvIndex(): the two sixes are the size
// classes, so a change to NUM_SIZE_CLASSES has to be made here too.
const size_t SAVED_MV_ENTRIES = size_t(MAX_NUM_PARTS_IN_CTU) * 6 * 6 * NUM_REF_PIC_LIST_01 * MAX_NUM_REF;

// Takes the pointer by reference and nulls it, so releasing twice does nothing and a later
// createPicture() sees that it must allocate.
void releasePicture(TComPicYuv*& pic)
{
  if (pic != nullptr)
  {
    pic->destroy();
    delete pic;
    pic = nullptr;
  }
}

// A picture of the geometry of the picture buffers of sps, with samples of no defined
// value. A buffer of that geometry already is taken as it is (its planes are not freed
// and allocated again); a new buffer is owned here until its planes exist, so a failed
// allocation leaks nothing (a reused one stays with its caller).
TComPicYuv* createPicture(TComPicYuv* reuse, const TComSPS& sps)
{
  const int width = sps.getPicWidthInLumaSamples();
  const int height = sps.getPicHeightInLumaSamples();
  const uint32_t ctuSize = sps.getCTUSize();
  if (reuse != nullptr &&
      reuse->hasGeometry(width, height, sps.getChromaFormatIdc(), ctuSize, ctuSize, sps.getMaxTotalCUDepth(), true))
  {
    // The borders still belong to the previous picture, so they must be marked as not extended
    // before the buffer is filled again.
    reuse->setBorderExtension(false);
    return reuse;
  }
  std::unique_ptr<TComPicYuv> fresh(reuse == nullptr ? new TComPicYuv : nullptr);
  TComPicYuv* pic = reuse != nullptr ? reuse : fresh.get();
  // Run for a new buffer too, so create() starts from an empty picture in both cases.
  pic->destroy();
  pic->create(width, height, sps.getChromaFormatIdc(), ctuSize, ctuSize, sps.getMaxTotalCUDepth(), true);
  fresh.release();
  return pic;
}
}  // namespace

TComPic::TComPic()
  : m_uiTLayer(0)
  , m_bUsedByCurr(false)
  , m_bIsLongTerm(false)
  , m_upsamplingNet(nullptr)
  , m_downscalingNet(nullptr)
  , m_pcPicYuvPred(nullptr)
  , m_pcPicYuvResi(nullptr)
  , m_bReconMark(false)
  , m_bCheckLTMSB(false)
  , m_isField(false)
  , m_isTopField(false)
  , m_uiCurrSliceIdx(0)
  , m_uiMinCUWidth(0)
  , m_uiMinCUHeight(0)
  , m_uiFrameWidthInCtus(0)
  , m_iCodedArea(0)
  , m_savedIntMv(nullptr)
  , m_savedIntMvValid(nullptr)
  , m_spliceIdx(nullptr)
{
  // Null means "no buffer yet": create() passes these pointers to createPicture(), which would
  // otherwise try to reuse them.
  std::fill_n(m_apcPicYuv, int(NUM_PIC_YUV), nullptr);
  std::fill_n(m_phasePictures, NUM_QUARTER_PHASES * NUM_QUARTER_PHASES, nullptr);
  std::memset(m_codedMap, 0, sizeof(m_codedMap));
  std::memset(m_blockDecisions, 0, sizeof(m_blockDecisions));
}

// Frees only what destroy() leaves alone, plus any remaining SEI messages.
TComPic::~TComPic()
{
  clearSeiMessageList(m_SEIs);
  delete[] m_savedIntMv;
  delete[] m_savedIntMvValid;
}

void TComPic::create(const TComSPS& sps, const TComPPS& pps, TComConvNet* upsamplingNet, TComConvNet* downscalingNet)
{
  m_upsamplingNet = upsamplingNet;
  m_downscalingNet = downscalingNet;

  const uint32_t ctuSize = sps.getCTUSize();
  // Each depth level halves the CTU: a size of 128 with a total depth of 5 gives units of 4
  // samples.
  m_uiMinCUWidth = ctuSize >> sps.getMaxTotalCUDepth();
  m_uiMinCUHeight = m_uiMinCUWidth;
  // Rounded up so that a partial CTU at the right edge counts: with 128-sample CTUs, a width of
  // 1920 gives 15 and 1930 gives 16.
  m_uiFrameWidthInCtus = (uint32_t(sps.getPicWidthInLumaSamples()) + ctuSize - 1) / ctuSize;

  m_picSym.create(sps, pps, sps.getMaxTotalCUDepth());
  // Slice 0 does not pass through addNewSlice(), so its link back to the picture is set here.
  getSlice(0)->setPic(this);

  // The reference lets the result replace the member, whether the buffer was kept or newly
  // allocated.
  for (TComPicYuv*& buffer : m_apcPicYuv)
  {
    buffer = createPicture(buffer, sps);
  }
  if (sps.getUseBarcIntraLuma())
  {
    m_cnnHalfOrg = createPicture(m_cnnHalfOrg, sps);
  }
  else
  {
    releasePicture(m_cnnHalfOrg);
  }
  // The buffer has no defined samples at this point, so its use stays off until it is enabled
  // again.
  m_useCnnReducedOrg = false;
  // Starts at 1 because phase 0 is the integer position, for which getPhasePicture() returns the
  // reconstruction. The other phases are allocated or released together.
  for (int phase = 1; phase < NUM_QUARTER_PHASES * NUM_QUARTER_PHASES; phase++)
  {
    if (sps.getUseInterKLT() != 0)
    {
      m_phasePictures[phase] = createPicture(m_phasePictures[phase], sps);
    }
    else
    {
      releasePicture(m_phasePictures[phase]);
    }
  }

  // Sized for the previous CTU count, so it is dropped here; createSpliceIdx() has to be called
  // again after each create() if the array is needed.
  delete[] m_spliceIdx;
  m_spliceIdx = nullptr;
  clearSeiMessageList(m_SEIs);
  m_bUsedByCurr = false;
}

void TComPic::destroy()
{
  m_picSym.destroy();
  for (TComPicYuv*& buffer : m_apcPicYuv)
  {
    releasePicture(buffer);
  }
  releasePicture(m_cnnHalfOrg);
  m_useCnnReducedOrg = false;
  for (TComPicYuv*& phase : m_phasePictures)
  {
    releasePicture(phase);
  }
  delete[] m_spliceIdx;
  m_spliceIdx = nullptr;
  clearSeiMessageList(m_SEIs);
}

TComSlice* TComPic::addNewSlice()
{
  TComSlice* slice = m_picSym.addNewSlice();
  slice->setPic(this);
  return slice;
}

int TComPic::getPOC() const
{
  return getSlice()->getPOC();
}

TComPicYuv* TComPic::getPhasePicture(int phaseY, int phaseX) const
{
  assert(phaseY >= 0 && phaseY < NUM_QUARTER_PHASES && phaseX >= 0 && phaseX < NUM_QUARTER_PHASES);
  const int idx = NUM_QUARTER_PHASES * phaseY + phaseX;
  if (idx == 0)
  {
    // Phase 1 stands for the whole set, so the integer position is also reported as null when
    // phase pictures are not in use.
    return m_phasePictures[1] != nullptr ? getPicYuvRec() : nullptr;
  }
  return m_phasePictures[idx];
}

void TComPic::compressMotionField()
{
  // Number of minimum CUs along 16 luma samples: 4 for units of 4 samples, 2 for 8. Units larger
  // than 16 give 0, and the field is then already coarse enough to be left as it is.
  const int scale = int(16 / m_uiMinCUWidth);
  if (scale == 0)
  {
    return;
  }
  for (uint32_t addr = 0; addr < getNumberOfCtusInFrame(); addr++)
  {
    TComDataCU* ctu = getCtu(addr);
    for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
    {
      ctu->getCUMvField(RefPicList(list))->compressToUnits(ctu->getPredictionMode(), scale);
    }
  }
}

// Finds the smallest and largest original sample of each component as its clip bounds, then counts
// the samples close to them. The count needs a second pass because the bounds are final only after
// the first. Cb and Cr add into the same chromaCount.
void TComPic::computeOrgClipRange(ClipParam& clipParam, int& lumaCount, int& chromaCount) const
{
  const TComPicYuv* org = getPicYuvOrg();
  const TComSPS& sps = m_picSym.getSPS();
  clipParam.isActive = true;
  clipParam.isChromaActive = true;
  lumaCount = 0;
  chromaCount = 0;
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ComponentID compID = ComponentID(c);
    const int maxValue = (1 << sps.getBitDepth(toChannelType(compID))) - 1;
    // Components missing from the format, such as chroma in 4:0:0, get the full range, which clips
    // nothing: 0 to 1023 at 10 bits.
    if (c >= org->getNumberValidComponents())
    {
      clipParam.setRange(compID, 0, maxValue);
      continue;
    }
    const int width = org->getWidth(compID);
    const int height = org->getHeight(compID);
    const int stride = org->getStride(compID);
    const Pel* plane = org->getPlaneOrigin(compID);
    int lo = plane[0];
    int hi = plane[0];
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        lo = std::min<int>(lo, plane[y * stride + x]);
        hi = std::max<int>(hi, plane[y * stride + x]);
      }
    }
    clipParam.setRange(compID, lo, hi);
    // Samples within 8 of a bound that clipping would move.
    int count = 0;
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        const int v = plane[y * stride + x];
        // A bound at the end of the sample range has no effect and is not counted. With lo = 16,
        // values 16 to 24 count. When lo and hi are at most 16 apart, a sample can count for both:
        // 105 does between 100 and 110.
        count += (lo > 0 && v <= lo + 8) ? 1 : 0;
        count += (hi < maxValue && v >= hi - 8) ? 1 : 0;
      }
    }
    (c == COMPONENT_Y ? lumaCount : chromaCount) += count;
  }
}

void TComPic::getCtuAndPartFromPosition(uint32_t x, uint32_t y, uint32_t& ctuRsAddr, uint32_t& partIdx) const
{
  const uint32_t ctuSize = getCtuSize();
  // With 128-sample CTUs, 15 per row, position (130, 260) lies in column 1 of row 2, so the
  // address is 1 + 15 * 2 = 31.
  ctuRsAddr = x / ctuSize + m_uiFrameWidthInCtus * (y / ctuSize);
  // The remainders give the unit's row and column inside the CTU; the raster index built from them
  // is then mapped to z-order.
  partIdx = g_auiRasterToZscan[((y % ctuSize) / m_uiMinCUHeight) * (ctuSize / m_uiMinCUWidth) +
                               (x % ctuSize) / m_uiMinCUWidth];
}

// Without wavefronts there is one substream per tile; with them, one per CTU row of each tile,
// numbered tile by tile.
uint32_t TComPic::getSubstreamIndex(uint32_t ctuAddr, bool addressIsRaster, const TComSlice* slice) const
{
  const TComPPS* pps = slice->getPPS();
  const bool wavefronts = pps->getEntropyCodingSyncEnabledFlag();
  const uint32_t numTiles = m_picSym.getNumTiles();
  if ((!wavefronts || m_picSym.getFrameHeightInCtus() == 1) && numTiles == 1)
  {
    return 0;
  }
  uint32_t rsAddr = addressIsRaster ? ctuAddr : m_picSym.getCtuTsToRsAddrMap(ctuAddr);
  // The map answers the CTU count past the last CTU; its substream is the last CTU's.
  rsAddr = std::min(rsAddr, getNumberOfCtusInFrame() - 1);
  const uint32_t tileIdx = m_picSym.getTileIdxMap(rsAddr);
  if (!wavefronts)
  {
    return tileIdx;
  }
  // The sum is the rows of all tiles above, the rows of the tiles to the left, and the row inside
  // this tile. With 2 columns, a CTU in row 5 of tile 3, which starts at row 4 and is 3 rows high,
  // gets 1 * 3 + 1 * 4 + 5 = 12: 8 substreams above, 3 to the left, then its second row.
  const TComTile* tile = m_picSym.getTComTile(tileIdx);
  const uint32_t tileColumns = m_picSym.getNumTileColumnsMinus1() + 1;
  const uint32_t tileFirstRow = tile->getFirstCtuRsAddr() / m_uiFrameWidthInCtus;
  return (tileIdx % tileColumns) * tile->getTileHeightInCtus() + (tileColumns - 1) * tileFirstRow +
         rsAddr / m_uiFrameWidthInCtus;
}

bool TComPic::isSaoMergeAvailable(uint32_t currAddr, uint32_t candAddr) const
{
  const TComSlice* slice = getCtu(currAddr)->getSlice();
  const uint32_t sliceStartRs = m_picSym.getCtuTsToRsAddrMap(slice->getSliceCurStartCtuTsAddr());
  // Within one tile, raster order and coding order agree, so comparing raster addresses is enough
  // to reject candidates before the slice start. The caller must pass a candidate inside the
  // picture that precedes the current CTU.
  return candAddr >= sliceStartRs && m_picSym.getTileIdxMap(currAddr) == m_picSym.getTileIdxMap(candAddr);
}

void TComPic::setCodedMapRect(uint8_t fill, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
  // A rectangle that is too wide would spill into the next row of the map, since each row is
  // filled by a plain memset.
  assert(x + width <= uint32_t(CODED_MAP_SIZE) && y + height <= uint32_t(CODED_MAP_SIZE));
  for (uint32_t row = y; row < y + height; row++)
  {
    std::memset(&m_codedMap[row][x], fill, width);
  }
}

size_t TComPic::blockClassIndex(uint32_t zIdx, uint32_t width, uint32_t height)
{
  assert(zIdx < uint32_t(MAX_NUM_PARTS_IN_CTU));
  assert(width <= uint32_t(MAX_CU_SIZE) && height <= uint32_t(MAX_CU_SIZE));
  const int widthClass = g_aucConvertToBit[width];
  const int heightClass = g_aucConvertToBit[height];
  assert(widthClass >= 0 && heightClass >= 0);
  // Mixed-radix index with the height class running fastest: with 6 classes, unit 2, width class 1
  // and height class 3 give (2 * 6 + 1) * 6 + 3 = 81.
  return (size_t(zIdx) * NUM_SIZE_CLASSES + size_t(widthClass)) * NUM_SIZE_CLASSES + size_t(heightClass);
}

size_t TComPic::savedMvIndex(uint32_t zIdx, uint32_t width, uint32_t height, RefPicList list, int refIdx)
{
  assert(list < NUM_REF_PIC_LIST_01 && refIdx >= 0 && refIdx < MAX_NUM_REF);
  return (blockClassIndex(zIdx, width, height) * NUM_REF_PIC_LIST_01 + size_t(list)) * MAX_NUM_REF + size_t(refIdx);
}

void TComPic::setSavedIntMv(uint32_t zIdx, uint32_t width, uint32_t height, RefPicList list, int refIdx, int32_t mv)
{
  // Allocated on the first store, so pictures that never save a vector do not pay for these large
  // arrays. Both start zeroed, meaning no entry is valid.
  if (m_savedIntMv == nullptr)
  {
    m_savedIntMv = new int32_t[SAVED_MV_ENTRIES]();
    m_savedIntMvValid = new uint8_t[SAVED_MV_ENTRIES]();
  }
  const size_t idx = savedMvIndex(zIdx, width, height, list, refIdx);
  m_savedIntMv[idx] = mv;
  m_savedIntMvValid[idx] = 1;
}

// Returns 0 when nothing was ever saved, and the old vector after clearSavedIntMvs(). Neither can
// be told from a real result, so isSavedIntMvValid() has to be asked first.
int32_t TComPic::getSavedIntMv(uint32_t zIdx, uint32_t width, uint32_t height, RefPicList list, int refIdx) const
{
  const size_t idx = savedMvIndex(zIdx, width, height, list, refIdx);
  return m_savedIntMv != nullptr ? m_savedIntMv[idx] : 0;
}

bool TComPic::isSavedIntMvValid(uint32_t zIdx, uint32_t width, uint32_t height, RefPicList list, int refIdx) const
{
  const size_t idx = savedMvIndex(zIdx, width, height, list, refIdx);
  return m_savedIntMvValid != nullptr && m_savedIntMvValid[idx] != 0;
}

void TComPic::clearSavedIntMvs()
{
  if (m_savedIntMvValid != nullptr)
  {
    // Clearing the flags is enough to invalidate the vectors; each flag is one byte, so the entry
    // count is also the byte count.
    std::memset(m_savedIntMvValid, 0, SAVED_MV_ENTRIES);
  }
}

void TComPic::setBlockDecision(BlockDecisionMap map, uint32_t zIdx, uint32_t width, uint32_t height, bool decided)
{
  m_blockDecisions[map][blockClassIndex(zIdx, width, height)] = decided ? 1 : 0;
}

bool TComPic::getBlockDecision(BlockDecisionMap map, uint32_t zIdx, uint32_t width, uint32_t height) const
{
  return m_blockDecisions[map][blockClassIndex(zIdx, width, height)] != 0;
}

void TComPic::clearBlockDecisions()
{
  std::memset(m_blockDecisions, 0, sizeof(m_blockDecisions));
}

void TComPic::createSpliceIdx()
{
  delete[] m_spliceIdx;
  // One zero-initialised entry per CTU, so create() must have set the picture size beforehand.
  m_spliceIdx = new int[getNumberOfCtusInFrame()]();
}
