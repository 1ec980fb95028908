/*
 * Holds the initial values of all CABAC context sets and manages the models as one contiguous
 * array. The constructor divides that array among the sets in the order of the set table, and
 * later calls work either set by set, for initialisation and cost estimates, or straight through
 * the array, for copying and for saving or loading state. The set table, the list of first indices
 * and the set identifiers must therefore keep the same order.
 */
#include "CabacContexts.h"

#include <cassert>
#include <cstring>

namespace
{
// Each table holds the B row, the P row and the I row of its set.
const uint8_t INIT_SPLIT_FLAG[] = { 107, 139, 126, 255, 0, 107, 139, 126, 255, 0, 139, 141, 157, 255, 0 };
// Array lengths come from the initialisers, so the compiler does not notice a missing value. A
// table needs 3 x rows x columns entries, here 3 x 1 x 11 = 33.
const uint8_t INIT_BT_SPLIT_MODE[] = {
  107, 139, 126, 154, 154, 154, 154, 154, 154, 154, 154,
  107, 139, 126, 154, 154, 154, 154, 154, 154, 154, 154,
  139, 141, 157, 154, 154, 154, 154, 154, 154, 154, 154,
};
// Skip, CNN up-sampling, channel neighbour, FRUC flag, FRUC bilateral, affine and affine type.
const uint8_t INIT_NEIGHBOUR_FLAG_3[] = { 197, 185, 201, 197, 185, 201, 154, 154, 154 };
const uint8_t INIT_UNUSED_5[] = { 107, 107, 107, 107, 139, 139 };
const uint8_t INIT_SEVEN_107_139[] = {
  107, 107, 107, 107, 107, 107, 107,
  107, 107, 107, 107, 107, 107, 107,
  139, 139, 139, 139, 139, 139, 139,
};
const uint8_t INIT_MERGE_FLAG[] = { 154, 110, 154 };
const uint8_t INIT_MERGE_IDX[] = { 137, 154, 154, 154, 154, 122, 154, 154, 154, 154, 154, 154, 154, 154, 154 };
const uint8_t INIT_FRUC_TEMPLATE[] = { 197, 140, 197, 140, 154, 154 };
const uint8_t INIT_UNUSED_13[] = { 154, 139, 154, 154, 154, 139, 154, 154, 184, 154, 154, 154 };
const uint8_t INIT_PRED_MODE[] = { 134, 149, 154 };
const uint8_t INIT_LUMA_INTRA_MODE[] = {
  183, 154, 154, 154, 154, 154, 154, 154, 154, 184, 184, 184,
  154, 154, 154, 154, 154, 154, 154, 154, 154, 184, 184, 184,
  184, 154, 154, 154, 154, 154, 154, 154, 154, 184, 184, 184,
};
const uint8_t INIT_CHROMA_INTRA_MODE[] = {
  139, 152, 139, 154, 154, 154, 154, 154, 154, 154, 154, 154,
  139, 152, 139, 154, 154, 154, 154, 154, 154, 154, 154, 154,
  139, 63, 139, 154, 154, 154, 154, 154, 154, 154, 154, 154,
};
const uint8_t INIT_DELTA_QP[] = { 154, 154, 154, 154, 154, 154, 154, 154, 154 };
const uint8_t INIT_INTER_DIR[] = { 95, 79, 63, 31, 31, 95, 79, 63, 31, 31, 154, 154, 154, 154, 154 };
const uint8_t INIT_REF_IDX[] = { 153, 153, 153, 153, 154, 154 };
const uint8_t INIT_MVD[] = { 169, 198, 140, 198, 154, 154 };
// Each line holds the two rows of five contexts for one slice type, 30 values in all.
const uint8_t INIT_CBF[] = {
  153, 111, 154, 154, 154, 149, 92, 167, 154, 154,
  153, 111, 154, 154, 154, 149, 107, 167, 154, 154,
  111, 141, 154, 154, 154, 94, 138, 182, 154, 154,
};
const uint8_t INIT_INDEXED_BIN[] = { 224, 167, 122, 122, 124, 138, 94, 94, 153, 138, 138, 138 };
const uint8_t INIT_ROOT_CBF[] = { 79, 79, 154 };
const uint8_t INIT_SIG_GROUP[] = { 122, 143, 91, 141, 78, 111, 60, 140, 135, 155, 104, 139 };
#define SIG_B18 107, 139, 154, 140, 140, 141, 108, 154, 125, 155, 126, 127, 139, 155, 155, 141, 156, 143
#define SIG_P18 121, 167, 153, 139, 154, 140, 137, 168, 139, 154, 169, 155, 167, 169, 169, 184, 199, 156
#define SIG_I18 152, 139, 154, 154, 169, 155, 182, 154, 169, 184, 155, 141, 168, 214, 199, 170, 170, 171
// The 18-value group is repeated three times and followed by 12 single values, giving 3 x 18 + 12
// = 66 contexts per slice type.
const uint8_t INIT_SIG[] = {
  SIG_B18, SIG_B18, SIG_B18, 137, 154, 154, 155, 155, 156, 124, 185, 156, 171, 142, 158,
  SIG_P18, SIG_P18, SIG_P18, 136, 153, 139, 154, 125, 140, 122, 154, 184, 185, 171, 157,
  SIG_I18, SIG_I18, SIG_I18, 167, 154, 169, 140, 155, 141, 153, 171, 185, 156, 171, 172,
};
#undef SIG_B18
#undef SIG_P18
#undef SIG_I18
#define X6 154, 154, 154, 154, 154, 154
#define X22 X6, X6, X6, 154, 154, 154, 154
// Each line holds two rows of 25: 19 values and X6, then 3 values and X22. Two context sets start
// from this table but adapt separately.
const uint8_t INIT_LAST_POSITION[] = {
  125, 110, 124, 110, 95, 94, 125, 111, 111, 79, 125, 126, 111, 111, 79, 126, 111, 111, 79, X6, 108, 123, 93, X22,
  125, 110, 94, 110, 95, 79, 125, 111, 110, 78, 110, 111, 111, 95, 94, 111, 111, 95, 94, X6, 108, 123, 108, X22,
  110, 110, 124, 125, 140, 153, 125, 127, 140, 109, 111, 143, 127, 111, 79, 143, 127, 111, 79, X6, 108, 123, 63, X22,
};
#undef X22
#undef X6
const uint8_t INIT_GREATER1[] = {
  121, 135, 123, 124, 139, 125, 92, 124, 154, 125, 155, 138, 169, 155, 170, 156, 166, 152, 140, 170, 171, 157,
  165, 75, 152, 153, 139, 154, 121, 138, 139, 154, 140, 167, 183, 169, 170, 156, 193, 181, 169, 170, 171, 172,
  196, 105, 152, 153, 139, 154, 136, 138, 139, 169, 140, 196, 183, 169, 170, 171, 195, 181, 169, 170, 156, 157,
};
const uint8_t INIT_MVP_IDX[] = { 168, 168, 154 };
const uint8_t INIT_ALL_153[] = { 153, 153, 153 };
const uint8_t INIT_SAO_TYPE[] = { 160, 185, 200 };
const uint8_t INIT_TWO_139[] = { 139, 139, 139, 139, 139, 139 };
// Shared by several one-context sets; changing a value here changes the starting state of all of
// them.
const uint8_t INIT_ALL_154[] = { 154, 154, 154 };
const uint8_t INIT_TU_TERNARY_IDX[] = { 139, 139, 139, 139, 154, 154 };
const uint8_t INIT_CROSS_COMPONENT_WEIGHT[] = {
  154, 154, 154, 154, 154, 154, 154, 154, 154, 154,
  154, 154, 154, 154, 154, 154, 154, 154, 154, 154,
  154, 154, 154, 154, 154, 154, 154, 154, 154, 154,
};
const uint8_t INIT_OBMC_FLAG[] = { 201, 201, 154 };
const uint8_t INIT_IMV_FLAG[] = { 197, 185, 201, 185, 197, 185, 201, 185, 154, 154, 154, 185 };
const uint8_t INIT_ALF_CTRL_DEPTH[] = { 154, 140, 140, 110, 139, 139 };
const uint8_t INIT_FOUR_154[] = { 154, 154, 154, 154, 154, 154, 154, 154, 154, 154, 154, 154 };
const uint8_t INIT_EMT_CU_FLAG[] = {
  154, 154, 154, 154, 154, 154, 154, 154, 154, 154, 154, 154, 154, 154, 154, 154, 154, 154,
};
const uint8_t INIT_MERGE_COMPLEX_FLAG[] = { 196, 0, 131, 0, 233, 0, 195, 0, 131 };
}  // namespace

// Indexed by CabacContextSetId, so the entries must follow the order of that enumeration. Each
// entry gives rows, columns and the initial values. Sets may point to the same values because
// these are only read; every set still gets models of its own.
const CabacContextSetInfo CabacContextSetTable[NUM_CABAC_CONTEXT_SETS] = {
  { 1, 5, INIT_SPLIT_FLAG },
  { 1, 11, INIT_BT_SPLIT_MODE },
  { 1, 3, INIT_NEIGHBOUR_FLAG_3 },   // skip
  { 1, 3, INIT_NEIGHBOUR_FLAG_3 },   // CNN up-sampling
  { 1, 3, INIT_NEIGHBOUR_FLAG_3 },   // channel neighbour
  { 1, 2, INIT_UNUSED_5 },
  { 1, 7, INIT_SEVEN_107_139 },      // secondary transform
  { 1, 7, INIT_SEVEN_107_139 },      // CU ternary index
  { 1, 1, INIT_MERGE_FLAG },
  { 1, 5, INIT_MERGE_IDX },
  { 1, 3, INIT_NEIGHBOUR_FLAG_3 },   // FRUC flag
  { 1, 3, INIT_NEIGHBOUR_FLAG_3 },   // FRUC bilateral
  { 1, 2, INIT_FRUC_TEMPLATE },
  { 1, 4, INIT_UNUSED_13 },
  { 1, 1, INIT_PRED_MODE },
  { 1, 12, INIT_LUMA_INTRA_MODE },
  { 1, 12, INIT_CHROMA_INTRA_MODE },
  { 1, 3, INIT_DELTA_QP },
  { 1, 5, INIT_INTER_DIR },
  { 1, 2, INIT_REF_IDX },
  { 1, 2, INIT_MVD },
  { 2, 5, INIT_CBF },
  { 1, 4, INIT_INDEXED_BIN },
  { 1, 1, INIT_ROOT_CBF },
  { 2, 2, INIT_SIG_GROUP },
  { 1, 66, INIT_SIG },
  { 2, 25, INIT_LAST_POSITION },
  { 2, 25, INIT_LAST_POSITION },
  { 1, 22, INIT_GREATER1 },
  { 1, 1, INIT_MVP_IDX },
  { 1, 1, INIT_ALL_153 },            // CNN loop-filter CTU flag
  { 1, 1, INIT_ALL_153 },            // SAO merge
  { 1, 1, INIT_SAO_TYPE },
  { 2, 1, INIT_TWO_139 },            // transform skip
  { 2, 1, INIT_TWO_139 },            // luma TU flag
  { 1, 1, INIT_ALL_154 },            // transquant bypass
  { 2, 1, INIT_TU_TERNARY_IDX },
  { 2, 1, INIT_TU_TERNARY_IDX },
  { 1, 10, INIT_CROSS_COMPONENT_WEIGHT },
  { 1, 1, INIT_ALL_154 },            // chroma QP adjustment flag
  { 1, 1, INIT_ALL_154 },            // chroma QP adjustment index
  { 1, 1, INIT_OBMC_FLAG },
  { 1, 4, INIT_IMV_FLAG },
  { 1, 1, INIT_ALL_154 },            // illumination compensation
  { 1, 1, INIT_ALL_154 },            // ALF CU-control flag
  { 1, 2, INIT_ALF_CTRL_DEPTH },
  { 1, 4, INIT_FOUR_154 },
  { 1, 6, INIT_EMT_CU_FLAG },
  { 1, 3, INIT_NEIGHBOUR_FLAG_3 },   // affine flag
  { 1, 1, INIT_ALL_154 },            // inter-slice CU flag
  { 1, 3, INIT_NEIGHBOUR_FLAG_3 },   // affine type flag
  { 1, 3, INIT_MERGE_COMPLEX_FLAG },
  { 1, 1, INIT_ALL_154 },            // merge-complex index
  { 1, 1, INIT_ALL_154 },            // fixed-context flag
};

// Index of each set's first model, the running sum of rows x columns over the preceding sets. The
// set that uses INIT_CBF starts at 96 and takes 2 x 5 models, so the next starts at 106. Resizing
// or inserting a set shifts every later entry; the last one starts at 358 and has one model, which
// makes 359 in total.
const uint16_t CabacContextSetFirst[NUM_CABAC_CONTEXT_SETS] = {
  0,   5,   16,  19,  22,  25,  27,  34,  41,  42,  47,  50,  53,  55,  59,  60,  72,  84,
  87,  92,  94,  96,  106, 110, 111, 115, 181, 231, 281, 303, 304, 305, 306, 307, 309, 311,
  312, 314, 316, 326, 327, 328, 329, 333, 334, 335, 337, 341, 347, 350, 351, 354, 357, 358,
};

CabacContexts::CabacContexts() : m_numContextModels(0)
{
  // Reserving room for every set first means that emplace_back never has to move sets already
  // built.
  m_sets.reserve(NUM_CABAC_CONTEXT_SETS);
  for (int s = 0; s < NUM_CABAC_CONTEXT_SETS; s++)
  {
    // Checks the hand-written index list against the running count, so a mismatch stops at the
    // first set that is out of step. These checks disappear when NDEBUG is defined.
    assert(m_numContextModels == CabacContextSetFirst[s]);
    const CabacContextSetInfo& info = CabacContextSetTable[s];
    // The set receives the address of its first model and then the counter itself, which has to
    // have advanced by rows x columns before the next pass.
    m_sets.emplace_back(info.rows, info.columns, m_contexts + m_numContextModels, m_numContextModels);
  }
  assert(m_numContextModels <= MAX_NUM_CTX_MOD);
  assert(m_numContextModels == NUM_CABAC_CONTEXTS_IN_USE);
}

void CabacContexts::initFromTables(int initType, int qp)
{
  for (int s = 0; s < NUM_CABAC_CONTEXT_SETS; s++)
  {
    // Every set gets the same initType and qp, so all models start from one slice type and one QP.
    m_sets[s].initFromTable(initType, qp, CabacContextSetTable[s].initValues);
  }
}

uint32_t CabacContexts::estimateInitTableCost(int candidateType, int qp) const
{
  uint32_t cost = 0;
  for (int s = 0; s < NUM_CABAC_CONTEXT_SETS; s++)
  {
    // The two ALF control sets are left out of the sum, so their state has no influence on the
    // estimate for a candidate type.
    if (s == CTX_ALF_CTRL_FLAG || s == CTX_ALF_CTRL_DEPTH)
    {
      continue;
    }
    cost += m_sets[s].estimateInitTableCost(candidateType, qp, CabacContextSetTable[s].initValues);
  }
  return cost;
}

void CabacContexts::copyFrom(const CabacContexts& src)
{
  // Both objects are laid out by the same constructor, so equal indices mean the same context.
  // Only the models in use are copied; the sets stay as they are and keep referring to this
  // object's array. The cast to void* marks the raw byte copy as intended.
  std::memcpy(static_cast<void*>(m_contexts), src.m_contexts, sizeof(ContextModel) * size_t(m_numContextModels));
}

void CabacContexts::copySetFrom(CabacContextSetId set, const CabacContexts& src)
{
  // The same identifier selects the set on both sides, so the dimensions agree. It is not
  // range-checked and must be below NUM_CABAC_CONTEXT_SETS.
  m_sets[set].copyFrom(&src.m_sets[set]);
}

void CabacContexts::storeProbabilities(uint16_t** probabilities) const
{
  for (int i = 0; i < m_numContextModels; i++)
  {
    // The caller provides one row per model in use, in array order, and only element 0 of each row
    // is written.
    probabilities[i][0] = uint16_t(m_contexts[i].getProb());
  }
}

void CabacContexts::loadProbabilities(uint16_t* const* probabilities)
{
  for (int i = 0; i < m_numContextModels; i++)
  {
    // One value was saved per model, so it is passed for both probabilities; a difference between
    // the two does not survive storing and loading.
    m_contexts[i].setProbabilities(probabilities[i][0], probabilities[i][0]);
  }
}

void CabacContexts::loadWindowShifts(const uint8_t* windowShifts)
{
  // Needs one shift per model in use, in the same order as the stored probabilities. The
  // probabilities are loaded by a separate call.
  for (int i = 0; i < m_numContextModels; i++)
  {
    m_contexts[i].setWindowShift(windowShifts[i]);
  }
}
