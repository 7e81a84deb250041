#include "engine/codec/simd_dispatch_internal.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

// Our choice of target must be Highway's own: a target the processor lacks would crash,
// one it has but we miss would only be slow, and tests of the kernels run the chosen one.
TEST(SimdDispatchTest, FindsTheTargetsHighwaysLibraryFinds) {
  EXPECT_EQ(ProcessorSimdTargets() & HWY_TARGETS, hwy::SupportedTargets() & HWY_TARGETS);
  hwy::ChosenTarget highways;
  highways.Update(hwy::SupportedTargets());
  EXPECT_EQ(ChosenSimdTarget().GetIndex(), highways.GetIndex());
  EXPECT_TRUE(ChosenSimdTarget().IsInitialized());
}

}  // namespace
}  // namespace qvx
