#include "TComMD5.h"

#include <algorithm>
#include <cstring>

namespace
{
// T[i] = floor(2^32 x |sin(i + 1)|).
const uint32_t MD5_SINE_TABLE[64] = {
  0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
  0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
  0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
  0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
  0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
  0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
  0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
  0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
const int MD5_ROTATIONS[4][4] = { { 7, 12, 17, 22 }, { 5, 9, 14, 20 }, { 4, 11, 16, 23 }, { 6, 10, 15, 21 } };

inline uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t readLittleEndian32(const uint8_t* p)
{
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void writeLittleEndian32(uint8_t* p, uint32_t v)
{
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
}  // namespace

void Md5Context::reset()
{
  m_state[0] = 0x67452301;
  m_state[1] = 0xefcdab89;
  m_state[2] = 0x98badcfe;
  m_state[3] = 0x10325476;
  m_bitCount[0] = 0;
  m_bitCount[1] = 0;
  std::memset(m_buffer, 0, sizeof(m_buffer));
}

namespace
{
// One step: a = b + ((a + f + word + sine) <<< rotation). Each round's four steps turn
// the roles of a, b, c and d, so the rounds below pass them rotated instead of moving them.
inline void md5Step(uint32_t& a, uint32_t b, uint32_t f, uint32_t word, uint32_t sine, int rotation)
{
  a = b + rotateLeft(a + f + word + sine, rotation);
}

// Round r's 16 steps with its function fn(b, c, d) and word index k(i) = (first + i * step) & 15,
// unrolled so that every index, sine and rotation is a constant.
template <int r, int first, int step, typename Fn>
inline __attribute__((always_inline)) void md5Round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                                    const uint32_t x[16], Fn fn)
{
#pragma GCC unroll 4
  for (int i = 0; i < 16; i += 4)
  {
    md5Step(a, b, fn(b, c, d), x[(first + i * step) & 15], MD5_SINE_TABLE[16 * r + i], MD5_ROTATIONS[r][0]);
    md5Step(d, a, fn(a, b, c), x[(first + (i + 1) * step) & 15], MD5_SINE_TABLE[16 * r + i + 1], MD5_ROTATIONS[r][1]);
    md5Step(c, d, fn(d, a, b), x[(first + (i + 2) * step) & 15], MD5_SINE_TABLE[16 * r + i + 2], MD5_ROTATIONS[r][2]);
    md5Step(b, c, fn(c, d, a), x[(first + (i + 3) * step) & 15], MD5_SINE_TABLE[16 * r + i + 3], MD5_ROTATIONS[r][3]);
  }
}
}  // namespace

void Md5Context::transform(const uint8_t block[64])
{
  uint32_t x[16];
  for (int i = 0; i < 16; i++)
  {
    x[i] = readLittleEndian32(block + 4 * i);
  }

  uint32_t a = m_state[0];
  uint32_t b = m_state[1];
  uint32_t c = m_state[2];
  uint32_t d = m_state[3];
  // F = (b & c) | (~b & d), G = (b & d) | (c & ~d), H = b ^ c ^ d, I = c ^ (b | ~d).
  md5Round<0, 0, 1>(a, b, c, d, x, [](uint32_t u, uint32_t v, uint32_t w) { return w ^ (u & (v ^ w)); });
  md5Round<1, 1, 5>(a, b, c, d, x, [](uint32_t u, uint32_t v, uint32_t w) { return v ^ (w & (u ^ v)); });
  md5Round<2, 5, 3>(a, b, c, d, x, [](uint32_t u, uint32_t v, uint32_t w) { return u ^ v ^ w; });
  md5Round<3, 0, 7>(a, b, c, d, x, [](uint32_t u, uint32_t v, uint32_t w) { return v ^ (u | ~w); });
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

void Md5Context::update(const uint8_t* data, size_t len)
{
  if (len == 0)
  {
    return;
  }
  size_t used = (m_bitCount[0] >> 3) & 63;  // bytes already waiting in the buffer

  // The bit count is kept modulo 2^64 as two 32-bit words.
  const uint64_t bits = (uint64_t(m_bitCount[1]) << 32 | m_bitCount[0]) + (uint64_t(len) << 3);
  m_bitCount[0] = uint32_t(bits);
  m_bitCount[1] = uint32_t(bits >> 32);

  if (used > 0)
  {
    const size_t take = std::min<size_t>(64 - used, len);
    std::memcpy(m_buffer + used, data, take);
    data += take;
    len -= take;
    used += take;
    if (used < 64)
    {
      return;
    }
    transform(m_buffer);
  }
  while (len >= 64)
  {
    transform(data);
    data += 64;
    len -= 64;
  }
  if (len > 0)
  {
    std::memcpy(m_buffer, data, len);
  }
}

void Md5Context::finalize(uint8_t digest[MD5_DIGEST_SIZE])
{
  // The length is taken before padding changes the count.
  uint8_t lengthBytes[8];
  writeLittleEndian32(lengthBytes, m_bitCount[0]);
  writeLittleEndian32(lengthBytes + 4, m_bitCount[1]);

  // One 0x80 byte, then zeros up to 56 bytes modulo 64, then the 64-bit length.
  static const uint8_t padding[64] = { 0x80 };
  const size_t used = (m_bitCount[0] >> 3) & 63;
  const size_t padLen = used < 56 ? 56 - used : 120 - used;
  update(padding, padLen);
  update(lengthBytes, 8);

  for (int i = 0; i < 4; i++)
  {
    writeLittleEndian32(digest + 4 * i, m_state[i]);
  }
  std::memset(m_state, 0, sizeof(m_state));
  std::memset(m_bitCount, 0, sizeof(m_bitCount));
  std::memset(m_buffer, 0, sizeof(m_buffer));
}
