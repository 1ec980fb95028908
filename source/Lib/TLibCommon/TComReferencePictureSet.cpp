#include "TComReferencePictureSet.h"

#include <algorithm>

// Only the short-term entries are sorted: the long-term entries that may follow them
// are identified by POC, not by their order, and must stay after the short-term ones.
void TComReferencePictureSet::orderDeltaPOCs()
{
  const int numShortTerm = m_numberOfNegativePictures + m_numberOfPositivePictures;
  for (int j = 1; j < numShortTerm; j++)
  {
    const int deltaPOC = m_deltaPOC[j];
    const bool used = m_used[j];
    int k = j - 1;
    for (; k >= 0 && m_deltaPOC[k] > deltaPOC; k--)
    {
      m_deltaPOC[k + 1] = m_deltaPOC[k];
      m_used[k + 1] = m_used[k];
    }
    m_deltaPOC[k + 1] = deltaPOC;
    m_used[k + 1] = used;
  }
  std::reverse(m_deltaPOC, m_deltaPOC + m_numberOfNegativePictures);
  std::reverse(m_used, m_used + m_numberOfNegativePictures);
}
