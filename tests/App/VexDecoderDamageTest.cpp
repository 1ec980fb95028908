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
