#pragma once
// Process-wide tables that every coding stage indexes: size-to-log2, the z-order,
// raster and sample-offset maps of the 4x4 units inside a CTU, the coefficient scans
// of every block shape, the transform bases, the rotation table of the secondary
// transform, the intra 4-tap interpolation filters and a few name lookups.

#include "CommonDef.h"

// All tables except the unit maps are filled by initGlobalTables (the codec top's create);
// the scans are freed by destroyGlobalTables. The unit maps are built by buildCtuUnitMaps.

// log2(side) - 2 for the sides 4..128; side 1 gives -2, every other entry -1.
extern int8_t g_aucConvertToBit[MAX_CU_SIZE + 1];

// z-order index <-> raster index of the 4x4 units of a CTU, and the sample offsets
// of each unit (raster index) inside the CTU.
extern uint32_t ZscanToRasterTable[MAX_NUM_PARTS_IN_CTU];
extern uint32_t g_auiRasterToZscan[MAX_NUM_PARTS_IN_CTU];
extern uint32_t RasterToPelTables[2][MAX_NUM_PARTS_IN_CTU];  // [0] X offsets, [1] Y offsets

static const int MAX_LOG2_SCAN_SIDE = 8;  // log2 of the side: 0..7 (1..128 samples)
// [grouping][scan type][log2 width][log2 height]: raster positions (y * width + x) in scan order.
// Grouped scans use 4x4 groups, or 2x2 groups when a side is 2; blocks with a side of 1 have
// no grouped scan (their grouped arrays hold zeros).
extern uint32_t* ScanOrderTables[SCAN_NUMBER_OF_GROUP_TYPES][SCAN_NUMBER_OF_TYPES][MAX_LOG2_SCAN_SIDE][MAX_LOG2_SCAN_SIDE];

// Integer transform bases [type][k][n], types 0 DCT-II, 1 DCT-V, 2 DCT-VIII, 3 DST-I, 4 DST-VII.
// One set of five N x N matrices for each N = 2, 4, ..., 128.
struct TransformMatrixStore
{
  int16_t size2[NUM_TRANSFORM_TYPES][2][2];
  int16_t size4[NUM_TRANSFORM_TYPES][4][4];
  int16_t size8[NUM_TRANSFORM_TYPES][8][8];
  int16_t size16[NUM_TRANSFORM_TYPES][16][16];
  int16_t size32[NUM_TRANSFORM_TYPES][32][32];
  int16_t size64[NUM_TRANSFORM_TYPES][64][64];
  int16_t size128[NUM_TRANSFORM_TYPES][128][128];
};
extern TransformMatrixStore TransformMatrices;
// The basis of the given type and size N (2..128) as a row-major N x N matrix.
const int16_t* getTransformMatrix(int type, int size);

// {cos, sin} of a * pi / 128, times 1024, rounded.
extern int32_t RotationTable[256][2];

// Intra 4-tap interpolation filters by 1/32-sample phase; the taps of each phase sum to 256.
extern int32_t g_intraSharpInterpolationTaps[32][4];
extern int32_t g_intraSmoothInterpolationTaps[32][4];

// Builds every table above except the unit maps. It may run again (another codec top): the
// tables get the same values and the scan arrays keep their addresses.
void initGlobalTables();
// Frees the scan arrays and sets their pointers to null; the other tables stay.
void destroyGlobalTables();

// Builders of the z-order, raster and pel maps for a CTU size and total depth
// (number of quadtree levels down to the 4x4 unit). Run in this order.
void buildZscanToRaster(int maxDepth, int depth, uint32_t startValue, uint32_t*& cursor);
void buildRasterToZscan(int maxWidth, int maxHeight, int maxDepth);
void buildRasterToPel(int maxWidth, int maxHeight, int maxDepth);
// Runs the three builders for a CTU of the given size and total depth.
void buildCtuUnitMaps(int maxWidth, int maxHeight, int totalDepth);

inline uint32_t lookupZscanIndex(int x, int y, int unitsPerRow)
{
  return g_auiRasterToZscan[(x >> 2) + (y >> 2) * unitsPerRow];
}

// Walks one rectangle in one scan type, returning positions in an array of the given stride.
class ScanGenerator
{
public:
  ScanGenerator(uint32_t blockWidth, uint32_t blockHeight, uint32_t stride, COEFF_SCAN_TYPE scanType);
  // Position (line + offsetY) * stride + column + offsetX of the current entry, then advances.
  // An unknown scan type ends the program with exit code 1.
  uint32_t GetNextIndex(uint32_t offsetX, uint32_t offsetY);
  uint32_t GetCurrentX() const { return m_column; }
  uint32_t GetCurrentY() const { return m_line; }

private:
  uint32_t m_line;
  uint32_t m_column;
  const uint32_t m_blockWidth;
  const uint32_t m_blockHeight;
  const uint32_t m_stride;
  const COEFF_SCAN_TYPE m_scanType;
};

static const int MAX_NUM_SCAN_REORDER_VALUES = 1024;
// In-place reorders of width x height values (at most 1024) through a copy:
// scan to raster stores value i at position scan[i]; raster to scan is its inverse.
void reorderScanToRaster(int32_t* values, const uint32_t* scan, int width, int height);
void reorderRasterToScan(int32_t* values, const uint32_t* scan, int width, int height);

// "UNK" for types without a name.
const char* getNalUnitTypeName(int nalUnitType);

// Empty or "UNCHANGED" gives IPCOLOURSPACE_UNCHANGED; an unknown name gives
// NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS. Exact, case-sensitive match.
InputColourSpaceConversion parseColourSpaceConversion(const char* text);
// The help text listing the accepted names.
const char* getColourSpaceConversionList();

// True for the linear-model chroma modes 67 to 72.
inline bool isLMChromaMode(uint32_t mode) { return mode >= (uint32_t)LM_CHROMA_IDX && mode <= (uint32_t)MAX_LM_CHROMA_IDX; }

// Last-significant-position coding: positions 0..127 of a row or column fall into 14 groups
// (0, 1, 2, 3, then two groups per power of two); a group's suffix counts from its minimum.
static const int NUM_LAST_POSITION_GROUPS = 14;
struct CoefficientGroupTableSet
{
  uint8_t groupIndex[MAX_CU_SIZE];                     // group of each position
  uint32_t minPosition[NUM_LAST_POSITION_GROUPS];     // first position of each group
};
extern CoefficientGroupTableSet CoefficientGroupTables;

// ---- Chroma intra modes of 4:2:2 pictures ----
// The mode whose direction a chroma intra mode (0..67) has on the 4:2:2 chroma grid,
// whose samples are twice as high as wide.
static const int NUM_CHROMA_422_MAPPED_MODES = 68;
extern const uint8_t g_chroma422IntraAngleMappingTable[NUM_CHROMA_422_MAPPED_MODES];
