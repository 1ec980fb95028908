/*
 * Digests the visible samples of a picture plane by plane and prints a digest as hexadecimal text.
 * Each compute function empties the caller's vector and passes a lambda to one shared walker,
 * which calls it per valid component. The lambda starts with fresh hash state, steps from row to
 * row by the stride so that margins stay out, and appends its bytes. The byte count returned is
 * the group size that digestToHexString needs to separate the components.
 */
#include "TComPictureHash.h"

#include <algorithm>

#include "TComMD5.h"

namespace
{
// Rows are hashed in chunks of this many samples.
const int MD5_CHUNK_SAMPLES = 32;

// Samples are hashed as 16-bit unsigned values, the form in which they are stored in
// a file.
inline uint32_t sampleBits(Pel sample) { return uint16_t(sample); }

// One plane's 16-bit CRC state: message bits are shifted in at the low end, so the
// 16 zero bits fed at the end flush the message through the register.
class PlaneCrc
{
public:
  // Shifts in eight message bits, highest first; whenever a 1 leaves the top of the register, the
  // polynomial is XORed in. From 0xFFFF a first 0 bit gives 0xFFFE ^ 0x1021 = 0xEFDF.
  void feedByte(uint32_t byte)
  {
    for (int bit = 7; bit >= 0; bit--)
    {
      const uint32_t msb = m_crc >> 15;
      m_crc = (((m_crc << 1) | ((byte >> bit) & 1)) & 0xFFFF) ^ (msb * 0x1021);
    }
  }
  // The flush changes the register itself, so call this once, after the last sample; a second call
  // would return another value.
  uint32_t finish()
  {
    feedByte(0);
    feedByte(0);
    return m_crc;
  }

private:
  uint32_t m_crc = 0xFFFF;
};
// The geometry of one component plane and whether its samples are hashed as two bytes.
struct HashedPlane
{
  bool twoBytes;
  int width;
  int height;
  int stride;
  const Pel* origin;
};

// Runs hashPlane on every valid component, Y first.
template <typename HashPlane>
void forEachHashedPlane(const TComPicYuv& pic, const int bitDepths[MAX_NUM_CHANNEL_TYPE], HashPlane&& hashPlane)
{
  for (int comp = 0; comp < pic.getNumberValidComponents(); comp++)
  {
    const ComponentID c = ComponentID(comp);
    hashPlane(HashedPlane{bitDepths[toChannelType(c)] > 8, pic.getWidth(c), pic.getHeight(c), pic.getStride(c),
                          pic.getPlaneOrigin(c)});
  }
}
}  // namespace

int computePictureMd5(const TComPicYuv& pic, std::vector<uint8_t>& digest, const int bitDepths[MAX_NUM_CHANNEL_TYPE])
{
  digest.clear();
  forEachHashedPlane(pic, bitDepths, [&](const HashedPlane& plane) {
    const Pel* row = plane.origin;

    Md5Context md5;
    uint8_t chunk[MD5_CHUNK_SAMPLES * 2];
    for (int y = 0; y < plane.height; y++, row += plane.stride)
    {
      for (int x0 = 0; x0 < plane.width; x0 += MD5_CHUNK_SAMPLES)
      {
        // The last chunk of a row may be short: width 40 gives 32 and then 8 samples. MD5 sees one
        // byte stream, so the chunk size does not affect the digest.
        const int count = std::min(MD5_CHUNK_SAMPLES, plane.width - x0);
        for (int i = 0; i < count; i++)
        {
          const uint32_t v = sampleBits(row[x0 + i]);
          if (plane.twoBytes)
          {
            // Splitting by shifts fixes the byte order whatever the host's endianness.
            chunk[2 * i] = uint8_t(v);
            chunk[2 * i + 1] = uint8_t(v >> 8);
          }
          else
          {
            chunk[i] = uint8_t(v);
          }
        }
        md5.update(chunk, size_t(count) * (plane.twoBytes ? 2 : 1));
      }
    }
    uint8_t planeDigest[MD5_DIGEST_SIZE];
    md5.finalize(planeDigest);
    digest.insert(digest.end(), planeDigest, planeDigest + MD5_DIGEST_SIZE);
  });
  return PICTURE_MD5_BYTES;
}

int computePictureCrc(const TComPicYuv& pic, std::vector<uint8_t>& digest, const int bitDepths[MAX_NUM_CHANNEL_TYPE])
{
  digest.clear();
  forEachHashedPlane(pic, bitDepths, [&](const HashedPlane& plane) {
    const Pel* row = plane.origin;

    PlaneCrc crc;
    for (int y = 0; y < plane.height; y++, row += plane.stride)
    {
      for (int x = 0; x < plane.width; x++)
      {
        const uint32_t v = sampleBits(row[x]);
        crc.feedByte(v & 0xFF);
        if (plane.twoBytes)
        {
          // The sample was reduced to 16 unsigned bits, so the shift leaves at most 0xFF and needs
          // no mask.
          crc.feedByte(v >> 8);
        }
      }
    }
    const uint32_t value = crc.finish();
    digest.push_back(uint8_t(value >> 8));
    digest.push_back(uint8_t(value));
  });
  return PICTURE_CRC_BYTES;
}

int computePictureChecksum(const TComPicYuv& pic, std::vector<uint8_t>& digest,
                           const int bitDepths[MAX_NUM_CHANNEL_TYPE])
{
  digest.clear();
  forEachHashedPlane(pic, bitDepths, [&](const HashedPlane& plane) {
    const Pel* row = plane.origin;

    uint32_t sum = 0;  // wraps modulo 2^32
    for (int y = 0; y < plane.height; y++, row += plane.stride)
    {
      for (int x = 0; x < plane.width; x++)
      {
        // Ties each sample to its position, so that swapped samples can change the sum. At x =
        // 300, y = 5 the mask is 44 ^ 5 ^ 1 ^ 0 = 40.
        const uint32_t mask = uint32_t((x & 0xFF) ^ (y & 0xFF) ^ (x >> 8) ^ (y >> 8));
        const uint32_t v = sampleBits(row[x]);
        sum += (v & 0xFF) ^ mask;
        if (plane.twoBytes)
        {
          sum += (v >> 8) ^ mask;
        }
      }
    }
    digest.push_back(uint8_t(sum >> 24));
    digest.push_back(uint8_t(sum >> 16));
    digest.push_back(uint8_t(sum >> 8));
    digest.push_back(uint8_t(sum));
  });
  return PICTURE_CHECKSUM_BYTES;
}

std::string digestToHexString(const std::vector<uint8_t>& digest, int bytesPerComponent)
{
  // Zero would make the modulo below divide by zero.
  assert(bytesPerComponent > 0);
  static const char HEX_DIGITS[] = "0123456789abcdef";
  std::string text;
  // Two digits and at most one comma per byte, hence an upper bound.
  text.reserve(digest.size() * 3);
  for (size_t i = 0; i < digest.size(); i++)
  {
    // Six CRC bytes in groups of 2 print as "aabb,ccdd,eeff".
    if (i > 0 && i % size_t(bytesPerComponent) == 0)
    {
      text += ',';
    }
    text += HEX_DIGITS[digest[i] >> 4];
    text += HEX_DIGITS[digest[i] & 0xF];
  }
  return text;
}
