// Writes the analytic stand-in model files into the folder given as the only argument.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "StandInModels.h"

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "Usage: %s <model folder>\n", argv[0]);
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  if (ec)
  {
    std::fprintf(stderr, "Cannot create the model folder \"%s\": %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  return vexmodel::writeStandInModels(argv[1]) ? 0 : 1;
}
