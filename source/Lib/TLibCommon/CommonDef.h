#pragma once
// Constants, small helpers and the checks used throughout the codec.

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <new>
#include <stdexcept>

#include "TypeDef.h"

static const int MAX_CU_SIZE = 128;       // largest CTU side in luma samples
static const int MIN_CU_LOG2 = 2;
static const int MIN_PU_SIZE = 4;         // minimum unit side in luma samples
static const int MAX_CU_DEPTH = 7;        // g_aucConvertToBit[MAX_CU_SIZE] + MIN_CU_LOG2
static const int MAX_NUM_PART_IDXS_IN_CTU_WIDTH = MAX_CU_SIZE / MIN_PU_SIZE;  // 32
static const int MAX_NUM_PARTS_IN_CTU = MAX_NUM_PART_IDXS_IN_CTU_WIDTH * MAX_NUM_PART_IDXS_IN_CTU_WIDTH;  // 1024
static const int MAX_TLAYER = 7;
static const int NUM_INTRA_MODE = 73;     // 67 luma modes plus the six linear-model chroma modes
static const int PLANAR_IDX = 0;
static const int DC_IDX = 1;
static const int HOR_IDX = 18;
static const int DIA_IDX = 34;
static const int VER_IDX = 50;
static const int VDIA_IDX = 66;
static const int LM_CHROMA_IDX = 67;
static const int MAX_LM_CHROMA_IDX = 72;
static const int MAX_TRANSFORM_SIZE = 128;
// FRUC merge modes of a CU (0 off).
static const int FRUC_MERGE_OFF = 0;
static const int FRUC_MERGE_BILATERALMV = 1;
static const int FRUC_MERGE_TEMPLATE = 2;
static const int NUM_TRANSFORM_TYPES = 5;

// Checks of outside input (files, options, bitstreams, model files). They stay on in
// release builds. Outside a FatalErrorScope the message is printed on standard error
// and the program ends with exit code 1; inside one, vexFatal throws VexFatalError with
// the message instead, so that a library caller (the decoder's stream loop, a fuzz
// target) gets the error back, releases what it holds and decides how to end.
[[noreturn]] void vexFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

class VexFatalError : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// While an object of this class lives, vexFatal on this thread throws. Scopes nest.
class FatalErrorScope
{
public:
  FatalErrorScope();
  ~FatalErrorScope();
  FatalErrorScope(const FatalErrorScope&) = delete;
  FatalErrorScope& operator=(const FatalErrorScope&) = delete;
  static bool isOpen();
};

#define VEX_CHECK(cond, ...)   \
  do                           \
  {                            \
    if (!(cond))               \
    {                          \
      vexFatal(__VA_ARGS__);   \
    }                          \
  } while (0)

// Process-clock seconds since start (a std::clock() reading): the codec's only timer,
// for the picture times and the network steps the programs print.
inline double processSecondsSince(std::clock_t start) { return double(std::clock() - start) / CLOCKS_PER_SEC; }

template <typename T> inline T Clip3(T minVal, T maxVal, T a) { return std::min<T>(std::max<T>(minVal, a), maxVal); }

inline int getComponentScaleX(ComponentID c, ChromaFormat fmt)
{
  return (c != COMPONENT_Y && fmt != CHROMA_444) ? 1 : 0;
}
inline int getComponentScaleY(ComponentID c, ChromaFormat fmt)
{
  return (c != COMPONENT_Y && fmt == CHROMA_420) ? 1 : 0;
}
inline int getNumberValidComponents(ChromaFormat fmt) { return fmt == CHROMA_400 ? 1 : 3; }
inline ChannelType toChannelType(ComponentID c) { return c == COMPONENT_Y ? CHANNEL_TYPE_LUMA : CHANNEL_TYPE_CHROMA; }
inline bool isLuma(ComponentID c) { return c == COMPONENT_Y; }
inline bool isChroma(ComponentID c) { return c != COMPONENT_Y; }

// Kernel tables: KERNEL_ISA_ACTIVE is the form the codec's free kernel functions
// dispatch to, one choice for the whole process, read from the environment variable
// VEX_KERNEL_ISA ("plain", "sse41" or "avx2"; when it is not set, the best set the
// processor supports) at the first use. Any other value, or a set the processor lacks,
// ends the program with a message and exit code 1. Every form gives the same results, so
// the choice changes speed only. The avx2 set is the sse41 set with AVX2 forms in the
// slots where wider vectors pay; a stage without AVX2 forms serves its SSE4.1 table. Every
// stage picks its table with selectKernelTable and serves the active one through
// activeKernelTable. Tests and benchmarks take the table of any form directly from its
// stage.
#define KERNEL_ISA_ACTIVE (activeKernelIsa())

inline const char* kernelIsaName(KernelIsa isa)
{
  switch (isa)
  {
  case KERNEL_ISA_PLAIN: return "plain";
  case KERNEL_ISA_SSE41: return "sse41";
  case KERNEL_ISA_AVX2: return "avx2";
  default: return "unknown";
  }
}
// Whether this processor runs the forms of a set.
bool kernelIsaSupported(KernelIsa isa);
// The widest set this processor supports.
KernelIsa bestSupportedKernelIsa();
// The form a value of VEX_KERNEL_ISA names; null (not set) names the best supported set.
// False for any other value.
bool parseKernelIsa(const char* value, KernelIsa& isa);
// Reads VEX_KERNEL_ISA; ends the program when its value names no form or a form this
// processor does not support.
KernelIsa readKernelIsaFromEnvironment();
inline KernelIsa activeKernelIsa()
{
  static const KernelIsa isa = readKernelIsaFromEnvironment();
  return isa;
}

// The table of one form of a stage without AVX2 forms: plain, or sse41 for every vector
// set (the avx2 set serves the SSE4.1 table).
template <typename Table> const Table& selectKernelTable(KernelIsa isa, const Table& plain, const Table& sse41)
{
  assert(isa >= KERNEL_ISA_PLAIN && isa < NUM_KERNEL_ISAS);
  return isa == KERNEL_ISA_PLAIN ? plain : sse41;
}

// The same for a stage with AVX2 forms: avx2 is the sse41 table with the stage's AVX2
// forms written over it by OverlayAvx2, built once at its first use. The table is kept
// per (Table, OverlayAvx2), so each stage names its own overlay.
template <typename Table, void (*OverlayAvx2)(Table&)>
const Table& selectKernelTable(KernelIsa isa, const Table& plain, const Table& sse41)
{
  if (isa == KERNEL_ISA_AVX2)
  {
    static const Table avx2 = [&sse41] {
      Table k = sse41;
      OverlayAvx2(k);
      return k;
    }();
    return avx2;
  }
  return selectKernelTable(isa, plain, sse41);
}

// The table of KERNEL_ISA_ACTIVE of the stage whose table getter is Get, looked up once.
template <typename Table, const Table& (*Get)(KernelIsa)> inline const Table& activeKernelTable()
{
  static const Table& table = Get(KERNEL_ISA_ACTIVE);
  return table;
}

// ---- High-level syntax limits ----
static const int MAX_NUM_REF_PICS = 16;          // entries of a reference picture set
static const int MAX_NUM_REF = 16;               // active references per list
static const int REF_PIC_LIST_NUM_IDX = 32;      // list-modification entries per list
static const int MAX_NUM_LONG_TERM_REF_PICS = 33;  // long-term reference POCs of the SPS
static const int MRG_MAX_NUM_CANDS = 7;
static const int MAX_CPB_CNT = 32;               // coded picture buffers per HRD sub-layer
static const int MAX_VPS_NUM_HRD_PARAMETERS = 1;
static const int MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1 = 1;
static const int MAX_VPS_OP_SETS_PLUS1 = 1024;
static const int MAX_QP_OFFSET_LIST_SIZE = 6;    // chroma QP offset list, indices 1..6
static const int MAX_QP = 51;
static const int SCALING_LIST_NUM = 6;           // intra Y, Cb, Cr, inter Y, Cb, Cr
static const int MAX_MATRIX_COEF_NUM = 64;       // stored base matrix of the larger sizes
static const int SCALING_LIST_DC = 16;           // default DC value (and flat weight)
static const int NUM_STATS_QP_SLOTS = 52;        // stored-state slots per slice type
static const int ISO_IEC_11578_LEN = 16;         // UUID length of user-data SEI

// ---- Coding-unit records and aligned arrays ----
#include <cstdlib>

// Cost of a record that no mode test has evaluated.
static const double MAX_DOUBLE = 1.7e+308;
// Alignment in bytes of the arrays that vector kernels read.
static const size_t MEMORY_ALIGN_BYTES = 32;

// count elements of T, MEMORY_ALIGN_BYTES aligned and uninitialised; release with
// alignedFree. Throws std::bad_alloc, as operator new does, when the memory is not
// available: the programs report every allocation failure in one place, naming what
// they were doing.
template <typename T> T* alignedAlloc(size_t count)
{
  const size_t bytes = std::max<size_t>(1, count * sizeof(T));
  const size_t rounded = (bytes + MEMORY_ALIGN_BYTES - 1) / MEMORY_ALIGN_BYTES * MEMORY_ALIGN_BYTES;
  void* memory = std::aligned_alloc(MEMORY_ALIGN_BYTES, rounded);
  if (memory == nullptr)
  {
    throw std::bad_alloc();
  }
  return static_cast<T*>(memory);
}
inline void alignedFree(void* memory) { std::free(memory); }
