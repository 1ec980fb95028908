#pragma once
// Reading the byte-stream format of H.265 Annex B: a look-ahead reader over the input
// stream and the extraction of one NAL unit (still escaped, header included) at a time.

#include <cstdint>
#include <istream>
#include <vector>

// Look-ahead of up to 4 bytes over the input. Construction sets the stream to throw at
// its end, which ends the current extraction.
class ByteStreamReader
{
public:
  explicit ByteStreamReader(std::istream& istream);

  // Forgets the look-ahead; called after the input was repositioned.
  void reset()
  {
    m_lookAheadCount = 0;
    m_lookAheadBytes = 0;
  }
  // True when the stream ends before n (1..4) further bytes are available.
  bool isByteStreamEndWithin(uint32_t n);
  // The next n bytes, big-endian, without consuming them.
  uint32_t peekValue(uint32_t n);
  uint8_t takeByte();
  uint32_t takeBytes(uint32_t n);
  // The input failed to read (as opposed to reaching its end).
  bool hasReadError() const { return m_input.bad(); }

private:
  int32_t m_lookAheadCount;   // bytes taken from the stream but not yet consumed, 0..4
  uint32_t m_lookAheadBytes;  // those bytes, the oldest highest
  std::istream& m_input;
};

// The bytes of the byte-stream syntax around one extracted unit; the caller zeroes it.
struct AnnexBCounts
{
  uint32_t m_leadingZeroBytes = 0;
  uint32_t m_zeroBytes = 0;
  uint32_t m_startCodeBytes = 0;
  uint32_t m_nalUnitBytes = 0;
  uint32_t m_trailingZeroBytes = 0;
};

// Appends the next unit's bytes to nalUnit and fills the counts. Returns true when the
// end of the stream was reached during the call; the bytes extracted before it stay.
// A stream that breaks the byte-stream syntax ends the program with a message.
bool readNextAnnexBNalUnit(ByteStreamReader& bs, std::vector<uint8_t>& nalUnit, AnnexBCounts& stats);

// The extraction proper; the end of the stream leaves it through the stream's exception.
void extractAnnexBNalUnit(ByteStreamReader& bs, std::vector<uint8_t>& nalUnit, AnnexBCounts& stats);
