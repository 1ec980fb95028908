#pragma once
// Helpers shared by the test programs.

#include <cstdint>
#include <cstdlib>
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

// A shell command prefix under which the program started by the rest of the command
// runs short of memory: its address space is limited to `megabytes`; under
// AddressSanitizer, which reserves terabytes of address space for itself, each single
// allocation is limited to `largestMegabytes` instead, and a failed one returns null (so
// that operator new throws std::bad_alloc) rather than end the program. OpenBLAS gets
// one thread: its worker threads retry a failed allocation for ever.
inline std::string memoryLimitPrefix(int megabytes, int largestMegabytes)
{
#if defined(__SANITIZE_ADDRESS__)
  (void)megabytes;
  return "OPENBLAS_NUM_THREADS=1 ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=" +
         std::to_string(largestMegabytes) + "\" ";
#else
  (void)largestMegabytes;
  return "ulimit -v " + std::to_string(megabytes * 1024) + " && OPENBLAS_NUM_THREADS=1 ";
#endif
}

// Sets (or, with null, removes) an environment variable for the scope's lifetime and
// restores the former state afterwards; child processes started meanwhile inherit it.
class ScopedEnv
{
public:
  ScopedEnv(const char* name, const char* value) : m_name(name)
  {
    const char* previous = std::getenv(name);
    m_hadValue = previous != nullptr;
    if (m_hadValue)
    {
      m_previous = previous;
    }
    if (value != nullptr)
    {
      setenv(name, value, 1);
    }
    else
    {
      unsetenv(name);
    }
  }
  ~ScopedEnv()
  {
    if (m_hadValue)
    {
      setenv(m_name.c_str(), m_previous.c_str(), 1);
    }
    else
    {
      unsetenv(m_name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string m_name;
  std::string m_previous;
  bool m_hadValue = false;
};
}  // namespace vextest
