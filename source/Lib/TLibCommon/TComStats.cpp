/*
 * Gives the context store its starting values and owns the heap tables of stored probabilities,
 * which the constructor allocates for each slot of the stored slice types and the destructor
 * releases.
 */
#include "TComStats.h"

#include <cstring>
#include <new>

namespace
{
// A table of row pointers over one zeroed block of rows x columns values.
uint16_t** allocate2D(int rows, int columns)
{
  uint16_t** table = new (std::nothrow) uint16_t*[rows];
  uint16_t* block = table ? new (std::nothrow) uint16_t[size_t(rows) * columns]() : nullptr;
  if (block == nullptr)
  {
    std::printf("get_mem2Dpel: array2D");
    std::fflush(stdout);
    std::exit(-1);
  }
  for (int i = 0; i < rows; i++)
  {
    table[i] = block + size_t(i) * columns;
  }
  return table;
}

void free2D(uint16_t** table)
{
  if (table != nullptr)
  {
    // Row 0 points at the start of the shared block, so this frees the values of all rows and must
    // come before the row pointers are deleted.
    delete[] table[0];
    delete[] table;
  }
}
}  // namespace

TComStats::TComStats()
  : m_lastIrapPoc(0)
  , m_postIrapResetDone(false)
{
  std::memset(m_windowSignalFlags, 0, sizeof(m_windowSignalFlags));
  std::memset(m_numSignalledContexts, 0, sizeof(m_numSignalledContexts));
  // Each size is a single byte, so a byte fill sets every one to the default.
  std::memset(m_windowSizes, DEFAULT_WINDOW_SIZE, sizeof(m_windowSizes));
  for (int t = 0; t < NUM_STORED_SLICE_TYPES; t++)
  {
    for (int s = 0; s < NUM_STATS_QP_SLOTS; s++)
    {
      m_storedProbabilities[t][s] = allocate2D(MAX_NUM_CTX_MOD, 1);
    }
  }
}

TComStats::~TComStats()
{
  for (int t = 0; t < NUM_STORED_SLICE_TYPES; t++)
  {
    for (int s = 0; s < NUM_STATS_QP_SLOTS; s++)
    {
      free2D(m_storedProbabilities[t][s]);
      m_storedProbabilities[t][s] = nullptr;
    }
  }
}
