#pragma once
// From the escaped bytes of a NAL unit to its payload and header fields.

#include <cstdint>
#include <vector>

#include "TLibCommon/InputNALUnit.h"
#include "TLibCommon/TComInputBitstream.h"

// Removes the emulation-prevention bytes of nalu's bytes, rewinds its bitstream and
// parses the header. The unit is a VCL unit when its type is below 32.
void readInputNalUnit(InputNALUnit& nalu);

// Converts bytes in place, recording in bitstream the index in the escaped unit of each
// removed byte. For a VCL unit the zero bytes at the end (cabac_zero_words) are removed
// as well. Escapes that a conforming writer cannot produce end the program.
void stripEmulationPreventionBytes(std::vector<uint8_t>& bytes, TComInputBitstream& bitstream, bool isVcl);

// Reads the two header bytes into the NALUnit fields and checks them; a header that
// breaks the format ends the program with a message.
void parseNalUnitHeader(InputNALUnit& nalu);
