// Scanning against SANE's "test" driver, which delivers known pictures.
#include "io/scanner.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "imaging/files.h"
#include "io/bmp_file.h"
#include "io/scan_image.h"

namespace qvx {
namespace {

uint32_t U32(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | uint32_t{v[at + 3]} << 24;
}

// The test driver's settings (its defaults, written out: without a file it
// starts at a resolution of almost nothing).
constexpr const char* kTestDriverConfig =
    "number_of_devices 1\nmode Gray\ndepth 8\nresolution_min 1.0\nresolution_max 1200.0\n"
    "resolution_quant 1.0\nresolution 50.0\ntest-picture \"Solid black\"\n"
    "geometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
    "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";

class ScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // The drivers keep buffers until the process ends, from threads of
    // their own and in code they unload, which the leak checker cannot tell
    // from ours; the build without sanitizers runs these tests.
    GTEST_SKIP() << "SANE's drivers leave allocations the leak checker reports";
#endif
    // The drivers read their configuration from here: only "test" is
    // enabled. A folder per test and process: tests run side by side.
    config_ = std::filesystem::path(::testing::TempDir()) /
              ("sane_config_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(config_);
    std::ofstream(config_ / "dll.conf") << "test\n";
    std::ofstream(config_ / "test.conf") << kTestDriverConfig;
    ::setenv("SANE_CONFIG_DIR", config_.c_str(), 1);
    scanner_ = std::make_unique<Scanner>();
    if (!scanner_->Available()) GTEST_SKIP() << "libsane.so.1 cannot be loaded";
    for (const ScanDevice& d : scanner_->Devices())
      if (d.name == "test:0") return;
    GTEST_SKIP() << "SANE's test driver is not installed (Debian package libsane1)";
  }
  void TearDown() override {
    scanner_.reset();
    ::unsetenv("SANE_CONFIG_DIR");
    std::error_code ignored;
    if (!config_.empty()) std::filesystem::remove_all(config_, ignored);
  }

  std::filesystem::path config_;
  std::unique_ptr<Scanner> scanner_;
};

TEST_F(ScannerTest, ScansTheTestPatternAtTheChosenSettings) {
  std::unique_ptr<ScanSession> session = scanner_->Open("test:0");
  const ScanChoices choices = session->Choices();
  EXPECT_EQ(choices.mode, "Gray");
  EXPECT_EQ(choices.resolution, 50);
  EXPECT_NE(std::find(choices.modes.begin(), choices.modes.end(), "Color"), choices.modes.end());
  EXPECT_NE(std::find(choices.resolutions.begin(), choices.resolutions.end(), 100),
            choices.resolutions.end());

  std::vector<int> reports;
  const std::vector<uint8_t> grey = session->Scan([&reports](int p) { reports.push_back(p); });
  // The driver's default area is 80 × 100 mm: 157 × 196 pixels at 50 dpi.
  EXPECT_EQ(U32(grey, 4), 157u);
  EXPECT_EQ(U32(grey, 8), 196u);
  EXPECT_EQ(grey[14], 8);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 100);

  session->Apply({100, "Color"});
  const std::vector<uint8_t> colour = session->Scan({});
  EXPECT_EQ(U32(colour, 4), 314u);
  EXPECT_EQ(U32(colour, 8), 393u);
  EXPECT_EQ(colour[14], 24);
  const std::filesystem::path file = config_ / "scan.bmp";
  WriteNativeImageToFile(colour, file);
  const BmpHeader header = ReadBmpHeader(ReadWholeFile(file));
  EXPECT_EQ(header.width, 314);
}

TEST_F(ScannerTest, ACancelledScanEndsWithAnAbort) {
  std::unique_ptr<ScanSession> session = scanner_->Open("test:0");
  session->Apply({600, ""});
  ScanSession* s = session.get();
  EXPECT_THROW(session->Scan([s](int percent) {
    if (percent >= 10) s->Cancel();
  }),
               EAbort);
  // The device scans again afterwards.
  session->Apply({50, ""});
  EXPECT_EQ(U32(session->Scan({}), 4), 157u);
}

TEST_F(ScannerTest, AHandScanOfUnknownLengthArrivesWhole) {
  scanner_.reset();
  std::ofstream(config_ / "test.conf") << kTestDriverConfig << "hand-scanner true\n";
  scanner_ = std::make_unique<Scanner>();
  std::vector<int> reports;
  const std::vector<uint8_t> packed =
      scanner_->Open("test:0")->Scan([&reports](int p) { reports.push_back(p); });
  const std::filesystem::path file = config_ / "hand.bmp";
  WriteNativeImageToFile(packed, file);
  const BmpHeader header = ReadBmpHeader(ReadWholeFile(file));
  EXPECT_GT(header.width, 0);
  EXPECT_GT(header.height, 0);
  EXPECT_EQ(reports, std::vector<int>{-1});  // no percentage without a length
}

TEST_F(ScannerTest, AnUnknownDeviceIsAnError) {
  EXPECT_THROW(scanner_->Open("nosuchdriver:0"), EScanError);
}

}  // namespace
}  // namespace qvx
