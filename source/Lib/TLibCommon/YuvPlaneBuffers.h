#pragma once
// A picture as three plain 16-bit sample planes without margins, stored row after row:
// the form in which both programs hand pictures to the noise suppressor. Encoder and
// decoder fill the first chroma plane from Cr and the second from Cb.

#include <cstdint>
#include <vector>

#include "TypeDef.h"

struct YuvPlaneBuffers
{
  int32_t lumaWidth = 0;
  int32_t lumaHeight = 0;
  int32_t chromaWidth = 0;
  int32_t chromaHeight = 0;
  std::vector<Pel> luma;
  std::vector<Pel> chroma1;
  std::vector<Pel> chroma2;

  YuvPlaneBuffers() = default;
  // Zeroed planes of the given sizes.
  YuvPlaneBuffers(int lw, int lh, int cw, int ch)
    : lumaWidth(lw), lumaHeight(lh), chromaWidth(cw), chromaHeight(ch), luma(size_t(lw) * lh),
      chroma1(size_t(cw) * ch), chroma2(size_t(cw) * ch)
  {
  }
};
