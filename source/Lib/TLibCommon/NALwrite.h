#pragma once
// NAL unit encapsulation: the two-byte NAL unit header and the payload with
// emulation-prevention bytes, as they go into the byte stream.

#include <ostream>

#include "NALUnit.h"
#include "OutputNALUnit.h"

// forbidden_zero_bit, nal_unit_type (6), nuh_layer_id (6), nuh_temporal_id_plus1 (3).
void writeNalUnitHeader(std::ostream& out, const NALUnit& nalu);

// The header, then the byte-aligned RBSP of nalu with 0x03 inserted after every two zero
// bytes that precede a byte of at most 0x03, and after a final zero byte.
void writeEscapedNalUnit(std::ostream& out, const OutputNALUnit& nalu);
