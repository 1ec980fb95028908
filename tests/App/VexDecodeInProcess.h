#pragma once
// VexDecoder's decoding loop run in this process over a decoder top of the test's, and a
// decoder top that shows each finished picture once to the test (for counts of what the
// stream coded, such as per-CTU flags).

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComPic.h"
#include "TLibDecoder/TDecTop.h"
#include "VexDecRun.h"
#include "VexDecTop.h"

namespace dectest
{
class FinishedPictureVisitor : public TDecTop
{
public:
  void finishPicture(int& poc, TComPicList*& picList) override
  {
    TDecTop::finishPicture(poc, picList);
    if (picList == nullptr || !m_visitedPocs.insert(poc).second)
    {
      return;
    }
    for (TComPic* pic : *picList)
    {
      if (pic->getPOC() == poc)
      {
        visitPicture(*pic);
      }
    }
  }
  size_t numVisitedPictures() const { return m_visitedPocs.size(); }

protected:
  // Called once per POC, after the picture's filters and hash check.
  virtual void visitPicture(TComPic& pic) = 0;

private:
  std::set<int> m_visitedPocs;
};

class DecoderLoop : public VexDecTop
{
public:
  using VexDecTop::useDecoderTop;
};

struct InProcessDecode
{
  bool ok = false;  // the run succeeded with every hash matching and no slice refused
  std::string out;  // standard output of the run
};

// VexDecoder's decoding loop on the options args, over decoder.
inline InProcessDecode decodeInProcess(const std::vector<std::string>& args, TDecTop& decoder)
{
  InProcessDecode run;
  DecoderLoop app;
  if (!parseDecoderArguments(app, args))
  {
    return run;
  }
  app.useDecoderTop(&decoder);
  testing::internal::CaptureStdout();
  run.ok = app.runDecoding() && app.getHashMismatchCount() == 0 && app.getSliceErrorCount() == 0;
  run.out = testing::internal::GetCapturedStdout();
  return run;
}
}  // namespace dectest
