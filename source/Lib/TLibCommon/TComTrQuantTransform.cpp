// TComTrQuant: separable two-dimensional transforms and transform skip.
//
// Pass shifts, with M the matrix shift of the kernel of a direction (6 compact, 8 store):
//   forward  first (horizontal) log2(W) + B + M_W - D, second (vertical) log2(H) + M_H;
//   inverse  first (vertical)   M_H + 1,              second (horizontal) M_W + D - 1 - B.

#include "TComTrQuant.h"

#include "TComRom.h"
#include "TComTrQuantSetup.h"

namespace
{
// Floor of log2 by recursion: 8 gives 3 and 128 gives 7, while 1 and anything below it give 0.
int log2Of(int side) { return side <= 1 ? 0 : 1 + log2Of(side >> 1); }

// Has to agree with the kernel choice in forwardDefaultPass and inverseDefaultPass: sides 4 to 32
// run the compact kernels, sides 2, 64 and 128 the stored matrices. Moving a side from one family
// to the other in only one place would scale its output wrongly by a factor of 4, the difference
// between shifts 6 and 8.
int matrixShiftDefault(int side) { return (side >= 4 && side <= 32) ? COMPACT_MATRIX_SHIFT : STORE_MATRIX_SHIFT; }

// Zero-out: only the lowest 32 frequencies of a longer side are kept.
int zeroOutCount(int side) { return side > 32 ? side - 32 : 0; }

// The exit still ends the process when NDEBUG removes the assert, so a pass never returns with dst
// unwritten.
[[noreturn]] void unsupportedSide()
{
  assert(0);
  std::exit(1);
}

// One forward pass of the default path over `lines` lines of `side` values.
void forwardDefaultPass(const TCoeff* src, TCoeff* dst, int side, int shift, int lines, int skippedLines,
                        bool useDst7)
{
  switch (side)
  {
  case 2: forwardDct2Kernel<2>(src, dst, shift, lines, skippedLines, 0); break;
  case 4:
    if (useDst7)
    {
      // This kernel takes no line counts, so it is only usable when the block is 4x4; both 2D
      // transforms set useDst7 under exactly that condition.
      forwardDst7Compact4(src, dst, shift);
    }
    else
    {
      forwardDct2Compact<4>(src, dst, shift, lines, skippedLines);
    }
    break;
  case 8: forwardDct2Compact<8>(src, dst, shift, lines, skippedLines); break;
  case 16: forwardDct2Compact<16>(src, dst, shift, lines, skippedLines); break;
  case 32: forwardDct2Compact<32>(src, dst, shift, lines, skippedLines); break;
  // From here on the kernel is also told how many of the highest output frequencies to drop: 32 of
  // 64 here, 96 of 128 for the next case.
  case 64: forwardDct2Kernel<64>(src, dst, shift, lines, skippedLines, zeroOutCount(side)); break;
  case 128: forwardDct2Kernel<128>(src, dst, shift, lines, skippedLines, zeroOutCount(side)); break;
  default: unsupportedSide();
  }
}

// One inverse pass of the default path; the DCT-II kernels leave the last zeroInputs
// coefficients of each line (known to be zero) out of their sums.
void inverseDefaultPass(const TCoeff* src, TCoeff* dst, int side, int shift, int lines, int skippedLines,
                        int zeroInputs, bool useDst7, TCoeff clipMin, TCoeff clipMax)
{
  // skippedLines leaves out whole lines at the end of the pass, zeroInputs the tail of every line
  // that is processed. The DST-VII kernel gets neither and works on the full 4x4 block.
  switch (side)
  {
  case 2: inverseDct2Kernel<2>(src, dst, shift, lines, skippedLines, zeroInputs, clipMin, clipMax); break;
  case 4:
    if (useDst7)
    {
      inverseDst7Compact4(src, dst, shift, clipMin, clipMax);
    }
    else
    {
      inverseDct2Compact<4>(src, dst, shift, lines, skippedLines, zeroInputs, clipMin, clipMax);
    }
    break;
  case 8: inverseDct2Compact<8>(src, dst, shift, lines, skippedLines, zeroInputs, clipMin, clipMax); break;
  case 16: inverseDct2Compact<16>(src, dst, shift, lines, skippedLines, zeroInputs, clipMin, clipMax); break;
  case 32: inverseDct2Compact<32>(src, dst, shift, lines, skippedLines, zeroInputs, clipMin, clipMax); break;
  case 64: inverseDct2Kernel<64>(src, dst, shift, lines, skippedLines, zeroInputs, clipMin, clipMax); break;
  case 128: inverseDct2Kernel<128>(src, dst, shift, lines, skippedLines, zeroInputs, clipMin, clipMax); break;
  default: unsupportedSide();
  }
}

// Types of the multiple-transform path: bit 0 of the index chooses the horizontal type,
// bit 1 the vertical one (clear DST-VII, set DCT-II); index 7 is DCT-II both ways.
int emtHorizontalType(int trIdx) { return (trIdx & 1) ? TRANSFORM_DCT2 : TRANSFORM_DST7; }
// Index 1 gives DCT-II horizontally and DST-VII vertically, index 2 the reverse. Index 7 has both
// bits set and so needs no case of its own.
int emtVerticalType(int trIdx) { return (trIdx & 2) ? TRANSFORM_DCT2 : TRANSFORM_DST7; }
}  // namespace

// Runs the rows first, then the columns. Each pass treats its input as consecutive lines, so tmp
// holds the first pass's result transposed, one line per horizontal frequency. A KLT block leaves
// early and uses none of the shifts computed here.
void TComTrQuant::forwardTransform2D(int bitDepth, const TCoeff* block, TCoeff* coeff, int width, int height,
                                     bool dst7Allowed, int maxLog2TrDynamicRange, bool kltBlock)
{
  if (kltBlock)
  {
    assert(width == height);
    forwardKlt(bitDepth, block, coeff, width);
    return;
  }
  // For an 8x8 block with B = 8 and D = 15 this is 3 + 8 + 6 - 15 = 2, and the second shift is 3 +
  // 6 = 9. A large D with a small block and bit depth can push the first shift below 0, which the
  // assert catches.
  const int shift1st = log2Of(width) + bitDepth + matrixShiftDefault(width) - maxLog2TrDynamicRange;
  const int shift2nd = log2Of(height) + matrixShiftDefault(height);
  assert(shift1st >= 0 && "shift_1st >= 0");
  assert(shift2nd >= 0 && "shift_2nd >= 0");
  const bool useDst7 = dst7Allowed && width == 4 && height == 4;
  TCoeff tmp[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE];
  forwardDefaultPass(block, tmp, width, shift1st, height, 0, useDst7);
  // The horizontal frequencies dropped by the first pass are whole lines here, so they are
  // skipped: 32 of the 64 lines for a width of 64.
  forwardDefaultPass(tmp, coeff, height, shift2nd, width, zeroOutCount(width), useDst7);
}

// Undoes the passes in the opposite order, columns first. zeroCols and zeroRows count the columns
// at the right and the rows at the bottom that hold only zeros. Passing too large a count silently
// loses coefficients; passing 0 only costs time.
void TComTrQuant::inverseTransform2D(int bitDepth, const TCoeff* coeff, TCoeff* block, int width, int height,
                                     int zeroCols, int zeroRows, bool dst7Allowed, int maxLog2TrDynamicRange,
                                     bool kltBlock)
{
  if (kltBlock)
  {
    assert(width == height && "iWidth == iHeight");
    inverseKlt(bitDepth, coeff, block, height);
    return;
  }
  // For an 8x8 block with B = 8 and D = 15 the shifts are 6 + 1 = 7 and 6 + 15 - 1 - 8 = 12.
  const int shift1st = matrixShiftDefault(height) + 1;
  const int shift2nd = matrixShiftDefault(width) + maxLog2TrDynamicRange - 1 - bitDepth;
  assert(shift2nd >= 0 && "shift_2nd >= 0");
  const bool useDst7 = dst7Allowed && width == 4 && height == 4;
  const TCoeff coeffMin = -(TCoeff(1) << maxLog2TrDynamicRange);
  const TCoeff coeffMax = (TCoeff(1) << maxLog2TrDynamicRange) - 1;
  TCoeff tmp[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE];
  // zeroCols are skipped lines in this vertical pass and become zero inputs of every row in the
  // horizontal pass below, so the two arguments change places.
  inverseDefaultPass(coeff, tmp, height, shift1st, width, zeroCols, zeroRows, useDst7, coeffMin, coeffMax);
  // The last pass yields residual samples and clips them to 16 bits whatever D is, while the
  // intermediate values above keep the range of D.
  inverseDefaultPass(tmp, block, width, shift2nd, height, 0, zeroCols, useDst7, -32768, 32767);
}

// Both directions use the stored matrices at every side, so the matrix shift is 8 even for sides 4
// to 32, unlike in the default path. The kernel tables are indexed by log2 of the side minus 1, so
// side 2 is entry 0 and a side of 1 is not allowed.
void TComTrQuant::forwardEmtTransform2D(int bitDepth, const TCoeff* block, TCoeff* coeff, int width, int height,
                                        int maxLog2TrDynamicRange, int trIdx)
{
  const int shift1st = log2Of(width) + bitDepth + STORE_MATRIX_SHIFT - maxLog2TrDynamicRange;
  const int shift2nd = log2Of(height) + STORE_MATRIX_SHIFT;
  const int skipWidth = zeroOutCount(width);
  TCoeff tmp[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE];
  g_forwardTransformKernels[emtHorizontalType(trIdx)][log2Of(width) - 1](block, tmp, shift1st, height, 0, skipWidth);
  g_forwardTransformKernels[emtVerticalType(trIdx)][log2Of(height) - 1](tmp, coeff, shift2nd, width, skipWidth,
                                                                         zeroOutCount(height));
}

void TComTrQuant::inverseEmtTransform2D(int bitDepth, const TCoeff* coeff, TCoeff* block, int width, int height,
                                        int zeroCols, int zeroRows, int maxLog2TrDynamicRange, int trIdx)
{
  // A margin of 0 means the caller knows of none. The forward transform keeps only 32 frequencies,
  // so a width of 64 gets a margin of 32 and a width of 128 one of 96; a margin other than 0 is
  // used as given.
  if (width > 32 && zeroCols == 0)
  {
    zeroCols = width - 32;
  }
  if (height > 32 && zeroRows == 0)
  {
    zeroRows = height - 32;
  }
  const int shift1st = STORE_MATRIX_SHIFT + 1;
  const int shift2nd = STORE_MATRIX_SHIFT + maxLog2TrDynamicRange - 1 - bitDepth;
  const TCoeff coeffMin = -(TCoeff(1) << maxLog2TrDynamicRange);
  const TCoeff coeffMax = (TCoeff(1) << maxLog2TrDynamicRange) - 1;
  TCoeff tmp[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE];
  // The vertical type goes first here, mirroring the forward order, and the kernel index follows
  // the height.
  g_inverseTransformKernels[emtVerticalType(trIdx)][log2Of(height) - 1](coeff, tmp, shift1st, width, zeroCols,
                                                                         zeroRows, coeffMin, coeffMax);
  g_inverseTransformKernels[emtHorizontalType(trIdx)][log2Of(width) - 1](tmp, block, shift2nd, height, 0, zeroCols,
                                                                          coeffMin, coeffMax);
}

// Transform skip scales the residual to the coefficient precision: by 2^s with the
// transform shift s (raised to at least 0 under extended precision), and for an odd-area
// TU by a further 181/256 (about 1/sqrt(2)).
void TComTrQuant::forwardTransformSkip(const TrQuantTuParams& tu, const Pel* residual, int residualStride,
                                       TCoeff* coeff)
{
  const int shift = trquant::quantTransformShift(tu);
  const int width = tu.width;
  const int height = tu.height;
  const bool rotate = tu.isRotated();
  const bool oddArea = tu.isOddArea();
  // An even-area TU must have an even sum of side logarithms, since its shift is applied without
  // the 181/256 correction.
  assert(oddArea || (g_aucConvertToBit[tu.width] + g_aucConvertToBit[tu.height] + (MIN_CU_LOG2 << 1)) % 2 == 0);
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const TCoeff r = residual[y * residualStride + x];
      TCoeff c;
      if (oddArea)
      {
        // The 8 bits of the division by 256 are folded into the shift, so rounding happens once.
        // With shift = 5 and r = 10, s is -3 and c = (1810 + 4) >> 3 = 226, close to 320 /
        // sqrt(2).
        const int s = shift - 8;
        c = s < 0 ? (181 * r + (1 << (-s - 1))) >> -s : (181 * r) * (1 << s);
      }
      else if (shift >= 0)
      {
        c = r * (1 << shift);
      }
      else
      {
        // Adds half a unit before shifting down: with shift = -2, r = 5 gives 7 >> 2 = 1 and r = 6
        // gives 8 >> 2 = 2.
        c = (r + (1 << (-shift - 1))) >> -shift;
      }
      const int k = y * width + x;
      // Rotation turns the block by 180 degrees: in a 4x4 TU sample 0 lands at coefficient 15.
      // inverseTransformSkip reads through the same index, which restores the order.
      coeff[rotate ? width * height - 1 - k : k] = c;
    }
  }
}

void TComTrQuant::inverseTransformSkip(const TrQuantTuParams& tu, const TCoeff* coeff, Pel* residual,
                                       int residualStride)
{
  const int width = tu.width;
  const int height = tu.height;
  const bool rotate = tu.isRotated();
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const int k = y * width + x;
      residual[y * residualStride + x] = trquant::inverseTransformSkipValue(tu, coeff[rotate ? width * height - 1 - k : k]);
    }
  }
}
