/*
 * Holds the motion vectors, vector differences and reference indices of a block's partitions in
 * three parallel arrays, and fills them over runs, over rectangles or from corner motions.
 * Overloads without a layout read layout and size from the CU in m_pcCU, which must be set by
 * then, and forward to the overloads that take both. Rectangles are walked in raster order and
 * each unit is mapped back to its partition index through the layout. The arrays either come from
 * create and go with destroy, or belong to another field and are borrowed through bindView. For
 * complex merge, the corner motions become a linear system, solveLinearSystem returns the model
 * parameters, and these are evaluated once per 4x4 unit.
 */
#include "TComMotionInfo.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "TComDataCU.h"

namespace
{
// A block of a CU record: the record's index space and the size it stores at the
// block's top-left partition, for the channel type the slice is coding.
struct CuBlock
{
  CuPartitionLayout layout;
  uint32_t width;
  uint32_t height;
};

// The size is read from the record at the time of the call, so the CU's width and height at
// partIdx must be stored before any fill that relies on them.
CuBlock blockOf(const TComDataCU* cu, uint32_t partIdx)
{
  assert(cu != nullptr);
  return CuBlock{ cu->getPartitionLayout(), cu->getWidth(partIdx), cu->getHeight(partIdx) };
}
}  // namespace

// Writes four vectors (16 bytes) per copy, then the rest singly: a count of 7 takes one copy for
// entries 0 to 3 and three assignments for 4 to 6. A count of 0 writes nothing.
template <> void fillPartitionRun<MotionVector>(MotionVector* entries, uint32_t count, const MotionVector& value)
{
  static_assert(sizeof(MotionVector) == 4, "a motion vector is two 16-bit components");
  const MotionVector four[4] = { value, value, value, value };
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4)
  {
    std::memcpy(entries + i, four, sizeof(four));
  }
  for (; i < count; i++)
  {
    entries[i] = value;
  }
}

// Gauss elimination with full pivoting on an n x n matrix packed row by row. On success it returns
// 1 with the solution in rhs; for a singular matrix it returns 0. The matrix is destroyed either
// way, and after a 0 the contents of rhs are partly eliminated values, not a solution.
int solveLinearSystem(double* matrix, double* rhs, int n)
{
  auto at = [&](int row, int col) -> double& { return matrix[row * n + col]; };
  // columnSwap[k]: the column exchanged with column k at step k.
  int columnSwap[16];
  // The upper limit is the size of columnSwap.
  assert(n > 0 && n <= 16);
  // Stops before the last column: there only one entry remains, so nothing is left to search or
  // eliminate, and its pivot is tested after the loop. For n = 1 the loop does not run.
  for (int k = 0; k < n - 1; k++)
  {
    // The entry of largest magnitude in the remaining submatrix; the first found wins.
    int pivotRow = k;
    int pivotCol = k;
    double pivotMag = std::fabs(at(k, k));
    for (int i = k; i < n; i++)
    {
      for (int j = k; j < n; j++)
      {
        if (std::fabs(at(i, j)) > pivotMag)
        {
          pivotMag = std::fabs(at(i, j));
          pivotRow = i;
          pivotCol = j;
        }
      }
    }
    // True when the pivot is too small to change 1.0 in a double, roughly 1e-16. The threshold is
    // absolute and does not scale with the matrix entries.
    if (pivotMag + 1.0 == 1.0)
    {
      return 0;
    }
    if (pivotRow != k)
    {
      for (int j = 0; j < n; j++)
      {
        std::swap(at(k, j), at(pivotRow, j));
      }
      std::swap(rhs[k], rhs[pivotRow]);
    }
    if (pivotCol != k)
    {
      // Runs over all rows, including the finished ones above k, because back substitution still
      // reads their coefficients. The swap exchanges two unknowns, which columnSwap records so
      // that the solution can be put back in order.
      for (int i = 0; i < n; i++)
      {
        std::swap(at(i, k), at(i, pivotCol));
      }
    }
    columnSwap[k] = pivotCol;

    // Kept in a variable because the first division below turns at(k, k) itself into 1.
    const double pivot = at(k, k);
    for (int j = k; j < n; j++)
    {
      at(k, j) /= pivot;
    }
    rhs[k] /= pivot;
    for (int i = k + 1; i < n; i++)
    {
      // Copied first, since the j = k iteration clears at(i, k) while later columns still need the
      // factor.
      const double factor = at(i, k);
      for (int j = k; j < n; j++)
      {
        at(i, j) -= factor * at(k, j);
      }
      rhs[i] -= factor * rhs[k];
    }
  }
  if (std::fabs(at(n - 1, n - 1)) + 1.0 == 1.0)
  {
    return 0;
  }
  rhs[n - 1] /= at(n - 1, n - 1);
  // Back substitution from the bottom: rhs[j] is already final for each j > i, and the diagonal
  // was scaled to 1, so no division is needed.
  for (int i = n - 2; i >= 0; i--)
  {
    for (int j = i + 1; j < n; j++)
    {
      rhs[i] -= at(i, j) * rhs[j];
    }
  }
  // Undoes the column exchanges, last one first. With n = 3 and columnSwap = {2, 2}, rhs holds the
  // unknowns in the order 2, 0, 1; swapping 1 and 2 gives 2, 1, 0, then swapping 0 and 2 gives 0,
  // 1, 2. Ascending order would leave them mixed up.
  for (int k = n - 2; k >= 0; k--)
  {
    std::swap(rhs[k], rhs[columnSwap[k]]);
  }
  return 1;
}

CuMotionField::CuMotionField()
  : m_pcMv(nullptr), m_pcMvd(nullptr), m_piRefIdx(nullptr), m_uiNumPartition(0), m_pcCU(nullptr)
{
}

// Expects a field without arrays, either fresh or after destroy.
void CuMotionField::create(uint32_t numPartition)
{
  assert(m_pcMv == NULL);
  assert(m_pcMvd == NULL);
  assert(m_piRefIdx == NULL);
  m_pcMv = new MotionVector[numPartition];
  m_pcMvd = new MotionVector[numPartition];
  m_piRefIdx = new int8_t[numPartition];
  m_uiNumPartition = numPartition;
  // The byte fill works because entries are 8 bits wide. A negative index means no reference
  // picture, as listMotion in the deblocking decisions reads it.
  std::memset(m_piRefIdx, -1, numPartition);
}

// Only for a field whose arrays came from create. A field set up by bindView points into another
// field's arrays and must not be passed through here. m_pcCU keeps its value.
void CuMotionField::destroy()
{
  assert(m_pcMv != NULL);
  assert(m_pcMvd != NULL);
  assert(m_piRefIdx != NULL);
  delete[] m_pcMv;
  delete[] m_pcMvd;
  delete[] m_piRefIdx;
  m_pcMv = nullptr;
  m_pcMvd = nullptr;
  m_piRefIdx = nullptr;
  m_uiNumPartition = 0;
}

// Makes this field an alias: partition 0 here is partition offset of src, and writes go to both.
// With 256 partitions in src and an offset of 64, the view covers 192. Present pointers are
// overwritten without being freed, so this field must not own arrays, and src's arrays must
// outlive the view.
void CuMotionField::bindView(const CuMotionField& src, uint32_t offset)
{
  assert(offset <= src.m_uiNumPartition);
  m_pcMv = src.m_pcMv + offset;
  m_pcMvd = src.m_pcMvd + offset;
  m_piRefIdx = src.m_piRefIdx + offset;
  m_uiNumPartition = src.m_uiNumPartition - offset;
}

// Covers m_uiNumPartition entries; on a view that means everything up to the end of the source's
// arrays, not just one CU.
void CuMotionField::resetAll()
{
  fillPartitionRun(m_pcMv, m_uiNumPartition, MotionVector());
  fillPartitionRun(m_pcMvd, m_uiNumPartition, MotionVector());
  std::memset(m_piRefIdx, -1, m_uiNumPartition);
}

// Clears only the rectangle of the CU's stored size, unlike resetAll.
void CuMotionField::resetCuArea()
{
  assert(m_pcCU != nullptr);
  // The fill starts at partition 0, which has to be the CU's own first partition, so indices
  // counted from the start of the CTU are ruled out.
  assert(m_pcCU->getUseAbsoluteZIdxToCtu()==false);
  const CuBlock block = blockOf(m_pcCU, 0);
  resetCuArea(block.layout, block.width, block.height);
}

void CuMotionField::resetCuArea(const CuPartitionLayout& layout, uint32_t width, uint32_t height)
{
  assert(layout.useAbsoluteZIdx==false);
  fillMvRect(m_pcMv, MotionVector(), layout, 0, width, height);
  fillMvRect(m_pcMvd, MotionVector(), layout, 0, width, height);
  fillRefIdxRect(m_piRefIdx, -1, layout, 0, width, height);
}

// Copies count consecutive partitions of all three arrays. The source and destination ranges must
// not overlap, as they could between a view and its source, and neither range is checked against
// the array sizes.
void CuMotionField::copyPartsFrom(const CuMotionField& src, uint32_t count, uint32_t srcIdx, uint32_t dstIdx)
{
  std::memcpy(m_pcMv + dstIdx, src.m_pcMv + srcIdx, sizeof(MotionVector) * count);
  std::memcpy(m_pcMvd + dstIdx, src.m_pcMvd + srcIdx, sizeof(MotionVector) * count);
  std::memcpy(m_piRefIdx + dstIdx, src.m_piRefIdx + srcIdx, count);
}

void CuMotionField::fillMvRect(MotionVector* target, const MotionVector& value, uint32_t partIdx)
{
  const CuBlock block = blockOf(m_pcCU, partIdx);
  fillMvRect(target, value, block.layout, partIdx, block.width, block.height);
}

void CuMotionField::fillRefIdxRect(int8_t* target, int8_t value, uint32_t partIdx)
{
  const CuBlock block = blockOf(m_pcCU, partIdx);
  fillRefIdxRect(target, value, block.layout, partIdx, block.width, block.height);
}

void CuMotionField::fillMv(const MotionVector& mv, uint32_t partIdx)
{
  fillMvRect(m_pcMv, mv, partIdx);
}

void CuMotionField::fillMvd(const MotionVector& mvd, uint32_t partIdx)
{
  fillMvRect(m_pcMvd, mvd, partIdx);
}

// The index is narrowed to 8 bits, so it must fit in -128 to 127.
void CuMotionField::fillRefIdx(int refIdx, uint32_t partIdx)
{
  fillRefIdxRect(m_piRefIdx, int8_t(refIdx), partIdx);
}

// Sets vector and reference index together; the stored vector differences stay as they are.
void CuMotionField::fillMvRefPair(const MvRefPair& motion, uint32_t partIdx)
{
  const CuBlock block = blockOf(m_pcCU, partIdx);
  fillMvRefPair(motion, block.layout, partIdx, block.width, block.height);
}

// Takes only the layout from the CU; the size comes from the caller, so a part of the CU can be
// set.
void CuMotionField::setMvFieldRect(const TComDataCU* cu, uint32_t partIdx, const MvRefPair& motion, uint32_t width,
                                   uint32_t height)
{
  assert(cu != nullptr);
  setMvFieldRect(cu->getPartitionLayout(), partIdx, motion, width, height);
}

void CuMotionField::deriveComplexMergeMotion(const MergeComplexCandidateRecord& record, int selector, int list,
                                             uint32_t iPartAddr)
{
  assert(m_pcCU != nullptr);
  assert(m_pcCU->getZorderIdxInCtu()==0 || iPartAddr==0);
  assert(m_pcCU->getUseAbsoluteZIdxToCtu()==false);
  const CuBlock block = blockOf(m_pcCU, iPartAddr);
  deriveComplexMergeMotion(record, selector, list, block.layout, iPartAddr, block.width, block.height);
}

// The record is copied first, so the corner motions stay fixed while the field is being written.
void CuMotionField::applyComplexMergeRecord(const MergeComplexCandidateRecord& record, int selector, int list,
                                            uint32_t partIdx)
{
  const MergeComplexCandidateRecord copy = record;
  deriveComplexMergeMotion(copy, selector, list, partIdx);
}

void CuMotionField::fillMvRect(MotionVector* target, const MotionVector& value, const CuPartitionLayout& layout,
                               uint32_t partIdx, uint32_t width, uint32_t height)
{
  fillPartRect(value, target, layout, partIdx, width, height);
}

void CuMotionField::fillRefIdxRect(int8_t* target, int8_t value, const CuPartitionLayout& layout, uint32_t partIdx,
                                   uint32_t width, uint32_t height)
{
  fillPartRect(value, target, layout, partIdx, width, height);
}

void CuMotionField::fillMv(const MotionVector& mv, const CuPartitionLayout& layout, uint32_t partIdx, uint32_t width,
                           uint32_t height)
{
  fillMvRect(m_pcMv, mv, layout, partIdx, width, height);
}

void CuMotionField::fillMvd(const MotionVector& mvd, const CuPartitionLayout& layout, uint32_t partIdx,
                            uint32_t width, uint32_t height)
{
  fillMvRect(m_pcMvd, mvd, layout, partIdx, width, height);
}

void CuMotionField::fillRefIdx(int refIdx, const CuPartitionLayout& layout, uint32_t partIdx, uint32_t width,
                               uint32_t height)
{
  fillRefIdxRect(m_piRefIdx, int8_t(refIdx), layout, partIdx, width, height);
}

void CuMotionField::fillMvRefPair(const MvRefPair& motion, const CuPartitionLayout& layout, uint32_t partIdx,
                                  uint32_t width, uint32_t height)
{
  fillMv(motion.getMv(), layout, partIdx, width, height);
  fillRefIdx(motion.getRefIdx(), layout, partIdx, width, height);
}

// Sets vector and reference index unit by unit. A 16x8 rectangle is 4 columns by 2 rows; with 32
// units per CTU row, the second row starts at raster + 32. Sizes are divided by MIN_PU_SIZE, so a
// remainder is dropped and a smaller size writes nothing.
void CuMotionField::setMvFieldRect(const CuPartitionLayout& layout, uint32_t partIdx, const MvRefPair& motion,
                                   uint32_t width, uint32_t height)
{
  const uint32_t raster = layout.rasterOfPart(partIdx);
  // A row of the rectangle must not run past the grid's right edge into the next row.
  assert(raster % layout.unitsPerCtuRow + width / MIN_PU_SIZE <= layout.unitsPerCtuRow);
  const int8_t refIdx = int8_t(motion.getRefIdx());
  for (uint32_t row = 0; row < height / MIN_PU_SIZE; row++)
  {
    for (uint32_t col = 0; col < width / MIN_PU_SIZE; col++)
    {
      // Mapped separately for each unit, because neighbours in a raster row need not have
      // consecutive partition indices.
      const uint32_t part = layout.partOfRaster(raster + row * layout.unitsPerCtuRow + col);
      m_pcMv[part] = motion.getMv();
      m_piRefIdx[part] = refIdx;
    }
  }
}

// Gives each group of scale x scale consecutive partitions the motion and prediction mode of its
// first one. With scale 4, partitions 1 to 15 take the values of 0, and 17 to 31 those of 16.
// Vector differences are not touched, and predModes must cover as many partitions as this field.
void CuMotionField::compressToUnits(uint8_t* predModes, int scale)
{
  // N: partitions per group.
  const uint32_t N = scale > 0 ? uint32_t(scale * scale) : 0;
  // N is also the loop's step, so it must not be zero.
  assert(N > 0 && N <= m_uiNumPartition);
  // An incomplete group at the end would be left unchanged.
  for (uint32_t first = 0; first + N <= m_uiNumPartition; first += N)
  {
    fillPartitionRun(m_pcMv + first + 1, N - 1, m_pcMv[first]);
    std::memset(m_piRefIdx + first + 1, m_piRefIdx[first], N - 1);
    std::memset(predModes + first + 1, predModes[first], N - 1);
  }
}

namespace
{
// Corners just outside the block, as (x, y) of the centres of the 4x4 units there,
// relative to the block's top-left sample.
enum Corner
{
  // The values index cornerX and cornerY, so the order here and in those arrays must agree. For a
  // 16x8 block the four positions are (-2, -2), (18, -2), (-2, 10) and (18, 10).
  CORNER_LT = 0,
  CORNER_RT = 1,
  CORNER_LB = 2,
  CORNER_RB = 3
};

// Entry k of positions tells where the record's corner motion k sits. The motions are packed, so k
// is not itself a corner: for type 4, motion 0 belongs to the right top, 1 to the left bottom and
// 2 to the right bottom.
struct ComplexMergeModel
{
  int numCorners;  // corner motions used: entries 0 .. numCorners - 1
  Corner positions[NUM_COMPLEX_MERGE_CORNERS];
};

// By model type: 0 bilinear over all four corners, 1-4 six-parameter through three,
// 5-10 four-parameter through two.
const ComplexMergeModel COMPLEX_MERGE_MODELS[NUM_COMPLEX_MERGE_TYPES] = {
  { 4, { CORNER_LT, CORNER_RT, CORNER_LB, CORNER_RB } },
  { 3, { CORNER_LT, CORNER_RT, CORNER_LB } },
  { 3, { CORNER_LT, CORNER_RT, CORNER_RB } },
  { 3, { CORNER_LT, CORNER_LB, CORNER_RB } },
  { 3, { CORNER_RT, CORNER_LB, CORNER_RB } },
  { 2, { CORNER_LT, CORNER_RT } },
  { 2, { CORNER_LT, CORNER_LB } },
  { 2, { CORNER_RT, CORNER_LB } },
  { 2, { CORNER_LT, CORNER_RB } },
  { 2, { CORNER_RT, CORNER_RB } },
  { 2, { CORNER_LB, CORNER_RB } },
};

// Rounded half away from zero and kept in 16 bits.
int roundMvComponent(double v)
{
  // Negative values are mirrored before rounding: -2.5 becomes -3, where floor(v + 0.5) alone
  // would give -2. Clipping comes before the conversion to int, so 40000 ends as 32767.
  const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  return int(Clip3<double>(INT16_MIN, INT16_MAX, r));
}
}  // namespace

// Fills the block with one reference index and a vector per 4x4 unit, computed from the corner
// motions of the given list. Vector differences are left alone.
void CuMotionField::deriveComplexMergeMotion(const MergeComplexCandidateRecord& record, int selector, int list,
                                             const CuPartitionLayout& layout, uint32_t iPartAddr, uint32_t width,
                                             uint32_t height)
{
  // A CU record of its own or a decoder view of the CTU record starting at the CU: the
  // layout maps the CU-relative partitions either way.
  assert(layout.zorderIdxInCtu==0 || iPartAddr==0);
  assert(selector >= 0 && selector < NUM_COMPLEX_MERGE_TYPES);
  const int type = record.modelType[selector];
  assert(type >= 0 && type < NUM_COMPLEX_MERGE_TYPES);
  const ComplexMergeModel& model = COMPLEX_MERGE_MODELS[type];
  const MvRefPair* corners = record.cornerMotion;  // corner k of list L at 2k + L

  // Counts the different vectors among the corners in use; reference indices are not compared.
  int numDistinct = 0;
  for (int k = 0; k < model.numCorners; k++)
  {
    bool seen = false;
    for (int e = 0; e < k; e++)
    {
      seen = seen || corners[2 * e + list].getMv() == corners[2 * k + list].getMv();
    }
    numDistinct += seen ? 0 : 1;
  }
  const MvRefPair& first = corners[list];
  // The whole block takes the reference index of corner motion 0, whichever model applies.
  fillRefIdxRect(m_piRefIdx, int8_t(first.getRefIdx()), layout, iPartAddr, width, height);
  // Equal corner vectors give constant motion under each of the models, so the system need not be
  // solved.
  if (numDistinct == 1)
  {
    fillMvRect(m_pcMv, first.getMv(), layout, iPartAddr, width, height);
    return;
  }

  const double w = width;
  const double h = height;
  const double cornerX[NUM_COMPLEX_MERGE_CORNERS] = { -2, w + 2, -2, w + 2 };
  const double cornerY[NUM_COMPLEX_MERGE_CORNERS] = { -2, -2, h + 2, h + 2 };

  // mvx = p[0] x + p[1] y + p[2], mvy = p[3] x + p[4] y + p[5] (six-parameter); the
  // four-parameter model ties p[3] = -p[1] and p[4] = p[0].
  double params[6] = {};
  // The bilinear type skips this and leaves params unused.
  if (model.numCorners == 3 || model.numCorners == 2)
  {
    const bool sixParameter = model.numCorners == 3;
    // Each corner gives one horizontal and one vertical equation, so three corners determine six
    // unknowns and two determine four.
    const int n = sixParameter ? 6 : 4;
    double matrix[36] = {};
    double rhs[6] = {};
    for (int k = 0; k < model.numCorners; k++)
    {
      const double x = cornerX[model.positions[k]];
      const double y = cornerY[model.positions[k]];
      // Rows are packed n apart, as solveLinearSystem expects, so the four-parameter system uses
      // only the first 16 entries. Coefficients not assigned below stay zero.
      double* rowH = matrix + (2 * k) * n;
      double* rowV = matrix + (2 * k + 1) * n;
      if (sixParameter)
      {
        rowH[0] = x;
        rowH[1] = y;
        rowH[2] = 1;
        rowV[3] = x;
        rowV[4] = y;
        rowV[5] = 1;
      }
      else
      {
        // Unknowns a, b, c, d: mvx = a x + b y + c, mvy = -b x + a y + d.
        rowH[0] = x;
        rowH[1] = y;
        rowH[2] = 1;
        rowV[0] = y;
        rowV[1] = -x;
        rowV[3] = 1;
      }
      rhs[2 * k] = corners[2 * k + list].getMv().getHor();
      rhs[2 * k + 1] = corners[2 * k + list].getMv().getVer();
    }
    const int solved = solveLinearSystem(matrix, rhs, n);
    // Distinct corner positions make every system regular.
    assert(solved == 1);
    // After a failed solve rhs cannot be used as parameters, so the block falls back to the first
    // corner's vector.
    if (!solved)
    {
      fillMvRect(m_pcMv, first.getMv(), layout, iPartAddr, width, height);
      return;
    }
    if (sixParameter)
    {
      std::copy(rhs, rhs + 6, params);
    }
    else
    {
      // Expands the four unknowns to the six-parameter form, so one evaluation below serves both
      // models.
      const double a = rhs[0], b = rhs[1], c = rhs[2], d = rhs[3];
      const double fourParameter[6] = { a, b, c, -b, a, d };
      std::copy(fourParameter, fourParameter + 6, params);
    }
  }

  const uint32_t raster = layout.rasterOfPart(iPartAddr);
  for (uint32_t y = 0; y < height; y += MIN_PU_SIZE)
  {
    for (uint32_t x = 0; x < width; x += MIN_PU_SIZE)
    {
      double mvx;
      double mvy;
      if (model.numCorners == 4)
      {
        // Bilinear weights of the corners at the sub-block's top-left sample.
        const double norm = (w + 4) * (h + 4);
        // The factors are distances from the unit's centre (x + 2, y + 2) to the opposite corner
        // centres, which lie w + 4 and h + 4 apart. For the first unit of an 8x8 block the weights
        // are 64, 32, 32 and 16 over 144, which add up to 1.
        const double wLT = (w - x) * (h - y) / norm;
        const double wRT = (x + 4) * (h - y) / norm;
        const double wLB = (w - x) * (y + 4) / norm;
        const double wRB = (x + 4) * (y + 4) / norm;
        const double weights[NUM_COMPLEX_MERGE_CORNERS] = { wLT, wRT, wLB, wRB };
        mvx = 0;
        mvy = 0;
        // Motion k can be paired with weight k directly, because type 0 lists its corners in enum
        // order.
        for (int k = 0; k < NUM_COMPLEX_MERGE_CORNERS; k++)
        {
          mvx += weights[k] * corners[2 * k + list].getMv().getHor();
          mvy += weights[k] * corners[2 * k + list].getMv().getVer();
        }
      }
      else
      {
        const double cx = x + 2.0;
        const double cy = y + 2.0;
        // Example with type 5, width 16 and corner vectors (0, 0) and (20, 0): a = 20 / 20 = 1, b
        // = 0, c = 2, d = 2. The first unit, centred at (2, 2), gets (4, 4), and the next one to
        // the right, at (6, 2), gets (8, 4).
        mvx = params[0] * cx + params[1] * cy + params[2];
        mvy = params[3] * cx + params[4] * cy + params[5];
      }
      const uint32_t part = layout.partOfRaster(raster + (y / MIN_PU_SIZE) * layout.unitsPerCtuRow + x / MIN_PU_SIZE);
      m_pcMv[part] = MotionVector(roundMvComponent(mvx), roundMvComponent(mvy));
    }
  }
}

// As in the overload without a layout, the derivation reads a private copy of the record.
void CuMotionField::applyComplexMergeRecord(const MergeComplexCandidateRecord& record, int selector, int list,
                                            const CuPartitionLayout& layout, uint32_t partIdx, uint32_t width,
                                            uint32_t height)
{
  const MergeComplexCandidateRecord copy = record;
  deriveComplexMergeMotion(copy, selector, list, layout, partIdx, width, height);
}
