#pragma once
// Test-only bin coders that record every bin with its kind and context number, so a
// syntax writer's binarisation can be compared with an exact expectation, and a parser
// can be fed the same bins and checked to ask for the same kinds and contexts.
//
// Notation of describe(): one token per bin, separated by spaces: "C<ctx>:<bin>" a
// context-coded bin with the context's number, "B:<bin>" a bypass bin, "T:<bin>" a
// terminating bin, "R<bits>:<value>" a raw PCM code, "A" a range alignment, "P" the PCM
// alignment (flush and restart) and "S" a restart.

#include <cassert>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "TLibDecoder/TDecBinCoder.h"
#include "TLibEncoder/TEncBinCoder.h"

namespace vextest
{
struct RecordedBin
{
  char kind;      // 'C', 'B', 'T', 'R', 'A', 'P', 'S'
  uint32_t value; // bin, or raw code
  int context;    // context number of a 'C' bin, bit count of an 'R' code, else -1

  bool operator==(const RecordedBin& o) const { return kind == o.kind && value == o.value && context == o.context; }
};

inline std::string describe(const std::vector<RecordedBin>& bins)
{
  std::ostringstream out;
  for (size_t i = 0; i < bins.size(); i++)
  {
    const RecordedBin& b = bins[i];
    if (i)
    {
      out << ' ';
    }
    switch (b.kind)
    {
    case 'C': out << 'C' << b.context << ':' << b.value; break;
    case 'R': out << 'R' << b.context << ':' << b.value; break;
    case 'A':
    case 'P':
    case 'S': out << b.kind; break;
    default: out << b.kind << ':' << b.value; break;
    }
  }
  return out.str();
}

// Records what a writer codes. Contexts adapt as with a real coder, so a recorded
// sequence replays on the parser side with the same context states.
class RecordingBinEncoder : public TEncBinIf
{
public:
  void attachBitstream(TComBitIf*) override {}
  void detachBitstream() override {}
  void startCoding() override {}
  void finishCoding() override {}
  void copyCoderState(const TEncBinIf*) override {}
  void flushAndRestart() override {}
  void restart() override { bins.push_back({ 'S', 0, -1 }); }
  void alignForPcm() override { bins.push_back({ 'P', 0, -1 }); }
  void writeRawPcmCode(uint32_t uiCode, uint32_t uiLength) override { bins.push_back({ 'R', uiCode, int(uiLength) }); }
  void resetBitCounters() override {}
  uint32_t getWrittenBitCount() const override { return 0; }
  void codeContextBin(uint32_t uiBin, ContextModel& rcCtxModel) override
  {
    assert(uiBin <= 1);
    bins.push_back({ 'C', uiBin, rcCtxModel.getIndex() });
    rcCtxModel.markUsed();
    rcCtxModel.update(uiBin);
  }
  void codeBypassBin(uint32_t uiBin) override
  {
    assert(uiBin <= 1);
    bins.push_back({ 'B', uiBin, -1 });
  }
  void codeBypassBins(uint32_t uiBins, uint32_t uiNumBins) override
  {
    for (uint32_t i = uiNumBins; i-- > 0;)
    {
      bins.push_back({ 'B', (uiBins >> i) & 1, -1 });
    }
  }
  void codeTerminatingBin(uint32_t uiBin) override { bins.push_back({ 'T', uiBin, -1 }); }
  void alignRange() override { bins.push_back({ 'A', 0, -1 }); }

  std::string text() const { return describe(bins); }
  void clear() { bins.clear(); }

  std::vector<RecordedBin> bins;
};

// Feeds a parser the values of a recorded sequence and records what the parser asked
// for in the same notation. A request beyond the script yields 0 bins and marks
// overrun.
class ScriptedBinDecoder : public TDecBinIf
{
public:
  explicit ScriptedBinDecoder(std::vector<RecordedBin> script = {}) : m_script(std::move(script)) {}
  void setScript(std::vector<RecordedBin> script)
  {
    m_script = std::move(script);
    m_next = 0;
    requests.clear();
    overrun = false;
  }
  bool allConsumed() const { return m_next == m_script.size(); }

  void attachBitstream(TComInputBitstream*) override {}
  void detachBitstream() override {}
  // Matches the writer's restart after PCM samples; the start of a slice records nothing.
  void startDecoding() override
  {
    if (m_next < m_script.size() && m_script[m_next].kind == 'S')
    {
      take('S', -1);
    }
  }
  void finishDecoding() override {}
  void decodeContextBin(uint32_t& ruiBin, ContextModel& rcCtxModel) override
  {
    ruiBin = take('C', rcCtxModel.getIndex());
    rcCtxModel.update(ruiBin);
  }
  void decodeBypassBin(uint32_t& ruiBin) override { ruiBin = take('B', -1); }
  void decodeBypassBins(uint32_t& ruiBins, int uiNumBins) override
  {
    ruiBins = 0;
    for (int i = 0; i < uiNumBins; i++)
    {
      ruiBins = (ruiBins << 1) | take('B', -1);
    }
  }
  void alignRange() override { take('A', -1); }
  void decodeTerminatingBin(uint32_t& ruiBin) override
  {
    ruiBin = take('T', -1);
    if (ruiBin && m_next < m_script.size() && m_script[m_next].kind == 'P')
    {
      take('P', -1);  // the writer's PCM alignment follows a terminating 1
    }
  }
  void readRawPcmCode(uint32_t uiLength, uint32_t& ruiCode) override { ruiCode = take('R', int(uiLength)); }
  void copyCoderState(const TDecBinIf*) override {}

  std::string text() const { return describe(requests); }

  std::vector<RecordedBin> requests;
  bool overrun = false;

private:
  uint32_t take(char kind, int context)
  {
    uint32_t value = 0;
    if (m_next < m_script.size())
    {
      value = m_script[m_next++].value;
    }
    else
    {
      overrun = true;
    }
    requests.push_back({ kind, (kind == 'A' || kind == 'P' || kind == 'S') ? 0 : value, context });
    return value;
  }

  std::vector<RecordedBin> m_script;
  size_t m_next = 0;
};
}  // namespace vextest
