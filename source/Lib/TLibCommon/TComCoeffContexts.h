#pragma once
// TComTrQuant: template-based contexts of the coefficient syntax and the Rice parameter
// of the level remainders. The writer, the parser and RDOQ call these same functions, so
// the rate estimates, the bitstream and its parsing agree. They run for every coefficient
// those three visit, so they are inline here rather than calls into one source file.
// Included by TComTrQuant.h after the class.

#include <algorithm>
#include <cstdlib>

namespace coeffctx
{
// What the template of one coefficient holds: the number of neighbours with a non-zero
// level, with a level above 1 and above 2, and the sum of their magnitudes.
struct TemplateCounts
{
  int numSignificant = 0;
  int numGreater1 = 0;
  int numGreater2 = 0;
  int sumAbs = 0;
  int diagonal = 0;  // x + y of the coefficient

  void add(TCoeff level)
  {
    const int a = std::abs(level);
    numSignificant += a != 0 ? 1 : 0;
    numGreater1 += a > 1 ? 1 : 0;
    numGreater2 += a > 2 ? 1 : 0;
    sumAbs += a;
  }
};

// A level's share of a template, packed so that the shares of the five neighbours add
// without carries into one word that holds every count: bits 0-3 significant, 4-7 above 1,
// 8-11 above 2, from bit 12 the magnitude capped at TEMPLATE_MAGNITUDE_CAP. The cap keeps
// the Rice parameter: a template with a capped magnitude has v >= cap - 1 >= 2048 either
// way, which gives the largest parameter, 9.
static const int TEMPLATE_MAGNITUDE_CAP = 4095;

inline uint32_t packedTemplateShare(TCoeff level)
{
  const uint32_t a = uint32_t(std::abs(level));
  return (a != 0 ? 1u : 0u) | (a > 1 ? 1u << 4 : 0u) | (a > 2 ? 1u << 8 : 0u) |
         (std::min(a, uint32_t(TEMPLATE_MAGNITUDE_CAP)) << 12);
}

// The counts of a sum of five packed shares.
inline TemplateCounts unpackTemplate(uint32_t sum, int diagonal)
{
  TemplateCounts t;
  t.numSignificant = int(sum & 15);
  t.numGreater1 = int((sum >> 4) & 15);
  t.numGreater2 = int((sum >> 8) & 15);
  t.sumAbs = int(sum >> 12);
  t.diagonal = diagonal;
  return t;
}

// Width and height are powers of two.
__attribute__((always_inline)) inline TemplateCounts readTemplate(const TCoeff* levels, int pos, int width, int height)
{
  const int log2Width = __builtin_ctz(unsigned(width));
  const int y = pos >> log2Width;
  const int x = pos - (y << log2Width);
  TemplateCounts t;
  t.diagonal = x + y;
  if (x < width - 1)
  {
    t.add(levels[pos + 1]);
    if (x < width - 2)
    {
      t.add(levels[pos + 2]);
    }
    if (y < height - 1)
    {
      t.add(levels[pos + width + 1]);
    }
  }
  if (y < height - 1)
  {
    t.add(levels[pos + width]);
    if (y < height - 2)
    {
      t.add(levels[pos + 2 * width]);
    }
  }
  return t;
}

inline int significanceContext(const TemplateCounts& t, bool chroma)
{
  const int diagonalClass = (t.diagonal < 2 ? 1 : 0) + (!chroma && t.diagonal < 5 ? 1 : 0);
  return std::min(t.numSignificant, 5) + 6 * diagonalClass;
}

// base 1..5 from the count of neighbours above the flag's threshold; luma adds 10 on the
// first three diagonals and 5 up to diagonal 9.
inline int greaterContext(int count, int diagonal, bool chroma)
{
  const int base = std::min(count + 1, 5);
  if (chroma)
  {
    return base;
  }
  return base + (diagonal < 3 ? 10 : (diagonal < 10 ? 5 : 0));
}

// The number of k = 0, 1, ... with v >= 8 * 2^k, at most 9, for v = sum - count + 4.
inline int riceParameter(const TemplateCounts& t)
{
  const int v = t.sumAbs - t.numSignificant + 4;
  if (v < 8)
  {
    return 0;
  }
  const int floorLog2 = 31 - __builtin_clz(unsigned(v));
  return std::min(9, floorLog2 - 2);
}

// All four results of one template: returns the significance context.
__attribute__((always_inline)) inline int rdoqContexts(const TemplateCounts& t, bool chroma, int& greater1Ctx,
                                                       int& greater2Ctx, int& riceParam)
{
  greater1Ctx = greaterContext(t.numGreater1, t.diagonal, chroma);
  greater2Ctx = greaterContext(t.numGreater2, t.diagonal, chroma);
  riceParam = riceParameter(t);
  return significanceContext(t, chroma);
}
}  // namespace coeffctx

inline int TComTrQuant::getSignificanceContext(const TCoeff* levels, int pos, int width, int height, bool chroma)
{
  return coeffctx::significanceContext(coeffctx::readTemplate(levels, pos, width, height), chroma);
}

inline int TComTrQuant::getGreater1Context(const TCoeff* levels, int pos, int width, int height, bool chroma)
{
  const coeffctx::TemplateCounts t = coeffctx::readTemplate(levels, pos, width, height);
  return coeffctx::greaterContext(t.numGreater1, t.diagonal, chroma);
}

inline int TComTrQuant::getGreater2Context(const TCoeff* levels, int pos, int width, int height, bool chroma)
{
  const coeffctx::TemplateCounts t = coeffctx::readTemplate(levels, pos, width, height);
  return coeffctx::greaterContext(t.numGreater2, t.diagonal, chroma);
}

inline int TComTrQuant::getRiceParameterFromTemplate(const TCoeff* levels, int pos, int width, int height)
{
  return coeffctx::riceParameter(coeffctx::readTemplate(levels, pos, width, height));
}

__attribute__((always_inline)) inline int TComTrQuant::getRdoqContexts(const TCoeff* levels, int pos, int width,
                                                                       int height, bool chroma, int& greater1Ctx,
                                                                       int& greater2Ctx, int& riceParam)
{
  return coeffctx::rdoqContexts(coeffctx::readTemplate(levels, pos, width, height), chroma, greater1Ctx, greater2Ctx,
                                riceParam);
}

