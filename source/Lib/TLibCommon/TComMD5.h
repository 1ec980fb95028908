#pragma once
// MD5 message digest (RFC 1321), fed incrementally.

#include <cstddef>
#include <cstdint>

static const int MD5_DIGEST_SIZE = 16;  // bytes

class Md5Context
{
public:
  Md5Context() { reset(); }

  // The initial chaining words and an empty message.
  void reset();
  // Appends len bytes to the message; any split of a message into calls gives the
  // same digest.
  void update(const uint8_t* data, size_t len);
  // Pads the message, writes its 16-byte digest and clears the context; call reset
  // before hashing another message.
  void finalize(uint8_t digest[MD5_DIGEST_SIZE]);

private:
  // Runs the four rounds over one 64-byte block.
  void transform(const uint8_t block[64]);

  uint32_t m_state[4];     // chaining words A, B, C, D
  uint32_t m_bitCount[2];  // message length in bits, low word first
  uint8_t m_buffer[64];    // bytes of the block not yet transformed
};
