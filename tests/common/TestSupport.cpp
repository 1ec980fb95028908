/*
 * Gives randomised tests a replayable seed and all tests their scratch and clip folders, with
 * environment variables or a build-time macro overriding the defaults.
 */
#include "common/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace vextest
{
uint32_t testSeed()
{
  if (const char* env = std::getenv("VEX_TEST_SEED"))
  {
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal; text that is not a number
    // gives seed 0.
    return static_cast<uint32_t>(std::strtoul(env, nullptr, 0));
  }
  return std::random_device{}();
}

std::string seedTrace(uint32_t seed)
{
  return "seed " + std::to_string(seed) + " (replay with VEX_TEST_SEED=" + std::to_string(seed) + ")";
}

std::string tempDir()
{
  // Runs once per process, so later changes to VEX_TEST_TMPDIR have no effect.
  static std::string dir = [] {
    const char* base = std::getenv("VEX_TEST_TMPDIR");
    std::filesystem::path root = base ? base : std::filesystem::temp_directory_path().string();
    std::filesystem::path p = root / ("vex-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return dir;
}

std::string tempPath(const std::string& name)
{
  return tempDir() + "/" + name;
}

std::string testDataDir()
{
#ifdef VEX_TESTDATA_DIR
  return VEX_TESTDATA_DIR;
#else
  return "../shared/testdata";
#endif
}
}  // namespace vextest
