// Writes model files:
//   VexModelGenerator <model folder>
//     the analytic stand-in networks, into the folder (created when missing);
//   VexModelGenerator --net <description> <definition.prototxt> <weights.caffemodel>
//     a network described with its weights in a text file (NetSpecReader.h), for example one
//     trained by tools/train/.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "NetSpecReader.h"
#include "StandInModels.h"

int main(int argc, char** argv)
{
  if (argc == 5 && std::strcmp(argv[1], "--net") == 0)
  {
    vexmodel::NetDescription net;
    std::string error;
    if (!vexmodel::readNetSpec(argv[2], net, error))
    {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    return vexmodel::writeNetFiles(net, argv[3], argv[4]) ? 0 : 1;
  }
  if (argc != 2 || argv[1][0] == '-')
  {
    std::fprintf(stderr, "Usage: %s <model folder>\n       %s --net <description> <prototxt> <caffemodel>\n",
                 argv[0], argv[0]);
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
