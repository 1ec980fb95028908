// Fuzz target: the SEI payload readers. The first byte chooses a prefix or suffix unit
// and whether an SPS is active; the rest is the SEI RBSP, read with the decoded-SEI text
// on.

#include <cstddef>
#include <cstdint>
#include <sstream>

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComSPS.h"
#include "TLibDecoder/SEIread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
  {
    return 0;
  }
  const NalUnitType type = (data[0] & 1) != 0 ? NAL_UNIT_SUFFIX_SEI : NAL_UNIT_PREFIX_SEI;
  TComSPS sps;
  TComInputBitstream in;
  in.getFifo().assign(data + 1, data + size);
  SEIMessages messages;
  std::ostringstream text;
  try
  {
    const FatalErrorScope fatalErrorsThrow;
    SEIReader reader;
    reader.parseSeiMessages(&in, messages, type, (data[0] & 2) != 0 ? &sps : nullptr, &text);
  }
  catch (const VexFatalError&)
  {
  }
  clearSeiMessageList(messages);
  return 0;
}
