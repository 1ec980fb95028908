#pragma once
// Decoded-picture digests (MD5, CRC, checksum) as carried by the decoded-picture-hash
// SEI message. A picture digest holds the digest of each valid component one after
// the other (Y, then Cb, Cr; Y only for 4:0:0).

#include <cstdint>
#include <string>
#include <vector>

#include "TComPicYuv.h"

static const int PICTURE_MD5_BYTES = 16;       // digest bytes per component
static const int PICTURE_CRC_BYTES = 2;
static const int PICTURE_CHECKSUM_BYTES = 4;

// Each operation empties digest, appends the digest of every valid component of the
// visible picture and returns the number of bytes per component. bitDepths is
// indexed by channel type. At bit depths up to 8 only the low 8 bits of a sample are
// hashed; above 8 all 16 bits are.

// MD5 of each plane as stored in a raw file: one byte per sample up to 8 bits, else
// two bytes, low byte first.
int computePictureMd5(const TComPicYuv& pic, std::vector<uint8_t>& digest, const int bitDepths[MAX_NUM_CHANNEL_TYPE]);
// 16-bit CRC (polynomial 0x1021, initial value 0xFFFF) of each plane, high byte first.
int computePictureCrc(const TComPicYuv& pic, std::vector<uint8_t>& digest, const int bitDepths[MAX_NUM_CHANNEL_TYPE]);
// 32-bit position-masked sum of each plane, most significant byte first.
int computePictureChecksum(const TComPicYuv& pic, std::vector<uint8_t>& digest,
                           const int bitDepths[MAX_NUM_CHANNEL_TYPE]);

// Lower-case hexadecimal, two digits per byte, with "," before every byte whose
// position is a non-zero multiple of bytesPerComponent. A received digest whose
// length is not a multiple of bytesPerComponent is printed as it stands.
std::string digestToHexString(const std::vector<uint8_t>& digest, int bytesPerComponent);
