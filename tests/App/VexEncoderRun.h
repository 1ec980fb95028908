#pragma once
// The real VexEncoder on a 136 x 72 window of the shipped clip, for the end-to-end tests:
// the window as a file, one encoder run with its stream, reconstruction and output, and
// the options that keep such runs short.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "VexDecRun.h"
#include "common/TestSupport.h"

namespace enctest
{
const char* const SHIPPED_CLIP = VEX_PROJECT_DIR "/testdata/tree_320x240_8bit_420_5f.yuv";
// The runs code a 136 x 72 window of the shipped clip (two CTUs of 64 across, the second
// and the lower row cut by the picture edges), so that CI stays short.
const int CLIP_WIDTH = 136;
const int CLIP_HEIGHT = 72;
const int FRAME_BYTES = CLIP_WIDTH * CLIP_HEIGHT * 3 / 2;

// The window at (32, 32) of every frame of the shipped 320 x 240 clip, as a file.
inline std::string croppedClip()
{
  static std::string path;
  if (path.empty())
  {
    const std::string full = dectest::readWholeFile(SHIPPED_CLIP);
    const int fullWidth = 320;
    const int fullHeight = 240;
    const size_t fullFrame = size_t(fullWidth) * fullHeight * 3 / 2;
    std::string cropped;
    for (size_t f = 0; (f + 1) * fullFrame <= full.size(); f++)
    {
      const char* frame = full.data() + f * fullFrame;
      const char* planes[3] = { frame, frame + fullWidth * fullHeight, frame + fullWidth * fullHeight * 5 / 4 };
      for (int c = 0; c < 3; c++)
      {
        const int scale = c == 0 ? 1 : 2;
        const int stride = fullWidth / scale;
        for (int y = 0; y < CLIP_HEIGHT / scale; y++)
        {
          cropped.append(planes[c] + size_t(32 / scale + y) * stride + 32 / scale, size_t(CLIP_WIDTH / scale));
        }
      }
    }
    path = vextest::tempPath("roundtrip-clip-136x72.yuv");
    std::ofstream(path, std::ios::binary) << cropped;
  }
  return path;
}

struct EncoderRun
{
  dectest::ProgramOutcome encoder;
  std::string stream;
  std::string recon;
};

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

// VexEncoder with cfg (a file of cfg/) and the options after it; isa sets VEX_KERNEL_ISA.
inline EncoderRun encode(const std::string& name, const std::string& cfg, int frames, const std::vector<std::string>& options,
           const std::string& isa = "")
{
  EncoderRun run;
  const std::string stream = vextest::tempPath(name + ".bin");
  const std::string recon = vextest::tempPath(name + "-rec.yuv");
  const std::string outPath = vextest::tempPath(name + "-enc-stdout.txt");
  const std::string errPath = vextest::tempPath(name + "-enc-stderr.txt");
  std::string command = isa.empty() ? std::string() : "VEX_KERNEL_ISA=" + isa + " ";
  command += quoted(VEX_ENCODER_PROGRAM) + " -c " + quoted(std::string(VEX_PROJECT_DIR "/cfg/") + cfg) + " -i " +
             quoted(croppedClip()) + " -wdt " + std::to_string(CLIP_WIDTH) + " -hgt " +
             std::to_string(CLIP_HEIGHT) + " -b " + quoted(stream) + " -o " + quoted(recon) + " -f " + std::to_string(frames);
  for (const std::string& option : options)
  {
    command += " " + quoted(option);
  }
  command += " >" + quoted(outPath) + " 2>" + quoted(errPath);
  const int status = std::system(command.c_str());
  if (status != -1 && WIFEXITED(status))
  {
    run.encoder.exitCode = WEXITSTATUS(status);
  }
  run.encoder.out = dectest::readWholeFile(outPath);
  run.encoder.err = dectest::readWholeFile(errPath);
  run.stream = dectest::readWholeFile(stream);
  run.recon = dectest::readWholeFile(recon);
  return run;
}

// Options that keep the CI runs short: 64x64 CTUs and one binary-tree level.
const std::vector<std::string> FAST = { "--CTUSize=64", "--MaxBTDepth=1", "--MaxBTDepthISliceL=1",
                                        "--MaxBTDepthISliceC=1" };
}  // namespace enctest
