// SSE4.1 forms of the affine gradient search kernels. The gradients are formed in 32
// bits from 16-bit samples, as the plain form does. The equations form the coefficients
// in 32 bits (they fit: gradients of 16-bit samples stay below 2^20 and positions below
// 128) and their products in 64 bits, two samples per multiply; only the upper triangle
// of the symmetric coefficient part is summed and then mirrored, which gives the plain
// form's sums exactly.

#include <smmintrin.h>

#include "../TEncSearchAffineKernels.h"

namespace
{
inline __m128i widenLow(__m128i v) { return _mm_cvtepi16_epi32(v); }
inline __m128i widenHigh(__m128i v) { return _mm_cvtepi16_epi32(_mm_srli_si128(v, 8)); }

// Horizontal and vertical Sobel sums of four samples from the 32-bit columns x - 1, x,
// x + 1 of the rows above (a), at (r) and below (b).
inline void sobel4(__m128i aL, __m128i aC, __m128i aR, __m128i rL, __m128i rR, __m128i bL, __m128i bC, __m128i bR,
                   int32_t* outX, int32_t* outY)
{
  const __m128i mid = _mm_sub_epi32(rR, rL);
  const __m128i gx = _mm_add_epi32(_mm_add_epi32(_mm_sub_epi32(aR, aL), _mm_sub_epi32(bR, bL)), _mm_add_epi32(mid, mid));
  const __m128i centre = _mm_sub_epi32(bC, aC);
  const __m128i gy =
    _mm_add_epi32(_mm_add_epi32(_mm_sub_epi32(bL, aL), _mm_sub_epi32(bR, aR)), _mm_add_epi32(centre, centre));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(outX), gx);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(outY), gy);
}

inline __m128i load8(const Pel* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load4(const Pel* p) { return widenLow(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }

void sobelPairSse41(const Pel* pred, int predStride, int32_t* gradientX, int32_t* gradientY, int gradientStride,
                    int width, int height)
{
  for (int y = 1; y < height - 1; y++)
  {
    const Pel* a = pred + (y - 1) * predStride;
    const Pel* r = pred + y * predStride;
    const Pel* b = pred + (y + 1) * predStride;
    int32_t* outX = gradientX + y * gradientStride;
    int32_t* outY = gradientY + y * gradientStride;
    int x = 1;
    for (; x + 7 <= width - 2; x += 8)
    {
      const __m128i aL = load8(a + x - 1), aC = load8(a + x), aR = load8(a + x + 1);
      const __m128i rL = load8(r + x - 1), rR = load8(r + x + 1);
      const __m128i bL = load8(b + x - 1), bC = load8(b + x), bR = load8(b + x + 1);
      sobel4(widenLow(aL), widenLow(aC), widenLow(aR), widenLow(rL), widenLow(rR), widenLow(bL), widenLow(bC),
             widenLow(bR), outX + x, outY + x);
      sobel4(widenHigh(aL), widenHigh(aC), widenHigh(aR), widenHigh(rL), widenHigh(rR), widenHigh(bL),
             widenHigh(bC), widenHigh(bR), outX + x + 4, outY + x + 4);
    }
    for (; x + 3 <= width - 2; x += 4)
    {
      sobel4(load4(a + x - 1), load4(a + x), load4(a + x + 1), load4(r + x - 1), load4(r + x + 1), load4(b + x - 1),
             load4(b + x), load4(b + x + 1), outX + x, outY + x);
    }
    for (; x < width - 1; x++)
    {
      outX[x] = (a[x + 1] - a[x - 1]) + 2 * (r[x + 1] - r[x - 1]) + (b[x + 1] - b[x - 1]);
      outY[x] = (b[x - 1] - a[x - 1]) + 2 * (b[x] - a[x]) + (b[x + 1] - a[x + 1]);
    }
  }
  affineGradientBorders(gradientX, gradientStride, width, height);
  affineGradientBorders(gradientY, gradientStride, width, height);
}

// Adds a x b over four 32-bit lanes into two 64-bit lanes.
inline __m128i mulAcc(__m128i acc, __m128i a, __m128i b)
{
  acc = _mm_add_epi64(acc, _mm_mul_epi32(a, b));
  return _mm_add_epi64(acc, _mm_mul_epi32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32)));
}

inline int64_t horizontalSum(__m128i v)
{
  return _mm_cvtsi128_si64(v) + _mm_extract_epi64(v, 1);
}

template <int N>
void equationsSse41(const Pel* error, const int32_t* gradientX, const int32_t* gradientY, int stride,
                    int64_t matrix[AFFINE_EQUATION_SIDE][AFFINE_EQUATION_SIDE], int width, int height)
{
  // acc[i][j] for j >= i over the coefficients, acc[i][N] for the right-hand side.
  __m128i acc[N][N + 1];
  for (auto& row : acc)
  {
    for (__m128i& v : row)
    {
      v = _mm_setzero_si128();
    }
  }
  const __m128i step = _mm_setr_epi32(0, 1, 2, 3);
  for (int y = 0; y < height; y++)
  {
    const __m128i yv = _mm_set1_epi32(y);
    for (int x = 0; x < width; x += 4)
    {
      const int idx = y * stride + x;
      const __m128i gx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gradientX + idx));
      const __m128i gy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gradientY + idx));
      const __m128i xv = _mm_add_epi32(_mm_set1_epi32(x), step);
      const __m128i r = _mm_slli_epi32(load4(error + idx), 3);
      __m128i c[N];
      if (N == 4)
      {
        c[0] = gx;
        c[1] = _mm_add_epi32(_mm_mullo_epi32(xv, gx), _mm_mullo_epi32(yv, gy));
        c[2] = gy;
        c[3] = _mm_sub_epi32(_mm_mullo_epi32(yv, gx), _mm_mullo_epi32(xv, gy));
      }
      else
      {
        c[0] = gx;
        c[1] = _mm_mullo_epi32(xv, gx);
        c[2] = gy;
        c[3] = _mm_mullo_epi32(xv, gy);
        c[4] = _mm_mullo_epi32(yv, gx);
        c[5] = _mm_mullo_epi32(yv, gy);
      }
      for (int i = 0; i < N; i++)
      {
        for (int j = i; j < N; j++)
        {
          acc[i][j] = mulAcc(acc[i][j], c[i], c[j]);
        }
        acc[i][N] = mulAcc(acc[i][N], c[i], r);
      }
    }
  }
  for (int i = 0; i < N; i++)
  {
    for (int j = i; j < N; j++)
    {
      const int64_t sum = horizontalSum(acc[i][j]);
      matrix[i + 1][j] += sum;
      if (j != i)
      {
        matrix[j + 1][i] += sum;
      }
    }
    matrix[i + 1][N] += horizontalSum(acc[i][N]);
  }
}
}  // namespace

const AffineSearchKernels g_affineSearchKernelsSse41 = { sobelPairSse41, equationsSse41<4>, equationsSse41<6> };
