#pragma once
// A window of the shipped clip as a file of its own, for the runs of the real programs
// on small pictures.

#include <fstream>
#include <string>

#include "VexDecRun.h"
#include "common/TestSupport.h"

namespace dectest
{
// The width x height window at (x0, y0) (even) of every frame of the shipped 320 x 240
// 8-bit 4:2:0 clip, written once per process; its path.
inline std::string shippedClipWindow(int width, int height, int x0, int y0)
{
  const std::string path = vextest::tempPath("clip-window-" + std::to_string(width) + "x" + std::to_string(height) +
                                             "-at-" + std::to_string(x0) + "-" + std::to_string(y0) + ".yuv");
  if (std::ifstream(path).good())
  {
    return path;
  }
  const std::string full = readWholeFile(VEX_PROJECT_DIR "/testdata/tree_320x240_8bit_420_5f.yuv");
  const int fullWidth = 320;
  const int fullHeight = 240;
  const size_t fullFrame = size_t(fullWidth) * fullHeight * 3 / 2;
  std::string window;
  for (size_t f = 0; (f + 1) * fullFrame <= full.size(); f++)
  {
    const char* frame = full.data() + f * fullFrame;
    const char* planes[3] = { frame, frame + fullWidth * fullHeight, frame + fullWidth * fullHeight * 5 / 4 };
    for (int c = 0; c < 3; c++)
    {
      const int scale = c == 0 ? 1 : 2;
      const int stride = fullWidth / scale;
      for (int y = 0; y < height / scale; y++)
      {
        window.append(planes[c] + size_t(y0 / scale + y) * stride + x0 / scale, size_t(width / scale));
      }
    }
  }
  writeWholeFile(path, window);
  return path;
}
}  // namespace dectest
