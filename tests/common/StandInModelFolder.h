#pragma once
// A working folder for tests of block-adaptive resolution: both programs read the barc
// networks from the fixed folder ./CaffeModel/, so the test runs from a fresh folder that
// holds the stand-in models there, and goes back to the former working folder after.

#include <filesystem>
#include <string>

#include "StandInModels.h"

namespace vextest
{
class StandInModelFolder
{
public:
  // folder: created when missing.
  explicit StandInModelFolder(const std::string& folder)
    : m_savedCwd(std::filesystem::current_path()), m_path(folder)
  {
    std::filesystem::create_directories(m_path + "/CaffeModel");
    m_ready = vexmodel::writeStandInModels(m_path + "/CaffeModel");
    std::filesystem::current_path(m_path);
  }
  ~StandInModelFolder() { std::filesystem::current_path(m_savedCwd); }
  StandInModelFolder(const StandInModelFolder&) = delete;
  StandInModelFolder& operator=(const StandInModelFolder&) = delete;

  const std::string& path() const { return m_path; }
  // Every model file was written.
  bool ready() const { return m_ready; }

private:
  bool m_ready = false;
  std::filesystem::path m_savedCwd;
  std::string m_path;
};
}  // namespace vextest
