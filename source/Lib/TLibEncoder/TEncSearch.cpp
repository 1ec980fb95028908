/*
 * Gives the search object its lifecycle and implements the smoothing of a block where its
 * reference touches the clip range. Buffers of fixed size are made in the constructor and last as
 * long as the object, while those that depend on the CU size, chroma format or KLT mode are made
 * by init and dropped by destroy. An init must be followed by destroy before the next init, and
 * the destructor supplies a missing destroy. The smoothing borrows two scratch vectors sized by
 * init, so it needs an initialised object and a block no larger than the maximum CU.
 */
#include "TEncSearch.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "TEncCfg.h"
#include "TLibCommon/TComTrQuant.h"

namespace
{
// The inter bit of the transform-quantiser's KLT mode.
const int KLT_MODE_INTER = 2;
const size_t SUB_PU_MOTION_ENTRIES = 2 * MAX_NUM_PARTS_IN_CTU;  // two lists of 1024 sub-blocks
// The intra TU trials kept for the later passes of a CU: more than the recurring trials of
// the passes of a 128 x 128 CU need (about 3.5 MB of samples and levels, 1 MB of contexts).
const size_t INTRA_TU_CACHE_SAMPLES = size_t(1) << 18;
const int INTRA_TU_CACHE_ENTRIES = 256;
}  // namespace

// These buffers do not depend on the configuration, so destroy leaves them alone and a later init
// finds them still in place.
TEncSearch::TEncSearch()
{
  for (int i = 0; i < NUM_SUB_PU_MOTION_SETS; i++)
  {
    m_pMvFieldSP[i] = new MvRefPair[SUB_PU_MOTION_ENTRIES];  // MV (0, 0), reference index -1
    // The trailing parentheses zero the bytes; without them the array would start with
    // indeterminate values.
    m_phInterDirSP[i] = new uint8_t[MAX_NUM_PARTS_IN_CTU]();
    VEX_CHECK(m_pMvFieldSP[i] != nullptr && m_phInterDirSP[i] != nullptr,
              "m_pMvFieldSP[i] != NULL && m_phInterDirSP[i] != NULL\n");
  }
  m_pMvFieldFRUC = new MvRefPair[SUB_PU_MOTION_ENTRIES];
  m_phInterDirFRUC = new uint8_t[MAX_NUM_PARTS_IN_CTU]();
  VEX_CHECK(m_pMvFieldFRUC != nullptr && m_phInterDirFRUC != nullptr,
            "m_pMvFieldFRUC != NULL && m_phInterDirFRUC != NULL\n");
  for (uint8_t*& array : m_frucExtraArrays)
  {
    array = new uint8_t[MAX_NUM_PARTS_IN_CTU]();
  }
  for (uint8_t*& block : m_mergeScratchBlocks)
  {
    block = new uint8_t[MERGE_SCRATCH_BLOCK_BYTES]();
  }
  m_contextBitCosts = new ModeBitCosts();
}

TEncSearch::~TEncSearch()
{
  // The test is needed because destroy fails its own check on an object that was never initialised
  // or was already destroyed.
  if (m_isInitialized)
  {
    destroy();
  }
  delete m_contextBitCosts;
  for (int i = 0; i < NUM_SUB_PU_MOTION_SETS; i++)
  {
    delete[] m_pMvFieldSP[i];
    delete[] m_phInterDirSP[i];
  }
  delete[] m_pMvFieldFRUC;
  delete[] m_phInterDirFRUC;
  for (uint8_t* array : m_frucExtraArrays)
  {
    delete[] array;
  }
  for (uint8_t* block : m_mergeScratchBlocks)
  {
    delete[] block;
  }
}

// The pointers passed in are stored and not owned, so they must outlive their use here. trQuant
// may be null, which counts as no inter KLT, but cfg is dereferenced.
void TEncSearch::init(TEncCfg* cfg, TComTrQuant* trQuant, int searchRange, int bipredSearchRange, int fastSearch,
                      uint32_t maxCUWidth, uint32_t maxCUHeight, uint32_t maxTotalDepth, TEncEntropy* entropyCoder,
                      TComRdCost* rdCost, TEncSbac**** rdCoders, TEncSbac* rdGoOnCoder)
{
  VEX_CHECK(!m_isInitialized, "!m_isInitialized\n");
  m_pcEncCfg = cfg;
  m_pcTrQuant = trQuant;
  m_iSearchRange = searchRange;
  m_bipredSearchRange = bipredSearchRange;
  m_motionEstimationSearchMethod = fastSearch;
  m_maxCUWidth = maxCUWidth;
  m_maxCUHeight = maxCUHeight;
  m_maxTotalDepth = maxTotalDepth;
  m_pcEntropyCoder = entropyCoder;
  m_pcRdCost = rdCost;
  m_ppppcRDSbacCoder = rdCoders;
  m_pcRDGoOnSbacCoder = rdGoOnCoder;

  // Each list and reference starts at the full search range, which stays in force until
  // setAdaptiveSearchRange replaces it.
  for (auto& list : m_aaiAdaptSR)
  {
    for (int& range : list)
    {
      range = searchRange;
    }
  }

  // Whole-bit truncated unary code until the first rebuild from the contexts.
  m_auiMVPIdxCost[0][0] = m_auiMVPIdxCost[1][0] = m_auiMVPIdxCost[1][1] = uint32_t(INT_MAX);
  // Indexed by [MVP index][candidate count]. INT_MAX marks pairs that cannot occur, such as index
  // 1 in a list of one, and a lone candidate costs 0 because there is nothing to signal.
  m_auiMVPIdxCost[0][1] = 0;
  m_auiMVPIdxCost[0][2] = m_auiMVPIdxCost[1][2] = 1;

  const ChromaFormat chromaFormat = cfg->getChromaFormatIdc();
  const bool interKlt = trQuant != nullptr && (trQuant->getKltMode() & KLT_MODE_INTER) != 0;
  allocateWorkBuffers(chromaFormat, cfg->getBitDepth(CHANNEL_TYPE_LUMA), interKlt, cfg->getSourceWidth(),
                      cfg->getSourceHeight(), maxCUWidth, maxCUHeight, maxTotalDepth);

  // Finds the floor of log2 of the width. Classes start at side 4, hence the minus 1 below: 128
  // gives 7 and six classes, 64 gives 6 and five.
  int log2Width = 0;
  while ((1u << (log2Width + 1)) <= maxCUWidth)
  {
    log2Width++;
  }
  m_numSizeClasses = std::min(SEARCH_NUM_SIZE_CLASSES, log2Width - 1);
  m_intraTuCache.create(INTRA_TU_CACHE_SAMPLES, INTRA_TU_CACHE_ENTRIES);

  // Residual work buffers, per component at its own (subsampled) size.
  const size_t numPartitions = size_t(1) << (2 * maxTotalDepth);
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ComponentID compID = ComponentID(c);
    // The sum of both subsampling shifts scales an area: 4:2:0 chroma has 1 + 1 = 2, so an 8 x 8
    // luma class of 64 samples keeps 16 coefficients.
    const int scale = getComponentScaleX(compID, chromaFormat) + getComponentScaleY(compID, chromaFormat);
    ResidualWorkBuffers& r = m_residualBuffers[c];
    for (int set = 0; set < 2; set++)
    {
      for (int w = 0; w < SEARCH_NUM_SIZE_CLASSES; w++)
      {
        for (int h = 0; h < SEARCH_NUM_SIZE_CLASSES; h++)
        {
          // (4 << w) x (4 << h) equals 1 << (w + h + 4).
          const size_t n = (size_t(1) << (w + h + 4)) >> scale;
          r.classCoeffs[set][w][h].assign(n, 0);
          r.classSamples[set][w][h].assign(n, 0);
        }
      }
      r.cuCoeffs[set].assign((size_t(maxCUWidth) * maxCUHeight) >> scale, 0);
      r.scratch64k[set].assign(64 * 1024, 0);
      r.classSamplesScratch[set].assign(32 * 1024, 0);
      r.sampleScratch64k[set].assign(64 * 1024, 0);
    }
    for (std::vector<uint8_t>& bytes : r.partitionBytes)
    {
      bytes.assign(numPartitions, 0);
    }
    r.scratch32k.assign(32 * 1024, 0);
    r.sampleScratch32k.assign(32 * 1024, 0);
    // Unlike cuCoeffs, this is kept at the full luma size for subsampled components too.
    r.cuSamples.assign(size_t(maxCUWidth) * maxCUHeight, 0);
  }
  m_smoothingCopy.assign(size_t(maxCUWidth) * maxCUHeight, 0);
  m_clipBoundPositions.assign(size_t(maxCUWidth) * maxCUHeight, 0);

  for (int w = 0; w < SEARCH_NUM_SIZE_CLASSES; w++)
  {
    m_pcQTTempTComYuv[w] = new TComYuv[SEARCH_NUM_SIZE_CLASSES];
    // Without the inter KLT these pointers stay null, which releaseInitBuffers relies on to skip
    // them.
    if (interKlt)
    {
      m_pcQTTempTComYuvKlt[w] = new TComYuv[SEARCH_NUM_SIZE_CLASSES];
    }
    for (int h = 0; h < SEARCH_NUM_SIZE_CLASSES; h++)
    {
      m_pcQTTempTComYuv[w][h].create(4u << w, 4u << h, chromaFormat);
      if (interKlt)
      {
        m_pcQTTempTComYuvKlt[w][h].create(4u << w, 4u << h, chromaFormat);
      }
    }
  }
  m_tmpYuvPred.create(maxCUWidth, maxCUHeight, chromaFormat);
  for (TComYuv& block : m_blockBuffers)
  {
    block.create(MAX_CU_SIZE, MAX_CU_SIZE, chromaFormat);
  }

  m_routeCache.assign(SEARCH_NUM_SIZE_CLASSES * SEARCH_NUM_SIZE_CLASSES, RouteClass());
  // One slot per route and position, 88 x 1024 = 90112. With three 4-byte keys and twelve bytes
  // each, the 36 classes take about 78 MB, so raising the route limit is costly.
  const size_t routeEntries = size_t(MAX_NUM_ROUTE) * ROUTE_POSITIONS;
  for (RouteClass& rc : m_routeCache)
  {
    rc.count.assign(ROUTE_POSITIONS, 0);
    for (std::vector<uint32_t>& keys : rc.keys)
    {
      keys.assign(routeEntries, 0);
    }
    for (std::vector<uint8_t>& field : rc.fields)
    {
      field.assign(routeEntries, 0);
    }
  }

  // The CU decision predicts each CU's OBMC neighbours once per motion, not per trial.
  setObmcNeighbourCache(true);
  // Set last, so isInitialized reports true only once every buffer above exists.
  m_isInitialized = true;
}

void TEncSearch::destroy()
{
  VEX_CHECK(m_isInitialized, "m_isInitialized\n");
  releaseInitBuffers();
  m_isInitialized = false;
}

void TEncSearch::releaseInitBuffers()
{
  releaseWorkBuffers();
  for (ResidualWorkBuffers& r : m_residualBuffers)
  {
    r = ResidualWorkBuffers();
  }
  // Swapping with an empty temporary frees the storage, whereas clear() would keep the capacity.
  std::vector<Pel>().swap(m_smoothingCopy);
  std::vector<uint32_t>().swap(m_clipBoundPositions);
  for (int w = 0; w < SEARCH_NUM_SIZE_CLASSES; w++)
  {
    // The addresses of the members are taken so that the reset to null reaches the member and not
    // a copy.
    for (TComYuv** set : { &m_pcQTTempTComYuv[w], &m_pcQTTempTComYuvKlt[w] })
    {
      if (*set != nullptr)
      {
        for (int h = 0; h < SEARCH_NUM_SIZE_CLASSES; h++)
        {
          (*set)[h].destroy();
        }
        delete[] *set;
        *set = nullptr;
      }
    }
  }
  m_tmpYuvPred.destroy();
  for (TComYuv& block : m_blockBuffers)
  {
    block.destroy();
  }
  std::vector<RouteClass>().swap(m_routeCache);
}

// Each buffer's own plane width serves as its stride, so ref and block may be of different sizes.
void TEncSearch::smoothAtClipBounds(const TComYuv* ref, TComYuv* block, uint32_t width, uint32_t height)
{
  for (int c = 0; c < block->getNumberValidComponents(); c++)
  {
    const ComponentID compID = ComponentID(c);
    const uint32_t w = width >> block->getComponentScaleX(compID);
    const uint32_t h = height >> block->getComponentScaleY(compID);
    smoothAtClipBounds(compID, ref->getPlane(compID), int(ref->getWidth(compID)), block->getPlane(compID),
                       int(block->getWidth(compID)), w, h);
  }
}

// The bounds are inclusive and must match the test in smoothAtClipBounds, or a caller relying on
// this answer would skip needed smoothing. The width must be at least 1, since the first sample of
// a row is read unconditionally.
bool TEncSearch::hasSamplesAtClipBounds(ComponentID compID, const Pel* ref, int refStride, uint32_t width,
                                        uint32_t height)
{
  const int minVal = g_ClipParam.min(compID);
  const int maxVal = g_ClipParam.max(compID);
  // Whole rows at a time: a row's extremes need no branch per sample.
  for (uint32_t y = 0; y < height; y++)
  {
    const Pel* row = ref + size_t(y) * size_t(refStride);
    Pel lowest = row[0];
    Pel highest = row[0];
    for (uint32_t x = 1; x < width; x++)
    {
      lowest = std::min(lowest, row[x]);
      highest = std::max(highest, row[x]);
    }
    if (lowest <= minVal || highest >= maxVal)
    {
      return true;
    }
  }
  return false;
}

// First lists the positions to treat, then runs the passes over that list alone. The list is built
// once because ref is not written here.
void TEncSearch::smoothAtClipBounds(ComponentID compID, const Pel* ref, int refStride, Pel* block, int blockStride,
                                    uint32_t width, uint32_t height)
{
  const int minVal = g_ClipParam.min(compID);
  const int maxVal = g_ClipParam.max(compID);
  const int w = int(width);
  const int h = int(height);
  // Coordinates are packed into 16 bits each, and the position list has as many entries as
  // m_smoothingCopy, so this one size test covers both.
  assert(size_t(w) * size_t(h) <= m_smoothingCopy.size() && w <= 0xffff && h <= 0xffff);
  // Only the samples whose reference lies at a bound change: each pass computes them from
  // the block as the pass found it and writes them back once all are computed.
  uint32_t* positions = m_clipBoundPositions.data();
  uint32_t count = 0;
  for (int y = 0; y < h; y++)
  {
    const Pel* row = ref + size_t(y) * size_t(refStride);
    for (int x = 0; x < w; x++)
    {
      // Written for each sample but kept only if count then advances; otherwise the next sample
      // overwrites it. As count never exceeds the samples already visited, the index stays within
      // w x h. Row 2, column 5 packs to 0x00020005.
      positions[count] = (uint32_t(y) << 16) | uint32_t(x);
      count += (row[x] <= minVal || row[x] >= maxVal) ? 1 : 0;
    }
  }
  Pel* updated = m_smoothingCopy.data();
  // Each pass reads the result of the one before, so a value can spread by one sample per pass,
  // four in total.
  const int NUM_PASSES = 4;
  for (int pass = 0; pass < NUM_PASSES && count > 0; pass++)
  {
    for (uint32_t i = 0; i < count; i++)
    {
      const int y = int(positions[i] >> 16);
      const int x = int(positions[i] & 0xffff);
      const int r = ref[y * refStride + x];
      const bool low = r <= minVal;
      const bool high = r >= maxVal;
      // 3x3 neighbourhood of the block before the pass, wrapping at the block edges.
      const int rows[3] = { y == 0 ? h - 1 : y - 1, y, y == h - 1 ? 0 : y + 1 };
      // With a side of 1 all three indices are 0, so the single line is counted three times and
      // nothing outside the block is read.
      const int cols[3] = { x == 0 ? w - 1 : x - 1, x, x == w - 1 ? 0 : x + 1 };
      int sum = 0;
      for (int row : rows)
      {
        const Pel* line = block + row * blockStride;
        sum += line[cols[0]] + line[cols[1]] + line[cols[2]];
      }
      // For sums of zero or more, adding 4 rounds to the nearest integer: 40 gives 4 and 41 gives
      // 5.
      const int mean = (sum + 4) / 9;  // truncates toward zero
      const Pel out = block[y * blockStride + x];
      // A sample moves in one direction only. At the low bound a value of 5 with mean 3 becomes 3,
      // but with mean 7 it stays 5; the high bound mirrors this.
      updated[i] = ((low && mean < out) || (high && mean > out)) ? Pel(mean) : out;
    }
    for (uint32_t i = 0; i < count; i++)
    {
      block[int(positions[i] >> 16) * blockStride + int(positions[i] & 0xffff)] = updated[i];
    }
  }
}
