// The decoder program on damaged streams: the pictures decoded before the damage are
// still written in output order, the first damaged picture is named with its POC, hash
// failures are reported per picture, and every case ends with exit code 1. The hostile
// streams are edits of seed-corpus streams (testdata/corpus, tools/make_corpus.sh) that
// crashed the decoder before it refused them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "NalSpans.h"
#include "VexDecRun.h"
#include "common/TestSupport.h"

namespace
{
using vextest::NalSpan;
using vextest::nalType;
using vextest::splitNalUnits;

std::string corpus(const std::string& name)
{
  return dectest::readWholeFile(std::string(VEX_PROJECT_DIR "/testdata/corpus/") + name + ".bin");
}

// Indices of the units of type range [lo, hi].
std::vector<size_t> unitsOfType(const std::string& s, int lo, int hi)
{
  std::vector<size_t> found;
  const std::vector<NalSpan> units = splitNalUnits(s);
  for (size_t i = 0; i < units.size(); i++)
  {
    if (nalType(s, units[i]) >= lo && nalType(s, units[i]) <= hi)
    {
      found.push_back(i);
    }
  }
  return found;
}

dectest::ProgramOutcome decode(const std::string& name, const std::string& stream, const std::string& output)
{
  const std::string path = vextest::tempPath(name + ".bin");
  dectest::writeWholeFile(path, stream);
  std::vector<std::string> args = { "-b", path };
  if (!output.empty())
  {
    args.insert(args.end(), { "-o", output });
  }
  return dectest::runDecoderProgram(args);
}

size_t countOf(const std::string& text, const std::string& what)
{
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
  {
    n++;
  }
  return n;
}

TEST(DecoderDamagedStream, PicturesBeforeTheDamageAreWrittenAndTheDamagedOneIsNamed)
{
  // Three low-delay pictures of 64x64 (POC 0, 1, 2 in decoding and output order); the
  // last slice is cut in the middle of its CABAC data.
  const std::string clean = corpus("lowdelay_64x64");
  ASSERT_FALSE(clean.empty());
  const std::string cleanOut = vextest::tempPath("damage-clean.yuv");
  ASSERT_EQ(decode("damage-clean", clean, cleanOut).exitCode, 0);
  const size_t frameBytes = 64 * 64 * 3 / 2;
  const std::string cleanYuv = dectest::readWholeFile(cleanOut);
  ASSERT_EQ(cleanYuv.size(), 3 * frameBytes);

  const std::vector<NalSpan> units = splitNalUnits(clean);
  const NalSpan& lastSlice = units[unitsOfType(clean, 0, 31).back()];
  const std::string damaged = clean.substr(0, lastSlice.payload + (lastSlice.end - lastSlice.payload) / 2);
  const std::string damagedOut = vextest::tempPath("damage-cut.yuv");
  const dectest::ProgramOutcome outcome = decode("damage-cut", damaged, damagedOut);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("Error: decoding stopped in the picture with POC 2; the pictures decoded before it are "
                             "written\n"),
            std::string::npos)
    << outcome.err;
  EXPECT_EQ(countOf(outcome.out, "(OK)"), 2u) << outcome.out;
  EXPECT_TRUE(dectest::readWholeFile(damagedOut) == cleanYuv.substr(0, 2 * frameBytes));
}

TEST(DecoderDamagedStream, HashFailuresAreReportedPerPictureAndEndWithExitCodeOne)
{
  // The MD5 of the second picture's hash message is altered: that picture alone fails.
  std::string stream = corpus("lowdelay_64x64");
  const std::vector<NalSpan> units = splitNalUnits(stream);
  const std::vector<size_t> hashes = unitsOfType(stream, 40, 40);
  ASSERT_EQ(hashes.size(), 3u);
  // NAL header (2), payload type and size (2), hash type (1), then the digest.
  stream[units[hashes[1]].payload + 6] ^= 0x01;
  const dectest::ProgramOutcome outcome = decode("damage-hash", stream, "");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(countOf(outcome.out, "(OK)"), 2u) << outcome.out;
  EXPECT_EQ(countOf(outcome.out, "(***ERROR***)"), 1u) << outcome.out;
  EXPECT_NE(outcome.out.find("***ERROR*** A decoding mismatch occured"), std::string::npos);
}

// The stream with its SPS declaring width x height pictures at level 6.2 (level_idc 186):
// the SPS of one sub-layer is read up to its picture size, the two Exp-Golomb values are
// replaced and the rest of its bits follow unchanged.
std::string withPictureSize(const std::string& s, uint32_t width, uint32_t height)
{
  const NalSpan sps = splitNalUnits(s)[unitsOfType(s, 33, 33).at(0)];
  std::vector<int> bits;  // the RBSP after the two header bytes, emulation prevention removed
  int zeros = 0;
  for (size_t i = sps.payload + 2; i < sps.end; i++)
  {
    const uint8_t byte = uint8_t(s[i]);
    if (zeros >= 2 && byte == 3)
    {
      zeros = 0;
      continue;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    for (int b = 7; b >= 0; b--)
    {
      bits.push_back((byte >> b) & 1);
    }
  }
  size_t pos = 0;
  auto readUe = [&]() {
    int leading = 0;
    while (bits.at(pos++) == 0)
    {
      leading++;
    }
    uint32_t value = 1;
    for (int i = 0; i < leading; i++)
    {
      value = (value << 1) | uint32_t(bits.at(pos++));
    }
    return value - 1;
  };
  auto ue = [](uint32_t value) {
    std::vector<int> code;
    const uint32_t v = value + 1;
    int length = 0;
    while ((v >> length) > 1)
    {
      length++;
    }
    code.insert(code.end(), size_t(length), 0);
    for (int b = length; b >= 0; b--)
    {
      code.push_back(int((v >> b) & 1));
    }
    return code;
  };
  // vps id (4), max_sub_layers_minus1 (3, expected 0), temporal nesting (1), then the
  // general profile (88 bits) and level_idc (8).
  EXPECT_EQ(bits[4] + bits[5] + bits[6], 0) << "the rewrite expects one sub-layer";
  for (int b = 0; b < 8; b++)
  {
    bits[96 + b] = (186 >> (7 - b)) & 1;
  }
  pos = 104;
  readUe();  // sps_seq_parameter_set_id
  if (readUe() == 3)  // chroma_format_idc
  {
    pos++;
  }
  const size_t sizeStart = pos;
  readUe();
  readUe();
  std::vector<int> edited(bits.begin(), bits.begin() + long(sizeStart));
  for (uint32_t value : { width, height })
  {
    const std::vector<int> code = ue(value);
    edited.insert(edited.end(), code.begin(), code.end());
  }
  edited.insert(edited.end(), bits.begin() + long(pos), bits.end());
  // The old RBSP ended with its stop bit and zero alignment bits: drop them, end anew.
  while (edited.back() == 0)
  {
    edited.pop_back();
  }
  while (edited.size() % 8 != 0)
  {
    edited.push_back(0);
  }
  std::string unit = s.substr(sps.begin, sps.payload + 2 - sps.begin);
  zeros = 0;
  for (size_t i = 0; i < edited.size(); i += 8)
  {
    uint8_t byte = 0;
    for (size_t b = 0; b < 8; b++)
    {
      byte = uint8_t((byte << 1) | edited[i + b]);
    }
    if (zeros >= 2 && byte <= 3)
    {
      unit += char(3);
      zeros = 0;
    }
    unit += char(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return s.substr(0, sps.begin) + unit + s.substr(sps.end);
}

// A picture of the largest size of level 6.2 decoded with 384 MB of memory (under the
// sanitizers no allocation above 64 MB, such as its luma plane of 75 MB): the failed
// allocation is reported with the stream's name and ends decoding with exit code 1.
TEST(DecoderDamagedStream, OutOfMemoryIsReported)
{
  const std::string path = vextest::tempPath("damage-8192x4320.bin");
  dectest::writeWholeFile(path, withPictureSize(corpus("intra_64x64"), 8192, 4320));
  const dectest::ProgramOutcome outcome = dectest::runDecoderProgram({ "-b", path }, vextest::memoryLimitPrefix(384, 64));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("Error: out of memory while decoding `" + path + "'\nError: decoding "), std::string::npos)
    << outcome.err;
}

TEST(DecoderDamagedStream, AnUnreadableBitstreamIsNamed)
{
  const std::string folder = vextest::tempPath("bitstream-folder");
  std::filesystem::create_directories(folder);
  const dectest::ProgramOutcome outcome = dectest::runDecoderProgram({ "-b", folder });
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("Error: reading the bitstream failed\nError: decoding `" + folder + "' stopped"),
            std::string::npos)
    << outcome.err;
}

// Corpus streams with one edit, the first line of the decoder's error report and the
// pictures still decoded ("(OK)" hash lines).
struct HostileStream
{
  const char* name;
  const char* corpusStream;
  std::function<std::string(const std::string&)> edit;
  const char* message;
  size_t picturesOk;
};

std::string dropUnit(const std::string& s, size_t index)
{
  const NalSpan u = splitNalUnits(s)[index];
  return s.substr(0, u.begin) + s.substr(u.end);
}

TEST(DecoderHostileStreams, EachIsRefusedWithItsMessage)
{
  const HostileStream cases[] = {
    // The second slice segment of the first picture is lost: SAO merging read the
    // slice of a CTU no slice had decoded.
    { "lost slice segment", "slices_72x40",
      [](const std::string& s) { return dropUnit(s, unitsOfType(s, 0, 31)[1]); },
      "Error: the picture with POC 0 is damaged: 1 of its 6 CTUs were not decoded", 0 },
    // A run of 0xFF in the first slice's CABAC data reads as a coefficient escape code
    // beyond the 10-bit dynamic range; the message names the syntax value.
    { "coefficient level beyond the dynamic range", "bitdepth10_72x40",
      [](const std::string& s) {
        std::string edited = s;
        const NalSpan slice = splitNalUnits(s)[unitsOfType(s, 0, 31)[0]];
        edited.replace(slice.payload + 178, 16, 16, char(0xff));
        return edited;
      },
      "Error: slice of the picture with POC 0 stopped: coefficient level beyond the dynamic range", 0 },
  };
  for (const HostileStream& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string original = corpus(c.corpusStream);
    ASSERT_FALSE(original.empty());
    const dectest::ProgramOutcome outcome = decode("hostile", c.edit(original), "");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find(std::string(c.message) + "\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(countOf(outcome.out, "(OK)"), c.picturesOk) << outcome.out;
  }
}
}  // namespace
