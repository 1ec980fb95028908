// The collocated-list choice of B slices: list 0 when its first reference was coded at
// a higher slice QP than the first reference of list 1.

#include <gtest/gtest.h>

#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TestPictureSet.h"

namespace
{
using vextest::makeRPS;
using vextest::TestPictureSet;

TEST(TComSliceCollocated, ListZeroOnlyWhenItsFirstReferenceHasTheHigherQp)
{
  struct Case
  {
    int qpBefore, qpAfter;
    bool fromL0;
  };
  const Case cases[] = { { 37, 35, true }, { 35, 37, false }, { 36, 36, false } };
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(tc.qpBefore);
    TestPictureSet set;
    set.add(4)->getSlice(0)->setSliceQp(tc.qpBefore);
    set.add(12)->getSlice(0)->setSliceQp(tc.qpAfter);
    TComSlice* slice = set.current(8, B_SLICE, makeRPS({ -4, 4 }, { true, true }), 1, 1);
    slice->buildRefPicLists(set.list);
    ASSERT_EQ(slice->getRefPic(REF_PIC_LIST_0, 0)->getPOC(), 4);
    ASSERT_EQ(slice->getRefPic(REF_PIC_LIST_1, 0)->getPOC(), 12);
    EXPECT_EQ(slice->chooseCollocatedFromL0(), tc.fromL0);
  }
}
}  // namespace
