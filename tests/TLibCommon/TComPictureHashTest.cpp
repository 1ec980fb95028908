#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "TLibCommon/TComMD5.h"
#include "TLibCommon/TComPictureHash.h"
#include "common/TestSupport.h"

namespace
{
// A picture whose visible samples are also kept in plain arrays, one per valid
// component, so that the reference digests below never read the picture. Planes of
// bit depth 8 or less get random values in all 16 bits (the bits above the depth
// must be ignored), deeper planes values below 1 << depth. Margins are filled with
// random values so that reading past a row shows in the digest.
struct HashPicture
{
  TComPicYuv pic;
  std::vector<uint16_t> planes[MAX_NUM_COMPONENT];
  int widths[MAX_NUM_COMPONENT] = {};
  int heights[MAX_NUM_COMPONENT] = {};

  HashPicture(int width, int height, ChromaFormat format, const int bitDepths[2], std::mt19937& rng)
  {
    pic.create(width, height, format, width, height, 0, false);
    for (int comp = 0; comp < pic.getNumberValidComponents(); comp++)
    {
      const ComponentID c = ComponentID(comp);
      Pel* buf = pic.getPlaneBuffer(c);
      for (int i = 0; i < pic.getStride(c) * pic.getPlaneHeightWithMargin(c); i++)
      {
        buf[i] = Pel(rng());
      }
      const int depth = bitDepths[comp == 0 ? 0 : 1];
      const uint32_t valueMask = depth <= 8 ? 0xFFFF : (1u << depth) - 1;
      widths[comp] = pic.getWidth(c);
      heights[comp] = pic.getHeight(c);
      planes[comp].resize(size_t(widths[comp]) * heights[comp]);
      for (int y = 0; y < heights[comp]; y++)
      {
        for (int x = 0; x < widths[comp]; x++)
        {
          const uint16_t v = uint16_t(rng() & valueMask);
          planes[comp][size_t(y) * widths[comp] + x] = v;
          pic.getPlaneOrigin(c)[y * pic.getStride(c) + x] = Pel(v);
        }
      }
    }
  }
  ~HashPicture() { pic.destroy(); }
};

// The plane as a raw file stores it: one byte per sample up to 8 bits, else two
// bytes, low byte first.
std::vector<uint8_t> fileBytes(const std::vector<uint16_t>& plane, int bitDepth)
{
  std::vector<uint8_t> bytes;
  for (uint16_t v : plane)
  {
    bytes.push_back(uint8_t(v & 0xFF));
    if (bitDepth > 8)
    {
      bytes.push_back(uint8_t(v >> 8));
    }
  }
  return bytes;
}

std::vector<uint8_t> referenceMd5(const HashPicture& p, int numComp, const int bitDepths[2])
{
  std::vector<uint8_t> digest;
  for (int c = 0; c < numComp; c++)
  {
    const std::vector<uint8_t> bytes = fileBytes(p.planes[c], bitDepths[c == 0 ? 0 : 1]);
    Md5Context md5;
    md5.update(bytes.data(), bytes.size());
    uint8_t d[MD5_DIGEST_SIZE];
    md5.finalize(d);
    digest.insert(digest.end(), d, d + MD5_DIGEST_SIZE);
  }
  return digest;
}

// The CRC feeds each sample's low byte and, above 8 bits, its high byte, most
// significant bit first: that is the file's byte sequence, each byte MSB first.
uint16_t referenceCrcOfBytes(const std::vector<uint8_t>& bytes)
{
  std::vector<int> bits;
  for (uint8_t b : bytes)
  {
    for (int i = 7; i >= 0; i--)
    {
      bits.push_back((b >> i) & 1);
    }
  }
  bits.insert(bits.end(), 16, 0);
  uint32_t crc = 0xFFFF;
  for (int b : bits)
  {
    const uint32_t msb = (crc >> 15) & 1;
    crc = ((crc << 1) | uint32_t(b)) & 0xFFFF;
    if (msb)
    {
      crc ^= 0x1021;
    }
  }
  return uint16_t(crc);
}

std::vector<uint8_t> referenceCrc(const HashPicture& p, int numComp, const int bitDepths[2])
{
  std::vector<uint8_t> digest;
  for (int c = 0; c < numComp; c++)
  {
    const uint16_t crc = referenceCrcOfBytes(fileBytes(p.planes[c], bitDepths[c == 0 ? 0 : 1]));
    digest.push_back(uint8_t(crc >> 8));
    digest.push_back(uint8_t(crc & 0xFF));
  }
  return digest;
}

std::vector<uint8_t> referenceChecksum(const HashPicture& p, int numComp, const int bitDepths[2])
{
  std::vector<uint8_t> digest;
  for (int c = 0; c < numComp; c++)
  {
    uint64_t sum = 0;
    for (int y = 0; y < p.heights[c]; y++)
    {
      for (int x = 0; x < p.widths[c]; x++)
      {
        const uint32_t v = p.planes[c][size_t(y) * p.widths[c] + x];
        const uint32_t mask = (x % 256) ^ (y % 256) ^ (x / 256) ^ (y / 256);
        sum += (v % 256) ^ mask;
        if (bitDepths[c == 0 ? 0 : 1] > 8)
        {
          sum += (v / 256) ^ mask;
        }
      }
    }
    for (int shift = 24; shift >= 0; shift -= 8)
    {
      digest.push_back(uint8_t((sum % (uint64_t(1) << 32)) >> shift));
    }
  }
  return digest;
}

struct DigestCase
{
  int width, height;
  ChromaFormat format;
  int lumaDepth, chromaDepth;
};

// Odd widths and widths over 32 and 64 exercise the row chunking, a width over 256
// and a height over 256 the high bits of the checksum mask; a mixed-depth case
// checks that each channel uses its own depth.
const DigestCase DIGEST_CASES[] = {
  { 1, 1, CHROMA_400, 8, 8 },    { 37, 3, CHROMA_400, 8, 8 },   { 41, 2, CHROMA_400, 10, 10 },
  { 6, 4, CHROMA_420, 8, 8 },    { 70, 4, CHROMA_420, 8, 8 },   { 134, 2, CHROMA_420, 10, 10 },
  { 66, 6, CHROMA_420, 8, 10 },  { 34, 3, CHROMA_422, 10, 10 }, { 33, 2, CHROMA_444, 8, 8 },
  { 300, 2, CHROMA_400, 10, 10 }, { 4, 262, CHROMA_420, 8, 8 },
};

std::string describe(const DigestCase& tc)
{
  return std::to_string(tc.width) + "x" + std::to_string(tc.height) + " format " + std::to_string(tc.format) +
         " depths " + std::to_string(tc.lumaDepth) + "/" + std::to_string(tc.chromaDepth);
}
}  // namespace

// All three digests against the independent computations, with their sizes.
TEST(TComPictureHash, DigestsMatchIndependentComputation)
{
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);
  for (const DigestCase& tc : DIGEST_CASES)
  {
    SCOPED_TRACE(describe(tc));
    const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { tc.lumaDepth, tc.chromaDepth };
    HashPicture p(tc.width, tc.height, tc.format, bitDepths, rng);
    const int numComp = getNumberValidComponents(tc.format);

    std::vector<uint8_t> digest(5, 0xAA);  // emptied by each operation
    EXPECT_EQ(computePictureMd5(p.pic, digest, bitDepths), 16);
    EXPECT_EQ(digest.size(), size_t(16 * numComp));
    EXPECT_EQ(digest, referenceMd5(p, numComp, bitDepths));

    EXPECT_EQ(computePictureCrc(p.pic, digest, bitDepths), 2);
    EXPECT_EQ(digest.size(), size_t(2 * numComp));
    EXPECT_EQ(digest, referenceCrc(p, numComp, bitDepths));

    EXPECT_EQ(computePictureChecksum(p.pic, digest, bitDepths), 4);
    EXPECT_EQ(digest.size(), size_t(4 * numComp));
    EXPECT_EQ(digest, referenceChecksum(p, numComp, bitDepths));
  }
}

// Known answers on one-row 4:0:0 pictures: "123456789" gives the well-known CRC
// 0xE5CC of this CRC form. At 8 bits the same digests come out when bits above bit 7
// are set (negative samples included); at 10 bits both bytes count.
TEST(TComPictureHash, KnownAnswers)
{
  const struct
  {
    std::vector<int> samples;
    int bitDepth;
    const char* md5;
    const char* crc;
    const char* checksum;
  } cases[] = {
    { { '1', '2', '3', '4', '5', '6', '7', '8', '9' }, 8, "25f9e794323b453885f5181f1b624d0b", "e5cc", "000001d1" },
    { { 0x7F31, 0x0132, 0x4033, 0x0834, 0x0235, 0x1036, 0x2037, 0x0438, 0x0139 },
      8, "25f9e794323b453885f5181f1b624d0b", "e5cc", "000001d1" },
    { { -207, -206, -205, -204, -203, -202, -201, -200, -199 },  // 0xFF31 to 0xFF39
      8, "25f9e794323b453885f5181f1b624d0b", "e5cc", "000001d1" },
    { { 0x101, 0x2FF }, 10, "5fc447f61e07bfcb749ee00f7e51c2ac", "6c29", "00000103" },
  };
  for (const auto& tc : cases)
  {
    SCOPED_TRACE(testing::Message() << "first sample " << tc.samples[0] << " depth " << tc.bitDepth);
    TComPicYuv pic;
    pic.create(int(tc.samples.size()), 1, CHROMA_400, uint32_t(tc.samples.size()), 1, 0, false);
    for (size_t x = 0; x < tc.samples.size(); x++)
    {
      pic.getPlaneOrigin(COMPONENT_Y)[x] = Pel(tc.samples[x]);
    }
    const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { tc.bitDepth, tc.bitDepth };
    std::vector<uint8_t> digest;
    EXPECT_EQ(digestToHexString(digest, computePictureMd5(pic, digest, bitDepths)), tc.md5);
    EXPECT_EQ(digestToHexString(digest, computePictureCrc(pic, digest, bitDepths)), tc.crc);
    EXPECT_EQ(digestToHexString(digest, computePictureChecksum(pic, digest, bitDepths)), tc.checksum);
    pic.destroy();
  }
}

TEST(TComPictureHash, HexStringGroupsComponents)
{
  const struct
  {
    std::vector<uint8_t> digest;
    int bytesPerComponent;
    const char* text;
  } cases[] = {
    { {}, 2, "" },
    { { 0xAB, 0xCD, 0x01, 0x23, 0xF0, 0x0F }, 2, "abcd,0123,f00f" },
    { { 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xFF }, 16,
      "000102030405060708090a0b0c0d0eff" },
    { { 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x00, 0x00, 0x2A }, 4, "deadbeef,0000002a" },
    // A received digest that does not fill its last component.
    { { 0x12, 0x34, 0x56 }, 2, "1234,56" },
  };
  for (const auto& tc : cases)
  {
    EXPECT_EQ(digestToHexString(tc.digest, tc.bytesPerComponent), tc.text);
  }
}
