#pragma once
// The CABAC context store shared by the encoder's syntax writer and the decoder's
// parser: 384 contexts of which the 54 context sets below occupy the first 359, and the
// 8-bit initialisation values of every set for B, P and I slices.
//
// The numbering of contexts is part of the bitstream: the stored context-state table of
// a slice header addresses contexts by number, so the sets are built in this order on
// both sides. Sets of two rows keep luma in row 0 and chroma in row 1.

#include <cstdint>
#include <vector>

#include "ContextModel3DBuffer.h"

enum CabacContextSetId
{
  CTX_SPLIT_FLAG = 0,          // quadtree split flag
  CTX_BT_SPLIT_MODE,           // binary/triple split: split, direction, triple bins
  CTX_SKIP_FLAG,
  CTX_CNN_UPSAMPLE_FLAG,       // CNN up-sampling choice of a reduced-resolution CTU
  CTX_CHANNEL_NEIGHBOUR_FLAG,  // reduced-resolution flag of a channel type
  CTX_UNUSED_5,
  CTX_SECONDARY_TRANSFORM_IDX,
  CTX_CU_TERNARY_IDX,          // EMT TU index
  CTX_MERGE_FLAG,
  CTX_MERGE_IDX,
  CTX_FRUC_FLAG,               // FRUC merge on/off
  CTX_FRUC_BILATERAL,          // FRUC mode kind: bilateral matching
  CTX_FRUC_TEMPLATE,           // FRUC mode size bin: template matching
  CTX_UNUSED_13,
  CTX_PRED_MODE,
  CTX_LUMA_INTRA_MODE,
  CTX_CHROMA_INTRA_MODE,
  CTX_DELTA_QP,
  CTX_INTER_DIR,
  CTX_REF_IDX,
  CTX_MVD,
  CTX_CBF,                     // 2 x 5
  CTX_INDEXED_BIN,             // caller-indexed bin
  CTX_ROOT_CBF,
  CTX_SIG_GROUP,               // 2 x 2
  CTX_SIG,                     // luma 0..53 in three size groups of 18, chroma 54..65
  CTX_LAST_X,                  // 2 x 25
  CTX_LAST_Y,                  // 2 x 25
  CTX_GREATER1,                // luma 0..15, chroma 16..21
  CTX_MVP_IDX,
  CTX_CNN_LOOP_FILTER_FLAG,    // increments 1 and 2 fall on the two SAO contexts
  CTX_SAO_MERGE,
  CTX_SAO_TYPE,
  CTX_TRANSFORM_SKIP,          // 2 x 1
  CTX_LUMA_TU_FLAG,            // KLT flag, 2 x 1
  CTX_TRANSQUANT_BYPASS,
  CTX_TU_TERNARY_IDX_0,        // explicit RDPCM mode, first bin, 2 x 1
  CTX_TU_TERNARY_IDX_1,        // explicit RDPCM mode, second bin, 2 x 1
  CTX_CROSS_COMPONENT_WEIGHT,  // Cb 0..4, Cr 5..9
  CTX_CHROMA_QP_ADJ_FLAG,
  CTX_CHROMA_QP_ADJ_IDX,
  CTX_OBMC_FLAG,
  CTX_IMV_FLAG,
  CTX_ILLUM_COMP_FLAG,
  CTX_ALF_CTRL_FLAG,
  CTX_ALF_CTRL_DEPTH,
  CTX_UNUSED_46,
  CTX_EMT_CU_FLAG,
  CTX_AFFINE_FLAG,
  CTX_INTER_SLICE_FLAG,        // background-reference flag of a CTU
  CTX_AFFINE_TYPE_FLAG,
  CTX_MERGE_COMPLEX_FLAG,
  CTX_MERGE_COMPLEX_IDX,
  CTX_CONTEXT_FLAG,            // one fixed-context flag
  NUM_CABAC_CONTEXT_SETS
};

struct CabacContextSetInfo
{
  uint32_t rows;
  uint32_t columns;
  const uint8_t* initValues;  // rows x columns values for B, then P, then I slices
};

// Shape and initialisation values of each set, in construction order.
extern const CabacContextSetInfo CabacContextSetTable[NUM_CABAC_CONTEXT_SETS];
// Context number of the first context of each set.
extern const uint16_t CabacContextSetFirst[NUM_CABAC_CONTEXT_SETS];
static const int NUM_CABAC_CONTEXTS_IN_USE = 359;

class CabacContexts
{
public:
  CabacContexts();
  CabacContexts(const CabacContexts&) = delete;
  CabacContexts& operator=(const CabacContexts&) = delete;

  // Context k of a set (row-major over two-row sets: k = row * columns + column).
  ContextModel& get(CabacContextSetId set, uint32_t k) { return m_contexts[CabacContextSetFirst[set] + k]; }
  const ContextModel& get(CabacContextSetId set, uint32_t k) const { return m_contexts[CabacContextSetFirst[set] + k]; }
  ContextModel& get(CabacContextSetId set, uint32_t row, uint32_t column)
  {
    return m_contexts[CabacContextSetFirst[set] + row * CabacContextSetTable[set].columns + column];
  }
  // Context by its number (0..383).
  ContextModel& at(uint32_t ctxNumber) { return m_contexts[ctxNumber]; }
  const ContextModel& at(uint32_t ctxNumber) const { return m_contexts[ctxNumber]; }
  ContextModel3DBuffer& getSet(CabacContextSetId set) { return m_sets[set]; }
  const ContextModel3DBuffer& getSet(CabacContextSetId set) const { return m_sets[set]; }
  int getNumContextModels() const { return m_numContextModels; }

  // Every set from its initialisation row (0 B, 1 P, 2 I) at the QP: window shift 4,
  // usage cleared.
  void initFromTables(int initType, int qp);
  // Estimated cost in 1/32768 bit of the bins coded so far had every set but the two ALF
  // CU-control sets started from row candidateType (ContextModel3DBuffer::estimateInitTableCost).
  uint32_t estimateInitTableCost(int candidateType, int qp) const;
  // The contexts in use, as one block copy.
  void copyFrom(const CabacContexts& src);
  void copySetFrom(CabacContextSetId set, const CabacContexts& src);

  // Stored states of TComStats: one 16-bit probability per context number (rows of one
  // value) and one window shift per context number.
  void storeProbabilities(uint16_t** probabilities) const;
  void loadProbabilities(uint16_t* const* probabilities);
  void loadWindowShifts(const uint8_t* windowShifts);

private:
  ContextModel m_contexts[MAX_NUM_CTX_MOD];
  int m_numContextModels;
  std::vector<ContextModel3DBuffer> m_sets;  // built once, in construction order
};
