#pragma once
// Estimated bits of the coefficient syntax of one transform unit, in 1/32768 bit, as the
// entropy coder's rate estimator fills them for the TU's size and channel type before
// rate-distortion optimised quantisation reads them. Each [2] pair holds the cost of a
// bin value 0 and of a bin value 1 in one context. The estimator fills only the part of
// each field that belongs to the TU's channel type, starting from index 0 (significance:
// luma at the offset of its size class, 0, 18 or 36).
//
// The layout is fixed: 268 int32 in the order below.

#include <cstdint>

static const int NUM_SIG_GROUP_BIT_CONTEXTS = 2;
static const int NUM_SIG_BIT_CONTEXTS = 66;        // luma 3 size classes of 18, chroma 12
static const int NUM_LAST_POSITION_BIT_GROUPS = 14;
static const int NUM_GREATER_BIT_CONTEXTS = 22;    // greater-than-one and -two share one array: luma 16, chroma 6
static const int NUM_CBF_BIT_CONTEXTS = 10;        // luma 0..4, chroma 5..9
static const int NUM_ROOT_CBF_BIT_CONTEXTS = 4;
static const int NUM_RICE_STATISTICS_SETS = 4;     // bit 0: transform skip or bypass, bit 1: chroma

struct CoeffBitEstimates
{
  int32_t sigGroupBits[NUM_SIG_GROUP_BIT_CONTEXTS][2];
  int32_t sigBits[NUM_SIG_BIT_CONTEXTS][2];
  // Prefix of the last position per group index, already summed over its bins.
  int32_t lastXBits[2][NUM_LAST_POSITION_BIT_GROUPS];  // [channel type]
  int32_t lastYBits[2][NUM_LAST_POSITION_BIT_GROUPS];
  int32_t greaterBits[NUM_GREATER_BIT_CONTEXTS][2];
  int32_t cbfBits[NUM_CBF_BIT_CONTEXTS][2];
  int32_t rootCbfBits[NUM_ROOT_CBF_BIT_CONTEXTS][2];
  int32_t riceStatistics[NUM_RICE_STATISTICS_SETS];  // Golomb-Rice adaptation statistics
};

static_assert(sizeof(CoeffBitEstimates) == 268 * sizeof(int32_t), "CoeffBitEstimates is 268 int32");
