/*
 * Derives a context's starting state from an initialisation value and the QP, and starts both
 * estimates equal.
 */
#include "ContextModel.h"

#include "CommonDef.h"

int ContextModel::initState(int qp, int initValue)
{
  const int q = Clip3(0, 51, qp);
  // Value 154 gives slope 9 * 5 - 45 = 0 and offset 80 - 16 = 64: state 64 at every QP.
  const int slope = (initValue >> 4) * 5 - 45;
  const int offset = ((initValue & 15) << 3) - 16;
  // Arithmetic shift: slopes are negative for low initialisation values.
  return Clip3(1, 126, ((q * slope) >> 4) + offset);
}

void ContextModel::init(int qp, int initValue)
{
  const uint16_t prob = ProbabilityTable[initState(qp, initValue)];
  m_prob0 = prob;
  m_prob1 = prob;
  m_windowShift = INIT_WINDOW_SHIFT;
  m_usageCount = 0;
}

static_assert(sizeof(ContextModel) == 8, "a context is copied by the thousand between trial codings");
