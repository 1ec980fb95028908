// One-dimensional DCT-II and DST-VII kernels on the compact and the basis-store matrices.

#include "TComTransformKernels.h"

#include "TComRom.h"
#include "TComTransformEvenOdd.h"
#include "TComTrQuantKernels.h"

using transform::clipCoeff;
using transform::roundingOffset;

namespace
{
// First column of the 32-point H.265 DCT-II: entry j (j >= 1) is about
// 64 * sqrt(2) * cos(j * pi / 64); entry 0 is the DC scale 64.
constexpr int16_t kDct2FirstColumn[32] = { 64, 90, 90, 90, 89, 88, 87, 85, 83, 82, 80, 78, 75, 73, 70, 67,
                                           64, 61, 57, 54, 50, 46, 43, 38, 36, 31, 25, 22, 18, 13, 9,  4 };

// Entry [k][n] of the 32-point matrix: the cosine of k * (2n + 1) * pi / 64, folded into
// the first quadrant. k * (2n + 1) mod 128 is never 0, 32, 64 or 96 for 1 <= k < 32, so
// every entry comes from the first column.
constexpr int16_t foldedDct2Entry(int k, int n)
{
  // Row 0 is constant at the DC scale 64. The formula below would also reach entry 0 through j =
  // 0, so this exit only keeps the cosine cases separate from the DC case.
  if (k == 0)
  {
    return kDct2FirstColumn[0];
  }
  // j counts the angle in steps of pi / 64, so 128 steps are one full turn and the modulo changes
  // no cosine. For k = 1, n = 31, j is 63, and the entry is -kDct2FirstColumn[1] = -90.
  const int j = (k * (2 * n + 1)) % 128;
  if (j < 32)
  {
    return kDct2FirstColumn[j];
  }
  // Second quadrant: cos(pi - a) = -cos(a). Since j = 32 cannot occur, 64 - j stays within 1..31;
  // index 32 would lie past the table.
  if (j < 64)
  {
    return int16_t(-kDct2FirstColumn[64 - j]);
  }
  // Third quadrant: cos(pi + a) = -cos(a), with j - 64 in 1..31.
  if (j < 96)
  {
    return int16_t(-kDct2FirstColumn[j - 64]);
  }
  // Fourth quadrant: cos(2 pi - a) = cos(a), with 128 - j in 1..31. For k = 16, n = 3, j is 112
  // and the entry is kDct2FirstColumn[16] = 64.
  return kDct2FirstColumn[128 - j];
}

// Wraps the array in a struct because a function cannot return a plain array by value, which
// makeCompactDct2 has to do.
template <int N> struct CompactMatrix
{
  int16_t m[N][N];
};

// Row k of the N-point matrix is row k * 32 / N of the 32-point one.
template <int N> constexpr CompactMatrix<N> makeCompactDct2()
{
  CompactMatrix<N> r{};
  for (int k = 0; k < N; k++)
  {
    for (int n = 0; n < N; n++)
    {
      // For N = 4 the row factor is 8, so row 1 is row 8 of the large matrix: j = 8, 24, 40, 56
      // gives 83, 36, -36, -83.
      r.m[k][n] = foldedDct2Entry(k * (32 / N), n);
    }
  }
  return r;
}

// Built at compile time, so the matrices need no run-time setup and do not depend on the order of
// static initialisation.
constexpr CompactMatrix<32> kCompactDct2_32 = makeCompactDct2<32>();
constexpr CompactMatrix<16> kCompactDct2_16 = makeCompactDct2<16>();
constexpr CompactMatrix<8> kCompactDct2_8 = makeCompactDct2<8>();
constexpr CompactMatrix<4> kCompactDct2_4 = makeCompactDct2<4>();

// 4-point DST-VII matrix product, forward or inverse, on 4 lines.
void dst7Compact4(const TCoeff* src, TCoeff* dst, int shift, bool inverse, TCoeff clipMin, TCoeff clipMax)
{
  // The offset is 0 when shift is 0, so an unshifted product passes through unchanged.
  const TCoeff add = roundingOffset(shift);
  for (int i = 0; i < 4; i++)
  {
    // i is the line and j the output position within it. Results are stored while later sums still
    // read src, so src and dst must not overlap.
    for (int j = 0; j < 4; j++)
    {
      TCoeff sum = 0;
      if (inverse)
      {
        // The inverse walks down column j of the matrix and reads coefficient k of line i from the
        // transposed layout.
        for (int k = 0; k < 4; k++)
        {
          sum += g_dst7Matrix4[k][j] * src[k * 4 + i];
        }
        dst[i * 4 + j] = clipCoeff((sum + add) >> shift, clipMin, clipMax);
      }
      else
      {
        // The forward form walks along row j and does not clip. A line of four ones gives 29 + 55
        // + 74 + 84 = 242 for j = 0, which shift 1 turns into (242 + 1) >> 1 = 121.
        for (int n = 0; n < 4; n++)
        {
          sum += g_dst7Matrix4[j][n] * src[i * 4 + n];
        }
        dst[j * 4 + i] = (sum + add) >> shift;
      }
    }
  }
}

// Slot in the compact kernel arrays. Any N other than 4, 8 or 16 lands in slot 3, so N must be one
// of the four compact sizes.
constexpr int compactIndex(int N) { return N == 4 ? 0 : N == 8 ? 1 : N == 16 ? 2 : 3; }
// Equals log2(N) - 1 for the powers of two from 2 to 128, for example 3 for N = 16.
constexpr int sizeIndex(int N) { return N == 2 ? 0 : N == 4 ? 1 : N == 8 ? 2 : N == 16 ? 3 : N == 32 ? 4 : N == 64 ? 5 : 6; }
}  // namespace

// These references alias the compile-time matrices without copying them.
const int16_t (&g_dct2Matrix32)[32][32] = kCompactDct2_32.m;
const int16_t (&g_dct2Matrix16)[16][16] = kCompactDct2_16.m;
const int16_t (&g_dct2Matrix8)[8][8] = kCompactDct2_8.m;
const int16_t (&g_dct2Matrix4)[4][4] = kCompactDct2_4.m;
// Row 0 rises from 29 to 84 and is neither symmetric nor antisymmetric, so the even-odd recursion
// cannot be applied to this matrix.
const int16_t g_dst7Matrix4[4][4] = { { 29, 55, 74, 84 }, { 74, 74, 0, -74 }, { 84, -29, -74, 55 }, { 55, -84, 74, -29 } };

// The pointer refers to static data: it stays valid for the whole run and must not be freed.
const int16_t* getCompactDct2Matrix(int N)
{
  switch (N)
  {
  case 4: return &g_dct2Matrix4[0][0];
  case 8: return &g_dct2Matrix8[0][0];
  case 16: return &g_dct2Matrix16[0][0];
  default: assert(N == 32); return &g_dct2Matrix32[0][0];
  }
}

// The DCT-II and DST-VII kernels run the form of the active kernel table.
template <int N> void forwardDct2Compact(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines)
{
  // The final 0 is zeroedOutputs: the table slot takes that count but this function does not offer
  // it, so all N coefficients of a computed line are produced.
  activeTrQuantKernels().forwardDct2Compact[compactIndex(N)](src, dst, shift, lines, skippedLines, 0);
}

template <int N>
void inverseDct2Compact(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroInputs,
                        TCoeff clipMin, TCoeff clipMax)
{
  activeTrQuantKernels().inverseDct2Compact[compactIndex(N)](src, dst, shift, lines, skippedLines, zeroInputs,
                                                             clipMin, clipMax);
}

template <int N>
void inverseDct2Compact(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, TCoeff clipMin,
                        TCoeff clipMax)
{
  // Passing zeroInputs = 0 claims nothing about the input, so every coefficient enters the sums.
  inverseDct2Compact<N>(src, dst, shift, lines, skippedLines, 0, clipMin, clipMax);
}

// Runs the plain product directly instead of going through the active table. The two zeros fill
// the clip bounds, which the forward branch does not read.
void forwardDst7Compact4(const TCoeff* src, TCoeff* dst, int shift) { dst7Compact4(src, dst, shift, false, 0, 0); }

void inverseDst7Compact4(const TCoeff* src, TCoeff* dst, int shift, TCoeff clipMin, TCoeff clipMax)
{
  dst7Compact4(src, dst, shift, true, clipMin, clipMax);
}

template <int N>
void forwardDct2Kernel(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroedOutputs)
{
  assert(shift >= 1);
  // Up to 32 points the count is replaced by 0, because honouring it would change the output. With
  // zeroedOutputs = 32, N = 64 keeps coefficients 0..31, while N = 32 still computes all of its
  // own.
  activeTrQuantKernels().forwardDct2[sizeIndex(N)](src, dst, shift, lines, skippedLines, N > 32 ? zeroedOutputs : 0);
}

template <int N>
void inverseDct2Kernel(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroInputs,
                       TCoeff clipMin, TCoeff clipMax)
{
  assert(shift >= 1);
  // zeroInputs is passed on for every size, unlike zeroedOutputs above: leaving out inputs that
  // are zero saves work without changing the result.
  activeTrQuantKernels().inverseDct2[sizeIndex(N)](src, dst, shift, lines, skippedLines, zeroInputs, clipMin,
                                                   clipMax);
}

template <int N>
void forwardDst7Kernel(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroedOutputs)
{
  assert(shift >= 1);
  // The limit here is 4 points, not 32 as for the DCT-II: N = 32 with zeroedOutputs = 16 writes
  // zeros from coefficient 16 on.
  activeTrQuantKernels().forwardDst7[dst7TableIndex(N)](src, dst, shift, lines, skippedLines,
                                                        N > 4 ? zeroedOutputs : 0);
}

template <int N>
void inverseDst7Kernel(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroInputs,
                       TCoeff clipMin, TCoeff clipMax)
{
  assert(shift >= 1);
  activeTrQuantKernels().inverseDst7[dst7TableIndex(N)](src, dst, shift, lines, skippedLines, zeroInputs, clipMin,
                                                        clipMax);
}

// The template bodies are visible only in this source file, so other sources can link only to the
// sizes instantiated here. A new size needs its own line as well as a table slot.
template void forwardDct2Compact<4>(const TCoeff*, TCoeff*, int, int, int);
template void forwardDct2Compact<8>(const TCoeff*, TCoeff*, int, int, int);
template void forwardDct2Compact<16>(const TCoeff*, TCoeff*, int, int, int);
template void forwardDct2Compact<32>(const TCoeff*, TCoeff*, int, int, int);
template void inverseDct2Compact<4>(const TCoeff*, TCoeff*, int, int, int, TCoeff, TCoeff);
template void inverseDct2Compact<8>(const TCoeff*, TCoeff*, int, int, int, TCoeff, TCoeff);
template void inverseDct2Compact<16>(const TCoeff*, TCoeff*, int, int, int, TCoeff, TCoeff);
template void inverseDct2Compact<32>(const TCoeff*, TCoeff*, int, int, int, TCoeff, TCoeff);
// The overload with zeroInputs has one more int before the clip bounds and needs its own
// instantiations.
template void inverseDct2Compact<4>(const TCoeff*, TCoeff*, int, int, int, int, TCoeff, TCoeff);
template void inverseDct2Compact<8>(const TCoeff*, TCoeff*, int, int, int, int, TCoeff, TCoeff);
template void inverseDct2Compact<16>(const TCoeff*, TCoeff*, int, int, int, int, TCoeff, TCoeff);
template void inverseDct2Compact<32>(const TCoeff*, TCoeff*, int, int, int, int, TCoeff, TCoeff);

#define VEX_FORWARD_STORE_KERNEL(family, N) template void family<N>(const TCoeff*, TCoeff*, int, int, int, int);
#define VEX_INVERSE_STORE_KERNEL(family, N) \
  template void family<N>(const TCoeff*, TCoeff*, int, int, int, int, TCoeff, TCoeff);
// DCT-II starts at 2 points and DST-VII at 4, matching the non-null entries of the two tables
// below.
VEX_FORWARD_STORE_KERNEL(forwardDct2Kernel, 2)
VEX_FORWARD_STORE_KERNEL(forwardDct2Kernel, 4)
VEX_FORWARD_STORE_KERNEL(forwardDct2Kernel, 8)
VEX_FORWARD_STORE_KERNEL(forwardDct2Kernel, 16)
VEX_FORWARD_STORE_KERNEL(forwardDct2Kernel, 32)
VEX_FORWARD_STORE_KERNEL(forwardDct2Kernel, 64)
VEX_FORWARD_STORE_KERNEL(forwardDct2Kernel, 128)
VEX_FORWARD_STORE_KERNEL(forwardDst7Kernel, 4)
VEX_FORWARD_STORE_KERNEL(forwardDst7Kernel, 8)
VEX_FORWARD_STORE_KERNEL(forwardDst7Kernel, 16)
VEX_FORWARD_STORE_KERNEL(forwardDst7Kernel, 32)
VEX_FORWARD_STORE_KERNEL(forwardDst7Kernel, 64)
VEX_FORWARD_STORE_KERNEL(forwardDst7Kernel, 128)
VEX_INVERSE_STORE_KERNEL(inverseDct2Kernel, 2)
VEX_INVERSE_STORE_KERNEL(inverseDct2Kernel, 4)
VEX_INVERSE_STORE_KERNEL(inverseDct2Kernel, 8)
VEX_INVERSE_STORE_KERNEL(inverseDct2Kernel, 16)
VEX_INVERSE_STORE_KERNEL(inverseDct2Kernel, 32)
VEX_INVERSE_STORE_KERNEL(inverseDct2Kernel, 64)
VEX_INVERSE_STORE_KERNEL(inverseDct2Kernel, 128)
VEX_INVERSE_STORE_KERNEL(inverseDst7Kernel, 4)
VEX_INVERSE_STORE_KERNEL(inverseDst7Kernel, 8)
VEX_INVERSE_STORE_KERNEL(inverseDst7Kernel, 16)
VEX_INVERSE_STORE_KERNEL(inverseDst7Kernel, 32)
VEX_INVERSE_STORE_KERNEL(inverseDst7Kernel, 64)
VEX_INVERSE_STORE_KERNEL(inverseDst7Kernel, 128)
#undef VEX_FORWARD_STORE_KERNEL
#undef VEX_INVERSE_STORE_KERNEL

const ForwardTransformKernel g_forwardTransformKernels[NUM_TRANSFORM_TYPES][NUM_TRANSFORM_SIZES] = {
  { forwardDct2Kernel<2>, forwardDct2Kernel<4>, forwardDct2Kernel<8>, forwardDct2Kernel<16>, forwardDct2Kernel<32>,
    forwardDct2Kernel<64>, forwardDct2Kernel<128> },
  {},
  {},
  {},
  { nullptr, forwardDst7Kernel<4>, forwardDst7Kernel<8>, forwardDst7Kernel<16>, forwardDst7Kernel<32>,
    forwardDst7Kernel<64>, forwardDst7Kernel<128> },
};

// Row position is the type number, so the three empty rows keep DST-VII at index 4, and the
// leading nullptr keeps its 4-point kernel at size index 1. Entry [4][3] is therefore
// inverseDst7Kernel<16>.
const InverseTransformKernel g_inverseTransformKernels[NUM_TRANSFORM_TYPES][NUM_TRANSFORM_SIZES] = {
  { inverseDct2Kernel<2>, inverseDct2Kernel<4>, inverseDct2Kernel<8>, inverseDct2Kernel<16>, inverseDct2Kernel<32>,
    inverseDct2Kernel<64>, inverseDct2Kernel<128> },
  {},
  {},
  {},
  { nullptr, inverseDst7Kernel<4>, inverseDst7Kernel<8>, inverseDst7Kernel<16>, inverseDst7Kernel<32>,
    inverseDst7Kernel<64>, inverseDst7Kernel<128> },
};
