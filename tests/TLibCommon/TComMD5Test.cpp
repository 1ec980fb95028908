#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TLibCommon/TComMD5.h"
#include "common/TestSupport.h"

namespace
{
std::string toHex(const uint8_t digest[MD5_DIGEST_SIZE])
{
  std::string s;
  char buf[3];
  for (int i = 0; i < MD5_DIGEST_SIZE; i++)
  {
    std::snprintf(buf, sizeof(buf), "%02x", digest[i]);
    s += buf;
  }
  return s;
}

std::string md5Hex(const std::vector<uint8_t>& data, const std::vector<size_t>& pieces)
{
  Md5Context md5;
  size_t pos = 0;
  for (size_t len : pieces)
  {
    md5.update(data.data() + pos, len);
    pos += len;
  }
  md5.update(data.data() + pos, data.size() - pos);
  uint8_t digest[MD5_DIGEST_SIZE];
  md5.finalize(digest);
  return toHex(digest);
}

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
}  // namespace

// The test suite of RFC 1321, appendix A.5. The last two messages are longer than
// one block, the 56- and 62-byte ones need a second block for the padding.
TEST(Md5Context, RfcTestSuite)
{
  const struct
  {
    const char* message;
    const char* digest;
  } cases[] = {
    { "", "d41d8cd98f00b204e9800998ecf8427e" },
    { "a", "0cc175b9c0f1b6a831c399e269772661" },
    { "abc", "900150983cd24fb0d6963f7d28e17f72" },
    { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
    { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
    { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
    { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
      "57edf4a22be3c955ac49da2e2107b67a" },
  };
  for (const auto& tc : cases)
  {
    SCOPED_TRACE(tc.message);
    EXPECT_EQ(md5Hex(bytesOf(tc.message), {}), tc.digest);
  }
}

// Any split of a message into update calls gives the digest of the whole message;
// pieces end inside, at and across the 64-byte block boundaries, and empty updates
// change nothing.
TEST(Md5Context, SplitUpdatesMatchOneShot)
{
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);
  std::vector<uint8_t> data(300);
  for (uint8_t& b : data)
  {
    b = uint8_t(rng());
  }
  for (size_t total : { size_t(55), size_t(56), size_t(63), size_t(64), size_t(65), size_t(128), size_t(300) })
  {
    const std::vector<uint8_t> message(data.begin(), data.begin() + total);
    const std::string whole = md5Hex(message, {});
    for (size_t first = 0; first <= total; first++)
    {
      const size_t second = std::min<size_t>(total - first, rng() % 80);
      ASSERT_EQ(md5Hex(message, { first, 0, second }), whole) << "total " << total << " split " << first << "+" << second;
    }
  }
}

// A million 'a' fed in uneven pieces: the bit count passes 2^23 and the buffer is
// refilled from every offset.
TEST(Md5Context, MillionCharacters)
{
  const std::vector<uint8_t> a(1000, 'a');
  Md5Context md5;
  size_t fed = 0;
  for (size_t step = 1; fed < 1000000; step = step % 997 + 1)
  {
    const size_t len = std::min(step, 1000000 - fed);
    md5.update(a.data(), len);
    fed += len;
  }
  uint8_t digest[MD5_DIGEST_SIZE];
  md5.finalize(digest);
  EXPECT_EQ(toHex(digest), "7707d6ae4e027c70eea2a935c2296f21");
}

// finalize clears the context and reset starts a fresh message.
TEST(Md5Context, ResetAfterFinalizeStartsAFreshMessage)
{
  Md5Context md5;
  const std::vector<uint8_t> junk = bytesOf("some earlier message");
  md5.update(junk.data(), junk.size());
  uint8_t digest[MD5_DIGEST_SIZE];
  md5.finalize(digest);
  md5.reset();
  const std::vector<uint8_t> abc = bytesOf("abc");
  md5.update(abc.data(), abc.size());
  md5.finalize(digest);
  EXPECT_EQ(toHex(digest), "900150983cd24fb0d6963f7d28e17f72");
}
