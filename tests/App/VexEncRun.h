#pragma once
// Test access to the encoder program: windows of the shipped clip as input files and the
// real VexEncoder run with a configuration file of cfg/ and options, its output captured.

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

// The width x height window at (32, 32) of every frame of the shipped 320 x 240 clip, as a
// file (written once per size).
inline std::string croppedShippedClip(int width, int height)
{
  const std::string path =
    vextest::tempPath("clip-" + std::to_string(width) + "x" + std::to_string(height) + ".yuv");
  std::ifstream existing(path);
  if (existing.good())
  {
    return path;
  }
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
      for (int y = 0; y < height / scale; y++)
      {
        cropped.append(planes[c] + size_t(32 / scale + y) * stride + 32 / scale, size_t(width / scale));
      }
    }
  }
  std::ofstream(path, std::ios::binary) << cropped;
  return path;
}

struct EncoderRun
{
  dectest::ProgramOutcome encoder;
  std::string stream;
  std::string recon;
};

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

// VexEncoder with cfg (a file of cfg/) on input (8-bit 4:2:0, width x height), frames to
// encode and the options after them; isa sets VEX_KERNEL_ISA. The stream is
// tempPath(name + ".bin").
inline EncoderRun runEncoderProgram(const std::string& name, const std::string& cfg, const std::string& input,
                                    int width, int height, int frames, const std::vector<std::string>& options,
                                    const std::string& isa = "")
{
  EncoderRun run;
  const std::string stream = vextest::tempPath(name + ".bin");
  const std::string recon = vextest::tempPath(name + "-rec.yuv");
  const std::string outPath = vextest::tempPath(name + "-enc-stdout.txt");
  const std::string errPath = vextest::tempPath(name + "-enc-stderr.txt");
  std::string command = isa.empty() ? std::string() : "VEX_KERNEL_ISA=" + isa + " ";
  command += quoted(VEX_ENCODER_PROGRAM) + " -c " + quoted(std::string(VEX_PROJECT_DIR "/cfg/") + cfg) + " -i " +
             quoted(input) + " -wdt " + std::to_string(width) + " -hgt " + std::to_string(height) + " -b " +
             quoted(stream) + " -o " + quoted(recon) + " -f " + std::to_string(frames);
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

// Occurrences of text in s.
inline size_t countOf(const std::string& s, const std::string& text)
{
  size_t count = 0;
  for (size_t pos = s.find(text); pos != std::string::npos; pos = s.find(text, pos + 1))
  {
    count++;
  }
  return count;
}
}  // namespace enctest
