/*
 * Scalar forms of the noise suppressor's pixel loops, gathered in a table of function pointers
 * that getNoiseSuppressorKernels offers beside the SSE4.1 one. The distances of patchSsdPlain are
 * what nearestKeysPlain ranks; the shrink functions add each group's estimates into sums and
 * weights, and resolveEstimatesPlain turns those into samples. No state is kept between calls: the
 * caller owns both accumulators and resolves them after the groups are added.
 */
#include "TComNoiseSuppressorKernels.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace
{
// The threshold is tested once a row, after the whole row is summed. With threshold 100 and row
// sums 60 and 50, the second row makes 110 and the result is 101, whatever later rows hold.
int32_t patchDistance(const Pel* a, const Pel* b, int stride, int width, int rows, int32_t threshold)
{
  int32_t sum = 0;
  for (int y = 0; y < rows; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const int32_t d = int32_t(a[x]) - int32_t(b[x]);
      sum += d * d;
    }
    if (sum > threshold)
    {
      return threshold + 1;
    }
    a += stride;
    b += stride;
  }
  return sum;
}

void patchSsdPlain(const Pel* ref, int stride, const int* offsets, int count, int width, int rows, int32_t threshold,
                   int32_t* distances)
{
  for (int i = 0; i < count; i++)
  {
    distances[i] = patchDistance(ref, ref + offsets[i], stride, width, rows, threshold);
  }
}

int nearestKeysPlain(const int32_t* a, const int32_t* b, int count, int32_t threshold, int k, uint32_t* keys)
{
  // These limits let distance and index share one unsigned 32-bit key: the largest is (2^22 - 1) x
  // 1024 + 1023 = 2^32 - 1.
  assert(k >= 1 && k <= 12 && count <= 1024 && threshold < (1 << 22));
  int n = 0;
  for (int i = 0; i < count; i++)
  {
    const int32_t d = b != nullptr ? a[i] + b[i] : a[i];
    // Once k keys are held, a distance equal to the last one's is dropped too, as its higher index
    // would sort behind. For k = 2 and distances 5, 3, 5, 3, the second 5 is skipped and the last
    // 3 replaces key 5120 with 3075, leaving 3073 and 3075.
    if (d > threshold || (n == k && uint32_t(d) >= keys[k - 1] >> 10))
    {
      continue;
    }
    // Later indices come after equal distances.
    int j = n < k ? n++ : k - 1;
    const uint32_t key = uint32_t(d) * 1024 + uint32_t(i);
    for (; j > 0 && keys[j - 1] > key; j--)
    {
      keys[j] = keys[j - 1];
    }
    keys[j] = key;
  }
  return n;
}

void patchMomentsPlain(const Pel* patch, int stride, int patchSize, int32_t* sum, int32_t* sumSquares)
{
  int32_t s = 0, s2 = 0;
  for (int y = 0; y < patchSize; y++)
  {
    for (int x = 0; x < patchSize; x++)
    {
      s += patch[x];
      s2 += int32_t(patch[x]) * patch[x];
    }
    patch += stride;
  }
  *sum = s;
  *sumSquares = s2;
}

// The Walsh-Hadamard transform of N values in place, Sylvester order: the sign of value k
// in output j is (-1)^(number of common one bits of j and k). Exact integer arithmetic.
template <int N> inline void walshHadamard(int32_t* v)
{
  for (int len = 1; len < N; len <<= 1)
  {
    for (int i = 0; i < N; i += 2 * len)
    {
      for (int j = i; j < i + len; j++)
      {
        const int32_t a = v[j], b = v[j + len];
        v[j] = a + b;
        v[j + len] = a - b;
      }
    }
  }
}

// Two samples 10 and 14 transform to 24 and -4; if the gains shrink these to 23 and -1, the way
// back gives 22 and 24, added as 88 and 96 eighths, that is 11 and 12.
template <int N>
void shrinkGroupOf(const Pel* plane, int32_t* sums, int16_t* weights, const uint32_t* positions, int patchSize,
                   int stride, const int16_t* gains)
{
  for (int y = 0; y < patchSize; y++)
  {
    for (int x = 0; x < patchSize; x++)
    {
      const size_t offset = size_t(y * stride + x);
      int32_t v[N];
      for (int k = 0; k < N; k++)
      {
        v[k] = plane[positions[k] + offset];
      }
      walshHadamard<N>(v);
      for (int k = 0; k < N; k++)
      {
        const int32_t g = gains[std::abs(v[k])];  // no branch on the sign
        v[k] = v[k] < 0 ? -g : g;
      }
      walshHadamard<N>(v);
      for (int k = 0; k < N; k++)
      {
        const size_t i = positions[k] + offset;
        // The two transforms together multiply by N, so 8 / N removes that factor and converts to
        // eighths; it is whole for 2, 4 and 8, so nothing is rounded.
        sums[i] += v[k] * (8 / N);
        if (weights != nullptr)
        {
          weights[i]++;
        }
      }
    }
  }
}

void shrinkGroupPlain(const Pel* plane, int32_t* sums, int16_t* weights, const uint32_t* positions, int groupSize,
                      int patchSize, int stride, const int16_t* gains)
{
  switch (groupSize)
  {
  case 1:
    for (int y = 0; y < patchSize; y++)
    {
      for (int x = 0; x < patchSize; x++)
      {
        const size_t i = positions[0] + size_t(y * stride + x);
        sums[i] += plane[i] * 8;
        if (weights != nullptr)
        {
          weights[i]++;
        }
      }
    }
    break;
  case 2: shrinkGroupOf<2>(plane, sums, weights, positions, patchSize, stride, gains); break;
  case 4: shrinkGroupOf<4>(plane, sums, weights, positions, patchSize, stride, gains); break;
  default:
    assert(groupSize == 8);
    shrinkGroupOf<8>(plane, sums, weights, positions, patchSize, stride, gains);
    break;
  }
}
// One plane with the weights, the other without.
void shrinkGroupPairPlain(const Pel* planeA, const Pel* planeB, int32_t* sumsA, int32_t* sumsB, int16_t* weights,
                          const uint32_t* positions, int groupSize, int patchSize, int stride, const int16_t* gains)
{
  shrinkGroupPlain(planeA, sumsA, weights, positions, groupSize, patchSize, stride, gains);
  // Weights are null here because the first call has already counted these samples; a second count
  // would halve the estimates of both planes.
  shrinkGroupPlain(planeB, sumsB, nullptr, positions, groupSize, patchSize, stride, gains);
}

// The quotient in double precision is exact here: the sums lie far below 2^53 and the
// quotients below 2^22, so the rounding error of the division (below 2^-30) never reaches
// the next integer, which a quotient that is no integer misses by at least 1 / weight
// (weights are below 2^15).
void resolveEstimatesPlain(Pel* out, const int32_t* sums, const int16_t* weights, int count, int maxValue)
{
  for (int i = 0; i < count; i++)
  {
    // A sample without estimates has weight 0 and sum 0; the floor of 1 avoids 0 / 0 and yields 0.
    const double weight = double(std::max<int16_t>(weights[i], 1));
    // A sum of 184 with weight 2 gives 184 x 128 / 2 = 11776, or 11.5 samples, which the added 512
    // rounds to 12.
    const int64_t value = int64_t(double(sums[i]) * 128.0 / weight);
    out[i] = Pel(Clip3<int64_t>(0, maxValue, (value + 512) >> 10));
  }
}
}  // namespace

const NoiseSuppressorKernels g_noiseSuppressorKernelsPlain = { patchSsdPlain,     shrinkGroupPlain,     nearestKeysPlain,
                                                               patchMomentsPlain, shrinkGroupPairPlain, resolveEstimatesPlain };

const NoiseSuppressorKernels& getNoiseSuppressorKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_noiseSuppressorKernelsPlain, g_noiseSuppressorKernelsSse41);
}
