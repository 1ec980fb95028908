// Plain forms of the distortion kernels and the choice of forms by bit depth.

#include "TComRdCostKernels.h"

#include <array>
#include <cstdlib>

namespace
{
// Each difference of two 16-bit samples is at most 65535, so a 64-wide row adds at most 64 x 65535
// and 1024 such rows still fit the 32-bit sum.
template <int W>
uint32_t sadBlockPlain(const Pel* org, int orgStride, const Pel* cand, int candStride, int rows)
{
  uint32_t sum = 0;
  for (int y = 0; y < rows; y++)
  {
    for (int x = 0; x < W; x++)
    {
      sum += uint32_t(std::abs(org[x] - cand[x]));
    }
    org += orgStride;
    cand += candStride;
  }
  return sum;
}

uint32_t sadLine8NPlain(const Pel* org, const Pel* cand, int width)
{
  // The loop would work for any width; the assert holds callers of the plain form to the multiple
  // of 8 that the slot promises to the vector forms.
  assert(!(width & 0x07));
  uint32_t sum = 0;
  for (int x = 0; x < width; x++)
  {
    sum += uint32_t(std::abs(org[x] - cand[x]));
  }
  return sum;
}

uint32_t sadAnyWidthPlain(const Pel* org, int orgStride, const Pel* cand, int candStride, int width, int rows)
{
  // An offset of 0 turns the mean-removed sum into the ordinary SAD, so both slots share one loop.
  return sadBlockWithOffset(org, orgStride, cand, candStride, width, rows, 0);
}

uint32_t ssePlain(const Pel* org, int orgStride, const Pel* cand, int candStride, int width, int rows, int shift)
{
  uint32_t sum = 0;
  for (int y = 0; y < rows; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const uint32_t e = uint32_t(std::abs(org[x] - cand[x]));  // up to 65535: the square fits
      // Shifting each square before adding truncates per sample, and every form must do the same
      // to agree. With shift 4, errors 3 and 5 give (9 >> 4) + (25 >> 4) = 1, while shifting their
      // sum 34 would give 2.
      sum += (e * e) >> shift;
    }
    org += orgStride;
    cand += candStride;
  }
  return sum;
}

// N-point unnormalised Walsh-Hadamard transform of N values STEP apart, in place.
template <int N, int STEP>
void walshHadamard(int32_t* v)
{
  // Each pass replaces pairs lying `half` apart by their sum and difference, then doubles the
  // distance, so N must be a power of two. For N = 4, the values 1, 2, 3, 4 become 3, -1, 7, -1
  // and then 10, -2, -4, 0.
  for (int half = 1; half < N; half <<= 1)
  {
    for (int start = 0; start < N; start += 2 * half)
    {
      for (int i = start; i < start + half; i++)
      {
        const int32_t a = v[i * STEP];
        const int32_t b = v[(i + half) * STEP];
        v[i * STEP] = a + b;
        v[(i + half) * STEP] = a - b;
      }
    }
  }
}

// Transforms the rows first and then the columns, whose values lie W apart in the row-major block.
// A coefficient grows to at most W x H times the largest difference: 128 x 65535 = 8388480 for the
// 16x8 tile, well inside 32 bits.
template <int W, int H>
uint32_t hadamardAbsSumFixed(int32_t* diff)
{
  for (int y = 0; y < H; y++)
  {
    walshHadamard<W, 1>(diff + y * W);
  }
  for (int x = 0; x < W; x++)
  {
    walshHadamard<H, W>(diff + x);
  }
  uint32_t sum = 0;
  for (int i = 0; i < W * H; i++)
  {
    sum += uint32_t(std::abs(diff[i]));
  }
  return sum;
}

// TILE selects only the final scaling, so it must name the same shape as W and H. A 4x4 block
// whose differences are all 1 has the single coefficient 16 and yields (16 + 1) >> 1 = 8.
template <HadamardTile TILE, int W, int H>
uint32_t hadamardPlain(const Pel* org, int orgStride, const Pel* cand, int candStride)
{
  int32_t diff[W * H];
  for (int y = 0; y < H; y++)
  {
    for (int x = 0; x < W; x++)
    {
      diff[y * W + x] = org[x] - cand[x];
    }
    org += orgStride;
    cand += candStride;
  }
  return hadamardTileValue(TILE, hadamardAbsSumFixed<W, H>(diff));
}
}  // namespace

// The template above is local to this translation unit; this wrapper gives its 12-wide form a name
// that other kernel tables can link to.
uint32_t sadBlock12Plain(const Pel* org, int orgStride, const Pel* cand, int candStride, int rows)
{
  return sadBlockPlain<12>(org, orgStride, cand, candStride, rows);
}

uint32_t hadamard2x2Plain(const Pel* org, int orgStride, const Pel* cand, int candStride)
{
  return hadamardPlain<HADAMARD_2x2, 2, 2>(org, orgStride, cand, candStride);
}

uint32_t hadamardAbsSum(int32_t* diff, int width, int height)
{
  // Heights stay below 32, so width x 32 + height is a distinct key per shape: 16x8 gives 520 and
  // 8x16 gives 272. Any other shape asserts, or returns 0 where asserts are compiled out.
  switch (width * 32 + height)
  {
  case 2 * 32 + 2: return hadamardAbsSumFixed<2, 2>(diff);
  case 4 * 32 + 4: return hadamardAbsSumFixed<4, 4>(diff);
  case 8 * 32 + 8: return hadamardAbsSumFixed<8, 8>(diff);
  case 16 * 32 + 8: return hadamardAbsSumFixed<16, 8>(diff);
  case 8 * 32 + 16: return hadamardAbsSumFixed<8, 16>(diff);
  case 8 * 32 + 4: return hadamardAbsSumFixed<8, 4>(diff);
  case 4 * 32 + 8: return hadamardAbsSumFixed<4, 8>(diff);
  default: assert(0 && "Hadamard tile of an unknown shape"); return 0;
  }
}

int sumBlockSamples(const Pel* block, int stride, int width, int rows)
{
  int sum = 0;
  for (int y = 0; y < rows; y++)
  {
    for (int x = 0; x < width; x++)
    {
      sum += block[x];
    }
    block += stride;
  }
  return sum;
}

uint32_t sadBlockWithOffset(const Pel* org, int orgStride, const Pel* cand, int candStride, int width, int rows,
                            int offset)
{
  uint32_t sum = 0;
  for (int y = 0; y < rows; y++)
  {
    for (int x = 0; x < width; x++)
    {
      // The offset is subtracted from org - cand, so it is the original's mean minus the
      // candidate's. Originals 10, 12 against candidates 7, 9 with offset 3 sum to 0.
      sum += uint32_t(std::abs(org[x] - cand[x] - offset));
    }
    org += orgStride;
    cand += candStride;
  }
  return sum;
}

// Initialised by position: the entries must follow the member order of RdCostKernels and, inside
// the arrays, SadWidthClass and HadamardTile. Both Hadamard lists are the same because the plain
// forms need no separate 8-bit variant.
const RdCostKernels g_rdCostKernelsPlain = {
  { sadBlockPlain<4>, sadBlockPlain<8>, sadBlock12Plain, sadBlockPlain<16>, sadBlockPlain<24>, sadBlockPlain<32>,
    sadBlockPlain<48>, sadBlockPlain<64> },
  sadLine8NPlain,
  sadAnyWidthPlain,
  ssePlain,
  { hadamard2x2Plain, hadamardPlain<HADAMARD_4x4, 4, 4>, hadamardPlain<HADAMARD_8x8, 8, 8>,
    hadamardPlain<HADAMARD_16x8, 16, 8>, hadamardPlain<HADAMARD_8x16, 8, 16>, hadamardPlain<HADAMARD_8x4, 8, 4>,
    hadamardPlain<HADAMARD_4x8, 4, 8> },
  { hadamard2x2Plain, hadamardPlain<HADAMARD_4x4, 4, 4>, hadamardPlain<HADAMARD_8x8, 8, 8>,
    hadamardPlain<HADAMARD_16x8, 16, 8>, hadamardPlain<HADAMARD_8x16, 8, 16>, hadamardPlain<HADAMARD_8x4, 8, 4>,
    hadamardPlain<HADAMARD_4x8, 4, 8> },
  sadBlockWithOffset,
  sumBlockSamples,
};

const RdCostKernels& getRdCostKernels(KernelIsa isa)
{
  return selectKernelTable<RdCostKernels, overlayRdCostKernelsAvx2>(isa, g_rdCostKernelsPlain, g_rdCostKernelsSse41);
}

namespace
{
// Starts from the plain table and replaces a slot only where the largest difference at this bit
// depth lies in the vector form's exact range. At 12 bits, for example, the fixed-width SADs and
// Hadamard tiles stay plain while the any-width SAD and the SSE are vector forms.
RdCostKernels composeKernels(int bitDepth)
{
  const RdCostKernels& vec = getRdCostKernels(KERNEL_ISA_ACTIVE);
  const RdCostKernels& plain = g_rdCostKernelsPlain;
  RdCostKernels k = plain;
  if (bitDepth <= 10)
  {
    for (int c = 0; c < NUM_SAD_WIDTH_CLASSES; c++)
    {
      k.sad[c] = vec.sad[c];
    }
    k.sadLine8N = vec.sadLine8N;
  }
  k.sadAnyWidth = bitDepth <= 14 ? vec.sadAnyWidth : plain.sadAnyWidth;
  k.sse = bitDepth <= 15 ? vec.sse : plain.sse;
  k.sadWithOffset = vec.sadWithOffset;
  k.sumSamples = vec.sumSamples;
  for (int t = 0; t < NUM_HADAMARD_TILES; t++)
  {
    // Other depths, 9 included, keep the plain tiles copied at the start.
    if (bitDepth == 8 || bitDepth == 10)
    {
      k.hadamard[t] = bitDepth == 8 ? vec.hadamard8Bit[t] : vec.hadamard[t];
    }
    k.hadamard8Bit[t] = k.hadamard[t];
  }
  return k;
}

// Built at the first use, after the process has chosen its kernel set.
const std::array<RdCostKernels, MAX_RDCOST_KERNEL_BIT_DEPTH + 1>& kernelsByBitDepth()
{
  // A function-local static is initialised once even when several threads arrive together;
  // afterwards the tables are only read.
  static const std::array<RdCostKernels, MAX_RDCOST_KERNEL_BIT_DEPTH + 1> tables = [] {
    std::array<RdCostKernels, MAX_RDCOST_KERNEL_BIT_DEPTH + 1> composed;
    for (int b = 0; b <= MAX_RDCOST_KERNEL_BIT_DEPTH; b++)
    {
      composed[b] = composeKernels(b);
    }
    return composed;
  }();
  return tables;
}
}  // namespace

namespace
{
// Not atomic, so switch it only while no other thread is looking up kernels.
bool s_forcePlainKernels = false;
}

const RdCostKernels& rdCostKernelsForBitDepth(int bitDepth)
{
  // The bit depth indexes the array directly, so nothing but this assert stops a value outside
  // 0..16.
  assert(bitDepth >= 0 && bitDepth <= MAX_RDCOST_KERNEL_BIT_DEPTH);
  return s_forcePlainKernels ? g_rdCostKernelsPlain : kernelsByBitDepth()[bitDepth];
}

// Affects later lookups only; a table reference obtained earlier keeps pointing at the table it
// was given.
void forcePlainRdCostKernels(bool plain)
{
  s_forcePlainKernels = plain;
}
