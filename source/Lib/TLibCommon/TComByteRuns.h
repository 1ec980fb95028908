#pragma once
// Fills and copies of short byte runs whose length is known at compile time. The
// per-partition arrays of the CU records are written in z-order runs of 1, 4, 16, 64 or
// 256 units (aligned squares), many arrays at a time; a library call per array and run
// costs more than the stores themselves, so these runs are written as fixed-length
// stores, 16 bytes at a time from 16 on.

#include <cstdint>
#include <cstring>

// Run length N, or N = 0 for a length given at run time.
template <uint32_t N> struct ByteRun
{
  static void fill(uint8_t* dst, uint8_t value, uint32_t /*count*/)
  {
    if constexpr (N < 16)
    {
      std::memset(dst, value, N);
    }
    else
    {
      uint8_t block[16];
      std::memset(block, value, 16);
      for (uint32_t i = 0; i < N; i += 16)
      {
        std::memcpy(dst + i, block, 16);
      }
    }
  }
  static void copy(uint8_t* dst, const uint8_t* src, uint32_t /*count*/)
  {
    if constexpr (N < 16)
    {
      std::memcpy(dst, src, N);
    }
    else
    {
      for (uint32_t i = 0; i < N; i += 16)
      {
        std::memcpy(dst + i, src + i, 16);
      }
    }
  }
};

template <> struct ByteRun<0>
{
  static void fill(uint8_t* dst, uint8_t value, uint32_t count) { std::memset(dst, value, count); }
  static void copy(uint8_t* dst, const uint8_t* src, uint32_t count) { std::memcpy(dst, src, count); }
};

// Calls body(ByteRun<count>()) for the aligned-square run lengths, else body(ByteRun<0>()).
template <typename Body> inline void withByteRun(uint32_t count, Body&& body)
{
  switch (count)
  {
  case 1: body(ByteRun<1>()); break;
  case 4: body(ByteRun<4>()); break;
  case 16: body(ByteRun<16>()); break;
  case 64: body(ByteRun<64>()); break;
  case 256: body(ByteRun<256>()); break;
  default: body(ByteRun<0>()); break;
  }
}
