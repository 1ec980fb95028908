#include "TComRom.h"

#include <cmath>
#include <cstring>

uint32_t ZscanToRasterTable[MAX_NUM_PARTS_IN_CTU];
uint32_t g_auiRasterToZscan[MAX_NUM_PARTS_IN_CTU];
uint32_t RasterToPelTables[2][MAX_NUM_PARTS_IN_CTU];

void buildZscanToRaster(int maxDepth, int depth, uint32_t startValue, uint32_t*& cursor)
{
  const uint32_t stride = 1u << (maxDepth - 1);
  if (depth == maxDepth)
  {
    *cursor++ = startValue;
    return;
  }
  const uint32_t step = stride >> depth;
  buildZscanToRaster(maxDepth, depth + 1, startValue, cursor);
  buildZscanToRaster(maxDepth, depth + 1, startValue + step, cursor);
  buildZscanToRaster(maxDepth, depth + 1, startValue + step * stride, cursor);
  buildZscanToRaster(maxDepth, depth + 1, startValue + step * stride + step, cursor);
}

void buildRasterToZscan(int maxWidth, int maxHeight, int maxDepth)
{
  const uint32_t unitsW = maxWidth / (maxWidth >> (maxDepth - 1));
  const uint32_t unitsH = maxHeight / (maxHeight >> (maxDepth - 1));
  for (uint32_t i = 0; i < unitsW * unitsH; i++)
  {
    g_auiRasterToZscan[ZscanToRasterTable[i]] = i;
  }
}

void buildRasterToPel(int maxWidth, int maxHeight, int maxDepth)
{
  const uint32_t minW = maxWidth >> (maxDepth - 1);
  const uint32_t unitsW = maxWidth / minW;
  const uint32_t unitsH = maxHeight / (maxHeight >> (maxDepth - 1));

  uint32_t* xTable = RasterToPelTables[0];
  uint32_t* yTable = RasterToPelTables[1];
  xTable[0] = 0;
  for (uint32_t i = 1; i < unitsW; i++)
  {
    xTable[i] = xTable[i - 1] + minW;
  }
  for (uint32_t row = 1; row < unitsH; row++)
  {
    std::copy(xTable, xTable + unitsW, xTable + row * unitsW);
  }
  // The vertical step is the unit width: CTUs are square.
  for (uint32_t i = 1; i < unitsW * unitsH; i++)
  {
    yTable[i] = (i / unitsW) * minW;
  }
}

void buildCtuUnitMaps(int maxWidth, int maxHeight, int totalDepth)
{
  uint32_t* cursor = ZscanToRasterTable;
  if (totalDepth == 1)
  {
    *cursor = 0;
  }
  else
  {
    buildZscanToRaster(totalDepth, 1, 0, cursor);
  }
  buildRasterToZscan(maxWidth, maxHeight, totalDepth);
  buildRasterToPel(maxWidth, maxHeight, totalDepth);
}

// ---------------------------------------------------------------------------------------
// Size-to-log2 table, transform bases, rotation table and intra filters
// ---------------------------------------------------------------------------------------

int8_t g_aucConvertToBit[MAX_CU_SIZE + 1];

TransformMatrixStore TransformMatrices;
CoefficientGroupTableSet CoefficientGroupTables;

int32_t RotationTable[256][2];

// Rows 17..31 are the mirror images of rows 15..1 and are filled by initGlobalTables.
int32_t g_intraSharpInterpolationTaps[32][4] = {
  { 0, 256, 0, 0 },       { -3, 252, 8, -1 },     { -5, 247, 17, -3 },    { -7, 242, 25, -4 },
  { -9, 236, 34, -5 },    { -10, 230, 43, -7 },   { -12, 224, 52, -8 },   { -13, 217, 61, -9 },
  { -14, 210, 70, -10 },  { -15, 203, 79, -11 },  { -16, 195, 89, -12 },  { -16, 187, 98, -13 },
  { -16, 179, 107, -14 }, { -16, 170, 116, -14 }, { -17, 162, 126, -15 }, { -16, 153, 135, -16 },
  { -16, 144, 144, -16 },
};
int32_t g_intraSmoothInterpolationTaps[32][4] = {
  { 47, 161, 47, 1 },  { 43, 161, 51, 1 },  { 40, 160, 54, 2 },  { 37, 159, 58, 2 },  { 34, 158, 62, 2 },
  { 31, 156, 67, 2 },  { 28, 154, 71, 3 },  { 26, 151, 76, 3 },  { 23, 149, 80, 4 },  { 21, 146, 85, 4 },
  { 19, 142, 90, 5 },  { 17, 139, 94, 6 },  { 16, 135, 99, 6 },  { 14, 131, 104, 7 }, { 13, 127, 108, 8 },
  { 11, 123, 113, 9 }, { 10, 118, 118, 10 },
};

uint32_t* ScanOrderTables[SCAN_NUMBER_OF_GROUP_TYPES][SCAN_NUMBER_OF_TYPES][MAX_LOG2_SCAN_SIDE][MAX_LOG2_SCAN_SIDE];

namespace
{
const double ROM_PI = 3.14159265358979323846;

void initConvertToBit()
{
  std::fill(g_aucConvertToBit, g_aucConvertToBit + MAX_CU_SIZE + 1, int8_t(-1));
  int8_t value = 0;
  for (int side = 4; side <= MAX_CU_SIZE; side *= 2)
  {
    g_aucConvertToBit[side] = value++;
  }
  g_aucConvertToBit[2] = -1;
  g_aucConvertToBit[1] = -2;
}

// Fills the five N x N bases of one size, scaled by sqrt(N) * 256 and rounded half away
// from zero. Plain double arithmetic in a fixed order: encoder and decoder must agree.
void initTransformBases(int16_t* bases, int N)
{
  const double s = std::sqrt(double(N)) * 256.0;
  const double n05 = double(N) - 0.5;
  const double p05 = double(N) + 0.5;
  for (int type = 0; type < NUM_TRANSFORM_TYPES; type++)
  {
    int16_t* basis = bases + type * N * N;
    for (int k = 0; k < N; k++)
    {
      for (int n = 0; n < N; n++)
      {
        const double wk = k == 0 ? std::sqrt(0.5) : 1.0;
        const double wn = n == 0 ? std::sqrt(0.5) : 1.0;
        double v = 0.0;
        switch (type)
        {
        case 0:  // DCT-II
          v = std::cos(ROM_PI * (n + 0.5) * k / N) * wk * std::sqrt(2.0 / N);
          break;
        case 1:  // DCT-V
          v = std::cos(ROM_PI * n * k / n05) * wk * wn * std::sqrt(2.0 / n05);
          break;
        case 2:  // DCT-VIII
          v = std::cos(ROM_PI * (k + 0.5) * (n + 0.5) / p05) * std::sqrt(2.0 / p05);
          break;
        case 3:  // DST-I
          v = std::sin(ROM_PI * (n + 1) * (k + 1) / (N + 1.0)) * std::sqrt(2.0 / (N + 1.0));
          break;
        default:  // DST-VII
          v = std::sin(ROM_PI * (k + 0.5) * (n + 1) / p05) * std::sqrt(2.0 / p05);
          break;
        }
        basis[k * N + n] = int16_t(v > 0 ? std::trunc(s * v + 0.5) : std::trunc(s * v - 0.5));
      }
    }
  }
}

void initRotationTable()
{
  for (int a = 0; a < 256; a++)
  {
    const double angle = a * 2.0 * ROM_PI / 256.0;
    RotationTable[a][0] = int32_t(std::floor(1024.0 * std::cos(angle) + 0.5));
    RotationTable[a][1] = int32_t(std::floor(1024.0 * std::sin(angle) + 0.5));
  }
}

void mirrorIntraFilter(int32_t taps[32][4])
{
  for (int r = 17; r < 32; r++)
  {
    for (int j = 0; j < 4; j++)
    {
      taps[r][j] = taps[32 - r][3 - j];
    }
  }
}

void fillScan(uint32_t* scan, uint32_t width, uint32_t height, COEFF_SCAN_TYPE scanType)
{
  ScanGenerator gen(width, height, width, scanType);
  for (uint32_t i = 0; i < width * height; i++)
  {
    scan[i] = gen.GetNextIndex(0, 0);
  }
}

// Coefficient-group scan: groups of g x g in the scan order over the group grid, each
// group scanned in the same order.
void fillGroupedScan(uint32_t* scan, uint32_t width, uint32_t height, uint32_t g, COEFF_SCAN_TYPE scanType)
{
  const uint32_t groupsW = width / g;
  const uint32_t groupsH = height / g;
  ScanGenerator groupGen(groupsW, groupsH, g, scanType);
  uint32_t pos = 0;
  for (uint32_t group = 0; group < groupsW * groupsH; group++)
  {
    const uint32_t offsetX = groupGen.GetCurrentX() * g;
    const uint32_t offsetY = groupGen.GetCurrentY() * g;
    ScanGenerator inGroupGen(g, g, width, scanType);
    for (uint32_t i = 0; i < g * g; i++)
    {
      scan[pos++] = inGroupGen.GetNextIndex(offsetX, offsetY);
    }
    groupGen.GetNextIndex(0, 0);
  }
}

// A scan array is allocated on the first build only. A later build refills it in place with
// the same positions, so pointers taken from the table by a coder that is still alive stay
// valid when another codec top is created. Zero-initialised: grouped arrays of blocks with a
// side of 1 are never written.
uint32_t* allocateScan(uint32_t*& slot, uint32_t count)
{
  if (slot == nullptr)
  {
    slot = new uint32_t[count]();
  }
  return slot;
}

void initScanOrderTables()
{
  for (int log2H = 0; log2H < MAX_LOG2_SCAN_SIDE; log2H++)
  {
    for (int log2W = 0; log2W < MAX_LOG2_SCAN_SIDE; log2W++)
    {
      const uint32_t W = 1u << log2W;
      const uint32_t H = 1u << log2H;
      const uint32_t count = W * H;

      for (int t = 0; t < SCAN_NUMBER_OF_TYPES; t++)
      {
        uint32_t* scan = allocateScan(ScanOrderTables[SCAN_UNGROUPED][t][log2W][log2H], count);
        if (W == 2 && H == 2 && t == SCAN_VER)
        {
          // The 2x2 vertical scan is the horizontal one.
          std::copy_n(ScanOrderTables[SCAN_UNGROUPED][SCAN_HOR][log2W][log2H], count, scan);
        }
        else
        {
          fillScan(scan, W, H, COEFF_SCAN_TYPE(t));
        }
      }

      // Blocks with a side of 1 have no group grid; their grouped arrays stay zero.
      const uint32_t g = (W == 2 || H == 2) ? 2 : 4;
      for (int t = 0; t < SCAN_NUMBER_OF_TYPES; t++)
      {
        uint32_t* scan = allocateScan(ScanOrderTables[SCAN_GROUPED_4x4][t][log2W][log2H], count);
        if (W == 8 && H == 8 && t != SCAN_DIAG)
        {
          // 8x8 horizontal and vertical scans run over whole lines, not 4x4 groups.
          std::copy_n(ScanOrderTables[SCAN_UNGROUPED][t][log2W][log2H], count, scan);
        }
        else
        {
          fillGroupedScan(scan, W, H, g, COEFF_SCAN_TYPE(t));
        }
      }
    }
  }
}
// Groups 0..3 are the positions 0..3; above, each power of two 2^k splits into two groups
// of 2^(k-1) positions: group 2k for its lower half and 2k + 1 for its upper half.
void initCoefficientGroupTables()
{
  for (uint32_t pos = 0; pos < uint32_t(MAX_CU_SIZE); pos++)
  {
    uint32_t group = pos;
    if (pos >= 4)
    {
      int k = 0;
      while ((pos >> (k + 1)) != 0)
      {
        k++;
      }
      group = 2 * k + ((pos >> (k - 1)) & 1);
    }
    CoefficientGroupTables.groupIndex[pos] = uint8_t(group);
  }
  for (int group = NUM_LAST_POSITION_GROUPS - 1; group >= 0; group--)
  {
    for (uint32_t pos = 0; pos < uint32_t(MAX_CU_SIZE); pos++)
    {
      if (CoefficientGroupTables.groupIndex[pos] == group)
      {
        CoefficientGroupTables.minPosition[group] = pos;
        break;
      }
    }
  }
}
}  // namespace

const int16_t* getTransformMatrix(int type, int size)
{
  assert(type >= 0 && type < NUM_TRANSFORM_TYPES);
  switch (size)
  {
  case 2: return &TransformMatrices.size2[type][0][0];
  case 4: return &TransformMatrices.size4[type][0][0];
  case 8: return &TransformMatrices.size8[type][0][0];
  case 16: return &TransformMatrices.size16[type][0][0];
  case 32: return &TransformMatrices.size32[type][0][0];
  case 64: return &TransformMatrices.size64[type][0][0];
  case 128: return &TransformMatrices.size128[type][0][0];
  default: assert(!"transform size must be a power of two from 2 to 128"); return nullptr;
  }
}

void initGlobalTables()
{
  initConvertToBit();

  initTransformBases(&TransformMatrices.size2[0][0][0], 2);
  initTransformBases(&TransformMatrices.size4[0][0][0], 4);
  initTransformBases(&TransformMatrices.size8[0][0][0], 8);
  initTransformBases(&TransformMatrices.size16[0][0][0], 16);
  initTransformBases(&TransformMatrices.size32[0][0][0], 32);
  initTransformBases(&TransformMatrices.size64[0][0][0], 64);
  initTransformBases(&TransformMatrices.size128[0][0][0], 128);

  mirrorIntraFilter(g_intraSharpInterpolationTaps);
  mirrorIntraFilter(g_intraSmoothInterpolationTaps);

  initRotationTable();
  initCoefficientGroupTables();

  initScanOrderTables();
}

void destroyGlobalTables()
{
  uint32_t** scans = &ScanOrderTables[0][0][0][0];
  const size_t numScans = sizeof(ScanOrderTables) / sizeof(ScanOrderTables[0][0][0][0]);
  for (size_t i = 0; i < numScans; i++)
  {
    delete[] scans[i];
    scans[i] = nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// Scan generator and reorders
// ---------------------------------------------------------------------------------------

ScanGenerator::ScanGenerator(uint32_t blockWidth, uint32_t blockHeight, uint32_t stride, COEFF_SCAN_TYPE scanType)
  : m_line(0), m_column(0), m_blockWidth(blockWidth), m_blockHeight(blockHeight), m_stride(stride),
    m_scanType(scanType)
{
}

namespace
{
// One step of a line-by-line walk: along the current line of the given length, or at its
// end to the start of the next line. Horizontal scans walk rows, vertical scans columns.
void stepAlongLine(uint32_t& along, uint32_t& across, uint32_t length)
{
  if (along == length - 1)
  {
    along = 0;
    across++;
  }
  else
  {
    along++;
  }
}
}  // namespace

uint32_t ScanGenerator::GetNextIndex(uint32_t offsetX, uint32_t offsetY)
{
  const uint32_t index = (m_line + offsetY) * m_stride + m_column + offsetX;

  switch (m_scanType)
  {
  case SCAN_DIAG:
    // Each anti-diagonal runs from bottom-left to top-right.
    if (m_column == m_blockWidth - 1 || m_line == 0)
    {
      m_line += m_column + 1;
      m_column = 0;
      if (m_line >= m_blockHeight)
      {
        m_column = m_line - (m_blockHeight - 1);
        m_line = m_blockHeight - 1;
      }
    }
    else
    {
      m_column++;
      m_line--;
    }
    break;
  case SCAN_HOR:
    stepAlongLine(m_column, m_line, m_blockWidth);
    break;
  case SCAN_VER:
    stepAlongLine(m_line, m_column, m_blockHeight);
    break;
  default:
    vexFatal("ERROR: Unknown scan type \"%d\"in ScanGenerator::GetNextIndex", int(m_scanType));
  }
  return index;
}

namespace
{
// In-place permutation of width x height values through a copy, in either direction.
void reorderThroughCopy(int32_t* values, const uint32_t* scan, int width, int height, bool scanToRaster)
{
  const int count = width * height;
  assert(count <= MAX_NUM_SCAN_REORDER_VALUES);
  int32_t copy[MAX_NUM_SCAN_REORDER_VALUES];
  std::copy_n(values, count, copy);
  for (int i = 0; i < count; i++)
  {
    if (scanToRaster)
    {
      values[scan[i]] = copy[i];
    }
    else
    {
      values[i] = copy[scan[i]];
    }
  }
}
}  // namespace

void reorderScanToRaster(int32_t* values, const uint32_t* scan, int width, int height)
{
  reorderThroughCopy(values, scan, width, height, true);
}

void reorderRasterToScan(int32_t* values, const uint32_t* scan, int width, int height)
{
  reorderThroughCopy(values, scan, width, height, false);
}

// ---------------------------------------------------------------------------------------
// Name lookups
// ---------------------------------------------------------------------------------------

const char* getNalUnitTypeName(int nalUnitType)
{
  switch (nalUnitType)
  {
  case NAL_UNIT_CODED_SLICE_TRAIL_R: return "TRAIL_R";
  case NAL_UNIT_CODED_SLICE_TRAIL_N: return "TRAIL_N";
  case NAL_UNIT_CODED_SLICE_TSA_R: return "TSA_R";
  case NAL_UNIT_CODED_SLICE_TSA_N: return "TSA_N";
  case NAL_UNIT_CODED_SLICE_STSA_R: return "STSA_R";
  case NAL_UNIT_CODED_SLICE_STSA_N: return "STSA_N";
  case NAL_UNIT_CODED_SLICE_BLA_W_LP: return "BLA_W_LP";
  case NAL_UNIT_CODED_SLICE_BLA_W_RADL: return "BLA_W_RADL";
  case NAL_UNIT_CODED_SLICE_BLA_N_LP: return "BLA_N_LP";
  case NAL_UNIT_CODED_SLICE_IDR_W_RADL: return "IDR_W_RADL";
  case NAL_UNIT_CODED_SLICE_IDR_N_LP: return "IDR_N_LP";
  case NAL_UNIT_CODED_SLICE_CRA: return "CRA";
  case NAL_UNIT_CODED_SLICE_RADL_R: return "RADL_R";
  case NAL_UNIT_CODED_SLICE_RADL_N: return "RADL_N";
  case NAL_UNIT_CODED_SLICE_RASL_R: return "RASL_R";
  case NAL_UNIT_CODED_SLICE_RASL_N: return "RASL_N";
  case NAL_UNIT_VPS: return "VPS";
  case NAL_UNIT_SPS: return "SPS";
  case NAL_UNIT_PPS: return "PPS";
  case NAL_UNIT_ACCESS_UNIT_DELIMITER: return "AUD";
  case NAL_UNIT_EOS: return "EOS";
  case NAL_UNIT_EOB: return "EOB";
  case NAL_UNIT_FILLER_DATA: return "FILLER";
  case NAL_UNIT_PREFIX_SEI: return "Prefix SEI";
  case NAL_UNIT_SUFFIX_SEI: return "Suffix SEI";
  default: return "UNK";
  }
}

InputColourSpaceConversion parseColourSpaceConversion(const char* text)
{
  // Exact, case-sensitive names; a missing text counts as empty.
  if (text == nullptr || std::strcmp(text, "") == 0 || std::strcmp(text, "UNCHANGED") == 0)
  {
    return IPCOLOURSPACE_UNCHANGED;
  }
  if (std::strcmp(text, "YCbCrtoYCrCb") == 0)
  {
    return IPCOLOURSPACE_YCbCrtoYCrCb;
  }
  if (std::strcmp(text, "YCbCrtoYYY") == 0)
  {
    return IPCOLOURSPACE_YCbCrtoYYY;
  }
  if (std::strcmp(text, "RGBtoGBR") == 0)
  {
    return IPCOLOURSPACE_RGBtoGBR;
  }
  // The count of modes marks an unknown name; the parameter check rejects it.
  return NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS;
}

const char* getColourSpaceConversionList()
{
  return "UNCHANGED, YCbCrtoYCrCb, YCbCrtoYYY or RGBtoGBR";
}

// ---- Chroma intra modes of 4:2:2 pictures ----
const uint8_t g_chroma422IntraAngleMappingTable[NUM_CHROMA_422_MAPPED_MODES] = {
  0,  1,  2,  2,  2,  2,  2,  2,  2,  3,  4,  5,  7,  9,  11, 13, 15, 16, 18, 20, 21, 23, 25,
  27, 29, 31, 32, 33, 34, 35, 37, 37, 49, 40, 40, 41, 42, 43, 43, 44, 44, 45, 45, 46, 46, 47,
  47, 48, 49, 49, 50, 51, 51, 52, 53, 53, 54, 54, 55, 55, 56, 56, 57, 57, 58, 59, 60, 73,
};
