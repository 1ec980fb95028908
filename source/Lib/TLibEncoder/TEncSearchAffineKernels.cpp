// Plain forms of the affine gradient search kernels; the reference of the vector forms.

#include "TEncSearchAffineKernels.h"

#include <cassert>

// Needs at least one inner row and column, so width and height must be 3 or more; otherwise the
// copies would read unset samples.
void affineGradientBorders(int32_t* gradient, int gradientStride, int width, int height)
{
  for (int y = 1; y < height - 1; y++)
  {
    int32_t* row = gradient + y * gradientStride;
    row[0] = row[1];
    row[width - 1] = row[width - 2];
  }
  // Runs after the column copies because it takes whole rows, corners included: sample (0, 0) ends
  // up with the gradient of (1, 1).
  std::copy(gradient + gradientStride, gradient + gradientStride + width, gradient);
  std::copy(gradient + (height - 2) * gradientStride, gradient + (height - 2) * gradientStride + width,
            gradient + (height - 1) * gradientStride);
}

// The weights 1, 2, 1 over a distance of two samples give 8 times the slope: a ramp rising by 1
// per sample yields 2 + 4 + 2 = 8. The normal equations scale the error by 8 to match.
void affineSobelHorizontalPlain(const Pel* pred, int predStride, int32_t* gradient, int gradientStride, int width,
                                int height)
{
  for (int y = 1; y < height - 1; y++)
  {
    const Pel* above = pred + (y - 1) * predStride;
    const Pel* row = pred + y * predStride;
    const Pel* below = pred + (y + 1) * predStride;
    int32_t* out = gradient + y * gradientStride;
    for (int x = 1; x < width - 1; x++)
    {
      out[x] = (above[x + 1] - above[x - 1]) + 2 * (row[x + 1] - row[x - 1]) + (below[x + 1] - below[x - 1]);
    }
  }
  affineGradientBorders(gradient, gradientStride, width, height);
}

// Below minus above, so values growing downward give a positive gradient, at the same scale of 8
// as the horizontal one.
void affineSobelVerticalPlain(const Pel* pred, int predStride, int32_t* gradient, int gradientStride, int width,
                              int height)
{
  for (int y = 1; y < height - 1; y++)
  {
    const Pel* above = pred + (y - 1) * predStride;
    const Pel* below = pred + (y + 1) * predStride;
    int32_t* out = gradient + y * gradientStride;
    for (int x = 1; x < width - 1; x++)
    {
      out[x] = (below[x - 1] - above[x - 1]) + 2 * (below[x] - above[x]) + (below[x + 1] - above[x + 1]);
    }
  }
  affineGradientBorders(gradient, gradientStride, width, height);
}

void affineSobelPairPlain(const Pel* pred, int predStride, int32_t* gradientX, int32_t* gradientY, int gradientStride,
                    int width, int height)
{
  affineSobelHorizontalPlain(pred, predStride, gradientX, gradientStride, width, height);
  affineSobelVerticalPlain(pred, predStride, gradientY, gradientStride, width, height);
}

namespace
{
// Accumulates into rows 1..N and leaves row 0 alone; the caller clears the matrix first. N also
// fixes the column of the right-hand side.
template <int N>
void equationsPlain(const Pel* error, const int32_t* gradientX, const int32_t* gradientY, int stride,
                    int64_t matrix[AFFINE_EQUATION_SIDE][AFFINE_EQUATION_SIDE], int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const int idx = y * stride + x;
      const int64_t gx = gradientX[idx];
      const int64_t gy = gradientY[idx];
      int64_t c[6];
      if (N == 4)
      {
        // Each coefficient is the factor of one parameter in gx * dx + gy * dy, the modelled
        // change of the sample. Parameters 1 and 3 act on both components, hence the mixed terms.
        // The order must match the way the search turns p[] into deltas.
        c[0] = gx;
        c[1] = x * gx + y * gy;
        c[2] = gy;
        c[3] = y * gx - x * gy;
      }
      else
      {
        // Here each parameter drives one component only: 0, 1 and 4 the horizontal, 2, 3 and 5 the
        // vertical.
        c[0] = gx;
        c[1] = x * gx;
        c[2] = gy;
        c[3] = x * gy;
        c[4] = y * gx;
        c[5] = y * gy;
      }
      // Brings the error to the gradient scale, so the solution comes out in samples. At x = y = 0
      // with gx = 8, gy = 0 and an error of 3, row 1 gains 64 in column 0 and 8 * 24 = 192 on the
      // right, a ratio of 3 samples.
      const int64_t r = int64_t(error[idx]) * 8;
      for (int i = 0; i < N; i++)
      {
        for (int j = 0; j < N; j++)
        {
          matrix[i + 1][j] += c[i] * c[j];
        }
        matrix[i + 1][N] += c[i] * r;
      }
    }
  }
}
}  // namespace

void affineEquations4Plain(const Pel* error, const int32_t* gradientX, const int32_t* gradientY, int stride,
                           int64_t matrix[AFFINE_EQUATION_SIDE][AFFINE_EQUATION_SIDE], int width, int height)
{
  equationsPlain<4>(error, gradientX, gradientY, stride, matrix, width, height);
}

void affineEquations6Plain(const Pel* error, const int32_t* gradientX, const int32_t* gradientY, int stride,
                           int64_t matrix[AFFINE_EQUATION_SIDE][AFFINE_EQUATION_SIDE], int width, int height)
{
  equationsPlain<6>(error, gradientX, gradientY, stride, matrix, width, height);
}

// Initialized by position. Both equation kernels have the same type, so swapping them would still
// compile.
const AffineSearchKernels g_affineSearchKernelsPlain = { affineSobelPairPlain, affineEquations4Plain,
                                                         affineEquations6Plain };

// Also the template argument of activeAffineSearchKernels, so a change of its signature affects
// that lookup too.
const AffineSearchKernels& getAffineSearchKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_affineSearchKernelsPlain, g_affineSearchKernelsSse41);
}
