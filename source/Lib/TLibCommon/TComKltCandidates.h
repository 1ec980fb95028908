#pragma once
// Candidates of the template-matching KLT: the constants of the tool, the ordered list of
// the best-matching positions that a candidate search fills, and the explicit description
// of the block being searched (the CU data and pictures it is taken from are the caller's).
//
// A block of side N (4, 8, 16 or 32) is compared, together with an L-shaped template of
// thickness T, against positions that the encoder and the decoder can both see. Up to 100
// positions of lowest distinct cost are kept; they give the block's training samples (and,
// for intra blocks, its prediction), from which the KLT basis is derived.

#include "CommonDef.h"
#include "TComKltKernels.h"
#include "TComMotionInfo.h"
#include "TComPicYuv.h"

// KLT block sides 4, 8, 16, 32 by log2(side) - 2.
static const int KLT_NUM_BLOCK_SIZES = 4;
extern const int g_kltBlockSizes[KLT_NUM_BLOCK_SIZES];
// The integer basis that the forward and inverse KLT of each size use: the rows of the last
// basis derived for the size (process-wide; null until a basis of the size is derived, and
// again once the object that derived it has released its buffers).
extern const int16_t* g_kltBasisTable[KLT_NUM_BLOCK_SIZES];
// Tables of five entries for the sides 4 to 64, indexed by log2(side) - 2.
static const int KLT_NUM_SIZE_ENTRIES = 5;
extern const int g_kltIntraTemplateSize[KLT_NUM_SIZE_ENTRIES];  // template thickness T
extern const int g_kltInterTemplateSize[KLT_NUM_SIZE_ENTRIES];
extern const int g_kltMaxCandidates[KLT_NUM_SIZE_ENTRIES];      // list capacity, 100
extern const int g_kltMinCandidates[KLT_NUM_SIZE_ENTRIES];      // fewest candidates that train a basis, 8

static const int KLT_MAX_CANDIDATES = 100;
static const int KLT_MAX_TEMPLATE_SIZE = 3;
static const int KLT_MAX_BLOCK_SIZE = 32;
static const int KLT_MAX_PATCH_SIZE = KLT_MAX_BLOCK_SIZE + KLT_MAX_TEMPLATE_SIZE;
// Candidates of the prediction average of an intra block.
static const int KLT_NUM_PREDICTION_CANDIDATES = 8;
// Half the inter search window, in whole samples (+-32, the corners +-512 in 1/16 sample).
static const int KLT_INTER_SEARCH_RANGE = 32;
// Reference indices of one inter search: the integer references of both lists, then one
// index per quarter-sample phase picture of every candidate the refinement visits.
static const int KLT_MAX_REFERENCE_INDICES = 1632;

// Index of a KLT block side (4..32) in the per-size tables.
inline int kltSizeIndex(int blockSize)
{
  assert(blockSize == 4 || blockSize == 8 || blockSize == 16 || blockSize == 32);
  return blockSize == 4 ? 0 : blockSize == 8 ? 1 : blockSize == 16 ? 2 : 3;
}

// The lowest-cost candidates of one search in ascending cost. Slots not filled hold the
// threshold of the search, so a cost is a candidate only while it is below the last
// (100th) cost; candidates of equal cost never both enter.
class KltCandidateList
{
public:
  KltCandidateList();
  ~KltCandidateList();
  KltCandidateList(const KltCandidateList&) = delete;
  KltCandidateList& operator=(const KltCandidateList&) = delete;

  // Allocates the arrays once (capacity 100); a second call keeps them.
  void create();
  // Frees the arrays; safe to call twice.
  void destroy();
  bool isCreated() const { return cost != nullptr; }

  // Start of a search: every cost becomes the threshold.
  void resetForIntra(int searchThreshold) { reset(searchThreshold); }
  void resetForInter(int searchThreshold) { reset(searchThreshold); }

  // The worst cost still listed; a new candidate must cost less.
  int worstCost() const { return cost[capacity - 1]; }
  // Inserts a candidate whose cost is below worstCost(), after the last entry of lower
  // cost; a candidate whose cost is already listed is dropped (the earlier one stays).
  // The last entry falls off.
  void insertKltCandidate(int candidateCost, int x, int y, int candidateRefIdx);
  // The entries below the threshold (entries at the end that still hold it do not count).
  int countValid() const;

  int32_t* cost;
  int32_t* posX;  // displacement of each candidate from the block, whole samples
  int32_t* posY;
  int16_t* refIdx;
  int32_t* savedPosX;  // copy taken before the inter refinement
  int32_t* savedPosY;
  int16_t* savedRefIdx;
  int32_t capacity;
  int32_t threshold;

private:
  void reset(int searchThreshold);
};

// Cost thresholds of a search: a quarter of the sample range as mean absolute difference
// over the compared area (inter: the P x P patch; intra: its L-shaped template).
inline int kltInterThreshold(int bitDepth, int blockSize, int templateSize)
{
  const int patchSize = blockSize + templateSize;
  return ((1 << bitDepth) >> 2) * patchSize * patchSize;
}
inline int kltIntraThreshold(int bitDepth, int blockSize, int templateSize)
{
  const int patchSize = blockSize + templateSize;
  return ((1 << bitDepth) >> 2) * (patchSize * patchSize - blockSize * blockSize);
}

// The current picture as the intra search sees it. Positions are luma samples of the
// picture; only samples that are reconstructed, inside the picture and inside the tile
// serve as candidate blocks and templates.
struct KltIntraBlockInfo
{
  const Pel* recOrigin = nullptr;  // luma sample (0, 0) of the current reconstruction
  int recStride = 0;               // in samples
  int picWidth = 0;
  int picHeight = 0;
  int blockX = 0;                  // top-left luma sample of the block
  int blockY = 0;
  int ctuX = 0;                    // top-left luma sample of the block's CTU
  int ctuY = 0;
  int ctuSize = 0;                 // SPS maximum CU width
  // The tile of the block: columns [tileX0, tileX1) and rows [tileY0, tileY1), luma samples.
  int tileX0 = 0;
  int tileY0 = 0;
  int tileX1 = 0;
  int tileY1 = 0;
  // One byte per 4x4 unit of the current CTU in raster order, non-zero where the unit is
  // reconstructed; codedMapStride units per row. CTUs before the current one in raster
  // order count as reconstructed, later ones as not.
  const uint8_t* codedMap = nullptr;
  int codedMapStride = 0;
  int bitDepth = 8;                // luma
};

// One reference picture of the inter search: its POC and its sixteen quarter-sample luma
// phase pictures (entry 4 * vertical phase + horizontal phase; entry 0 the reconstruction),
// all of one stride, with extended borders.
struct KltInterReference
{
  int poc = 0;
  TComPicYuv* const* phasePictures = nullptr;
};

// The block of an inter CU as the inter search sees it.
struct KltInterBlockInfo
{
  const Pel* recOrigin = nullptr;  // luma sample (0, 0) of the current reconstruction (the template)
  int recStride = 0;
  int picWidth = 0;
  int picHeight = 0;
  int blockX = 0;                  // top-left luma sample of the block (the CU's position)
  int blockY = 0;
  int ctuSize = 0;
  int currentPoc = 0;
  int numRefIdx[2] = { 0, 0 };     // active references per list
  const KltInterReference* refs[2] = { nullptr, nullptr };  // numRefIdx entries per list
  MvRefPair motion[2];             // the CU's motion at the block (1/16 sample), refIdx -1: list unused
  int bitDepth = 8;                // luma
};
