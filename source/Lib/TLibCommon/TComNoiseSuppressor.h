#pragma once
// The noise suppressor: a block-matching, three-dimensional collaborative denoiser of a
// whole picture. For reference patches on a regular grid it finds up to seven similar
// luma patches in a diamond search window, stacks each group of 1, 2, 4 or 8 patches,
// shrinks the Walsh-Hadamard coefficients across the group with a Wiener-type gain that
// depends on the noise level sigma, and accumulates the estimates weighted by how often a
// sample was estimated. The chroma planes are filtered with the groups found on luma.
//
// Sample arithmetic after the search is integer: estimates are in units of 1/1024 sample.
// One context serves the process (runNoiseSuppressor); it is rebuilt whenever the picture
// size or bit depth changes, and its shrinkage tables whenever sigma changes.

#include <cstdint>
#include <vector>

#include "TComNoiseSuppressorKernels.h"
#include "YuvPlaneBuffers.h"

class TComPic;
class TComPicYuv;
class TComSlice;

static const int NS_SEARCH_RANGE = 18;     // also the luma padding margin
static const int NS_CHROMA_MARGIN = 9;
static const int NS_MAX_GROUP_SIZE = 8;
static const int NS_TILE_SIZE = 12;        // grid positions a tile side
static const int NS_NUM_SEARCH_OFFSETS = 684;
static const int NS_MAX_BIT_DEPTH = 10;

// Grid positions along one axis, in padded-plane coordinates.
struct IndexSet
{
  uint32_t Size = 0;
  std::vector<uint32_t> Values;
};

struct PatchGroup
{
  uint32_t Count = 0;       // 1, 2, 4 or 8 once filled
  uint32_t Reference = 0;   // padded luma position, row x padded width + column
  uint32_t Positions[NS_MAX_GROUP_SIZE] = {};
};

struct CandidateList
{
  struct Entry
  {
    int32_t Distance;
    uint32_t Position;
    int32_t OffsetIdx;  // index in the offsets of the search (all of them, or the tile's list)
  };
  uint32_t Count = 0;
  Entry Entries[NS_MAX_GROUP_SIZE + 1];
};

struct NoiseSuppressorContext
{
  int32_t SearchRange = 0;
  int32_t PatchSize = 0;
  int32_t MaxGroupSize = 0;
  int32_t Step = 0;
  int32_t BitDepth = 0;
  int32_t Width = 0, Height = 0;
  int32_t ChromaWidth = 0, ChromaHeight = 0;
  std::vector<int16_t> Weights;
  // In units of 1/8 sample, not 1/1024: every estimate is a whole number of eighths below
  // 2^15 in magnitude, and the 16-bit weights count at most 2^15 - 1 of them, so a sum
  // stays below 2^30.
  std::vector<int32_t> Sums;
  IndexSet RowSet, ColSet;
  std::vector<PatchGroup> Groups;
  CandidateList Candidates;
  YuvPlaneBuffers Padded;

  void create(int searchRange, int patchSize, int maxGroupSize, int step, int bitDepth, int width, int height,
              int chromaWidth, int chromaHeight);
  int paddedWidth() const { return Width + 2 * SearchRange; }
  int paddedHeight() const { return Height + 2 * SearchRange; }
  int paddedChromaWidth() const { return ChromaWidth + 2 * NS_CHROMA_MARGIN; }
  int paddedChromaHeight() const { return ChromaHeight + 2 * NS_CHROMA_MARGIN; }
};

// Mirror padding with the edge sample repeated (row -1 = row 0, row -2 = row 1, ...),
// rows first, then columns over the full padded height. dst is resized to
// (width + 2 margin) x (height + 2 margin) when its size differs.
void padPlaneInto(const std::vector<Pel>& src, std::vector<Pel>& dst, int width, int height, int margin);
// True when the patch's variance (double precision) exceeds 1.
bool patchVariance(const Pel* plane, int column, int row, int stride, int patchSize);
// Grid positions start, start + step, ... below length - start, then length - 1 - start
// when the last regular one is smaller; length is the padded length - patch size + 1.
void initCandidateIndexSet(IndexSet& set, int length, int start, int step);
uint32_t largestPowerOfTwoAtMost(uint32_t n);

// The part of the output that a caller reads: the luma blocks of lumaBlock samples whose
// flag (raster order) is set, with the chroma blocks of half that size at the same grid
// position; the whole picture when flags is null. lumaBlock is a power of two (from 2).
struct NsOutputArea
{
  const int32_t* flags = nullptr;
  int lumaBlock = 0;
};

class TComNoiseSuppressor
{
public:
  static TComNoiseSuppressor& instance();
  TComNoiseSuppressor() = default;

  // Denoises input into output (which may be the same object; its planes must already
  // have the input's sizes). Chroma planes are half the luma size; bit depth at most 10.
  // Only the samples of area are exact: the groups none of whose patches meets it are not
  // filtered (a sample's estimate gathers only the groups with a patch over it).
  int run(float sigma, const YuvPlaneBuffers& input, YuvPlaneBuffers& output, int bitDepth,
          const NsOutputArea& area = NsOutputArea());

  // The search offsets in units of the padded luma stride, and as (dy, dx).
  const std::vector<int>& searchOffsets() const { return m_offsets; }
  const std::vector<std::pair<int, int>>& searchOffsetVectors() const { return m_offsetVectors; }
  const NoiseSuppressorContext& context() const { return m_ctx; }
  // Times the shrinkage tables were built (they follow the last sigma).
  int tableBuilds() const { return m_tableBuilds; }
  // The Wiener shrinkage of a group of n (2, 4 or 8) patches for sigma: the shrunk
  // magnitude g(a) = trunc(a^3 / (a^2 + n sigma^2) + 1/2) (single precision) of every
  // coefficient magnitude a = 0 .. 1024 n - 1, at most a. A coefficient c becomes
  // sign(c) x g(|c|) << 14; the kernels fold the 2^14 into their final scaling.
  static std::vector<int16_t> shrinkageGains(int n, float sigma);
  void setKernels(const NoiseSuppressorKernels& kernels) { m_kernels = &kernels; }

  // Stages, public for the tests.
  void runPatchMatching(float sigma);
  void matchPatchesByTiles(float thresholdBase);
  void searchSimilarPatches(int tileColumn, int tileRow, int32_t threshold);
  void denoiseLumaPlane(float sigma);
  void denoiseChromaPlanes(float sigma);
  void filterPatchGroup(const Pel* plane, int32_t* sums, int16_t* weights, const uint32_t* positions,
                        uint32_t groupSize, int patchSize, float sigma, int stride);
  // Fills a group from a sorted candidate list: the reference and the nearest
  // min(8, largest power of two <= candidates + 1) - 1 candidates.
  static void fillGroup(PatchGroup& group, const CandidateList& list);

  // The decoder's noise-suppression step of a picture: nothing unless the picture's
  // block-wise or picture-level flag is set; then the reconstruction is denoised with the
  // sigma of the slice QP and written back whole (picture flag) or for the blocks the
  // block flags select, the partial edge blocks included. Chroma formats other than 4:2:0
  // and bit depths above 10 end the program with a message.
  static void applyToPicture(TComPic* pic, const TComSlice* slice);
  // The picture's planes without margins (4:2:0): luma, then Cr as the first chroma plane
  // and Cb as the second, as both programs hand them to the suppressor.
  static YuvPlaneBuffers copyPicturePlanes(const TComPicYuv& pic);
  // Writes the planes back into pic: whole planes when flags is null, else the blocks of
  // lumaBlock luma samples whose flag (raster order) is set, with the chroma blocks of
  // half that size at the same grid position; blocks at the right and bottom edges are
  // cut by the picture.
  static void replacePictureBlocks(const YuvPlaneBuffers& planes, TComPicYuv& pic, const int32_t* flags,
                                   int lumaBlock);
  // Replaces the parts of the picture's reconstruction that its TComPicSym fields select
  // by the filtered planes (the step both programs share once the choice is known).
  static void applyDecision(const YuvPlaneBuffers& filtered, TComPic* pic);
  // The part of the picture that the decision replaces (the checks of the block-size shift
  // and of the block count end the program with a message naming the picture).
  static NsOutputArea decisionArea(TComPic* pic);
  // The sigma both programs derive from the slice QP, slice type and luma bit depth.
  static float sigmaForSlice(int sliceQp, bool intraSlice, int lumaBitDepth);
  // Ends the program unless the noise suppressor serves the format and bit depth.
  static void checkSupport(ChromaFormat format, int lumaBitDepth);

private:
  void buildTables(float sigma);
  // Writes the denoised samples of the picture area of a padded plane from its sums and
  // the weights (the margins are never read before the next call pads the plane again).
  void resolveEstimates(Pel* plane, const int32_t* sums, int paddedWidth, int margin, int width, int height) const;
  // The shrinkage gains of a group size for sigma, rebuilt when sigma changed (null for a
  // group of one).
  const int16_t* shrinkageTable(uint32_t groupSize, float sigma);
  void buildOffsets();
  // Whether a square patch of patchSize samples at (x, y) in picture coordinates of a
  // plane of width x height meets the output area, whose blocks are block samples wide in
  // this plane.
  bool patchMeetsArea(int x, int y, int width, int height, int patchSize, int block) const;
  // The same for the rectangle [x0, x1] x [y0, y1] in picture coordinates.
  bool rectMeetsArea(int x0, int y0, int x1, int y1, int width, int height, int block) const;

  NoiseSuppressorContext m_ctx;
  bool m_created = false;
  std::vector<int> m_offsets;
  std::vector<std::pair<int, int>> m_offsetVectors;
  float m_tableSigma = 0.0f;
  int m_tableBuilds = 0;
  std::vector<int16_t> m_tables[3];  // groups of 2, 4, 8
  const NoiseSuppressorKernels* m_kernels = &activeNoiseSuppressorKernels();
  NsOutputArea m_area;  // of the run in progress
};

// The single entry point of both programs, on the process-wide suppressor. Returns 0.
int runNoiseSuppressor(float sigma, const YuvPlaneBuffers& input, YuvPlaneBuffers& output, int bitDepth,
                       const NsOutputArea& area = NsOutputArea());
