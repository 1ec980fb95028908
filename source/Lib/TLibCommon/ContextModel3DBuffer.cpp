/*
 * Works on one block of contexts inside an array that the owner keeps. Construction numbers the
 * block and moves the shared running count on, so blocks must be built in numbering order.
 * Initialisation and cost estimation read the same table row.
 */
#include "ContextModel3DBuffer.h"

#include <cassert>

ContextModel3DBuffer::ContextModel3DBuffer(uint32_t sizeY, uint32_t sizeX, ContextModel* firstContext,
                                           int& runningCount)
  : m_contextModel(firstContext), m_sizeX(sizeX), m_sizeXY(sizeX * sizeY), m_sizeXYZ(sizeX * sizeY)
{
  for (uint32_t i = 0; i < m_sizeXYZ; i++)
  {
    m_contextModel[i].setIndex(runningCount + int(i));
  }
  runningCount += int(m_sizeXYZ);
}

void ContextModel3DBuffer::initFromTable(int sliceType, int qp, const uint8_t* table)
{
  // With 3 contexts, slice type 2 starts at entry 6.
  const uint8_t* row = table + sliceType * m_sizeXYZ;
  for (uint32_t i = 0; i < m_sizeXYZ; i++)
  {
    m_contextModel[i].init(qp, row[i]);
  }
}

uint32_t ContextModel3DBuffer::estimateInitTableCost(int sliceType, int qp, const uint8_t* table) const
{
  const uint8_t* row = table + sliceType * m_sizeXYZ;
  uint32_t cost = 0;
  for (uint32_t i = 0; i < m_sizeXYZ; i++)
  {
    const ContextModel& ctx = m_contextModel[i];
    // The count is a 0/1 mark, so a used context adds one expected bin cost however many bins it
    // coded.
    if (ctx.getUsageCount() == 0)
    {
      continue;
    }
    const uint32_t probInit = ProbabilityTable[ContextModel::initState(qp, row[i])];
    const uint32_t cls = probInit >> 7;
    // Expected cost per bin of the initial model under the context's current
    // probability of a one-bin.
    const double probOne = double(ctx.getProb()) / 32768.0;
    // Zero-bin costs come first in the table, one-bin costs after them; probOne 0.25 weights them
    // 0.75 and 0.25.
    const double expected = FractionalBitTable[cls] * (1.0 - probOne) +
                            FractionalBitTable[NUM_PROBABILITY_CLASSES + cls] * probOne;
    cost += uint32_t(expected);
  }
  return cost;
}

void ContextModel3DBuffer::copyFrom(const ContextModel3DBuffer* src)
{
  assert(m_sizeXYZ == src->m_sizeXYZ);
  for (uint32_t i = 0; i < m_sizeXYZ; i++)
  {
    // Copies the whole context, including its index, window shift and usage mark.
    m_contextModel[i] = src->m_contextModel[i];
  }
}
