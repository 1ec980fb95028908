// The per-partition ALF CU on/off flags of a CTU record and their backup.

#include <cstring>

#include "TComDataCU.h"

// Holds one on/off byte per partition in a flag array that must be created before a run is set or
// a copy taken. The backup is a second array of the same size, made on demand, and saving and
// restoring are whole-array copies that assert it exists.
void TComDataCU::createAlfFlags()
{
  assert(m_alfCtrlFlags == nullptr);
  m_alfCtrlFlags = alignedAlloc<uint8_t>(m_uiNumPartsAllocated);
  std::memset(m_alfCtrlFlags, 0, m_uiNumPartsAllocated);
}

void TComDataCU::destroyAlfFlags()
{
  alignedFree(m_alfCtrlFlags);
  m_alfCtrlFlags = nullptr;
  // The backup goes with the main flags, so no separate call is needed.
  destroyAlfFlagBackup();
}

void TComDataCU::setAlfCtrlFlagRun(uint8_t flag, uint32_t partIdx, uint32_t numParts)
{
  assert(partIdx + numParts <= m_uiNumPartsAllocated);
  std::memset(m_alfCtrlFlags + partIdx, flag, numParts);
}

void TComDataCU::createAlfFlagBackup()
{
  if (m_alfCtrlFlagBackup == nullptr)
  {
    m_alfCtrlFlagBackup = alignedAlloc<uint8_t>(m_uiNumPartsAllocated);
    std::memset(m_alfCtrlFlagBackup, 0, m_uiNumPartsAllocated);
  }
}

void TComDataCU::destroyAlfFlagBackup()
{
  alignedFree(m_alfCtrlFlagBackup);
  m_alfCtrlFlagBackup = nullptr;
}

void TComDataCU::saveAlfFlags()
{
  assert(m_alfCtrlFlagBackup != nullptr);
  std::memcpy(m_alfCtrlFlagBackup, m_alfCtrlFlags, m_uiNumPartsAllocated);
}

void TComDataCU::restoreAlfFlags()
{
  assert(m_alfCtrlFlagBackup != nullptr);
  std::memcpy(m_alfCtrlFlags, m_alfCtrlFlagBackup, m_uiNumPartsAllocated);
}
