#pragma once
// Helpers shared by the test programs.

#include <cstdint>
#include <random>
#include <string>

namespace vextest
{
// The seed of a randomised test: the value of VEX_TEST_SEED when set (to replay a
// failure), else a fresh one. Tests print it with SCOPED_TRACE(seedTrace(seed)).
uint32_t testSeed();
std::string seedTrace(uint32_t seed);

// A folder for the files a test writes, created on first use and unique per process.
std::string tempDir();
std::string tempPath(const std::string& name);

// The folder of the shared real test clips.
std::string testDataDir();
}  // namespace vextest
