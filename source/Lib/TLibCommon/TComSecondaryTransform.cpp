// TComTrQuant: the non-separable secondary transform of the low-frequency corner of a
// primary-transform block, and its tables.
//
// The transform is a cascade of Givens rotations on pairs of elements at power-of-two
// distances (a hypercube): the 4x4 form makes 2 passes over the distances 1, 2, 4, 8 on 16
// elements, the 8x8 form 4 passes over 1 .. 32 on 64 elements. Rotations keep 10
// fraction bits; the elements enter at 32 times the coefficients and the last stage's
// 15-bit shift takes that factor out again.

#include "TComSecondaryTransform.h"

#include <algorithm>

#include "TComRom.h"
#include "TComSecondaryTransformKernels.h"
#include "TComTrQuant.h"

int32_t TComTrQuant::s_secondaryForwardWork[64];
int32_t TComTrQuant::s_secondaryInverseWork[64];

namespace
{
const int SECONDARY_INPUT_SCALE = 32;  // removed again by the last stage's 15-bit shift
const int FIRST_MIRRORED_DIRECTION = 35;

// ---- Tables ----

constexpr int NUM_CLASSES = NUM_SECONDARY_TRANSFORM_CLASSES;
constexpr int NUM_SETS = NUM_SECONDARY_TRANSFORM_SETS;

struct SecondaryTransformTables
{
  uint8_t classes[72];
  int32_t params4x4[NUM_CLASSES][NUM_SETS][SECONDARY_TRANSFORM_4x4_STAGES][8];
  int32_t params8x8[NUM_CLASSES][NUM_SETS][SECONDARY_TRANSFORM_8x8_STAGES][32];
  int32_t order4x4[NUM_CLASSES][NUM_SETS][16];
  int32_t order8x8[NUM_CLASSES][NUM_SETS][64];
  int32_t scan8x8[NUM_SECONDARY_TRANSFORM_SCAN_WIDTHS][64];
};

// The known entries of class 0, set 0.
constexpr int32_t KNOWN_4x4_STAGES[2][8] = { { 233, 124, 86, 87, 81, 89, 85, 87 },
                                             { 247, 254, 9, 10, 141, 11, 139, 13 } };
constexpr int32_t KNOWN_8x8_STAGE0[12] = { 228, 231, 217, 226, 226, 232, 218, 225, 230, 232, 218, 227 };
constexpr int32_t KNOWN_4x4_ORDER[16] = { 1, 12, 0, 13, 2, 4, 3, 9, 6, 8, 10, 5, 7, 11, 14, 15 };
constexpr int32_t KNOWN_8x8_ORDER_START[8] = { 63, 62, 55, 61, 54, 47, 53, 60 };

// The generator of the remaining entries: Marsaglia's xorshift32, one stream per table
// kind (0 angles, 1 orders), transform size (4 or 8), class and set, each seeded with
// 0x9E3779B9 ^ (kind << 28) ^ (size << 20) ^ (class << 8) ^ set and run 4 steps before
// use. An angle is the top 8 bits of a step. An order row starts with its known entries
// (if any); the values not among them follow in increasing order and are then shuffled
// by Fisher-Yates from the last place down, place i swapping with place
// known + (step % (i - known + 1)).
struct Xorshift32
{
  uint32_t state;

  constexpr Xorshift32(int kind, int size, int cls, int set)
    : state(0x9E3779B9u ^ (uint32_t(kind) << 28) ^ (uint32_t(size) << 20) ^ (uint32_t(cls) << 8) ^ uint32_t(set))
  {
    for (int i = 0; i < 4; i++)
    {
      next();
    }
  }

  constexpr uint32_t next()
  {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

template <int kStages, int kRotations>
constexpr void generateAngles(int32_t (&params)[kStages][kRotations], int size, int cls, int set)
{
  Xorshift32 rng(0, size, cls, set);
  for (int t = 0; t < kStages; t++)
  {
    for (int i = 0; i < kRotations; i++)
    {
      params[t][i] = int32_t(rng.next() >> 24);
    }
  }
}

template <int kLength>
constexpr void generateOrder(int32_t (&order)[kLength], int size, int cls, int set, const int32_t* known,
                             int numKnown)
{
  bool used[kLength] = {};
  for (int k = 0; k < numKnown; k++)
  {
    order[k] = known[k];
    used[known[k]] = true;
  }
  int fill = numKnown;
  for (int v = 0; v < kLength; v++)
  {
    if (!used[v])
    {
      order[fill++] = v;
    }
  }
  Xorshift32 rng(1, size, cls, set);
  for (int i = kLength - 1; i > numKnown; i--)
  {
    const int j = numKnown + int(rng.next() % uint32_t(i - numKnown + 1));
    const int32_t t = order[i];
    order[i] = order[j];
    order[j] = t;
  }
}

constexpr SecondaryTransformTables buildSecondaryTransformTables()
{
  SecondaryTransformTables t{};
  for (int m = 0; m < 72; m++)
  {
    t.classes[m] = uint8_t(m < FIRST_MIRRORED_DIRECTION ? m : (m <= VDIA_IDX ? 68 - m : PLANAR_IDX));
  }
  for (int c = 0; c < NUM_CLASSES; c++)
  {
    for (int s = 0; s < NUM_SETS; s++)
    {
      const bool known = c == 0 && s == 0;
      generateAngles(t.params4x4[c][s], 4, c, s);
      generateAngles(t.params8x8[c][s], 8, c, s);
      generateOrder(t.order4x4[c][s], 4, c, s, KNOWN_4x4_ORDER, known ? 16 : 0);
      generateOrder(t.order8x8[c][s], 8, c, s, KNOWN_8x8_ORDER_START, known ? 8 : 0);
    }
  }
  for (int stage = 0; stage < 2; stage++)
  {
    for (int i = 0; i < 8; i++)
    {
      t.params4x4[0][0][stage][i] = KNOWN_4x4_STAGES[stage][i];
    }
  }
  for (int i = 0; i < 12; i++)
  {
    t.params8x8[0][0][0][i] = KNOWN_8x8_STAGE0[i];
  }
  for (int row = 0; row < NUM_SECONDARY_TRANSFORM_SCAN_WIDTHS; row++)
  {
    const int width = 8 << row;
    int k = 0;
    for (int group = 0; group < 4; group++)
    {
      const int groupX = (group >> 1) * 4;  // top-left, bottom-left, top-right, bottom-right
      const int groupY = (group & 1) * 4;
      for (int d = 0; d < 7; d++)
      {
        for (int y = d < 3 ? d : 3; y >= 0 && d - y < 4; y--)
        {
          t.scan8x8[row][k++] = (groupY + y) * width + groupX + d - y;
        }
      }
    }
  }
  return t;
}

constexpr SecondaryTransformTables g_tables = buildSecondaryTransformTables();

// ---- Rotations ----

// The angles of every class and set as packed (cos, sin) pairs of RotationTable, in stage
// order: the form the rotation kernels read. Built at the first transform, after
// initGlobalTables has filled RotationTable.
struct RotationPlans
{
  uint32_t plan4x4[NUM_CLASSES][NUM_SETS][SECONDARY_TRANSFORM_4x4_STAGES * 8];
  uint32_t plan8x8[NUM_CLASSES][NUM_SETS][SECONDARY_TRANSFORM_8x8_STAGES * 32];
};

template <int kStages, int kRotations>
void packPlan(const int32_t (&params)[kStages][kRotations], uint32_t* plan)
{
  for (int t = 0; t < kStages; t++)
  {
    for (int i = 0; i < kRotations; i++)
    {
      const int32_t* entry = RotationTable[params[t][i]];
      *plan++ = packRotation(entry[0], entry[1]);
    }
  }
}

const RotationPlans& rotationPlans()
{
  static const RotationPlans* plans = [] {
    assert(RotationTable[0][0] == 1024 && "initGlobalTables builds RotationTable first");
    static RotationPlans p;
    for (int c = 0; c < NUM_CLASSES; c++)
    {
      for (int s = 0; s < NUM_SETS; s++)
      {
        packPlan(g_tables.params4x4[c][s], p.plan4x4[c][s]);
        packPlan(g_tables.params8x8[c][s], p.plan8x8[c][s]);
      }
    }
    return &p;
  }();
  return *plans;
}

void checkSet(int set)
{
  (void)set;
  assert(set >= 0 && set + 1 < 4 && "index<4");
}

// The parameters of one TU's transform.
struct SecondaryTransformSetup
{
  int side;         // 4 or 8
  int cls;
  int set;
  bool transposed;  // mirrored directions gather the corner transposed
  const uint32_t* tuScan;     // side 4: the TU's own coefficient scan
  const int32_t* regionScan;  // side 8: the region scan of the TU width
  const int32_t* order;
};

// False when the index does not fit the direction (the TU is left as it is).
bool setupSecondaryTransform(const TrQuantTuParams& tu, SecondaryTransformSetup& setup, bool inverse)
{
  int m = tu.secondaryTransformDir;
  if (isLuma(tu.compID))
  {
    if (inverse)
    {
      assert(m < NUM_INTRA_MODE - 1 && "uiIntraMode<NUM_INTRA_MODE-1");
    }
    else
    {
      assert(m < NUM_INTRA_MODE - 1 && "uiIntraMode < NUM_INTRA_MODE - 1");
    }
  }
  else if (m >= LM_CHROMA_IDX)
  {
    m = PLANAR_IDX;
  }
  const int index = tu.secondaryTransformIdx;
  if (index >= (m <= DC_IDX ? 2 : 4))
  {
    return false;
  }
  setup.side = (tu.width > 4 && tu.height > 4) ? 8 : 4;
  setup.cls = g_secondaryTransformClass[m];
  setup.set = index - 1;
  setup.transposed = m >= FIRST_MIRRORED_DIRECTION;
  setup.tuScan = tu.scan;
  setup.regionScan = setup.side == 8 ? g_secondaryTransform8x8Scan[tu.log2Width() - 3] : nullptr;
  setup.order = setup.side == 8 ? g_secondaryTransform8x8Order[setup.cls][setup.set]
                                : g_secondaryTransform4x4Order[setup.cls][setup.set];
  return true;
}
}  // namespace

const uint8_t (&g_secondaryTransformClass)[72] = g_tables.classes;
const int32_t (&g_secondaryTransform4x4Params)[NUM_CLASSES][NUM_SETS][SECONDARY_TRANSFORM_4x4_STAGES][8] =
  g_tables.params4x4;
const int32_t (&g_secondaryTransform8x8Params)[NUM_CLASSES][NUM_SETS][SECONDARY_TRANSFORM_8x8_STAGES][32] =
  g_tables.params8x8;
const int32_t (&g_secondaryTransform4x4Order)[NUM_CLASSES][NUM_SETS][16] = g_tables.order4x4;
const int32_t (&g_secondaryTransform8x8Order)[NUM_CLASSES][NUM_SETS][64] = g_tables.order8x8;
const int32_t (&g_secondaryTransform8x8Scan)[NUM_SECONDARY_TRANSFORM_SCAN_WIDTHS][64] = g_tables.scan8x8;

void TComTrQuant::forwardSecondaryTransform4x4(int cls, int set)
{
  checkSet(set);
  activeRotationKernels().forward(s_secondaryForwardWork, 16, rotationPlans().plan4x4[cls][set],
                                  SECONDARY_TRANSFORM_4x4_STAGES);
}

void TComTrQuant::forwardSecondaryTransform8x8(int cls, int set)
{
  checkSet(set);
  activeRotationKernels().forward(s_secondaryForwardWork, 64, rotationPlans().plan8x8[cls][set],
                                  SECONDARY_TRANSFORM_8x8_STAGES);
}

void TComTrQuant::inverseSecondaryTransform4x4(int cls, int set)
{
  checkSet(set);
  activeRotationKernels().inverse(s_secondaryInverseWork, 16, rotationPlans().plan4x4[cls][set],
                                  SECONDARY_TRANSFORM_4x4_STAGES);
}

void TComTrQuant::inverseSecondaryTransform8x8(int cls, int set)
{
  checkSet(set);
  activeRotationKernels().inverse(s_secondaryInverseWork, 64, rotationPlans().plan8x8[cls][set],
                                  SECONDARY_TRANSFORM_8x8_STAGES);
}

bool TComTrQuant::secondaryTransformApplies(const TrQuantTuParams& tu)
{
  return tu.secondaryTransformIdx != 0 && tu.width >= 4 && tu.height >= 4 && !tu.transformSkip &&
         !tu.transquantBypass;
}

bool TComTrQuant::secondaryTransformTakesEffect(const TrQuantTuParams& tu)
{
  SecondaryTransformSetup setup;
  return secondaryTransformApplies(tu) && setupSecondaryTransform(tu, setup, false);
}

void TComTrQuant::applyForwardSecondaryTransform(const TrQuantTuParams& tu, TCoeff* coeff)
{
  SecondaryTransformSetup setup;
  if (!setupSecondaryTransform(tu, setup, false))
  {
    return;
  }
  const int f = setup.side;
  int32_t* v = s_secondaryForwardWork;
  // Separate loops for the two gathers, so that the row copy runs in vector form.
  if (setup.transposed)
  {
    for (int r = 0; r < f; r++)
    {
      for (int col = 0; col < f; col++)
      {
        v[col * f + r] = coeff[r * tu.width + col] * SECONDARY_INPUT_SCALE;
      }
    }
  }
  else
  {
    for (int r = 0; r < f; r++)
    {
      for (int col = 0; col < f; col++)
      {
        v[r * f + col] = coeff[r * tu.width + col] * SECONDARY_INPUT_SCALE;
      }
    }
  }
  if (f == 4)
  {
    forwardSecondaryTransform4x4(setup.cls, setup.set);
  }
  else
  {
    forwardSecondaryTransform8x8(setup.cls, setup.set);
  }
  if (setup.regionScan)
  {
    for (int k = 0; k < 64; k++)
    {
      coeff[setup.regionScan[k]] = v[setup.order[k]];
    }
  }
  else
  {
    for (int k = 0; k < f * f; k++)
    {
      coeff[setup.tuScan[k]] = v[setup.order[k]];
    }
  }
}

void TComTrQuant::applyInverseSecondaryTransform(const TrQuantTuParams& tu, TCoeff* coeff)
{
  SecondaryTransformSetup setup;
  if (!setupSecondaryTransform(tu, setup, true))
  {
    return;
  }
  const int f = setup.side;
  int32_t* v = s_secondaryInverseWork;
  if (setup.regionScan)
  {
    for (int k = 0; k < 64; k++)
    {
      v[setup.order[k]] = coeff[setup.regionScan[k]] * SECONDARY_INPUT_SCALE;
    }
  }
  else
  {
    for (int k = 0; k < f * f; k++)
    {
      v[setup.order[k]] = coeff[setup.tuScan[k]] * SECONDARY_INPUT_SCALE;
    }
  }
  if (f == 4)
  {
    inverseSecondaryTransform4x4(setup.cls, setup.set);
  }
  else
  {
    inverseSecondaryTransform8x8(setup.cls, setup.set);
  }
  if (setup.transposed)
  {
    for (int r = 0; r < f; r++)
    {
      for (int col = 0; col < f; col++)
      {
        coeff[r * tu.width + col] = v[col * f + r];
      }
    }
  }
  else
  {
    for (int r = 0; r < f; r++)
    {
      std::copy(v + r * f, v + (r + 1) * f, coeff + r * tu.width);
    }
  }
}
