// Motion field of a CU: lifecycle and resets, the setters, 16x16 compression, the
// merge-complex model fitting and the linear solver under it, and the partition-index
// forms that read the owning CU record.

#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/CuTestPicture.h"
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
// ---- the forms bound to the owning CU record ----

using vextest::CuTestPicture;
using vextest::TrialCU;

// 64 x 64 CTUs: 16 units a row, 256 partitions.
const uint32_t kCtuUnitsPerRow = 16;
const uint32_t kCtuParts = kCtuUnitsPerRow * kCtuUnitsPerRow;

// The z-order index of the unit holding sample (x, y) of a 64 x 64 grid.
uint32_t ctuPartAt(uint32_t x, uint32_t y)
{
  return g_auiRasterToZscan[(y / 4) * kCtuUnitsPerRow + x / 4];
}

const MvRefPair kStale(MotionVector(77, -77), 5);
const MotionVector kStaleMvd(1, 1);

// Writes stale motion over every partition of the field.
void fillStale(CuMotionField& field)
{
  for (uint32_t p = 0; p < kCtuParts; p++)
  {
    field.setMv(p, kStale.getMv());
    field.setMvd(p, kStaleMvd);
    field.setRefIdx(p, kStale.getRefIdx());
  }
}

// Every unit of the 64 x 64 grid of the field: inside the w x h block at (x0, y0) the
// given motion, elsewhere the stale motion.
void expectBlock(const CuMotionField& field, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, const MvRefPair& inside,
                 const MotionVector& insideMvd)
{
  for (uint32_t y = 0; y < 64; y += 4)
  {
    for (uint32_t x = 0; x < 64; x += 4)
    {
      const bool in = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
      const uint32_t p = ctuPartAt(x, y);
      ASSERT_EQ(field.getMv(p), in ? inside.getMv() : kStale.getMv()) << "unit at " << x << ", " << y;
      ASSERT_EQ(field.getMvd(p), in ? insideMvd : kStaleMvd) << "unit at " << x << ", " << y;
      ASSERT_EQ(field.getRefIdx(p), in ? inside.getRefIdx() : kStale.getRefIdx()) << "unit at " << x << ", " << y;
    }
  }
}

void expectSameMotion(const CuMotionField& a, const CuMotionField& b)
{
  for (uint32_t p = 0; p < kCtuParts; p++)
  {
    ASSERT_EQ(a.getMv(p), b.getMv(p)) << p;
    ASSERT_EQ(a.getMvd(p), b.getMvd(p)) << p;
    ASSERT_EQ(a.getRefIdx(p), b.getRefIdx(p)) << p;
  }
}

// The parts of a split of a 32 x 32 QT leaf (the bottom-right one of the second CTU of a
// 128 x 64 picture, at z-order 192), with a quadtree child of the CTU as the first case.
struct CuShape
{
  const char* name;
  uint32_t mode;    // BinarySubCuMode, 0 for the quadtree child itself
  uint32_t nibble;  // the split stored in the leaf
  uint32_t part, width, height;
};
const CuShape kShapes[] = {
  { "quadtree child 32x32", 0, 0, 0, 32, 32 },
  { "horizontal binary 32x16", BT_SUBCU_HOR, SPLIT_CODE_HOR_BT, 1, 32, 16 },
  { "vertical binary 16x32", BT_SUBCU_VER, SPLIT_CODE_VER_BT, 0, 16, 32 },
  { "horizontal triple centre 32x16", TT_SUBCU_HOR_CENTRE, SPLIT_CODE_HOR_TT, 1, 32, 16 },
  { "vertical triple centre 16x32", TT_SUBCU_VER_CENTRE, SPLIT_CODE_VER_TT, 1, 16, 32 },
  { "vertical triple side 8x32", TT_SUBCU_VER_SIDE, SPLIT_CODE_VER_TT, 2, 8, 32 },
};

class OwnedMotionFieldTest : public ::testing::Test
{
protected:
  OwnedMotionFieldTest() : pic(128, 64, 64, CHROMA_420, B_SLICE), leaf(pic.pic), cu(pic.pic) { pic.startAll(); }

  // Sets cu up as the shape, its list-0 field stale beforehand.
  TComDataCU* initShape(const CuShape& shape)
  {
    fillStale(*cu->getCUMvField(REF_PIC_LIST_0));
    if (shape.mode == 0)
    {
      cu->initQuadSubCU(pic.ctu(1), 3, 1, 30);
    }
    else
    {
      leaf->initQuadSubCU(pic.ctu(1), 3, 1, 30);
      leaf->storeBTSplitMode(shape.nibble, 32, 32, 0);
      cu->initBinarySubCU(leaf.get(), shape.part, 1, shape.width, shape.height, shape.mode, 30);
    }
    return cu.get();
  }

  CuTestPicture pic;
  TrialCU leaf;
  TrialCU cu;
};

TEST_F(OwnedMotionFieldTest, RecordsOwnTheirMotionFields)
{
  for (RefPicList list : { REF_PIC_LIST_0, REF_PIC_LIST_1 })
  {
    EXPECT_EQ(cu->getCUMvField(list)->getCU(), cu.get());
    EXPECT_EQ(cu->getProjectedMvField(list)->getCU(), cu.get());
  }
}

// The sub-CU initialisations reset the CU's own block, and the fills at partition 0
// cover exactly that block, as the layout forms do given the CU's size.
TEST_F(OwnedMotionFieldTest, FillsAndResetCoverTheCuBlockOfEachShape)
{
  const MvRefPair motion(MotionVector(-5, 9), 3);
  const MotionVector mvd(12, -4);
  for (const CuShape& shape : kShapes)
  {
    SCOPED_TRACE(shape.name);
    TComDataCU* sub = initShape(shape);
    CuMotionField* field = sub->getCUMvField(REF_PIC_LIST_0);
    expectBlock(*field, 0, 0, shape.width, shape.height, MvRefPair(MotionVector(), -1), MotionVector());
    field->fillMvRefPair(motion, 0);
    field->fillMvd(mvd, 0);
    expectBlock(*field, 0, 0, shape.width, shape.height, motion, mvd);

    Field reference(kCtuParts);
    fillStale(reference.f);
    const CuPartitionLayout layout = sub->getPartitionLayout();
    reference->resetCuArea(layout, shape.width, shape.height);
    reference->fillMvRefPair(motion, layout, 0, shape.width, shape.height);
    reference->fillMvd(mvd, layout, 0, shape.width, shape.height);
    expectSameMotion(*field, reference.f);

    // The single-array forms, and resetCuArea on the CU again.
    field->fillMv(MotionVector(2, 2), 0);
    field->fillRefIdx(1, 0);
    expectBlock(*field, 0, 0, shape.width, shape.height, MvRefPair(MotionVector(2, 2), 1), mvd);
    field->resetCuArea();
    expectBlock(*field, 0, 0, shape.width, shape.height, MvRefPair(MotionVector(), -1), MotionVector());
  }
}

// In a CTU record a fill at a CU's z-order index covers the size stored there for the
// channel type being coded: the luma and chroma trees of an I slice differ.
TEST(OwnedMotionFieldCtu, FillAtACuOfTheCtuTakesItsSizeOfTheCodedTree)
{
  CuTestPicture p(64, 64, 64);
  p.startAll();
  TComDataCU* ctu = p.ctu(0);
  TrialCU leaf(p.pic);
  TrialCU part(p.pic);
  p.pic.resetCodedAreaInCTU();
  // Luma: the centre of a vertical triple split of the bottom-right 32 x 32, 16 x 32 at (40, 32).
  leaf->initQuadSubCU(ctu, 3, 1, 30);
  leaf->storeBTSplitMode(SPLIT_CODE_VER_TT, 32, 32, 0);
  part->initBinarySubCU(leaf.get(), 1, 1, 16, 32, TT_SUBCU_VER_CENTRE, 30);
  part->storeToCtu(1, 16, 32);
  // Chroma: the whole 32 x 32 at (32, 32).
  p.slice()->setTextType(CHANNEL_TYPE_CHROMA);
  leaf->initQuadSubCU(ctu, 3, 1, 30);
  leaf->storeToCtu(1, 32, 32);

  CuMotionField* field = ctu->getCUMvField(REF_PIC_LIST_1);
  const uint32_t centre = ctuPartAt(40, 32);
  const uint32_t quarter = ctuPartAt(32, 32);
  for (ChannelType ch : { CHANNEL_TYPE_LUMA, CHANNEL_TYPE_CHROMA })
  {
    SCOPED_TRACE(ch == CHANNEL_TYPE_LUMA ? "luma tree" : "chroma tree");
    p.slice()->setTextType(ch);
    fillStale(*field);
    const MvRefPair motion(MotionVector(4, -8), 0);
    const uint32_t at = ch == CHANNEL_TYPE_LUMA ? centre : quarter;
    field->fillMvRefPair(motion, at);
    field->fillMvd(MotionVector(3, 3), at);
    if (ch == CHANNEL_TYPE_LUMA)
    {
      expectBlock(*field, 40, 32, 16, 32, motion, MotionVector(3, 3));
    }
    else
    {
      expectBlock(*field, 32, 32, 32, 32, motion, MotionVector(3, 3));
    }
  }
}

// A rectangle below the CU size, addressed through the CU whose index space the field
// uses: a trial CU's own field, and the CTU's field at the CU's absolute partition.
TEST_F(OwnedMotionFieldTest, SetMvFieldRectAddressesThroughTheGivenCu)
{
  TComDataCU* sub = initShape(kShapes[4]);  // vertical triple centre, 16 x 32 at (8, 0) of the leaf
  CuMotionField* field = sub->getCUMvField(REF_PIC_LIST_0);
  fillStale(*field);
  const MvRefPair motion(MotionVector(6, 7), 2);
  // The 8 x 8 sub-block at (8, 16) of the CU.
  field->setMvFieldRect(sub, ctuPartAt(8, 16), motion, 8, 8);
  expectBlock(*field, 8, 16, 8, 8, motion, kStaleMvd);

  // The same sub-block in the CTU record: the CU lies at (40, 32) of the CTU.
  TComDataCU* ctu = pic.ctu(1);
  CuMotionField* ctuField = ctu->getCUMvField(REF_PIC_LIST_0);
  fillStale(*ctuField);
  ctuField->setMvFieldRect(ctu, ctuPartAt(48, 48), motion, 8, 8);
  expectBlock(*ctuField, 48, 48, 8, 8, motion, kStaleMvd);
}

TEST_F(OwnedMotionFieldTest, ComplexMergeMotionOverANonSquareCu)
{
  TComDataCU* sub = initShape(kShapes[3]);  // horizontal triple centre, 32 x 16
  // Type 2 (LT, RT, RB), six parameters: mv = (x, -y) at the corner points.
  MergeComplexCandidateRecord record;
  record.cornerMotion[0] = MvRefPair(MotionVector(-2, 2), 1);
  record.cornerMotion[2] = MvRefPair(MotionVector(34, 2), 1);
  record.cornerMotion[4] = MvRefPair(MotionVector(34, -18), 1);
  record.modelType[6] = 2;
  CuMotionField* field = sub->getCUMvField(REF_PIC_LIST_0);
  fillStale(*field);
  field->applyComplexMergeRecord(record, 6, 0, 0);

  Field reference(kCtuParts);
  fillStale(reference.f);
  reference->deriveComplexMergeMotion(record, 6, 0, sub->getPartitionLayout(), 0, 32, 16);
  expectSameMotion(*field, reference.f);
  for (uint32_t y = 0; y < 64; y += 4)
  {
    for (uint32_t x = 0; x < 64; x += 4)
    {
      const bool in = x < 32 && y < 16;
      const uint32_t p = ctuPartAt(x, y);
      ASSERT_EQ(field->getMv(p), in ? MotionVector(int(x) + 2, -int(y) - 2) : kStale.getMv()) << x << ", " << y;
      ASSERT_EQ(field->getRefIdx(p), in ? 1 : kStale.getRefIdx());
      ASSERT_EQ(field->getMvd(p), kStaleMvd);
    }
  }
  // Off the CTU origin only the CU's own top-left partition may be given.
  EXPECT_DEBUG_DEATH(field->deriveComplexMergeMotion(record, 6, 0, ctuPartAt(0, 8)),
                     "m_pcCU->getZorderIdxInCtu\\(\\)==0");
}
}  // namespace
