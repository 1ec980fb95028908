#include "TEncCfg.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The largest number of tile columns or rows minus 1 the PPS can signal, plus 1.
const int MAX_TILE_DIVISIONS = 256;

// The first message that refuses numMinus1 + 1 tile divisions of a picture numCtus CTUs
// long, or null. Explicit sizes (in CTUs) must leave at least one CTU to the last
// division; a list shorter than numMinus1 counts the missing sizes as 0.
const char* divisionError(int numMinus1, int numCtus, bool uniform, const std::vector<unsigned>& sizes,
                          const char* tooManyForLimit, const char* tooManyForPicture, const char* tooLarge)
{
  if (numMinus1 >= MAX_TILE_DIVISIONS)
  {
    return tooManyForLimit;
  }
  if (numMinus1 >= numCtus)
  {
    return tooManyForPicture;
  }
  if (numMinus1 > 0 && !uniform)
  {
    uint64_t sum = 0;
    for (int i = 0; i < numMinus1 && i < (int)sizes.size(); i++)
    {
      sum += sizes[i];
    }
    if (sum >= (uint64_t)numCtus)
    {
      return tooLarge;
    }
  }
  return nullptr;
}
}  // namespace

const char* TEncCfg::tileLayoutError() const
{
  const int ctuSize = (int)m_maxCUWidth;
  assert(ctuSize > 0);
  const int widthInCtus = (m_sourceWidth + ctuSize - 1) / ctuSize;
  const int heightInCtus = (m_sourceHeight + ctuSize - 1) / ctuSize;
  const char* error =
    divisionError(m_numColumnsMinus1, widthInCtus, m_tileUniformSpacingFlag, m_columnWidth,
                  "The number of columns is larger than the maximum allowed number of columns.\n",
                  "The current picture can not have so many columns.\n", "The width of the column is too large.\n");
  if (error == nullptr)
  {
    error = divisionError(m_numRowsMinus1, heightInCtus, m_tileUniformSpacingFlag, m_rowHeight,
                          "The number of rows is larger than the maximum allowed number of rows.\n",
                          "The current picture can not have so many rows.\n", "The height of the row is too large.\n");
  }
  return error;
}

void TEncCfg::checkTileLayout() const
{
  const char* error = tileLayoutError();
  if (error != nullptr)
  {
    std::printf("%s", error);
    std::fflush(stdout);
    std::exit(1);
  }
}
