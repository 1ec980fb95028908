/*
 * Serialises an access unit to a stream and returns the size of each unit. The stream state is
 * tested once after the loop, which is enough because a failed stream ignores later writes and
 * keeps its error state.
 */
#include "AnnexBwrite.h"

#include <string>

#include "TLibCommon/CommonDef.h"

// VPS, SPS, PPS and slice in one access unit get 4, 4, 4 and 3 bytes.
uint32_t startCodeBytes(NalUnitType type, bool firstInAccessUnit)
{
  const bool isParameterSet = type == NAL_UNIT_VPS || type == NAL_UNIT_SPS || type == NAL_UNIT_PPS;
  return firstInAccessUnit || isParameterSet ? 4 : 3;
}

std::vector<uint32_t> writeByteStreamUnits(std::ostream& out, const AccessUnitList& au, const char* fileName)
{
  static const char longStartCode[] = { 0, 0, 0, 1 };
  static const char shortStartCode[] = { 0, 0, 1 };

  std::vector<uint32_t> sizes;
  uint64_t totalBytes = 0;
  bool first = true;
  for (const NALUnitEBSP* nalu : au)
  {
    const uint32_t startCodeSize = startCodeBytes(nalu->m_nalUnitType, first);
    out.write(startCodeSize == 4 ? longStartCode : shortStartCode, startCodeSize);
    const std::string bytes = nalu->m_nalUnitData.str();
    out.write(bytes.data(), std::streamsize(bytes.size()));
    sizes.push_back(startCodeSize + uint32_t(bytes.size()));
    totalBytes += sizes.back();
    first = false;
  }
  if (!au.empty())
  {
    // Hand the bytes over now so that a full disk or a lost file shows at this unit.
    out.flush();
  }
  // Runs for an empty access unit too, so an earlier failure of the stream is reported here with 0
  // bytes.
  if (!out.good())
  {
    if (fileName != nullptr)
    {
      vexFatal("Error: writing the bitstream file `%s' failed (an access unit of %llu bytes)", fileName,
               (unsigned long long)totalBytes);
    }
    vexFatal("Error: writing the bitstream failed (an access unit of %llu bytes)", (unsigned long long)totalBytes);
  }
  return sizes;
}
