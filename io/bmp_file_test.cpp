#include "io/bmp_file.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(BmpFileTest, RecognisesTheSignature) {
  const uint8_t bm[] = {'B', 'M', 0};
  const uint8_t other[] = {'M', 'B', 0};
  EXPECT_TRUE(IsBmpContent(bm));
  EXPECT_FALSE(IsBmpContent(other));
}

}  // namespace
}  // namespace qvx
