// The ALF encoder's statistics kernels: the vector accumulation equals the plain one on
// random tap sums over the 16-bit range, and whole-picture statistics collected with
// either form are identical and equal the definition (marked samples only, pairs broken
// by marks).

#include <gtest/gtest.h>

#include <vector>

#include "TLibEncoder/AlfEncoderScene.h"
#include "common/KernelHarness.h"

namespace
{
// The test parameter picks the kernel set under test; g_alfStatisticsKernelsPlain is the form it
// must match exactly. Another instruction set is covered by adding its value to the instantiation
// at the end.
class AlfStatisticsVectorFormTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  vextest::KernelRng m_rng;
};

TEST_P(AlfStatisticsVectorFormTest, PairAccumulationIsBitExact)
{
  const AlfStatisticsKernels& plain = g_alfStatisticsKernelsPlain;
  const AlfStatisticsKernels& tested = getAlfStatisticsKernels(GetParam());
  for (int iter = 0; iter < 200; iter++)
  {
    const int count = TComAdaptiveLoopFilter::s_shapeNumCoeff[iter % 3];
    const int limit = m_rng.oneIn(2) ? 8190 : 510;  // 12-bit and 8-bit tap sums
    // Entries from count up to the stride stay 0, so a form that works past count in whole
    // registers still reads defined values.
    std::vector<int> x0(ALF_STAT_STRIDE), x1(ALF_STAT_STRIDE);
    for (int k = 0; k < count; k++)
    {
      x0[k] = m_rng.uniform(-limit, limit);
      x1[k] = m_rng.oneIn(4) ? 0 : m_rng.uniform(-limit, limit);
    }
    const int d0 = m_rng.uniform(-4095, 4095);
    const int d1 = m_rng.uniform(-4095, 4095);
    std::vector<int32_t> matrix(ALF_STAT_STRIDE * ALF_STAT_STRIDE), vector(ALF_STAT_STRIDE);
    for (int32_t& v : matrix)
    {
      // The start values leave headroom in 32 bits: one pair adds at most 2 x 8190 x 8190 =
      // 134152200 to a matrix entry, and 2^29 plus that is 671023112, well below 2^31.
      v = m_rng.uniform(-(1 << 29), 1 << 29);
    }
    for (int32_t& v : vector)
    {
      v = m_rng.uniform(-(1 << 29), 1 << 29);
    }
    std::vector<int32_t> matrixPlain = matrix, vectorPlain = vector;
    plain.accumulatePair(matrixPlain.data(), vectorPlain.data(), x0.data(), x1.data(), d0, d1, count);
    tested.accumulatePair(matrix.data(), vector.data(), x0.data(), x1.data(), d0, d1, count);
    ASSERT_EQ(matrix, matrixPlain) << "count " << count;
    ASSERT_EQ(vector, vectorPlain) << "count " << count;
  }
}

TEST_P(AlfStatisticsVectorFormTest, PictureStatisticsAreIdentical)
{
  for (int bitDepth : { 8, 10 })
  {
    SCOPED_TRACE(bitDepth);
    vextest::AlfEncoderScene scene(46, 32, 16, CHROMA_420, P_SLICE, bitDepth);
    const int maxValue = (1 << bitDepth) - 1;
    vextest::AlfEncoderScene::fill(scene.org(), [&](int, int, int) { return m_rng.uniform(0, maxValue); });
    vextest::AlfEncoderScene::fill(scene.rec(), [&](int, int, int) { return m_rng.uniform(0, maxValue); });
    // Padding has to follow the fill: tap sums at the picture edge read samples outside the
    // picture, which would otherwise not match the border.
    scene.rec()->padBorders(ALF_PADDING);
    scene.allocate();
    TEncAdaptiveLoopFilter& alf = scene.alf;
    const int stride = scene.rec()->getStride(COMPONENT_Y);
    const Pel* unf = scene.rec()->getPlaneOrigin(COMPONENT_Y);
    alf.classifyPicture(alf.getClassCodeImage(), unf, 32, 46, stride);
    alf.setCurClassCodeImage(alf.getClassCodeImage());
    for (int y = 0; y < 32; y++)
    {
      for (int x = 0; x < 46; x++)
      {
        // About two samples in three are marked. Of two neighbours, both are then marked in 4 of 9
        // cases, just one in 4 and none in 1, so full and broken pairs both occur often.
        alf.cuOnMap()[y][x] = int16_t(m_rng.oneIn(3) ? 0 : 1);
      }
    }
    alf.setFullStatistics(true);
    // The definition: every marked sample adds x x^T, d x and d^2 to its class.
    std::vector<double> reference;
    {
      std::vector<std::vector<double>> e(25, std::vector<double>(21 * 21, 0.0)), v(25, std::vector<double>(21, 0.0));
      std::vector<double> energy(25, 0.0);
      int x[21];
      for (int y = 0; y < 32; y++)
      {
        for (int col = 0; col < 46; col++)
        {
          if (alf.cuOnMap()[y][col] == 0)
          {
            continue;
          }
          const int code = alf.getClassCodeImage()[y][col];
          const int c = alfClassOfCode(code);
          alf.xGatherTapSums(x, unf, y, col, 4, alfTransformOfCode(code), stride);
          // The stride is that of the reconstruction, so original and reconstruction must share
          // one luma stride.
          const int d = scene.org()->getPlaneOrigin(COMPONENT_Y)[y * stride + col] - unf[y * stride + col];
          for (int k = 0; k < 21; k++)
          {
            for (int l = 0; l < 21; l++)
            {
              // Sums stay exact in double: at 10 bits a product is at most 2046 x 2046, and 1472
              // samples of it reach about 6.2 x 10^9, far below 2^53. That is why plain equality
              // works at the end.
              e[c][k * 21 + l] += double(x[k] * x[l]);
            }
            v[c][k] += double(d * x[k]);
          }
          energy[c] += double(d * d);
        }
      }
      for (int c = 0; c < ALF_NUM_CLASSES; c++)
      {
        for (int i = 0; i < 21; i++)
        {
          // Each class takes 21 rows of 21 matrix entries plus one vector entry, then its energy:
          // 21 x 22 + 1 = 463 values. The collected results below must be appended in the same
          // order.
          reference.insert(reference.end(), e[c].begin() + i * 21, e[c].begin() + i * 21 + 21);
          reference.push_back(v[c][i]);
        }
        reference.push_back(energy[c]);
      }
    }
    std::vector<double> results[2];
    int form = 0;
    // Both passes use one alf object, so equality also requires that a collection starts from
    // cleared sums.
    for (const AlfStatisticsKernels* k : { &g_alfStatisticsKernelsPlain, &getAlfStatisticsKernels(GetParam()) })
    {
      alf.setStatisticsKernels(*k);
      alf.xCollectLumaStatistics(scene.org()->getPlaneOrigin(COMPONENT_Y), unf, 9, stride);
      for (int c = 0; c < ALF_NUM_CLASSES; c++)
      {
        for (int i = 0; i < 21; i++)
        {
          results[form].insert(results[form].end(), alf.statMatrix(0, c)[i], alf.statMatrix(0, c)[i] + 21);
          results[form].push_back(alf.statVector(0, c)[i]);
        }
        results[form].push_back(alf.statEnergy(c));
      }
      alf.xCollectChromaStatistics(scene.org(), scene.rec(), 5, 3);
      for (int i = 0; i < 7; i++)
      {
        results[form].insert(results[form].end(), alf.statMatrix(2, 0)[i], alf.statMatrix(2, 0)[i] + 7);
        results[form].push_back(alf.statVector(2, 0)[i]);
      }
      form++;
    }
    EXPECT_EQ(results[0], results[1]);
    // The luma values come first, so cutting to the reference's length drops the 7 x 8 = 56 chroma
    // values, which have no reference. The two forms must be compared before this cut.
    results[0].resize(reference.size());
    EXPECT_EQ(results[0], reference);
  }
}

INSTANTIATE_TEST_SUITE_P(VectorForms, AlfStatisticsVectorFormTest, ::testing::Values(KERNEL_ISA_SSE41),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });
}  // namespace
