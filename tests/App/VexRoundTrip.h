#pragma once
// The encode/decode round trip of the real programs on small pictures cut from the shipped
// clip: the test clips in any chroma format and bit depth, a VexEncoder run with its
// stream and reconstruction, and a VexDecoder run of that stream.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "VexDecRun.h"
#include "common/TestSupport.h"

namespace roundtrip
{
const char* const SHIPPED_CLIP = VEX_PROJECT_DIR "/testdata/tree_320x240_8bit_420_5f.yuv";
const int SHIPPED_WIDTH = 320;
const int SHIPPED_HEIGHT = 240;
// Origin of the windows cut from the shipped clip (even, so that 4:2:0 chroma aligns).
const int WINDOW_X = 32;
const int WINDOW_Y = 32;

// How the chroma planes of a test clip are made from the 4:2:0 clip.
enum class ChromaSource
{
  CLIP,       // the clip's chroma, dropped (4:0:0) or replicated (4:2:2, 4:4:4)
  FROM_LUMA,  // planes derived from the window's luma, so that they follow it closely
};

struct ClipFormat
{
  int width;
  int height;
  int chromaFormat;  // 400, 420, 422 or 444
  int bitDepth;      // 8, or more: the 8-bit samples shifted up, two bytes little-endian
  ChromaSource chroma = ChromaSource::CLIP;
  int x0 = WINDOW_X;  // the window's origin in the shipped clip (even)
  int y0 = WINDOW_Y;
};

// Options that keep the CI runs short: 64x64 CTUs and one binary-tree level.
const std::vector<std::string> FAST = { "--CTUSize=64", "--MaxBTDepth=1", "--MaxBTDepthISliceL=1",
                                        "--MaxBTDepthISliceC=1" };

inline int bytesPerSample(const ClipFormat& f) { return f.bitDepth > 8 ? 2 : 1; }

// Width and height of a chroma plane (0 x 0 for 4:0:0).
inline void chromaSize(const ClipFormat& f, int& width, int& height)
{
  width = f.chromaFormat == 400 ? 0 : f.chromaFormat == 444 ? f.width : f.width / 2;
  height = f.chromaFormat == 400 ? 0 : f.chromaFormat == 420 ? f.height / 2 : f.height;
}

inline size_t frameBytes(const ClipFormat& f)
{
  int cw = 0;
  int ch = 0;
  chromaSize(f, cw, ch);
  return (size_t(f.width) * f.height + 2 * size_t(cw) * ch) * size_t(bytesPerSample(f));
}

// The window of every frame of the shipped clip in format f, as a file made on first use.
inline std::string testClip(const ClipFormat& f)
{
  static std::map<std::tuple<int, int, int, int, int, int, int>, std::string> made;
  const auto key = std::make_tuple(f.width, f.height, f.chromaFormat, f.bitDepth, int(f.chroma), f.x0, f.y0);
  auto found = made.find(key);
  if (found != made.end())
  {
    return found->second;
  }
  const std::string full = dectest::readWholeFile(SHIPPED_CLIP);
  const size_t lumaBytes = size_t(SHIPPED_WIDTH) * SHIPPED_HEIGHT;
  const size_t fullFrame = lumaBytes * 3 / 2;
  int cw = 0;
  int ch = 0;
  chromaSize(f, cw, ch);
  std::string out;
  auto put = [&](int sample) {
    const int value = sample << (f.bitDepth - 8);
    out += char(value & 0xff);
    if (bytesPerSample(f) == 2)
    {
      out += char(value >> 8);
    }
  };
  for (size_t n = 0; (n + 1) * fullFrame <= full.size(); n++)
  {
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(full.data() + n * fullFrame);
    auto luma = [&](int x, int y) { return frame[size_t(f.y0 + y) * SHIPPED_WIDTH + f.x0 + x]; };
    for (int y = 0; y < f.height; y++)
    {
      for (int x = 0; x < f.width; x++)
      {
        put(luma(x, y));
      }
    }
    for (int c = 0; c < 2; c++)
    {
      const uint8_t* plane = frame + lumaBytes + size_t(c) * lumaBytes / 4;
      for (int y = 0; y < ch; y++)
      {
        for (int x = 0; x < cw; x++)
        {
          // The 4:2:0 sample under (x, y) of this format's chroma grid.
          const int x420 = f.chromaFormat == 444 ? x / 2 : x;
          const int y420 = f.chromaFormat == 420 ? y : y / 2;
          if (f.chroma == ChromaSource::FROM_LUMA)
          {
            const int lx = f.chromaFormat == 444 ? x : 2 * x;
            const int ly = f.chromaFormat == 420 ? 2 * y : y;
            put(c == 0 ? luma(lx, ly) / 2 + 64 : 255 - luma(lx, ly));
          }
          else
          {
            put(plane[size_t(f.y0 / 2 + y420) * (SHIPPED_WIDTH / 2) + f.x0 / 2 + x420]);
          }
        }
      }
    }
  }
  const std::string path = vextest::tempPath("roundtrip-clip-" + std::to_string(f.width) + "x" +
                                             std::to_string(f.height) + "-" + std::to_string(f.chromaFormat) + "-" +
                                             std::to_string(f.bitDepth) + "-" + std::to_string(int(f.chroma)) + "-at-" +
                                             std::to_string(f.x0) + "-" + std::to_string(f.y0) + ".yuv");
  dectest::writeWholeFile(path, out);
  made[key] = path;
  return path;
}

inline std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

struct EncoderRun
{
  dectest::ProgramOutcome encoder;
  std::string streamPath;
  std::string stream;
  std::string recon;
};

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

// VexEncoder with cfg (a file of cfg/) on the input file of format f, then the options;
// isa sets VEX_KERNEL_ISA. The clip's size, chroma format and bit depth come first, so
// that the options may override them.
inline EncoderRun encodeFile(const std::string& name, const std::string& cfg, const std::string& input,
                             const ClipFormat& f, int frames, const std::vector<std::string>& options,
                             const std::string& isa = "")
{
  EncoderRun run;
  run.streamPath = vextest::tempPath(name + ".bin");
  const std::string recon = vextest::tempPath(name + "-rec.yuv");
  const std::string outPath = vextest::tempPath(name + "-enc-stdout.txt");
  const std::string errPath = vextest::tempPath(name + "-enc-stderr.txt");
  std::string command = isa.empty() ? std::string() : "VEX_KERNEL_ISA=" + isa + " ";
  command += shellQuoted(VEX_ENCODER_PROGRAM) + " -c " + shellQuoted(std::string(VEX_PROJECT_DIR "/cfg/") + cfg) + " -i " +
             shellQuoted(input) + " -wdt " + std::to_string(f.width) + " -hgt " + std::to_string(f.height) +
             " --InputChromaFormat=" + std::to_string(f.chromaFormat) + " --InputBitDepth=" +
             std::to_string(f.bitDepth) + " -b " + shellQuoted(run.streamPath) + " -o " + shellQuoted(recon) + " -f " +
             std::to_string(frames);
  for (const std::string& option : options)
  {
    command += " " + shellQuoted(option);
  }
  command += " >" + shellQuoted(outPath) + " 2>" + shellQuoted(errPath);
  const int status = std::system(command.c_str());
  if (status != -1 && WIFEXITED(status))
  {
    run.encoder.exitCode = WEXITSTATUS(status);
  }
  run.encoder.out = dectest::readWholeFile(outPath);
  run.encoder.err = dectest::readWholeFile(errPath);
  run.stream = dectest::readWholeFile(run.streamPath);
  run.recon = dectest::readWholeFile(recon);
  return run;
}

// The same on the test clip of format f.
inline EncoderRun encode(const std::string& name, const std::string& cfg, const ClipFormat& f, int frames,
                         const std::vector<std::string>& options, const std::string& isa = "")
{
  return encodeFile(name, cfg, testClip(f), f, frames, options, isa);
}

struct DecoderRun
{
  dectest::ProgramOutcome decoder;
  std::string output;
  size_t okCount = 0;
};

// VexDecoder on a stream file, then the options; isa sets VEX_KERNEL_ISA.
inline DecoderRun decode(const std::string& streamPath, const std::string& outputPath, const std::string& isa = "",
                         const std::vector<std::string>& options = {})
{
  DecoderRun run;
  std::vector<std::string> args = { "-b", streamPath, "-o", outputPath };
  args.insert(args.end(), options.begin(), options.end());
  if (isa.empty())
  {
    run.decoder = dectest::runDecoderProgram(args);
  }
  else
  {
    vextest::ScopedEnv kernels("VEX_KERNEL_ISA", isa.c_str());
    run.decoder = dectest::runDecoderProgram(args);
  }
  run.output = dectest::readWholeFile(outputPath);
  run.okCount = countOf(run.decoder.out, "(OK)");
  return run;
}
}  // namespace roundtrip
