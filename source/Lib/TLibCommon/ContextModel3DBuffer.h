#pragma once
// The contexts of one syntax element: a named block of consecutive contexts inside
// an entropy coder's context array (not owned), initialised from one row of an 8-bit
// initialisation table per slice type.

#include <cstdint>

#include "ContextModel.h"

class ContextModel3DBuffer
{
public:
  // Takes the sizeY x sizeX contexts starting at firstContext (the owner passes its
  // array plus runningCount), numbers them runningCount + position (row-major, X
  // fastest) and advances runningCount by the block size.
  ContextModel3DBuffer(uint32_t sizeY, uint32_t sizeX, ContextModel* firstContext, int& runningCount);

  ContextModel& get(uint32_t y, uint32_t x) { return m_contextModel[y * m_sizeX + x]; }
  const ContextModel& get(uint32_t y, uint32_t x) const { return m_contextModel[y * m_sizeX + x]; }
  ContextModel* get(uint32_t y) { return m_contextModel + y * m_sizeX; }
  ContextModel& operator[](uint32_t i) { return m_contextModel[i]; }
  const ContextModel& operator[](uint32_t i) const { return m_contextModel[i]; }
  uint32_t getSize() const { return m_sizeXYZ; }

  // Initialises context i from table[sliceType * size + i] at the QP; sliceType is 0 B,
  // 1 P, 2 I (one row of the table per slice type).
  void initFromTable(int sliceType, int qp, const uint8_t* table);
  // Estimated cost in 1/32768 bit of the bins coded so far had the block started from
  // the given table row: only used contexts contribute. Wraps at 32 bits.
  uint32_t estimateInitTableCost(int sliceType, int qp, const uint8_t* table) const;
  // Copies every context of a block of the same size.
  void copyFrom(const ContextModel3DBuffer* src);

private:
  ContextModel* m_contextModel;  // first context of the block in the owner's array
  const uint32_t m_sizeX;
  const uint32_t m_sizeXY;
  const uint32_t m_sizeXYZ;      // equals m_sizeXY: the Z dimension is always 1
};
