// Motion field of a CU: lifecycle and resets, the setters, 16x16 compression, the
// merge-complex model fitting and the linear solver under it.

#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComMotionInfo.h"
#include "TLibCommon/TComRom.h"

namespace
{
const uint32_t kUnitsPerRow = 32;  // 128 x 128 CTUs
const uint32_t kNumParts = kUnitsPerRow * kUnitsPerRow;

// The CU-relative partition index of the unit holding luma sample (x, y) of the CU.
uint32_t partAt(int x, int y)
{
  return g_auiRasterToZscan[(x / 4) + (y / 4) * kUnitsPerRow];
}

CuPartitionLayout relativeLayout()
{
  CuPartitionLayout layout;
  layout.unitsPerCtuRow = kUnitsPerRow;
  return layout;
}

// A created motion field that destroys itself.
struct Field
{
  CuMotionField f;
  explicit Field(uint32_t numParts = kNumParts) { f.create(numParts); }
  ~Field() { f.destroy(); }
  CuMotionField* operator->() { return &f; }
};

class CuMotionFieldTest : public ::testing::Test
{
protected:
  void SetUp() override { buildCtuUnitMaps(128, 128, 6); }
  const CuPartitionLayout layout = relativeLayout();
};

TEST_F(CuMotionFieldTest, CreateResetsAndResetsOnlyTheCuArea)
{
  Field field;
  EXPECT_EQ(field->getNumPartitions(), kNumParts);
  for (uint32_t p = 0; p < kNumParts; p++)
  {
    ASSERT_EQ(field->getMv(p), MotionVector());
    ASSERT_EQ(field->getMvd(p), MotionVector());
    ASSERT_EQ(field->getRefIdx(p), -1);
  }
  field->fillMvRefPair(MvRefPair(MotionVector(5, 6), 2), layout, 0, 128, 128);
  field->fillMvd(MotionVector(-1, -2), layout, 0, 128, 128);
  // A 16 x 8 CU: its 8 partitions are reset, the rest keeps its motion.
  field->resetCuArea(layout, 16, 8);
  for (int y = 0; y < 128; y += 4)
  {
    for (int x = 0; x < 128; x += 4)
    {
      const bool inCu = x < 16 && y < 8;
      const uint32_t p = partAt(x, y);
      ASSERT_EQ(field->getMv(p), inCu ? MotionVector() : MotionVector(5, 6));
      ASSERT_EQ(field->getMvd(p), inCu ? MotionVector() : MotionVector(-1, -2));
      ASSERT_EQ(field->getRefIdx(p), inCu ? -1 : 2);
    }
  }
  field->resetAll();
  EXPECT_EQ(field->getMv(kNumParts - 1), MotionVector());
  EXPECT_EQ(field->getRefIdx(kNumParts - 1), -1);
}

TEST_F(CuMotionFieldTest, SettersWriteOnlyTheirArrays)
{
  Field field;
  // A 16 x 16 block at (16, 0) of the CU.
  field->fillMv(MotionVector(7, -7), layout, partAt(16, 0), 16, 16);
  field->fillRefIdx(300, layout, partAt(16, 0), 16, 16);  // kept in its low 8 bits
  EXPECT_EQ(field->getMv(partAt(28, 12)), MotionVector(7, -7));
  EXPECT_EQ(field->getMv(partAt(32, 0)), MotionVector());
  EXPECT_EQ(field->getMvd(partAt(16, 0)), MotionVector());
  EXPECT_EQ(field->getRefIdx(partAt(20, 4)), 300 - 256);

  Field other;
  other->copyPartsFrom(field.f, 16, partAt(16, 0), 0);
  EXPECT_EQ(other->getMv(15), MotionVector(7, -7));
  EXPECT_EQ(other->getRefIdx(0), 44);
  EXPECT_EQ(other->getRefIdx(16), -1);
}

TEST_F(CuMotionFieldTest, SetMvFieldRectWritesAnyRectangle)
{
  Field field;
  // 12 x 8 at (4, 4): not aligned and not a power of two wide.
  field->setMvFieldRect(layout, partAt(4, 4), MvRefPair(MotionVector(3, 4), 1), 12, 8);
  for (int y = 0; y < 32; y += 4)
  {
    for (int x = 0; x < 32; x += 4)
    {
      const bool inside = x >= 4 && x < 16 && y >= 4 && y < 12;
      ASSERT_EQ(field->getMv(partAt(x, y)), inside ? MotionVector(3, 4) : MotionVector()) << x << ", " << y;
      ASSERT_EQ(field->getRefIdx(partAt(x, y)), inside ? 1 : -1);
    }
  }
  field->setMvFieldRect(layout, 0, MvRefPair(MotionVector(9, 9), 0), 16, 2);  // below one unit high
  EXPECT_EQ(field->getRefIdx(0), -1);
}

TEST_F(CuMotionFieldTest, CompressionKeepsTheFirstMotionOfEveryGroup)
{
  Field field;
  std::vector<uint8_t> predModes(kNumParts);
  for (uint32_t p = 0; p < kNumParts; p++)
  {
    field->setMv(p, MotionVector(int(p), -int(p)));
    field->setMvd(p, MotionVector(1, int(p)));
    field->setRefIdx(p, int(p % 3));
    predModes[p] = uint8_t(p % 2);
  }
  field->compressToUnits(predModes.data(), 4);  // 16 / minimum unit width
  for (uint32_t p = 0; p < kNumParts; p++)
  {
    const uint32_t first = p & ~15u;
    ASSERT_EQ(field->getMv(p), MotionVector(int(first), -int(first)));
    ASSERT_EQ(field->getRefIdx(p), int(first % 3));
    ASSERT_EQ(predModes[p], first % 2);
    ASSERT_EQ(field->getMvd(p), MotionVector(1, int(p)));  // MVDs stay
  }
  EXPECT_DEBUG_DEATH(field->compressToUnits(predModes.data(), 33), "N > 0 && N <= m_uiNumPartition");
}

TEST_F(CuMotionFieldTest, DoubleCreationIsAnInvariantFailure)
{
  Field field(16);
  EXPECT_DEBUG_DEATH(field->create(16), "m_pcMv == NULL");
}

// A merge-complex candidate of one model type whose list-0 corners (in entry order) hold
// the given vectors with reference index 2; list 1 holds other vectors.
MergeComplexCandidateRecord candidate(int type, std::vector<MotionVector> corners)
{
  MergeComplexCandidateRecord record;
  for (size_t k = 0; k < corners.size(); k++)
  {
    record.cornerMotion[2 * k] = MvRefPair(corners[k], 2);
    record.cornerMotion[2 * k + 1] = MvRefPair(MotionVector(99, 99), 0);
  }
  record.modelType[3] = type;
  return record;
}

class ComplexMergeMotionTest : public CuMotionFieldTest
{
protected:
  // Fits the record (selector 3, list 0) over a width x height CU and checks every
  // sub-block against expected(x, y) of its top-left sample.
  template <typename Expected>
  void expectMotion(const MergeComplexCandidateRecord& record, int width, int height, Expected&& expected)
  {
    Field field;
    field->applyComplexMergeRecord(record, 3, 0, layout, 0, width, height);
    for (int y = 0; y < height; y += 4)
    {
      for (int x = 0; x < width; x += 4)
      {
        ASSERT_EQ(field->getMv(partAt(x, y)), expected(x, y)) << "sub-block (" << x << ", " << y << ")";
        ASSERT_EQ(field->getRefIdx(partAt(x, y)), 2);
        ASSERT_EQ(field->getMvd(partAt(x, y)), MotionVector());
      }
    }
    EXPECT_EQ(field->getRefIdx(partAt(width, 0)), -1);
  }
};

TEST_F(ComplexMergeMotionTest, FourParameterModelThroughTwoCorners)
{
  // Type 5 (LT, RT), at (-2, -2) and (18, -2): a = 0.8, b = 0, c = d = 1.6.
  const MergeComplexCandidateRecord record = candidate(5, { MotionVector(0, 0), MotionVector(16, 0) });
  expectMotion(record, 16, 16, [](int x, int y) {
    auto rounded = [](double v) { return int(v + 0.5); };
    return MotionVector(rounded(0.8 * (x + 2) + 1.6), rounded(0.8 * (y + 2) + 1.6));
  });
  Field field;
  field->deriveComplexMergeMotion(record, 3, 0, layout, 0, 16, 16);
  EXPECT_EQ(field->getMv(partAt(0, 0)), MotionVector(3, 3));
  EXPECT_EQ(field->getMv(partAt(12, 12)), MotionVector(13, 13));
}

TEST_F(ComplexMergeMotionTest, ModelsReproduceTheFieldTheCornersSample)
{
  const int w = 8, h = 16;
  // mv = (x, 2y) at the corner points LT (-2, -2), RT (w + 2, -2), LB (-2, h + 2): type 1.
  expectMotion(candidate(1, { MotionVector(-2, -4), MotionVector(w + 2, -4), MotionVector(-2, 2 * h + 4) }), w, h,
               [](int x, int y) { return MotionVector(x + 2, 2 * (y + 2)); });
  // mv = (x, y) through RT and RB: type 9, four-parameter.
  expectMotion(candidate(9, { MotionVector(w + 2, -2), MotionVector(w + 2, h + 2) }), w, h,
               [](int x, int y) { return MotionVector(x + 2, y + 2); });
  // A rotation, mv = (-y, x), through LB and RB: type 10.
  expectMotion(candidate(10, { MotionVector(-(h + 2), -2), MotionVector(-(h + 2), w + 2) }), w, h,
               [](int x, int y) { return MotionVector(-(y + 2), x + 2); });
}

TEST_F(ComplexMergeMotionTest, BilinearModelOverFourCorners)
{
  // Weights at the sub-block's top-left (x, y) of an 8 x 8 block, over 12 * 12.
  const MergeComplexCandidateRecord record =
    candidate(0, { MotionVector(0, 0), MotionVector(16, 0), MotionVector(0, 16), MotionVector(16, 16) });
  expectMotion(record, 8, 8, [](int x, int y) {
    // 16 * (x + 4) / 12 and 16 * (y + 4) / 12: 5.33 and 10.67.
    return MotionVector(x == 0 ? 5 : 11, y == 0 ? 5 : 11);
  });
  // Halves round away from zero: (-1, 1) and (0, 0) twice average to (-0.5, 0.5).
  expectMotion(candidate(0, { MotionVector(-1, 1), MotionVector(-1, 1), MotionVector(0, 0), MotionVector(0, 0) }), 4,
               4, [](int, int) { return MotionVector(-1, 1); });
}

TEST_F(ComplexMergeMotionTest, EqualCornersNeedNoModel)
{
  for (int type : { 0, 2, 7 })
  {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    const MotionVector mv(-37, 21);
    expectMotion(candidate(type, { mv, mv, mv, mv }), 32, 8, [&](int, int) { return mv; });
  }
}

TEST(SolveLinearSystem, SolvesWithPivotingAndDetectsSingularity)
{
  // The first pivot candidate is 0, so rows and columns must be exchanged.
  double matrix[9] = { 0, 2, 1, 1, 1, 1, 2, 1, 3 };
  const double x[3] = { 1.5, -2, 4 };
  double rhs[3];
  for (int i = 0; i < 3; i++)
  {
    rhs[i] = matrix[3 * i] * x[0] + matrix[3 * i + 1] * x[1] + matrix[3 * i + 2] * x[2];
  }
  ASSERT_EQ(solveLinearSystem(matrix, rhs, 3), 1);
  for (int i = 0; i < 3; i++)
  {
    EXPECT_NEAR(rhs[i], x[i], 1e-12);
  }

  double singular[4] = { 1, 2, 2, 4 };
  double rhs2[2] = { 1, 2 };
  EXPECT_EQ(solveLinearSystem(singular, rhs2, 2), 0);
  // The second row is twice the first; the elimination is exact in binary.
  double rankTwo[9] = { 4, 2, 1, 8, 4, 2, 1, 1, 1 };
  double rhs3[3] = { 1, 1, 1 };
  EXPECT_EQ(solveLinearSystem(rankTwo, rhs3, 3), 0);
  double zero[1] = { 1e-20 };
  double rhs1[1] = { 1 };
  EXPECT_EQ(solveLinearSystem(zero, rhs1, 1), 0);
}
}  // namespace
