#include "TComNoiseSuppressor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TComPic.h"
#include "TComPicYuv.h"
#include "TComSlice.h"

namespace
{
const int32_t kNoThreshold = INT32_MAX - 1;

// Row and column of a padded-plane position by one multiplication in place of a division:
// with m = floor((2^64 - 1) / width) + 1 (width at least 2), m x width exceeds 2^64 by
// e <= width, so n x m / 2^64 exceeds n / width by n e / (width 2^64) < 1 / width for
// 32-bit n and width: the high half of n x m is n / width, truncated.
class PlanePositions
{
public:
  explicit PlanePositions(uint32_t width) : m_width(width), m_inverse(UINT64_MAX / width + 1) { assert(width >= 2); }

  void rowAndColumn(uint32_t position, uint32_t& row, uint32_t& column) const
  {
    row = uint32_t((static_cast<unsigned __int128>(position) * m_inverse) >> 64);
    column = position - row * m_width;
  }

private:
  uint32_t m_width;
  uint64_t m_inverse;
};

// Mirror index with the edge sample repeated, reflected as often as a margin wider than
// the plane needs.
int mirrorIndex(int i, int length)
{
  while (i < 0 || i >= length)
  {
    i = i < 0 ? -i - 1 : 2 * length - 1 - i;
  }
  return i;
}

// The nearest candidates of one search, kept the way the search list keeps them: while the
// list has room a candidate within the limit is appended; once it is full, a candidate at
// most as far as its farthest entry replaces that entry (the first slot of equally far
// ones) and the limit becomes the distance of the farthest entry after it. The result is
// the entries by increasing distance, equal distances in slot order.
//
// The entries are held in order of the key distance x 16 + 15 - slot (unique: slots
// differ), so that the farthest entry, the one a full list gives up, is the last; equal
// distances stand in reverse slot order until the result is read. Distances are at most
// the search's threshold (below 2^27).
template <uint32_t Capacity> class NearestCandidates
{
  static_assert(Capacity <= NS_MAX_GROUP_SIZE + 1, "a candidate list's room");

public:
  explicit NearestCandidates(int32_t threshold) : m_limit(threshold) { assert(threshold < (1 << 27)); }

  int32_t limit() const { return m_limit; }

  // distance is at most limit().
  void offer(int32_t distance, uint32_t position, int32_t offsetIdx)
  {
    uint32_t j;
    int32_t slot;
    if (m_count < Capacity)
    {
      slot = int32_t(m_count);
      j = m_count++;
    }
    else
    {
      slot = 15 - (m_keys[Capacity - 1] & 15);
      j = Capacity - 1;
    }
    const int32_t key = distance * 16 + 15 - slot;
    for (; j > 0 && m_keys[j - 1] > key; j--)
    {
      m_keys[j] = m_keys[j - 1];
      m_entries[j] = m_entries[j - 1];
    }
    m_keys[j] = key;
    m_entries[j] = { distance, position, offsetIdx };
    if (m_count == Capacity)
    {
      m_limit = m_keys[Capacity - 1] >> 4;
    }
  }

  // Offers the candidates at ref + offsets[i] in their order, those within the limit met.
  void offerAll(const int32_t* distances, int count, uint32_t ref, const int* offsets)
  {
    for (int i = 0; i < count; i++)
    {
      if (distances[i] <= m_limit)
      {
        offer(distances[i], uint32_t(int(ref) + offsets[i]), i);
      }
    }
  }

  // The entries by increasing distance, equal distances in slot order.
  void sortInto(CandidateList& list) const
  {
    for (uint32_t i = 0; i < m_count;)
    {
      uint32_t end = i + 1;
      while (end < m_count && m_entries[end].Distance == m_entries[i].Distance)
      {
        end++;
      }
      std::reverse_copy(m_entries + i, m_entries + end, list.Entries + i);
      i = end;
    }
    list.Count = m_count;
  }

private:
  uint32_t m_count = 0;
  int32_t m_limit;
  int32_t m_keys[Capacity];
  CandidateList::Entry m_entries[Capacity];
};

// The nearest candidates of a search by the kernel's keys, in the list's order. A list that
// never fills keeps every candidate in arrival order, so the keys (distance, index) give
// its order, ties included; when it fills, the distances it keeps are the Capacity
// smallest, and without equal distances among the Capacity + 1 smallest keys those are
// single candidates and their order is by distance alone. Otherwise (false) the slots
// decide and the caller runs the list itself.
template <uint32_t Capacity>
bool nearestByKeys(const NoiseSuppressorKernels& kernels, const int32_t* a, const int32_t* b, int count,
                   int32_t threshold, uint32_t ref, const int* offsets, CandidateList& list)
{
  uint32_t keys[Capacity + 1];
  const int n = kernels.nearestKeys(a, b, count, threshold, int(Capacity + 1), keys);
  if (n == int(Capacity + 1))
  {
    for (int j = 1; j < n; j++)
    {
      if (keys[j] >> 10 == keys[j - 1] >> 10)
      {
        return false;
      }
    }
  }
  list.Count = std::min<uint32_t>(uint32_t(n), Capacity);
  for (uint32_t j = 0; j < list.Count; j++)
  {
    const int i = int(keys[j] & 1023);
    list.Entries[j] = { int32_t(keys[j] >> 10), uint32_t(int(ref) + offsets[i]), i };
  }
  return true;
}

int log2Of(uint32_t n)
{
  int l = 0;
  while ((1u << (l + 1)) <= n)
  {
    l++;
  }
  return l;
}
}  // namespace

void padPlaneInto(const std::vector<Pel>& src, std::vector<Pel>& dst, int width, int height, int margin)
{
  const int paddedWidth = width + 2 * margin;
  const int paddedHeight = height + 2 * margin;
  if (dst.size() != size_t(paddedWidth) * paddedHeight)
  {
    dst.assign(size_t(paddedWidth) * paddedHeight, 0);
  }
  for (int y = 0; y < paddedHeight; y++)
  {
    const Pel* srcRow = src.data() + size_t(mirrorIndex(y - margin, height)) * width;
    Pel* dstRow = dst.data() + size_t(y) * paddedWidth;
    std::memcpy(dstRow + margin, srcRow, size_t(width) * sizeof(Pel));
    for (int x = 0; x < margin; x++)
    {
      dstRow[x] = srcRow[mirrorIndex(x - margin, width)];
      dstRow[margin + width + x] = srcRow[mirrorIndex(width + x, width)];
    }
  }
}

namespace
{
// The variance test of a patch from its integer moments: sum of squares / n - (sum / n)^2
// above 1 in double precision, with n = 16 or 64 samples. Every step of that computation
// is exact (divisions by a power of two, the square of a mean of at most 16 significant
// bits, a difference of at most 38), so it is the integer test
// n x sum of squares - sum^2 > n^2.
bool varianceAboveOne(int32_t sum, int32_t sumSquares, int patchSize)
{
  assert(patchSize == 4 || patchSize == 8);
  const int64_t n = int64_t(patchSize) * patchSize;
  return n * sumSquares - int64_t(sum) * sum > n * n;
}

bool patchVarianceBy(const NoiseSuppressorKernels& kernels, const Pel* patch, int stride, int patchSize)
{
  int32_t sum, sumSquares;
  kernels.patchMoments(patch, stride, patchSize, &sum, &sumSquares);
  return varianceAboveOne(sum, sumSquares, patchSize);
}
}  // namespace

bool patchVariance(const Pel* plane, int column, int row, int stride, int patchSize)
{
  return patchVarianceBy(g_noiseSuppressorKernelsPlain, plane + row * stride + column, stride, patchSize);
}

void initCandidateIndexSet(IndexSet& set, int length, int start, int step)
{
  const uint32_t capacity = uint32_t(std::max(0, length - 2 * start + step - 1) / step + 2);
  set.Values.assign(capacity, 0);
  set.Size = 0;
  int last = -1;
  for (int v = start; v < length - start; v += step)
  {
    assert(set.Size < capacity && "ind_set.Size < Size");
    set.Values[set.Size++] = uint32_t(v);
    last = v;
  }
  if (last < length - 1 - start)
  {
    assert(set.Size < capacity && "ind_set.Size < Size");
    set.Values[set.Size++] = uint32_t(length - 1 - start);
  }
}

uint32_t largestPowerOfTwoAtMost(uint32_t n)
{
  return n < 2 ? 1 : 1u << log2Of(n);
}

void NoiseSuppressorContext::create(int searchRange, int patchSize, int maxGroupSize, int step, int bitDepth,
                                    int width, int height, int chromaWidth, int chromaHeight)
{
  SearchRange = searchRange;
  PatchSize = patchSize;
  MaxGroupSize = maxGroupSize;
  Step = step;
  BitDepth = bitDepth;
  Width = width;
  Height = height;
  ChromaWidth = chromaWidth;
  ChromaHeight = chromaHeight;
  const size_t paddedSize = size_t(paddedWidth()) * paddedHeight();
  Weights.assign(paddedSize, 0);
  Sums.assign(paddedSize, 0);
  initCandidateIndexSet(RowSet, paddedHeight() - patchSize + 1, searchRange, step);
  initCandidateIndexSet(ColSet, paddedWidth() - patchSize + 1, searchRange, step);
  Groups.assign(size_t(RowSet.Size) * ColSet.Size, PatchGroup());
  Candidates.Count = 0;
  Padded = YuvPlaneBuffers(paddedWidth(), paddedHeight(), paddedChromaWidth(), paddedChromaHeight());
}

TComNoiseSuppressor& TComNoiseSuppressor::instance()
{
  static TComNoiseSuppressor suppressor;
  return suppressor;
}

void TComNoiseSuppressor::buildOffsets()
{
  m_offsets.clear();
  m_offsetVectors.clear();
  const int stride = m_ctx.paddedWidth();
  for (int dy = -1; dy <= 1; dy++)
  {
    for (int dx = -1; dx <= 1; dx++)
    {
      if (dy != 0 || dx != 0)
      {
        m_offsetVectors.emplace_back(dy, dx);
      }
    }
  }
  for (int dy = -NS_SEARCH_RANGE; dy <= NS_SEARCH_RANGE; dy++)
  {
    for (int dx = -NS_SEARCH_RANGE; dx <= NS_SEARCH_RANGE; dx++)
    {
      if (std::abs(dy) + std::abs(dx) <= NS_SEARCH_RANGE && (std::abs(dy) > 1 || std::abs(dx) > 1))
      {
        m_offsetVectors.emplace_back(dy, dx);
      }
    }
  }
  for (const auto& v : m_offsetVectors)
  {
    m_offsets.push_back(v.first * stride + v.second);
  }
  assert(m_offsets.size() == size_t(NS_NUM_SEARCH_OFFSETS));
}

std::vector<int16_t> TComNoiseSuppressor::shrinkageGains(int n, float sigma)
{
  std::vector<int16_t> gains(size_t(1024 * n));
  for (int v = 0; v < 1024 * n; v++)
  {
    const float a = float(v);
    gains[size_t(v)] = int16_t(std::trunc(((a * a) / (a * a + float(n) * sigma * sigma)) * a + 0.5f));
  }
  return gains;
}

void TComNoiseSuppressor::buildTables(float sigma)
{
  for (int t = 0; t < 3; t++)
  {
    m_tables[t] = shrinkageGains(2 << t, sigma);
  }
  m_tableSigma = sigma;
  m_tableBuilds++;
}

int TComNoiseSuppressor::run(float sigma, const YuvPlaneBuffers& input, YuvPlaneBuffers& output, int bitDepth,
                             const NsOutputArea& area)
{
  assert(area.flags == nullptr || (area.lumaBlock >= 2 && (area.lumaBlock & (area.lumaBlock - 1)) == 0));
  m_area = area;
  assert(sigma > 0.0f && bitDepth >= 8 && bitDepth <= NS_MAX_BIT_DEPTH);
  assert(input.chromaWidth == input.lumaWidth / 2 && input.chromaHeight == input.lumaHeight / 2);
  const int patchSize = input.lumaHeight < 481 ? 4 : 8;
  assert(input.lumaWidth >= patchSize && input.lumaHeight >= patchSize);
  if (!m_created || m_ctx.Width != input.lumaWidth || m_ctx.Height != input.lumaHeight ||
      m_ctx.ChromaWidth != input.chromaWidth || m_ctx.ChromaHeight != input.chromaHeight ||
      m_ctx.BitDepth != bitDepth)
  {
    m_ctx.create(NS_SEARCH_RANGE, patchSize, NS_MAX_GROUP_SIZE, patchSize / 2, bitDepth, input.lumaWidth,
                 input.lumaHeight, input.chromaWidth, input.chromaHeight);
    buildOffsets();
    m_created = true;
  }
  padPlaneInto(input.luma, m_ctx.Padded.luma, input.lumaWidth, input.lumaHeight, NS_SEARCH_RANGE);
  padPlaneInto(input.chroma1, m_ctx.Padded.chroma1, input.chromaWidth, input.chromaHeight, NS_CHROMA_MARGIN);
  padPlaneInto(input.chroma2, m_ctx.Padded.chroma2, input.chromaWidth, input.chromaHeight, NS_CHROMA_MARGIN);

  runPatchMatching(sigma);
  denoiseLumaPlane(sigma);
  denoiseChromaPlanes(sigma);

  const auto copyArea = [](const std::vector<Pel>& padded, int paddedWidth, int margin, std::vector<Pel>& out,
                           int width, int height) {
    for (int y = 0; y < height; y++)
    {
      std::memcpy(out.data() + size_t(y) * width, padded.data() + size_t(y + margin) * paddedWidth + margin,
                  size_t(width) * sizeof(Pel));
    }
  };
  copyArea(m_ctx.Padded.luma, m_ctx.paddedWidth(), NS_SEARCH_RANGE, output.luma, input.lumaWidth, input.lumaHeight);
  copyArea(m_ctx.Padded.chroma1, m_ctx.paddedChromaWidth(), NS_CHROMA_MARGIN, output.chroma1, input.chromaWidth,
           input.chromaHeight);
  copyArea(m_ctx.Padded.chroma2, m_ctx.paddedChromaWidth(), NS_CHROMA_MARGIN, output.chroma2, input.chromaWidth,
           input.chromaHeight);
  m_area = NsOutputArea();
  return 0;
}

bool TComNoiseSuppressor::patchMeetsArea(int x, int y, int width, int height, int patchSize, int block) const
{
  return rectMeetsArea(x, y, x + patchSize - 1, y + patchSize - 1, width, height, block);
}

bool TComNoiseSuppressor::rectMeetsArea(int x0, int y0, int x1, int y1, int width, int height, int block) const
{
  if (m_area.flags == nullptr)
  {
    return true;
  }
  // The rectangle's part inside the picture.
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  x1 = std::min(width - 1, x1);
  y1 = std::min(height - 1, y1);
  if (x0 > x1 || y0 > y1)
  {
    return false;
  }
  // Blocks are a power of two wide; the coordinates are not negative here.
  const int shift = __builtin_ctz(unsigned(block));
  const int perRow = (width + block - 1) >> shift;
  for (int by = y0 >> shift; by <= y1 >> shift; by++)
  {
    for (int bx = x0 >> shift; bx <= x1 >> shift; bx++)
    {
      if (m_area.flags[by * perRow + bx] != 0)
      {
        return true;
      }
    }
  }
  return false;
}

void TComNoiseSuppressor::runPatchMatching(float sigma)
{
  const uint32_t paddedWidth = uint32_t(m_ctx.paddedWidth());
  for (uint32_t r = 0; r < m_ctx.RowSet.Size; r++)
  {
    for (uint32_t c = 0; c < m_ctx.ColSet.Size; c++)
    {
      PatchGroup& group = m_ctx.Groups[r * m_ctx.ColSet.Size + c];
      group = PatchGroup();
      group.Reference = m_ctx.RowSet.Values[r] * paddedWidth + m_ctx.ColSet.Values[c];
    }
  }
  const float base = (sigma < 35.0f ? 400.0f : 3500.0f) * float(1 << (2 * (m_ctx.BitDepth - 8)));
  matchPatchesByTiles(base);
}

void TComNoiseSuppressor::matchPatchesByTiles(float thresholdBase)
{
  const float p = float(m_ctx.PatchSize);
  const int32_t threshold = int32_t(std::trunc(p * thresholdBase * p));
  const int tileRows = int(m_ctx.RowSet.Size + NS_TILE_SIZE - 1) / NS_TILE_SIZE;
  const int tileCols = int(m_ctx.ColSet.Size + NS_TILE_SIZE - 1) / NS_TILE_SIZE;
  const int cols = int(m_ctx.ColSet.Size);
  const int rows = int(m_ctx.RowSet.Size);
  for (int tr = 0; tr < tileRows; tr++)
  {
    for (int tc = 0; tc < tileCols; tc++)
    {
      // Tiles are searched independently. The patches of a tile's groups lie within the
      // search range of its references; a tile whose patches (one luma sample wider on
      // each side, which covers the chroma patches) cannot meet the output area keeps its
      // references alone, which the filtering then skips.
      const int r0 = tr * NS_TILE_SIZE, r1 = std::min(r0 + NS_TILE_SIZE, rows) - 1;
      const int c0 = tc * NS_TILE_SIZE, c1 = std::min(c0 + NS_TILE_SIZE, cols) - 1;
      const int reach = NS_SEARCH_RANGE + 1;
      if (!rectMeetsArea(int(m_ctx.ColSet.Values[c0]) - NS_SEARCH_RANGE - reach,
                         int(m_ctx.RowSet.Values[r0]) - NS_SEARCH_RANGE - reach,
                         int(m_ctx.ColSet.Values[c1]) - NS_SEARCH_RANGE + reach + m_ctx.PatchSize - 1,
                         int(m_ctx.RowSet.Values[r1]) - NS_SEARCH_RANGE + reach + m_ctx.PatchSize - 1, m_ctx.Width,
                         m_ctx.Height, m_area.lumaBlock))
      {
        const CandidateList none{};
        for (int r = r0; r <= r1; r++)
        {
          for (int c = c0; c <= c1; c++)
          {
            fillGroup(m_ctx.Groups[size_t(r) * cols + c], none);
          }
        }
        continue;
      }
      searchSimilarPatches(tc, tr, threshold);
    }
  }
}

void TComNoiseSuppressor::fillGroup(PatchGroup& group, const CandidateList& list)
{
  const uint32_t n = std::min<uint32_t>(NS_MAX_GROUP_SIZE, largestPowerOfTwoAtMost(list.Count + 1));
  group.Positions[0] = group.Reference;
  for (uint32_t i = 1; i < n; i++)
  {
    group.Positions[i] = list.Entries[i - 1].Position;
  }
  group.Count = n;
}

void TComNoiseSuppressor::searchSimilarPatches(int tileColumn, int tileRow, int32_t threshold)
{
  const int rows = int(m_ctx.RowSet.Size), cols = int(m_ctx.ColSet.Size);
  const int r0 = tileRow * NS_TILE_SIZE, r1 = std::min(r0 + NS_TILE_SIZE, rows);
  const int c0 = tileColumn * NS_TILE_SIZE, c1 = std::min(c0 + NS_TILE_SIZE, cols);
  const Pel* plane = m_ctx.Padded.luma.data();
  const int stride = m_ctx.paddedWidth();
  const int p = m_ctx.PatchSize;
  const int half = p / 2;
  const PatchSsdKernel ssd = m_kernels->patchSsd;
  CandidateList& list = m_ctx.Candidates;
  // The distances of one reference to every offset, computed within the tile's threshold:
  // the limit of a search only falls from it, so the distances it keeps are exact.
  int32_t distances[NS_NUM_SEARCH_OFFSETS];

  // 1. Full search on the tile's diagonal; the offsets found are gathered.
  int listed[NS_NUM_SEARCH_OFFSETS];
  int numListed = 0;
  for (int k = 0; r0 + 2 * k < r1 && c0 + 2 * k < c1; k++)
  {
    PatchGroup& group = m_ctx.Groups[size_t(r0 + 2 * k) * cols + c0 + 2 * k];
    const uint32_t ref = group.Reference;
    list.Count = 0;
    if (patchVarianceBy(*m_kernels, plane + ref, stride, p))
    {
      ssd(plane + ref, stride, m_offsets.data(), NS_NUM_SEARCH_OFFSETS, p, p, threshold, distances);
      if (!nearestByKeys<NS_MAX_GROUP_SIZE - 1>(*m_kernels, distances, nullptr, NS_NUM_SEARCH_OFFSETS, threshold, ref,
                                                m_offsets.data(), list))
      {
        NearestCandidates<NS_MAX_GROUP_SIZE - 1> nearest(threshold);
        nearest.offerAll(distances, NS_NUM_SEARCH_OFFSETS, ref, m_offsets.data());
        nearest.sortInto(list);
      }
      for (uint32_t i = 0; i < list.Count; i++)
      {
        listed[numListed++] = m_offsets[size_t(list.Entries[i].OffsetIdx)];
      }
    }
    fillGroup(group, list);
  }

  // 2. The tile's offset list: the offsets found, each once, row-major ((dy, dx) by dy,
  // then dx), which is the order of dy x stride + dx since |dx| <= 18 < stride / 2.
  std::sort(listed, listed + numListed);
  numListed = int(std::unique(listed, listed + numListed) - listed);

  // 3. Listed search of the other references, column by column. The search takes the
  // top-half distance of a reference from the bottom half of the reference above (cached
  // when that top half was within its limit and at least 1), else computes it, and keeps a
  // candidate when top + bottom is within the limit. Grid rows are one step, half a patch,
  // apart, so the cached value is the exact top half and the search keeps exactly the
  // candidates whose full distance is within the limit: the bottom halves of one reference
  // serve as the top halves of the next, whole. Only a last grid row closer than one step
  // to the row above takes the cached values although they are not its top halves; the two
  // references there run the search with its cache.
  const bool shortLastStep = rows >= 2 && m_ctx.RowSet.Values[rows - 1] - m_ctx.RowSet.Values[rows - 2] != uint32_t(half);
  int32_t halves[2][NS_NUM_SEARCH_OFFSETS];
  int32_t cache[NS_NUM_SEARCH_OFFSETS];
  for (int c = c0; c < c1; c++)
  {
    int32_t* tops = halves[0];
    int32_t* bottoms = halves[1];
    bool topsCarried = false;  // tops holds the bottom halves of the reference above
    bool cacheKept = false;    // cache holds what the reference above left in it
    for (int r = r0; r < r1; r++)
    {
      PatchGroup& group = m_ctx.Groups[size_t(r) * cols + c];
      if (group.Count != 0)
      {
        topsCarried = cacheKept = false;
        continue;
      }
      const uint32_t ref = group.Reference;
      list.Count = 0;
      if (numListed == 0 || !patchVarianceBy(*m_kernels, plane + ref, stride, p))
      {
        topsCarried = cacheKept = false;
        fillGroup(group, list);
        continue;
      }
      NearestCandidates<NS_MAX_GROUP_SIZE + 1> nearest(threshold);
      if (shortLastStep && r >= rows - 2)
      {
        if (!cacheKept)
        {
          std::fill(cache, cache + numListed, -1);
        }
        ssd(plane + ref, stride, listed, numListed, p, half, threshold, tops);
        ssd(plane + ref + half * stride, stride, listed, numListed, p, half, kNoThreshold, bottoms);
        for (int i = 0; i < numListed; i++)
        {
          const int32_t top = cache[i] >= 1 ? cache[i] : tops[i];
          cache[i] = -1;
          if (top > nearest.limit())
          {
            continue;
          }
          cache[i] = bottoms[i];
          const int32_t full = top + bottoms[i];
          if (full <= nearest.limit())
          {
            nearest.offer(full, uint32_t(int(ref) + listed[i]), i);
          }
        }
        nearest.sortInto(list);
        topsCarried = false;
        cacheKept = true;
      }
      else
      {
        if (!topsCarried)
        {
          ssd(plane + ref, stride, listed, numListed, p, half, kNoThreshold, tops);
        }
        ssd(plane + ref + half * stride, stride, listed, numListed, p, half, kNoThreshold, bottoms);
        if (!nearestByKeys<NS_MAX_GROUP_SIZE + 1>(*m_kernels, tops, bottoms, numListed, threshold, ref, listed, list))
        {
          for (int i = 0; i < numListed; i++)
          {
            distances[i] = tops[i] + bottoms[i];
          }
          nearest.offerAll(distances, numListed, ref, listed);
          nearest.sortInto(list);
        }
        std::swap(tops, bottoms);
        topsCarried = true;
        cacheKept = false;
      }
      fillGroup(group, list);
    }
  }
}

const int16_t* TComNoiseSuppressor::shrinkageTable(uint32_t groupSize, float sigma)
{
  assert(groupSize == 1 || groupSize == 2 || groupSize == 4 || groupSize == 8);
  if (groupSize == 1)
  {
    return nullptr;  // a group of one is not shrunk
  }
  if (sigma != m_tableSigma)
  {
    buildTables(sigma);
  }
  return m_tables[log2Of(groupSize) - 1].data();
}

void TComNoiseSuppressor::filterPatchGroup(const Pel* plane, int32_t* sums, int16_t* weights,
                                           const uint32_t* positions, uint32_t groupSize, int patchSize, float sigma,
                                           int stride)
{
  m_kernels->shrinkGroup(plane, sums, weights, positions, int(groupSize), patchSize, stride,
                         shrinkageTable(groupSize, sigma));
}

void TComNoiseSuppressor::denoiseLumaPlane(float sigma)
{
  std::fill(m_ctx.Weights.begin(), m_ctx.Weights.end(), int16_t(0));
  std::fill(m_ctx.Sums.begin(), m_ctx.Sums.end(), 0);
  Pel* plane = m_ctx.Padded.luma.data();
  const PlanePositions lumaPositions{ uint32_t(m_ctx.paddedWidth()) };
  const auto meetsArea = [&](const PatchGroup& group) {
    return m_area.flags == nullptr ||
           std::any_of(group.Positions, group.Positions + group.Count, [&](uint32_t position) {
             uint32_t row, column;
             lumaPositions.rowAndColumn(position, row, column);
             return patchMeetsArea(int(column) - NS_SEARCH_RANGE, int(row) - NS_SEARCH_RANGE, m_ctx.Width,
                                   m_ctx.Height, m_ctx.PatchSize, m_area.lumaBlock);
           });
  };
  for (const PatchGroup& group : m_ctx.Groups)
  {
    assert(group.Count != 0);
    if (!meetsArea(group))
    {
      continue;
    }
    filterPatchGroup(plane, m_ctx.Sums.data(), m_ctx.Weights.data(), group.Positions, group.Count, m_ctx.PatchSize,
                     sigma, m_ctx.paddedWidth());
  }
  resolveEstimates(plane, m_ctx.Sums.data(), m_ctx.paddedWidth(), NS_SEARCH_RANGE, m_ctx.Width, m_ctx.Height);
}

void TComNoiseSuppressor::denoiseChromaPlanes(float sigma)
{
  // Both planes are filtered with the same groups at the same positions, so one weight
  // plane (the first chroma-size part of Weights) serves both; Sums holds Cb, then Cr.
  const size_t planeSize = size_t(m_ctx.paddedChromaWidth()) * m_ctx.paddedChromaHeight();
  std::fill(m_ctx.Weights.begin(), m_ctx.Weights.begin() + planeSize, int16_t(0));
  std::fill(m_ctx.Sums.begin(), m_ctx.Sums.begin() + 2 * planeSize, 0);
  const PlanePositions lumaPositions{ uint32_t(m_ctx.paddedWidth()) };
  const uint32_t chromaWidth = uint32_t(m_ctx.paddedChromaWidth());
  Pel* planes[2] = { m_ctx.Padded.chroma1.data(), m_ctx.Padded.chroma2.data() };
  int32_t* sums[2] = { m_ctx.Sums.data(), m_ctx.Sums.data() + planeSize };
  for (const PatchGroup& group : m_ctx.Groups)
  {
    uint32_t positions[NS_MAX_GROUP_SIZE];
    bool meetsArea = m_area.flags == nullptr;
    for (uint32_t k = 0; k < group.Count; k++)
    {
      // The chroma patch at half the luma patch's padded row and column.
      uint32_t row, column;
      lumaPositions.rowAndColumn(group.Positions[k], row, column);
      row /= 2;
      column /= 2;
      positions[k] = row * chromaWidth + column;
      meetsArea = meetsArea || patchMeetsArea(int(column) - NS_CHROMA_MARGIN, int(row) - NS_CHROMA_MARGIN,
                                              m_ctx.ChromaWidth, m_ctx.ChromaHeight, m_ctx.PatchSize / 2,
                                              m_area.lumaBlock / 2);
    }
    if (!meetsArea)
    {
      continue;
    }
    m_kernels->shrinkGroupPair(planes[0], planes[1], sums[0], sums[1], m_ctx.Weights.data(), positions, int(group.Count),
                               m_ctx.PatchSize / 2, int(chromaWidth), shrinkageTable(group.Count, sigma));
  }
  for (int c = 0; c < 2; c++)
  {
    resolveEstimates(planes[c], sums[c], int(chromaWidth), NS_CHROMA_MARGIN, m_ctx.ChromaWidth, m_ctx.ChromaHeight);
  }
}

void TComNoiseSuppressor::resolveEstimates(Pel* plane, const int32_t* sums, int paddedWidth, int margin, int width,
                                           int height) const
{
  for (int y = margin; y < margin + height; y++)
  {
    const size_t start = size_t(y) * size_t(paddedWidth) + size_t(margin);
    m_kernels->resolveEstimates(plane + start, sums + start, m_ctx.Weights.data() + start, width,
                                (1 << m_ctx.BitDepth) - 1);
  }
}

int runNoiseSuppressor(float sigma, const YuvPlaneBuffers& input, YuvPlaneBuffers& output, int bitDepth,
                       const NsOutputArea& area)
{
  return TComNoiseSuppressor::instance().run(sigma, input, output, bitDepth, area);
}

float TComNoiseSuppressor::sigmaForSlice(int sliceQp, bool intraSlice, int lumaBitDepth)
{
  float sigma = std::pow(2.0f, float(sliceQp - 27) * 0.141f + 1.0f);
  if (!intraSlice)
  {
    sigma *= 0.55f;
  }
  return sigma * float(1 << (lumaBitDepth - 8));
}

void TComNoiseSuppressor::checkSupport(ChromaFormat format, int lumaBitDepth)
{
  VEX_CHECK(format == CHROMA_420, "Error: the noise suppressor serves 4:2:0 pictures only (chroma format %d)",
            int(format));
  VEX_CHECK(lumaBitDepth >= 8 && lumaBitDepth <= NS_MAX_BIT_DEPTH,
            "Error: the noise suppressor serves bit depths 8 to %d, not %d", NS_MAX_BIT_DEPTH, lumaBitDepth);
}

namespace
{
// The buffers hold luma, then Cr as the first chroma plane and Cb as the second.
const ComponentID BUFFER_COMPONENTS[3] = { COMPONENT_Y, COMPONENT_Cr, COMPONENT_Cb };

template <typename Buffers>
auto& bufferPlane(Buffers& buffers, int c)
{
  return c == 0 ? buffers.luma : (c == 1 ? buffers.chroma1 : buffers.chroma2);
}
}  // namespace

YuvPlaneBuffers TComNoiseSuppressor::copyPicturePlanes(const TComPicYuv& pic)
{
  YuvPlaneBuffers buffers(pic.getWidth(COMPONENT_Y), pic.getHeight(COMPONENT_Y), pic.getWidth(COMPONENT_Cb),
                          pic.getHeight(COMPONENT_Cb));
  for (int c = 0; c < 3; c++)
  {
    const ComponentID comp = BUFFER_COMPONENTS[c];
    const int width = pic.getWidth(comp);
    const Pel* src = pic.getPlaneOrigin(comp);
    for (int y = 0; y < pic.getHeight(comp); y++)
    {
      std::memcpy(bufferPlane(buffers, c).data() + size_t(y) * width, src + y * pic.getStride(comp),
                  size_t(width) * sizeof(Pel));
    }
  }
  return buffers;
}

void TComNoiseSuppressor::replacePictureBlocks(const YuvPlaneBuffers& planes, TComPicYuv& pic, const int32_t* flags,
                                               int lumaBlock)
{
  for (int c = 0; c < 3; c++)
  {
    const ComponentID comp = BUFFER_COMPONENTS[c];
    const int width = pic.getWidth(comp);
    const int height = pic.getHeight(comp);
    const Pel* src = bufferPlane(planes, c).data();
    Pel* dst = pic.getPlaneOrigin(comp);
    const int stride = pic.getStride(comp);
    // Copies the block [x0, x1) x [y0, y1) of the plane back into the picture.
    const auto writeBack = [&](int x0, int y0, int x1, int y1) {
      for (int y = y0; y < y1; y++)
      {
        std::memcpy(dst + y * stride + x0, src + size_t(y) * width + x0, size_t(x1 - x0) * sizeof(Pel));
      }
    };
    if (flags == nullptr)
    {
      writeBack(0, 0, width, height);
      continue;
    }
    const int block = c == 0 ? lumaBlock : lumaBlock >> 1;
    const int perRow = (width + block - 1) / block;
    const int rows = (height + block - 1) / block;
    for (int by = 0; by < rows; by++)
    {
      for (int bx = 0; bx < perRow; bx++)
      {
        if (flags[by * perRow + bx] != 0)
        {
          writeBack(bx * block, by * block, std::min(width, (bx + 1) * block), std::min(height, (by + 1) * block));
        }
      }
    }
  }
}

void TComNoiseSuppressor::applyToPicture(TComPic* pic, const TComSlice* slice)
{
  const TComPicSym* sym = pic->getPicSym();
  if (sym->getNsEnabledFlag() == 0 && sym->getNsSecondFlag() == 0)
  {
    return;
  }
  const TComSPS& sps = sym->getSPS();
  const int bitDepth = sps.getBitDepth(CHANNEL_TYPE_LUMA);
  checkSupport(sps.getChromaFormatIdc(), bitDepth);
  YuvPlaneBuffers buffers = copyPicturePlanes(*pic->getPicYuvRec());
  const float sigma = sigmaForSlice(slice->getSliceQp(), slice->getSliceType() == I_SLICE, bitDepth);
  // Only the part that the decision replaces is filtered.
  runNoiseSuppressor(sigma, buffers, buffers, bitDepth, decisionArea(pic));
  applyDecision(buffers, pic);
}

void TComNoiseSuppressor::applyDecision(const YuvPlaneBuffers& filtered, TComPic* pic)
{
  TComPicSym* sym = pic->getPicSym();
  if (sym->getNsEnabledFlag() == 0 && sym->getNsSecondFlag() == 0)
  {
    return;
  }
  const NsOutputArea area = decisionArea(pic);
  replacePictureBlocks(filtered, *pic->getPicYuvRec(), area.flags, area.lumaBlock);
}

NsOutputArea TComNoiseSuppressor::decisionArea(TComPic* pic)
{
  TComPicSym* sym = pic->getPicSym();
  if (sym->getNsEnabledFlag() == 0)
  {
    return NsOutputArea();
  }
  const int lumaWidth = pic->getPicYuvRec()->getWidth(COMPONENT_Y);
  const int lumaHeight = pic->getPicYuvRec()->getHeight(COMPONENT_Y);
  const int shift = sym->getNsCandidateIdx();
  const int ctuSize = int(sym->getSPS().getCTUSize());
  VEX_CHECK(shift >= 0 && shift <= 3 && (ctuSize >> (shift + 1)) > 0,
            "Bitstream error: noise-suppressor block-size shift %d in the picture of POC %d", shift, pic->getPOC());
  const int block = ctuSize >> shift;
  const int numBlocks = ((lumaWidth + block - 1) / block) * ((lumaHeight + block - 1) / block);
  VEX_CHECK(size_t(numBlocks) <= size_t(pic->getNumberOfCtusInFrame()) * NS_BLOCK_DECISIONS_PER_CTU,
            "Bitstream error: %d noise-suppressor blocks exceed the picture's flags (POC %d)", numBlocks,
            pic->getPOC());
  NsOutputArea area;
  area.flags = sym->getNsBlockDecisions(0);
  area.lumaBlock = block;
  return area;
}
