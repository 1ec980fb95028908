#pragma once
// Motion of a CU: motion vectors, reference indices, and the per-partition motion field
// of one reference list of a CU or CTU record.
//
// Motion vectors are in 1/16 luma sample: quarter-sample precision shifted left by
// Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE. Motion-vector differences use the same
// record and units.
//
// A motion field belongs to one CU record (its owner, set by TComDataCU when it builds
// its fields): the partition-index forms of the block operations take the CU's index
// space and the block size the CU stores at the partition, for the channel type the
// slice is coding. Each forwards to a form that takes the partition layout and the block
// size explicitly, for blocks the owner does not describe. The fills write whole z-order
// runs (TComPartitionFill.h).

#include "CommonDef.h"
#include "TComPartitionFill.h"

static const int Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE = 2;

class TComDataCU;

class MotionVector
{
public:
  MotionVector() : m_iHor(0), m_iVer(0) {}
  // Each component is kept in 16 bits.
  MotionVector(int hor, int ver) : m_iHor(int16_t(hor)), m_iVer(int16_t(ver)) {}

  int getHor() const { return m_iHor; }
  int getVer() const { return m_iVer; }
  void setHor(int hor) { m_iHor = int16_t(hor); }
  void setVer(int ver) { m_iVer = int16_t(ver); }
  void set(int hor, int ver)
  {
    setHor(hor);
    setVer(ver);
  }
  void setZero() { set(0, 0); }

  // Component-wise arithmetic; results are kept in 16 bits, shifts are arithmetic.
  MotionVector operator+(const MotionVector& other) const { return MotionVector(m_iHor + other.m_iHor, m_iVer + other.m_iVer); }
  MotionVector operator-(const MotionVector& other) const { return MotionVector(m_iHor - other.m_iHor, m_iVer - other.m_iVer); }
  MotionVector& operator+=(const MotionVector& other) { return *this = *this + other; }
  MotionVector& operator-=(const MotionVector& other) { return *this = *this - other; }
  MotionVector operator>>(int shift) const { return MotionVector(m_iHor >> shift, m_iVer >> shift); }
  MotionVector operator<<(int shift) const { return MotionVector(m_iHor * (1 << shift), m_iVer * (1 << shift)); }
  int getAbsHor() const { return m_iHor < 0 ? -m_iHor : m_iHor; }
  int getAbsVer() const { return m_iVer < 0 ? -m_iVer : m_iVer; }

  bool operator==(const MotionVector& other) const { return m_iHor == other.m_iHor && m_iVer == other.m_iVer; }
  bool operator!=(const MotionVector& other) const { return !(*this == other); }

  // Scales both components by a POC-distance factor (256 is unity, MvScaleTable):
  // (f * v + 127 + (f * v < 0)) >> 8, kept in 16 bits.
  MotionVector scaleByFactor(int factor) const
  {
    auto scale = [factor](int v) {
      const int product = factor * v;
      return Clip3(-32768, 32767, (product + 127 + (product < 0 ? 1 : 0)) >> 8);
    };
    return MotionVector(scale(m_iHor), scale(m_iVer));
  }
  // Nearest multiple of 4 (quarter sample), halves away from zero.
  MotionVector roundToQuarterPel() const
  {
    auto round = [](int v) { return v >= 0 ? (v + 2) & ~3 : -((2 - v) & ~3); };
    return MotionVector(round(m_iHor), round(m_iVer));
  }

private:
  int16_t m_iHor;
  int16_t m_iVer;
};

// A motion vector with its reference index; -1 marks an unused list.
class MvRefPair
{
public:
  MvRefPair() : m_iRefIdx(-1) {}
  MvRefPair(const MotionVector& mv, int refIdx) : m_acMv(mv), m_iRefIdx(refIdx) {}

  void setMvRefPair(const MotionVector& mv, int refIdx)
  {
    m_acMv = mv;
    m_iRefIdx = refIdx;
  }
  void setMv(const MotionVector& mv) { m_acMv = mv; }
  void setRefIdx(int refIdx) { m_iRefIdx = refIdx; }
  const MotionVector& getMv() const { return m_acMv; }
  int getRefIdx() const { return m_iRefIdx; }
  bool operator==(const MvRefPair& other) const { return m_acMv == other.m_acMv && m_iRefIdx == other.m_iRefIdx; }
  bool operator!=(const MvRefPair& other) const { return !(*this == other); }

private:
  MotionVector m_acMv;
  int32_t m_iRefIdx;
};

// Candidate storage of the AMVP predictor list of one reference list.
static const int MVP_CANDIDATE_CAPACITY = 3;
struct MvpCandidateList
{
  MotionVector m_acMvCand[MVP_CANDIDATE_CAPACITY];
  int iN = 0;
};

// A constructed merge-complex (corner-motion) candidate: the motion at the four
// corners just outside the CU, interleaved by list (entry 2k + list is corner k), and
// one model type per candidate selector.
static const int NUM_COMPLEX_MERGE_CORNERS = 4;
static const int NUM_COMPLEX_MERGE_TYPES = 11;
struct MergeComplexCandidateRecord
{
  MvRefPair cornerMotion[2 * NUM_COMPLEX_MERGE_CORNERS];
  int32_t modelType[NUM_COMPLEX_MERGE_TYPES] = {};
};

// Solves the n x n system matrix * x = rhs (matrix row-major) in place by Gaussian
// elimination with complete pivoting: rhs receives x and matrix is overwritten.
// Returns 1, or 0 when the matrix is singular (a pivot vanishes next to 1).
int solveLinearSystem(double* matrix, double* rhs, int n);

// ---- affine predictor list ----
// Affine MV predictors: up to three sets of control points (top-left, top-right,
// bottom-left corner MVs, 1/16 sample) and their count.
struct AffineMvpCandidateList
{
  MotionVector m_acMvCand[MVP_CANDIDATE_CAPACITY][3];
  int iN = 0;
};

class CuMotionField
{
public:
  CuMotionField();
  // Releases nothing: owners call destroy first.
  ~CuMotionField() {}

  // Allocates the arrays for numPartition partitions: MVs and MVDs zero, reference
  // indices -1.
  void create(uint32_t numPartition);
  void destroy();

  // The CU record whose partitions the arrays describe; null until set.
  void setCU(TComDataCU* cu) { m_pcCU = cu; }
  TComDataCU* getCU() const { return m_pcCU; }

  // Every partition: MV and MVD zero, reference index -1.
  void resetAll();
  // The same over the owning CU's block (its size at partition 0) from index 0; the CU
  // must use CU-relative indices.
  void resetCuArea();
  // count consecutive MVs, MVDs and reference indices of src from srcIdx to dstIdx.
  void copyPartsFrom(const CuMotionField& src, uint32_t count, uint32_t srcIdx, uint32_t dstIdx);
  // Keeps one motion per scale x scale group of partitions: every group of scale * scale
  // consecutive partitions takes the MV, reference index and prediction mode (predModes,
  // one byte per partition) of its first partition. MVDs stay.
  void compressToUnits(uint8_t* predModes, int scale);

  // ---- block operations on the owning CU (partition indices in its index space) ----
  // Write one value into every partition of the owner's block at partIdx (the width and
  // height the CU stores there).
  void fillMvRect(MotionVector* target, const MotionVector& value, uint32_t partIdx);
  void fillRefIdxRect(int8_t* target, int8_t value, uint32_t partIdx);
  void fillMv(const MotionVector& mv, uint32_t partIdx);
  void fillMvd(const MotionVector& mvd, uint32_t partIdx);
  // The reference index is kept in its low 8 bits.
  void fillRefIdx(int refIdx, uint32_t partIdx);
  void fillMvRefPair(const MvRefPair& motion, uint32_t partIdx);
  // MV and reference index into every 4x4 unit of the width x height rectangle (luma
  // samples) whose top-left unit is partition partIdx of cu, in cu's index space; cu
  // describes the arrays of this field (normally the owner).
  void setMvFieldRect(const TComDataCU* cu, uint32_t partIdx, const MvRefPair& motion, uint32_t width,
                      uint32_t height);
  // Merge-complex motion of list `list` over the owner's block at partIdx (see the
  // layout form below). The CU must use CU-relative indices, and iPartAddr must be 0
  // unless the CU lies at its CTU's origin.
  void deriveComplexMergeMotion(const MergeComplexCandidateRecord& record, int selector, int list, uint32_t iPartAddr);
  void applyComplexMergeRecord(const MergeComplexCandidateRecord& record, int selector, int list, uint32_t partIdx);

  // ---- the same on an explicit layout and block size ----
  void resetCuArea(const CuPartitionLayout& layout, uint32_t width, uint32_t height);
  // Write one value into every partition of the width x height block (luma samples,
  // powers of two) whose top-left partition is partIdx.
  void fillMvRect(MotionVector* target, const MotionVector& value, const CuPartitionLayout& layout,
                  uint32_t partIdx, uint32_t width, uint32_t height);
  void fillRefIdxRect(int8_t* target, int8_t value, const CuPartitionLayout& layout, uint32_t partIdx,
                      uint32_t width, uint32_t height);
  void fillMv(const MotionVector& mv, const CuPartitionLayout& layout, uint32_t partIdx, uint32_t width,
              uint32_t height);
  void fillMvd(const MotionVector& mvd, const CuPartitionLayout& layout, uint32_t partIdx, uint32_t width,
               uint32_t height);
  // The reference index is kept in its low 8 bits.
  void fillRefIdx(int refIdx, const CuPartitionLayout& layout, uint32_t partIdx, uint32_t width, uint32_t height);
  void fillMvRefPair(const MvRefPair& motion, const CuPartitionLayout& layout, uint32_t partIdx, uint32_t width,
                     uint32_t height);
  // MV and reference index into every 4x4 unit of the width x height rectangle whose
  // top-left unit is partIdx; any position and size (a height below 4 writes nothing).
  void setMvFieldRect(const CuPartitionLayout& layout, uint32_t partIdx, const MvRefPair& motion, uint32_t width,
                      uint32_t height);

  // Writes the per-4x4 motion of list `list` of a merge-complex candidate over the
  // width x height block at partIdx: the model of type record.modelType[selector]
  // fitted to the corner motions, evaluated at each sub-block centre (MVs), and the
  // first corner's reference index. MVDs stay.
  void deriveComplexMergeMotion(const MergeComplexCandidateRecord& record, int selector, int list,
                                const CuPartitionLayout& layout, uint32_t partIdx, uint32_t width, uint32_t height);
  // The same from a copy of the record.
  void applyComplexMergeRecord(const MergeComplexCandidateRecord& record, int selector, int list,
                               const CuPartitionLayout& layout, uint32_t partIdx, uint32_t width, uint32_t height);

  uint32_t getNumPartitions() const { return m_uiNumPartition; }
  // The partition count that resetAll covers; at most the count given to create.
  void setNumPartitions(uint32_t numPartition) { m_uiNumPartition = numPartition; }
  const MotionVector& getMv(uint32_t partIdx) const { return m_pcMv[partIdx]; }
  const MotionVector& getMvd(uint32_t partIdx) const { return m_pcMvd[partIdx]; }
  int getRefIdx(uint32_t partIdx) const { return m_piRefIdx[partIdx]; }
  MvRefPair getMvRefPair(uint32_t partIdx) const { return MvRefPair(m_pcMv[partIdx], m_piRefIdx[partIdx]); }
  void setMv(uint32_t partIdx, const MotionVector& mv) { m_pcMv[partIdx] = mv; }
  void setMvd(uint32_t partIdx, const MotionVector& mvd) { m_pcMvd[partIdx] = mvd; }
  void setRefIdx(uint32_t partIdx, int refIdx) { m_piRefIdx[partIdx] = int8_t(refIdx); }
  MotionVector* getMvArray() { return m_pcMv; }
  MotionVector* getMvdArray() { return m_pcMvd; }
  int8_t* getRefIdxArray() { return m_piRefIdx; }
  MvpCandidateList* getMvpCandidateList() { return &m_cMvpCandidates; }
  // The affine predictors of this list, per affine type (0 four-parameter, 1 six), that
  // the decoder fetches a parsed MVP index from.
  AffineMvpCandidateList* getAffineMvpCandidateList(int affineType) { return &m_affineMvpCandidates[affineType != 0]; }
  // Makes the three arrays a window into src's from partition offset on, owning nothing
  // (the decoder's CU views); the candidate list stays this field's own.
  void bindView(const CuMotionField& src, uint32_t offset);

private:
  MotionVector* m_pcMv;
  MotionVector* m_pcMvd;
  int8_t* m_piRefIdx;
  uint32_t m_uiNumPartition;
  MvpCandidateList m_cMvpCandidates;
  AffineMvpCandidateList m_affineMvpCandidates[2];
  TComDataCU* m_pcCU;
};

// Motion vectors are written four at a time along a run.
template <> void fillPartitionRun<MotionVector>(MotionVector* entries, uint32_t count, const MotionVector& value);

