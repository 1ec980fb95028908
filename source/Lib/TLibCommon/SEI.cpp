#include "SEI.h"

SEIMessages selectSeiMessagesByType(SEIMessages& seiList, SEI::PayloadType seiType)
{
  SEIMessages result;
  for (SEI* sei : seiList)
  {
    if (sei->payloadType() == seiType)
    {
      result.push_back(sei);
    }
  }
  return result;
}

SEIMessages takeSeiMessagesByType(SEIMessages& seiList, SEI::PayloadType seiType)
{
  SEIMessages result;
  for (SEIMessages::iterator it = seiList.begin(); it != seiList.end();)
  {
    if ((*it)->payloadType() == seiType)
    {
      result.push_back(*it);
      it = seiList.erase(it);
    }
    else
    {
      ++it;
    }
  }
  return result;
}

void clearSeiMessageList(SEIMessages& seiList)
{
  for (SEI* sei : seiList)
  {
    delete sei;
  }
  seiList.clear();
}

void SEIBufferingPeriod::copyValuesTo(SEIBufferingPeriod& target) const
{
  target = *this;
}

void SEIPictureTiming::copyValuesTo(SEIPictureTiming& target) const
{
  target = *this;
}

namespace
{
void freeFilterTables(int numFilters, int*& tapLengthMinus1, int**& coeffRows)
{
  if (coeffRows != nullptr)
  {
    for (int i = 0; i < numFilters; i++)
    {
      delete[] coeffRows[i];
    }
  }
  delete[] coeffRows;
  delete[] tapLengthMinus1;
  coeffRows = nullptr;
  tapLengthMinus1 = nullptr;
}
}  // namespace

// The tables exist only for a direction whose filter idc is 1, but they are freed
// whenever present so that a message whose idc was changed after allocation does
// not leak them.
SEIChromaSamplingFilterHint::~SEIChromaSamplingFilterHint()
{
  freeFilterTables(m_numVerticalFilters, m_verTapLengthMinus1, m_verFilterCoeff);
  freeFilterTables(m_numHorizontalFilters, m_horTapLengthMinus1, m_horFilterCoeff);
}
