#pragma once
// Constant tables of the deblocking filter, shared by the filter and the encoder's
// deblocking metric: the beta' and tC' thresholds by QP index, and the chroma QP
// mapping per chroma format.

#include "TComQuantParams.h"

namespace DeblockingTables
{
static const int BETA_TABLE_SIZE = 52;  // QP indices 0..51
static const int TC_TABLE_SIZE = 54;    // QP indices 0..53

// beta': 0 for 0..15, then 6..18 in steps of 1 (16..28) and 20..64 in steps of 2 (29..51).
extern const uint8_t betaTable[BETA_TABLE_SIZE];
// tC': 0 for 0..17, then rising from 1 at index 18 to 24 at index 53.
extern const uint8_t tcTable[TC_TABLE_SIZE];
}  // namespace DeblockingTables

// [chroma format][QP index 0..57]: the mapping that quantisation uses as well.
static const uint8_t (&ChromaQpMappingTable)[NUM_CHROMA_FORMAT][CHROMA_QP_MAPPING_TABLE_SIZE] = g_chromaQpMappingTable;
