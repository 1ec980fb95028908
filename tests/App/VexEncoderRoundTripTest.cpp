// The encode/decode round trip of the shipped configurations on the shipped clip: the
// real VexEncoder codes a few frames, the real VexDecoder decodes them, and the decoded
// video must equal the encoder's reconstruction with every picture hash "(OK)". The same
// runs check the NAL unit order, the report lines against the files (bits, digests and
// PSNR), and that both kernel sets give the same stream.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComMD5.h"
#include "VexRoundTrip.h"

namespace
{
using roundtrip::EncoderRun;
using roundtrip::FAST;

// The runs code a 136 x 72 window of the shipped clip (two CTUs of 64 across, the second
// and the lower row cut by the picture edges), so that CI stays short.
const roundtrip::ClipFormat CLIP = { 136, 72, 420, 8 };
const int CLIP_WIDTH = CLIP.width;
const int CLIP_HEIGHT = CLIP.height;
const size_t FRAME_BYTES = roundtrip::frameBytes(CLIP);

// VexEncoder with cfg (a file of cfg/) and the options after it; isa sets VEX_KERNEL_ISA.
EncoderRun encode(const std::string& name, const std::string& cfg, int frames, const std::vector<std::string>& options,
                  const std::string& isa = "")
{
  return roundtrip::encode(name, cfg, CLIP, frames, options, isa);
}

// NAL unit types of an Annex-B stream, grouped by access unit (a new one at every
// parameter set after a slice and at every slice whose first_slice_segment flag is set),
// with the byte count of each unit's start code and payload.
struct NalUnit
{
  int type;
  size_t startCodeBytes;
  size_t payloadBytes;
};

std::vector<NalUnit> splitAnnexB(const std::string& s)
{
  std::vector<NalUnit> units;
  std::vector<size_t> starts;  // index of the first payload byte
  std::vector<size_t> codes;
  for (size_t i = 0; i + 2 < s.size(); i++)
  {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1)
    {
      const bool four = i > 0 && s[i - 1] == 0;
      starts.push_back(i + 3);
      codes.push_back(four ? 4 : 3);
      i += 2;
    }
  }
  for (size_t k = 0; k < starts.size(); k++)
  {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] - codes[k + 1] : s.size();
    units.push_back({ (uint8_t(s[starts[k]]) >> 1) & 0x3f, codes[k], end - starts[k] });
  }
  return units;
}

std::vector<std::vector<int>> accessUnitTypes(const std::string& stream)
{
  // A picture's units end with its slice and suffix SEI units; the next parameter set,
  // prefix SEI or slice starts the next access unit.
  std::vector<std::vector<int>> aus;
  bool pictureEnded = true;
  for (const NalUnit& u : splitAnnexB(stream))
  {
    const bool vcl = u.type < 32;
    if (pictureEnded && (vcl || (u.type >= 32 && u.type <= 34) || u.type == 39))
    {
      aus.emplace_back();
    }
    aus.back().push_back(u.type);
    pictureEnded = vcl || u.type == 40;
  }
  return aus;
}

struct ReportLine
{
  int poc;
  unsigned bits;
  double psnr[3];
  std::string md5;  // three digests, comma-separated
};

std::vector<ReportLine> reportLines(const std::string& out)
{
  std::vector<ReportLine> lines;
  const std::regex line(R"(POC +(\d+) TId: \d \( .-SLICE, nQP +\d+ QP +\d+ \) +(\d+) bits \[Y ([-0-9.]+) dB +U ([-0-9.]+) dB +V ([-0-9.]+) dB\])");
  const std::regex md5(R"(\[MD5:([0-9a-f,]+)\])");
  std::istringstream text(out);
  std::string l;
  while (std::getline(text, l))
  {
    std::smatch m;
    if (std::regex_search(l, m, line))
    {
      ReportLine r{ std::stoi(m[1]), unsigned(std::stoul(m[2])), { std::stod(m[3]), std::stod(m[4]), std::stod(m[5]) },
                    "" };
      std::smatch d;
      if (std::regex_search(l, d, md5))
      {
        r.md5 = d[1];
      }
      lines.push_back(r);
    }
  }
  return lines;
}

std::string md5Hex(const std::string& bytes)
{
  Md5Context md5;
  md5.reset();
  md5.update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint8_t digest[MD5_DIGEST_SIZE];
  md5.finalize(digest);
  char hex[2 * MD5_DIGEST_SIZE + 1];
  for (int i = 0; i < MD5_DIGEST_SIZE; i++)
  {
    std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  }
  return hex;
}

// The three planes' MD5 digests of output-order frame n of an 8-bit 4:2:0 file of the clip's size.
std::string frameMd5s(const std::string& yuv, int n)
{
  const size_t base = size_t(n) * FRAME_BYTES;
  const size_t y = size_t(CLIP_WIDTH) * CLIP_HEIGHT;
  const size_t c = y / 4;
  return md5Hex(yuv.substr(base, y)) + "," + md5Hex(yuv.substr(base + y, c)) + "," + md5Hex(yuv.substr(base + y + c, c));
}

// PSNR of plane c (0 Y, 1 Cb, 2 Cr) of frame n of two 8-bit 4:2:0 files of the clip's size,
// computed here from the samples: 10 log10(255^2 x samples / SSD), 999.99 for an exact copy.
double framePlanePsnr(const std::string& original, const std::string& reconstruction, int n, int c)
{
  const size_t luma = size_t(CLIP_WIDTH) * CLIP_HEIGHT;
  const size_t offset = size_t(n) * FRAME_BYTES + (c == 0 ? 0 : luma + size_t(c - 1) * luma / 4);
  const size_t samples = c == 0 ? luma : luma / 4;
  uint64_t ssd = 0;
  for (size_t i = offset; i < offset + samples; i++)
  {
    const int64_t d = int64_t(uint8_t(original[i])) - int64_t(uint8_t(reconstruction[i]));
    ssd += uint64_t(d * d);
  }
  return ssd == 0 ? 999.99 : 10.0 * std::log10(255.0 * 255.0 * double(samples) / double(ssd));
}

struct Row
{
  const char* name;
  const char* cfg;
  int frames;
  std::vector<int> codingOrder;
};


class VexEncoderRoundTrip : public ::testing::TestWithParam<Row>
{
};

TEST_P(VexEncoderRoundTrip, DecodedVideoEqualsTheReconstructionWithEveryHashOk)
{
  const Row& row = GetParam();
  const EncoderRun run = encode(row.name, row.cfg, row.frames, FAST);
  ASSERT_EQ(run.encoder.exitCode, 0) << run.encoder.err;
  ASSERT_EQ(run.recon.size(), size_t(row.frames) * FRAME_BYTES);
  // The CNN lines of every picture, though the shipped configurations leave the filter off.
  EXPECT_EQ(roundtrip::countOf(run.encoder.out, " cnn loop filter start.\n"), size_t(row.frames));
  EXPECT_EQ(roundtrip::countOf(run.encoder.out, " enc cnn done! Time: "), size_t(row.frames));

  const roundtrip::DecoderRun dec =
    roundtrip::decode(run.streamPath, vextest::tempPath(std::string(row.name) + "-dec.yuv"));
  EXPECT_EQ(dec.decoder.exitCode, 0) << dec.decoder.out << dec.decoder.err;
  EXPECT_TRUE(dec.output == run.recon) << "decoded output differs from the reconstruction";
  EXPECT_EQ(dec.okCount, size_t(row.frames)) << dec.decoder.out;
  EXPECT_EQ(dec.decoder.out.find("ERROR"), std::string::npos) << dec.decoder.out;

  // One report line per picture in coding order; its digests are those of the picture in
  // the reconstruction file, its PSNRs (printed to 4 decimals) those of the reconstruction
  // against the input file, and its bits add up to the stream without the hash SEI units.
  const std::string original = dectest::readWholeFile(roundtrip::testClip(CLIP));
  const std::vector<ReportLine> lines = reportLines(run.encoder.out);
  std::vector<int> pocs;
  unsigned reportedBits = 0;
  for (const ReportLine& l : lines)
  {
    pocs.push_back(l.poc);
    reportedBits += l.bits;
    EXPECT_EQ(l.md5, frameMd5s(run.recon, l.poc)) << "POC " << l.poc;
    for (int c = 0; c < 3; c++)
    {
      EXPECT_NEAR(l.psnr[c], framePlanePsnr(original, run.recon, l.poc, c), 0.00005 + 1e-9)
        << "POC " << l.poc << " plane " << c;
    }
  }
  EXPECT_EQ(pocs, row.codingOrder);
  size_t hashSeiBytes = 0;
  for (const NalUnit& u : splitAnnexB(run.stream))
  {
    if (u.type == 40)
    {
      hashSeiBytes += u.startCodeBytes + u.payloadBytes;
    }
  }
  EXPECT_EQ(size_t(reportedBits), 8 * (run.stream.size() - hashSeiBytes));

  // The first access unit: VPS, SPS, PPS, the IDR slice, the picture hash; no later
  // parameter sets except before intra random-access pictures.
  const std::vector<std::vector<int>> aus = accessUnitTypes(run.stream);
  ASSERT_EQ(aus.size(), size_t(row.frames));
  EXPECT_EQ(aus[0], (std::vector<int>{ 32, 33, 34, 19, 40 }));
  for (size_t i = 1; i < aus.size(); i++)
  {
    bool irap = false;
    for (int type : aus[i])
    {
      irap = irap || (type >= 16 && type <= 21);
    }
    EXPECT_EQ(aus[i].front() == 32, irap) << "access unit " << i;
  }
}

// Every kernel set this processor runs gives the plain stream and reconstruction, and
// VexDecoder on every set turns the plain stream into that reconstruction. Skipped (after
// the sets it does run) on a processor without AVX2.
TEST_P(VexEncoderRoundTrip, PlainAndVectorKernelsGiveTheSameStream)
{
  const Row& row = GetParam();
  const EncoderRun plain = encode(std::string(row.name) + "-plain", row.cfg, 2, FAST, "plain");
  ASSERT_EQ(plain.encoder.exitCode, 0) << plain.encoder.err;
  for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2 })
  {
    if (!kernelIsaSupported(isa))
    {
      continue;
    }
    const std::string name = kernelIsaName(isa);
    SCOPED_TRACE(name);
    if (isa != KERNEL_ISA_PLAIN)
    {
      const EncoderRun vector = encode(std::string(row.name) + "-" + name, row.cfg, 2, FAST, name);
      ASSERT_EQ(vector.encoder.exitCode, 0) << vector.encoder.err;
      EXPECT_TRUE(plain.stream == vector.stream);
      EXPECT_TRUE(plain.recon == vector.recon);
    }
    const roundtrip::DecoderRun decoded =
      roundtrip::decode(plain.streamPath, vextest::tempPath(std::string(row.name) + "-dec-" + name + ".yuv"), name);
    EXPECT_EQ(decoded.decoder.exitCode, 0) << decoded.decoder.out << decoded.decoder.err;
    EXPECT_TRUE(decoded.output == plain.recon);
  }
  if (!kernelIsaSupported(KERNEL_ISA_AVX2))
  {
    GTEST_SKIP() << "this processor does not run the avx2 forms; plain and sse41 were compared";
  }
}

// The CI round-trip matrix: one row per shipped configuration.
INSTANTIATE_TEST_SUITE_P(ShippedConfigurations, VexEncoderRoundTrip,
                         ::testing::Values(Row{ "intra", "encoder_intra.cfg", 2, { 0, 1 } },
                                           Row{ "randomaccess", "encoder_randomaccess.cfg", 5, { 0, 4, 2, 1, 3 } },
                                           Row{ "lowdelay", "encoder_lowdelay.cfg", 5, { 0, 1, 2, 3, 4 } }),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
}  // namespace
