// Fuzz target: one whole byte stream decoded from memory through VexDecoder's own path
// (NAL splitting, parameter sets, slices, CTU parsing, reconstruction, the in-loop
// filters and the picture-hash check). A refused stream is an exit code, never a crash.

#include <cstddef>
#include <cstdint>

#include "VexDecTop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const int exitCode = VexDecTop::decodeBytes(data, size, { "--SEIDecodedPictureHash=1" });
  if (exitCode != 0 && exitCode != 1)
  {
    __builtin_trap();
  }
  return 0;
}
