#pragma once
// A working folder for tests of block-adaptive resolution: both programs read the barc
// networks from the fixed folder ./CaffeModel/, so the test runs from a fresh folder that
// holds the stand-in models there, and goes back to the former working folder after.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "StandInModels.h"
#include "common/TestSupport.h"

namespace vextest
{
class StandInModelFolder
{
public:
  explicit StandInModelFolder(const std::string& name)
    : m_savedCwd(std::filesystem::current_path()), m_path(tempPath(name))
  {
    std::filesystem::create_directories(m_path + "/CaffeModel");
    EXPECT_TRUE(vexmodel::writeStandInModels(m_path + "/CaffeModel"));
    std::filesystem::current_path(m_path);
  }
  ~StandInModelFolder() { std::filesystem::current_path(m_savedCwd); }
  StandInModelFolder(const StandInModelFolder&) = delete;
  StandInModelFolder& operator=(const StandInModelFolder&) = delete;

  const std::string& path() const { return m_path; }

private:
  std::filesystem::path m_savedCwd;
  std::string m_path;
};
}  // namespace vextest
