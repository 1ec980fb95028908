#pragma once
// Test access to the encoder application: the configuration step on the base
// configuration of the parameter-check tests (output captured), and the members the
// tests read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TLibCommon/TComReconBilateralFilter.h"
#include "VexEncCfgProbe.h"
#include "VexEncCfgRun.h"
#include "VexEncTop.h"

namespace cfgtest
{
class ProbeTop : public VexEncTop
{
public:
  // parseConfiguration on withBase(extra); false when it refused the configuration.
  bool configure(const std::vector<std::string>& extra) { return configureExactly(withBase(extra)); }
  ~ProbeTop() override { deleteReconstructionBuffers(); }

  // parseConfiguration on exactly args (no base configuration), output captured; false
  // when it refused the configuration.
  bool configureExactly(const std::vector<std::string>& args)
  {
    const std::vector<const char*> argv = ProbeCfg::makeArgv(args);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool accepted = parseConfiguration(int(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return accepted;
  }

  // What runEncoding does before its frame loop (frame coding): the encoder configured,
  // created and initialised, the input and reconstruction files opened and the bilateral
  // filter's tables built.
  void startEncoder()
  {
    configureEncoder();
    createCodingResources();
    initEncoder(false);
    TComReconBilateralFilter& bilateralFilter = TComReconBilateralFilter::instance();
    bilateralFilter.buildDivisionTable();
    for (int qp = BILATERAL_MIN_QP; qp < BILATERAL_MIN_QP + BILATERAL_NUM_QPS; qp++)
    {
      bilateralFilter.buildWeightTables(qp);
    }
  }

  const TEncTop& encoder() const { return m_encTop; }
  TEncTop& encoderTop() { return m_encTop; }
  TComStats* statistics() { return m_statistics; }

  using VexEncTop::accountNalUnitBytes;
  using VexEncTop::configureEncoder;
  using VexEncTop::createCodingResources;
  using VexEncTop::initEncoder;
  using VexEncTop::releaseCodingResources;
  using VexEncTop::m_bytesWritten;
  using VexEncTop::m_framesReceived;
  using VexEncTop::m_inputYuvFile;
  using VexEncTop::m_lfCrossSliceBoundaryFlag;
  using VexEncTop::m_lfCrossTileBoundaryFlag;
  using VexEncTop::m_reconBufferList;
  using VexEncTop::m_reconYuvFile;
  using VexEncTop::m_spsPpsSliceBytes;
  using VexEncTop::obtainReconstructionBuffer;
  using VexEncTop::printChromaFormats;
  using VexEncTop::printRateSummary;
  using VexEncTop::writeEncodedOutput;
};
}  // namespace cfgtest
