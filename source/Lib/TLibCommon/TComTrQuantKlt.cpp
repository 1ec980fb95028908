// TComTrQuant: the work buffers of the template-matching KLT and its candidate searches —
// intra in the reconstructed area of the current picture, inter in the reference
// pictures — with the intra prediction from the candidates and the training samples.

#include "TComTrQuant.h"

#include <algorithm>
#include <cstdlib>

#include "TComDataCU.h"
#include "TComKltKernels.h"
#include "TComPrediction.h"

namespace
{
const int KLT_CANDIDATE_BLOCK_SAMPLES = KLT_MAX_DIMENSION;
const int KLT_MAX_GRAM_DIMENSION = 1024;
// Samples of the 4x4 units of the availability map.
const int KLT_UNIT_LOG2 = 2;
// The intra search window spans at most 64 + CTU size + 3 samples in either direction
// (under 256 samples, 64 units).
const int KLT_MAX_WINDOW_UNITS = 64;

template <typename T> void releaseArray(T*& p)
{
  delete[] p;
  p = nullptr;
}

template <typename T> void allocateArray(T*& p, size_t n)
{
  if (!p)
  {
    p = new T[n]();
  }
}

// An inclusive range of candidate positions (top-left luma sample) of one region.
struct KltRegion
{
  int x0, x1, y0, y1;
  bool empty() const { return x0 > x1 || y0 > y1; }
};

// Which samples of the current picture the intra search may read: reconstructed (the coded
// map inside the CTU; earlier CTUs in raster order outside it), inside the picture and inside
// the tile. Rectangles are answered from a summed table of the units that are not
// reconstructed over the search window.
class KltIntraAvailability
{
public:
  KltIntraAvailability(const KltIntraBlockInfo& b, int x0, int y0, int x1, int y1)
    : m_left(std::max({ 0, b.tileX0, x0 })), m_top(std::max({ 0, b.tileY0, y0 })),
      m_right(std::min({ b.picWidth, b.tileX1, x1 + 1 }) - 1), m_bottom(std::min({ b.picHeight, b.tileY1, y1 + 1 }) - 1),
      m_unitX0(m_left >> KLT_UNIT_LOG2), m_unitY0(m_top >> KLT_UNIT_LOG2)
  {
    if (m_left > m_right || m_top > m_bottom)
    {
      m_width = m_height = 0;
      return;
    }
    m_width = (m_right >> KLT_UNIT_LOG2) - m_unitX0 + 1;
    m_height = (m_bottom >> KLT_UNIT_LOG2) - m_unitY0 + 1;
    assert(m_width <= KLT_MAX_WINDOW_UNITS && m_height <= KLT_MAX_WINDOW_UNITS);
    const int ctuUnitX = b.ctuX >> KLT_UNIT_LOG2;
    const int ctuUnitY = b.ctuY >> KLT_UNIT_LOG2;
    const int ctuUnits = b.ctuSize >> KLT_UNIT_LOG2;
    for (int v = 0; v <= m_height; v++)
    {
      m_missing[v][0] = 0;
    }
    for (int u = 0; u <= m_width; u++)
    {
      m_missing[0][u] = 0;
    }
    for (int v = 0; v < m_height; v++)
    {
      const int uy = m_unitY0 + v;
      int rowMissing = 0;
      for (int u = 0; u < m_width; u++)
      {
        const int ux = m_unitX0 + u;
        bool reconstructed;
        if (uy < ctuUnitY)
        {
          reconstructed = true;  // CTU rows above
        }
        else if (uy >= ctuUnitY + ctuUnits)
        {
          reconstructed = false;  // CTU rows below
        }
        else if (ux < ctuUnitX)
        {
          reconstructed = true;  // CTUs to the left
        }
        else if (ux >= ctuUnitX + ctuUnits)
        {
          reconstructed = false;  // CTUs to the right
        }
        else
        {
          reconstructed = b.codedMap[(uy - ctuUnitY) * b.codedMapStride + (ux - ctuUnitX)] != 0;
        }
        rowMissing += reconstructed ? 0 : 1;
        m_missing[v + 1][u + 1] = m_missing[v][u + 1] + rowMissing;
      }
    }
  }

  // Whether every sample of the width x height rectangle at (x, y) may be read.
  bool available(int x, int y, int width, int height) const
  {
    const int xe = x + width - 1;
    const int ye = y + height - 1;
    if (x < m_left || y < m_top || xe > m_right || ye > m_bottom)
    {
      return false;
    }
    const int u0 = (x >> KLT_UNIT_LOG2) - m_unitX0;
    const int v0 = (y >> KLT_UNIT_LOG2) - m_unitY0;
    const int u1 = (xe >> KLT_UNIT_LOG2) - m_unitX0 + 1;
    const int v1 = (ye >> KLT_UNIT_LOG2) - m_unitY0 + 1;
    return m_missing[v1][u1] - m_missing[v0][u1] - m_missing[v1][u0] + m_missing[v0][u0] == 0;
  }

private:
  // The readable area: picture and tile, within the search window (inclusive bounds).
  int m_left, m_top, m_right, m_bottom;
  int m_unitX0, m_unitY0;
  int m_width, m_height;  // in units
  // m_missing[v][u]: units not reconstructed among the first v rows and u columns.
  int m_missing[KLT_MAX_WINDOW_UNITS + 1][KLT_MAX_WINDOW_UNITS + 1];
};

// The candidate positions of a template search region outside the block's CTU (type 0 above
// it, 1 left of it down to the block's top, 2 left of it below the block's top).
KltRegion templateSearchRegion(const KltIntraBlockInfo& b, int templateType, int blockSize, int templateSize)
{
  int left = 0, right = 0, top = 0, bottom = 0;
  getTemplateSearchRange(b.picWidth, b.picHeight, b.ctuSize, templateType, left, right, top, bottom, templateSize,
                         blockSize, b.blockY, b.blockX, b.blockY - b.ctuY, b.blockX - b.ctuX);
  return { b.blockX + left, b.blockX + right, b.blockY + top, b.blockY + bottom };
}

// The motion vector limits of a block: those of a CU at the block's position.
TComDataCU::MvClipBounds kltMvClipBounds(const KltInterBlockInfo& b)
{
  return TComDataCU::getMvClipBounds(b.picWidth, b.picHeight, b.ctuSize, b.blockX, b.blockY);
}

// (int)(v * factor + 0.5), truncated toward zero; kept in 16 bits by the caller.
int scaleMvComponent(int v, double factor)
{
  const double scaled = double(v) * factor + 0.5;
  // A factor of a distant reference can exceed the int range; such a vector is clipped to
  // the picture afterwards anyway.
  return int(Clip3(-2147483648.0, 2147483647.0, scaled));
}
}  // namespace

// ---- Buffers ----

// Allocates only what is still missing, so repeated configurations keep their buffers.
void TComTrQuant::allocateKltBuffers()
{
  for (int16_t*& block : m_kltCandidateBlocks)
  {
    allocateArray(block, KLT_CANDIDATE_BLOCK_SAMPLES);
  }
  for (int i = 0; i < KLT_NUM_BLOCK_SIZES; i++)
  {
    const int size = g_kltBlockSizes[i];
    const int dim = size * size;
    const int patchSide = size + KLT_MAX_TEMPLATE_SIZE;
    allocateArray(m_kltPatches[i], size_t(patchSide) * patchSide);
    allocateArray(m_kltCovariance[i], size_t(dim) * dim);
    allocateArray(m_kltBasis[i], size_t(dim) * dim);
    allocateArray(m_kltBasis16[i], size_t(dim) * dim);
  }
  allocateArray(m_kltGramEigenvectors, size_t(KLT_MAX_GRAM_DIMENSION) * KLT_MAX_GRAM_DIMENSION);
  allocateArray(m_kltRefBase, KLT_MAX_REFERENCE_INDICES);
  allocateArray(m_kltRefPic, KLT_MAX_REFERENCE_INDICES);
  allocateArray(m_kltEigenvalues, KLT_MAX_DIMENSION);
  allocateArray(m_kltEigenOrder, KLT_MAX_DIMENSION);
  m_kltCandidateList.create();
  m_kltCandidateCount = 0;
  m_kltSearchCount = 0;
  m_kltNumRefIndices = 0;
}

void TComTrQuant::releaseKltBuffers()
{
  for (int16_t*& block : m_kltCandidateBlocks)
  {
    releaseArray(block);
  }
  for (int i = 0; i < KLT_NUM_BLOCK_SIZES; i++)
  {
    // The transforms must not read a basis that no longer exists.
    if (g_kltBasisTable[i] == m_kltBasis16[i])
    {
      g_kltBasisTable[i] = nullptr;
    }
    releaseArray(m_kltPatches[i]);
    releaseArray(m_kltCovariance[i]);
    releaseArray(m_kltBasis[i]);
    releaseArray(m_kltBasis16[i]);
  }
  releaseArray(m_kltGramEigenvectors);
  releaseArray(m_kltRefBase);
  releaseArray(m_kltRefPic);
  releaseArray(m_kltEigenvalues);
  releaseArray(m_kltEigenOrder);
  m_kltCandidateList.destroy();
  m_kltCandidateCount = 0;
  m_kltSearchCount = 0;
  m_kltNumRefIndices = 0;
}

// ---- Intra ----

void TComTrQuant::buildIntraKltTemplate(const KltIntraBlockInfo& block, int blockSize, int templateSize)
{
  assert(m_kltPatches[0] && templateSize <= KLT_MAX_TEMPLATE_SIZE);
  const int patchSize = blockSize + templateSize;
  Pel* patch = m_kltPatches[kltSizeIndex(blockSize)];
  if (block.blockX < templateSize || block.blockY < templateSize)
  {
    return;  // the search finds nothing for such a block; nothing outside the picture is read
  }
  const Pel* src = block.recOrigin + (block.blockY - templateSize) * block.recStride + block.blockX - templateSize;
  for (int y = 0; y < patchSize; y++)
  {
    std::copy_n(src + y * block.recStride, y < templateSize ? patchSize : templateSize, patch + y * patchSize);
  }
}

void TComTrQuant::searchIntraKltCandidates(const KltIntraBlockInfo& block, int blockSize, int templateSize)
{
  m_kltCandidateList.resetForIntra(kltIntraThreshold(block.bitDepth, blockSize, templateSize));
  searchIntraKltRegions(block, blockSize, templateSize);
}

void TComTrQuant::searchIntraKltRegions(const KltIntraBlockInfo& block, int blockSize, int templateSize)
{
  const int N = blockSize;
  const int T = templateSize;
  const int P = N + T;
  const int bx = block.blockX;
  const int by = block.blockY;
  const int ctuX = block.ctuX;
  const int ctuY = block.ctuY;
  const int S = block.ctuSize;
  const int picW = block.picWidth;
  const int picH = block.picHeight;
  const Pel* base = block.recOrigin + by * block.recStride + bx;
  m_kltRefBase[0] = base;
  m_kltRefStride = block.recStride;
  m_kltNumRefIndices = 1;

  // Candidate positions (top-left of the candidate block) region by region.
  const KltRegion regions[] = {
    // above the block inside the CTU
    { std::max(T, ctuX - N + 1), std::min(picW - N, ctuX + S - N), std::max(T, ctuY - N + 1), by - N },
    // left of the block inside the CTU
    { std::max(T, ctuX - N + 1), bx - N, std::max(T, by - N + 1), std::min(picH - N, ctuY + S - N) },
    // above the CTU, left of it down to the block's top, left of it below the block's top
    templateSearchRegion(block, 0, N, T),
    templateSearchRegion(block, 1, N, T),
    templateSearchRegion(block, 2, N, T),
  };
  int x0 = bx - T, y0 = by - T, x1 = bx + N - 1, y1 = by - 1;
  for (const KltRegion& r : regions)
  {
    if (!r.empty())
    {
      x0 = std::min(x0, r.x0 - T);
      y0 = std::min(y0, r.y0 - T);
      x1 = std::max(x1, r.x1 + N - 1);
      y1 = std::max(y1, r.y1 + N - 1);
    }
  }
  const KltIntraAvailability availability(block, x0, y0, x1, y1);
  // The block's own template: T rows above across the patch, T columns left across the block.
  if (!availability.available(bx - T, by - T, P, T) || !availability.available(bx - T, by, T, N))
  {
    return;
  }

  const Pel* patch = m_kltPatches[kltSizeIndex(N)];
  const KltKernels& kernels = activeKltKernels();
  for (const KltRegion& r : regions)
  {
    for (int cy = r.y1; cy >= r.y0; cy--)
    {
      for (int cx = r.x1; cx >= r.x0; cx--)
      {
        if (!availability.available(cx - T, cy - T, P, P))
        {
          continue;
        }
        const int dx = cx - bx;
        const int dy = cy - by;
        const int worst = m_kltCandidateList.worstCost();
        const int cost = kernels.templateCost(patch, P, base + (dy - T) * block.recStride + dx - T, block.recStride,
                                              N, T, worst);
        if (cost < worst)
        {
          m_kltCandidateList.insertKltCandidate(cost, dx, dy, 0);
        }
      }
    }
  }
}

bool TComTrQuant::predictFromKltCandidates(Pel* prediction, int predictionStride, int blockSize, int& candidateCount)
{
  const int N = blockSize;
  const int K = m_kltCandidateList.countValid();
  m_kltCandidateCount = K;
  candidateCount = K;
  const int n = std::min(K, KLT_NUM_PREDICTION_CANDIDATES);
  if (n == 0)
  {
    return false;
  }
  // Sums in 32 bits, so that eight candidates of any bit depth fit.
  int sums[KLT_MAX_DIMENSION] = {};
  for (int i = 0; i < n; i++)
  {
    const Pel* src = m_kltRefBase[0] + m_kltCandidateList.posY[i] * m_kltRefStride + m_kltCandidateList.posX[i];
    int16_t* copy = m_kltCandidateBlocks[i];
    for (int y = 0; y < N; y++)
    {
      for (int x = 0; x < N; x++)
      {
        copy[y * N + x] = src[y * m_kltRefStride + x];
        sums[y * N + x] += src[y * m_kltRefStride + x];
      }
    }
  }
  for (int y = 0; y < N; y++)
  {
    for (int x = 0; x < N; x++)
    {
      prediction[y * predictionStride + x] = Pel((sums[y * N + x] + n / 2) / n);
    }
  }
  return true;
}

bool TComTrQuant::prepareIntraKltSamples(const Pel* prediction, int predictionStride, int blockSize)
{
  const int N = blockSize;
  if (m_kltCandidateCount < g_kltMinCandidates[kltSizeIndex(N)])
  {
    return false;
  }
  for (int j = 0; j < m_kltCandidateCount; j++)
  {
    const Pel* src = m_kltRefBase[0] + m_kltCandidateList.posY[j] * m_kltRefStride + m_kltCandidateList.posX[j];
    int16_t* samples = m_kltCandidateBlocks[j];
    for (int y = 0; y < N; y++)
    {
      for (int x = 0; x < N; x++)
      {
        samples[y * N + x] = int16_t(src[y * m_kltRefStride + x] - prediction[y * predictionStride + x]);
      }
    }
  }
  return true;
}

bool TComTrQuant::prepareIntraKlt(const Pel* prediction, int predictionStride, int blockSize)
{
  return prepareIntraKltSamples(prediction, predictionStride, blockSize)
         && deriveKltBasis(blockSize, m_kltCandidateCount);
}

// ---- Inter ----

void TComTrQuant::buildInterKltPatch(const KltInterBlockInfo& block, const Pel* prediction, int predictionStride,
                                     int blockSize, int templateSize)
{
  assert(m_kltPatches[0] && templateSize <= KLT_MAX_TEMPLATE_SIZE);
  const int N = blockSize;
  const int T = templateSize;
  const int P = N + T;
  Pel* patch = m_kltPatches[kltSizeIndex(N)];
  if (block.blockX >= T && block.blockY >= T)
  {
    const Pel* src = block.recOrigin + (block.blockY - T) * block.recStride + block.blockX - T;
    for (int y = 0; y < P; y++)
    {
      std::copy_n(src + y * block.recStride, y < T ? P : T, patch + y * P);
    }
  }
  for (int y = 0; y < N; y++)
  {
    std::copy_n(prediction + y * predictionStride, N, patch + (y + T) * P + T);
  }
}

void TComTrQuant::searchInterKltCandidates(const KltInterBlockInfo& block, int blockSize, int templateSize)
{
  m_kltCandidateList.resetForInter(kltInterThreshold(block.bitDepth, blockSize, templateSize));
  m_kltNumRefIndices = 0;
  m_kltSearchCount = 0;
  if (block.blockX < templateSize || block.blockY < templateSize)
  {
    return;  // the block's template would leave the picture
  }

  // The CU's motion: list 0, then list 1.
  struct CollectedMotion
  {
    MotionVector mv;
    int refPoc;
  } collected[2];
  int numCollected = 0;
  for (int list = 0; list < 2; list++)
  {
    const int refIdx = block.motion[list].getRefIdx();
    if (refIdx >= 0)
    {
      assert(refIdx < block.numRefIdx[list]);
      collected[numCollected++] = { block.motion[list].getMv(), block.refs[list][refIdx].poc };
    }
  }
  if (numCollected == 0)
  {
    return;
  }

  const int pocCur = block.currentPoc;
  for (int list = 0; list < 2; list++)
  {
    for (int r = 0; r < block.numRefIdx[list]; r++)
    {
      const KltInterReference& ref = block.refs[list][r];
      if (list == 1)
      {
        // List-1 pictures are compared with the list-1 entries below the list-0 count
        // (entries past list 1's own count match nothing).
        const int compared = std::min(block.numRefIdx[0], block.numRefIdx[1]);
        bool duplicate = false;
        for (int i = 0; i < compared && !duplicate; i++)
        {
          duplicate = block.refs[1][i].poc == ref.poc;
        }
        if (duplicate)
        {
          continue;
        }
      }
      // The collected motion whose reference is closest in POC; the first wins a tie.
      const CollectedMotion* m = &collected[0];
      for (int i = 1; i < numCollected; i++)
      {
        if (std::abs(collected[i].refPoc - ref.poc) < std::abs(m->refPoc - ref.poc))
        {
          m = &collected[i];
        }
      }
      // A motion whose reference has the current POC cannot be scaled; it is used as it is.
      const double factor =
        m->refPoc == pocCur ? 1.0 : double(pocCur - ref.poc) / double(pocCur - m->refPoc);
      const MotionVector scaled(scaleMvComponent(m->mv.getHor(), factor), scaleMvComponent(m->mv.getVer(), factor));

      const int refIdx = m_kltNumRefIndices++;
      const TComPicYuv* rec = ref.phasePictures[0];
      m_kltRefPic[refIdx] = ref.phasePictures;
      m_kltRefBase[refIdx] = rec->getPlaneOrigin(COMPONENT_Y) + block.blockY * rec->getStride(COMPONENT_Y) + block.blockX;
      m_kltRefStride = rec->getStride(COMPONENT_Y);
      searchInterKltWindow(block, scaled, refIdx, blockSize, templateSize);
    }
  }
  saveInterKltCandidates();
  refineInterKltCandidates(blockSize, templateSize);
}

void TComTrQuant::searchInterKltWindow(const KltInterBlockInfo& block, const MotionVector& mv, int refIdx,
                                       int blockSize, int templateSize)
{
  const int T = templateSize;
  const int P = blockSize + T;
  const TComDataCU::MvClipBounds clip = kltMvClipBounds(block);
  const int mvHor = clip.clipHor(mv.getHor());
  const int mvVer = clip.clipVer(mv.getVer());
  const int range = KLT_INTER_SEARCH_RANGE << 4;
  const int xStart = clip.clipHor(mvHor - range) >> 4;
  const int xEnd = clip.clipHor(mvHor + range) >> 4;
  const int yStart = clip.clipVer(mvVer - range) >> 4;
  const int yEnd = clip.clipVer(mvVer + range) >> 4;
  // The window and the refinement's one-sample step to the left and up stay within
  // ctuSize + 8 + T samples before the picture and blockSize + 7 after it.
  assert(m_kltRefPic[refIdx][0]->getHorizontalMargin(COMPONENT_Y) >= std::max(block.ctuSize + 8 + T, blockSize + 7));
  assert(m_kltRefPic[refIdx][0]->getVerticalMargin(COMPONENT_Y) >= std::max(block.ctuSize + 8 + T, blockSize + 7));

  const Pel* patch = m_kltPatches[kltSizeIndex(blockSize)];
  const Pel* base = m_kltRefBase[refIdx];
  const int stride = m_kltRefStride;
  const KltKernels& kernels = activeKltKernels();
  for (int y = yStart; y <= yEnd; y++)
  {
    for (int x = xStart; x <= xEnd; x++)
    {
      const int worst = m_kltCandidateList.worstCost();
      const int cost = kernels.patchCost(patch, P, base + (y - T) * stride + x - T, stride, P, worst);
      // An exact match (cost 0) teaches nothing and never enters.
      if (cost > 0 && cost < worst)
      {
        m_kltCandidateList.insertKltCandidate(cost, x, y, refIdx);
      }
    }
  }
}

void TComTrQuant::saveInterKltCandidates()
{
  KltCandidateList& list = m_kltCandidateList;
  m_kltSearchCount = list.countValid();
  std::copy_n(list.posX, m_kltSearchCount, list.savedPosX);
  std::copy_n(list.posY, m_kltSearchCount, list.savedPosY);
  std::copy_n(list.refIdx, m_kltSearchCount, list.savedRefIdx);
}

void TComTrQuant::refineInterKltCandidates(int blockSize, int templateSize)
{
  const int T = templateSize;
  const int P = blockSize + T;
  const Pel* patch = m_kltPatches[kltSizeIndex(blockSize)];
  const KltKernels& kernels = activeKltKernels();
  KltCandidateList& list = m_kltCandidateList;
  for (int i = 0; i < m_kltSearchCount; i++)
  {
    const int x = list.savedPosX[i];
    const int y = list.savedPosY[i];
    const int integerIdx = list.savedRefIdx[i];
    TComPicYuv* const* phases = m_kltRefPic[integerIdx];
    // The block's position in the integer reference, carried over to each phase picture
    // (all phase pictures share the reconstruction's geometry).
    const ptrdiff_t blockOffset = m_kltRefBase[integerIdx] - phases[0]->getPlaneOrigin(COMPONENT_Y);
    for (int fy = 0; fy < PRED_NUM_SUB_SAMPLE_PHASES; fy++)
    {
      for (int fx = 0; fx < PRED_NUM_SUB_SAMPLE_PHASES; fx++)
      {
        if (fx == 0 && fy == 0)
        {
          continue;
        }
        const int refIdx = m_kltNumRefIndices++;
        assert(refIdx < KLT_MAX_REFERENCE_INDICES);
        const Pel* base = phases[PRED_NUM_SUB_SAMPLE_PHASES * fy + fx]->getPlaneOrigin(COMPONENT_Y) + blockOffset;
        m_kltRefBase[refIdx] = base;
        const int probes[4][2] = { { x, y }, { x - 1, y }, { x, y - 1 }, { x - 1, y - 1 } };
        for (const auto& probe : probes)
        {
          const int worst = list.worstCost();
          const int cost =
            kernels.patchCost(patch, P, base + (probe[1] - T) * m_kltRefStride + probe[0] - T, m_kltRefStride, P, worst);
          if (cost > 0 && cost < worst)
          {
            list.insertKltCandidate(cost, probe[0], probe[1], refIdx);
          }
        }
      }
    }
  }
}

bool TComTrQuant::prepareInterKltSamples(int blockSize, int templateSize)
{
  const int N = blockSize;
  const int T = templateSize;
  const int P = N + T;
  const KltCandidateList& list = m_kltCandidateList;
  m_kltCandidateCount = list.countValid();
  if (m_kltCandidateCount < g_kltMinCandidates[kltSizeIndex(N)])
  {
    return false;
  }
  const Pel* prediction = m_kltPatches[kltSizeIndex(N)] + T * P + T;
  for (int j = 0; j < m_kltCandidateCount; j++)
  {
    const Pel* src = m_kltRefBase[list.refIdx[j]] + list.posY[j] * m_kltRefStride + list.posX[j];
    int16_t* samples = m_kltCandidateBlocks[j];
    for (int y = 0; y < N; y++)
    {
      for (int x = 0; x < N; x++)
      {
        samples[y * N + x] = int16_t(src[y * m_kltRefStride + x] - prediction[y * P + x]);
      }
    }
  }
  return true;
}

bool TComTrQuant::prepareInterKlt(int blockSize, int templateSize)
{
  return prepareInterKltSamples(blockSize, templateSize) && deriveKltBasis(blockSize, m_kltCandidateCount);
}
