#pragma once
// The even-odd recursion of the DCT-II kernels, shared by the plain form (one line, value
// type TCoeff) and the vector form (four lines per vector). The value type V needs + and
// -; the matrix M gives M.mul(index, v) = entry index of the row-major matrix times v.
//
// T is an N x N matrix (row length N) whose rows are symmetric, T[k][N-1-n] =
// (-1)^k T[k][n], at every level of halving; then the recursion equals the full matrix
// product bit for bit. Only the rows below kEnd are computed (zeroed outputs, zero inputs).

#include "TComRom.h"
#include "TComTransformKernels.h"

namespace transform
{
inline TCoeff roundingOffset(int shift) { return shift > 0 ? TCoeff(1) << (shift - 1) : 0; }
inline TCoeff clipCoeff(TCoeff v, TCoeff lo, TCoeff hi) { return v < lo ? lo : (v > hi ? hi : v); }
// A row-major int16 matrix for one line at a time.
struct MatrixRef
{
  const int16_t* T;
  TCoeff mul(int index, TCoeff v) const { return T[index] * v; }
};

// On entry x holds n inputs; y[step * k] receives sum_i T[step * k][i] x[i] for the rows
// step * k < kEnd.
template <int n, int step, int N, typename V, typename M>
inline void forwardEvenOdd(const V* x, V* y, const M& T, int kEnd)
{
  if constexpr (n == 1)
  {
    y[0] = T.mul(0, x[0]);
  }
  else
  {
    V even[n / 2];
    V odd[n / 2];
    for (int i = 0; i < n / 2; i++)
    {
      even[i] = x[i] + x[n - 1 - i];
      odd[i] = x[i] - x[n - 1 - i];
    }
    for (int k = 1; k < n && step * k < kEnd; k += 2)
    {
      const int row = step * k * N;
      V sum = T.mul(row, odd[0]);
      for (int i = 1; i < n / 2; i++)
      {
        sum = sum + T.mul(row + i, odd[i]);
      }
      y[step * k] = sum;
    }
    forwardEvenOdd<n / 2, 2 * step, N>(even, y, T, kEnd);
  }
}

// x[i] = sum_k T[step * k][i] y[step * k] for i < n, over the rows step * k < kEnd (the
// others are zero).
template <int n, int step, int N, typename V, typename M>
inline void inverseEvenOdd(const V* y, V* x, const M& T, int kEnd)
{
  if constexpr (n == 1)
  {
    x[0] = T.mul(0, y[0]);
  }
  else
  {
    V odd[n / 2] = {};
    for (int k = 1; k < n && step * k < kEnd; k += 2)
    {
      const int row = step * k * N;
      const V c = y[step * k];
      for (int i = 0; i < n / 2; i++)
      {
        odd[i] = odd[i] + T.mul(row + i, c);
      }
    }
    V even[n / 2];
    inverseEvenOdd<n / 2, 2 * step, N>(y, even, T, kEnd);
    for (int i = 0; i < n / 2; i++)
    {
      x[i] = even[i] + odd[i];
      x[n - 1 - i] = even[i] - odd[i];
    }
  }
}

// One line of a forward kernel: the N samples at x into out[k * lines], k < N (zero from
// kEnd on).
template <int N>
inline void forwardDct2Line(const int16_t* T, const TCoeff* x, TCoeff* out, int lines, int shift, int kEnd)
{
  TCoeff y[N];
  forwardEvenOdd<N, 1, N>(x, y, MatrixRef{ T }, kEnd);
  const TCoeff add = roundingOffset(shift);
  for (int k = 0; k < kEnd; k++)
  {
    out[k * lines] = (y[k] + add) >> shift;
  }
  for (int k = kEnd; k < N; k++)
  {
    out[k * lines] = 0;
  }
}

// One line of an inverse kernel: the coefficients in[k * lines], k < kEnd, into the N
// clipped samples at out.
template <int N>
inline void inverseDct2Line(const int16_t* T, const TCoeff* in, int lines, TCoeff* out, int shift, int kEnd,
                            TCoeff clipMin, TCoeff clipMax)
{
  TCoeff y[N];
  y[0] = 0;  // read by the recursion even when every coefficient is declared zero
  for (int k = 0; k < kEnd; k++)
  {
    y[k] = in[k * lines];
  }
  TCoeff x[N];
  inverseEvenOdd<N, 1, N>(y, x, MatrixRef{ T }, kEnd);
  const TCoeff add = roundingOffset(shift);
  for (int n = 0; n < N; n++)
  {
    out[n] = clipCoeff((x[n] + add) >> shift, clipMin, clipMax);
  }
}

// One line of the inverse DST-VII matrix product.
template <int N>
inline void inverseDst7Line(const int16_t* T, const TCoeff* in, int lines, TCoeff* out, int shift, int kEnd,
                            TCoeff clipMin, TCoeff clipMax)
{
  TCoeff x[N] = {};
  for (int k = 0; k < kEnd; k++)
  {
    const TCoeff c = in[k * lines];
    const int16_t* row = T + k * N;
    for (int n = 0; n < N; n++)
    {
      x[n] += row[n] * c;
    }
  }
  const TCoeff add = roundingOffset(shift);
  for (int n = 0; n < N; n++)
  {
    out[n] = clipCoeff((x[n] + add) >> shift, clipMin, clipMax);
  }
}

// The matrix of a DCT-II kernel: compact (N = 4..32) or basis store.
template <int N, bool compact> inline const int16_t* dct2Matrix()
{
  return compact ? getCompactDct2Matrix(N) : getTransformMatrix(TRANSFORM_DCT2, N);
}
}  // namespace transform
