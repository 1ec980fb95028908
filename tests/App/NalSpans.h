#pragma once
// Byte ranges of the NAL units of an Annex-B stream, for tests that cut, drop, repeat
// or alter single units of a stream.

#include <cstdint>
#include <string>
#include <vector>

namespace vextest
{
struct NalSpan
{
  size_t begin;    // first byte of the start code
  size_t payload;  // first byte of the NAL unit header
  size_t end;      // one past the last byte
};

inline std::vector<NalSpan> splitNalUnits(const std::string& s)
{
  std::vector<NalSpan> units;
  for (size_t i = 0; i + 2 < s.size(); i++)
  {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1)
    {
      const size_t begin = (i > 0 && s[i - 1] == 0) ? i - 1 : i;
      if (!units.empty())
      {
        units.back().end = begin;
      }
      units.push_back({ begin, i + 3, s.size() });
      i += 2;
    }
  }
  return units;
}

// The unit's nal_unit_type, or -1 for a unit without a header byte.
inline int nalType(const std::string& s, const NalSpan& u)
{
  return u.payload < u.end ? (uint8_t(s[u.payload]) >> 1) & 0x3f : -1;
}

inline std::string unitBytes(const std::string& s, const NalSpan& u) { return s.substr(u.begin, u.end - u.begin); }
}  // namespace vextest
