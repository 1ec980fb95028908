#pragma once
// The tables of the CABAC engine, shared by the encoder's coder and bit counter and the
// decoder's engine so that both sides code every bin identically. Probabilities are of
// a one-bin in units of 1/32768; costs are in 1/32768 bit.

#include <cstdint>

static const int NUM_PROBABILITY_STATES = 128;   // initialisation states 0..127 (1..126 in use)
static const int NUM_PROBABILITY_CLASSES = 256;  // cost classes: probability / 128
static const int CABAC_RANGE_ROWS = 512;         // quantised probability (p0 + p1) >> 7
static const int CABAC_RANGE_COLUMNS = 64;       // (range >> 2) - 64 for ranges 256..510
static const int CABAC_RENORM_ENTRIES = 128;     // indexed by a width >> 2

// Initialisation state -> probability of a one-bin.
extern const uint16_t ProbabilityTable[NUM_PROBABILITY_STATES];

// Cost of a bin by value and probability class k (0..255): entry k for a zero-bin,
// entry 256 + k for a one-bin. The class of a probability p is p >> 7, or
// (p0 + p1) >> 8 for the mean of a context's two estimates.
extern const int32_t FractionalBitTable[2 * NUM_PROBABILITY_CLASSES];

// Width of the sub-interval of a zero-bin: RangeTable.v[(p0 + p1) >> 7][(range >> 2) - 64].
struct CabacRangeTable
{
  uint16_t v[CABAC_RANGE_ROWS][CABAC_RANGE_COLUMNS];
};
extern const CabacRangeTable RangeTable;

// Renormalisation shift of an interval width w (2..511): RenormTable.v[w >> 2].
struct CabacRenormTable
{
  uint8_t v[CABAC_RENORM_ENTRIES];
};
extern const CabacRenormTable RenormTable;
