#pragma once
// Reads a network description with its weights from a text file, so that networks trained
// elsewhere (tools/train/) are written through the same writer as the stand-ins. Format,
// one item a line, words separated by blanks:
//
//   vexnet 1
//   name <net name>
//   input <blob name> <N> <C> <H> <W>
//   layer <layer name> <type>        starts a layer; the lines below belong to it
//   bottom <blob name>               repeated, in order
//   top <blob name>                  repeated, in order
//   params <text to the end of the line>
//   blob <count of dims> <dims...>   followed by one line of the blob's floats (row-major)
//
// Floats are written with enough digits to read back as the same single-precision value.

#include <string>

#include "CaffeNetWriter.h"

namespace vexmodel
{
// Parses the file into net. False with a message (file, line, what was wrong) in error.
bool readNetSpec(const std::string& path, NetDescription& net, std::string& error);
}  // namespace vexmodel
