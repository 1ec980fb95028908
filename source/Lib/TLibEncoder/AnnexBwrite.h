#pragma once
// Writing access units in the byte-stream format of H.265 Annex B.

#include <cstdint>
#include <ostream>
#include <vector>

#include "TLibCommon/AccessUnitList.h"

// Writes each NAL unit of the access unit behind a start code: 00 00 00 01 before the
// first unit and before every VPS, SPS and PPS, 00 00 01 otherwise. Returns the bytes
// each unit took, start code included, in access-unit order. A failed write ends the
// program with a message (naming fileName when given) and exit code 1, so a truncated
// stream is never taken for a good one; the caller still checks the close of the file.
std::vector<uint32_t> writeByteStreamUnits(std::ostream& out, const AccessUnitList& au,
                                           const char* fileName = nullptr);
// The start code before a NAL unit of the type: 4 bytes for the first unit of an access
// unit and for every VPS, SPS and PPS, else 3.
uint32_t startCodeBytes(NalUnitType type, bool firstInAccessUnit);
