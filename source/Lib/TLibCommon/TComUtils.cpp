#include "TComUtils.h"

#include <cstring>

void copyBlockBytes(void* dst, int dstStrideBytes, const void* src, int srcStrideBytes, int widthBytes, int height)
{
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  for (int y = 0; y < height; y++)
  {
    std::memcpy(d, s, widthBytes);
    d += dstStrideBytes;
    s += srcStrideBytes;
  }
}
